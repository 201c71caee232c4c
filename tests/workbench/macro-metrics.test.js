// Macroinvertebrate metrics beyond BMWP': hand-worked sites (EPT with genera
// mapped to families, a site without EPT, a family the list does not know,
// an empty site), order and class from the extended family list,
// Hilsenhoff's index with families missing from the tolerance table, two
// named score tables side by side, and the refusals of the loaded tables
// and of their class lines.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { rankOf, RANK_EXTRA } from '../../workbench/taxa/family-ranks.js';
import { FAMS } from '../../workbench/taxa/families.js';
import { macroPrepare, macroAt, macroVars, macroAddToRow, tableClass, tolClass } from '../../workbench/indices/macro-metrics.js';
import {
  parseClasses, classScale, parseValueTable, loadScoreTable, editScoreTable, removeScoreTable, loadToleranceTable,
  scoreTables, toleranceTable, checkScoreForm, NO_SCORE_ROWS, NO_TOL_ROWS, MAX_TABLES,
} from '../../workbench/indices/macro-tables.js';
import { classOf } from '../../workbench/indices/common.js';
import { bioticRow, refTab } from '../../workbench/indices/bio.js';
import { macroCopyText } from '../../workbench/indices/macro-part.js';

const close = (a, b, what, eps = 1e-12) => assert.ok(a !== null && Math.abs(a - b) <= eps, `${what}: ${a} ≠ ${b}`);

// Genera with their family written by the automatic family (Familia
// column), a red chironomid row, a group above family, an unknown family.
const TAXA = [
  ['Baetis', 'Baetidae'], // 0 E
  ['Andesiops', 'Baetidae'], // 1 E, the same family
  ['Anacroneuria', 'Perlidae'], // 2 P
  ['Smicridea', 'Hydropsychidae'], // 3 T
  ['Chironomus', 'Chironomidae'], // 4
  ['Chironomidae (rojos)', 'Chironomidae'], // 5
  ['Tubifex', 'Tubificidae'], // 6 an older name of a worm family
  ['Oligochaeta', ''], // 7 a group written as the taxon
  ['Foo', 'Xyzidae'], // 8 a family the list does not know
  ['Hyalella', 'Hyalellidae'], // 9 Malacostraca
  ['Physa', 'Physidae'], // 10 Gastropoda
];
const species = TAXA.map(([name, familia]) => ({ name, familia, counts: {} }));
const vec = (m) => TAXA.map((_, i) => m[i] || 0);

// Site A: N = 10+5+3+2+20+5+4+1 = 50. Families: Baetidae, Perlidae,
//   Hydropsychidae, Chironomidae, Tubificidae, Oligochaeta = 6; EPT 3 with
//   20 individuals (40 %); Chironomidae 25 (50 %); Oligochaeta 4+1 (10 %);
//   dominant Chironomus 20 (40 %); EPT/Chir 20/25 = 0.8.
// Site B: N = 6+3+1+2 = 12, no EPT: EPT 0, 0 %, Chir 50 %, dominant 50 %,
//   ratio 0/6 = 0; Xyzidae is a family without order or class, named.
// Site C: only Xyzidae: no Chironomidae, so no ratio; dominant 100 %.
// Site D: nothing present: no percentage at all.
const SITES = {
  A: vec({ 0: 10, 1: 5, 2: 3, 3: 2, 4: 20, 5: 5, 6: 4, 7: 1 }),
  B: vec({ 4: 6, 9: 3, 10: 1, 8: 2 }),
  C: vec({ 8: 2 }),
  D: vec({}),
};

test('metrics from the table itself, worked by hand', () => {
  const prep = macroPrepare(species, {});
  const cases = [
    ['A', { S: 8, F: 6, EPT: 3, N: 50, pEPT: 40, pChir: 50, pOlig: 10, pDom: 40, EPTC: 0.8, unknown: [] }],
    ['B', { S: 4, F: 4, EPT: 0, N: 12, pEPT: 0, pChir: 50, pOlig: 0, pDom: 50, EPTC: 0, unknown: ['Xyzidae'] }],
    ['C', { S: 1, F: 1, EPT: 0, N: 2, pEPT: 0, pChir: 0, pOlig: 0, pDom: 100, EPTC: null, unknown: ['Xyzidae'] }],
    ['D', { S: 0, F: 0, EPT: 0, N: 0, pEPT: null, pChir: null, pOlig: null, pDom: null, EPTC: null, unknown: [] }],
  ];
  for (const [site, want] of cases) {
    const m = macroAt(prep, SITES[site]);
    for (const [k, v] of Object.entries(want)) {
      if (typeof v === 'number' && !Number.isInteger(v)) close(m[k], v, `${site} ${k}`);
      else assert.deepEqual(m[k], v, `${site} ${k}`);
    }
  }
});

test('families and abundance by order and by class', () => {
  const prep = macroPrepare(species, {});
  const byName = (names, F, N) => Object.fromEntries(names.map((n, i) => [n, [F[i], N[i]]]).filter(([, [f, n]]) => f > 0 || n > 0));
  const a = macroAt(prep, SITES.A);
  // The group Oligochaeta has a class (Clitellata) but no order.
  assert.deepEqual(byName(prep.orders, a.ordF, a.ordN), {
    Ephemeroptera: [1, 15], Plecoptera: [1, 3], Trichoptera: [1, 2], Diptera: [1, 25], Tubificida: [1, 4],
  });
  assert.deepEqual(byName(prep.classes, a.clsF, a.clsN), { Insecta: [4, 45], Clitellata: [2, 5] });
  const b = macroAt(prep, SITES.B);
  // Xyzidae is in no class: the classes hold 10 of the 12 individuals.
  assert.deepEqual(byName(prep.classes, b.clsF, b.clsN), { Insecta: [1, 6], Malacostraca: [1, 3], Gastropoda: [1, 1] });

  // In the site row: the class shares of the abundance.
  const row = macroAddToRow({}, prep, SITES.B);
  close(row['mcP:Malacostraca'], 25, 'B % Malacostraca');
  close(row['mcP:Gastropoda'], 100 / 12, 'B % Gastropoda');
  assert.equal(row['mcF:Insecta'], 1);
  assert.equal(row.mEPT, 0);
  assert.equal(row.mEPTC, 0);
});

test('the extended family list: every family of the list placed, older names and groups added, unknown names not guessed', () => {
  for (const [f, o, c] of FAMS) assert.deepEqual([rankOf(f).order, rankOf(f).cls], [o, c], f);
  const cases = [
    ['Chironomidae (rojos)', 'familia', 'Diptera', 'Insecta'],
    ['Helodidae', 'familia', 'Coleoptera', 'Insecta'],
    ['Ancylidae', 'familia', '', 'Gastropoda'],
    ['Oligochaeta', 'grupo', '', 'Clitellata'],
    ['Hydracarina', 'grupo', 'Trombidiformes', 'Arachnida'],
    ['Trichoptera', 'orden', 'Trichoptera', 'Insecta'],
    ['Gastropoda', 'clase', '', 'Gastropoda'],
  ];
  for (const [name, rank, order, cls] of cases) {
    const r = rankOf(name);
    assert.deepEqual([r.rank, r.order, r.cls], [rank, order, cls], name);
  }
  // A slip or an unknown family is not placed near a known one.
  for (const name of ['Xyzidae', 'Baetidea', 'Leptophlebidae']) assert.equal(rankOf(name), null, name);
  for (const [, , , src] of RANK_EXTRA) assert.ok(['nombre anterior', 'grupo'].includes(src));
});

const TOL = 'Familia\tTolerancia\nBaetidae\t4\nPerlidae\t1\nHydropsychidae\t4\nChironomidae\t8\nOligochaeta\t8\nPhysidae\t7\nLeptophlebiidae\t12';
const TOL_CLASSES = 'Límite\tClase\tSignificado\n3,75\tExcelente\tSin contaminación orgánica aparente\n5\tBuena\n6,5\tRegular\n\tPobre';

test("Hilsenhoff's index with families missing from the tolerance table", () => {
  const state = {};
  const res = loadToleranceTable(state, { cita: 'Tabla regional (2020)', clasesText: TOL_CLASSES }, TOL, 'tol.xlsx', new Date('2026-03-04T10:00:00Z'));
  assert.equal(res.ok, true);
  // Leptophlebiidae 12 is out of the 0–10 range: rejected and named.
  assert.equal(res.toast, 'Tabla de tolerancia: 6 entradas cargadas · 1 filas sin valor válido: Leptophlebiidae');
  assert.equal(state.bio.tolerancia.archivo, 'tol.xlsx');
  assert.equal(state.bio.tolerancia.cargada, '2026-03-04T10:00:00.000Z');
  const prep = macroPrepare(species, state.bio);
  // A: 10·4 + 5·4 + 3·1 + 2·4 + 20·8 + 5·8 + 4·8 (Tubificidae under
  //    Oligochaeta) + 1·8 = 311 over 50 = 6.22: "Regular" (5 < v ≤ 6.5).
  // B: Chironomidae 6·8 + Physidae 1·7 = 55 over 7; Hyalellidae and
  //    Xyzidae have no value and leave 5 of 12 individuals out.
  // D: nothing present, no index.
  const a = macroAt(prep, SITES.A).tol;
  close(a.FBI, 6.22, 'A FBI', 1e-12);
  assert.deepEqual(a.missing, []);
  assert.equal(tolClass(prep, a).name, 'Regular');
  const b = macroAt(prep, SITES.B).tol;
  close(b.FBI, 55 / 7, 'B FBI');
  assert.deepEqual([b.nWith, b.nAll, b.missing], [7, 12, ['Xyzidae', 'Hyalellidae']]);
  assert.equal(tolClass(prep, b).name, 'Pobre');
  const d = macroAt(prep, SITES.D).tol;
  assert.equal(d.FBI, null);
  assert.equal(tolClass(prep, d), null);
  assert.ok(macroVars(prep).some((v) => v.k === 'mFBI'));
  assert.ok(!macroVars(macroPrepare(species, {})).some((v) => v.k === 'mFBI'), 'no tolerance table, no index');
});

// Two tables typed by a user (values of this test, not of a publication).
const T1 = 'Familia\tIBMWP\nBaetidae\t4\nPerlidae\t10\nHydropsychidae\t5\nChironomidae\t2\nOligochaeta\t1\nPhysidae\t3';
const T2 = 'Taxón\tPuntaje\tOrden\nBaetidae\t5\tEphemeroptera\nPerlidae; Hydropsychidae\t9\t\nChironomidae\t2\tDiptera';

test('named score tables side by side: score, n, ASPT and class each with its own limits', () => {
  const state = {};
  const r1 = loadScoreTable(state, { nombre: 'IBMWP', cita: 'Cita 1', clasesText: '101\tI\n61\tII\n36\tIII\n16\tIV\n\tV' }, T1, 'ibmwp.csv');
  const r2 = loadScoreTable(state, { nombre: 'BMWP-CR', cita: '', clasesText: '20\tBuena\n\tMala' }, T2, null);
  assert.deepEqual([r1.ok, r2.ok], [true, true]);
  assert.equal(r2.toast, 'BMWP-CR: 4 entradas cargadas');
  assert.equal(state.bio.puntajes[1].archivo, 'tabla pegada');
  const prep = macroPrepare(species, state.bio);
  assert.deepEqual(prep.tables.map((t) => t.table.nombre), ['IBMWP', 'BMWP-CR']);
  // A, IBMWP: Baetidae 4 once for two genera, Perlidae 10, Hydropsychidae 5,
  //   Chironomidae 2 once for both rows, Oligochaeta 1 once for Tubifex
  //   and the group: 22, n 5, ASPT 4.4, class IV (16 ≤ 22 < 36).
  // A, BMWP-CR: 5 + 9 + 9 + 2 = 25, n 4, ASPT 6.25, "Buena"; the worms unscored.
  // B, IBMWP: Chironomidae 2 + Physidae 3 = 5, n 2, class V; Hyalellidae
  //   and Xyzidae unscored.
  const a = macroAt(prep, SITES.A).tables;
  assert.deepEqual([a[0].value, a[0].n, a[0].ASPT, a[0].unscored], [22, 5, 4.4, []]);
  assert.equal(tableClass(prep.tables[0], a[0]).name, 'IV');
  assert.deepEqual([a[1].value, a[1].n, a[1].ASPT, a[1].unscored], [25, 4, 6.25, ['Tubificidae', 'Oligochaeta']]);
  assert.equal(tableClass(prep.tables[1], a[1]).name, 'Buena');
  const b = macroAt(prep, SITES.B).tables;
  assert.deepEqual([b[0].value, b[0].n, b[0].unscored], [5, 2, ['Xyzidae', 'Hyalellidae']]);
  assert.equal(tableClass(prep.tables[0], b[0]).name, 'V');
  const d = macroAt(prep, SITES.D).tables;
  assert.deepEqual([d[0].value, d[0].n, d[0].ASPT], [0, 0, null]);
  const keys = macroVars(prep).map((v) => v.k);
  for (const k of ['mT:ibmwp', 'mA:ibmwp', 'mT:bmwp-cr', 'mA:bmwp-cr']) assert.ok(keys.includes(k), k);

  // Loading again under the same name replaces the table in its place.
  loadScoreTable(state, { nombre: 'ibmwp', cita: 'Cita 2', clasesText: '' }, 'Familia\tPuntaje\nBaetidae\t7', 'v2.xlsx');
  assert.deepEqual(scoreTables(state.bio).map((t) => [t.nombre, t.rows.length, t.cita]), [['ibmwp', 1, 'Cita 2'], ['BMWP-CR', 4, '']]);
  // Citation and classes change without new scores.
  assert.equal(editScoreTable(state, { nombre: 'BMWP-CR', cita: 'Cita 3', clasesText: '10\tX' }).ok, true);
  assert.deepEqual(scoreTables(state.bio)[1].clases, [{ lim: 10, name: 'X', meaning: '' }]);
  removeScoreTable(state, 'ibmwp');
  assert.deepEqual(scoreTables(state.bio).map((t) => t.nombre), ['BMWP-CR']);
  removeScoreTable(state, 'bmwp-cr');
  assert.equal(state.bio.puntajes, undefined);
});

test('loaded tables and class lines that are refused change nothing', () => {
  const form = (o) => ({ nombre: 'IBMWP', cita: '', clasesText: '', ...o });
  const cases = [
    [form({ nombre: '  ' }), T1, 'Escribe el nombre de la tabla antes de cargar sus puntajes.'],
    [form({ nombre: "BMWP'" }), T1, "«BMWP'» es el nombre de un índice de Aquor: elige otro."],
    [form({ nombre: 'abi' }), T1, '«abi» es el nombre de un índice de Aquor: elige otro.'],
    [form({ clasesText: '40\tI\nmucho\tII' }), T1, 'Clases, línea 2: el límite «mucho» no es un número'],
    [form({ clasesText: '40\t\n' }), T1, 'Clases, línea 1: falta el nombre de la clase'],
    [form({ clasesText: '40\tI\n40\tII' }), T1, 'Clases, línea 2: el límite 40 está repetido'],
    [form({ clasesText: '\tI\n\tII' }), T1, 'Clases, línea 2: sólo una clase puede ir sin límite'],
    [form(), 'Familia\tPuntaje\nBaetidae\t11\nPerlidae\t-1\nCaenidae\t8a', NO_SCORE_ROWS],
    [form(), '', NO_SCORE_ROWS],
  ];
  for (const [f, text, message] of cases) {
    const state = { bio: { abiRef: 80 } };
    assert.deepEqual(loadScoreTable(state, f, text, 'x.xlsx'), { ok: false, message }, message);
    assert.deepEqual(state, { bio: { abiRef: 80 } });
  }
  const state = { bio: {} };
  assert.deepEqual(loadToleranceTable(state, { clasesText: '' }, 'Familia\tTolerancia\nBaetidae\tx', null), { ok: false, message: NO_TOL_ROWS });
  assert.deepEqual(loadToleranceTable(state, { clasesText: 'a\tb\nc\td' }, TOL, null).ok, false);
  assert.deepEqual(state, { bio: {} });
  // The twelfth table is the last.
  const full = { bio: { puntajes: Array.from({ length: MAX_TABLES }, (_, i) => ({ nombre: `T${i}`, rows: [{ name: 'Baetidae', score: 1 }] })) } };
  assert.equal(checkScoreForm(full.bio, form({ nombre: 'Otra' })), `Caben hasta ${MAX_TABLES} tablas de puntaje: quita una antes de cargar otra.`);
  assert.equal(checkScoreForm(full.bio, form({ nombre: 'T3' })), null, 'replacing one is allowed');
});

test('class lines: limits in either direction, comparison signs, the class of the rest', () => {
  const min = parseClasses('≥ 40\tI\tBuena\n10;III\n>= 20\tII\n\tIV', 'min').clases;
  assert.deepEqual(min.map((c) => [c.lim, c.name]), [[40, 'I'], [20, 'II'], [10, 'III'], [null, 'IV']]);
  const s = classScale(min, 'min');
  assert.deepEqual([40, 39.9, 20, 10, 9.99, 0].map((v) => classOf(s, v).name), ['I', 'II', 'II', 'III', 'IV', 'IV']);
  assert.deepEqual(s.map((c) => c.range), ['≥ 40', '≥ 20 · < 40', '≥ 10 · < 20', '< 10']);
  const max = classScale(parseClasses('5,75\tRegular\n3,75\tExcelente\n\tMala', 'max').clases, 'max');
  assert.deepEqual([3.75, 3.76, 5.75, 5.76].map((v) => classOf(max, v).name), ['Excelente', 'Regular', 'Regular', 'Mala']);
  // Without a class of the rest, a value past the last limit has none.
  assert.equal(classOf(classScale(parseClasses('5\tA', 'max').clases, 'max'), 6), null);
  assert.deepEqual(parseClasses('', 'min'), { clases: [] });
});

test('reading a table of values: the column of the table named, else a value column, else the one with most values', () => {
  const own = (c) => c.includes('ibmwp');
  const cases = [
    ['Familia\tBMWP\tIBMWP\nBaetidae\t5\t4', [['Baetidae', 4]]],
    ['Familia\tPuntaje\nBaetidae\t5', [['Baetidae', 5]]],
    ['Baetidae\t5\nPerlidae\t10', [['Baetidae', 5], ['Perlidae', 10]]],
    ['Familia\tPuntaje\nBaetidae, Caenidae\t4\nOdonata (Aeshnidae, Gomphidae)\t8', [['Baetidae', 4], ['Caenidae', 4], ['Odonata (Aeshnidae, Gomphidae)', 8]]],
  ];
  for (const [text, want] of cases) assert.deepEqual(parseValueTable(text, own).rows.map((r) => [r.name, r.score]), want, text);
  assert.equal(toleranceTable({ tolerancia: { rows: [{ name: 'X', score: 20 }] } }), null, 'a stored value out of range is dropped');
});

test('the copy for a spreadsheet: metrics, the tolerance index and each named table, decimals as the language writes them', () => {
  const state = {};
  loadToleranceTable(state, { clasesText: TOL_CLASSES }, TOL, null);
  loadScoreTable(state, { nombre: 'IBMWP', clasesText: '16\tIV\n\tV' }, T1, null);
  const prep = macroPrepare(species, state.bio);
  const sites = [{ code: 'A', name: 'Río\tAlto' }, { code: 'D', name: '' }];
  const text = macroCopyText({ sites, rows: [macroAt(prep, SITES.A), macroAt(prep, SITES.D)], prep, dec: ',' });
  assert.deepEqual(text.split('\n').map((l) => l.split('\t')), [
    ['Sitio', 'Nombre', 'Taxones', 'Riqueza de familias', 'Riqueza EPT (familias)', '% EPT (abundancia)', '% Chironomidae', '% Oligochaeta',
      '% del taxón dominante', 'EPT / Chironomidae', 'IBF de Hilsenhoff', 'Clase IBF', 'Puntaje IBMWP', 'Con puntaje IBMWP', 'ASPT IBMWP', 'Clase IBMWP'],
    ['A', 'Río Alto', '8', '6', '3', '40', '50', '10', '40', '0,8', '6,22', 'Regular', '22', '5', '4,4', 'IV'],
    ['D', '', '0', '0', '0', '', '', '', '', '', '', '', '0', '0', '', 'V'],
  ]);
});

test('the built-in indices read a record with the new tables as before', () => {
  const present = ['Baetidae', 'Leptophlebiidae'];
  const plain = bioticRow(present, { abiRef: 74 });
  const state = { bio: { abiRef: 74 } };
  loadScoreTable(state, { nombre: 'IBMWP', clasesText: '' }, T1, null);
  loadToleranceTable(state, { clasesText: '' }, TOL, null);
  assert.deepEqual(bioticRow(present, state.bio), plain);
  assert.deepEqual(Object.keys(state.bio).sort(), ['abiRef', 'puntajes', 'tolerancia'], 'new members beside the old ones');
  assert.equal(refTab(state.bio, 'bmwp').builtIn, true);
});
