// Fish rows: sex and anomaly readings, reading rows against the table, the
// cache of read rows, the species list, the sheet's warnings, pasting at the
// corner and as a block, building the table of tab 1 from the fish, and the
// maps keyed by species.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { ictioStore } from '../../workbench/fish/store.js';
import * as I from '../../workbench/fish/ind.js';
import * as P from '../../workbench/fish/ind-paste.js';
import { speciesKey } from '../../workbench/fish/common.js';
import { setTrait, traitOf, rasgosPaste } from '../../workbench/fish/ibi.js';
import { fishState } from './fish-helpers.js';

const row = (sitio, especie, L = '', W = '', sexo = '', anom = '') => ({ sitio, especie, L, W, sexo, anom });

test('sex and anomaly readings', () => {
  const SEX = [
    ['', ''], ['M', 'M'], ['macho', 'M'], ['Male', 'M'], ['♂', 'M'],
    ['F', 'H'], ['female', 'H'], ['Hembra', 'H'], ['h', 'H'], ['♀', 'H'],
    ['Ind.', 'J'], ['juvenil', 'J'], ['inmaduro', 'J'], ['J', 'J'],
    ['x', '?'], ['?', '?'], ['  ', ''],
  ];
  for (const [t, want] of SEX) assert.equal(I.sexOf(t), want, JSON.stringify(t));
  const ANOM = [
    ['', false], ['no', false], ['Sana', false], ['—', false], ['NONE', false], ['não', false], ['0', false],
    ['sí', true], ['aleta erosionada', true], ['x', true], ['no sé', true],
  ];
  for (const [t, want] of ANOM) assert.equal(I.anomOf(t), want, JSON.stringify(t));
});

test('rows are read against the table: sites by code then name, species by key, lengths in the unit', () => {
  const state = fishState({
    sites: [['P1', 'Puente'], ['P2', 'p1'], ['OUT', 'Afuera', 'no_relevado']],
    species: [['Astyanax  eigenmanniorum', {}], ['Jenynsia multidentata', {}]],
  });
  const rows = [
    row(' p1 ', 'astyanax EIGENMANNIORUM.', '85', '9,5', 'H', 'no'),
    row('puente', 'Ástyanax eigenmanniorum', '90mm', '10', '', 'aleta'),
    row('Afuera', 'Cnesterodon  decemmaculatus', '30', 'x'),
    row('Z9', '', '', ''),
    row('', '', '0', '-2'),
    row('', '', '', '', 'M', 'sí'),
    row('', 'Jenynsia multidentata', '1.250', ''),
  ];
  const sites = state.sites;
  for (const [lu, lang, L7, Lcm0] of [['mm', 'es', 1250, 8.5], ['cm', 'es', 1250, 85], ['mm', 'en', 1.25, 8.5]]) {
    const ir = I.interpretRows(rows, { sites, species: state.species, lu, lang });
    // Rows without a species, a known site, a length or a weight are
    // dropped: an unknown site alone, invalid numbers, a sex or an anomaly.
    assert.deepEqual(ir.map((r) => r.i), [0, 1, 2, 6], lu);
    const [a, b, c, j] = ir;
    // "p1" is P1's code before P2's name.
    assert.equal(a.site.code, 'P1');
    assert.equal(b.site.code, 'P1');
    assert.equal(c.site.code, 'OUT');
    assert.equal(I.interpretRows([row('Z9', 'A')], { sites, species: [] })[0].site, null);
    assert.equal(a.key, 'astyanax eigenmanniorum');
    assert.equal(b.key, a.key);
    assert.equal(a.name, 'Astyanax eigenmanniorum');
    assert.equal(a.inTable, true);
    assert.equal(c.name, 'Cnesterodon decemmaculatus');
    assert.equal(c.inTable, false);
    assert.equal(a.Lcm, Lcm0, lu);
    assert.equal(b.L, 90);
    assert.equal(c.W, null);
    assert.equal(j.L, L7, `${lu} ${lang}`);
    assert.deepEqual([a.sex, a.anom, b.anom], ['H', false, true]);
  }
});

test('read rows are cached until the rows, an edit, the unit, the language or the table texts change', () => {
  const state = fishState({ sites: [['P1']], species: [['A', {}]] });
  const ind = ictioStore(state).ind;
  ind.rows = [row('P1', 'A', '10', '1')];
  const cache = I.makeRowCache();
  const opts = () => ({ sites: state.sites, species: state.species, lang: 'es' });
  const first = cache.get(ind, opts());
  assert.equal(cache.get(ind, opts()), first);
  const changes = [
    ['an edit', () => I.setIndCell(state, 0, 'L', '20')],
    ['a row appended', () => I.setIndCell(state, 1, 'especie', 'B')],
    ['rows replaced', () => { ind.rows = ind.rows.slice(); }],
    ['the unit', () => { ind.lu = 'cm'; }],
    ['a site code', () => { state.sites[0].code = 'P9'; }],
    ['a site name', () => { state.sites[0].name = 'Puente'; }],
    ['a species name', () => { state.species[0].name = 'B'; }],
  ];
  let last = first;
  for (const [what, change] of changes) {
    change();
    const now = cache.get(ind, opts());
    assert.notEqual(now, last, what);
    assert.equal(cache.get(ind, opts()), now, `${what}: kept after`);
    last = now;
  }
  assert.notEqual(cache.get(ind, { ...opts(), lang: 'en' }), last, 'the language');
  // What the cache gives is what a fresh reading gives.
  assert.deepEqual(cache.get(ind, opts()), I.interpretRows(ind.rows, { ...opts(), lu: ind.lu }));
  assert.equal(cache.get(ind, opts())[0].Lcm, 20);
  assert.equal(cache.get(ind, opts())[0].name, 'A');
});

test('the species list, the chip and the warnings of the sheet', () => {
  const state = fishState({ sites: [['P1'], ['P2']], species: [['Bryconamericus iheringii', {}]] });
  const rows = [
    row('P1', 'Cnesterodon', '30', ''),
    row('P1', 'Bryconamericus iheringii', '', '2'),
    row('Q1', 'bryconamericus iheringii', '50', '2'),
    row('Q2', 'Cnesterodon', '', ''),
    row('Q3', 'Zeta', '', ''),
    row('Q4', 'Omega', '', ''),
    row('Q5', 'Alfa', '', ''),
    row('P2', 'Beta', '', ''),
    row('P2', 'Gamma', '', ''),
  ];
  const ir = I.interpretRows(rows, { sites: state.sites, species: state.species });
  // Most rows first; ties in order of first appearance.
  assert.deepEqual(I.speciesList(ir).map((s) => [s.name, s.n, s.inTable]), [
    ['Cnesterodon', 2, false], ['Bryconamericus iheringii', 2, true], ['Zeta', 1, false], ['Omega', 1, false],
    ['Alfa', 1, false], ['Beta', 1, false], ['Gamma', 1, false],
  ]);
  assert.equal(I.sheetChip(rows.length, ir), '9 peces · 2 con longitud · 2 con peso');
  assert.equal(I.sheetChip(0, []), 'sin individuos');
  assert.equal(I.sheetChip(1, ir.slice(0, 1)), '1 pez · 1 con longitud · 0 con peso');
  assert.equal(
    I.sheetWarnings(ir),
    '5 filas con un sitio que no está en la tabla de la pestaña 1 (Q1, Q2, Q3, Q4…): entran en la relación longitud–peso, no en los resultados por sitio' +
      ' · especies que no están en la tabla de la pestaña 1: Cnesterodon, Zeta, Omega, Alfa, Beta… (se analizan igual; revisa la escritura)',
  );
});

test('401 rows: the grid keeps 400 and says how many more; every row is read', () => {
  const rows = Array.from({ length: 401 }, (_, i) => row('P1', 'A', String(10 + i), ''));
  const ir = I.interpretRows(rows, { sites: [], species: [] });
  assert.equal(ir.length, 401);
  assert.equal(rows.length - I.GRID_CAP, 1);
  assert.equal(I.moreRowsLine(rows.length - I.GRID_CAP), '… y 1 filas más (se usan todas en los cálculos; para editarlas, corrige el Excel y vuelve a cargarlo)');
});

test('a paste at the corner replaces the sheet: headers, units and kinds of length, missing columns, refusals', () => {
  // text, rows (as [sitio, especie, L, W, sexo, anom]), lu, lt, message or error
  const CASES = [
    ['Estación\tEspecie\tLT (mm)\tPeso\nP1\tAstyanax\t85\t9,5\nP2\tJenynsia\t40\t1\n', [['P1', 'Astyanax', 85, 9.5, '', ''], ['P2', 'Jenynsia', 40, 1, '', '']],
      'mm', 'LT', 'Se cargaron 2 individuos · sin columna de: Sexo, Anomalías'],
    ['Especie\tLongitud estándar (cm)\tSexo\tDELT\tW\tSitio\nA\t8,5\tM\tno\t9\tP1', [['P1', 'A', 8.5, 9, 'M', 'no']], 'cm', 'LS', 'Se cargaron 1 individuos'],
    ['Site\tSpecies\tFL\tweight\nP1\tA\t85\t9', [['P1', 'A', 85, 9, '', '']], null, 'LF', 'Se cargaron 1 individuos · sin columna de: Sexo, Anomalías'],
    // No header: the columns in order; empty lines and rows without species,
    // length and weight dropped.
    ['P1\tA\t85\t9\tH\tsí\n\n\t\t\t\t\t\nP2\t\t\t\tM\n', [['P1', 'A', 85, 9, 'H', 'sí']], null, null, 'Se cargaron 1 individuos'],
    // A first data row with "long" in a species name is a header.
    ['P1\tPimelodella longipinnis\t85\t9\nP2\tA\t40\t1', null, null, null, null],
    // Two species columns: the second is not mapped.
    ['Especie\tNombre\tLongitud\nA\tx\t10', [['', 'A', 10, '', '', '']], null, null, 'Se cargaron 1 individuos · sin columna de: Sitio, Peso (g), Sexo, Anomalías'],
    ['Sitio\tPeso\nP1\t9', 'error'],
    // The columns are recognised but no fish row is left: nothing changes.
    ['Sitio\tEspecie\tLongitud\nP1\t\t\nP2\t\t', 'error'],
  ];
  for (const [text, rows, lu, lt, message] of CASES) {
    const state = { ictio: { ind: { rows: [row('X', 'old', '1', '1')], lu: 'mm', lt: 'LT' } } };
    const before = JSON.stringify(state);
    const res = P.applyCornerPaste(state, text);
    if (rows === 'error') {
      assert.equal(res.ok, false, text);
      assert.equal(res.message, P.MSG_NO_COLUMNS, text);
      assert.equal(JSON.stringify(state), before, text);
      continue;
    }
    const ind = state.ictio.ind;
    if (message === null) {
      // The "long" header: "Pimelodella longipinnis" took the length key,
      // the rest are not headers, and the one line under it keeps its third
      // cell in the site column.
      assert.deepEqual(P.mapHeader(text.split('\n')[0].split('\t')), { L: 1 });
      assert.equal(ind.rows.length, 1);
      assert.equal(ind.rows[0].L, 'A');
      continue;
    }
    assert.deepEqual(ind.rows.map((r) => ['sitio', 'especie', 'L', 'W', 'sexo', 'anom'].map((k) => r[k])), rows, text);
    assert.equal(ind.lu, lu || 'mm', `${text}: lu`);
    assert.equal(ind.lt, lt || 'LT', `${text}: lt`);
    assert.equal(res.message, message, text);
  }
});

test('the length header alone: unit and kind', () => {
  const CASES = [
    ['LT (mm)', { lu: 'mm', lt: 'LT' }],
    ['Longitud total (cm)', { lu: 'cm', lt: 'LT' }],
    ['SL', { lt: 'LS' }],
    ['Largo estandar', { lt: 'LS' }],
    ['Fork length (mm)', { lu: 'mm', lt: 'LF' }],
    ['Longitud', {}],
    ['Talla lf', { lt: 'LF' }],
  ];
  for (const [h, want] of CASES) assert.deepEqual(P.lengthHeader(h), want, h);
});

test('a block is written cell by cell from the target, never on the captions, the corner column or past the sixth column', () => {
  const start = () => ({ ictio: { ind: { rows: [row('P1', 'A', '1', '1'), row('P2', 'B', '2', '2')] } } });
  // grid row, column, text, cells written, rows after
  const CASES = [
    [1, 3, '10\t11\n12\t13', 4, [['P1', 'A', 10, 11, '', ''], ['P2', 'B', 12, 13, '', '']]],
    [2, 5, 'M\tno\tdropped\nH\tsí', 4, [['P1', 'A', '1', '1', '', ''], ['P2', 'B', '2', '2', 'M', 'no'], ['', '', '', '', 'H', 'sí']]],
    [0, 0, 'x\ty\nz\tP9', 1, [['P9', 'A', '1', '1', '', ''], ['P2', 'B', '2', '2', '', '']]],
    [4, 1, ' P7 \t C ', 2, [['P1', 'A', '1', '1', '', ''], ['P2', 'B', '2', '2', '', ''], ['', '', '', '', '', ''], ['P7', 'C', '', '', '', '']]],
  ];
  for (const [r, c, text, n, want] of CASES) {
    const state = start();
    assert.equal(P.blockPaste(state, r, c, text), n, text);
    assert.deepEqual(state.ictio.ind.rows.map((x) => ['sitio', 'especie', 'L', 'W', 'sexo', 'anom'].map((k) => x[k])), want, text);
  }
  // Which paste a text makes where it lands.
  const state = start();
  assert.equal(P.indPaste(state, 'P9', 1, 1), null);
  assert.equal(P.indPaste(state, 'P9\n', 1, 1), null);
  assert.deepEqual(P.indPaste(state, 'P9\tX\n', 1, 1), { kind: 'block', ok: true, message: 'Se pegaron 2 celdas' });
  // At the corner, one line is a block (and lands nowhere); two lines replace the sheet.
  assert.deepEqual(P.indPaste(state, 'P9\tX', 0, 0), { kind: 'block', ok: false, message: 'Se pegaron 0 celdas' });
  assert.equal(P.indPaste(state, 'Sitio\tEspecie\nP3\tC', 0, 0).kind, 'sheet');
  assert.deepEqual(state.ictio.ind.rows, [row('P3', 'C')]);
  assert.equal(P.blockMessage(1), 'Se pegó 1 celda');
  assert.equal(P.blockMessage(4), 'Se pegaron 4 celdas');
});

// The table of tab 1 from the fish, by measure.
function built(fish, { unit = 'individuos', sites = [['P1', 'Puente'], ['P2']], species = [['Astyanax eigenmanniorum', { P1: 99 }], ['Otra', { P2: 5 }]] } = {}) {
  const state = fishState({ sites, species, unit });
  const rows = fish.map((f) => row(...f));
  state.ictio = { ind: { rows } };
  const ir = I.interpretRows(rows, { sites: state.sites, species: state.species, lu: 'mm' });
  let n = 0;
  const before = JSON.stringify(state);
  const res = P.buildTable(state, ir, { species: state.species.slice(), unit, newId: () => 'n' + n++ });
  const table = {};
  for (const sp of state.species) {
    for (const [id, v] of Object.entries(sp.counts)) table[`${sp.name}@${state.sites.find((s) => s.id === id).code}`] = v;
  }
  return { res, state, table, unchanged: JSON.stringify(state) === before };
}

test('building the table of tab 1 from the fish', () => {
  const fish = [
    ['P1', 'astyanax eigenmanniorum', '80', '9,1234'],
    ['puente', 'Astyanax eigenmanniorum', '85', '10,0001'],
    ['P3', 'Jenynsia', '40', ''],
    ['p3', 'jenynsia', '42', '1,5'],
    ['', 'Astyanax eigenmanniorum', '90', '11'],
    ['P2', '', '50', '3'],
  ];
  const n = built(fish);
  assert.equal(n.res.ok, true);
  // Every count of the table is replaced: "Otra" has no fish any more.
  assert.deepEqual(n.table, { 'Astyanax eigenmanniorum@P1': 2, 'Jenynsia@P3': 2 });
  assert.equal(n.res.message, 'Tabla de la pestaña 1 armada con 4 individuos (individuos por especie y sitio) · 1 sitios nuevos · 1 especies nuevas · 1 filas sin sitio no se contaron');
  // P3 is made once, with the typed code, and surveyed.
  assert.deepEqual(n.state.sites.map((s) => [s.code, s.name, s.estado]), [['P1', 'Puente', 'relevado'], ['P2', '', 'relevado'], ['P3', '', 'relevado']]);
  assert.deepEqual(n.state.species.map((s) => s.name), ['Astyanax eigenmanniorum', 'Otra', 'Jenynsia']);
  assert.equal(n.state.formato, 2);

  const b = built(fish, { unit: 'biomasa' });
  assert.deepEqual(b.table, { 'Astyanax eigenmanniorum@P1': 19.124, 'Jenynsia@P3': 1.5 });
  assert.equal(b.res.message, 'Tabla de la pestaña 1 armada con 3 individuos (biomasa en g por especie y sitio) · 1 sitios nuevos · 1 especies nuevas · 1 filas sin sitio no se contaron · 1 filas sin peso no se contaron');

  // With CPUE in the table each fish still counts 1.
  assert.deepEqual(built(fish, { unit: 'cpue' }).table, n.table);
});

test('building the table changes nothing when no fish has a species or none could be counted', () => {
  const none = built([['P1', '', '80', '9']]);
  assert.deepEqual([none.res.ok, none.res.message, none.unchanged], [false, 'No hay individuos con especie', true]);
  // Biomass from fish without weights: no count, no new site or species.
  const light = built([['P1', 'A', '80', ''], ['P9', 'Nueva', '70', 'x']], { unit: 'biomasa' });
  assert.equal(light.res.ok, false);
  assert.equal(light.unchanged, true);
  assert.equal(light.res.message, 'No se contó ningún individuo: la tabla de la pestaña 1 no cambió · 2 filas sin peso no se contaron');
});

test('maps keyed by species use own members only: "__proto__" is a species like any other', () => {
  const state = {};
  const names = ['__proto__', 'constructor', 'toString', 'hasOwnProperty'];
  for (const name of names) {
    assert.equal(I.maturityOf(state, name), null, name);
    assert.equal(traitOf(ictioStore(state).rasgos, name, 'origen'), null, name);
  }
  I.setMaturity(state, '__proto__', '60', 'es');
  I.setMaturity(state, 'constructor', '7,5', 'es');
  setTrait(state, '__proto__', 'origen', 'exotica');
  const m = state.ictio.ind.madurez;
  assert.equal(Object.getPrototypeOf(m), Object.prototype);
  assert.equal(I.maturityOf(state, '__proto__'), 60);
  assert.equal(I.maturityOf(state, 'constructor'), 7.5);
  assert.equal(({}).polluted, undefined);
  assert.deepEqual(JSON.parse(JSON.stringify(state.ictio.ind.madurez)), JSON.parse('{"__proto__": 60, "constructor": 7.5}'));
  assert.equal(traitOf(state.ictio.rasgos, '__proto__', 'origen'), 'exotica');
  assert.equal(Object.getPrototypeOf(state.ictio.rasgos), Object.prototype);
  // A stored file with such members reads them as species.
  const stored = JSON.parse('{"ictio": {"ind": {"madurez": {"__proto__": 80}}, "rasgos": {"__proto__": {"origen": "nativa"}, "a": {"origen": "marciana"}}}}');
  assert.equal(I.maturityOf(stored, '__proto__'), 80);
  assert.equal(traitOf(stored.ictio.rasgos, '__proto__', 'origen'), 'nativa');
  // A stored value that is no value of the trait reads as unset.
  assert.equal(traitOf(stored.ictio.rasgos, 'a', 'origen'), null);
  // Pasted traits for "__proto__" and "constructor".
  const pasted = {};
  const res = rasgosPaste(pasted, 'Especie\tOrigen\n__proto__\tnativa\nconstructor\texótica', new Set());
  assert.equal(res.n, 2);
  assert.equal(traitOf(pasted.ictio.rasgos, '__proto__', 'origen'), 'nativa');
  assert.equal(traitOf(pasted.ictio.rasgos, 'constructor', 'origen'), 'exotica');
  assert.equal(Object.getPrototypeOf(pasted.ictio.rasgos), Object.prototype);
  // A size at maturity that is no number above 0 removes the entry.
  I.setMaturity(state, '__proto__', '0', 'es');
  assert.equal(I.maturityOf(state, '__proto__'), null);
  assert.equal(Object.prototype.hasOwnProperty.call(m, '__proto__'), false);
  assert.equal(speciesKey(' Salmo  TRUTTA. '), 'salmo trutta');
  assert.equal(speciesKey('Ñandú  Pez'), 'nandu pez');
});
