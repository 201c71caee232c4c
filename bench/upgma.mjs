// One average-linkage tree (upgma) of a Bray-Curtis matrix at 1000, 2000
// and 3000 sites: the current clustering against the earlier one (kept in
// tests/workbench/upgma-earlier.js) and against R's hclust(method =
// "average") on the same matrix, as the dissimilarity 1 - S, in the same run
// when Rscript is installed. Tables come from a fixed seed (about 30 % of
// 1000 taxa filled with counts 1-300), as in bench/beta.mjs. Each timing is
// the median of its runs after a first run, shown apart for ours (it
// allocates the working triangle that later runs reuse, and usually pays
// for collecting the garbage left by building the table); the R figure is
// the hclust call alone, timed inside R. The heights R gives are checked
// against ours, and so are the trees of the two implementations.
//
//   node bench/upgma.mjs [runs] [sizes, comma-separated]
import os from 'node:os';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { simMatrices, upgma, packUpper } from '../workbench/analyses/beta.js';
import { earlierUpgma } from '../tests/workbench/upgma-earlier.js';
import { median, seededTable } from './tables.mjs';

const runs = Number(process.argv[2] || 5);
const sizes = (process.argv[3] || '1000,2000,3000').split(',').map(Number);
const TAXA = 1000;

const table = (sites, seed) => seededTable(sites, TAXA, 0.3, seed);

// The median of k runs after a first one, and that first one.
function timed(f, k) {
  let t0 = performance.now();
  let out = f();
  const first = performance.now() - t0;
  const ms = [];
  for (let i = 0; i < k; i++) {
    t0 = performance.now();
    out = f();
    ms.push(performance.now() - t0);
  }
  return { ms: median(ms), first, out };
}

// The heights of the joins of a tree, in the order they were made (a node's
// height is never above its children's, and among equal heights the order
// does not matter for the comparison below).
function heights(root) {
  const out = [];
  const stack = root && root.members ? [root] : [];
  while (stack.length) {
    const x = stack.pop();
    out.push(x.h);
    for (const c of [x.left, x.right]) if (c.members) stack.push(c);
  }
  return out.sort((a, b) => b - a);
}

function sameTree(a, b) {
  if (!a.members || !b.members) return a.i === b.i && !a.members && !b.members;
  return a.h === b.h && sameTree(a.left, b.left) && sameTree(a.right, b.right);
}

const HCLUST = String.raw`
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2]); k <- as.integer(args[3])
x <- readBin(args[1], "double", n * (n - 1) / 2, size = 8, endian = "little")
d <- structure(x, Size = n, Diag = FALSE, Upper = FALSE, class = "dist")
h <- hclust(d, method = "average")
t <- numeric(k)
for (i in seq_len(k)) { t0 <- proc.time()[["elapsed"]]; h <- hclust(d, method = "average"); t[i] <- proc.time()[["elapsed"]] - t0 }
cat(sprintf("%.17g", median(t) * 1000), "\n")
cat(sprintf("%.17g", h$height), sep = "\n")
`;

const rscript = spawnSync('Rscript', ['--version'], { encoding: 'utf8' });
const haveR = rscript.status === 0;
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'upgma-bench-'));

function hclustTimed(tri, n, k) {
  const d = new Float64Array(tri.length);
  for (let i = 0; i < tri.length; i++) d[i] = 1 - tri[i];
  const file = path.join(tmp, `d${n}.bin`);
  fs.writeFileSync(file, Buffer.from(d.buffer));
  const script = path.join(tmp, 'hclust.R');
  fs.writeFileSync(script, HCLUST);
  const res = spawnSync('Rscript', ['--vanilla', script, file, String(n), String(k)], {
    encoding: 'utf8', maxBuffer: 1 << 26, env: { ...process.env, HOME: tmp },
  });
  fs.rmSync(file);
  if (res.status !== 0) throw new Error(res.stderr);
  const lines = res.stdout.trim().split('\n').map(Number);
  return { ms: lines[0], heights: lines.slice(1) };
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg().map((x) => x.toFixed(2)).join(' ')}; node ${process.version}`);
console.log(haveR ? `R: ${(rscript.stdout || rscript.stderr).split('\n')[0]}` : 'R: Rscript is not installed; hclust is not timed');
// Both implementations compiled before the first figure.
const small = simMatrices(table(300, 5), ['bc']).bc;
for (let i = 0; i < 10; i++) {
  upgma(small);
  earlierUpgma(small);
}
try {
  for (const n of sizes) {
    const M = simMatrices(table(n, 11), ['bc']).bc;
    const ours = timed(() => upgma(M), runs);
    const before = timed(() => earlierUpgma(M), n <= 2000 ? runs : Math.max(1, Math.ceil(runs / 2)));
    if (!sameTree(ours.out.root, before.out.root)) throw new Error(`${n} sites: the trees differ`);
    const dr = Math.abs(ours.out.r - before.out.r);
    let line = `${String(n).padStart(4)} sites: upgma ${ours.ms.toFixed(1)} ms (first ${ours.first.toFixed(1)}), earlier ${before.ms.toFixed(1)} ms ` +
      `(${(before.ms / ours.ms).toFixed(1)}×; same tree, r ${ours.out.r.toFixed(6)}, |Δr| ${dr.toExponential(1)})`;
    if (haveR) {
      const R = hclustTimed(packUpper(M), n, runs);
      const ours1 = heights(ours.out.root).map((h) => 1 - h);
      let dh = 0;
      for (let i = 0; i < ours1.length; i++) dh = Math.max(dh, Math.abs(ours1[i] - R.heights[i]));
      line += `; R hclust ${R.ms.toFixed(1)} ms (${(R.ms / ours.ms).toFixed(1)}× ours; heights within ${dh.toExponential(1)})`;
    }
    console.log(line + `, ${runs} runs`);
  }
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}
