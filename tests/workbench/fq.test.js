// The physico-chemical sheet without its page: reading values, units and
// labels, writing cells, block pastes, whole-table loads, clearing.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { CONFIGS } from '../../workbench/frame/config.js';
import {
  fqNum, fqKey, fqUnit, fqLabel, fqText, isCensored, fqAddToRow, fqWithData, fqSites, setFqCell, fqPaste, fqClear,
  fqReadTable, fqApplyTable, fqToNumbers,
  fqNames,
} from '../../workbench/entry/fq.js';

const VARS = CONFIGS.fitoplancton.fq;
const MACRO = CONFIGS.macro.fq;
const tsv = (...rows) => rows.map((r) => r.join('\t')).join('\n');

const SITES = [
  { id: 'a', code: 'P1', name: 'Río Claro arriba' },
  { id: 'b', code: 'P2', name: 'Puente' },
  { id: 'c', code: 'P3', name: '' },
];
const fresh = (fq) => ({ sites: SITES, species: [], ...(fq ? { fq } : {}) });
const load = (state, text, vars = VARS) => fqPaste(state, text, 0, 0, { sites: SITES, vars, lang: 'es' });

test('reading a value', () => {
  // text, es, en, pt
  const cases = [
    ['8,1', 8.1, 8.1, 8.1],
    ['8.1', 8.1, 8.1, 8.1],
    // English groups with commas only: its point is always the decimal mark.
    ['1.250', 1250, 1.25, 1250],
    ['1.250,5', 1250.5, 1.25, 1250.5],
    ['12.345.678', 12345678, 12.345, 12345678],
    ['1,250', 1.25, 1250, 1.25],
    ['1,250.5', 1.25, 1250.5, 1.25],
    ['1,2345', 1.2345, 1.2345, 1.2345],
    ['1.2345', 1.2345, 1.2345, 1.2345],
    ['0.250', 0.25, 0.25, 0.25],
    [',5', 0.5, 0.5, 0.5],
    ['.5', 0.5, 0.5, 0.5],
    ['-0,5', -0.5, -0.5, -0.5],
    ['−0,5', -0.5, -0.5, -0.5],
    ['- 1,5', -1.5, -1.5, -1.5],
    ['-1,5', -1.5, -1.5, -1.5],
    ['0', 0, 0, 0],
    ['  7,2 mg/L ', 7.2, 7.2, 7.2],
    ['25 °C', 25, 25, 25],
    ['1 250', 1250, 1250, 1250],
    ['85%', 85, 85, 85],
    ['<0,01', null, null, null],
    ['> 2000', null, null, null],
    ['≤5', null, null, null],
    ['≥ 1', null, null, null],
    ['', null, null, null],
    ['   ', null, null, null],
    ['s/d', null, null, null],
    ['S/D', null, null, null],
    ['sd', null, null, null],
    ['nd', null, null, null],
    ['ND', null, null, null],
    ['n/d', null, null, null],
    ['na', null, null, null],
    ['-', null, null, null],
    ['—', null, null, null],
    ['turbio', null, null, null],
    ['mg/L 7', null, null, null],
  ];
  for (const [text, es, en, pt] of cases) {
    assert.equal(fqNum(text, 'es'), es, `es ${JSON.stringify(text)}`);
    assert.equal(fqNum(text, 'en'), en, `en ${JSON.stringify(text)}`);
    assert.equal(fqNum(text, 'pt'), pt, `pt ${JSON.stringify(text)}`);
  }
  assert.equal(fqNum('1,250'), 1.25, 'Spanish by default');
  assert.equal(fqNum(null), null);
});

test('censored look: non-empty texts that are no number', () => {
  for (const t of ['<0,01', 'nd', 's/d', '—', 'turbio']) assert.equal(isCensored(t), true, t);
  for (const t of ['', '  ', '7,2', '-1,5', '7,2 mg/L']) assert.equal(isCensored(t), false, t);
});

test('units and labels', () => {
  const [ph, temp, cond, od] = VARS;
  const state = fresh({ values: {}, units: { cond: 'mS/cm', od: 'ppm' } });
  assert.equal(fqUnit(state, cond), 'mS/cm');
  assert.equal(fqUnit(state, od), 'mg/L', 'a label the variable does not offer counts as its first');
  assert.equal(fqUnit(fresh(), temp), '°C');
  assert.equal(fqLabel(cond, state), 'Conductividad (mS/cm)');
  assert.equal(fqLabel(temp, state), 'Temperatura (°C)');
  assert.equal(fqLabel(ph, state), 'pH');
  assert.equal(fqKey(cond), 'fq:cond');
  assert.equal(fqNames(VARS), 'pH, Temperatura, Conductividad, OD, TDS');
});

test('writing one cell', () => {
  const state = fresh();
  const sites = SITES;
  assert.equal(setFqCell(state, sites, VARS, 0, 1, '7'), false, 'header row');
  assert.equal(setFqCell(state, sites, VARS, 1, 0, '7'), false, 'label column');
  assert.equal(setFqCell(state, sites, VARS, 4, 1, '7'), false, 'beyond the last site');
  assert.equal(setFqCell(state, sites, VARS, 1, 6, '7'), false, 'beyond the last variable');
  assert.equal(state.fq, undefined, 'nothing created for a cell that does not exist');

  assert.equal(setFqCell(state, sites, VARS, 2, 3, '  <0,01 '), true);
  assert.deepEqual(state.fq, { values: { b: { cond: '<0,01' } }, units: {} });
  assert.equal(fqText(state, 'b', 'cond'), '<0,01');
  assert.equal(fqText(state, 'a', 'cond'), '');
  setFqCell(state, sites, VARS, 2, 1, '7,1');
  setFqCell(state, sites, VARS, 2, 3, '  ');
  assert.deepEqual(state.fq.values, { b: { ph: 7.1 } });
  setFqCell(state, sites, VARS, 2, 1, '');
  assert.deepEqual(state.fq.values, {}, 'an emptied site leaves no record');
});

test('block paste: counted cells, out-of-range cells change nothing', () => {
  const state = fresh({ values: { a: { temp: '10' } }, units: {}, corner: 'Sitio' });
  // From P2 / TDS: two lines of three cells; only (2, 5) and (3, 5) exist.
  let res = fqPaste(state, '1\t2\t3\r\n4\t5\t6\n\n', 2, 5, { sites: SITES, vars: VARS });
  assert.equal(res.message, 'Se pegaron 6 valores');
  assert.deepEqual(state.fq.values, { a: { temp: '10' }, b: { tds: 1 }, c: { tds: 4 } });

  // A single line at the top-left cell is a block: its cells fall on the header row.
  res = fqPaste(state, 'x\t7\t8\n', 0, 0, { sites: SITES, vars: VARS });
  assert.equal(res.message, 'Se pegaron 3 valores');
  assert.equal(state.fq.corner, 'Sitio');
  assert.deepEqual(state.fq.values, { a: { temp: '10' }, b: { tds: 1 }, c: { tds: 4 } });

  // A single column at the top-left cell: the first cell is the corner, the rest the label column.
  res = fqPaste(state, 'Sitio\nP1\nP2', 0, 0, { sites: SITES, vars: VARS });
  assert.equal(res.message, 'Se pegaron 3 valores');
  assert.deepEqual(state.fq.values, { a: { temp: '10' }, b: { tds: 1 }, c: { tds: 4 } });

  // One cell; an empty cell in a block removes the value.
  res = fqPaste(state, '6,9', 1, 1, { sites: SITES, vars: VARS });
  assert.equal(res.message, 'Se pegó 1 valor');
  res = fqPaste(state, '\t', 1, 1, { sites: SITES, vars: VARS });
  assert.equal(res.message, 'Se pegaron 2 valores');
  assert.deepEqual(state.fq.values, { b: { tds: 1 }, c: { tds: 4 } });
});

test('whole table: the usual header row, in every variable list', () => {
  const text = tsv(
    ['Sitio', 'pH', 'T (°C)', 'Conductividad (mS/cm)', 'OD (%)', 'STD'],
    ['P1', '7,2', '18,5', '0,45', '92', '310'],
    ['P2', '6,8', '', '1,2', '88', '<5'],
  );
  for (const [vars, pct] of [[VARS, '% sat.'], [MACRO, '%']]) {
    const state = fresh({ values: { c: { ph: '9' } }, units: { tds: 'g/L', cond: 'µS/cm' }, corner: 'Estación' });
    const res = load(state, text, vars);
    assert.equal(res.message, 'Fisicoquímicos cargados: 9 valores de 5 variables');
    assert.equal(res.unchanged, undefined);
    assert.deepEqual(state.fq.units, { tds: 'g/L', cond: 'mS/cm', od: pct });
    assert.equal(state.fq.corner, 'Sitio');
    assert.deepEqual(state.fq.values, {
      a: { ph: 7.2, temp: 18.5, cond: 0.45, od: 92, tds: 310 },
      b: { ph: 6.8, cond: 1.2, od: 88, tds: '<5' },
    }, 'the values of sites the table leaves out are discarded');
    assert.equal(fqLabel(vars[3], state), `OD (${pct})`);
  }
});

test('whole table: which variable a header names', () => {
  // header, variable id or null
  const cases = [
    ['pH', 'ph'], ['  PH (unid.)', 'ph'], ['Phosphate', null], ['ph7', 'ph'],
    ['Temperatura del agua', 'temp'], ['Water temp', 'temp'], ['T° agua', 'temp'], ['T (°C)', 'temp'], ['Agua ° C', 'temp'],
    ['Conductivity', 'cond'], ['C.E.', 'cond'], ['CE (µS/cm)', 'cond'], ['EC25', 'cond'], ['Cel', null], ['Ecología', null],
    ['OD', 'od'], ['O.D. (mg/L)', 'od'], ['O2', 'od'], ['DO', 'od'], ['Oxígeno disuelto', 'od'], ['Dissolved oxygen', 'od'],
    ['Oxigênio', 'od'], ['Dosis', null], ['Odor', null],
    ['TDS (mg/L)', 'tds'], ['Sólidos disueltos', 'tds'], ['Total dissolved solids', 'tds'], ['STD', 'tds'], ['Stdev', null],
    ['Turbidez', null], ['', null],
  ];
  const five = new Set(VARS.map((v) => v.id));
  for (const [header, id] of cases) {
    const state = fresh();
    const res = load(state, tsv(['Sitio', header], ['P1', '5']));
    if (header === '') {
      assert.equal(res.unchanged, true, header);
      assert.equal(state.fq, undefined, header);
    } else if (id === null) {
      // Not one of the five: a variable of the user's own.
      const [own] = state.fq.vars;
      assert.equal(five.has(own.id), false, header);
      assert.deepEqual(state.fq.values, { a: { [own.id]: 5 } }, header);
    } else {
      assert.deepEqual(state.fq.values, { a: { [id]: 5 } }, header);
      assert.equal(state.fq.vars, undefined, header);
    }
  }
});

test('whole table: a header is given to the first matching variable only', () => {
  // A header is matched by its name before the units in parentheses: a
  // conductivity measured at 25 °C is conductivity, with its unit.
  let state = fresh();
  let res = load(state, tsv(['Sitio', 'Conductividad (µS/cm a 25 °C)'], ['P1', '250']));
  assert.deepEqual([state.fq.values, state.fq.units], [{ a: { cond: 250 } }, { cond: 'µS/cm' }]);
  assert.equal(res.message, 'Fisicoquímicos cargados: 1 valores de 1 variables');
  state = fresh();
  load(state, tsv(['Sitio', 'Temp', 'Conductividad (µS/cm a 25 °C)'], ['P1', '12', '250']));
  assert.deepEqual(state.fq.values, { a: { temp: 12, cond: 250 } });

  // A name that matches two variables goes to the first; when that one
  // already has a column it is not passed on to the other.
  state = fresh();
  res = load(state, tsv(['Sitio', 'Temperatura y oxígeno'], ['P1', '12']));
  assert.deepEqual(state.fq.values, { a: { temp: 12 } });
  state = fresh();
  res = load(state, tsv(['Sitio', 'Temp', 'Temperatura y oxígeno'], ['P1', '12', '9']));
  assert.deepEqual(state.fq.values, { a: { temp: 12 } });
  assert.equal(res.message, 'Fisicoquímicos cargados: 1 valores de 1 variables · columnas ignoradas: Temperatura y oxígeno');

  // Two pH columns: the second is ignored; a blank header too (unnamed);
  // any other header is a variable of the user's own.
  state = fresh();
  res = load(state, tsv(['Sitio', 'pH', 'Turbidez', '', 'pH (campo)', 'OD'], ['P1', '7', '3', 'x', '8', '9']));
  assert.deepEqual(state.fq.values, { a: { ph: 7, turb: 3, od: 9 } });
  assert.equal(res.message, 'Fisicoquímicos cargados: 3 valores de 3 variables · columnas ignoradas: pH (campo) · variables nuevas: Turbidez');
});

test('whole table: units named in the headers', () => {
  const base = { cond: 'mS/cm', od: '% sat.', tds: 'g/L' };
  // header row, resulting units
  const cases = [
    [['Conductividad (uS/cm)', 'OD (mg/L)', 'TDS (mg/L)'], { cond: 'µS/cm', od: 'mg/L', tds: 'mg/L' }],
    [['CE µS', 'O2 %', 'TDS (g / L)'], { cond: 'µS/cm', od: '% sat.', tds: 'g/L' }],
    [['Conductividad', 'OD', 'TDS'], base],
    [['Conductividad (MS/CM)', 'Oxígeno', 'TDS (ppm)'], base],
    [['Conductividad (mS o µS)', 'OD', 'TDS (mg / l)'], { ...base, cond: 'µS/cm', tds: 'mg/L' }],
  ];
  for (const [head, units] of cases) {
    const state = fresh({ values: {}, units: { ...base } });
    load(state, tsv(['Sitio', ...head], ['P1', '1', '2', '3']));
    assert.deepEqual(state.fq.units, units, head.join(' | '));
  }
  const state = fresh({ values: {}, units: {} });
  load(state, tsv(['Sitio', 'TDS (ppm)'], ['P1', '3']), MACRO);
  assert.deepEqual(state.fq.units, {}, 'ppm is not read from a header');
});

test('whole table: header row below other lines, sites by code or long name, unknown sites', () => {
  const state = fresh({ values: { b: { ph: '7' } }, units: {} });
  const text = tsv(
    ['Campaña de marzo'],
    ['Fecha', '12/03'],
    [],
    [' Estación ', 'pH', 'Temperatura', 'Conductividad'],
    ['  río   claro ARRIBA ', '<0,01', '-1,5', 'nd'],
    ['p3', 's/d', '', '120'],
    ['', '8', '8', '8'],
    ['P9', '7', '7', '7'],
    ['Laguna', '7'],
    ['p9', '7'],
  ) + '\r\n\r\n';
  const res = load(state, text);
  assert.equal(
    res.message,
    'Fisicoquímicos cargados: 5 valores de 3 variables · sitios que no están en la tabla: P9, Laguna',
  );
  assert.equal(state.fq.corner, 'Estación');
  assert.deepEqual(state.fq.values, {
    a: { ph: '<0,01', temp: -1.5, cond: 'nd' },
    c: { ph: 's/d', cond: 120 },
  });
  const row = fqAddToRow({}, SITES[0], state, VARS);
  assert.deepEqual(row, { 'fq:ph': null, 'fq:temp': -1.5, 'fq:cond': null, 'fq:od': null, 'fq:tds': null });
});

test('whole table: a code is preferred over another site\'s name', () => {
  const sites = [{ id: 'x', code: 'A', name: 'B' }, { id: 'y', code: 'B', name: '' }];
  const state = fresh();
  fqPaste(state, tsv(['Sitio', 'pH'], ['b', '7']), 0, 0, { sites, vars: VARS });
  assert.deepEqual(state.fq.values, { y: { ph: 7 } });
});

test('whole table: a site named twice counts the values it keeps', () => {
  const state = fresh();
  const res = load(state, tsv(['Sitio', 'pH', 'OD'], ['P1', '7', ''], ['P1', '8', '9']));
  assert.deepEqual(state.fq.values, { a: { ph: 8, od: 9 } });
  assert.equal(res.message, 'Fisicoquímicos cargados: 2 valores de 2 variables');
});

test('whole table: no recognised header changes nothing', () => {
  const before = { values: { a: { ph: '7' } }, units: { cond: 'mS/cm' }, corner: 'Sitio' };
  const state = fresh(structuredClone(before));
  const res = fqPaste(state, tsv(['Sitio', '2023', '2024'], ['P1', '3', '4']), 0, 0, { sites: SITES, G: CONFIGS.macro });
  assert.deepEqual(res, {
    message: 'No se reconocen las columnas: la primera fila tiene que traer pH, Temperatura, Conductividad, OD, TDS',
    unchanged: true,
  });
  assert.deepEqual(state.fq, before);
});

test('configured patterns and variables without a built-in pattern', () => {
  const vars = [
    { id: 'ph', name: 'pH', units: [''], match: '^\\s*acidez' },
    { id: 'no3', name: 'Nitratos', units: ['mg/L'] },
  ];
  const state = fresh();
  const res = load(state, tsv(['Sitio', 'pH', 'Acidez', 'nitratos (mg/L)', 'Nitrógeno'], ['P1', '1', '2', '3', '4']), vars);
  // "pH" is no longer the configured pH, whose own pattern is "acidez": it
  // and "Nitrógeno" are variables of the user's own.
  assert.deepEqual(state.fq.values, { a: { ph: 2, no3: 3, v1: 1, v2: 4 } });
  assert.deepEqual(state.fq.vars, [{ id: 'v1', name: 'pH', unit: '' }, { id: 'v2', name: 'Nitrógeno', unit: '' }]);
  assert.equal(res.message, 'Fisicoquímicos cargados: 4 valores de 4 variables · variables nuevas: pH, Nitrógeno');
});

test('analysis rows: variables with numbers in at least three rows', () => {
  const state = fresh({
    values: {
      a: { ph: '7', temp: '10', cond: '100', od: '<1' },
      b: { ph: '7,5', temp: '11', cond: '120', od: '8' },
      c: { ph: '8', cond: 'nd', od: '9' },
    },
    units: {},
  });
  const rows = SITES.map((s) => fqAddToRow({ site: s.id }, s, state, VARS));
  assert.deepEqual(rows[2], { site: 'c', 'fq:ph': 8, 'fq:temp': null, 'fq:cond': null, 'fq:od': 9, 'fq:tds': null });
  assert.deepEqual(fqWithData(rows, VARS).map((v) => v.id), ['ph']);
  rows.push({ 'fq:temp': 12, 'fq:od': 7, 'fq:tds': 3 });
  assert.deepEqual(fqWithData(rows, VARS).map((v) => v.id), ['ph', 'temp', 'od']);
});

test('sheet rows: sites with a code or a name', () => {
  const sites = [
    { id: '1', code: 'P1', name: '' },
    { id: '2', code: '  ', name: ' ' },
    { id: '3', code: '', name: 'Laguna' },
    { id: '4' },
  ];
  assert.deepEqual(fqSites(sites).map((s) => s.id), ['1', '3']);
});

test('clearing keeps the units and drops the corner', () => {
  const state = fresh({ values: { a: { ph: '7' } }, units: { cond: 'mS/cm' }, corner: 'Sitio' });
  assert.deepEqual(fqClear(state, VARS), { message: 'Se vaciaron los fisicoquímicos' });
  assert.deepEqual(state.fq, { values: {}, units: { cond: 'mS/cm' } });
  const empty = fresh();
  fqClear(empty, VARS);
  assert.deepEqual(empty.fq, { values: {}, units: {} });
});

test('the load dialog\'s table: recognised before anything changes, then written as a paste at the corner', () => {
  const NONE = 'No se reconocen las columnas: la primera fila tiene que traer pH, Temperatura, Conductividad, OD, TDS';
  // Texts that are no whole table, or whose header names no variable.
  for (const text of ['Sitio\tpH\tOD', 'Sitio\nP1\nP2', tsv(['Sitio', '12'], ['P1', '3']), 'pH\n7\n8', '']) {
    assert.deepEqual(fqReadTable(text, { G: CONFIGS.macro }), { error: NONE }, JSON.stringify(text));
  }
  // A table: the same result as the paste at the top-left cell.
  const text = tsv(['Estación', 'pH', 'OD (%)', 'Color'], ['P1', '7,2', '95'], ['Puente', '6,8', '88'], ['P9', '7', '7']) + '\n';
  const pasted = fresh({ values: { c: { ph: '9' } }, units: {} });
  const viaPaste = load(pasted, text);
  const loaded = fresh({ values: { c: { ph: '9' } }, units: {} });
  const table = fqReadTable(text, { vars: VARS });
  assert.deepEqual(loaded.fq, { values: { c: { ph: '9' } }, units: {} }, 'reading changes nothing');
  const res = fqApplyTable(loaded, table, { sites: SITES });
  assert.deepEqual(res, viaPaste);
  assert.equal(res.message, 'Fisicoquímicos cargados: 4 valores de 3 variables · sitios que no están en la tabla: P9 · variables nuevas: Color');
  assert.deepEqual(loaded.fq, pasted.fq);
  assert.deepEqual(loaded.fq, {
    values: { a: { ph: 7.2, od: 95 }, b: { ph: 6.8, od: 88 } }, units: { od: '% sat.' }, corner: 'Estación',
    vars: [{ id: 'v1', name: 'Color', unit: '' }],
  });
  // Semicolons stand for tabs when the text has no tab (a CSV kept as
  // text); with a tab, a semicolon stays inside its cell.
  const semi = fresh();
  fqApplyTable(semi, fqReadTable('Sitio;pH;Temperatura\r\nP2;7,1;18,5\r\n', { vars: VARS }), { sites: SITES });
  assert.deepEqual(semi.fq.values, { b: { ph: 7.1, temp: 18.5 } });
  const tabbed = fresh();
  fqApplyTable(tabbed, fqReadTable('Sitio\tpH\nP2\t7;1', { vars: VARS }), { sites: SITES });
  assert.deepEqual(tabbed.fq.values, { b: { ph: '7;1' } });
});

test('the marks of one paste are read together, and numbers are kept as numbers', () => {
  const ph = (state) => SITES.slice(0, 2).map((s) => state.fq.values[s.id]?.ph ?? '');
  // [language, pasted column of pH under the header, stored values, notes of the message]
  const cases = [
    ['es', ['7.125', '6.8'], [7.125, 6.8], ' · los puntos se leyeron como decimales'],
    ['es', ['7,125', '6.8'], [7.125, 6.8], ''],
    ['es', ['7.125', '8'], [7125, 8], ' · 1 valor leído con separador de miles (el punto separa miles): «7.125»'],
    ['en', ['7,125', '6,8'], [7.125, 6.8], ' · las comas se leyeron como decimales'],
    ['en', ['7.125', '<0,01'], [7.125, '<0,01'], ''],
    ['es', ['6.5 mg/L', 's/d'], ['6.5 mg/L', 's/d'], ''],
  ];
  for (const [lang, col, stored, notes] of cases) {
    const what = lang + ' ' + col.join(' ');
    const whole = {};
    const res = fqPaste(whole, tsv(['Sitio', 'pH'], ['P1', col[0]], ['P2', col[1]]), 0, 0, { sites: SITES, vars: VARS, lang });
    assert.deepEqual(ph(whole), stored, what);
    assert.equal(res.message, 'Fisicoquímicos cargados: 2 valores de 1 variables' + notes, what);
    // The same column pasted as a block below the header.
    const block = {};
    const b = fqPaste(block, col.join('\n'), 1, 1, { sites: SITES, vars: VARS, lang });
    assert.deepEqual(ph(block), stored, what);
    assert.equal(b.message, 'Se pegaron 2 valores' + notes, what);
    // What is stored reads as the number the paste meant in every language.
    if (typeof stored[0] === 'number')
      for (const other of ['es', 'en', 'pt']) assert.equal(fqNum(ph(whole)[0], other), stored[0], `${what} → ${other}`);
  }
});

test('values kept as typed by an earlier edition become numbers, their marks read together in the page language', () => {
  // [language, stored values of P1 and P2, after, count, mark used]
  const cases = [
    ['es', [{ ph: '7,2', temp: '18' }, { ph: '6,8', tds: '<5' }], [{ ph: 7.2, temp: 18 }, { ph: 6.8, tds: '<5' }], 3, ','],
    ['es', [{ ph: '7.125', temp: '18.5' }, { cond: '1.2 mS', od: 's/d' }], [{ ph: 7.125, temp: 18.5 }, { cond: '1.2 mS', od: 's/d' }], 2, '.'],
    ['en', [{ ph: '7,125', temp: '18,5' }, {}], [{ ph: 7.125, temp: 18.5 }, {}], 2, ','],
    ['en', [{ ph: 7.2 }, { ph: '7.125' }], [{ ph: 7.2 }, { ph: 7.125 }], 1, '.'],
    ['es', [{ ph: 7.2 }, {}], [{ ph: 7.2 }, {}], 0, ','],
  ];
  for (const [lang, [a, b], [wa, wb], n, decimal] of cases) {
    const state = fresh({ values: { a, b }, units: {} });
    assert.deepEqual(fqToNumbers(state, lang), { n, decimal }, `${lang} ${JSON.stringify([a, b])}`);
    assert.deepEqual(state.fq.values, { a: wa, b: wb }, `${lang} ${JSON.stringify([a, b])}`);
  }
  assert.deepEqual(fqToNumbers({ sites: [] }), { n: 0, decimal: ',' });
  // A number is shown with the mark of the language.
  const s = fresh({ values: { a: { ph: 7.125 } }, units: {} });
  assert.deepEqual([fqText(s, 'a', 'ph', ','), fqText(s, 'a', 'ph', '.'), fqText(s, 'b', 'ph', '.')], ['7,125', '7.125', '']);
});
