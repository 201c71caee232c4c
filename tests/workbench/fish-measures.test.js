// Lengths and weights are kept as numbers, so a value means the same in
// every language: typed, pasted, and converted from files that kept them
// as typed.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { measureValue } from '../../workbench/fish/common.js';
import { measuresToNumbers, ictioStore } from '../../workbench/fish/store.js';
import { setIndCell, interpretRows } from '../../workbench/fish/ind.js';
import { indPaste } from '../../workbench/fish/ind-paste.js';
import { applyEffortPaste, effortText } from '../../workbench/fish/effort.js';

test('a typed length or weight is the number it reads in the language typed; other texts stay', () => {
  // [text, decimal mark, stored while typing, stored when pasted]
  const cases = [
    ['2.125', '.', 2.125, 2.125],
    ['2,125', ',', 2.125, 2.125],
    ['2.125', ',', 2125, 2125],
    [' 85 ', ',', 85, 85],
    ['1e3', '.', 1000, 1000],
    ['2,', ',', '2,', 2],
    ['s/d', ',', 's/d', 's/d'],
    ['<5', ',', '<5', '<5'],
    ['12 mm', ',', '12 mm', '12 mm'],
    ['', ',', '', ''],
  ];
  for (const [text, dec, typing, pasted] of cases) {
    assert.equal(measureValue(text, dec, true), typing, `${text} typing`);
    assert.equal(measureValue(text, dec), pasted, `${text} pasted`);
  }
  // Through the sheet: typed in English, read in Spanish.
  const state = {};
  setIndCell(state, 0, 'W', '2.125', 'en');
  setIndCell(state, 0, 'especie', 'Astyanax', 'en');
  setIndCell(state, 0, 'sitio', '2.125', 'en');
  assert.deepEqual(ictioStore(state).ind.rows[0], { sitio: '2.125', especie: 'Astyanax', L: '', W: 2.125, sexo: '', anom: '' });
  assert.equal(interpretRows(state.ictio.ind.rows, { sites: [], species: [], lang: 'es' })[0].W, 2.125);
});

test('a block pasted into the fish sheet reads its marks together', () => {
  const cases = [
    ['es', '2.125\n0.5', [2.125, 0.5]],
    ['es', '2.125\n1', [2125, 1]],
    ['es', '2,125\n0.5', [2.125, 0.5]],
    ['en', '2,125\n0,5', [2.125, 0.5]],
    ['en', '2,125\n1', [2125, 1]],
  ];
  for (const [lang, text, want] of cases) {
    const state = {};
    indPaste(state, text + '\n', 1, 4, lang);
    assert.deepEqual(state.ictio.ind.rows.map((r) => r.W), want, `${lang} ${JSON.stringify(text)}`);
  }
});

test('lengths and weights kept as typed by an earlier edition become numbers, read together in the page language', () => {
  const file = (rows) => ({ ictio: { ind: { rows: rows.map(([L, W]) => ({ sitio: 'P1', especie: 'A', L, W, sexo: '', anom: '' })) } } });
  // [language, [L, W] rows, numbers after, count, decimal mark used]
  const cases = [
    ['es', [['85', '9,5'], ['72', '2,125']], [[85, 9.5], [72, 2.125]], 4, ','],
    // Typed in English, opened in Spanish: the other points show they are decimal marks.
    ['es', [['85', '9.5'], ['72', '2.125']], [[85, 9.5], [72, 2.125]], 4, '.'],
    ['en', [['85', '9,5'], ['72', '2,125']], [[85, 9.5], [72, 2.125]], 4, ','],
    ['en', [['85', '9.5'], ['s/d', '<1']], [[85, 9.5], ['s/d', '<1']], 2, '.'],
    ['es', [[85, 9.5]], [[85, 9.5]], 0, ','],
  ];
  for (const [lang, rows, after, n, decimal] of cases) {
    const state = file(rows);
    assert.deepEqual(measuresToNumbers(state, lang), { n, decimal }, `${lang} ${JSON.stringify(rows)}`);
    assert.deepEqual(state.ictio.ind.rows.map((r) => [r.L, r.W]), after, `${lang} ${JSON.stringify(rows)}`);
  }
  assert.deepEqual(measuresToNumbers({ sites: [] }), { n: 0, decimal: ',' });
});

test('efforts pasted read their marks together, and stored ones kept as typed become numbers with the fish', () => {
  const cases = [
    ['es', [['a', '2.5'], ['b', '3.125']], { a: 2.5, b: 3.125 }],
    ['es', [['a', '2,5'], ['b', '3.125']], { a: 2.5, b: 3125 }],
    ['en', [['a', '2,5'], ['b', '3,125']], { a: 2.5, b: 3.125 }],
    ['en', [['a', '1,5 h'], ['b', 's/d']], { a: '1,5 h', b: 's/d' }],
  ];
  for (const [lang, entries, want] of cases) {
    const state = {};
    assert.equal(applyEffortPaste(state, entries, lang), 2);
    assert.deepEqual({ ...state.ictio.esf.values }, want, `${lang} ${JSON.stringify(entries)}`);
  }
  const state = { ictio: { esf: { values: { a: '2.5', b: 3 } }, ind: { rows: [{ sitio: 'P1', especie: 'A', L: '52', W: '2.125', sexo: '', anom: '' }] } } };
  assert.deepEqual(measuresToNumbers(state, 'es'), { n: 3, decimal: '.' });
  assert.deepEqual({ ...state.ictio.esf.values }, { a: 2.5, b: 3 });
  assert.equal(effortText(state, 'a', ','), '2,5');
});
