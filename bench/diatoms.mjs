// The diatom indices: matching 800 sheet names against a 3000-entry table
// (names as written, with authorities, varieties, genus level only, slips,
// codes through the dictionary, absent taxa), in node, the first time
// (every name's forms and the table's maps made anew) and again; then the
// whole tab "Índices de diatomeas" drawn in Debian's Chromium against the
// real program for 200 sites × 800 taxa (30 % filled) with that table and a
// 3000-entry profile table, after a change of the state (as on the page,
// the profiles and the lists of taxa without entry, below the results,
// are written when they come near the window).
//
//   node bench/diatoms.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import { performance } from 'node:perf_hooks';
import { machine, openTab, timeRenders, summary } from './tab-timing.mjs';
import { loadTable } from '../workbench/diatoms/store.js';
import { matchTaxa } from '../workbench/diatoms/match.js';
import { dicMap } from '../workbench/diatoms/tables.js';

const runs = Number(process.argv[2] || 7);
console.log(machine());

let seed = 7;
const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const word = (n) => Array.from({ length: n }, () => 'abcdefghilmnoprstuv'[Math.floor(rnd() * 19)]).join('');
const cap = (w) => w[0].toUpperCase() + w.slice(1);

// 300 genera of 10 species each: 3000 entries, a tenth with a code, one
// genus in ten also at genus level.
const genera = Array.from({ length: 300 }, () => cap(word(7 + Math.floor(rnd() * 4))));
const entries = [];
genera.forEach((g, i) => {
  if (i % 10 === 0) entries.push({ name: g, code: '' });
  for (let k = 0; k < (i % 10 === 0 ? 9 : 10); k++) entries.push({ name: `${g} ${word(6 + Math.floor(rnd() * 6))}`, code: entries.length % 10 === 0 ? `C${String(entries.length).padStart(3, '0')}`.slice(0, 4) : '' });
});
const num = (v) => String(v).replace('.', ',');
const waText = ['Taxón\tCódigo\ts\tv', ...entries.map((e) => `${e.name}\t${e.code}\t${num(1 + Math.floor(rnd() * 40) / 10)}\t${1 + Math.floor(rnd() * 3)}`)].join('\n');
const prText = ['Taxón\t1\t2\t3\t4\t5\t6\t7\tv', ...entries.map((e) => `${e.name}\t${Array.from({ length: 7 }, () => Math.floor(rnd() * 5)).join('\t')}\t1`)].join('\n').replace(/\t0\t0\t0\t0\t0\t0\t0\t1/g, '\t1\t0\t0\t0\t0\t0\t0\t1');

// 800 sheet names drawn from the table in the ways a survey writes them.
const species = entries.filter((e) => e.name.includes(' '));
const dicRows = [];
const names = Array.from({ length: 800 }, (_, j) => {
  const e = species[Math.floor(rnd() * species.length)];
  const r = rnd();
  if (r < 0.3) return e.name;
  if (r < 0.45) return `${e.name} (${cap(word(6))}) ${cap(word(5))}`;
  if (r < 0.55) return `${e.name} var. ${word(7)}`;
  if (r < 0.65) return `${e.name.split(' ')[0]} ${word(8)}`;
  if (r < 0.75) return e.name.replace(/(.)(.)$/, '$2$1');
  if (r < 0.85) {
    const code = 'D' + [Math.floor(j / 676), Math.floor(j / 26) % 26, j % 26].map((k) => String.fromCharCode(65 + k)).join('');
    dicRows.push([code, e.name]);
    return code;
  }
  return `${cap(word(9))} ${word(8)}`;
});
const dic = dicMap({ rows: dicRows });

// ---- matching in node
{
  const base = loadTable({}, 'media', waText, 'bench.csv').table;
  const times = [];
  for (let i = 0; i < runs + 1; i++) {
    const table = { ...base, filas: base.filas.map((e) => ({ ...e })) };
    const list = i === 0 ? names : names.map((n) => n + ' ');
    const t0 = performance.now();
    const m = matchTaxa(table, list, dic, {});
    times.push(performance.now() - t0);
    if (i === 0) {
      const found = m.rows.filter((x) => x.entry).length;
      const by = {};
      for (const x of m.rows) by[x.via] = (by[x.via] || 0) + 1;
      console.log(`matching ${names.length} names against ${table.filas.length} entries: ${found} with an entry`, by);
    }
  }
  console.log(`  first time (the table's maps and every name's forms made): ${times[0].toFixed(1)} ms`);
  const rest = times.slice(1).sort((a, b) => a - b);
  console.log(`  later, fresh table maps, names' forms kept: median ${rest[rest.length >> 1].toFixed(1)} ms, max ${rest.at(-1).toFixed(1)} ms`);
}

// ---- the tab in the page
{
  const sites = Array.from({ length: 200 }, (_, i) => ({ id: 's' + i, code: 'B' + (i + 1), name: '', estados: { fitobentos: 'relevado' } }));
  const state = {
    formato: 2, unit: 'conteo', example: false, sites,
    species: names.map((name) => {
      const counts = {};
      for (const s of sites) if (rnd() < 0.3) counts[s.id] = Math.ceil(rnd() * 200);
      return { name, counts };
    }),
    ref: {},
  };
  const a = loadTable(state, 'media', waText, 'bench-ips.csv');
  loadTable(state, 'perfil', prText, 'bench-perfiles.csv');
  state.diat.tablas[0].clases = [{ lim: 17, nombre: 'Muy buena' }, { lim: 13, nombre: 'Buena' }, { lim: 9, nombre: 'Moderada' }, { lim: 5, nombre: 'Mala' }, { lim: 1, nombre: 'Muy mala' }];
  state.diat.tablas[0].escala = { a: 4.75, b: -3.75 };
  console.log(`tables: ${a.table.filas.length} and ${state.diat.tablas[1].filas.length} entries`);
  const { page, close } = await openTab('fitobentos', state, '#diatomeas');
  await page.waitForSelector('#diat-table');
  const times = await timeRenders(page, 'tab-diat', runs);
  console.log(`diatom tab for 200 sites × 800 taxa (30 % filled), two 3000-entry tables, after a change: ${summary(times)}`);
  const again = await timeRenders(page, 'tab-diat', runs, { changed: false });
  console.log(`  the same drawn again without a change: ${summary(again)}`);
  await close();
}
