// The diatom indices of the phytobenthos workbench: tables read from the
// load dialog's text and from the stored references, the matching of the
// sheet's names (codes through the dictionary, authorities, varieties,
// genus level, spelling) with the user's choices above it, hand-worked
// sites of a weighted-average and a profile index, the ten sites of the
// fixture against the R implementation, the classes, the stored state and
// sheet 6 read back by openpyxl.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { parseTable, ibdTable, dicMap, parseDic, classFor, readClasses, cellNumber } from '../../workbench/diatoms/tables.js';
import { matchTaxa, proposeEntry, nameForms } from '../../workbench/diatoms/match.js';
import { siteIndex } from '../../workbench/diatoms/calc.js';
import { loadTable, tablesInUse, choose, removeTable, setTable } from '../../workbench/diatoms/store.js';
import { diatomFeature } from '../../workbench/diatoms/feature.js';
import { diatCopyText } from '../../workbench/diatoms/text.js';
import { rowHtml } from '../../workbench/entry/sheet-view.js';
import { fakeApp, exportOf, openpyxlRead, openpyxlMissing } from './book-helpers.js';
import { esc } from '../../workbench/frame/views.js';
import { makeBook, exportMeta } from '../../workbench/workbook/book.js';
import { cellText } from '../../workbench/workbook/parts.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const FIX = JSON.parse(fs.readFileSync(path.join(HERE, '../fixtures/diatom-sites.json'), 'utf8'));
const R_OUT = JSON.parse(fs.readFileSync(path.join(HERE, '../fixtures/diatom-indices.json'), 'utf8'));

const close = (a, b, what, tol = 1e-12) => assert.ok(Math.abs(a - b) <= tol * Math.max(1, Math.abs(b)), `${what}: ${a} against ${b}`);

// ---- hand-worked sites

const WA_TEXT = [
  'Índice\tPrueba',
  'Escala\t4,75\t-3,75',
  'Clase\t17\tMuy buena', 'Clase\t13\tBuena', 'Clase\t9\tModerada', 'Clase\t5\tMala', 'Clase\t1\tMuy mala',
  'Taxón\tCódigo\ts\tv',
  'Achnanthidium minutissimum (Kützing) Czarnecki\t\t5\t1',
  'Navicula\t\t2\t1',
  'Nitzschia palea\tNPAL\t1\t3',
].join('\n');
const PROFILE_TEXT = [
  'Taxón\tCódigo\t1\t2\t3\t4\t5\t6\t7\tv',
  'Achnanthidium minutissimum\t\t0\t0\t0\t0\t0\t500\t500\t2',
  'Navicula\t\t0\t0\t1\t1\t0\t0\t0\t1',
  'Nitzschia palea\t\t1\t0\t0\t0\t0\t0\t0\t1',
].join('\n');
const DIC = dicMap({ rows: [['ADMI', 'Achnanthidium minutissimum']] });
// One site: ADMI 40 (a code: the dictionary names it Achnanthidium
// minutissimum, which the tables hold), Navicula gregaria 20 (the tables
// hold the genus only), Nitzschia palea 10, Fragilaria capucina 30 (in no table).
const NAMES = ['ADMI', 'Navicula gregaria', 'Nitzschia palea', 'Fragilaria capucina'];
const SITE = [40, 20, 10, 30];
const asTable = (text, tipo) => {
  const p = parseTable(text, tipo);
  return { id: 't1', tipo, nombre: p.nombre || 'x', filas: p.filas, escala: p.escala || { a: 1, b: 0 }, clases: p.clases || [] };
};

test('hand-worked site: weighted average and profile, coverage 70 %, genus level, a code through the dictionary, an absent taxon', () => {
  const wa = asTable(WA_TEXT, 'media');
  const m = matchTaxa(wa, NAMES, DIC);
  assert.deepEqual(m.rows.map((r) => [r.via, r.entry && r.entry.n]), [
    ['dic', 'Achnanthidium minutissimum (Kützing) Czarnecki'],
    ['genero', 'Navicula'],
    ['exacto', 'Nitzschia palea'],
    ['ninguna', null],
  ]);
  // Σ a v s / Σ a v = (40·1·5 + 20·1·2 + 10·3·1) / (40 + 20 + 30) = 270 / 90 = 3;
  // shown 4.75 × 3 − 3.75 = 10.5: Moderada (9 to below 13); covered 70 of 100.
  const r = siteIndex(wa, m.entries, SITE);
  assert.equal(r.raw, 3);
  assert.equal(r.value, 10.5);
  assert.equal(r.cls.nombre, 'Moderada');
  assert.equal(r.cover, 0.7);
  assert.deepEqual(r.missing, [3]);

  // Weights a·v: 80, 20, 10 (110). Profiles made to sum 1: ADMI half in 6
  // and 7, Navicula half in 3 and 4, Nitzschia all in 1. F1 = 10/110,
  // F3 = F4 = 10/110, F6 = F7 = 40/110; Σ i·Fᵢ = (10 + 30 + 40 + 240 + 280)/110 = 600/110.
  const pr = asTable(PROFILE_TEXT, 'perfil');
  const mp = matchTaxa(pr, NAMES, DIC);
  const q = siteIndex(pr, mp.entries, SITE);
  [10, 0, 10, 10, 0, 40, 40].forEach((x, i) => close(q.fills[i], x / 110, `F${i + 1}`));
  close(q.raw, 600 / 110, 'mean class');
  assert.equal(q.cover, 0.7);
  // With the scale 3 × value − 1: 1800/110 − 1.
  close(siteIndex({ ...pr, escala: { a: 3, b: -1 } }, mp.entries, SITE).value, 1800 / 110 - 1, 'scaled');
  // Nothing with an entry: no value, coverage 0; an empty site: no coverage.
  const none = siteIndex(wa, m.entries, [0, 0, 0, 5]);
  assert.deepEqual([none.raw, none.value, none.cls, none.cover], [null, null, null, 0]);
  assert.equal(siteIndex(wa, m.entries, [0, 0, 0, 0]).cover, null);
});

// ---- the ten sites of the fixture against R

function fixtureTables() {
  const text = [
    `Índice\t${FIX.wa.nombre}`, `Escala\t${FIX.wa.escala[0]}\t${FIX.wa.escala[1]}`,
    'Taxón\tCódigo\ts\tv', ...FIX.wa.filas.map((r) => r.join('\t')),
  ].join('\n');
  const wa = asTable(text, 'media');
  const ibd = ibdTable(FIX.ibd);
  return { wa, ibd, dic: dicMap(FIX.dic) };
}

test('the ten sites of the fixture: the matching as assigned by hand and the indices as R computes them', () => {
  const { wa, ibd, dic } = fixtureTables();
  assert.equal(ibd.filas.length, 7, 'object and list rows of the stored table');
  const mw = matchTaxa(wa, FIX.taxa, dic);
  const mi = matchTaxa(ibd, FIX.taxa, dic);
  assert.deepEqual(mw.entries.map((e) => (e ? wa.filas.indexOf(e) : null)), FIX.waMatch);
  assert.deepEqual(mi.entries.map((e) => (e ? ibd.filas.indexOf(e) : null)), FIX.ibdMatch);
  assert.deepEqual(mw.rows.map((r) => r.via), ['dic', 'genero', 'autor', 'variedad', 'exacto', 'ninguna', 'codigo', 'grafia', 'exacto', 'ninguna', 'ninguna', 'exacto']);
  assert.deepEqual(mi.rows.map((r) => r.via), ['codigo', 'genero', 'autor', 'variedad', 'exacto', 'exacto', 'codigo', 'ninguna', 'ninguna', 'ninguna', 'codigo', 'ninguna']);
  FIX.sites.forEach((code, i) => {
    const vec = FIX.counts.map((row) => row[i]);
    const want = R_OUT.sitios[i];
    assert.equal(want.sitio, code);
    const a = siteIndex(wa, mw.entries, vec);
    const b = siteIndex(ibd, mi.entries, vec);
    close(a.raw, want.media.raw, `${code} weighted average`);
    close(a.value, want.media.valor, `${code} weighted average, scaled`);
    close(a.cover, want.media.cobertura, `${code} coverage`);
    close(b.raw, want.perfil.raw, `${code} profile`);
    close(b.value, want.perfil.valor, `${code} profile, scaled`);
    close(b.cover, want.perfil.cobertura, `${code} profile coverage`);
    want.perfil.fills.forEach((f, k) => close(b.fills[k], f, `${code} F${k + 1}`));
  });
});

// ---- matching

test('matching: name forms, codes, spelling, and the user\'s choice above the proposal', () => {
  const cases = [
    ['Achnanthidium minutissimum (Kützing) Czarnecki', 'achnanthidium minutissimum', 'achnanthidium minutissimum'],
    ['Cocconeis placentula var. euglypta Ehrenberg', 'cocconeis placentula var euglypta', 'cocconeis placentula'],
    ['Gomphonema cf. parvulum', 'gomphonema parvulum', 'gomphonema parvulum'],
    ['Navicula sp.', 'navicula', 'navicula'],
    ['Navicula Bory', 'navicula', 'navicula'],
    ['NITZSCHIA PALEA', 'nitzschia palea', 'nitzschia palea'],
    ['Fragilaria capucina f. rumpens', 'fragilaria capucina f rumpens', 'fragilaria capucina'],
  ];
  for (const [name, full, species] of cases) assert.deepEqual([nameForms(name).full, nameForms(name).species], [full, species], name);

  const t = asTable('Taxón\tCódigo\ts\tv\nNitzschia palea\tNPAL\t1\t1\nNitzschia paleacea\t\t2\t1\nSurirella brebissonii\t\t3\t1\nCocconeis placentula var. lineata\t\t4\t1', 'media');
  const via = (name, dic) => {
    const p = proposeEntry(t, name, dic);
    return [p.via, p.entry && p.entry.n];
  };
  assert.deepEqual(via('Nitzschia palea'), ['exacto', 'Nitzschia palea']);
  assert.deepEqual(via('npal'), ['codigo', 'Nitzschia palea']);
  assert.deepEqual(via('Surirella brebisonii'), ['grafia', 'Surirella brebissonii']);
  assert.deepEqual(via('Surirela brebissonii'), ['grafia', 'Surirella brebissonii']);
  // No genus-level entry for Surirella: another species stays without entry.
  assert.deepEqual(via('Surirella ovalis'), ['ninguna', null]);
  // A species is never taken for one of its varieties.
  assert.deepEqual(via('Cocconeis placentula'), ['ninguna', null]);
  // A name the table knows only by its code, through the dictionary.
  const t2 = asTable('Código\ts\tv\nGPAR\t2\t1', 'media');
  assert.equal(proposeEntry(t2, 'Gomphonema parvulum (Kützing) Kützing', dicMap({ rows: [{ codigo: 'GPAR', nombre: 'Gomphonema parvulum' }] })).via, 'dic');
  // A four-letter word neither table nor dictionary knows is read as a name.
  assert.deepEqual(via('ABCD'), ['ninguna', null]);

  // The user's choices: another entry by name or code, "-" for none, a text
  // the table does not hold (the taxon then has no entry, and says why).
  const names = ['Nitzschia palea', 'Surirella ovalis', 'Nitzschia paleacea', 'Gomphonema sp.'];
  const m = matchTaxa(t, names, new Map(), {
    'surirella ovalis': 'surirella brebissonii', 'nitzschia palea': '-', 'nitzschia paleacea': 'NPAL', 'gomphonema sp': 'Gomphonema',
  });
  assert.deepEqual(m.rows.map((r) => [r.how, r.entry && r.entry.n, r.proposed && r.proposed.n]), [
    ['ninguna', null, 'Nitzschia palea'],
    ['tuya', 'Surirella brebissonii', null],
    ['tuya', 'Nitzschia palea', 'Nitzschia paleacea'],
    ['noesta', null, null],
  ]);
});

// ---- reading tables

test('reading tables: headers, meta rows, rejected and repeated rows, the stored forms and the dictionary', () => {
  const p = parseTable('notas\nTaxon name\ts\tv\nA b\t2,5\t1\nA b\t3\t1\nC d\tx\t1\nE f\t2\t0\nG h\t−1,5\t2', 'media');
  assert.deepEqual(p.filas, [{ n: 'A b', c: '', s: 2.5, v: 1 }, { n: 'G h', c: '', s: -1.5, v: 2 }]);
  assert.deepEqual(p.rejected, ['C d', 'E f']);
  // Without a v column every weight is 1; English headers and a code column.
  assert.deepEqual(parseTable('Code\tSensitivity\nADMI\t5', 'media').filas, [{ n: '', c: 'ADMI', s: 5, v: 1 }]);
  // A profile needs its seven columns, non-negative and not all 0.
  const q = parseTable('Taxón\tp1\tp2\tp3\tp4\tp5\tp6\tp7\nA b\t1\t0\t0\t0\t0\t0\t0\nC d\t0\t0\t0\t0\t0\t0\t0\nE f\t1\t-1\t0\t0\t0\t0\t0', 'perfil');
  assert.deepEqual(q.filas.map((e) => e.n), ['A b']);
  assert.deepEqual(q.rejected, ['C d', 'E f']);
  assert.equal(parseTable('Taxón\ts\tv\nA b\t1\t1', 'perfil').filas.length, 0, 'a weighted-average table is no profile table');

  // The stored IBD table: object and list rows, its own scale and classes;
  // unusable rows left out; no rows at all: none.
  const ibd = ibdTable({ nombre: 'Mío', escala: { a: 2, b: 1 }, clases: [{ lim: 10, nombre: 'Buena' }], rows: [
    { codigo: 'admi', nombre: 'A b', p: [1, 0, 0, 0, 0, 0, 0], v: 2 }, ['X', 'C d', 0, 0, 0, 0, 0, 0, 1], ['Y', 'E f', 1, 2], 'texto',
  ] });
  assert.deepEqual([ibd.nombre, ibd.escala, ibd.clases, ibd.filas.length, ibd.ignoradas, ibd.filas[0].c], ['Mío', { a: 2, b: 1 }, [{ lim: 10, nombre: 'Buena' }], 2, 2, 'ADMI']);
  assert.equal(ibdTable({ rows: [] }), null);
  assert.equal(ibdTable(null), null);

  assert.deepEqual(parseDic('Taxón\tCódigo\nA b\tadmi\nC d\tADMI\nE f\t12'), { rows: [['ADMI', 'A b']] });
  assert.deepEqual([...dicMap({ rows: [['ADMI', 'A b'], { code: 'ENMI', name: 'C d' }, ['ADMI', 'otro'], 7] })], [['ADMI', 'A b'], ['ENMI', 'C d']]);
  assert.deepEqual([cellNumber('1.5'), cellNumber('1,5'), cellNumber('1,000.5'), cellNumber('')], [1.5, 1.5, null, null]);
});

test('classes: lower limits written downwards, upper limits written upwards, a value on a limit goes up', () => {
  const down = readClasses('17 Muy buena; 13 Buena;9 Moderada\n5 Mala; 1 Muy mala; sin número');
  assert.equal(down.length, 5);
  const cases = [[20, 'Muy buena', 'azul'], [17, 'Muy buena', 'azul'], [16.99, 'Buena', 'verde'], [9, 'Moderada', 'amarillo'], [1, 'Muy mala', 'rojo'], [0.5, null, null]];
  for (const [v, name, col] of cases) {
    const c = classFor(down, v);
    assert.deepEqual(c ? [c.nombre, c.col] : [null, null], [name, col], `value ${v}`);
  }
  // TDI-like: low is good, upper limits.
  const up = readClasses('20 Buena; 50 Moderada; 100 Mala');
  assert.deepEqual([10, 20, 20.5, 100, 101].map((v) => classFor(up, v)?.nombre ?? null), ['Buena', 'Buena', 'Moderada', 'Mala', null]);
  assert.deepEqual(readClasses('4,5 Buena')[0], { lim: 4.5, nombre: 'Buena' });
});

// ---- the state

test('the state: loaded tables beside the stored IBD table, choices, renaming and removal; a state without diatoms reads as before', () => {
  const state = { sites: [], species: [] };
  assert.deepEqual(tablesInUse(state, { ibd: null }), []);
  const bad = loadTable(state, 'media', 'nada\tque leer', 'x.csv');
  assert.equal(bad.ok, false);
  assert.equal(state.diat, undefined, 'a refused table changes nothing');
  const res = loadTable(state, 'media', WA_TEXT, 'ips.xlsx', new Date('2026-10-13T12:00:00Z'));
  assert.equal(res.toast, 'Prueba: 3 entradas cargadas');
  const t2 = loadTable(state, 'perfil', PROFILE_TEXT, 'perfiles mios.csv').table;
  assert.equal(t2.nombre, 'perfiles mios');
  assert.equal(t2.id, 't2');
  const refs = { ibd: FIX.ibd };
  setTable(state, 'ibd', { nombre: 'IBD mío', clases: [{ lim: 0, nombre: 'Todo' }] });
  choose(state, 't1', 'fragilaria capucina', 'Navicula');
  const inUse = tablesInUse(state, refs);
  assert.deepEqual(inUse.map((t) => [t.id, t.nombre, t.tipo]), [['ibd', 'IBD mío', 'perfil'], ['t1', 'Prueba', 'media'], ['t2', 'perfiles mios', 'perfil']]);
  assert.deepEqual(inUse[0].escala, { a: 3, b: -1 }, 'the stored table keeps its own scale');
  assert.deepEqual(state.diat.asig, { t1: { 'fragilaria capucina': 'Navicula' } });
  choose(state, 't1', 'fragilaria capucina', null);
  assert.equal(state.diat.asig.t1, undefined);
  removeTable(state, 't1');
  assert.deepEqual(tablesInUse(state, refs).map((t) => t.id), ['ibd', 't2']);
  // The state as text: a plain JSON member the previous edition leaves alone.
  assert.deepEqual(Object.keys(JSON.parse(JSON.stringify(state))).sort(), ['diat', 'sites', 'species']);
  // Rubbish in the member is read as no table.
  assert.deepEqual(tablesInUse({ diat: { tablas: [null, { id: 3 }, { id: 'x', tipo: 'otro', filas: [] }] } }, {}), []);
});

// ---- the feature in a page without a page

const site = (id, code) => ({ id, code, name: '', estados: { fitobentos: 'relevado' } });
function diatState() {
  return {
    formato: 2, unit: 'conteo', example: false,
    sites: [site('a', 'B1'), site('b', 'B2')],
    species: NAMES.map((name, j) => ({ name, counts: { a: SITE[j], ...(j === 2 ? { b: 5 } : {}) } })),
    ref: { dic: { rows: [['ADMI', 'Achnanthidium minutissimum']] } },
  };
}

test('the feature: site rows, index variables, copy, and a code\'s name beside it in the sheet', () => {
  const state = diatState();
  loadTable(state, 'media', WA_TEXT, 'ips.csv');
  const ctx = fakeApp('fitobentos', state, { features: [diatomFeature], boot: true });
  const rows = ctx.rows().rows;
  assert.deepEqual(ctx.idxVars().map((v) => [v.k, v.label]), [['diat_t1', 'Prueba']]);
  assert.equal(rows[0].diat_t1, 10.5);
  // B2 holds Nitzschia palea alone: s = 1, shown 4.75 − 3.75 = 1 (Muy mala).
  assert.equal(rows[1].diat_t1, 1);
  const c = ctx.registry.apis.diat.compute();
  assert.equal(diatCopyText({ sites: c.sites, tables: c.tables, res: c.res, dec: ',' }),
    'Sitio\tNombre\tPrueba\tClase\tCobertura (%)\nB1\t\t10,5\tModerada\t70\nB2\t\t1\tMuy mala\t100');
  assert.equal(c.label(0), 'ADMI (Achnanthidium minutissimum)');

  const hook = ctx.registry.sheet.find((h) => h.nameNote);
  const m = {
    rows: state.species, attrs: [], sites: [], left: false, esc, num: String, zeroed: () => undefined, look: () => ({}),
    win: { rows: { from: 1, to: 4 }, cols: { from: 1, to: 0 } }, note: (sp) => hook.nameNote(ctx, sp),
  };
  assert.match(rowHtml(m, 1), /<span class="nm-note" title="Código del diccionario: Achnanthidium minutissimum"><span data-notr>Achnanthidium minutissimum<\/span><\/span>/);
  assert.doesNotMatch(rowHtml(m, 2), /nm-note/);
});

test('sheets 5 and 6 of the phytobenthos workbook, read back by openpyxl', async (t) => {
  const missing = openpyxlMissing();
  if (missing) return t.skip(missing);
  const state = diatState();
  loadTable(state, 'media', WA_TEXT, 'ips.csv', new Date(2026, 9, 13, 12));
  const ctx = fakeApp('fitobentos', state, { features: [diatomFeature], boot: true });
  const { bytes } = await exportOf(ctx);
  const book = openpyxlRead(bytes);
  assert.deepEqual(book.sheets.map((s) => s.title), ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', '6 Índices de diatomeas']);
  const cellsOf = (s) => new Map(Object.entries(s.cells));
  const list = (s) => Object.entries(s.cells).map(([ref, c]) => ({ ref, ...c }));
  const six = cellsOf(book.sheets[5]);
  const v = (ref) => six.get(ref)?.value;
  assert.equal(v('A1'), 'Índices de diatomeas por sitio');
  assert.equal(v('A6'), 'Tablas en uso');
  assert.deepEqual(['A8', 'B8', 'C8', 'D8', 'E8', 'F8', 'G8'].map(v), ['Prueba', 'promedio ponderado', 'ips.csv', new Date(2026, 9, 13).toLocaleDateString('es-AR'), 3, '4,75 × valor − 3,75', '17 Muy buena; 13 Buena; 9 Moderada; 5 Mala; 1 Muy mala']);
  assert.equal(v('A10'), 'Resultados por sitio');
  assert.deepEqual(['A11', 'C11', 'D11', 'E11'].map(v), ['Sitio', 'Prueba', 'Clase Prueba', 'Cobertura (%)']);
  assert.deepEqual(['A12', 'C12', 'D12', 'E12'].map(v), ['B1', 10.5, 'Moderada', 70]);
  assert.equal(six.get('D12').fill, 'FFE3B505', 'Moderada on the third of five colours');
  assert.equal(six.get('D13').fill, 'FFC62828');
  assert.equal(book.sheets[5].images.length, 1, 'one bar chart per table');
  // Without a table in use the workbook keeps its five sheets.
  const none = openpyxlRead((await exportOf(fakeApp('fitobentos', diatState(), { features: [diatomFeature], boot: true }))).bytes);
  assert.deepEqual(none.sheets.map((s) => s.title), ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA']);
  const missingRow = list(book.sheets[5]).find((c) => c.value === 'Taxones sin entrada (no cuentan)');
  assert.ok(missingRow);
  const after = list(book.sheets[5]).find((c) => typeof c.value === 'string' && c.value.startsWith('Prueba: '));
  assert.equal(after.value, 'Prueba: Fragilaria capucina');
  // Sheet 5: the index among the values per site.
  const five = list(book.sheets[4]);
  const head = five.find((c) => c.value === 'Prueba');
  assert.ok(head, 'the index is a column of sheet 5');
  const col = head.ref.replace(/\d+/g, '');
  const row = Number(head.ref.replace(/\D+/g, ''));
  assert.deepEqual([1, 2].map((k) => five.find((c) => c.ref === `${col}${row + k}`)?.value), [10.5, 1]);
});

test('sheet 6 in English and Portuguese: every text of the sheet has its entry', () => {
  for (const lang of ['en', 'pt']) {
    const state = diatState();
    loadTable(state, 'media', WA_TEXT, null);
    loadTable(state, 'perfil', PROFILE_TEXT, 'perfiles.csv');
    const ctx = fakeApp('fitobentos', state, { features: [diatomFeature], boot: true, lang });
    ctx.miss.clear();
    ctx.tr('Una frase que ningún diccionario tiene');
    assert.equal(ctx.miss.size, 1, 'the miss set sees what the dictionaries lack');
    ctx.miss.clear();
    const entry = ctx.registry.sheets.find((e) => e.n === 6);
    const book = makeBook({ G: ctx.G, meta: exportMeta({ G: ctx.G }), version: '0.6.1', unitPlural: 'conteo' });
    const sh = entry.build(book);
    for (const [, row] of sh.cells) for (const [, c] of row) if (typeof c.v !== 'number') cellText(c.v, ctx.tr);
    assert.deepEqual([...ctx.miss].filter((t) => !/^(Prueba|perfiles)$/.test(t)), [], lang);
    assert.equal(ctx.tr('6 Índices de diatomeas'), lang === 'en' ? '6 Diatom indices' : '6 Índices de diatomáceas');
  }
});
