// The tests on site groups against vegan and labdsv, in the same run, on
// 200 sites × 2000 taxa (10 % of the cells filled with counts 1-300, fixed
// seed) in 4 groups of 50, 999 permutations from seed 1:
//   tests   Bray–Curtis dissimilarities, PERMANOVA, PERMDISP and ANOSIM
//           (goal: under 2 s)
//   simper  SIMPER for the 6 pairs of groups (goal: under 3 s)
//   indval  IndVal with its permutation p (reported)
// Ours runs the page's modules (analyses/beta.js, groups/permtests.js) as
// the job does; R runs bench/groups_vegan.R with the same table, levels
// and permutation matrix, timed inside R around the work alone, and its F,
// R and p must equal ours. Each of our figures is the median of its runs
// after a first run; vegan's is one run. Without Rscript only our side is
// timed, and the bench says so.
//
//   node bench/groups.mjs [runs] [sites] [taxa]
import os from 'node:os';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { simMatrices } from '../workbench/analyses/beta.js';
import { permutationMatrix, permutationText } from '../workbench/stats/random.js';
import * as P from '../workbench/groups/permtests.js';
import { dissimilarities } from '../workbench/groups/data.js';
import { median, seededTable } from './tables.mjs';

const runs = Number(process.argv[2] || 3);
const SITES = Number(process.argv[3] || 200);
const TAXA = Number(process.argv[4] || 2000);
const GROUPS = 4;
const COUNT = 999;
const SEED = 1;
const R_SCRIPT = path.join(path.dirname(fileURLToPath(import.meta.url)), 'groups_vegan.R');

const X = seededTable(SITES, TAXA, 0.1, 20270101);
const g = Int32Array.from({ length: SITES }, (_, i) => Math.floor((i * GROUPS) / SITES));
const levels = ['A', 'B', 'C', 'D'];

function ours() {
  const t0 = performance.now();
  const D = dissimilarities(simMatrices(X, ['bc']).bc);
  const perms = permutationMatrix(SITES, COUNT, SEED);
  const permanova = P.permanova(SITES, D, [g], { perms });
  const disp = P.betadisper(SITES, D, g, { perms });
  const anosim = P.anosim(SITES, D, g, { perms });
  const t1 = performance.now();
  const simper = P.simper(X, g);
  const t2 = performance.now();
  const indval = P.indval(X, g, { perms });
  const t3 = performance.now();
  return { permanova, disp, anosim, simper, indval, ms: { tests: t1 - t0, simper: t2 - t1, indval: t3 - t2 } };
}

let out = ours();
const first = out.ms;
const all = [];
for (let i = 0; i < runs; i++) {
  out = ours();
  all.push(out.ms);
}
const med = (k) => median(all.map((x) => x[k]));
const f0 = (v) => v.toFixed(0);
console.log(`groups bench · ${SITES} sites × ${TAXA} taxa · ${GROUPS} groups · ${COUNT} permutations · node ${process.version} · ${os.cpus().length} CPUs · load ${os.loadavg()[0].toFixed(2)}`);
console.log(`ours  tests ${f0(med('tests'))} ms (first ${f0(first.tests)})  simper ${f0(med('simper'))} ms  indval ${f0(med('indval'))} ms  (median of ${runs})`);
const goals = [['tests', 2000], ['simper', 3000]];
for (const [k, goal] of goals) if (med(k) > goal) console.log(`  over the goal: ${k} ${f0(med(k))} ms > ${goal} ms`);

const probe = spawnSync('Rscript', ['--vanilla', '-e', 'suppressPackageStartupMessages({library(vegan); library(labdsv)}); cat(R.version.string, "· vegan", format(packageVersion("vegan")), "· labdsv", format(packageVersion("labdsv")))'], { encoding: 'utf8' });
if (probe.status !== 0) {
  console.log('vegan: Rscript with vegan and labdsv not found, only our side was timed');
  process.exit(0);
}
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'groups-bench-'));
try {
  const flat = new Float64Array(SITES * TAXA);
  X.forEach((v, i) => flat.set(v, i * TAXA));
  fs.writeFileSync(path.join(tmp, 'x.bin'), Buffer.from(flat.buffer));
  fs.writeFileSync(path.join(tmp, 'g.txt'), Array.from(g, (l) => levels[l]).join('\n') + '\n');
  fs.writeFileSync(path.join(tmp, 'perm.txt'), permutationText(permutationMatrix(SITES, COUNT, SEED)) + '\n');
  const r = spawnSync('Rscript', ['--vanilla', R_SCRIPT, path.join(tmp, 'x.bin'), String(SITES), String(TAXA), path.join(tmp, 'g.txt'), path.join(tmp, 'perm.txt')], { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (r.status !== 0) throw new Error(r.stderr);
  const v = Object.fromEntries(r.stdout.trim().split('\n').map((l) => l.trim().split(/\s+/)).map(([k, x]) => [k, Number(x)]));
  console.log(`${probe.stdout}  tests ${f0(v.tests_ms)} ms  simper ${f0(v.simper_ms)} ms  indval ${f0(v.indval_ms)} ms (its own ${COUNT + 1} iterations)`);
  console.log(`ratio to vegan: tests ${(v.tests_ms / med('tests')).toFixed(1)}×  simper ${(v.simper_ms / med('simper')).toFixed(1)}×  indval ${(v.indval_ms / med('indval')).toFixed(1)}×`);
  const checks = [
    ['PERMANOVA F', out.permanova.terms[0].F, v.permanova_F, 1e-9], ['PERMANOVA p', out.permanova.terms[0].p, v.permanova_p, 0],
    ['PERMDISP F', out.disp.F, v.permdisp_F, 1e-9], ['PERMDISP p', out.disp.p, v.permdisp_p, 0],
    ['ANOSIM R', out.anosim.R, v.anosim_R, 1e-9], ['ANOSIM p', out.anosim.p, v.anosim_p, 0],
    ['SIMPER overall', out.simper.reduce((s, x) => s + x.overall, 0), v.simper_overall, 1e-9],
  ];
  const bad = checks.filter(([, a, b, tol]) => !(Math.abs(a - b) <= tol * Math.max(1, Math.abs(b))));
  console.log(bad.length ? `differs from vegan: ${bad.map(([k, a, b]) => `${k} ${a} vs ${b}`).join('; ')}` : 'every statistic and p equals vegan\'s');
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}
