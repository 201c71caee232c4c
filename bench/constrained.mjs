// The constrained ordinations against vegan, in the same run: on 200 sites
// × 2000 taxa (10 % of the cells filled, counts 1-300, fixed seed) and 20
// environmental variables, the RDA of the Hellinger table and the CCA (the
// fit, its scores and R²), the 999 permutations of the model and its terms
// (one pass for both here; vegan runs anova() for the model and again with
// by = "terms", both timed), and the Mantel test with 999 permutations on
// 500 sites. Ours runs the tab's own modules (constrained/fit.js and
// tests.js); R runs bench/constrained.R on the same tables and the same
// permutation matrices, timed inside R around the work alone. Each figure
// is the median of its runs after a first run. The eigenvalues, F and p
// are checked against vegan's (p exactly: the same permutations).
//
// Without Rscript (or without vegan) only our side is timed, and the bench
// says so (apt-get install r-base-core r-cran-vegan).
//
//   node bench/constrained.mjs [runs]
import os from 'node:os';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { initPCA, initCA, fitModel, scoresOf, rSquared, matrix } from '../workbench/constrained/fit.js';
import { permutationTests, mantel } from '../workbench/constrained/tests.js';
import { hellinger } from '../workbench/constrained/model.js';
import { brayCurtis } from '../workbench/stats/similarity.js';
import { permutationMatrix, makeRandom } from '../workbench/stats/random.js';
import { median, seededTable } from './tables.mjs';

const runs = Number(process.argv[2] || 5);
const N = 200;
const P = 2000;
const Q = 20;
const M = 500;
const R_SCRIPT = path.join(path.dirname(fileURLToPath(import.meta.url)), 'constrained.R');

const toMatrix = (rows) => {
  const n = rows.length;
  const p = rows[0].length;
  const a = new Float64Array(n * p);
  rows.forEach((r, i) => a.set(r, i * p));
  return matrix(n, p, a);
};
function normals(n, q, seed) {
  const r = makeRandom(seed);
  return Array.from({ length: q }, () => Float64Array.from({ length: n }, () => Math.sqrt(-2 * Math.log(1 - r.next())) * Math.cos(2 * Math.PI * r.next())));
}

function timed(f) {
  let res = f();
  const first = (() => { const t0 = performance.now(); res = f(); return performance.now() - t0; })();
  const all = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    res = f();
    all.push(performance.now() - t0);
  }
  return { res, ms: median(all), first };
}

const Y = toMatrix(seededTable(N, P, 0.1, 21));
const envCols = normals(N, Q, 5);
const X = { names: envCols.map((_, j) => 'V' + (j + 1)), cols: envCols };
const perms = permutationMatrix(N, 999, 1);
const MY = toMatrix(seededTable(M, P, 0.1, 31));
const MX = normals(M, 4, 7);
const permsM = permutationMatrix(M, 999, 2);

const rda = timed(() => {
  const f = fitModel(initPCA(hellinger(Y)), X);
  return { f, s: scoresOf(f), r2: rSquared(f) };
});
const cca = timed(() => {
  const f = fitModel(initCA(Y), X);
  return { f, s: scoresOf(f), r2: rSquared(f) };
});
const tests = timed(() => permutationTests(rda.res.f, X, perms));
const rowsOf = (m) => Array.from({ length: m.n }, (_, i) => m.a.subarray(i * m.p, (i + 1) * m.p));
const myRows = rowsOf(MY);
const sd = MX.map((c) => {
  const mu = c.reduce((s, x) => s + x, 0) / M;
  const s = Math.sqrt(c.reduce((t, x) => t + (x - mu) ** 2, 0) / (M - 1));
  return c.map((x) => (x - mu) / s);
});
// The two dissimilarities worked out beforehand, as vegan's are (vegdist
// and dist outside its timing): the test alone is timed.
const DM = new Float64Array(M * M);
const EM = new Float64Array(M * M);
for (let i = 0; i < M; i++) {
  for (let j = i + 1; j < M; j++) {
    DM[i * M + j] = DM[j * M + i] = 1 - brayCurtis(myRows[i], myRows[j]);
    EM[i * M + j] = EM[j * M + i] = Math.sqrt(sd.reduce((s, c) => s + (c[i] - c[j]) ** 2, 0));
  }
}
const mant = timed(() => mantel(M, (i, j) => DM[i * M + j], (i, j) => EM[i * M + j], permsM));

const probe = spawnSync('Rscript', ['--vanilla', '-e', 'suppressPackageStartupMessages(library(vegan)); cat(R.version.string, "· vegan", format(packageVersion("vegan")))'], { encoding: 'utf8' });
const haveR = probe.status === 0;
const load = () => os.loadavg().map((x) => x.toFixed(2)).join(' ');
console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores; load ${load()}; node ${process.version}`);
console.log(haveR ? `R: ${probe.stdout.trim()}` : 'R: Rscript with vegan is not installed; only our side is timed (apt-get install r-base-core r-cran-vegan)');
console.log(`${N} sites × ${P} taxa × ${Q} variables (10 % filled); Mantel on ${M} sites; ${runs} runs, medians`);
const R = {};
if (haveR) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'constrained-bench-'));
  try {
    const bin = (name, a) => fs.writeFileSync(path.join(dir, name), Buffer.from(Float64Array.from(a).buffer));
    bin('y.bin', Y.a);
    const xr = new Float64Array(N * Q);
    for (let i = 0; i < N; i++) for (let j = 0; j < Q; j++) xr[i * Q + j] = envCols[j][i];
    bin('x.bin', xr);
    bin('perm.bin', Array.from(perms.data, (v) => v + 1));
    bin('my.bin', MY.a);
    const mx = new Float64Array(M * 4);
    for (let i = 0; i < M; i++) for (let j = 0; j < 4; j++) mx[i * 4 + j] = MX[j][i];
    bin('mx.bin', mx);
    bin('permm.bin', Array.from(permsM.data, (v) => v + 1));
    fs.writeFileSync(path.join(dir, 'sizes.txt'), `${N} ${P} ${Q} ${M}\n`);
    const res = spawnSync('Rscript', ['--vanilla', R_SCRIPT, dir, String(runs)], { encoding: 'utf8', maxBuffer: 1 << 26, env: { ...process.env, HOME: dir } });
    if (res.status !== 0) throw new Error(res.stderr);
    for (const line of res.stdout.trim().split('\n')) {
      const [name, ms, ...nums] = line.trim().split(/\s+/);
      R[name] = { ms: Number(ms), nums: nums.map(Number) };
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
const check = (what, a, b, tol) => {
  a.forEach((v, k) => {
    if (!(Math.abs(v - b[k]) <= tol * Math.max(1, Math.abs(b[k])))) throw new Error(`${what}[${k}]: ours ${v}, vegan ${b[k]}`);
  });
};
const line = (name, ours, peer) => console.log(`${name.padEnd(34)} ours ${ours.toFixed(1).padStart(8)} ms` + (peer ? ` · vegan ${peer.toFixed(1).padStart(8)} ms → ${(peer / ours).toFixed(1)}×` : ''));
if (haveR) {
  check('RDA eigenvalues', rda.res.f.constrained.eig, R.rda.nums, 1e-9);
  check('CCA eigenvalues', cca.res.f.constrained.eig, R.cca.nums, 1e-9);
  check('model F and p', [tests.res.model.F, tests.res.model.p], R['rda-model'].nums, 1e-9);
  check('terms F and p', [...tests.res.terms.map((t) => t.F), ...tests.res.terms.map((t) => t.p)], R['rda-terms'].nums, 1e-9);
  check('Mantel r and p', [mant.res.statistic, mant.res.p], R.mantel.nums, 1e-9);
  console.log('agreement: eigenvalues, F and Mantel r within 1e-9, every p equal');
}
line('RDA (Hellinger), fit + scores + R²', rda.ms, R.rda?.ms);
line('CCA, fit + scores + R²', cca.ms, R.cca?.ms);
line('999 permutations, model + terms', tests.ms, R['rda-model'] ? R['rda-model'].ms + R['rda-terms'].ms : null);
if (R['rda-model']) console.log(`  (vegan: model ${R['rda-model'].ms.toFixed(1)} ms, terms ${R['rda-terms'].ms.toFixed(1)} ms)`);
line(`Mantel, 999 permutations, ${M} sites`, mant.ms, R.mantel?.ms);
console.log(`load after: ${load()}`);
