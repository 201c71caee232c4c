// The modules the frame's job service runs off the page's thread, by name,
// bundled into its script (jobs-main.js).
import { readTableJob } from './entry/read-job.js';
import { bookSheetJob, paintFigureJob } from './workbook/book-job.js';
import { paintHeatmap } from './charts/heatmap.js';
// The beta tab's matrices and trees, for large tables.
import { betaJob } from './analyses/beta-job.js';
// The constrained ordination and its permutation tests.
import { constrainedJob } from './constrained/model.js';
// The permutation tests on site groups.
import { groupsJob } from './groups/groups-job.js';
// The ordination's NMDS starts and permutations of the fitted variables.
import { ordinationJob } from './analyses/ordination/ord-job.js';
// The rarefaction tab's accumulation and bootstrap.
import { rarePoolJob, rareBootJob, rareHillJob } from './rarefaction/rare-job.js';

export const JOBS = {
  readTable: readTableJob,
  bookSheet: bookSheetJob,
  // The painters a painted figure names (heatmapDrawing's `painter`).
  paintFigure: paintFigureJob({ heatmap: paintHeatmap }),
  // The beta tab's matrices and trees, for large tables.
  beta: betaJob,
  constrained: constrainedJob,
  // The permutation tests on site groups.
  groups: groupsJob,
  // The ordination's NMDS starts and permutations of the fitted variables.
  ordination: ordinationJob,
  // The rarefaction tab's accumulation over the sites, a share of a
  // sample's bootstrap replicates, and the Hill curves of a large sample.
  rarePool: rarePoolJob,
  rareBoot: rareBootJob,
  rareHill: rareHillJob,
};
