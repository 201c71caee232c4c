// Rarefaction against vegan in the same run: the rarefied richness of every
// site at the smallest N (vegan's rarefy over all sites), the exact
// accumulation curve with its sd (specaccum "exact") and Chao1 and ACE of
// every site (estimateR), for 1000 taxa with 10 % of the cells filled
// (counts 1-300, fixed seed) at 100, 300 and 1000 sites. Ours runs the
// page's own modules (rarefaction/rare.js) on one plain array per site, as
// the page's site vectors are; R runs bench/rarefaction_vegan.R on the same
// table, timed inside R around the work alone. Each figure is the median of
// its runs after a first run. Our numbers are checked against vegan's to
// 1e-9 (relative).
//
// Without Rscript (or without vegan) only our side is timed, and the bench
// says so.
//
//   node bench/rarefaction_vegan.mjs [runs] [sizes, comma-separated]
import os from 'node:os';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { rarefyDistinct, distinct, positives, specaccumExact, estimateR } from '../workbench/rarefaction/rare.js';
import { median, seededTable } from './tables.mjs';

const runs = Number(process.argv[2] || 5);
const sizes = (process.argv[3] || '100,300,1000').split(',').map(Number);
const TAXA = 1000;
const FILL = 0.1;
const TOL = 1e-9;
const R_SCRIPT = path.join(path.dirname(fileURLToPath(import.meta.url)), 'rarefaction_vegan.R');

// Ours, as the tab works it out: rarefy every site at the smallest N, the
// exact accumulation, the estimators of every site.
function ours(vectors) {
  const t0 = performance.now();
  const N = vectors.map((v) => v.reduce((a, b) => a + b, 0));
  const minN = Math.min(...N);
  const rare = vectors.map((v) => rarefyDistinct(distinct(positives(v)), minN));
  const t1 = performance.now();
  const acc = specaccumExact(vectors);
  const t2 = performance.now();
  const est = vectors.map((v) => estimateR(v));
  const t3 = performance.now();
  return { rare, acc, est, ms: { rarefy: t1 - t0, specaccum: t2 - t1, estimateR: t3 - t2, all: t3 - t0 } };
}

function timedOurs(vectors, k) {
  let out = ours(vectors);
  const all = [];
  for (let i = 0; i < k; i++) {
    out = ours(vectors);
    all.push(out.ms);
  }
  const part = (key) => median(all.map((x) => x[key]));
  return { out, all: part('all'), rarefy: part('rarefy'), specaccum: part('specaccum'), estimateR: part('estimateR') };
}

const probe = spawnSync('Rscript', ['--vanilla', '-e', 'suppressPackageStartupMessages(library(vegan)); cat(R.version.string, "· vegan", format(packageVersion("vegan")))'], { encoding: 'utf8' });
const haveR = probe.status === 0;
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vegan-rare-'));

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
  return {
    ms: Number(lines[0]),
    rare: all.subarray(0, n), richness: all.subarray(n, 2 * n), sd: all.subarray(2 * n, 3 * n), est: all.subarray(3 * n, 8 * n),
  };
}

// The largest relative differences between ours and vegan's; throws past TOL.
function agreement(n, o, R) {
  const worst = { rarefy: 0, specaccum: 0, estimateR: 0 };
  const note = (key, a, b, what) => {
    if (!Number.isFinite(b) && !Number.isFinite(a)) return;
    const e = Math.abs(a - b) / Math.max(1, Math.abs(b));
    if (!(e <= TOL)) throw new Error(`${n} sites, ${what}: ours ${a}, vegan ${b}`);
    if (e > worst[key]) worst[key] = e;
  };
  for (let i = 0; i < n; i++) note('rarefy', o.rare[i], R.rare[i], `rarefy of site ${i}`);
  for (let i = 0; i < n; i++) {
    note('specaccum', o.acc.richness[i], R.richness[i], `richness ${i + 1}`);
    note('specaccum', o.acc.sd[i], R.sd[i], `sd ${i + 1}`);
  }
  const keys = ['S', 'chao1', 'seChao1', 'ace', 'seAce'];
  for (let i = 0; i < n; i++) keys.forEach((k, j) => note('estimateR', o.est[i][k], R.est[5 * i + j], `${k} of site ${i}`));
  return worst;
}

const load = () => os.loadavg().map((x) => x.toFixed(2)).join(' ');
console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, ${(os.totalmem() / 2 ** 30).toFixed(0)} GiB; load ${load()}; node ${process.version}`);
console.log(haveR ? `R: ${probe.stdout.trim()}` : 'R: Rscript with vegan is not installed; only our side is timed');
console.log(`work: rarefy at the smallest N + specaccum exact (with sd) + estimateR; ${TAXA} taxa, ${FILL * 100} % filled, counts 1-300`);
const warm = seededTable(120, TAXA, FILL, 5);
for (let i = 0; i < 5; i++) ours(warm);
const ratios = [];
try {
  for (const n of sizes) {
    const vectors = seededTable(n, TAXA, FILL, 11);
    const o = timedOurs(vectors, runs);
    let line = `${String(n).padStart(4)} sites: ours ${o.all.toFixed(1)} ms (rarefy ${o.rarefy.toFixed(1)}, specaccum ${o.specaccum.toFixed(1)}, estimateR ${o.estimateR.toFixed(1)}; ${runs} runs)`;
    if (haveR) {
      const R = vegan(vectors, runs);
      const worst = agreement(n, o.out, R);
      const ratio = R.ms / o.all;
      ratios.push([n, ratio]);
      line += `; vegan ${R.ms.toFixed(1)} ms → ${ratio.toFixed(1)}× ours; agree within ${Object.entries(worst).map(([k, e]) => `${k} ${e.toExponential(0)}`).join(', ')}`;
    }
    console.log(line);
  }
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}
console.log(`load after: ${load()}`);
if (ratios.length) {
  const low = ratios.filter(([, r]) => r < 5);
  console.log(low.length ? `under 5× at ${low.map(([n]) => n).join(', ')} sites` : 'at least 5× faster than vegan at every size');
}
