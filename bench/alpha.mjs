// Alpha indices over a large table: 500 sites × 2000 taxa, built from a fixed
// seed (about 45 % of the cells filled with counts 1–400), one plain array
// per site as the page's vec() gives it. Prints the median time of `alpha`
// over every site's vector, and the first (cold) run.
//
//   node bench/alpha.mjs [runs]
import os from 'node:os';
import { performance } from 'node:perf_hooks';
import { alpha } from '../workbench/analyses/alpha.js';

const runs = Number(process.argv[2] || 15);
const SITES = 500;
const TAXA = 2000;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

let seed = 7;
const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const rows = [];
for (let j = 0; j < SITES; j++) {
  const v = [];
  for (let i = 0; i < TAXA; i++) v.push(rnd() < 0.45 ? Math.ceil(rnd() * 400) : 0);
  rows.push(v);
}

const times = [];
let check = 0;
for (let k = 0; k < runs + 1; k++) {
  const t0 = performance.now();
  for (const v of rows) check += alpha(v).H;
  times.push(performance.now() - t0);
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}; node ${process.version}`);
console.log(
  `alpha over ${SITES} sites × ${TAXA} taxa: median ${median(times.slice(1)).toFixed(2)} ms over ${runs} runs ` +
    `(first run ${times[0].toFixed(2)} ms; mean H ${(check / (SITES * (runs + 1))).toFixed(4)})`,
);
