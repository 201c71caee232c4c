// The translation engine with a small dictionary of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { makeTranslator, compileDict, normKey } from '../../workbench/frame/i18n.js';

const DICT = {
  Sitio: 'Site',
  'Diversidad alfa': 'Alpha diversity',
  'Guardado a las {0}': 'Saved at {0}',
  'CPUE calculada en {#0} de {#1} sitios.': 'CPUE computed at {0} of {1} sites.',
  '{t0} en {t1}': '{0} at {1}',
  'IBI con {#0} de {#1} métricas: {2}': 'IBI with {0} of {1} metrics: {2}',
  'Se pegaron {#0} valores de esfuerzo': '{0} effort values pasted',
  'Tabla de {0} por sitio': 'Table of {0} by site',
  macroinvertebrados: 'macroinvertebrates',
  'Muy pobre': 'Very poor',
  'La tabla se copió.': 'The table was copied.',
  'Revisa   los   datos.': 'Check the data.',
  'Valor {1} antes que {0}': 'Value {0} after {1}',
  'Índices bióticos': 'Biotic indices',
  'Exportar a Excel': 'Export to Excel',
  'Promedio {0}. Se usaron {#1} sitios.': 'Mean {0}. {1} sites were used.',
};

test('exact entries, patterns and recursion', () => {
  const T = makeTranslator('en', DICT);
  const cases = [
    ['Sitio', 'Site'],
    ['  Diversidad alfa \n', '  Alpha diversity \n'],                        // white space around kept
    ['Diversidad\n   alfa', 'Alpha diversity'],                                // runs of white space are one blank
    ['Guardado a las 10:42', 'Saved at 10:42'],                               // {n}: any text
    ['CPUE calculada en 3 de 5 sitios.', 'CPUE computed at 3 of 5 sites.'],    // {#n}: numbers
    ['CPUE calculada en 1.234,5 de −12 sitios.', 'CPUE computed at 1.234,5 of −12 sites.'], // a number captured whole
    ['Sitio en Diversidad alfa', 'Site at Alpha diversity'],                    // {tn} with recursion in both
    ['Baetis en Río Lujan norte', 'Baetis at Río Lujan norte'],                // short names, untranslated inside
    ['Tabla de macroinvertebrados por sitio', 'Table of macroinvertebrates by site'],
    ['IBI con 7 de 12 métricas: Muy pobre', 'IBI with 7 of 12 metrics: Very poor'],
    ['Valor b antes que a', 'Value a after b'],                                // placeholders in another order
    ['Sitio:', 'Site:'],                                                        // the ":" rule
    ['Diversidad alfa · Índices bióticos', 'Alpha diversity · Biotic indices'], // separators
    ['Sitio · Astyanax sp.', 'Site · Astyanax sp.'],                           // half translated still counts
    ['Exportar a Excel; Sitio: Muy pobre', 'Export to Excel; Site: Very poor'],
    ['Revisa los datos.', 'Check the data.'],                                  // keys are normalised too
  ];
  for (const [es, en] of cases) assert.equal(T.tr(es), en, es);
});

test('sentences: a text of two with only one known', () => {
  const T = makeTranslator('en', DICT);
  assert.equal(T.tr('Esto no se conoce. La tabla se copió.'), 'Esto no se conoce. The table was copied.');
  assert.equal(T.tr('La tabla se copió. ¿Y ahora qué?'), 'The table was copied. ¿Y ahora qué?');
  // A single-sentence pattern does not swallow a text of two sentences...
  assert.equal(T.tr('Guardado a las 10:42. La tabla se copió.'), 'Saved at 10:42. The table was copied.');
  // ...but a pattern that spans two sentences matches it whole.
  assert.equal(T.tr('Promedio 4,5. Se usaron 3 sitios.'), 'Mean 4,5. 3 sites were used.');
});

test('what is left alone', () => {
  const T = makeTranslator('en', DICT);
  for (const text of ['Astyanax sp.', '  Astyanax   sp.  ', '12,5 %', '1.234,5', '—', '', '   ', 'P-01 · 3']) {
    assert.equal(T.tr(text), text, JSON.stringify(text));
  }
  assert.deepEqual([...T.miss], ['Astyanax sp.', 'P-01 · 3'], 'texts without letters are never looked up');
  assert.equal(T.tr(null), null);
  const es = makeTranslator('es', DICT);
  assert.equal(es.tr('Diversidad alfa'), 'Diversidad alfa');
  assert.equal(es.trCells('Sitio\tx'), 'Sitio\tx');
});

test('cells of a copied table', () => {
  const T = makeTranslator('pt', { Sitio: 'Sítio', 'Muy pobre': 'Muito pobre' });
  assert.equal(T.trCells('Sitio\tH\nP1\tMuy pobre\n'), 'Sítio\tH\nP1\tMuito pobre\n');
});

test('memo and miss set are capped', () => {
  const T = makeTranslator('en', DICT);
  for (let i = 0; i < 2100; i++) T.tr('Taxón desconocido número ' + 'abcdefghij'[i % 10] + i);
  assert.equal(T.miss.size, 2000);
  // Past the memo's cap texts are still translated.
  for (let i = 0; i < 20000; i++) T.tr('Otro texto ' + i);
  assert.equal(T.tr('Guardado a las 23:59'), 'Saved at 23:59');
  assert.equal(T.tr('Diversidad alfa'), 'Alpha diversity');
});

test('compiled tables: exact and patterns apart, longest literal first', () => {
  const { exact, patterns } = compileDict({ 'A {0}': 'x', 'Largo literal {0} fin': 'y', Solo: 'z', 'B  {#0}': 'w' });
  assert.deepEqual([...exact.keys()], ['Solo']);
  assert.deepEqual(patterns.map((p) => p.key), ['Largo literal {0} fin', 'A {0}', 'B {#0}']);
  assert.equal(normKey('  a \n\t b '), 'a b');
  // {tn} takes one to three words without separators.
  const T = makeTranslator('en', { '{t0} en {t1}': '{0} at {1}' });
  assert.equal(T.tr('uno dos tres en x'), 'uno dos tres at x');
  assert.equal(T.tr('uno dos tres cuatro en x'), 'uno dos tres cuatro en x');
  // A short name holds no ":"; the text is then split at ": " instead.
  assert.equal(T.tr('a: b en x'), 'a: b at x');
});
