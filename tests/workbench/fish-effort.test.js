// The fish record's repair, effort and CPUE: reading typed effort, CPUE per
// site and per species with its decimals, pasted effort (keyed and by
// position), "any effort" and the CPUE variable under each measure.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { ictioStore } from '../../workbench/fish/store.js';
import * as E from '../../workbench/fish/effort.js';
import { makeFormat } from '../../workbench/frame/format.js';
import { fishState, tblOf, siteId } from './fish-helpers.js';
import { fishNum } from '../../workbench/fish/common.js';
import { readNumber, decimalOf } from '../../workbench/frame/numeric.js';

const es = makeFormat('es');

test('the fish record is repaired in place on access, whatever kind its members are', () => {
  const CASES = [
    ['missing', {}],
    ['not a record', { ictio: 'x' }],
    ['a list', { ictio: [1, 2] }],
    ['members of other kinds', { ictio: { esf: 3, ind: [], rasgos: 'a', ibi: null } }],
    ['sub-members of other kinds', {
      ictio: { esf: { values: [1], unidad: { a: 1 } }, ind: { rows: {}, lu: '', lt: 7, madurez: 'x' }, rasgos: {}, ibi: { metrics: 5, cortes: [90, 75, 60] } },
    }],
    ['null sub-members', { ictio: { esf: { values: null }, ind: { rows: null, madurez: null }, ibi: { metrics: null, cortes: null } } }],
    ['cortes with a text', { ictio: { ibi: { cortes: [90, '75', 60, 45] } } }],
    ['cortes with NaN', { ictio: { ibi: { cortes: [90, NaN, 60, 45] } } }],
  ];
  for (const [what, state] of CASES) {
    const ic = ictioStore(state);
    assert.equal(state.ictio, ic, what);
    assert.deepEqual(ic.esf.values, {}, what);
    assert.ok(ic.esf.unidad === undefined || typeof ic.esf.unidad === 'string', what);
    assert.deepEqual(ic.ind.rows, [], what);
    assert.equal(ic.ind.lu, 'mm', what);
    assert.equal(ic.ind.lt, 'LT', what);
    assert.deepEqual(ic.ind.madurez, {}, what);
    assert.deepEqual(ic.rasgos, {}, what);
    assert.deepEqual(ic.ibi.metrics, {}, what);
    assert.deepEqual(ic.ibi.cortes, [90, 75, 60, 45], what);
    // The first edits after a repair work.
    E.setEffort(state, 's1', ' 2,5 ');
    assert.equal(E.effortText(state, 's1'), '2,5', what);
  }
});

test('the repair keeps what is well-formed and makes each fish row six fields: texts, and numbers for length and weight', () => {
  const state = {
    ictio: {
      esf: { values: { a: '3' }, unidad: 'horas-red' },
      ind: {
        rows: [
          { sitio: 'P1', especie: 'Astyanax', L: '85', W: '9,5', sexo: 'M', anom: '', nota: 'kept' },
          { sitio: 'P2', especie: 'Jenynsia', L: 52.125, W: 2, sexo: null },
          ['P3', 'Bryconamericus', '70', '', 'H', 'no'],
          'garbage',
          null,
        ],
        lu: 'cm', lt: 'LS', madurez: { astyanax: 60 },
      },
      rasgos: { astyanax: { origen: 'nativa' } },
      ibi: { metrics: { S: { on: true, t5: 7, t3: 4 } }, cortes: [80, 70, 50, 30] },
    },
  };
  const ic = ictioStore(state);
  assert.deepEqual(ic.esf, { values: { a: '3' }, unidad: 'horas-red' });
  assert.equal(ic.ind.lu, 'cm');
  assert.equal(ic.ind.lt, 'LS');
  assert.deepEqual(ic.ind.madurez, { astyanax: 60 });
  assert.deepEqual(ic.rasgos, { astyanax: { origen: 'nativa' } });
  assert.deepEqual(ic.ibi, { metrics: { S: { on: true, t5: 7, t3: 4 } }, cortes: [80, 70, 50, 30] });
  const [a, b, c, d, e] = ic.ind.rows;
  assert.deepEqual(a, { sitio: 'P1', especie: 'Astyanax', L: '85', W: '9,5', sexo: 'M', anom: '', nota: 'kept' });
  // A length or weight stored as a number stays one: it means the same in
  // every language.
  assert.deepEqual(b, { sitio: 'P2', especie: 'Jenynsia', L: 52.125, W: 2, sexo: '', anom: '' });
  assert.deepEqual(c, { sitio: 'P3', especie: 'Bryconamericus', L: '70', W: '', sexo: 'H', anom: 'no' });
  for (const r of [d, e]) assert.deepEqual(r, { sitio: '', especie: '', L: '', W: '', sexo: '', anom: '' });
  // A row of another kind added to the same list, or a new list, is
  // repaired at the next access as well.
  ic.ind.rows.push(7);
  assert.deepEqual(ictioStore(state).ind.rows[5], { sitio: '', especie: '', L: '', W: '', sexo: '', anom: '' });
  state.ictio.ind.rows = [{ sitio: 'P1', L: 12 }];
  assert.deepEqual(ictioStore(state).ind.rows, [{ sitio: 'P1', especie: '', L: 12, W: '', sexo: '', anom: '' }]);
  // Numbers anywhere else are written as texts that read back the same.
  state.ictio.ind.rows = [{ sitio: 7, especie: 'A', L: Infinity, W: '', sexo: 1.125, anom: '' }];
  assert.deepEqual(ictioStore(state).ind.rows, [{ sitio: '7', especie: 'A', L: '', W: '', sexo: '1.1250', anom: '' }]);
});

test('effort typed in a language: a number above 0 counts in every language, anything else leaves the site without CPUE and marks the cell', () => {
  // text, lang, effort (null: none), marked
  const CASES = [
    ['0', 'es', null, true],
    ['-3', 'es', null, true],
    ['<5', 'es', null, true],
    ['abc', 'es', null, true],
    ['', 'es', null, false],
    ['  ', 'es', null, false],
    ['2,5', 'es', 2.5, false],
    ['2,5', 'pt', 2.5, false],
    ['2.5', 'en', 2.5, false],
    ['2.125', 'en', 2.125, false],
    ['2.125', 'es', 2125, false],
    ['1,5 h', 'es', 1.5, false],
    ['s/d', 'es', null, true],
  ];
  for (const [text, lang, want, marked] of CASES) {
    const state = fishState({ sites: [['P1']] });
    E.setEffort(state, 's0', text, { lang });
    assert.equal(E.effortOf(state, 's0', lang), want, `${text} ${lang}`);
    // A number is kept as one: it reads the same in the other languages.
    if (/^[\d.,]+$/.test(text) && want !== null)
      for (const other of ['es', 'en', 'pt']) assert.equal(E.effortOf(state, 's0', other), want, `${text} ${lang} → ${other}`);
    assert.equal(E.effortInvalid(text, lang), marked, `${text} ${lang} mark`);
    // An empty text removes the entry.
    assert.equal('s0' in state.ictio.esf.values, text.trim() !== '', `${text} stored`);
  }
});

test('CPUE per site and per species, and the decimals it is shown with', () => {
  const state = fishState({
    sites: [['P1', 'Arroyo'], ['P2'], ['P3'], ['', ''], ['P5', '', 'no_relevado']],
    species: [['A', { P1: 6, P2: 200, P3: 3, P5: 9 }], ['B', { P1: 4, P2: 50 }], ['', { P1: 1 }]],
  });
  // A count kept for a site that is gone, and one stored as text.
  state.species[0].counts.gone = 7;
  state.species[1].counts[siteId(state, 'P3')] = '2';
  E.setEffort(state, siteId(state, 'P1'), '2,5');
  E.setEffort(state, siteId(state, 'P2'), '2');
  E.setEffort(state, siteId(state, 'P3'), 'abc');
  const tbl = tblOf(state);
  const { rows, k, n } = E.effortRows(tbl);
  // The site without code and name and the site outside the analysis get no row.
  assert.deepEqual(rows.map((r) => r.site.code), ['P1', 'P2', 'P3']);
  assert.equal(k, 2);
  assert.equal(n, 3);
  // N counts every taxon in view, also the one without a name.
  assert.deepEqual(rows.map((r) => [r.N, r.cpue, r.invalid]), [[11, 4.4, false], [250, 125, false], [5, null, true]]);
  // N of every site in one pass: the site outside the analysis counts 0, the
  // site that is gone is not there.
  assert.deepEqual([...E.siteTotals(state.sites, state.species, tbl.cellVal).values()], [11, 250, 5, 0, 0]);
  assert.deepEqual([...E.siteCpue(tbl)], [[siteId(state, 'P1'), 4.4], [siteId(state, 'P2'), 125]]);
  // 10 / 2.5 and 250 / 2 as the card shows them.
  for (const [v, text] of [[10 / 2.5, '4,000'], [250 / 2, '125,0'], [12.5, '12,50'], [99.999, '100,00'], [0.0004, '0,000']]) {
    assert.equal(es.fmt(v, E.cpueDecimals(v)), text, String(v));
  }
  const sp = E.speciesCpue(tbl);
  assert.deepEqual(sp.sites.map((s) => s.code), ['P1', 'P2']);
  assert.deepEqual(sp.rows.map((r) => [r.name, r.cpue]), [['A', [2.4, 100]], ['B', [1.6, 25]]]);
  assert.match(E.effortFooter(k, n), /^CPUE calculada en 2 de 3 sitios\. .* La CPUE por sitio queda disponible/);
  assert.equal(E.effortFooter(0, 3), E.TXT_FOOT_NONE);
  assert.equal(E.effortFooter(0, 0), '');
});

test('pasted effort: keyed by code or name anywhere in the table, else by position from the focused row', () => {
  const table = () =>
    fishState({ sites: [['P1', 'Puente'], ['P2', 'Dique'], ['P3', 'Vado'], ['P4', 'Junta'], ['OUT', 'Afuera', 'no_relevado'], ['P6', 'p1']] });
  // text, focused row, mode, { code: stored text }
  const CASES = [
    ['codes in another order', 'P3\t4\nP1\t2,5\np2\t1\n', 0, 'keyed', { P3: '4', P1: '2,5', P2: '1' }],
    ['names, white space and case ignored', ' dique \t3\nVADO\t6\n', 0, 'keyed', { P2: '3', P3: '6' }],
    // "p1" is P1's code; P6's name "p1" never wins over a code.
    ['a code before a name', 'p1\t7\nJunta\t8\n', 0, 'keyed', { P1: '7', P4: '8' }],
    ['a site outside the analysis', 'OUT\t5\nP1\t2\n', 0, 'keyed', { OUT: '5', P1: '2' }],
    ['empty cells and unknown names skipped', 'P1\t\nP2\t3\nZZ\t9\nP3\t 4 \n', 0, 'keyed', { P2: '3', P3: '4' }],
    // 2 of 5 lines name a site: fewer than 5 ÷ 2, so the lines go by position.
    ['too few named lines', 'P1\t1\nP2\t2\nx\t3\ny\t4\nz\t5', 0, 'positional', { P1: 'P1', P2: 'P2', P3: 'x', P4: 'y', P6: 'z' }],
    ['one column from the focused row', '1\n2\n', 1, 'positional', { P2: '1', P3: '2' }],
    ['more lines than sites below', '1\n2\n3\n4\n5\n6\n7', 2, 'positional', { P3: '1', P4: '2', P6: '3' }],
    ['empty cells skipped by position', '1\n\n3', 0, 'positional', { P1: '1', P3: '3' }],
    ['a single line with a tab, named', 'P4\t9', 0, 'keyed', { P4: '9' }],
  ];
  for (const [what, text, from, mode, want] of CASES) {
    const state = table();
    E.setEffort(state, siteId(state, 'P2'), 'old');
    const rows = E.effortSites(tblOf(state).active);
    const res = E.effortPaste(text, { sites: state.sites, rows, from });
    assert.equal(res.mode, mode, what);
    const n = E.applyEffortPaste(state, res.entries);
    assert.equal(n, Object.keys(want).length, `${what}: count`);
    const got = {};
    for (const s of state.sites) {
      const t = E.effortText(state, s.id);
      if (t !== '' && !(s.code === 'P2' && t === 'old')) got[s.code] = t;
    }
    assert.deepEqual(got, want, what);
  }
  // Text without a tab or a line break is no block; a trailing line break alone is not one.
  for (const t of ['3', '3\n', '3\r\n']) assert.equal(E.effortPaste(t, { sites: [], rows: [], from: 0 }), null, JSON.stringify(t));
});

test('"any effort" and the CPUE variable under each measure; clearing keeps the unit', () => {
  const state = fishState({ sites: [['P1'], ['P2'], ['OUT', '', 'no_relevado']], species: [['A', { P1: 4, P2: 2 }]] });
  // An effort stored only for a site outside the analysis still counts.
  E.setEffort(state, siteId(state, 'OUT'), '3');
  // measure, ictio, any effort
  const CASES = [
    ['individuos', true, true],
    ['biomasa', true, true],
    ['cpue', true, false],
    ['individuos', false, false],
  ];
  for (const [unit, ictio, any] of CASES) {
    state.unit = unit;
    const tbl = tblOf(state, { ictio });
    assert.equal(E.anyEffort(tbl), any, `${unit} ${ictio}`);
    const v = E.cpueVar(tbl, unit === 'biomasa' ? 'Biomasa' : undefined);
    assert.equal(v !== null, any, `${unit} ${ictio} variable`);
  }
  state.unit = 'biomasa';
  assert.deepEqual(E.cpueVar(tblOf(state), 'Biomasa'), { k: 'CPUE', label: 'CPUE (biomasa por unidad de esfuerzo)', sym: 'CPUE', d: 2 });
  E.setEffortUnit(state, ' horas-red ');
  state.unit = 'individuos';
  assert.equal(E.cpueVar(tblOf(state)).label, 'CPUE (abundancia por horas-red)');
  // Switching to cpue and back leaves the stored effort as it was.
  state.unit = 'cpue';
  assert.equal(E.siteCpue(tblOf(state)).size, 0);
  state.unit = 'individuos';
  assert.equal(E.effortText(state, siteId(state, 'OUT')), '3');
  // Entries of sites no longer in the table do not count.
  const gone = fishState({ sites: [['P1']] });
  gone.ictio = { esf: { values: { removed: '4' } } };
  assert.equal(E.anyEffort(tblOf(gone)), false);
  E.clearEffort(state);
  assert.deepEqual(state.ictio.esf, { values: {}, unidad: 'horas-red' });
  assert.equal(E.anyEffort(tblOf(state)), false);
});

test('typed numbers of the fish modules read as the shared reader reads them, in each language', () => {
  const cases = [
    // text, Spanish and Portuguese, English
    ['52', 52, 52],
    ['52,3', 52.3, 52.3],
    ['0,5', 0.5, 0.5],
    ['007', 7, 7],
    ['1,250', 1.25, 1250],
    ['1.250', 1250, 1.25],
    ['2.125', 2125, 2.125],
    ['12.5', 12.5, 12.5],
    [' 3 ', 3, 3],
    ['2,5 h', 2.5, 2.5],
    ['<5', null, null],
    ['s/d', null, null],
    ['-3', -3, -3],
  ];
  for (const [text, comma, point] of cases) {
    for (const [lang, want] of [['es', comma], ['pt', comma], ['en', point]]) {
      assert.equal(fishNum(text, lang), want, `${text} in ${lang}`);
      if (want !== null) assert.equal(readNumber(text.trim(), decimalOf(lang)), want, `${text} in ${lang}, shared reader`);
    }
  }
});
