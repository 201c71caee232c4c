// The whole alpha and beta pipeline against vegan, in the same run: per site
// the alpha record (S, N, H′, Simpson, dominance, Margalef, Pielou), the
// three similarity matrices (Jaccard, Morisita-Horn, Bray-Curtis), their
// three average-linkage trees and cophenetic correlations, for 1000 taxa
// with 10 % of the cells filled (counts 1-300, fixed seed) at 100, 300 and
// 1000 sites. Ours runs the page's own modules (frame/rows.js for alpha,
// analyses/beta.js for the rest) on one plain array per site, as the page's
// site vectors are; R runs bench/vegan_pipeline.R (vegan's diversity and
// specnumber, vegdist(method = "jaccard", binary = TRUE), "horn" and
// "bray", hclust(method = "average"), cor(cophenetic(h), d)) on the same
// table, timed inside R around the work alone. Each figure is the median of
// its runs after a first run. The numbers are checked against vegan's: the
// alpha columns, each similarity against 1 - vegan's dissimilarity, the
// tree heights and the cophenetic correlations, all to 1e-9.
//
// Without Rscript (or without vegan) only our side is timed, and the bench
// says so. R and vegan come from the system's packages (on Debian:
// apt-get install r-base-core r-cran-vegan); the setup script does not
// install them.
//
//   node bench/vegan_pipeline.mjs [runs] [sizes, comma-separated]
import os from 'node:os';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { alpha } from '../workbench/frame/rows.js';
import { INDICES, comparedSites, simMatrices, upgma } from '../workbench/analyses/beta.js';
import { median, seededTable } from './tables.mjs';

const runs = Number(process.argv[2] || 7);
const sizes = (process.argv[3] || '100,300,1000').split(',').map(Number);
const TAXA = 1000;
const FILL = 0.1;
const TOL = 1e-9;
const R_SCRIPT = path.join(path.dirname(fileURLToPath(import.meta.url)), 'vegan_pipeline.R');

const table = (sites, seed) => seededTable(sites, TAXA, FILL, seed);

// Our pipeline, as the tabs run it on a change: the alpha record of every
// site, the compared sites, the three matrices and the three trees with
// their correlations.
function ours(vectors) {
  const t0 = performance.now();
  const rows = vectors.map((v) => alpha(v));
  const t1 = performance.now();
  const c = comparedSites(vectors.map((_, i) => ({ i })), (s) => vectors[s.i]);
  const M = simMatrices(c.vectors);
  const t2 = performance.now();
  const trees = INDICES.map((x) => upgma(M[x.key]));
  const r = trees.map((t) => t.r);
  const t3 = performance.now();
  return { rows, M, trees, r, ms: { alpha: t1 - t0, matrices: t2 - t1, trees: t3 - t2, all: t3 - t0 } };
}

function timedOurs(vectors, k) {
  let out = ours(vectors);
  const first = out.ms.all;
  const all = [];
  for (let i = 0; i < k; i++) {
    out = ours(vectors);
    all.push(out.ms);
  }
  const part = (key) => median(all.map((x) => x[key]));
  return { out, first, all: part('all'), alpha: part('alpha'), matrices: part('matrices'), trees: part('trees') };
}

const probe = spawnSync('Rscript', ['--vanilla', '-e', 'suppressPackageStartupMessages(library(vegan)); cat(R.version.string, "· vegan", format(packageVersion("vegan")))'], {
  encoding: 'utf8',
});
const haveR = probe.status === 0;
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vegan-bench-'));

function vegan(vectors, k) {
  const n = vectors.length;
  const x = new Float64Array(n * TAXA);
  vectors.forEach((v, i) => x.set(v, i * TAXA));
  const input = path.join(tmp, `x${n}.bin`);
  const output = path.join(tmp, `out${n}.bin`);
  fs.writeFileSync(input, Buffer.from(x.buffer));
  const res = spawnSync('Rscript', ['--vanilla', R_SCRIPT, input, String(n), String(TAXA), String(k), output], {
    encoding: 'utf8', maxBuffer: 1 << 26, env: { ...process.env, HOME: tmp },
  });
  if (res.status !== 0) throw new Error(res.stderr);
  const lines = res.stdout.trim().split('\n');
  const buf = fs.readFileSync(output);
  const all = new Float64Array(buf.buffer, buf.byteOffset, buf.length / 8);
  fs.rmSync(input);
  fs.rmSync(output);
  const pairs = (n * (n - 1)) / 2;
  const alphaCols = all.subarray(0, 7 * n);
  const d = INDICES.map((_, m) => all.subarray(7 * n + m * pairs, 7 * n + (m + 1) * pairs));
  const h0 = 7 * n + 3 * pairs;
  const trees = INDICES.map((_, m) => all.subarray(h0 + m * (n - 1), h0 + (m + 1) * (n - 1)));
  return { ms: Number(lines[0]), runs: lines[1].trim().split(/\s+/).map(Number), r: lines.slice(2, 5).map(Number), alphaCols, d, heights: trees };
}

// The join heights of a tree, as dissimilarities, in increasing order.
function heights(root) {
  const out = [];
  const stack = root && root.members ? [root] : [];
  while (stack.length) {
    const x = stack.pop();
    out.push(1 - x.h);
    for (const c of [x.left, x.right]) if (c.members) stack.push(c);
  }
  return out.sort((a, b) => a - b);
}

// The largest differences between our numbers and vegan's; throws past TOL.
function agreement(n, o, R) {
  const worst = { alpha: 0, jac: 0, mh: 0, bc: 0, heights: 0, r: 0 };
  const note = (key, a, b, what) => {
    const e = Math.abs(a - b);
    if (!(e <= TOL)) throw new Error(`${n} sites, ${what}: ours ${a}, vegan ${b}`);
    if (e > worst[key]) worst[key] = e;
  };
  ['S', 'N', 'H', 'Simp', 'D', 'Mg', 'J'].forEach((code, c) => {
    for (let i = 0; i < n; i++) note('alpha', o.rows[i][code], R.alphaCols[c * n + i], `${code} of site ${i}`);
  });
  INDICES.forEach((x, m) => {
    const M = o.M[x.key];
    const d = R.d[m];
    let k = 0;
    for (let i = 0; i < n - 1; i++) for (let j = i + 1; j < n; j++) note(x.key, M[i][j], 1 - d[k++], `${x.name} ${i}×${j}`);
    const hs = heights(o.trees[m].root);
    const Rh = [...R.heights[m]].sort((a, b) => a - b);
    for (let i = 0; i < hs.length; i++) note('heights', hs[i], Rh[i], `${x.name} height ${i}`);
    note('r', o.r[m], R.r[m], `${x.name} cophenetic r`);
  });
  return worst;
}

const load = () => os.loadavg().map((x) => x.toFixed(2)).join(' ');
console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, ${(os.totalmem() / 2 ** 30).toFixed(0)} GiB; load ${load()}; node ${process.version}`);
console.log(haveR ? `R: ${probe.stdout.trim()}` : 'R: Rscript with vegan is not installed; only our side is timed (apt-get install r-base-core r-cran-vegan)');
console.log(`pipeline: alpha (7 indices) + Jaccard, Morisita-Horn, Bray-Curtis + 3 UPGMA trees + cophenetic r; ${TAXA} taxa, ${FILL * 100} % filled`);
// Our modules compiled before the first figure.
const warm = table(120, 5);
for (let i = 0; i < 20; i++) ours(warm);
const ratios = [];
try {
  for (const n of sizes) {
    const vectors = table(n, 11);
    const k = n <= 300 ? 3 * runs : runs;
    const o = timedOurs(vectors, k);
    let line =
      `${String(n).padStart(4)} sites: ours ${o.all.toFixed(2)} ms (alpha ${o.alpha.toFixed(2)}, matrices ${o.matrices.toFixed(2)}, ` +
      `trees ${o.trees.toFixed(2)}; first ${o.first.toFixed(1)}, ${k} runs)`;
    if (haveR) {
      const R = vegan(vectors, runs);
      const worst = agreement(n, o.out, R);
      const ratio = R.ms / o.all;
      ratios.push([n, ratio]);
      line +=
        `; vegan ${R.ms.toFixed(1)} ms (${runs} runs) → ${ratio.toFixed(1)}× ours; ` +
        `agree within ${Object.entries(worst).map(([key, e]) => `${key} ${e.toExponential(0)}`).join(', ')}`;
    }
    console.log(line);
  }
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}
console.log(`load after: ${load()}`);
if (ratios.length) {
  const low = ratios.filter(([, r]) => r < 10);
  console.log(low.length ? `under 10× at ${low.map(([n]) => n).join(', ')} sites` : 'at least 10× faster than vegan at every size');
}
