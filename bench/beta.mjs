// The beta computations over large tables: the three similarity matrices and
// the three average-linkage trees (what the tab computes on each drawing) for
// 300 sites × 1000 taxa, then for 100 to 1000 sites to show how the time
// grows. Tables come from a fixed seed (about 30 % of the cells filled with
// counts 1–300), one plain array per site as the page's vec() gives it.
//
//   node bench/beta.mjs [runs]
import os from 'node:os';
import { performance } from 'node:perf_hooks';
import { INDICES, simMatrices, upgma } from '../workbench/analyses/beta.js';
import { median, seededTable } from './tables.mjs';

const runs = Number(process.argv[2] || 7);
const TAXA = 1000;

const table = (sites, seed) => seededTable(sites, TAXA, 0.3, seed);

// One run: { matrices, trees } in ms.
function once(rows) {
  const t0 = performance.now();
  const all = simMatrices(rows);
  const Ms = INDICES.map((x) => all[x.key]);
  const t1 = performance.now();
  let r = 0;
  for (const M of Ms) r += upgma(M).r ?? 0;
  const t2 = performance.now();
  if (!Number.isFinite(r)) throw new Error('no correlation');
  return { matrices: t1 - t0, trees: t2 - t1 };
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}; node ${process.version}`);
for (const n of [300, 100, 200, 400, 600, 800, 1000]) {
  const rows = table(n, 11);
  const k = n <= 400 ? runs : Math.max(3, Math.ceil(runs / 2));
  const res = [];
  for (let i = 0; i < k + 1; i++) res.push(once(rows));
  const warm = res.slice(1);
  const tot = median(warm.map((x) => x.matrices + x.trees));
  console.log(
    `${String(n).padStart(4)} sites × ${TAXA} taxa: three matrices + three trees, median ${tot.toFixed(1)} ms ` +
      `(matrices ${median(warm.map((x) => x.matrices)).toFixed(1)}, trees ${median(warm.map((x) => x.trees)).toFixed(1)}; ` +
      `${k} runs, first ${(res[0].matrices + res[0].trees).toFixed(1)} ms)`,
  );
}
