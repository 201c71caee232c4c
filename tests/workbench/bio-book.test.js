// Sheet "6 Índices bióticos" of the macroinvertebrate workbook, built from
// small states through the real feature and read back by openpyxl: rows 4
// and 5, the results with their class-coloured cells, the families without a
// score and the routes taken, the guidance, the class tables, the score
// tables in use side by side, the three charts, and the sheet in English and
// Portuguese. BMWP', ASPT' and ABI are worked by hand from the published
// tables (NOA BMWP', its BMWP/Bol complement, ABI) and the class scales.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { fakeApp, exportOf, stubPictures, openpyxlRead, openpyxlMissing, DATE } from './book-helpers.js';
import { bioFeature } from '../../workbench/indices/bio-tab.js';
import { makeBook, exportMeta, finish } from '../../workbench/workbook/book.js';
import { cellText } from '../../workbench/workbook/parts.js';
import { sheetNames } from '../../workbench/workbook/workbook.js';

const site = (id, code, name, altitud) => ({ id, code, name, estado: 'relevado', ...(altitud === undefined ? {} : { altitud }) });
const taxon = (name, familia, counts) => ({ name, familia, counts });

// Four named sites and one typed without code or name (x), which the
// indices leave out.
//   P1 (2500 m): Baetidae 4, Leptophlebiidae 10, Aeshnidae and Gomphidae
//     through "Odonata (varias fam.)" 8 each, counted apart: BMWP' 30 (II),
//     n 4, ASPT' 7.5 (Muy limpia); ABI 4 + 10 + 6 + 8 = 28 (Mala: 14–34).
//   P2 (1999 m): Hyalellidae not in the NOA table, 4 through the
//     complement's Amphipoda; Tubificidae and Naididae as Oligochaeta once
//     (1); "Chironomidae (rojos)" 1 apart from Chironomidae 2: BMWP' 8 (V),
//     n 4, ASPT' 2 (Muy crítica), only NOA 4; ABI Hyalellidae 6 +
//     Oligochaeta 1 + Chironomidae 2 (both rows once) = 9 (Muy mala).
//   P3 (2000 m): Helodidae, not in the NOA table, 7 through the
//     complement's Scirtidae; Fooidae in no table; Baetidae 4: BMWP' 11
//     (IV), n 2, ASPT' 5.5 (Buena), only NOA 4; ABI "Scirtidae
//     (Helodidae)" 5 + Baetidae 4 = 9 (Muy mala).
//   P4 (no altitude): Leptophlebiidae 10, Perlidae 10, Baetidae 4: BMWP'
//     24 (III), n 3, ASPT' 8 (Muy limpia); ABI 10 + 10 + 4 = 24 (Mala).
function macroState(bio) {
  return {
    formato: 2, unit: 'individuos', example: false,
    sites: [site('a', 'P1', 'Puente', 2500), site('b', 'P2', '', 1999), site('c', 'P3', 'Río', 2000), site('d', 'P4', ''), site('x', '', '')],
    species: [
      taxon('Baetis', 'Baetidae', { a: 3, c: 1, d: 2, x: 9 }),
      taxon('Thraulodes', 'Leptophlebiidae', { a: 2, d: 1 }),
      taxon('Aeshna', 'Aeshnidae', { a: 1 }),
      taxon('Progomphus', 'Gomphidae', { a: 1 }),
      taxon('Hyalella', 'Hyalellidae', { b: 5 }),
      taxon('Tubifex', 'Tubificidae', { b: 2 }),
      taxon('Nais', 'Naididae', { b: 1 }),
      taxon('Chironomidae (rojos)', 'Chironomidae', { b: 1 }),
      taxon('Chironomus', 'Chironomidae', { b: 4 }),
      taxon('Helodes', 'Helodidae', { c: 2 }),
      taxon('Foo', 'Fooidae', { c: 1 }),
      taxon('Anacroneuria', 'Perlidae', { d: 1 }),
    ],
    ...(bio ? { bio } : {}),
  };
}

const macroApp = (state, opts = {}) => fakeApp('macro', state, { features: [bioFeature], ...opts });

// The features' own sheet 6, the others left out: the translator's miss set
// then holds only what this sheet missed.
function bioSheetOf(ctx) {
  const pictures = stubPictures();
  const book = makeBook({ G: ctx.G, meta: exportMeta({ G: ctx.G, date: DATE }), version: '0.6.1', unitPlural: ctx.unitOf().plural, pictures });
  const entry = ctx.registry.sheets.find((e) => e.n === 6);
  assert.ok(entry, 'the index feature registers a sixth sheet');
  const sh = finish(entry.build(book));
  return { sh, book, S: book.S, pictures };
}

const text = (ctx, sh, r, c) => {
  const cell = sh.cell(r, c);
  if (cell === undefined) return undefined;
  return typeof cell.v === 'number' ? cell.v : cellText(cell.v, ctx.tr);
};
const rowVals = (ctx, sh, r, from, n) => Array.from({ length: n }, (_, i) => text(ctx, sh, r, from + i));

// Class colours and the text on them: dark on amarillo and celeste.
const FILL = { azul: 'FF2A78D6', celeste: 'FF5FB4E8', verde: 'FF2E964A', amarillo: 'FFE3B505', naranja: 'FFEB6834', rojo: 'FFC62828' };
const INK = { azul: 'FFFFFFFF', celeste: 'FF18200F', verde: 'FFFFFFFF', amarillo: 'FF18200F', naranja: 'FFFFFFFF', rojo: 'FFFFFFFF' };

// Excel rows (1-based) of the blocks for four sites with three noted, as
// the layout puts them: results from row 9, one empty row before each block.
const L = {
  results: 9, notesHead: 14, notes: 15, guideHead: 19, bmwpHead: 24, asptHead: 35, abiHead: 46, tablesHead: 57,
};

test('built-in tables: rows 4 and 5, results with class cells, notes, guidance, classes, tables in use and charts', async (t) => {
  const ctx = macroApp(macroState());
  const { sh, book } = bioSheetOf(ctx);
  const at = (r, c) => text(ctx, sh, r - 1, c);
  const row = (r, from, n) => rowVals(ctx, sh, r - 1, from, n);

  assert.equal(sh.name, '6 Índices bióticos');
  assert.equal(at(1, 0), 'Índices bióticos de calidad del agua');
  assert.equal(at(3, 0), 'Exportado el 13/10/2026 09:41 con Aquor Macroinvertebrados v0.6.1 · medida: individuos');
  assert.equal(at(4, 0), 'Presencia de familias: la abundancia no cambia el puntaje. Cada índice usa sólo su propia tabla, sus clases y su cita.');
  // Built-in tables: 53 entries of the NOA table, 72 of the ABI, each with its source.
  assert.match(at(5, 0), /^Tablas de puntaje · BMWP' del NOA: 53 entradas · Fernández et al\. \(2002\), [^·]+ · ABI: 72 entradas · Ríos-Touma[^·]+ · valor de referencia del ABI para la cuenca: 96\.$/);

  assert.equal(at(7, 0), 'Resultados por sitio');
  assert.deepEqual(row(8, 0, 12), [
    'Sitio', 'Nombre', 'Altitud (m s.n.m.)', 'Familias', "BMWP'", "Clase BMWP'", 'Con puntaje (n)', "ASPT'", "Clase ASPT'", 'ABI', 'Clase ABI', 'Aviso ABI',
  ]);
  const want = [
    ['P1', 'Puente', 2500, 4, 30, "II · Con algún grado de contaminación", 4, 7.5, 'Muy limpia · Agua muy limpia (de calidad no alterada)', 28, 'Mala', undefined],
    ['P2', '', 1999, 5, 8, 'V · Aguas fuertemente contaminadas', 4, 2, 'Muy crítica · Agua fuertemente contaminada', 9, 'Muy mala', 'bajo 2000 m s.n.m.'],
    ['P3', 'Río', 2000, 3, 11, 'IV · Aguas muy contaminadas', 2, 5.5, 'Buena · Agua no contaminada o de manera no perceptible', 9, 'Muy mala', undefined],
    ['P4', '', undefined, 3, 24, 'III · Aguas contaminadas', 3, 8, 'Muy limpia · Agua muy limpia (de calidad no alterada)', 24, 'Mala', 'sin altitud'],
  ];
  want.forEach((w, i) => assert.deepEqual(row(L.results + i, 0, 12), w, w[0]));
  assert.equal(at(L.results + 4, 0), undefined, 'the site without code or name has no row');
  assert.deepEqual(sh.freeze, [8, 1]);

  // Notes: P1 its two routes; P2 the complement and the routes of both
  // indices; P3 Fooidae in no table and Helodidae through the complement;
  // P4 nothing.
  assert.equal(at(L.notesHead, 0), 'Familias sin puntaje (no suman) y equivalencias usadas');
  assert.deepEqual(row(L.notes, 0, 2), ['P1',
    "por grupo superior o nombre equivalente: BMWP': Aeshnidae → Odonata (varias fam.); BMWP': Gomphidae → Odonata (varias fam.)"]);
  assert.deepEqual(row(L.notes + 1, 0, 2), ['P2',
    "BMWP' completadas con la tabla boliviana (+4; sólo NOA: 4): Hyalellidae → Amphipoda (4) · " +
    "por grupo superior o nombre equivalente: BMWP': Tubificidae → Oligochaeta; BMWP': Naididae → Oligochaeta; ABI: Tubificidae → Oligochaeta; ABI: Naididae → Oligochaeta"]);
  assert.deepEqual(row(L.notes + 2, 0, 2), ['P3',
    "BMWP' sin puntaje: Fooidae · BMWP' completadas con la tabla boliviana (+7; sólo NOA: 4): Helodidae → Scirtidae (7) · ABI sin puntaje: Fooidae"]);
  assert.equal(at(L.notes + 3, 0), undefined);

  // Guidance: the index in column A, its text in column C.
  assert.equal(at(L.guideHead, 0), 'Qué índice usar');
  assert.deepEqual([at(L.guideHead + 1, 0), at(L.guideHead + 2, 0), at(L.guideHead + 3, 0)], ["BMWP' del NOA", "ASPT'", 'ABI']);
  assert.match(at(L.guideHead + 1, 2), /^Ríos y arroyos de montaña y pedemonte del Noroeste Argentino; .* compara sólo sitios muestreados con el mismo método\.$/);
  assert.match(at(L.guideHead + 2, 2), /^Siempre junto al BMWP'\. .* una sola mueve mucho el valor\.$/);
  assert.match(at(L.guideHead + 3, 2), /^Ríos altoandinos desde 2000 m s\.n\.m\. .* se calcula igual y se marca\.$/);

  // Class tables, each with its note and citation.
  assert.equal(at(L.bmwpHead, 0), "Clases del BMWP' del NOA");
  assert.deepEqual(row(L.bmwpHead + 1, 0, 3), ['Clase', 'Rango', 'Significado']);
  assert.deepEqual([0, 1, 2, 3, 4, 5].map((i) => row(L.bmwpHead + 2 + i, 0, 3)), [
    ['I', '> 50', 'Aguas muy limpias'], ['I', '40–50', 'Aguas no contaminadas'], ['II', '30–39', 'Con algún grado de contaminación'],
    ['III', '20–29', 'Aguas contaminadas'], ['IV', '10–19', 'Aguas muy contaminadas'], ['V', '< 10', 'Aguas fuertemente contaminadas'],
  ]);
  assert.equal(at(L.bmwpHead + 8, 0), 'Un valor justo en el límite va a la clase superior: 40 es clase I, 30 es II, 20 es III y 10 es IV.');
  assert.match(at(L.bmwpHead + 9, 0), /^Fernández, H\. R\..*Limnetica 21/);
  assert.equal(at(L.asptHead, 0), "Clases del ASPT'");
  assert.deepEqual(row(L.asptHead + 2, 0, 2), ['Muy limpia', '≥ 6,00']);
  assert.deepEqual(row(L.asptHead + 3, 0, 2), ['Buena', '5,40–5,99']);
  assert.deepEqual(row(L.asptHead + 7, 0, 2), ['Muy crítica', '< 3,00']);
  assert.match(at(L.asptHead + 8, 0), /≥ 6,00 muy limpia; 5,40–5,99 buena; 4,90–5,39 aceptable; 4,00–4,89 dudosa; 3,00–3,99 crítica; < 3,00 muy crítica\. Aquor clasifica con el valor sin redondear: 5,395 es aceptable\.$/);
  assert.match(at(L.asptHead + 9, 0), /^Fernández, H\. R\./);
  // The ABI's classes with R = 96: limits 96, 59, 35 and 14.
  assert.equal(at(L.abiHead, 0), 'Clases del ABI · valor de referencia de la cuenca: 96');
  assert.deepEqual([0, 1, 2, 3, 4].map((i) => row(L.abiHead + 2 + i, 0, 3)), [
    ['Muy buena', '≥ 96', 'Calidad muy buena'], ['Buena', '59–95', 'Calidad buena'], ['Regular', '35–58', 'Calidad regular'],
    ['Mala', '14–34', 'Calidad mala'], ['Muy mala', '< 14', 'Calidad muy mala'],
  ]);
  assert.match(at(L.abiHead + 7, 0), /^Aquor usa por defecto la escala de la guía argentina .* Con 74 \(Cañete, Perú\) dan 74, 45, 27 y 11\.$/);
  assert.match(at(L.abiHead + 8, 0), /^Ríos-Touma, B\..*Andean Biotic Index/);

  // The three built-in tables side by side from columns B, F and J, in
  // their stored order: 53, 88 and 72 entries; only the ABI has orders.
  const T = L.tablesHead;
  assert.equal(at(T, 0), 'Tablas de puntaje usadas');
  assert.deepEqual([at(T + 1, 1), at(T + 1, 5), at(T + 1, 9)], ["BMWP' del NOA", "BMWP/Bol · complemento del BMWP' del NOA", 'ABI · Andean Biotic Index']);
  assert.deepEqual(row(T + 2, 1, 11), ['Familia o grupo', 'Puntaje', undefined, undefined, 'Familia o grupo', 'Puntaje', undefined, undefined, 'Familia o grupo', 'Puntaje', 'Orden']);
  assert.deepEqual(row(T + 3, 1, 11), ['Leptophlebiidae', 10, undefined, undefined, 'Oligoneuriidae', 10, undefined, undefined, 'Turbellaria', 5, 'Turbellaria']);
  assert.deepEqual(row(T + 2 + 53, 1, 2), ['Chironomidae (rojos)', 1]);
  assert.deepEqual(row(T + 3 + 53, 1, 2), [undefined, undefined]);
  assert.deepEqual(row(T + 2 + 72, 9, 3), ['Syrphidae', 1, 'Diptera']);
  assert.deepEqual(row(T + 2 + 88, 5, 2), ['Oligochaeta', 1]);
  // The complement, the longest table, ends the blocks of the three
  // indices; one empty row, then the other metrics.
  assert.equal(sh.cells.get(T + 2 + 88), undefined);
  assert.equal(at(T + 4 + 88, 0), 'Otras métricas por sitio', 'the complement, the longest table, is the last block of the indices');

  // Widths: A to M, then N to AN under the pictures.
  assert.deepEqual(Array.from({ length: 13 }, (_, c) => sh.widths[c]), [12, 22, 11, 10, 10, 34, 12, 10, 42, 10, 14, 20, 3]);
  for (let c = 13; c < 40; c++) assert.equal(sh.widths[c], 9.140625);
  assert.equal(sh.widths[40], undefined);

  // Three charts 640 px wide from N7, each 334 px high (17 rows) with two
  // empty rows between; bars coloured by their class, site by site.
  assert.deepEqual(sh.images.map((im) => [im.row, im.col, im.w, im.descr]), [
    [6, 13, 684, "BMWP' por sitio"], [25, 13, 684, "ASPT' por sitio"], [44, 13, 684, 'ABI por sitio'],
  ]);
  assert.deepEqual(book.figures.map((f) => [f.opts.title, f.opts.subtitle]), [
    ["BMWP' por sitio", "Color según la clase de calidad del BMWP' del NOA"],
    ["ASPT' por sitio", "Color según las clases del ASPT' de la adaptación del NOA (Fernández et al., 2002)"],
    ['ABI por sitio', 'Color según las clases con referencia 96'],
  ]);
  const fills = (svg) => [...svg.matchAll(/<path d="[^"]*" fill="(#[0-9a-f]{6})"/g)].map((m) => m[1]);
  const [bm, as, ab] = book.figures.map((f) => f.svg);
  assert.deepEqual(fills(bm), ['#2e964a', '#c62828', '#eb6834', '#e3b505']);
  assert.deepEqual(fills(as), ['#2a78d6', '#c62828', '#5fb4e8', '#2a78d6']);
  assert.deepEqual(fills(ab), ['#eb6834', '#c62828', '#c62828', '#eb6834']);
  // Limit lines: the ASPT' ones with the decimal comma (5,4 is too near
  // 4,9 for its label), the ABI's at its limits.
  for (const label of ['3', '4', '4,9', '6']) assert.ok(as.includes(`>${label}</text>`), `ASPT' line ${label}`);
  assert.ok(!as.includes('>4.9</text>'));
  for (const label of ['14', '35', '59', '96']) assert.ok(ab.includes(`>${label}</text>`), `ABI line ${label}`);

  // The whole workbook read back: six sheets, the cells' formats and the
  // class cells' fills and ink.
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const out = await exportOf(macroApp(macroState()));
  const wb = openpyxlRead(out.bytes);
  assert.deepEqual(wb.warnings, []);
  assert.deepEqual(wb.sheets.map((s) => s.title), [
    '1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', '6 Índices bióticos',
  ]);
  const s6 = wb.sheets[5];
  const c = s6.cells;
  assert.equal(s6.freeze, 'B9');
  assert.deepEqual(s6.images.map((im) => [im.row, im.col]), [[6, 13], [25, 13], [44, 13]]);
  assert.deepEqual([c.A1.bold, c.A1.size, c.A4.italic, c.A5.italic, c.A7.bold, c.A7.size], [true, 15, true, true, true, 12]);
  assert.deepEqual([c.A8.fill, c.A8.bottom, c.C8.align, c.L8.align], ['FFEAEEE5', 'thin', 'right', 'right']);
  assert.deepEqual([c.A9.font, c.A9.bold, c.C9.value, c.D9.format, c.E9.format, c.G9.format, c.H9.format, c.J9.format], ['Consolas', true, 2500, '0', '0', '0', '0.00', '0']);
  assert.equal(c.C12?.value ?? null, null, 'P4 has no altitude');
  assert.deepEqual([c.L10.value, c.L10.italic], ['bajo 2000 m s.n.m.', true]);
  const chip = (cell) => [cell.value, cell.fill, cell.color, cell.bold, cell.size, cell.align];
  const look = (value, col) => [value, FILL[col], INK[col], true, 10, 'center'];
  assert.deepEqual(chip(c.F9), look('II · Con algún grado de contaminación', 'verde'));
  assert.deepEqual(chip(c.F10), look('V · Aguas fuertemente contaminadas', 'rojo'));
  assert.deepEqual(chip(c.F11), look('IV · Aguas muy contaminadas', 'naranja'));
  assert.deepEqual(chip(c.F12), look('III · Aguas contaminadas', 'amarillo'));
  assert.deepEqual(chip(c.I9), look('Muy limpia · Agua muy limpia (de calidad no alterada)', 'azul'));
  assert.deepEqual(chip(c.I10), look('Muy crítica · Agua fuertemente contaminada', 'rojo'));
  assert.deepEqual(chip(c.I11), look('Buena · Agua no contaminada o de manera no perceptible', 'celeste'));
  assert.deepEqual(chip(c.K9), look('Mala', 'naranja'));
  assert.deepEqual(chip(c.K10), look('Muy mala', 'rojo'));
  // The class tables' chips: the BMWP' classes I to V, the ASPT' "Dudosa", the ABI "Regular".
  const scale = (from, cols) => cols.map((col, i) => [c[`A${from + i}`].fill, c[`A${from + i}`].color]);
  assert.deepEqual(scale(L.bmwpHead + 2, ['azul', 'azul', 'verde', 'amarillo', 'naranja', 'rojo']),
    ['azul', 'azul', 'verde', 'amarillo', 'naranja', 'rojo'].map((col) => [FILL[col], INK[col]]));
  assert.deepEqual(scale(L.asptHead + 2, ['azul', 'celeste', 'verde', 'amarillo', 'naranja', 'rojo']),
    ['azul', 'celeste', 'verde', 'amarillo', 'naranja', 'rojo'].map((col) => [FILL[col], INK[col]]));
  assert.deepEqual(scale(L.abiHead + 2, ['azul', 'verde', 'amarillo', 'naranja', 'rojo']),
    ['azul', 'verde', 'amarillo', 'naranja', 'rojo'].map((col) => [FILL[col], INK[col]]));
  assert.deepEqual([c[`C${T + 3}`].value, c[`K${T + 3}`].value, c[`L${T + 3}`].value], [10, 5, 'Turbellaria']);
  assert.deepEqual(s6.widths.F, 34);
  assert.deepEqual(s6.widths.I, 42);

  // The correlation sheet's values per site carry the three indices.
  const s5 = wb.sheets[4];
  const head = Object.entries(s5.cells).find(([, x]) => x.value === 'Valores por sitio')[0];
  const r = Number(head.slice(1)) + 1;
  const heads = Object.entries(s5.cells).filter(([k]) => Number(k.replace(/^[A-Z]+/, '')) === r).map(([k, x]) => [k.replace(/\d+$/, ''), x.value]);
  const colOf = (h) => heads.find(([, v]) => v === h)?.[0];
  assert.deepEqual(['ABI', "BMWP'", "ASPT'"].map((h) => s5.cells[`${colOf(h)}${r + 1}`].value), [28, 30, 7.5]);
});

// Loaded tables with the complement off and a reference of 74.5.
//   BMWP' table: Beatidae 5 (a misspelling that Baetidae finds),
//   Leptophlebiidae 9, Odonata (varias fam.) 7.5.
//   P1: 5 + 9 + 7.5 + 7.5 = 29 (III), n 4, ASPT' 7.25; ABI 28, with limits
//     75, 45 (45.445), 27 (26.82) and 11 (11.175): Regular.
//   P2: no family of the loaded table and no complement: BMWP' 0 (V),
//     n 0, no ASPT'; ABI 9: Muy mala.
//   P3: Baetidae 5: BMWP' 5 (V), n 1, ASPT' 5 (Aceptable); ABI 9: Muy mala.
//   P4: 9 + 5 = 14 (IV), n 2, ASPT' 7; ABI 24: Mala.
const LOADED = {
  tablas: {
    bmwp: {
      rows: [{ name: 'Beatidae', score: 5, orden: '' }, { name: 'Leptophlebiidae', score: 9, orden: 'Ephemeroptera' }, { name: 'Odonata (varias fam.)', score: 7.5, orden: 'Odonata' }],
      archivo: 'mis puntajes.xlsx', cargada: '2026-10-12T12:00:00.000Z',
    },
  },
  sinComplemento: true,
  abiRef: 74.5,
};

test('loaded tables, the complement off and a reference of 74.5: row 5, results, classes, tables in use', () => {
  const ctx = macroApp(macroState(LOADED));
  const { sh, book } = bioSheetOf(ctx);
  const at = (r, c) => text(ctx, sh, r - 1, c);
  const row = (r, from, n) => rowVals(ctx, sh, r - 1, from, n);
  assert.equal(at(5, 0),
    "Tablas de puntaje · BMWP' del NOA: 3 entradas, archivo «mis puntajes.xlsx», cargada el 12/10/2026 · ABI: 72 entradas · " +
    'Ríos-Touma, Acosta y Prat (2014), Revista de Biología Tropical 62 (supl. 2), tabla de puntajes del ABI por familia. · valor de referencia del ABI para la cuenca: 74,5.');
  const want = [
    ['P1', 29, 'III · Aguas contaminadas', 4, 7.25, 'Muy limpia · Agua muy limpia (de calidad no alterada)', 28, 'Regular'],
    ['P2', 0, 'V · Aguas fuertemente contaminadas', 0, undefined, undefined, 9, 'Muy mala'],
    ['P3', 5, 'V · Aguas fuertemente contaminadas', 1, 5, 'Aceptable · Agua con algún grado de contaminación', 9, 'Muy mala'],
    ['P4', 14, 'IV · Aguas muy contaminadas', 2, 7, 'Muy limpia · Agua muy limpia (de calidad no alterada)', 24, 'Mala'],
  ];
  want.forEach((w, i) => assert.deepEqual([at(9 + i, 0), ...row(9 + i, 4, 7)], w, w[0]));
  // Notes: the misspelling route, the families without a score.
  assert.equal(at(14, 0), 'Familias sin puntaje (no suman) y equivalencias usadas');
  assert.deepEqual(row(15, 0, 2), ['P1',
    "por grupo superior o nombre equivalente: BMWP': Baetidae → Beatidae; BMWP': Aeshnidae → Odonata (varias fam.); BMWP': Gomphidae → Odonata (varias fam.)"]);
  assert.deepEqual(row(16, 0, 2), ['P2',
    "BMWP' sin puntaje: Hyalellidae, Tubificidae, Naididae, Chironomidae (rojos), Chironomidae · " +
    'por grupo superior o nombre equivalente: ABI: Tubificidae → Oligochaeta; ABI: Naididae → Oligochaeta']);
  assert.deepEqual(row(17, 0, 2), ['P3', "BMWP' sin puntaje: Helodidae, Fooidae · ABI sin puntaje: Fooidae · por grupo superior o nombre equivalente: BMWP': Baetidae → Beatidae"]);
  assert.deepEqual(row(18, 0, 2), ['P4', "BMWP' sin puntaje: Perlidae · por grupo superior o nombre equivalente: BMWP': Baetidae → Beatidae"]);
  // One more noted site than before: every later block one row down.
  const abiHead = L.abiHead + 1;
  assert.equal(at(abiHead, 0), 'Clases del ABI · valor de referencia de la cuenca: 74,5');
  assert.deepEqual([0, 1, 2, 3, 4].map((i) => row(abiHead + 2 + i, 0, 2)), [['Muy buena', '≥ 75'], ['Buena', '45–74'], ['Regular', '27–44'], ['Mala', '11–26'], ['Muy mala', '< 11']]);
  // Tables in use: the loaded BMWP' table with its orders at B, the ABI at
  // F; no complement.
  const T = L.tablesHead + 1;
  assert.equal(at(T, 0), 'Tablas de puntaje usadas');
  assert.deepEqual([at(T + 1, 1), at(T + 1, 5), at(T + 1, 9)], ["BMWP' del NOA", 'ABI · Andean Biotic Index', undefined]);
  assert.deepEqual(row(T + 2, 1, 7), ['Familia o grupo', 'Puntaje', 'Orden', undefined, 'Familia o grupo', 'Puntaje', 'Orden']);
  assert.deepEqual(row(T + 3, 1, 3), ['Beatidae', 5, undefined]);
  assert.deepEqual(row(T + 5, 1, 3), ['Odonata (varias fam.)', 7.5, 'Odonata']);
  assert.deepEqual(row(T + 6, 1, 3), [undefined, undefined, undefined]);
  assert.equal(sh.cells.get(T + 2 + 72), undefined);
  assert.equal(at(T + 4 + 72, 0), 'Otras métricas por sitio', 'the ABI table is the last block of the indices');
  // The ABI chart: classes and lines of R = 74.5, its subtitle with no decimals.
  const ab = book.figures[2];
  assert.equal(ab.opts.subtitle, 'Color según las clases con referencia 75');
  for (const label of ['11', '27', '45', '75']) assert.ok(ab.svg.includes(`>${label}</text>`), `ABI line ${label}`);
  assert.deepEqual([...ab.svg.matchAll(/<path d="[^"]*" fill="(#[0-9a-f]{6})"/g)].map((m) => m[1]), ['#e3b505', '#c62828', '#c62828', '#eb6834']);
  // A loaded table whose time cannot be read names its file only.
  const odd = structuredClone(LOADED);
  odd.tablas.bmwp.cargada = 'ayer';
  const ctx2 = macroApp(macroState(odd));
  const { sh: sh2 } = bioSheetOf(ctx2);
  assert.match(text(ctx2, sh2, 4, 0), /^Tablas de puntaje · BMWP' del NOA: 3 entradas, archivo «mis puntajes\.xlsx» · ABI: 72 entradas · /);
});

test('no site in the analysis: the sentence under the headers, no notes, no charts', () => {
  const st = macroState();
  st.sites = [site('x', '', '')];
  const ctx = macroApp(st);
  const { sh } = bioSheetOf(ctx);
  assert.equal(text(ctx, sh, 8, 0), 'Primero carga la tabla de familias en la pestaña 1.');
  assert.equal(text(ctx, sh, 10, 0), 'Familias sin puntaje (no suman) y equivalencias usadas');
  assert.equal(text(ctx, sh, 11, 0), 'Todas las familias presentes tienen puntaje en las tablas cargadas.');
  assert.deepEqual(sh.images, []);
});

test('in English and Portuguese: name, rows 4 and 5, results, notes and classes translated, nothing left to the dictionaries', async (t) => {
  const cases = {
    en: {
      name: '6 Biotic indices',
      row5: /^Score tables · NOA BMWP': 3 entries, file «mis puntajes\.xlsx», loaded on 10\/12\/2026 · ABI: 72 entries · Ríos-Touma, Acosta and Prat \(2014\), .* ABI score table by family\. · reference value of the ABI for the basin: 74\.5\.$/,
      heads: ['Site', 'Name', 'Altitude (m a.s.l.)', 'Families', "BMWP'", "BMWP' class", 'Scored (n)', "ASPT'", "ASPT' class", 'ABI', 'ABI class', 'ABI warning'],
      p1: ['III · Polluted water', 'Very clean · Very clean water (unaltered quality)', 'Fair'],
      note: "BMWP' without score: Hyalellidae, Tubificidae, Naididae, Chironomidae (rojos), Chironomidae · through a higher group or an equivalent name: ABI: Tubificidae → Oligochaeta; ABI: Naididae → Oligochaeta",
      range: '5.40–5.99',
    },
    pt: {
      name: '6 Índices bióticos',
      row5: /^Tabelas de pontuação · BMWP' do NOA: 3 entradas, arquivo «mis puntajes\.xlsx», carregada em 12\/10\/2026 · ABI: 72 entradas · Ríos-Touma, Acosta e Prat \(2014\), .* tabela de pontuações do ABI por família\. · valor de referência do ABI para a bacia: 74,5\.$/,
      heads: ['Ponto', 'Nome', 'Altitude (m a.n.m.)', 'Famílias', "BMWP'", "Classe BMWP'", 'Com pontuação (n)', "ASPT'", "Classe ASPT'", 'ABI', 'Classe ABI', 'Aviso ABI'],
      p1: ['III · Águas contaminadas', 'Muito limpa · Água muito limpa (de qualidade não alterada)', 'Regular'],
      note: "BMWP' sem pontuação: Hyalellidae, Tubificidae, Naididae, Chironomidae (rojos), Chironomidae · por grupo superior ou nome equivalente: ABI: Tubificidae → Oligochaeta; ABI: Naididae → Oligochaeta",
      range: '5,40–5,99',
    },
  };
  const spanish = new Set(['con', 'sin', 'el', 'la', 'los', 'las', 'del', 'y', 'según', 'sitio', 'sitios', 'clase', 'clases', 'tabla', 'puntaje', 'cuenca', 'familias', 'agua', 'aguas']);
  for (const [lang, w] of Object.entries(cases)) {
    const ctx = macroApp(macroState(LOADED), { lang });
    const { sh, book } = bioSheetOf(ctx);
    assert.deepEqual(sheetNames([sh], ctx.tr), [w.name], lang);
    assert.match(text(ctx, sh, 3, 0), lang === 'en' ? /^Presence of families: / : /^Presença de famílias: /);
    assert.match(text(ctx, sh, 4, 0), w.row5, lang);
    assert.deepEqual(rowVals(ctx, sh, 7, 0, 12), w.heads, lang);
    assert.deepEqual([text(ctx, sh, 8, 5), text(ctx, sh, 8, 8), text(ctx, sh, 8, 10)], w.p1, lang);
    assert.equal(text(ctx, sh, 15, 1), w.note, lang);
    const asptRows = [...sh.cells.keys()].filter((r) => text(ctx, sh, r, 1) === w.range);
    assert.equal(asptRows.length, 1, `the ASPT' range with the ${lang} decimal mark`);
    // Every text of the sheet and its pictures' titles: nothing missed by
    // the dictionaries, and no Spanish word left once translated (the
    // citations and the typed names are written as they are).
    const left = [];
    const seen = [];
    for (const cells of sh.cells.values()) for (const cell of cells.values()) if (typeof cell.v !== 'number') seen.push(cellText(cell.v, ctx.tr));
    for (const f of book.figures) seen.push(ctx.tr(f.opts.title), ctx.tr(f.opts.subtitle));
    assert.deepEqual([...ctx.miss], [], `${lang}: texts the dictionary misses`);
    const citation = /^(Fernández, H\. R\.|Ríos-Touma, B\.|Acosta, R\.)/;
    for (const s of seen) {
      if (citation.test(s)) continue;
      if (s.toLowerCase().split(/[\s,.;:()·«»]+/).some((x) => spanish.has(x))) left.push(s);
    }
    assert.deepEqual(left, [], lang);
  }
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const out = await exportOf(macroApp(macroState(LOADED), { lang: 'en' }));
  const wb = openpyxlRead(out.bytes);
  const s6 = wb.sheets.find((s) => s.title === '6 Biotic indices');
  assert.ok(s6, JSON.stringify(wb.sheets.map((s) => s.title)));
  assert.deepEqual([s6.cells.F9.value, s6.cells.F9.fill, s6.cells.F9.color], ['III · Polluted water', FILL.amarillo, INK.amarillo]);
  assert.deepEqual([s6.cells.H9.value, s6.cells.H9.format], [7.25, '0.00']);
  assert.equal(s6.cells.A14.value, 'Families without a score (they add nothing) and equivalences used');
});
