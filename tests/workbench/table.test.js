// The taxa-by-site sheet without its page: number reading, recognition of a
// pasted table, replacement, cells, clearing, removal, normalisation, totals.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { CONFIGS, derive } from '../../workbench/frame/config.js';
import { makeIdGen } from '../../workbench/frame/state.js';
import {
  parseNum, parseSimple, applySimple, pasteMessage, cornerOf, keepExtras, normalizeSimpleInPlace,
  setGridCell, splitBlock, pastesAsText, replacesTable, ghostBlank, pasteBlock, clearTable, removeRow,
  removeColumn, totals, codeKey, isSummaryHeader, attrsOf, transposeTable, gearOf,
} from '../../workbench/entry/table.js';

const tsv = (...rows) => rows.map((r) => r.join('\t')).join('\n');

// A configuration with what the sheet's functions take from it.
function cfg(id, G = CONFIGS[id]) {
  const D = derive(G);
  const view = D.initialView;
  return { G, D, view, attrs: attrsOf(G, D, view) };
}
const parse = (id, text, lang = 'es') => parseSimple(text, { ...cfg(id), lang });
// The state members the features of the workbenches keep beside the table
// (their registered extraKeys), as the page hands them on.
const CARRIED = ['fq', 'bio', 'ibd', 'fito', 'tax', 'taxref', 'ref', 'omniFijo', 'ambi'];

// Phytoplankton and zooplankton as two subgroups of one workbench: the
// merging of sites and the removal of columns differ only with two.
const TWO = {
  ...CONFIGS.fitoplancton,
  subgroups: [
    { id: 'fito', label: 'Fitoplancton', pl: 'fitoplancton', one: 'Taxón', attrs: [] },
    { id: 'zoo', label: 'Zooplancton', pl: 'zooplancton', one: 'Taxón', attrs: [] },
  ],
};

test('number reading in the three languages', () => {
  // text, es, en, pt
  const cases = [
    // In English the point is the decimal mark and only comma groups are thousands.
    ['1.234', 1234, 1.234, 1234],
    ['1.234,5', 1234.5, 1.234, 1234.5],
    ['1.234.567', 1234567, 1.234, 1234567],
    ['1,5', 1.5, 1.5, 1.5],
    ['0,25', 0.25, 0.25, 0.25],
    ['1,234', 1.234, 1234, 1.234],
    ['1,234,567', 1.234, 1234567, 1.234],
    ['1,234.5', 1.234, 1234.5, 1.234],
    ['1.23', 1.23, 1.23, 1.23],
    ['0.500', 0.5, 0.5, 0.5],
    ['1 234', 1234, 1234, 1234],
    ['12 ind', 12, 12, 12],
    ['30%', 30, 30, 30],
    ['7 ind/L', 7, 7, 7],
    ['  42  ', 42, 42, 42],
    ['-3', 0, 0, 0],
    ['0', 0, 0, 0],
    ['<0,01', 0, 0, 0],
    ['abc', 0, 0, 0],
    ['n/a', 0, 0, 0],
    ...['x', 'X', 'presente', 'Present', 'presença', 'p'].map((t) => [t, 1, 1, 1]),
    ...['-', '—', 's/d', 'SD', 'na', '', '   '].map((t) => [t, 0, 0, 0]),
  ];
  for (const [text, es, en, pt] of cases)
    assert.deepEqual([parseNum(text, 'es'), parseNum(text, 'en'), parseNum(text, 'pt')], [es, en, pt], JSON.stringify(text));
  assert.equal(parseNum(undefined), 0);
  assert.equal(parseNum('1,234'), 1.234, 'Spanish unless told');
});

test('pasted blocks: lines, cells, wide, and when a paste stays in the cell', () => {
  assert.deepEqual(splitBlock('a\tb\r\nc\td\r\n'), { rows: [['a', 'b'], ['c', 'd']], wide: true });
  assert.deepEqual(splitBlock('a\nb\n\n'), { rows: [['a'], ['b']], wide: false });
  assert.deepEqual(splitBlock('\tx'), { rows: [['', 'x']], wide: true });
  const asText = [['abc', true], ['abc\n', true], ['abc\r\n', true], ['a b', true], ['abc\n\n', false], ['a\tb', false], ['a\nb', false]];
  for (const [t, want] of asText) assert.equal(pastesAsText(t), want, JSON.stringify(t));
  const table = splitBlock('Taxón\tP1\nBaetis\t3');
  assert.equal(replacesTable(table, 0, 0), true);
  assert.equal(replacesTable(table, 0, 1), false, 'only at A1');
  assert.equal(replacesTable(splitBlock('Taxón\tP1\tP2'), 0, 0), false, 'one line');
  assert.equal(replacesTable(splitBlock('Taxón\nBaetis'), 0, 0), false, 'one column');
});

test('recognition: the four errors', () => {
  const cases = [
    ['zooplancton', 'Taxón P1 P2\nDaphnia 3 4', 'No se reconocen columnas. Copia las celdas directamente desde Excel (van separadas por tabulaciones).'],
    ['zooplancton', 'Título\t\n\t\t\nDaphnia\t\n', 'Falta la fila de sitios: desde la segunda columna, un código o nombre por sitio.'],
    ['zooplancton', tsv(['Taxón', 'Total', 'Riqueza', ''], ['Daphnia', '3', '1', '']), 'La primera fila no tiene sitios: desde la segunda columna tiene que haber un código o nombre por sitio.'],
    ['fitobentos', tsv(['Taxón', 'Código'], ['Navicula', 'NAVI']), 'La primera fila no tiene sitios: desde la segunda columna tiene que haber un código o nombre por sitio.'],
    ['zooplancton', tsv(['Taxón', 'P1', 'P2'], ['TOTAL', '4', '5'], ['', '3', '']), 'Debajo de la fila de sitios no hay filas con taxones: el nombre va en la primera columna.'],
    ['peces', tsv(['Especie', 'P1'], ['Riqueza', '4']), 'Debajo de la fila de sitios no hay filas con especies: el nombre va en la primera columna.'],
    // The header line alone: no rows at all, so no empty first column either.
    ['zooplancton', 'Taxón\tP1\tP2\n', 'Debajo de la fila de sitios no hay filas con taxones: el nombre va en la primera columna.'],
  ];
  for (const [id, text, error] of cases) assert.deepEqual(parse(id, text), { error }, text);
});

test('recognition: a Total column and a TOTAL row are not data', () => {
  const text = tsv(['Taxón', 'P1', 'P2', 'Total'], ['Daphnia', '3', '5', '8'], ['Bosmina', '7', '7', '14'], ['TOTAL', '10', '12', '22']);
  const rec = parse('zooplancton', text);
  assert.deepEqual(rec.sites, ['P1', 'P2']);
  assert.deepEqual(rec.siteCols, [1, 2]);
  assert.deepEqual(rec.taxa, [
    { name: 'Daphnia', counts: { 1: 3, 2: 5 }, attrs: {} },
    { name: 'Bosmina', counts: { 1: 7, 2: 7 }, attrs: {} },
  ]);
  assert.deepEqual(rec.skipped, ['Total']);
  assert.equal(rec.nameHead, 'Taxón');
  assert.equal(pasteMessage(rec, cfg('zooplancton')), 'Tabla pegada: 2 taxones y 2 sitios · no se tomó la columna «Total» (no son sitios)');
});

test('summary headers', () => {
  const yes = [
    'Total', 'SUMA', 'Soma', 'Sum', 'sum  of counts', 'Riqueza', 'Abundancia relativa', 'Cobertura total', 'Porcentaje',
    'Proporción', 'Frecuencia', 'Frequência', 'Densidad relativa', 'Promedio', 'Media', 'Mediana', 'Média', 'Mean', 'Average',
    'Desv. est.', 'STD', 'N', 'sd', 'S.D.', 's.d', 'sd.', 'N total', 'P1 (%)', 'P1 %', 'Familia', 'Orden', 'Class',
  ];
  const no = ['Summer', 'Sumidero', 'Meander', 'P1', 'NT', 'Ns', 'Medio', 'S1', 'Sda', 'SDS', '%P1', 'Río Total'];
  for (const h of yes) assert.equal(isSummaryHeader(h), true, h);
  for (const h of no) assert.equal(isSummaryHeader(h), false, h);

  // Named back to the user except the rank and family headers.
  const rec = parse('zooplancton', tsv(['Taxón', 'P1', 'Total', 'Familia', 'Media', 'Orden', 'Desv. est.'], ['Daphnia', '1', '1', 'Daphniidae', '1', 'Cladocera', '0']));
  assert.deepEqual(rec.sites, ['P1']);
  assert.deepEqual(rec.skipped, ['Total', 'Media', 'Desv. est.']);
  assert.equal(rec.badCells, 0, 'cells of columns that are not sites are not read');
  assert.equal(pasteMessage(rec, cfg('zooplancton')),
    'Tabla pegada: 1 taxones y 1 sitios · no se tomaron las columnas «Total», «Media» y «Desv. est.» (no son sitios)');
});

test('recognition: repeated names, rows without a name, cells that are not numbers', () => {
  const text = tsv(
    ['Taxón', 'P1', 'P2', 'Total'],
    ['  Baetis   sp. ', '3', 'zz', '3'],
    ['Hydra', '1', '1', '2'],
    ['baetis  sp.', '2', '4', '6'],
    ['', '4', '', '4'],
    ['', '-', 's/d', '0'],
  );
  const rec = parse('zooplancton', text);
  assert.deepEqual(rec.taxa.map((t) => [t.name, t.counts]), [['Baetis sp.', { 1: 5, 2: 4 }], ['Hydra', { 1: 1, 2: 1 }]]);
  assert.deepEqual([rec.merged, rec.noName, rec.badCells], [1, 1, 1]);
  assert.equal(
    pasteMessage(rec, cfg('zooplancton')),
    'Tabla pegada: 2 taxones y 2 sitios · 1 nombres repetidos sumados · 1 fila sin nombre no se cargó · 1 celda no numérica tomada como 0 · no se tomó la columna «Total» (no son sitios)',
  );

  // Marks, blanks and numbers out of reach are quiet; words are reported.
  const marks = parse('zooplancton', tsv(
    ['Taxón', 'A', 'B', 'C', 'D'],
    ['T1', 'x', 'presente', '-', 's/d'],
    ['T2', '', 'abc', '<0,01', 'N/A'],
    ['T3', 'P', '—', 'na', 'foo'],
    ['T4', 'Presença', 'presenca', 'SD', '2,5'],
  ));
  assert.deepEqual(marks.taxa.map((t) => t.counts), [{ 1: 1, 2: 1 }, {}, { 1: 1 }, { 1: 1, 2: 1, 4: 2.5 }]);
  // "<0,01" counts as 0 too, and is reported with the words.
  assert.equal(marks.badCells, 3);
  assert.equal(pasteMessage(marks, cfg('zooplancton')), 'Tabla pegada: 4 taxones y 4 sitios · 3 celdas no numéricas tomadas como 0');

  // Plural warnings; the language decides the thousands comma.
  const rec2 = { taxa: [{}, {}, {}], sites: ['a'], merged: 2, noName: 3, badCells: 4, skipped: ['a', 'b'], attrCols: {} };
  assert.equal(
    pasteMessage(rec2, cfg('zooplancton')),
    'Tabla pegada: 3 taxones y 1 sitios · 2 nombres repetidos sumados · 3 filas sin nombre no se cargaron · 4 celdas no numéricas tomadas como 0 · no se tomaron las columnas «a» y «b» (no son sitios)',
  );
});

test('recognition: separators, title lines and the language', () => {
  const semi = 'Taxón;P1;P2\nDaphnia;3;1,5\nBosmina;;1,234';
  assert.deepEqual(parse('zooplancton', semi).taxa.map((t) => t.counts), [{ 1: 3, 2: 1.5 }, { 2: 1.234 }]);
  // In English the decimal comma of 1,5 tells how 1,234 is meant.
  assert.deepEqual(parse('zooplancton', semi, 'en').taxa.map((t) => t.counts), [{ 1: 3, 2: 1.5 }, { 2: 1.234 }]);
  assert.deepEqual(parse('zooplancton', 'Taxón;P1\nBosmina;1,234', 'en').taxa.map((t) => t.counts), [{ 1: 1234 }]);
  // A title line without a semicolon does not hide the semicolons below it.
  assert.deepEqual(parse('zooplancton', 'Campaña 2024\nTaxón;P1\nDaphnia;3').taxa, [{ name: 'Daphnia', counts: { 1: 3 }, attrs: {} }]);

  const titled = 'Campaña marzo 2024\r\n\r\nRío Grande\t\t\r\nTaxón\tP1\tP2\r\nDaphnia\t3\t1,5\r\n';
  const rec = parse('zooplancton', titled);
  assert.deepEqual(rec.sites, ['P1', 'P2']);
  assert.deepEqual(rec.taxa.map((t) => t.name), ['Daphnia']);
  assert.equal(cornerOf(rec, titled), 'Taxón');
  const blankCorner = tsv(['', 'P1'], ['Daphnia', '3']);
  assert.equal(cornerOf(parse('zooplancton', blankCorner), blankCorner), '');
});

test('recognition: name and attribute columns by workbench', () => {
  // workbench, header, [nameCol, attrCols, sites]
  const cases = [
    ['macro', ['Orden', 'Familia', 'S1'], [1, {}, ['S1']]],
    ['macro', ['Familia', 'Género', 'S1'], [1, { familia: 0 }, ['S1']]],
    ['macro', ['Orden', 'Familia', 'Género', 'S1'], [2, { familia: 1 }, ['S1']]],
    ['macro', ['Clase', '', 'Familia', 'Especie', 'S1'], [3, { familia: 2 }, ['S1']]],
    ['macro', ['Taxón', 'Familia', 'Código', 'S1'], [0, { familia: 1 }, ['S1']]],
    ['macro', ['Familia', 'S1', 'S2'], [0, {}, ['S1', 'S2']]],
    ['macro', ['Código', 'Orden', 'Familia', 'S1'], [0, { familia: 2 }, ['S1']]],
    ['zooplancton', ['Orden', 'Familia', 'S1'], [0, {}, ['S1']]],
    ['zooplancton', ['Taxón', 'Código', 'Grupo', 'P1'], [0, {}, ['Código', 'Grupo', 'P1']]],
    ['fitoplancton', ['Grupo', 'Taxón', 'P1'], [1, { grupo: 0 }, ['P1']]],
    ['fitoplancton', ['Group', 'Species', 'P1'], [1, { grupo: 0 }, ['P1']]],
    ['fitoplancton', ['Taxón', 'Grupo', 'P1'], [0, { grupo: 1 }, ['P1']]],
    ['fitoplancton', ['Grupo', 'P1', 'P2'], [0, {}, ['P1', 'P2']]],
    ['fitoplancton', ['Taxón', 'P1', 'Group', 'Omnidia', 'Cód.', 'P2'], [0, { grupo: 2 }, ['P1', 'P2']]],
    ['fitobentos', ['Taxón', 'Código', 'Grupo', 'P1'], [0, {}, ['P1']]],
  ];
  for (const [id, head, want] of cases) {
    const rec = parse(id, tsv(head, ['t', ...head.slice(1).map(() => '1')]));
    assert.deepEqual([rec.nameCol, rec.attrCols, rec.sites], want, `${id}: ${head.join(' | ')}`);
  }
});

test('macroinvertebrates: Orden, Familia makes the family the name', () => {
  const text = tsv(['Orden', 'Familia', 'S1', 'S2'], ['Ephemeroptera', 'Baetidae', '4', '2'], ['Oligochaeta', '', '7', ''], ['Diptera', 'Chironomidae', '1', '9']);
  const rec = parse('macro', text);
  assert.equal(rec.famAsName, true);
  assert.deepEqual(rec.taxa, [
    { name: 'Baetidae', counts: { 2: 4, 3: 2 }, attrs: {} },
    { name: 'Oligochaeta', counts: { 2: 7 }, attrs: {} },
    { name: 'Chironomidae', counts: { 2: 1, 3: 9 }, attrs: {} },
  ]);
  assert.equal(cornerOf(rec, text), 'Familia');
  assert.equal(pasteMessage(rec, cfg('macro')), 'Tabla pegada: 3 taxones y 2 sitios');
});

test('macroinvertebrates: Familia, Género takes the name from the genus', () => {
  const rec = parse('macro', tsv(['Familia', 'Género', 'S1'], ['Baetidae', 'Baetis', '3'], ['Leptophlebiidae', 'Thraulodes', '2'], ['Elmidae', '', '1']));
  assert.deepEqual(rec.taxa.map((t) => [t.name, t.attrs]), [
    ['Baetis', { familia: 'Baetidae' }],
    ['Thraulodes', { familia: 'Leptophlebiidae' }],
    ['Elmidae', { familia: 'Elmidae' }],
  ]);
  assert.equal(pasteMessage(rec, cfg('macro')), 'Tabla pegada: 3 taxones y 1 sitios, con la columna Familia');
});

test('phytoplankton: Grupo, Taxón takes the group from the first column', () => {
  const text = tsv(
    ['Grupo', 'Taxón', 'P1'],
    ['Cianobacterias', 'Microcystis', '10'],
    ['', 'Navicula', '5'],
    ['Diatomeas pennadas', 'navicula', '1'],
    ['Otro', 'NAVICULA', '2'],
  );
  const rec = parse('fitoplancton', text);
  assert.deepEqual(rec.taxa, [
    { name: 'Microcystis', counts: { 2: 10 }, attrs: { grupo: 'Cianobacterias' } },
    { name: 'Navicula', counts: { 2: 8 }, attrs: { grupo: 'Diatomeas pennadas' } },
  ]);
  assert.equal(
    pasteMessage(rec, cfg('fitoplancton')),
    'Tabla pegada en la tabla de fitoplancton: 2 taxones y 1 sitios, con la columna Grupo · 2 nombres repetidos sumados',
  );
});

test('replacement: sites reused by code keep their id, record and per-site data', () => {
  const { G, D, view } = cfg('macro');
  const state = {
    sites: [
      { id: 'a', code: 'P1', name: 'Puente', estado: 'relevado', altitud: 2300 },
      { id: 'b', code: 'P2', name: '', estado: 'relevado' },
      { id: 'c', code: ' p3 ', name: '', estado: 'relevado' },
      { id: 'd', code: 'P1', name: 'copia', estado: 'relevado' },
    ],
    species: [{ name: 'Viejo', family: '', counts: { a: 1 } }],
    unit: 'individuos', corner: 'Viejo', example: true, formato: 2,
    fq: { a: { ph: 7 }, b: { ph: 8 } }, bio: { tabla: 1 }, tax: false, ambi: 0, ibd: null, otra: 'x',
  };
  const before = structuredClone(state);
  const rec = parse('macro', tsv(['Taxón', 'p1', 'P4', 'P3', 'P1'], ['Baetis sp.', '3', '', '2', '1'], ['Hydra', '', '5', '', '']));
  const out = applySimple(rec, state, { G, D, view, newId: makeIdGen(() => 0), corner: 'Taxón', extraKeys: CARRIED });
  assert.deepEqual(out, {
    sites: [
      { id: 'a', code: 'p1', name: 'Puente', estado: 'relevado', altitud: 2300 },
      { id: 's0100', code: 'P4', name: '', estado: 'relevado' },
      { id: 'c', code: 'P3', name: '', estado: 'relevado' },
    ],
    species: [
      { name: 'Baetis sp.', family: '', counts: { a: 4, c: 2 } },
      { name: 'Hydra', family: '', counts: { s0100: 5 } },
    ],
    unit: 'individuos', example: false, formato: 2, corner: 'Taxón',
    fq: { a: { ph: 7 }, b: { ph: 8 } }, bio: { tabla: 1 },
  });
  assert.deepEqual(state, before, 'the previous state is left as it was');
  assert.equal(applySimple(rec, state, { G, D, view, newId: makeIdGen(() => 0), extraKeys: CARRIED }).corner, 'Viejo', 'without a new corner the old stays');
  assert.equal(pasteMessage(rec, { G, D, view }), 'Tabla pegada: 2 taxones y 4 sitios');
});

test('replacement: attribute values, pasted or kept from the previous row', () => {
  const { G, D, view } = cfg('macro');
  const state = {
    sites: [], unit: 'individuos',
    species: [
      { name: 'Baetis sp.', family: '', counts: {}, familia: 'Baetidae', famAuto: true },
      { name: 'Hydra', family: '', counts: {}, familia: 'Hydridae' },
      { name: 'Hyalella', family: '', counts: {}, familia: 'Hyalellidae', famAuto: true },
    ],
  };
  const rec = parse('macro', tsv(
    ['Familia', 'Taxón', 'S1'],
    ['Leptophlebiidae', 'Thraulodes', '1'],
    ['', 'baetis  sp.', '2'],
    ['', 'HYDRA', '3'],
    ['Dogielinotidae', 'Hyalella', '4'],
  ));
  const out = applySimple(rec, state, { G, D, view, newId: makeIdGen(() => 0), extraKeys: CARRIED });
  assert.deepEqual(out.species, [
    { name: 'Thraulodes', family: '', counts: { s0100: 1 }, familia: 'Leptophlebiidae' },
    { name: 'baetis sp.', family: '', counts: { s0100: 2 } },
    { name: 'HYDRA', family: '', counts: { s0100: 3 }, familia: 'Hydridae' },
    { name: 'Hyalella', family: '', counts: { s0100: 4 }, familia: 'Dogielinotidae' },
  ]);
  // Orden, Familia: the family is the name, not a family written by the user.
  const asName = parse('macro', tsv(['Orden', 'Familia', 'S1'], ['Ephemeroptera', 'Hydra', '1']));
  assert.deepEqual(applySimple(asName, state, { G, D, view, newId: makeIdGen(() => 0), extraKeys: CARRIED }).species,
    [{ name: 'Hydra', family: '', counts: { s0100: 1 }, familia: 'Hydridae' }]);
});

test('replacement in a subgrouped workbench: estados, the last of two same-coded sites, kept groups', () => {
  const { G, D, view } = cfg('fitoplancton');
  const state = {
    sites: [
      { id: 'a', code: 'A', name: '', estados: { fitoplancton: 'relevado' } },
      { id: 'b', code: 'B', name: '', estados: { fitoplancton: 'relevado' } },
      { id: 'b2', code: 'b', name: 'segundo', estados: { fitoplancton: 'no_aplicable' } },
    ],
    species: [{ name: 'Microcystis', family: '', clase: 'fitoplancton', counts: { a: 3 }, grupo: 'Cianobacterias', famAuto: true }],
    unit: 'cel_ml', corner: 'Taxón', fq: { b2: { ph: 7 } }, fito: { escala: 'nygaard' },
  };
  const rec = parse('fitoplancton', tsv(['Taxón', 'B', 'C'], ['microcystis', '4', '1'], ['Navicula', '', '2']));
  const out = applySimple(rec, state, { G, D, view, newId: makeIdGen(() => 0), extraKeys: CARRIED });
  assert.deepEqual(out, {
    sites: [
      { id: 'b2', code: 'B', name: 'segundo', estados: { fitoplancton: 'relevado' } },
      { id: 's0100', code: 'C', name: '', estado: 'relevado', estados: { fitoplancton: 'relevado' } },
    ],
    species: [
      { name: 'microcystis', family: '', counts: { b2: 4, s0100: 1 }, clase: 'fitoplancton', grupo: 'Cianobacterias' },
      { name: 'Navicula', family: '', counts: { s0100: 2 }, clase: 'fitoplancton' },
    ],
    unit: 'cel_ml', example: false, formato: 2, corner: 'Taxón', fq: { b2: { ph: 7 } }, fito: { escala: 'nygaard' },
  });
  assert.equal(pasteMessage(rec, { G, D, view }), 'Tabla pegada en la tabla de fitoplancton: 2 taxones y 2 sitios');
});

test('carried keys: in order, only when not empty-valued', () => {
  const s = { fq: {}, bio: false, ibd: 0, fito: '', tax: null, taxref: [], ref: { r: 1 }, omniFijo: true, ambi: undefined, sites: [], otra: 1 };
  const kept = keepExtras(s, CARRIED);
  assert.deepEqual(Object.keys(kept), ['fq', 'taxref', 'ref', 'omniFijo']);
  assert.equal(kept.ref, s.ref);
  assert.deepEqual(keepExtras({ b: 2, a: 1, c: 0 }, ['a', 'b', 'c']), { a: 1, b: 2 });
});

test('normalisation: estados, counts, and merging sites of the same code', () => {
  const zoo = cfg('zooplancton');
  const z = { sites: [{ id: 'a', estado: 'no_relevado' }, { id: 'b' }], species: [{ name: 't' }, { name: 'u', counts: [1] }] };
  normalizeSimpleInPlace(z, zoo.D);
  assert.deepEqual(z.sites.map((s) => s.estado), ['relevado', 'relevado']);
  assert.deepEqual(z.species.map((s) => s.counts), [{}, {}]);

  // One subgroup: an unsurveyed site of the same code goes into the surveyed
  // one without its hidden counts.
  const one = {
    sites: [
      { id: 'a', code: 'A', estados: { fitoplancton: 'relevado' } },
      { id: 'x', code: ' a ', estados: { fitoplancton: 'no_relevado' } },
      { id: 'b', code: 'B' },
    ],
    species: [{ name: 't', clase: 'fitoplancton', counts: { a: 2, x: 9 } }, { name: 'u' }],
  };
  normalizeSimpleInPlace(one, cfg('fitoplancton').D);
  assert.deepEqual(one.sites, [
    { id: 'a', code: 'A', estados: { fitoplancton: 'relevado' } },
    { id: 'b', code: 'B', estados: { fitoplancton: 'no_aplicable' } },
  ]);
  assert.deepEqual(one.species.map((s) => s.counts), [{ a: 2 }, {}]);

  // Two subgroups: sites of one code surveyed for different subgroups merge;
  // one surveyed for a subgroup the first already has stays apart.
  const two = {
    sites: [
      { id: 'p', code: 'P1', estados: { fito: 'relevado', zoo: 'no_aplicable' } },
      { id: 'q', code: 'p1', estados: { fito: 'no_aplicable', zoo: 'relevado' } },
      { id: 'r', code: 'P1', estados: { fito: 'relevado', zoo: 'raro' } },
    ],
    species: [
      { name: 'f', clase: 'fito', counts: { p: 1, q: 6, r: 5 } },
      { name: 'z', clase: 'zoo', counts: { q: 3, p: 8 } },
      { name: 'w', clase: 'zoo', counts: { p: 4 } },
    ],
  };
  normalizeSimpleInPlace(two, derive(TWO));
  assert.deepEqual(two.sites.map((s) => [s.id, s.estados]), [
    ['p', { fito: 'relevado', zoo: 'relevado' }],
    ['r', { fito: 'relevado', zoo: 'no_aplicable' }],
  ]);
  assert.deepEqual(two.species.map((s) => s.counts), [{ p: 1, r: 5 }, { p: 3 }, {}]);
});

test('typing into cells: corner, codes, names, counts and growth', () => {
  const { D, view } = cfg('zooplancton');
  const fresh = () => {
    const state = {
      sites: [{ id: 'a', code: 'P1', name: '', estado: 'relevado' }],
      species: [{ name: 'Daphnia', family: '', counts: { a: 2 } }, { name: 'Bosmina', family: '', counts: {} }],
    };
    return { state, grid: { sites: [...state.sites], rows: [...state.species] } };
  };
  const opts = { D, view, newId: makeIdGen(() => 0) };
  // row, col, text, what changed
  const cases = [
    [0, 0, '  Taxa ', (s) => s.corner, 'Taxa'],
    [0, 1, ' P  1 ', (s) => s.sites[0].code, 'P  1'],
    [1, 0, '  Daphnia   pulex ', (s) => s.species[0].name, 'Daphnia pulex'],
    [1, 1, '1.234', (s) => s.species[0].counts, { a: 1234 }],
    [1, 1, '0', (s) => s.species[0].counts, {}],
    [1, 1, 'abc', (s) => s.species[0].counts, {}],
    [2, 1, 'x', (s) => s.species[1].counts, { a: 1 }],
  ];
  for (const [row, col, text, get, want] of cases) {
    const { state, grid } = fresh();
    assert.equal(setGridCell(state, grid, row, col, text, opts).grew, false, `${row},${col}`);
    assert.deepEqual(get(state), want, `${row},${col} ${text}`);
    assert.deepEqual([state.sites.length, state.species.length, state.formato], [1, 2, 2]);
  }

  // 5 in the ghost column of row 2: a site with an empty code holding 5.
  const { state, grid } = fresh();
  assert.deepEqual(setGridCell(state, grid, 2, 2, '5', { ...opts, newId: makeIdGen(() => 0) }), { grew: true });
  assert.deepEqual(state.sites[1], { id: 's0100', code: '', name: '', estado: 'relevado' });
  assert.deepEqual(state.species[1].counts, { s0100: 5 });
  assert.equal(grid.sites[1], state.sites[1], 'the working list follows');
  // Blanks there: nothing for the caller to do; written anyway, they grow.
  assert.equal(ghostBlank(grid, 3, 1, '  '), true);
  assert.equal(ghostBlank(grid, 1, 3, ''), true);
  assert.equal(ghostBlank(grid, 1, 2, ' '), false);
  assert.equal(ghostBlank(grid, 3, 1, '0'), false);
  assert.deepEqual(setGridCell(state, grid, 1, 3, ' ', { ...opts, newId: makeIdGen(() => 1) }), { grew: true });
  assert.deepEqual([state.sites[2].code, state.species[0].counts], ['', { a: 2 }]);

  // Subgrouped: new sites are surveyed for the view only, new rows are of it.
  const f = cfg('fitoplancton');
  const fs = { sites: [], species: [] };
  const fg = { sites: [], rows: [] };
  setGridCell(fs, fg, 2, 0, 'Navicula', { D: f.D, view: f.view, newId: makeIdGen(() => 0) });
  setGridCell(fs, fg, 0, 1, 'P1', { D: f.D, view: f.view, newId: makeIdGen(() => 0) });
  assert.deepEqual(fs.species, [{ name: '', family: '', counts: {}, clase: 'fitoplancton' }, { name: 'Navicula', family: '', counts: {}, clase: 'fitoplancton' }]);
  assert.deepEqual(fs.sites, [{ id: 's0100', code: 'P1', name: '', estado: 'relevado', estados: { fitoplancton: 'relevado' } }]);
  const t = cfg('TWO', TWO);
  const ts = { sites: [], species: [] };
  setGridCell(ts, { sites: [], rows: [] }, 0, 1, 'Q', { D: t.D, view: 'zoo', newId: makeIdGen(() => 0) });
  assert.deepEqual(ts.sites[0].estados, { fito: 'no_aplicable', zoo: 'relevado' });
});

test('pasting a block cell by cell', () => {
  const { D, view } = cfg('zooplancton');
  const make = () => {
    const state = { sites: [{ id: 'a', code: 'A', name: '', estado: 'relevado' }], species: [{ name: 'Daphnia', family: '', counts: { a: 2 } }] };
    return { state, grid: { sites: [...state.sites], rows: [...state.species] } };
  };
  const opts = () => ({ D, view, newId: makeIdGen(() => 0) });

  const line = make();
  const r1 = pasteBlock(line.state, line.grid, 0, 0, splitBlock('Taxón\tP1\tP2\n'), opts());
  assert.deepEqual([r1.cells, r1.grew, r1.message], [3, true, 'Se pegaron 3 celdas']);
  assert.deepEqual(r1.changed, [{ r: 0, c: 0 }, { r: 0, c: 1 }, { r: 0, c: 2 }]);
  assert.deepEqual([line.state.corner, line.state.sites.map((s) => [s.id, s.code])], ['Taxón', [['a', 'P1'], ['s0100', 'P2']]]);
  assert.deepEqual(line.state.species, [{ name: 'Daphnia', family: '', counts: { a: 2 } }], 'rows untouched');

  const col = make();
  pasteBlock(col.state, col.grid, 0, 0, splitBlock('Taxa\nBaetis\nHydra'), opts());
  assert.deepEqual([col.state.corner, col.state.species.map((s) => s.name), col.state.sites.length], ['Taxa', ['Baetis', 'Hydra'], 1]);

  const block = make();
  const r3 = pasteBlock(block.state, block.grid, 1, 1, splitBlock('1\t2\n3\t'), opts());
  assert.deepEqual([r3.cells, r3.grew], [4, true]);
  assert.deepEqual(block.state.species.map((s) => s.counts), [{ a: 1, s0100: 2 }, { a: 3 }]);

  const single = make();
  const r4 = pasteBlock(single.state, single.grid, 1, 1, splitBlock('7'), opts());
  assert.deepEqual([r4.cells, r4.grew, r4.message], [1, false, 'Se pegó 1 celda']);
});

test('clearing the table in each workbench', () => {
  const filled = () => ({
    sites: [{ id: 'a', code: 'P1', name: '', estado: 'relevado', estados: { fitoplancton: 'relevado', fitobentos: 'relevado' } }],
    species: [{ name: 'T', family: '', counts: { a: 1 }, clase: 'fitoplancton' }],
    unit: 'u', corner: 'Taxón', example: false, formato: 2,
    fq: { a: { ph: 7 } }, bio: { t: 1 }, tax: { on: true }, ibd: null, ref: '', otra: 1,
  });
  const macro = clearTable(filled(), { ...cfg('macro'), extraKeys: CARRIED });
  assert.deepEqual(macro, {
    state: { sites: [], species: [], unit: 'u', example: false, formato: 2, bio: { t: 1 }, tax: { on: true } },
    message: 'Se vació la tabla (las tablas de puntaje siguen cargadas)',
  });
  const zoo = clearTable(filled(), { ...cfg('zooplancton'), extraKeys: CARRIED });
  assert.equal(zoo.message, 'Se vació la tabla, con todas sus medidas');
  assert.equal(zoo.state.fq, undefined);
  assert.equal(zoo.state.corner, undefined);

  const before = filled();
  const fito = clearTable(before, { ...cfg('fitoplancton'), extraKeys: CARRIED });
  assert.equal(fito.message, 'Se vació la tabla de fitoplancton');
  assert.deepEqual([fito.state.sites, fito.state.species, fito.state.corner, fito.state.fq, fito.state.otra], [[], [], 'Taxón', { a: { ph: 7 } }, 1]);
  assert.equal(before.sites.length, 1, 'the given state is untouched');

  const bentos = clearTable({ ...filled(), species: [] }, { ...cfg('fitobentos'), extraKeys: CARRIED });
  assert.equal(bentos.message, 'Se vació la tabla de fitobentos');
  assert.deepEqual(bentos.state.sites, []);

  assert.deepEqual(clearTable({ sites: [], species: [], fq: { a: 1 } }, cfg('zooplancton')), { message: 'La tabla ya está vacía' });
  assert.deepEqual(clearTable({ sites: [], species: [] }, cfg('fitoplancton')), { message: 'La tabla ya está vacía' });
  const notHere = { sites: [{ id: 'a', code: 'P1', estados: { fitoplancton: 'no_aplicable' } }], species: [] };
  assert.deepEqual(clearTable(notHere, cfg('fitoplancton')), { message: 'La tabla de fitoplancton ya está vacía' });
});

test('removing a row or a column', () => {
  const sp = { name: ' Baetis ', family: '', counts: { a: 1 } };
  const state = { sites: [], species: [{ name: 'x', counts: {} }, sp], corner: 'C' };
  const r = removeRow(state, sp);
  assert.deepEqual([r.state.species.map((s) => s.name), r.message, r.state.corner], [['x'], 'Se quitó la fila Baetis', 'C']);
  assert.equal(state.species.length, 2);
  assert.equal(removeRow(state, state.species[0]).message, 'Se quitó la fila x');
  assert.equal(removeRow({ species: [{ name: '  ' }] }, { name: '  ' }).message, 'Se quitó la fila');

  const plain = {
    sites: [{ id: 'a', code: 'P1', estado: 'relevado' }, { id: 'b', code: '', estado: 'relevado' }],
    species: [{ name: 't', counts: { a: 1, b: 2 } }],
  };
  const z = cfg('zooplancton');
  const rz = removeColumn(plain, plain.sites[0], z);
  assert.deepEqual([rz.state.sites.map((s) => s.id), rz.state.species[0].counts, rz.message], [['b'], { b: 2 }, 'Se quitó la columna P1']);
  assert.deepEqual(plain.species[0].counts, { a: 1, b: 2 }, 'the given state is untouched');
  assert.equal(removeColumn(plain, plain.sites[1], z).message, 'Se quitó la columna');

  const f = cfg('fitoplancton');
  const fs = { sites: [{ id: 'a', code: 'P1', estados: { fitoplancton: 'relevado' } }, { id: 'b', code: '', estados: { fitoplancton: 'relevado' } }], species: [{ name: 't', clase: 'fitoplancton', counts: { a: 1 } }] };
  const rf = removeColumn(fs, fs.sites[0], f);
  assert.deepEqual([rf.state.sites.map((s) => s.id), rf.state.species[0].counts, rf.message], [['b'], {}, 'Se quitó la columna P1 de esta tabla']);
  assert.equal(removeColumn(fs, fs.sites[1], f).message, 'Se quitó la columna de esta tabla');

  // With two subgroups a site surveyed for both stays, out of this table only.
  const t = cfg('TWO', TWO);
  const ts = {
    sites: [{ id: 'a', code: 'P1', estados: { fito: 'relevado', zoo: 'relevado' } }],
    species: [{ name: 'f', clase: 'fito', counts: { a: 1 } }, { name: 'z', clase: 'zoo', counts: { a: 2 } }],
  };
  const rt = removeColumn(ts, ts.sites[0], { D: t.D, view: 'fito' });
  assert.deepEqual(rt.state.sites, [{ id: 'a', code: 'P1', estados: { fito: 'no_aplicable', zoo: 'relevado' } }]);
  assert.deepEqual(rt.state.species.map((s) => s.counts), [{}, { a: 2 }]);
});

test('totals, footer and summary line', () => {
  const { G, D, view } = cfg('zooplancton');
  const state = {
    sites: [{ id: 'a', code: 'P1', estado: 'relevado' }, { id: 'b', code: 'P2', estado: 'relevado' }],
    species: [
      { name: 'Daphnia', counts: { a: 2, b: 1.5 } },
      { name: 'Bosmina', counts: { a: 1000 } },
      { name: '', counts: {} },
    ],
    unit: 'ind_l',
  };
  const es = totals(state, { G, D, view, lang: 'es' });
  assert.deepEqual(es.rows.map((r) => [r.total, r.text]), [[3.5, '3,5'], [1000, '1.000'], [0, '0']]);
  assert.deepEqual(es.sites.map((s) => [s.S, s.N, s.textS, s.textN]), [[2, 1002, '2', '1.002'], [1, 1.5, '1', '1,5']]);
  assert.deepEqual(es.total, { S: 2, N: 1003.5, textS: '2', textN: '1.003,5' });
  assert.equal(es.summary, '3 taxones · 2 sitios en el análisis · en ind/L');
  const en = totals(state, { G, D, view, lang: 'en' });
  assert.deepEqual([en.rows[1].text, en.total.textN], ['1,000', '1,003.5']);

  // Subgrouped: the sheet holds the view's sites and rows only.
  const f = cfg('fitoplancton');
  const fs = {
    sites: [{ id: 'a', code: 'A', estados: { fitoplancton: 'relevado' } }, { id: 'b', code: 'B', estados: { fitoplancton: 'no_aplicable' } }],
    species: [{ name: 'N', clase: 'fitoplancton', counts: { a: 2, b: 9 } }],
    unit: 'cel_ml',
  };
  const ft = totals(fs, { G: f.G, D: f.D, view: f.view });
  assert.deepEqual([ft.rows[0].total, ft.sites.map((s) => s.site.id), ft.total.N], [2, ['a'], 2]);
  assert.equal(ft.summary, '1 taxones · 1 sitios en el análisis · en cél/mL');
});

test('the sampling gear: shown, carried through a new table, a transposition and a clearing', () => {
  const { G, D, view } = cfg('peces');
  const fish = { esf: { values: { a: '2,5' }, unidad: 'horas-red' }, ind: { rows: [] } };
  const state = () => ({
    sites: [{ id: 'a', code: 'P1', name: '', estado: 'relevado' }],
    species: [{ name: 'Astyanax', family: '', counts: { a: 4 } }],
    unit: 'biomasa', unidad: 'Atarraya', example: false, formato: 2, ictio: fish, fq: { a: { ph: 7 } },
  });
  const extraKeys = ['fq', 'ictio'];
  assert.equal(totals(state(), { G, D, view }).summary, '1 especies · 1 sitios en el análisis · en gramos por atarraya');
  // A gear that is not listed, or none, reads as the first.
  for (const unidad of [undefined, 'Red', 3]) {
    assert.equal(gearOf({ ...state(), unidad }, D), 'Red de espera');
    assert.match(totals({ ...state(), unidad }, { G, D, view }).summary, / en gramos por red de espera$/);
  }
  // Workbenches without gears name none.
  const z = cfg('zooplancton');
  assert.equal(gearOf(state(), z.D), null);
  assert.equal(totals({ ...state(), unit: 'ind_l' }, { G: z.G, D: z.D, view: z.view }).summary, '1 taxones · 1 sitios en el análisis · en ind/L');

  const rec = parse('peces', tsv(['Especie', 'P9'], ['Hoplias', '2']));
  const pasted = applySimple(rec, state(), { G, D, view, newId: makeIdGen(), extraKeys });
  const turned = transposeTable(state(), { G, D, view, newId: makeIdGen(), extraKeys }).state;
  const cleared = clearTable(state(), { G, D, view, extraKeys }).state;
  for (const [what, s] of [['pasted', pasted], ['transposed', turned], ['cleared', cleared]]) {
    assert.equal(s.unidad, 'Atarraya', what);
    assert.equal(s.unit, 'biomasa', what);
    assert.equal(s.ictio, fish, what);
  }
  assert.deepEqual([pasted.fq, cleared.fq], [{ a: { ph: 7 } }, undefined]);
  // Without the page's list only the built-in keys are carried.
  assert.equal(applySimple(rec, state(), { G, D, view, newId: makeIdGen() }).ictio, undefined);
});

test('codes compare trimmed, in lower case, with white space collapsed', () => {
  assert.equal(codeKey('  Río   Bravo\t1 '), 'río bravo 1');
  assert.equal(codeKey(undefined), '');
});

test('growing the sheet through its working lists adds each site and row once', async () => {
  const { sheetSites, sheetRows } = await import('../../workbench/entry/table.js');
  const D = derive(CONFIGS.macro);
  const state = { sites: [], species: [] };
  const grid = { sites: sheetSites(state, D, '_'), rows: sheetRows(state, D, '_') };
  setGridCell(state, grid, 0, 2, 'P2', { D, view: '_', newId: makeIdGen(() => 1) });
  setGridCell(state, grid, 1, 0, 'Baetis', { D, view: '_', newId: makeIdGen(() => 2) });
  assert.deepEqual(state.sites.map((s) => s.code), ['', 'P2']);
  assert.deepEqual(state.species.map((s) => s.name), ['Baetis']);
  assert.equal(grid.sites.length, 2);
});

test('transposing: sites of the same code become one taxon, their counts summed', () => {
  const { G, D, view } = cfg('zooplancton');
  const state = {
    sites: [
      { id: 'a', code: 'Daphnia', name: '', estado: 'relevado' },
      { id: 'b', code: ' daphnia ', name: '', estado: 'relevado' },
      { id: 'c', code: 'Bosmina', name: '', estado: 'relevado' },
    ],
    species: [{ name: 'P1', family: '', counts: { a: 3, b: 2, c: 1 } }, { name: 'P2', family: '', counts: { b: 4 } }],
    unit: 'ind_l', formato: 2, example: false,
  };
  const res = transposeTable(state, { G, D, view, newId: makeIdGen(() => 0) });
  // Daphnia and " daphnia " are one code: P1 3 + 2 = 5, P2 0 + 4 = 4.
  assert.equal(res.message, 'Tabla transpuesta: 2 taxones y 2 sitios');
  const id = Object.fromEntries(res.state.sites.map((x) => [x.code, x.id]));
  assert.deepEqual(res.state.species.map((sp) => [sp.name, sp.counts]), [
    ['Daphnia', { [id.P1]: 5, [id.P2]: 4 }],
    ['Bosmina', { [id.P1]: 1 }],
  ]);
});

test('recognition: cell edges, zeros written as decimals, merged rows', () => {
  // Blanks at the edges of cells are not part of codes, names or numbers.
  const edges = parse('zooplancton', 'Taxón\t P1 \tP2\n Hydra \t 3\t4 \n');
  assert.deepEqual(edges.sites, ['P1', 'P2']);
  assert.deepEqual(edges.taxa.map((t) => [t.name, t.counts]), [['Hydra', { 1: 3, 2: 4 }]]);

  // "0,0" and "0,00" are zeros, not negatives nor texts; "-2" is a negative.
  const zeros = parse('zooplancton', tsv(['Taxón', 'P1', 'P2', 'P3'], ['Hydra', '0,0', '0,00', '-2'], ['Daphnia', '1', '', '']));
  assert.deepEqual([zeros.negatives, zeros.badCells], [1, 0]);
  assert.deepEqual(zeros.taxa.map((t) => t.zeroed ?? {}), [{ 3: '-2' }, {}]);

  // A text under a count of the same name and site adds nothing and leaves
  // no mark: the cell holds the count.
  const merged = parse('zooplancton', tsv(['Taxón', 'P1', 'P2'], ['Hydra', '3', ''], ['Hydra', 'abc', '2']));
  assert.deepEqual(merged.taxa.map((t) => [t.counts, t.zeroed ?? {}]), [[{ 1: 3, 2: 2 }, {}]]);
  assert.deepEqual([merged.merged, merged.badCells], [1, 1]);

  // A row named by its rank alone, then a row of the same name: the second
  // is summed under the rank's name, not counted as a repeated name.
  const ranks = parse('zooplancton', tsv(
    ['Orden', 'Taxón', 'P1', 'P2'],
    ['Diptera', '', '3', '1'],
    ['Diptera', 'Diptera', '2', ''],
    ['Ephemeroptera', 'Baetis', '1', '1'],
  ));
  assert.deepEqual(ranks.ranks, ['Orden']);
  assert.deepEqual(ranks.taxa.map((t) => [t.name, t.counts]), [['Diptera', { 2: 5, 3: 1 }], ['Baetis', { 2: 1, 3: 1 }]]);
  assert.deepEqual([ranks.rankMerged, ranks.merged, ranks.rankNames], [1, 0, ['Diptera']]);
});

test('recognition: a site corner with a colon, one column per attribute, rank letters past Z', () => {
  const turned = parse('zooplancton', 'Sitios:\tDaphnia\tBosmina\nP1\t3\t1\nP2\t\t2\n');
  assert.equal(turned.transposed, true);
  assert.deepEqual(turned.sites, ['P1', 'P2']);
  assert.deepEqual(turned.taxa.map((t) => [t.name, t.counts]), [['Daphnia', { 1: 3 }], ['Bosmina', { 1: 1, 2: 2 }]]);

  // Two attributes whose headers both match "Nota": each takes its own column.
  const { G, D } = cfg('zooplancton');
  const attrs = [{ key: 'n1', label: 'Nota', header: '^nota' }, { key: 'n2', label: 'Nota', header: '^nota' }];
  const two = parseSimple(tsv(['Taxón', 'Nota 1', 'Nota 2', 'P1'], ['Hydra', 'a', 'b', '3']), { G, D, attrs, lang: 'es' });
  assert.deepEqual(two.attrCols, { n1: 1, n2: 2 });
  assert.deepEqual(two.taxa.map((t) => t.attrs), [{ n1: 'a', n2: 'b' }]);

  // 27 rank columns without a header before the names: named by their
  // letters, A to Z, then AA.
  const head = [...Array(27).fill(''), 'Taxón', 'P1'];
  const row = (name) => [...Array(27).fill('Insecta'), name, '1'];
  const wide = parse('zooplancton', tsv(head, row('Baetis'), row('Hydra')));
  assert.equal(wide.nameCol, 27);
  assert.deepEqual(wide.ranks, [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'AA']);
});

test('recognition: zero counts, half-number columns, four decimals after a point', () => {
  // A written 0 is no count.
  assert.deepEqual(parse('zooplancton', 'Taxón\tP1\tP2\nHydra\t0\t5\n').taxa[0].counts, { 2: 5 });

  // A column with as many numbers as texts is a site column, even when
  // the names beside it repeat: 4 + 0 and 3 + 1.
  const half = parse('zooplancton', tsv(['Taxón', 'P1', 'P2'], ['Chironomidae', 'abc', '3'], ['Chironomidae', '4', '1']));
  assert.deepEqual(half.sites, ['P1', 'P2']);
  assert.deepEqual(half.taxa.map((t) => [t.name, t.counts]), [['Chironomidae', { 1: 4, 2: 4 }]]);
  assert.deepEqual([half.merged, half.badCells], [1, 1]);

  // In Spanish "1.2345" cannot be a thousands group (four digits after the
  // point): the paste's points are decimal marks.
  const pts = parse('zooplancton', tsv(['Taxón', 'P1', 'P2'], ['Hydra', '1.2345', '2']));
  assert.equal(pts.swapped, true);
  assert.deepEqual(pts.taxa[0].counts, { 1: 1.2345, 2: 2 });
  assert.deepEqual(pts.thousands, []);
});

test('recognition: columns of marks and of "<" values are sites, even beside repeated names', () => {
  // Hydra twice: presence marks sum to 2; "<0,01" counts as 0 and is named.
  for (const [a, b] of [['x', '<0,01'], ['<0,01', 'x']]) {
    const rec = parse('zooplancton', tsv(['Taxón', 'P1', 'P2', 'P3'], ['Hydra', a, b, '3'], ['Hydra', a, b, '1']));
    assert.equal(rec.nameCol, 0, a);
    assert.deepEqual(rec.sites, ['P1', 'P2', 'P3'], a);
    assert.deepEqual(rec.taxa.map((t) => [t.name, t.counts]), [['Hydra', { [a === 'x' ? 1 : 2]: 2, 3: 4 }]], a);
    assert.deepEqual([rec.merged, rec.badCells], [1, 2], a);
  }
});

test('recognition: an empty first column is "empty" only without a header of its own', () => {
  // first header, ranks, emptyFirst
  for (const [h, ranks, emptyFirst] of [['Orden', ['Orden'], false], ['', [], true]]) {
    const rec = parse('zooplancton', tsv([h, 'Taxón', 'P1'], ['', 'Hydra', '3'], ['', 'Daphnia', '1']));
    assert.deepEqual([rec.nameCol, rec.ranks, rec.emptyFirst], [1, ranks, emptyFirst], h);
    assert.deepEqual(rec.taxa.map((t) => [t.name, t.counts]), [['Hydra', { 2: 3 }], ['Daphnia', { 2: 1 }]], h);
  }
});
