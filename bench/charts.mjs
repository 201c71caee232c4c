// The chart drawings of 200 sites as SVG text, in node: the line chart and
// the bars (thinned and cut site codes), the dendrogram (measured and cut
// leaf labels), the scatter plot and the biplot (codes placed around the
// points, clear of the arrows). Prints the median time of each and its
// first (cold) run. Sites carry codes of 12 to 40 characters.
//
//   node bench/charts.mjs [runs] [sites]
import os from 'node:os';
import { performance } from 'node:perf_hooks';
import { lineChartSvg } from '../workbench/charts/line.js';
import { bioBarsSvg } from '../workbench/charts/bars.js';
import { dendrogramSvg } from '../workbench/charts/dendrogram.js';
import { scatterSvg } from '../workbench/charts/scatter.js';
import { biplotSvg } from '../workbench/charts/biplot.js';
import { regression, pcaCompute } from '../workbench/stats/stats.js';
import { upgma, simMatrix, brayCurtis } from '../workbench/analyses/beta.js';

const runs = Number(process.argv[2] || 25);
const N = Number(process.argv[3] || 200);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (v, d) => v.toFixed(d).replace('.', ',');

let seed = 3;
const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const sites = Array.from({ length: N }, (_, i) => ({
  code: 'RIO-' + 'X'.repeat(Math.floor(rnd() * 29)) + '-' + String(i + 1).padStart(3, '0'),
  name: i % 3 ? 'Estación de muestreo ' + (i + 1) : '',
}));
const rows = sites.map((s) => {
  const t = rnd();
  return { s, S: Math.round(5 + 25 * t + 5 * rnd()), H: 1 + 2 * t + rnd(), N: 100 + 900 * rnd(), J: 0.5 + 0.4 * rnd() };
});
const X = rows.map((r) => r.S);
const Y = rows.map((r) => r.H);
const reg = regression(X, Y);
const pca = pcaCompute(rows, ['S', 'H', 'N', 'J'].map((k) => ({ k, sym: k, d: 2 })));
const vecs = sites.map(() => Array.from({ length: 40 }, () => (rnd() < 0.7 ? 0 : Math.floor(rnd() * 50))));
const root = upgma(simMatrix(vecs, brayCurtis)).root;

const kinds = [
  ['lineChartSvg', () => lineChartSvg({ W: 520, sites, A: { label: 'S', d: 0 }, B: { label: 'N', d: 0 }, a: X, b: rows.map((r) => r.N), fmt }).svg],
  ['bioBarsSvg', () => bioBarsSvg(640, sites, Y, null, 'H', [], 2, null, fmt)],
  ['dendrogramSvg', () => dendrogramSvg({ W: 700, sites, root, name: 'Bray-Curtis', fmt }).svg],
  ['scatterSvg', () => scatterSvg(560, sites, X, Y, { label: 'S', sym: 'S', d: 0 }, { label: 'H', sym: 'H', d: 2 }, reg, fmt).svg],
  ['biplotSvg', () => biplotSvg(600, pca, fmt).svg],
];

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}; node ${process.version}`);
for (const [name, draw] of kinds) {
  const times = [];
  let size = 0;
  for (let k = 0; k < runs + 1; k++) {
    const t0 = performance.now();
    size = draw().length;
    times.push(performance.now() - t0);
  }
  console.log(`${name} over ${N} sites: median ${median(times.slice(1)).toFixed(2)} ms over ${runs} runs (first ${times[0].toFixed(2)} ms), ${Math.round(size / 1024)} KiB`);
}
