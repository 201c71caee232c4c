// The water variables of the user's own beside the configured five: a
// header read as a variable and its unit in three languages, the catalogue
// through pastes, edits and a new taxa table, the columns of words, the
// macroinvertebrate altitude as the site field, and files read both ways:
// an earlier edition's file read as it was, and a file written now read by
// the earlier edition (fq-earlier.js) with its five intact.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { CONFIGS, derive } from '../../workbench/frame/config.js';
import * as Q from '../../workbench/entry/fq.js';
import * as E from './fq-earlier.js';
import { parseSimple, applySimple } from '../../workbench/entry/table.js';
import { fqFeature } from '../../workbench/entry/fq-sheet.js';
import { varLists } from '../../workbench/analyses/pca.js';

const VARS = CONFIGS.zooplancton.fq;
const MACRO = CONFIGS.macro;
const SF = MACRO.siteField;
const tsv = (...rows) => rows.map((r) => r.join('\t')).join('\n');
const sitesOf = () => [
  { id: 'a', code: 'P1', name: 'Río Claro' },
  { id: 'b', code: 'P2', name: '' },
  { id: 'c', code: 'P3', name: '' },
];
const load = (state, text, opts = {}) => Q.fqPaste(state, text, 0, 0, { sites: state.sites, vars: VARS, lang: 'es', ...opts });
const own = (state) => (state.fq.vars || []).map((o) => [o.id, o.name, o.unit]);

test('a header read as a variable: one of the five, a well-known one or one of the user\'s own, with its name and unit', () => {
  // header, [id (a generated one is 'new'), name, unit] — es, en, pt
  const cases = [
    ['PT (µg/L)', ['tp', 'PT', 'µg/L']],
    ['TP (ug/L)', ['tp', 'TP', 'ug/L']],
    ['Fósforo total [mg/L]', ['tp', 'Fósforo total', 'mg/L']],
    ['Total phosphorus (µg/L)', ['tp', 'Total phosphorus', 'µg/L']],
    ['P total', ['tp', 'P total', '']],
    ['NT (mg/L)', ['tn', 'NT', 'mg/L']],
    ['TN', ['tn', 'TN', '']],
    ['Nitrogênio total (mg/L)', ['tn', 'Nitrogênio total', 'mg/L']],
    ['NO3⁻ (mg/L)', ['no3', 'NO3⁻', 'mg/L']],
    ['NO₃ mg/L', ['no3', 'NO₃', 'mg/L']],
    ['Nitratos', ['no3', 'Nitratos', '']],
    ['N-NO3 (µg/L)', ['no3', 'N-NO3', 'µg/L']],
    ['NH4+ (µg/L)', ['nh4', 'NH4+', 'µg/L']],
    ['Amonio', ['nh4', 'Amonio', '']],
    ['Amônio (mg/L)', ['nh4', 'Amônio', 'mg/L']],
    ['Ammonium', ['nh4', 'Ammonium', '']],
    ['Chl a (µg/L)', ['chla', 'Chl a', 'µg/L']],
    ['Clorofila-a', ['chla', 'Clorofila-a', '']],
    ['Chlorophyll a (mg/m3)', ['chla', 'Chlorophyll a', 'mg/m3']],
    ['Turbidez [NTU]', ['turb', 'Turbidez', 'NTU']],
    ['Turbidity (FNU)', ['turb', 'Turbidity', 'FNU']],
    ['Prof. (m)', ['depth', 'Prof.', 'm']],
    ['Profundidad, m', ['depth', 'Profundidad', 'm']],
    ['Depth (cm)', ['depth', 'Depth', 'cm']],
    ['Profundidade', ['depth', 'Profundidade', '']],
    ['Profundidad de Secchi (m)', ['secchi', 'Profundidad de Secchi', 'm']],
    ['Ancho (m)', ['width', 'Ancho', 'm']],
    ['Largura (m)', ['width', 'Largura', 'm']],
    ['Velocidad (m/s)', ['vel', 'Velocidad', 'm/s']],
    ['Current velocity (cm/s)', ['vel', 'Current velocity', 'cm/s']],
    ['Velocidade da corrente', ['vel', 'Velocidade da corrente', '']],
    ['Caudal (m3/s)', ['flow', 'Caudal', 'm3/s']],
    ['Altitud (m s.n.m.)', ['alt', 'Altitud', 'm s.n.m.']],
    ['Altitude (m a.s.l.)', ['alt', 'Altitude', 'm a.s.l.']],
    ['Elevación', ['alt', 'Elevación', '']],
    ['Latitud', ['lat', 'Latitud', '']],
    ['Longitude (°)', ['lon', 'Longitude', '°']],
    // A length is no longitude.
    ['Longitud (m)', ['new', 'Longitud', 'm']],
    ['Sustrato', ['subst', 'Sustrato', '']],
    ['Sólidos suspendidos (mg/L)', ['tss', 'Sólidos suspendidos', 'mg/L']],
    ['DBO5 (mg/L)', ['bod', 'DBO5', 'mg/L']],
    ['Demanda química de oxígeno', ['cod', 'Demanda química de oxígeno', '']],
    ['Dureza (mg CaCO3/L)', ['hard', 'Dureza', 'mg CaCO3/L']],
    ['Color', ['new', 'Color', '']],
    ['Humdepth', ['new', 'Humdepth', '']],
    // The five as today, with their unit choices.
    ['Conductividad (mS/cm)', ['cond', 'Conductividad', 'mS/cm']],
    ['Oxígeno disuelto (mg/L)', ['od', 'OD', 'mg/L']],
    ['Sólidos disueltos totales', ['tds', 'TDS', 'mg/L']],
    ['Water temp', ['temp', 'Temperatura', '°C']],
  ];
  const five = new Set(VARS.map((v) => v.id));
  for (const [header, [id, name, unit]] of cases) {
    const state = { sites: sitesOf(), species: [] };
    const res = load(state, tsv(['Sitio', header], ['P1', '5']));
    const vars = Q.fqVars(state, VARS);
    const hit = vars.find((v) => state.fq.values.a && v.id in state.fq.values.a);
    assert.ok(hit, `${header}: ${res.message}`);
    if (id === 'new') assert.match(hit.id, /^v\d+$/, header);
    else assert.equal(hit.id, id, header);
    assert.equal(hit.name, name, header);
    assert.equal(Q.fqUnit(state, hit), unit, header);
    assert.equal(!!hit.own, !five.has(id), header);
  }
});

test('a whole table of many variables: the own ones in table order, values kept as typed, new ones named in the message', () => {
  const state = { sites: sitesOf(), species: [] };
  const res = load(state, tsv(
    ['Estación', 'Prof. (m)', 'pH', 'PT (µg/L)', 'Sustrato', 'Turbidez [NTU]', 'OD (mg/L)', 'OD (% sat.)', 'pH (campo)', '2024'],
    ['P1', '0,8', '7,2', '<5', 'arena', '12', '8,1', '95', '7', '1'],
    ['P2', '1,2', '7,0', '35', 'grava', 's/d', '7,5', '88', '7', '1'],
    ['P3', '0,5', '6,9', '48', 'limo', '3,5', '6,9', '80', '', ''],
  ));
  assert.equal(
    res.message,
    'Fisicoquímicos cargados: 21 valores de 7 variables · columnas ignoradas: pH (campo), 2024 · variables nuevas: Prof., PT, Sustrato, Turbidez, OD',
  );
  // A second oxygen column that names its other unit is a variable of its own.
  assert.deepEqual(own(state), [['depth', 'Prof.', 'm'], ['tp', 'PT', 'µg/L'], ['subst', 'Sustrato', ''], ['turb', 'Turbidez', 'NTU'], ['v1', 'OD', '% sat.']]);
  assert.deepEqual(state.fq.values.a, { depth: 0.8, ph: 7.2, tp: '<5', subst: 'arena', turb: 12, od: 8.1, v1: 95 });
  assert.deepEqual(state.fq.units, { od: 'mg/L' });
  const vars = Q.fqVars(state, VARS);
  assert.deepEqual(vars.map((v) => Q.fqLabel(v, state)), [
    'pH', 'Temperatura (°C)', 'Conductividad (µS/cm)', 'OD (mg/L)', 'TDS (mg/L)',
    'Prof. (m)', 'PT (µg/L)', 'Sustrato', 'Turbidez (NTU)', 'OD (% sat.)',
  ]);
  // The substrate is words: a site attribute, not a number of the rows.
  assert.deepEqual([...Q.fqTextIds(state, vars)], ['subst']);
  // A block paste reaches the own columns by their place in the sheet.
  const m = Q.fqPaste(state, '9\t10', 3, 6, { sites: state.sites, vars: VARS, lang: 'es' });
  assert.equal(m.message, 'Se pegaron 2 valores');
  assert.deepEqual([state.fq.values.c.depth, state.fq.values.c.tp], [9, 10]);
  // The copy for a spreadsheet holds every variable.
  assert.equal(
    Q.fqCopyText(state, state.sites, vars, ',').split('\n')[0],
    'Estación\tpH\tTemperatura (°C)\tConductividad (µS/cm)\tOD (mg/L)\tTDS (mg/L)\tProf. (m)\tPT (µg/L)\tSustrato\tTurbidez (NTU)\tOD (% sat.)',
  );
  assert.equal(Q.fqCopyText(state, state.sites, vars, ',').split('\n')[2], 'P2\t7\t\t\t7,5\t\t1,2\t35\tgrava\ts/d\t88');
});

test('the same variable from two files is one: ids, the user\'s names and the header\'s units kept', () => {
  const state = { sites: sitesOf(), species: [] };
  load(state, tsv(['Sitio', 'PT (µg/L)', 'Nitrato (mg/L)', 'Color'], ['P1', '12', '1', 'verde']));
  assert.deepEqual(own(state), [['tp', 'PT', 'µg/L'], ['no3', 'Nitrato', 'mg/L'], ['v1', 'Color', '']]);
  Q.fqRenameVar(state, VARS, 'tp', 'Fósforo total');
  // Another file: other words and units for the same variables.
  const res = load(state, tsv(['Site', 'TP (mg/L)', 'color', 'NO3-', 'Chl a'], ['P2', '0,02', 'pardo', '2', '4']));
  assert.equal(res.message, 'Fisicoquímicos cargados: 4 valores de 4 variables · variables nuevas: Chl a');
  assert.deepEqual(own(state), [['tp', 'Fósforo total', 'mg/L'], ['v1', 'Color', ''], ['no3', 'Nitrato', 'mg/L'], ['chla', 'Chl a', '']]);
  assert.deepEqual(state.fq.values, { b: { tp: 0.02, v1: 'pardo', no3: 2, chla: 4 } });
});

test('renaming, the unit label, order, removing and adding: in place, with what each refuses', () => {
  const state = { sites: sitesOf(), species: [] };
  load(state, tsv(['Sitio', 'pH', 'PT', 'NO3', 'Color'], ['P1', '7', '10', '1', 'verde'], ['P2', '7', '20', '2', 'pardo']));
  // [operation, message or null for no change, catalogue after]
  const steps = [
    [() => Q.fqRenameVar(state, VARS, 'tp', '  Fósforo   total '), 'Se cambió el nombre de PT a Fósforo total', [['tp', 'Fósforo total', ''], ['no3', 'NO3', ''], ['v1', 'Color', '']]],
    [() => Q.fqRenameVar(state, VARS, 'tp', ''), 'El nombre de la variable no puede quedar vacío', null],
    [() => Q.fqRenameVar(state, VARS, 'no3', 'color'), 'color ya está en la tabla', null],
    [() => Q.fqRenameVar(state, VARS, 'no3', 'ph'), 'ph ya está en la tabla', null],
    [() => Q.fqSetUnit(state, VARS, 'tp', ' µg/L '), 'Unidad de Fósforo total: µg/L', [['tp', 'Fósforo total', 'µg/L'], ['no3', 'NO3', ''], ['v1', 'Color', '']]],
    [() => Q.fqSetUnit(state, VARS, 'tp', 'µg/L'), undefined, null],
    [() => Q.fqMoveVar(state, VARS, 'v1', -1), 'Se movió la variable Color', [['tp', 'Fósforo total', 'µg/L'], ['v1', 'Color', ''], ['no3', 'NO3', '']]],
    [() => Q.fqMoveVar(state, VARS, 'tp', -1), undefined, null],
    [() => Q.fqRemoveVar(state, VARS, 'v1'), 'Se quitó la variable Color', [['tp', 'Fósforo total', 'µg/L'], ['no3', 'NO3', '']]],
    [() => Q.fqAddVar(state, VARS, 'Turbidez (NTU)'), 'Se agregó la variable Turbidez', [['tp', 'Fósforo total', 'µg/L'], ['no3', 'NO3', ''], ['turb', 'Turbidez', 'NTU']]],
    [() => Q.fqAddVar(state, VARS, 'Sustrato'), 'Se agregó la variable Sustrato', [['tp', 'Fósforo total', 'µg/L'], ['no3', 'NO3', ''], ['turb', 'Turbidez', 'NTU'], ['subst', 'Sustrato', '']]],
    [() => Q.fqAddVar(state, VARS, 'Nitratos (mg/L)'), 'NO3 ya está en la tabla', null],
    [() => Q.fqAddVar(state, VARS, 'Conductividad'), 'Conductividad ya está en la tabla', null],
    [() => Q.fqAddVar(state, VARS, '12'), 'Escribe el nombre de la variable, con su unidad entre paréntesis si tiene', null],
  ];
  for (const [run, message, after] of steps) {
    const before = JSON.stringify(state);
    const res = run();
    assert.equal(res.message, message);
    if (after) assert.deepEqual(own(state), after, message);
    else {
      assert.equal(res.unchanged, true, message);
      assert.equal(JSON.stringify(state), before, message);
    }
  }
  // Removing took its values; the others stay.
  assert.deepEqual(state.fq.values, { a: { ph: 7, tp: 10, no3: 1 }, b: { ph: 7, tp: 20, no3: 2 } });
  // Clearing keeps the catalogue and the units, as it keeps the five's.
  Q.fqClear(state, VARS);
  assert.deepEqual(state.fq, { values: {}, units: {}, vars: [{ id: 'tp', name: 'Fósforo total', unit: 'µg/L' }, { id: 'no3', name: 'NO3', unit: '' }, { id: 'turb', name: 'Turbidez', unit: 'NTU' }, { id: 'subst', name: 'Sustrato', unit: '' }] });
});

test('a column of words is an attribute of the sites: out of the rows and the correlations, in the workbook\'s list', () => {
  const G = CONFIGS.zooplancton;
  const state = { sites: sitesOf(), species: [] };
  load(state, tsv(['Sitio', 'Sustrato', 'PT', 'Color'], ['P1', 'arena', '<5', '12'], ['P2', 'grava', '<5', 'verde'], ['P3', '3', '8', 'pardo']));
  const ctx = { G, D: derive(G), state, lang: 'es', version: () => 1, esc: (t) => t };
  const f = fqFeature(ctx);
  const list = (point) => f[point].flatMap((v) => v(ctx));
  // Mostly words: the substrate (2 of 3) and the colour (2 of 3); "<5" is a
  // value below a limit, not a word.
  assert.deepEqual(list('envVars').map((v) => v.k), ['fq:ph', 'fq:temp', 'fq:cond', 'fq:od', 'fq:tds', 'fq:tp']);
  assert.deepEqual(list('envTable').map((v) => [v.k, v.label]), [
    ['fq:ph', 'pH'], ['fq:temp', 'Temperatura (°C)'], ['fq:cond', 'Conductividad (µS/cm)'], ['fq:od', 'OD (mg/L)'], ['fq:tds', 'TDS (mg/L)'],
    [null, 'Sustrato'], ['fq:tp', 'PT'], [null, 'Color'],
  ]);
  assert.equal(list('envTable')[5].text(state.sites[0]), 'arena');
  const row = {};
  for (const add of f.rowAdditions) add(row, state.sites[2], ctx);
  assert.deepEqual(row, { 'fq:ph': null, 'fq:temp': null, 'fq:cond': null, 'fq:od': null, 'fq:tds': null, 'fq:tp': 8 });
});

test('the altitude of the macroinvertebrate workbench is the site field: one value, wherever it is typed', () => {
  const sites = sitesOf();
  sites[2].altitud = 2500;
  const state = { sites, species: [] };
  const opts = { sites, vars: MACRO.fq, lang: 'es', siteField: SF };
  const res = Q.fqPaste(state, tsv(['Sitio', 'Altitud (m s.n.m.)', 'pH'], ['P1', '2.650', '7'], ['P2', '1800,5', '7']), 0, 0, opts);
  assert.equal(res.message, 'Fisicoquímicos cargados: 4 valores de 2 variables · variables nuevas: Altitud');
  // On the site records, not among the sheet's values; P3 had none in the table.
  assert.deepEqual(sites.map((s) => s.altitud), [2650, 1800.5, undefined]);
  assert.deepEqual(state.fq.values, { a: { ph: 7 }, b: { ph: 7 } });
  assert.equal(state.formato, 2);
  const vars = Q.fqVars(state, MACRO.fq, { siteField: SF });
  const alt = vars.at(-1);
  assert.deepEqual([alt.id, alt.site], ['alt', 'altitud']);
  assert.equal(Q.fqCellText(state, sites[1], alt, ','), '1800,5');
  // Typed in the sheet: the site record, read as the alpha tab reads it.
  Q.setFqCell(state, sites, vars, 3, vars.length, '3.100 m', { lang: 'es' });
  assert.equal(sites[2].altitud, 3100);
  Q.setFqCell(state, sites, vars, 1, vars.length, '', { lang: 'es' });
  assert.equal('altitud' in sites[0], false);
  // The correlations take it as the rows' C, the PCA as its base chip.
  const D = derive(MACRO);
  const ctx = { G: MACRO, D, state, lang: 'es', version: () => 1, esc: (t) => t };
  const env = fqFeature(ctx).envVars.flatMap((v) => v(ctx));
  assert.deepEqual(env.at(-1), { ...env.at(-1), k: 'C', label: 'Altitud (m s.n.m.)', d: 0 });
  const rows = sites.map((s, i) => ({ s, C: s.altitud ?? null, 'fq:ph': 7 + i }));
  const L = varLists({ unit: MACRO.units[0], siteField: SF, env, rows: [...rows, { ...rows[1] }] });
  assert.ok(L.env.some((v) => v.k === 'C'));
  assert.equal(L.pca.list.filter((v) => v.k === 'C').length, 1);
  // Cleared with the sheet, the altitudes of its sites go too (with undo on
  // the page); removed from the sheet, the altitude stays with the sites.
  const cleared = structuredClone(state);
  Q.fqClear(cleared, MACRO.fq, { sites: cleared.sites, siteField: SF });
  assert.deepEqual(cleared.sites.map((s) => s.altitud), [undefined, undefined, undefined]);
  Q.fqRemoveVar(state, MACRO.fq, 'alt');
  assert.equal(sites[1].altitud, 1800.5);
  // Elsewhere the altitude is a variable like any other.
  const zoo = { sites: sitesOf(), species: [] };
  load(zoo, tsv(['Sitio', 'Altitud'], ['P1', '900']));
  assert.deepEqual([zoo.fq.values.a.alt, zoo.sites[0].altitud], [900, undefined]);
});

test('the catalogue through a new taxa table with the same site codes', () => {
  const G = CONFIGS.zooplancton;
  const D = derive(G);
  let n = 0;
  const newId = () => 'n' + ++n;
  const first = applySimple(parseSimple(tsv(['Taxón', 'P1', 'P2', 'P3'], ['Daphnia', '3', '1', '2']), { G, D }), { sites: [], species: [] }, { G, D, view: '_', newId, extraKeys: ['fq'] });
  load(first, tsv(['Sitio', 'pH', 'PT (µg/L)', 'Sustrato'], ['P1', '7', '12', 'arena'], ['P3', '8', '30', 'grava']));
  const ids = Object.fromEntries(first.sites.map((s) => [s.code, s.id]));
  // A new table: P3 and P1 again (in another order), P2 gone, P4 new.
  const next = applySimple(parseSimple(tsv(['Taxón', 'P3', 'P1', 'P4'], ['Bosmina', '1', '1', '1']), { G, D }), first, { G, D, view: '_', newId, extraKeys: ['fq'] });
  assert.deepEqual(next.fq.vars, [{ id: 'tp', name: 'PT', unit: 'µg/L' }, { id: 'subst', name: 'Sustrato', unit: '' }]);
  const byCode = Object.fromEntries(next.sites.map((s) => [s.code, s]));
  assert.equal(byCode.P3.id, ids.P3);
  const vars = Q.fqVars(next, G.fq);
  assert.deepEqual(vars.map((v) => Q.fqCellText(next, byCode.P3, v, ',')), ['8', '', '', '', '', '30', 'grava']);
  assert.deepEqual(vars.map((v) => Q.fqCellText(next, byCode.P4, v, ',')), ['', '', '', '', '', '', '']);
});

test('an earlier edition\'s file is read as it was: the five alone, nothing written of the new members', () => {
  const earlier = {
    sites: sitesOf(), species: [],
    fq: { values: { a: { ph: 7.2, cond: '1,5' }, b: { od: '<1' } }, units: { cond: 'mS/cm' }, corner: 'Estación' },
  };
  const now = structuredClone(earlier);
  assert.deepEqual(Q.fqVars(now, VARS), VARS);
  for (const s of now.sites) assert.deepEqual(Q.fqAddToRow({}, s, now, Q.fqVars(now, VARS)), E.fqAddToRow({}, s, earlier, VARS));
  assert.deepEqual(Q.fqToNumbers(now, 'es'), E.fqToNumbers(structuredClone(earlier), 'es'));
  // A paste of the five only and a clearing leave no catalogue behind.
  load(now, tsv(['Sitio', 'pH'], ['P1', '7']));
  assert.equal('vars' in now.fq, false);
  Q.fqClear(now, VARS);
  assert.deepEqual(now.fq, { values: {}, units: { cond: 'mS/cm' } });
  // A catalogue that is not one (a hand-edited file) gives what is usable.
  const odd = { fq: { values: {}, units: {}, vars: [null, { id: 'ph', name: 'x' }, { id: 'tp' }, { id: 'tp', name: 'again' }, { id: '', name: 'y' }, 'z', { id: '__proto__', name: 'p' }, { id: 'a b', name: 'q' }, { id: 'v1', name: 7, unit: ['mg'] }] } };
  assert.deepEqual(Q.ownVars(odd, VARS), [{ id: 'tp', name: 'tp', unit: '' }, { id: 'v1', name: 'v1', unit: '' }]);
});

test('a file written now opens in the earlier edition with its five intact', () => {
  const state = { sites: sitesOf(), species: [] };
  load(state, tsv(
    ['Sitio', 'pH', 'PT (µg/L)', 'Conductividad (mS/cm)', 'Sustrato', 'OD (%)', 'OD (mg/L)', 'Turbidez'],
    ['P1', '7,2', '12', '0,45', 'arena', '92', '8,1', '3'],
    ['P2', '6,8', '<5', '1,2', 'grava', '88', '7,7', ''],
    ['P3', '7,5', '30', '0,9', 'limo', '95', '8,4', '12'],
  ));
  Q.fqAddVar(state, VARS, 'Profundidad (m)');
  Q.setFqCell(state, state.sites, Q.fqVars(state, VARS), 1, 5 + 5, '0,7', { lang: 'es' });
  // Saved as text, opened by the earlier edition's page.
  const opened = JSON.parse(JSON.stringify(state));
  const want = {
    a: { 'fq:ph': 7.2, 'fq:temp': null, 'fq:cond': 0.45, 'fq:od': 92, 'fq:tds': null },
    b: { 'fq:ph': 6.8, 'fq:temp': null, 'fq:cond': 1.2, 'fq:od': 88, 'fq:tds': null },
    c: { 'fq:ph': 7.5, 'fq:temp': null, 'fq:cond': 0.9, 'fq:od': 95, 'fq:tds': null },
  };
  for (const s of opened.sites) assert.deepEqual(E.fqAddToRow({}, s, opened, VARS), want[s.id]);
  assert.deepEqual(VARS.map((v) => E.fqLabel(v, opened)), ['pH', 'Temperatura (°C)', 'Conductividad (mS/cm)', 'OD (% sat.)', 'TDS (mg/L)']);
  assert.deepEqual(E.fqWithData(Object.values(want), VARS).map((v) => v.id), ['ph', 'cond', 'od']);
  assert.equal(E.fqText(opened, 'b', 'cond', ','), '1,2');
  // The earlier edition's start-up conversion leaves it as it is.
  assert.deepEqual(E.fqToNumbers(opened, 'es'), { n: 0, decimal: ',' });
  // Its own edits keep the five working and the new members readable by
  // this edition again.
  E.setFqCell(opened, opened.sites, VARS, 2, 1, '7,0', { lang: 'es' });
  assert.equal(opened.fq.values.b.ph, 7);
  const back = JSON.parse(JSON.stringify(opened));
  assert.deepEqual(own(back), own(state));
  assert.equal(Q.fqCellText(back, back.sites[0], Q.fqVars(back, VARS).find((v) => v.id === 'depth'), ','), '0,7');
});
