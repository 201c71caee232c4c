// The automatic family on a large table.
//
//   node bench/famauto.mjs [runs]
//
// 1. `nearest` over the genus list: 1000 words (genera of the list with one
//    or two slips, and made-up names), each searched within the limit the
//    resolution uses (2 from 8 letters, else 1). Prints the mean and the
//    slowest time per word.
// 2. `famAutoAll` over 500 rows, 100 of them with names the list does not
//    know (each goes through every step, the nearest genus included, and ends
//    pending), the others genera with epithets and qualifiers, families,
//    subfamilies, groups and orders. Prints the very first pass in this
//    process (nothing built yet), first passes over a fresh copy of the list
//    (tables and resolutions rebuilt), and later passes over the same rows
//    (a redraw that changed nothing).
import os from 'node:os';
import { performance } from 'node:perf_hooks';
import { famAutoAll, famTables } from '../workbench/entry/famauto.js';
import { FAMDIC } from '../workbench/entry/famdic.js';
import { nearest } from '../workbench/taxa/taxon.js';
import { famWork } from './famauto-work.js';

const runs = Number(process.argv[2] || 15);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const { genera, words, names, unknown } = famWork(FAMDIC);
const keys = famTables(FAMDIC).spellKeys;

// 1. nearest
// Wall time and, since the machine may be shared, the process's CPU time.
const clock = () => ({ t: performance.now(), c: process.cpuUsage() });
const since = (k) => {
  const c = process.cpuUsage(k.c);
  return { wall: performance.now() - k.t, cpu: (c.user + c.system) / 1000 };
};
let found = 0;
let slowest = 0;
const rounds = [];
for (let r = 0; r <= runs; r++) {
  found = 0;
  const k = clock();
  for (const w of words) {
    const s0 = performance.now();
    if (nearest(w, keys, w.length >= 8 ? 2 : 1)) found++;
    if (r > 0) slowest = Math.max(slowest, performance.now() - s0);
  }
  const d = since(k);
  rounds.push({ wall: d.wall / words.length, cpu: d.cpu / words.length });
}

// 2. famAutoAll
const rows = () => names.map((name) => ({ name, counts: {} }));

const species = rows();
let k0 = clock();
const changed = famAutoAll(species, { dic: FAMDIC, taxref: {}, tableNames: [] });
const veryFirst = since(k0);
const pending = species.filter((sp) => sp.famAuto && sp.famAuto.pendiente).length;

const firsts = [];
for (let k = 0; k < runs; k++) {
  const dic = { ...FAMDIC };
  const sp = rows();
  k0 = clock();
  famAutoAll(sp, { dic, taxref: {}, tableNames: [] });
  firsts.push(since(k0));
}

const ctx = { dic: FAMDIC, taxref: {}, tableNames: [] };
const redraws = [];
for (let k = 0; k < runs; k++) {
  k0 = clock();
  const n = famAutoAll(species, ctx);
  redraws.push(since(k0));
  if (n !== 0) throw new Error('a redraw changed rows');
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}; node ${process.version}`);
console.log(`genus list: ${genera.length} genera in ${FAMDIC.fams.length} families (${keys.length} spelling candidates)`);
const ms = (v, d = 2) => `${v.toFixed(d)} ms`;
const med = (xs, f) => median(xs.map((x) => x[f]));
console.log(`nearest over the list, ${words.length} words (${found} found):`);
console.log(`  first round ${ms(rounds[0].wall, 3)} per word (CPU ${ms(rounds[0].cpu, 3)}); later rounds median ${ms(med(rounds.slice(1), 'wall'), 3)} per word (CPU ${ms(med(rounds.slice(1), 'cpu'), 3)}), slowest single word ${ms(slowest, 3)}`);
console.log(`famAutoAll, ${names.length} rows (${unknown} unknown names, ${pending} left pending, ${changed} rows changed):`);
console.log(`  first pass in the process ${ms(veryFirst.wall)} (CPU ${ms(veryFirst.cpu)}); first pass over a fresh list: median ${ms(med(firsts, 'wall'))} (CPU ${ms(med(firsts, 'cpu'))}) over ${runs} runs`);
console.log(`  later redraws: median ${ms(med(redraws, 'wall'), 3)} (CPU ${ms(med(redraws, 'cpu'), 3)}), worst ${ms(Math.max(...redraws.map((x) => x.wall)), 3)} over ${runs} runs`);
