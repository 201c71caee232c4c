// The modules the frame's job service runs off the page's thread, by name,
// bundled into its script (jobs-main.js).
import { readTableJob } from './entry/read-job.js';
// The beta tab's matrices and trees, for large tables.
import { betaJob } from './analyses/beta-job.js';

export const JOBS = {
  readTable: readTableJob,
  // The beta tab's matrices and trees, for large tables.
  beta: betaJob,
};
