// The community ordination on a large table (200 sites × 2000 taxa, 10 %
// of the cells filled with counts 1-300, fixed seed) against vegan in the
// same run: the principal coordinates of Bray-Curtis (with its similarity
// matrix), the correspondence analysis and the Hellinger PCA as the tab
// works them on the page, and the NMDS with 20 starts as the tab's job
// runs it, in a worker thread (off the main thread, with its input cloned
// across as the job service does). R runs bench/ordination.R: cmdscale of
// vegdist(x, "bray"), cca(x), rda(decostand(x, "hellinger")) and
// metaMDS(x, trymax = 20, autotransform = FALSE). Each figure is the median
// of its runs after a first run (the NMDS: one run after a warm-up on a
// small table). The eigenvalues are checked against vegan's to 1e-9, our
// best stress against metaMDS's.
//
// Without Rscript (or vegan) only our side is timed, and the bench says so.
//
//   node bench/ordination.mjs [runs] [sites] [taxa]
import os from 'node:os';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { Worker } from 'node:worker_threads';
import * as Mo from '../workbench/analyses/ordination/model.js';
import { median, seededTable } from './tables.mjs';

const runs = Number(process.argv[2] || 5);
const SITES = Number(process.argv[3] || 200);
const TAXA = Number(process.argv[4] || 2000);
const HERE = path.dirname(fileURLToPath(import.meta.url));
const vectors = seededTable(SITES, TAXA, 0.1, 11);
const load = () => os.loadavg().map((x) => x.toFixed(2)).join(' ');
console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores; load ${load()}; node ${process.version}`);
console.log(`table: ${SITES} sites × ${TAXA} taxa, 10 % filled`);

function timed(f, k = runs) {
  let out = f();
  const ms = [];
  for (let i = 0; i < k; i++) {
    const t0 = performance.now();
    out = f();
    ms.push(performance.now() - t0);
  }
  return { ms: median(ms), out };
}

const ours = {
  pcoa: timed(() => Mo.ordinate('pcoa', vectors, { index: 'bc' })),
  ca: timed(() => Mo.ordinate('ca', vectors)),
  pca: timed(() => Mo.ordinate('pca', vectors)),
};

// The NMDS jobs in worker threads, as the page's job service runs them:
// the starts in as many parts as the pool has workers (one fewer than the
// machine's processors, at most 8), the best chosen from their answers.
const PARTS = Math.max(1, Math.min(8, os.cpus().length - 1));
const workers = Array.from({ length: PARTS }, () => new Worker(
  `import { parentPort } from 'node:worker_threads';
   import { ordinationJob } from ${JSON.stringify(new URL('../workbench/analyses/ordination/ord-job.js', import.meta.url).href)};
   parentPort.on('message', (input) => parentPort.postMessage(ordinationJob(input)));`,
  { eval: true, type: 'module' },
));
const ask = (w, input) => new Promise((resolve) => { w.once('message', resolve); w.postMessage(input); });
const settings = { seed: 1, starts: 20, permutations: 0 };
const runNmds = async (v) => {
  const { M, inputs } = Mo.nmdsJobInputs(v, { settings, parts: PARTS });
  const outs = await Promise.all(inputs.map((input, i) => ask(workers[i], input)));
  return Mo.nmdsCombine(outs, M, v, { index: 'bc', transform: 'none', k: 2, seed: 1 });
};
await runNmds(vectors.slice(0, 30));
const t0 = performance.now();
const nm = await runNmds(vectors);
ours.nmds = { ms: performance.now() - t0, out: nm };
await Promise.all(workers.map((w) => w.terminate()));
console.log(`NMDS: 20 starts in ${PARTS} parts side by side`);

const fmt = (v) => v.toFixed(1).padStart(8);
const limits = { pcoa: 300, ca: 300, pca: 300, nmds: 3000 };
const probe = spawnSync('Rscript', ['--vanilla', '-e', 'suppressPackageStartupMessages(library(vegan)); cat(R.version.string, "· vegan", format(packageVersion("vegan")))'], { encoding: 'utf8' });
let R = null;
if (probe.status === 0) {
  console.log(`R: ${probe.stdout.trim()}`);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ord-bench-'));
  const x = new Float64Array(SITES * TAXA);
  vectors.forEach((v, i) => x.set(v, i * TAXA));
  const file = path.join(tmp, 'x.bin');
  fs.writeFileSync(file, Buffer.from(x.buffer));
  const res = spawnSync('Rscript', ['--vanilla', path.join(HERE, 'ordination.R'), file, String(SITES), String(TAXA), String(runs)], { encoding: 'utf8', env: { ...process.env, HOME: tmp } });
  fs.rmSync(tmp, { recursive: true, force: true });
  if (res.status !== 0) throw new Error(res.stderr);
  R = Object.fromEntries(res.stdout.trim().split('\n').map((l) => {
    const [name, ms, ...v] = l.trim().split(/\s+/);
    return [name, { ms: Number(ms), v: v.map(Number) }];
  }));
} else console.log('R: Rscript with vegan is not installed; only our side is timed');

console.log('method      ours ms  limit   vegan ms   ratio  check');
for (const key of ['pcoa', 'ca', 'pca', 'nmds']) {
  const o = ours[key];
  let check = '';
  if (R) {
    if (key === 'nmds') check = `stress ${o.out.stress.toFixed(6)} vs metaMDS ${R[key].v[0].toFixed(6)}${o.out.stress <= R[key].v[0] + 1e-4 ? '' : ' WORSE'}`;
    else {
      const e = Math.max(...[0, 1].map((k) => Math.abs(o.out.values[k] - R[key].v[k])));
      check = `eigenvalues 1-2 off by ${e.toExponential(1)}${e <= 1e-9 ? '' : ' OVER 1e-9'}`;
    }
  }
  const ratio = R ? (R[key].ms / o.ms).toFixed(1) + '×' : '—';
  console.log(`${key.padEnd(8)}${fmt(o.ms)} ${String(limits[key]).padStart(6)} ${R ? fmt(R[key].ms) : '       —'} ${ratio.padStart(7)}  ${check}`);
}
console.log(`load after: ${load()}`);
