// The PCA over a large table: pcaCompute for 500 sites × 20 variables (values
// from a fixed seed, with some correlation between the variables so that the
// eigen decomposition has work to do). Prints the median time and the first
// (cold) run.
//
//   node bench/pca.mjs [runs]
import os from 'node:os';
import { performance } from 'node:perf_hooks';
import { pcaCompute } from '../workbench/stats/stats.js';

const runs = Number(process.argv[2] || 25);
const SITES = 500;
const VARS = 20;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

let seed = 9;
const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const defs = Array.from({ length: VARS }, (_, j) => ({ k: 'v' + j, label: 'Variable ' + j, sym: 'V' + j, d: 2 }));
const rows = Array.from({ length: SITES }, (_, i) => {
  const row = { s: { id: 's' + i, code: 'P' + i, name: '' } };
  const f1 = rnd();
  const f2 = rnd();
  defs.forEach((d, j) => {
    row[d.k] = (j % 3) * f1 + (j % 5) * f2 + rnd();
  });
  return row;
});

const times = [];
let check = 0;
for (let k = 0; k < runs + 1; k++) {
  const t0 = performance.now();
  const res = pcaCompute(rows, defs);
  times.push(performance.now() - t0);
  check += res.comps[0].pct;
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}; node ${process.version}`);
console.log(
  `pcaCompute over ${SITES} sites × ${VARS} variables: median ${median(times.slice(1)).toFixed(2)} ms over ${runs} runs ` +
    `(first run ${times[0].toFixed(2)} ms; CP 1 ${(check / (runs + 1)).toFixed(1)} %)`,
);
