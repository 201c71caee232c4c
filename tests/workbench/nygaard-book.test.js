// The phytoplankton workbook's sheet "6 Cocientes de Nygaard", built by the
// real feature from small states: the header rows, the results with the
// quotients worked by hand from the taxa per group, the composite's class
// chips on both scales, the notes, the formulas and ranges, the classes,
// the group of every taxon with the classification looked up, where the
// charts go, partial quotients (taxa without a recognised group), the
// sheet read back by openpyxl, and the sheet in English and Portuguese.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { fakeApp, exportOf, openpyxlRead, openpyxlMissing, val, sty, rowOf, rowVals } from './book-helpers.js';
import { fitoFeature } from '../../workbench/indices/nygaard-tab.js';
import { sheetNames } from '../../workbench/workbook/workbook.js';
import { cellText } from '../../workbench/workbook/parts.js';
import { RawText } from '../../workbench/workbook/sheet.js';

const SUB = 'fitoplancton';
const site = (id, code, name = '') => ({ id, code, name, estados: { [SUB]: 'relevado' } });
const taxon = (name, grupo, counts) => ({ name, ...(grupo === undefined ? {} : { grupo }), counts });

// Three sites with a code and one without code or name (absent from the
// sheet). The groups per site, counted by hand:
//   L1: cian 2 (Microcystis, Oscillatoria), chlo 2 (Scenedesmus, Oocystis
//       with 1000 cells), desm 1, cent 1, penn 2, eugl 1, otro 1; S = 10.
//       Cianofíceo 2/1 = 2, Clorofíceo 2/1 = 2, Diatomeas 1/2 = 0.5,
//       Euglenofíceo 1/(2+2) = 0.25, Compuesto (2+2+1+1)/1 = 6.
//   L2: cian 1, cent 1, penn 1; S = 3. No desmids: Cianofíceo, Clorofíceo
//       and Compuesto s/c; Diatomeas 1/1 = 1, Euglenofíceo 0/1 = 0.
//   L3: chlo 1, desm 2; S = 3. Cianofíceo 0/2 = 0, Clorofíceo 1/2 = 0.5,
//       Diatomeas s/c, Euglenofíceo 0/1 = 0, Compuesto 1/2 = 0.5.
// Group texts are class and order names as often as labels.
const SPECIES = [
  taxon('Microcystis aeruginosa', 'Cianobacterias', { a: 10, b: 5 }),
  taxon('Oscillatoria sp.', 'Cyanophyceae', { a: 4 }),
  taxon('Scenedesmus quadricauda', 'Chlorococcales', { a: 1, c: 2 }),
  taxon('Oocystis sp.', 'Chlorellales', { a: 1000 }),
  taxon('Cosmarium sp.', 'Desmidiaceae', { a: 3, c: 1, d: 4 }),
  taxon('Closterium sp.', 'Desmidiáceas', { c: 1 }),
  taxon('Aulacoseira granulata', 'Coscinodiscophyceae', { a: 1, b: 1 }),
  taxon('Navicula cryptocephala', 'Diatomeas pennadas', { a: 1, b: 2 }),
  taxon('Fragilaria crotonensis', 'Fragilariophyceae', { a: 1 }),
  taxon('Euglena sp.', 'Euglenophyceae', { a: 1 }),
  taxon('Ceratium hirundinella', 'Dinoflagelados', { a: 1 }),
];

function baseState(more = {}) {
  return {
    formato: 2, unit: 'conteo', example: false,
    sites: [site('a', 'L1', 'Laguna norte'), site('b', 'L2'), site('c', 'L3'), site('d', '', '')],
    species: SPECIES.map((sp) => ({ ...sp, counts: { ...sp.counts } })),
    taxref: {
      'navicula cryptocephala': {
        nombre: 'Navicula cryptocephala', match: 'exacta', reino: 'Chromista', division: 'Bacillariophyta',
        clase: 'Bacillariophyceae', orden: 'Naviculales', familia: 'Naviculaceae', grupo: 'penn',
      },
      oscillatoria: { nombre: 'Oscillatoria', match: 'genero', reino: 'Bacteria', division: 'Cyanobacteria', orden: 'Oscillatoriales', grupo: 'cian' },
      euglena: { nombre: 'Euglena', match: 'ninguna', grupo: '', revisar: 'Sin clasificación' },
    },
    ...more,
  };
}

// With three more taxa at L1 and L2 whose group is not known:
//   Nitzschia sp. "Bacillariophyceae" at L1: a diatom, centric or pennate;
//   Staurastrum sp. "Zygnematophyceae" at L1: a desmid or another alga;
//   Alga rara, no group, at L2: any group.
// L1 (S = 12): Cianofíceo and Clorofíceo may lack Staurastrum (1 taxon),
// Diatomeas may lack Nitzschia (1), Euglenofíceo lacks neither (whole),
// Compuesto may lack both (2). L2 (S = 4): every computed quotient may
// lack Alga rara (1).
function partialState(more = {}) {
  const st = baseState(more);
  st.species.push(
    taxon('Nitzschia sp.', 'Bacillariophyceae', { a: 1 }),
    taxon('Staurastrum sp.', 'Zygnematophyceae', { a: 2 }),
    taxon('Alga rara', undefined, { b: 1 }),
  );
  return st;
}

const fitoApp = (state, opts = {}) => fakeApp('fitoplancton', state, { features: [fitoFeature], ...opts });

async function nySheet(state, opts) {
  const ctx = fitoApp(state, opts);
  const out = await exportOf(ctx);
  const sh = out.book.sheets.find((s) => s.name === '6 Cocientes de Nygaard');
  return { ctx, out, sh, S: out.book.S, styles: out.book.styles };
}

// The number format of a cell's style.
const numFmt = (styles, s) => {
  const x = styles.xfs[s];
  return x.numFmtId >= 164 ? styles.customFmts.list[x.numFmtId - 164] : { 0: 'General', 1: '0', 2: '0.00' }[x.numFmtId];
};

const GROUPS = ['Cianobacterias', 'Chlorococcales', 'Desmidiáceas', 'Diatomeas centrales', 'Diatomeas pennadas', 'Euglenofitas', 'Otro'];
const QUOTIENTS = ['Cianofíceo', 'Clorofíceo', 'Diatomeas', 'Euglenofíceo', 'Compuesto'];

test('header rows, results, notes, formulas, classes and taxa of a small state on Nygaard\'s scale', async () => {
  const { sh, S, styles, out } = await nySheet(baseState());
  assert.deepEqual(out.book.sheets.map((s) => s.name), [
    '1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', '6 Cocientes de Nygaard',
  ]);
  assert.equal(val(sh, 0, 0), 'Cocientes de Nygaard · fitoplancton');
  assert.equal(sty(sh, 0, 0), S.title);
  assert.equal(val(sh, 1, 0), 'Fitoplancton');
  assert.equal(val(sh, 2, 0), 'Exportado el 13/10/2026 09:41 con Aquor Fitoplancton v0.6.1 · medida: conteo');
  assert.equal(val(sh, 3, 0),
    'Calculados con el número de taxones de cada grupo presente en el sitio (no con la abundancia). «s/c»: no se calcula porque el denominador es cero.');
  assert.equal(val(sh, 4, 0), 'Escala del cociente compuesto: Nygaard (1949) (Oligotrófico < 1; Eutrófico ≥ 1).');
  assert.deepEqual([3, 4].map((r) => sty(sh, r, 0)), [S.note, S.note]);

  // Results from row 7; headers on row 8; frozen below them, column B.
  assert.equal(val(sh, 6, 0), 'Resultados por sitio');
  assert.equal(sty(sh, 6, 0), S.h2);
  assert.deepEqual(rowVals(sh, 7, 0, 17), ['Sitio', 'Nombre', 'Taxones (S)', ...GROUPS, ...QUOTIENTS, 'Lectura del compuesto', undefined]);
  assert.deepEqual([0, 1, 2, 9, 14, 15].map((c) => sty(sh, 7, c)), [S.head, S.head, S.headR, S.headR, S.headR, S.head]);
  assert.deepEqual(sh.freeze, [8, 1]);
  assert.deepEqual(rowVals(sh, 8, 0, 10), ['L1', 'Laguna norte', 10, 2, 2, 1, 1, 2, 1, 1]);
  assert.deepEqual(rowVals(sh, 8, 10, 6), [2, 2, 0.5, 0.25, 6, 'Eutrófico']);
  assert.deepEqual(rowVals(sh, 9, 0, 16), ['L2', '', 3, 1, 0, 0, 1, 1, 0, 0, 's/c', 's/c', 1, 0, 's/c', undefined]);
  assert.deepEqual(rowVals(sh, 10, 0, 16), ['L3', '', 3, 0, 1, 2, 0, 0, 0, 0, 0, 0.5, 's/c', 0, 0.5, 'Oligotrófico']);
  assert.equal(val(sh, 11, 0), undefined, 'the site without code or name has no row');
  assert.deepEqual([0, 2, 3, 10, 14].map((c) => sty(sh, 8, c)), [S.codeB, S.int, S.int, S.d3, S.d3]);
  assert.equal(sty(sh, 9, 10), S.note);
  assert.ok(sh.cell(8, 0).v instanceof RawText && sh.cell(8, 1).v instanceof RawText, 'codes and names are not translated');
  // Class chips: bold 10, centred, filled with the class colour; white on
  // orange and blue.
  const chip = (r, c = 15) => {
    const x = styles.xfs[sty(sh, r, c)];
    return [styles.fills.list[x.fillId].match(/rgb="(\w+)"/)[1], styles.fonts.list[x.fontId].match(/color rgb="(\w+)"/)[1], x.align];
  };
  assert.deepEqual(chip(8), ['FFEB6834', 'FFFFFFFF', 'center']);
  assert.deepEqual(chip(10), ['FF2A78D6', 'FFFFFFFF', 'center']);
  assert.match(styles.fonts.list[styles.xfs[sty(sh, 8, 15)].fontId], /<b\/><sz val="10"\/>/);

  // Two rows below: what was left out, one row per site with something.
  assert.equal(val(sh, 12, 0), 'Taxones sin grupo, grupos no reconocidos y cocientes sin calcular');
  assert.deepEqual(rowVals(sh, 13, 0, 2), ['L2', 'no se calcula: cianofíceo (sin desmidiáceas); clorofíceo (sin desmidiáceas); compuesto (sin desmidiáceas)']);
  assert.deepEqual(rowVals(sh, 14, 0, 2), ['L3', 'no se calcula: diatomeas (sin diatomeas pennadas)']);
  assert.equal(sh.cells.has(15), false, 'no partial quotient, no mark note');

  // Formulas and ranges: headers without wrapping in A, C, K and L with
  // empty header cells between them.
  assert.equal(val(sh, 16, 0), 'Fórmulas y rangos de referencia');
  assert.deepEqual(rowVals(sh, 17, 0, 13), ['Cociente', '', 'Fórmula (número de taxones)', '', '', '', '', '', '', '', 'Oligotrófico', 'Eutrófico', undefined]);
  const hx = styles.xfs[sty(sh, 17, 0)];
  assert.equal(hx.wrap, false);
  assert.equal(sty(sh, 17, 5), sty(sh, 17, 0));
  assert.notEqual(styles.xfs[sty(sh, 17, 0)].fillId, 0, 'a header fill');
  const ranges = [
    ['Cianofíceo', 'Cianobacterias / Desmidiáceas', '0–0,4', '0,1–3'],
    ['Clorofíceo', 'Chlorococcales / Desmidiáceas', '0–0,7', '0,2–9'],
    ['Diatomeas', 'Centrales / Pennadas', '0–0,3', '0–1,75'],
    ['Euglenofíceo', 'Euglenofitas / (Cianobacterias + Chlorococcales)', '0–0,7', '0–1'],
    ['Compuesto', '(Cianobacterias + Chlorococcales + Centrales + Euglenofitas) / Desmidiáceas', 'escala elegida', 'escala elegida'],
  ];
  ranges.forEach(([name, formula, oli, eu], i) => {
    assert.deepEqual([val(sh, 18 + i, 0), val(sh, 18 + i, 2), val(sh, 18 + i, 10), val(sh, 18 + i, 11)], [name, formula, oli, eu]);
    assert.equal(sty(sh, 18 + i, 0), S.colB);
  });
  assert.match(val(sh, 23, 0), /publicación de 2014/);

  // The classes of the scale in force, then its citation only.
  assert.equal(val(sh, 25, 0), 'Clases del cociente compuesto · Nygaard (1949)');
  assert.deepEqual(rowVals(sh, 26, 0, 3), ['Clase', 'Rango', 'Significado']);
  assert.deepEqual(rowVals(sh, 27, 0, 3), ['Oligotrófico', '< 1', 'Menor que 1: aguas pobres en nutrientes']);
  assert.deepEqual(rowVals(sh, 28, 0, 2), ['Eutrófico', '≥ 1']);
  assert.deepEqual(chip(27, 0), ['FF2A78D6', 'FFFFFFFF', 'center']);
  assert.deepEqual(chip(28, 0), ['FFEB6834', 'FFFFFFFF', 'center']);
  assert.match(val(sh, 29, 0), /^Nygaard, G\. \(1949\)/);
  assert.equal(val(sh, 30, 0), undefined);

  // The group of every named taxon: the text loaded, the group read, the
  // classification looked up (Euglena matched nothing).
  assert.equal(val(sh, 31, 0), 'Grupo asignado a cada taxón');
  assert.deepEqual(rowVals(sh, 32, 0, 8), ['Taxón', '', 'Grupo cargado', '', 'Grupo de Nygaard', '', 'Clasificación consultada', '']);
  const taxa = [
    ['Microcystis aeruginosa', 'Cianobacterias', 'Cianobacterias', undefined],
    ['Oscillatoria sp.', 'Cyanophyceae', 'Cianobacterias', 'GBIF: Bacteria · Cyanobacteria · Oscillatoriales (por el género)'],
    ['Scenedesmus quadricauda', 'Chlorococcales', 'Chlorococcales', undefined],
    ['Oocystis sp.', 'Chlorellales', 'Chlorococcales', undefined],
    ['Cosmarium sp.', 'Desmidiaceae', 'Desmidiáceas', undefined],
    ['Closterium sp.', 'Desmidiáceas', 'Desmidiáceas', undefined],
    ['Aulacoseira granulata', 'Coscinodiscophyceae', 'Diatomeas centrales', undefined],
    ['Navicula cryptocephala', 'Diatomeas pennadas', 'Diatomeas pennadas', 'GBIF: Chromista · Bacillariophyta · Bacillariophyceae · Naviculales · Naviculaceae'],
    ['Fragilaria crotonensis', 'Fragilariophyceae', 'Diatomeas pennadas', undefined],
    ['Euglena sp.', 'Euglenophyceae', 'Euglenofitas', 'GBIF: sin clasificación'],
    ['Ceratium hirundinella', 'Dinoflagelados', 'Otro', undefined],
  ];
  taxa.forEach((want, i) => assert.deepEqual([val(sh, 33 + i, 0), val(sh, 33 + i, 2), val(sh, 33 + i, 4), val(sh, 33 + i, 6)], want, want[0]));
  assert.equal(sty(sh, 33, 0), S.sp);
  assert.equal(val(sh, 44, 0),
    'La columna «Clasificación consultada» viene de GBIF · api.gbif.org/v1/species/match. El grupo es una propuesta a partir de esa clasificación: lo que vale es lo que diga la columna Grupo de la tabla.');
  assert.equal(val(sh, 45, 0), undefined, 'no undecided class name, no advice');

  // Widths A–Q, then 9.140625 up to AN.
  assert.deepEqual(Array.from({ length: 17 }, (_, c) => sh.widths[c]), [12, 22, 10, 13, 13, 12, 12, 12, 11, 8, 12, 12, 12, 13, 12, 14, 3]);
  for (let c = 17; c < 40; c++) assert.equal(sh.widths[c], 9.140625);
  assert.equal(sh.widths[40], undefined);

  // Charts from R7, the second two rows below the first, 640 px wide
  // (plus the frame's margins).
  const [stack, comp] = sh.images;
  assert.deepEqual([stack.row, stack.col, stack.descr], [6, 17, 'Taxones por grupo de Nygaard']);
  assert.deepEqual([comp.row, comp.col, comp.descr], [6 + Math.ceil(stack.h / 20) + 2, 17, 'Cociente compuesto de Nygaard']);
  const figs = out.book.figures.filter((f) => /Nygaard/.test(f.opts.title));
  assert.deepEqual(figs.map((f) => [f.opts.title, f.opts.subtitle]), [
    ['Taxones por grupo de Nygaard', 'Cianobacterias · Chlorococcales · Desmidiáceas · Diatomeas centrales · Diatomeas pennadas · Euglenofitas · Otro · sin grupo (gris claro), de abajo hacia arriba'],
    ['Cociente compuesto de Nygaard', 'Color según la escala Nygaard (1949) · «—»: sin desmidiáceas'],
  ]);
  const drawn = out.pictures.drawn.filter((d) => figs.some((f) => f.svg === d.svg));
  assert.deepEqual(drawn.map((d) => d.width), [640, 640]);
  // The stacked bars: one rectangle per group present (L1 seven, L2
  // three, L3 two); the composite's bars: L1 and L3, one limit at 1.
  assert.equal((drawn[0].svg.match(/data-g="/g) || []).length, 12);
  assert.equal(numFmt(styles, sty(sh, 8, 14)), '0.000');
});

test('the three-class scale: row 5, the chips, both citations and the limits at 2 and 6', async () => {
  const { sh, styles, out } = await nySheet(baseState({ fito: { escala: 'ternaria' } }));
  assert.equal(val(sh, 4, 0), 'Escala del cociente compuesto: Escala de tres clases (2014) (Oligotrófico < 2; Mesotrófico 2–6; Eutrófico > 6).');
  // L1's composite of exactly 6 is still mesotrophic: yellow with dark text.
  assert.equal(val(sh, 8, 15), 'Mesotrófico');
  const x = styles.xfs[sty(sh, 8, 15)];
  assert.match(styles.fills.list[x.fillId], /FFE3B505/);
  assert.match(styles.fonts.list[x.fontId], /FF18200F/);
  assert.equal(val(sh, 10, 15), 'Oligotrófico');
  const cls = rowOf(sh, 'Clases del cociente compuesto · Escala de tres clases (2014)');
  assert.deepEqual(rowVals(sh, cls + 2, 0, 3), ['Oligotrófico', '< 2', 'Menor que 2']);
  assert.deepEqual(rowVals(sh, cls + 3, 0, 3), ['Mesotrófico', '2–6', 'Entre 2 y 6']);
  assert.deepEqual(rowVals(sh, cls + 4, 0, 3), ['Eutrófico', '> 6', 'Mayor que 6']);
  assert.equal(val(sh, cls + 5, 0), 'Escala de tres clases del cociente compuesto publicada en 2014.');
  assert.match(val(sh, cls + 6, 0), /^Nygaard, G\. \(1949\)/);
  assert.equal(rowOf(sh, 'Grupo asignado a cada taxón'), cls + 8);
  const comp = out.book.figures.find((f) => f.opts.title === 'Cociente compuesto de Nygaard');
  assert.equal(comp.opts.subtitle, 'Color según la escala Escala de tres clases (2014) · «—»: sin desmidiáceas');
  // Limit lines at 2 and 6, none at 1: their labels sit at the right edge.
  const labels = [...comp.svg.matchAll(/<text[^>]*>([^<]*)<\/text>/g)].map((m) => m[1]);
  assert.ok(labels.includes('2') && labels.includes('6'), labels.join(' '));
});

test('partial quotients: marks with the taxa left out, the undecided class names explained', async () => {
  const { sh, S, styles, out } = await nySheet(partialState());
  // The composite's bars carry the mark too: L1 6 of which 2 may be
  // missing, L2 none, L3 whole.
  const comp = out.book.figures.find((f) => f.opts.title === 'Cociente compuesto de Nygaard');
  const bars = [...comp.svg.matchAll(/<text class="t-bar"[^>]*>([^<]*)<\/text>/g)].map((m) => m[1]);
  assert.deepEqual(bars, ['6,00*2', '0,50']);
  // L1: S = 12; the same values as before, four of five quotients marked.
  assert.deepEqual(rowVals(sh, 8, 0, 3), ['L1', 'Laguna norte', 12]);
  assert.deepEqual(rowVals(sh, 8, 10, 5), [2, 2, 0.5, 0.25, 6]);
  const fmts = (r) => [10, 11, 12, 13, 14].map((c) => numFmt(styles, sty(sh, r, c)));
  assert.deepEqual(fmts(8), ['0.000" *1"', '0.000" *1"', '0.000" *1"', '0.000', '0.000" *2"']);
  assert.equal(val(sh, 8, 15), 'Eutrófico *2');
  // L2: S = 4; its two computed quotients may lack Alga rara.
  assert.deepEqual(rowVals(sh, 9, 10, 5), ['s/c', 's/c', 1, 0, 's/c']);
  assert.deepEqual([12, 13].map((c) => numFmt(styles, sty(sh, 9, c))), ['0.000" *1"', '0.000" *1"']);
  assert.equal(val(sh, 9, 2), 4);
  // L3 is whole.
  assert.deepEqual(fmts(10), ['0.000', '0.000', 'General', '0.000', '0.000']);
  assert.equal(val(sh, 10, 15), 'Oligotrófico');

  assert.deepEqual(rowVals(sh, 13, 0, 2), ['L1', 'grupo no reconocido: Nitzschia sp., Staurastrum sp.']);
  assert.deepEqual(rowVals(sh, 14, 0, 2), ['L2',
    'sin grupo: Alga rara · no se calcula: cianofíceo (sin desmidiáceas); clorofíceo (sin desmidiáceas); compuesto (sin desmidiáceas)']);
  assert.deepEqual(rowVals(sh, 15, 0, 2), ['L3', 'no se calcula: diatomeas (sin diatomeas pennadas)']);
  assert.equal(val(sh, 16, 0),
    '*n: cociente parcial: n taxones del sitio sin grupo reconocido que podrían entrar en él quedaron fuera; el valor puede cambiar cuando tengan grupo.');
  assert.equal(sty(sh, 16, 0), S.note);
  assert.equal(val(sh, 18, 0), 'Fórmulas y rangos de referencia');

  const tax = rowOf(sh, 'Grupo asignado a cada taxón');
  const last = tax + 2 + SPECIES.length;
  assert.deepEqual([val(sh, last, 0), val(sh, last, 2), val(sh, last, 4)], ['Nitzschia sp.', 'Bacillariophyceae', 'no reconocido']);
  assert.deepEqual([val(sh, last + 1, 0), val(sh, last + 1, 2), val(sh, last + 1, 4)], ['Staurastrum sp.', 'Zygnematophyceae', 'no reconocido']);
  assert.deepEqual([val(sh, last + 2, 0), val(sh, last + 2, 2), val(sh, last + 2, 4)], ['Alga rara', undefined, 'sin grupo']);
  assert.equal(sty(sh, last, 4), S.note);
  assert.match(val(sh, last + 3, 0), /^La columna «Clasificación consultada»/);
  assert.deepEqual([val(sh, last + 4, 0), val(sh, last + 5, 0)], [
    '«Bacillariophyceae» (1) · Bacillariophyceae no decide el grupo: en el uso antiguo reúne todas las diatomeas y en el actual sólo las pennadas rafídeas · ' +
      'Deja la celda vacía y la clasificación en línea (bajo la tabla) propone el grupo por el género, o escribe el grupo a mano',
    '«Zygnematophyceae» (1) · Zygnematophyceae no decide el grupo: es más amplia que las desmidiáceas (Zygnema, Spirogyra, Mougeotia) · ' +
      'Deja la celda vacía y la clasificación en línea (bajo la tabla) propone el grupo por el género, o escribe el grupo a mano',
  ]);
  assert.equal(val(sh, last + 6, 0), undefined);
});

test('no sites: the sheet says so through its notes and draws no chart; other configurations keep five sheets', async () => {
  const { sh } = await nySheet(baseState({ sites: [site('a', 'L1')], species: [taxon('Cosmarium sp.', 'Desmidiaceae', {})] }));
  // L1 has nothing present: S = 0, every quotient s/c.
  assert.deepEqual(rowVals(sh, 8, 0, 16), ['L1', '', 0, 0, 0, 0, 0, 0, 0, 0, 's/c', 's/c', 's/c', 's/c', 's/c', undefined]);
  assert.equal(sh.images.length, 2);
  const none = await nySheet(baseState({ sites: [site('a', '', '')] }));
  assert.equal(none.sh.images.length, 0);
  assert.equal(val(none.sh, 8, 0), undefined);
  assert.equal(val(none.sh, 10, 0), 'Todos los taxones tienen grupo reconocido y todos los cocientes se calcularon.');

  const zoo = fakeApp('zooplancton', { ...baseState(), sites: [site('a', 'Z1')] }, { features: [fitoFeature] });
  const out = await exportOf(zoo);
  assert.deepEqual(out.book.sheets.map((s) => s.name), ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA']);
});

test('the workbook read by openpyxl: names, widths, freeze, formats, chip fills and the composite in sheet 5', async (t) => {
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const { out } = await nySheet(partialState());
  const wb = openpyxlRead(out.bytes);
  assert.deepEqual(wb.warnings, []);
  assert.deepEqual(wb.sheets.map((s) => s.title), [
    '1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', '6 Cocientes de Nygaard',
  ]);
  const s6 = wb.sheets[5];
  assert.equal(s6.freeze, 'B9');
  assert.deepEqual(['A', 'B', 'C', 'J', 'O', 'P', 'Q', 'R', 'AN'].map((c) => s6.widths[c]), [12, 22, 10, 8, 12, 14, 3, 9.140625, 9.140625]);
  const c = s6.cells;
  assert.deepEqual([c.A9.value, c.A9.font, c.A9.bold], ['L1', 'Consolas', true]);
  assert.deepEqual([c.C9.value, c.C9.format], [12, '0']);
  // Values stay numbers; a partial one carries its mark in its format.
  assert.deepEqual([c.K9.value, c.K9.type, c.K9.format], [2, 'n', '0.000" *1"']);
  assert.deepEqual([c.N9.value, c.N9.format], [0.25, '0.000']);
  assert.deepEqual([c.O9.value, c.O9.format], [6, '0.000" *2"']);
  assert.deepEqual([c.K10.value, c.K10.italic], ['s/c', true]);
  const look = (x) => [x.value, x.fill, x.color, x.bold, x.size, x.align];
  assert.deepEqual(look(c.P9), ['Eutrófico *2', 'FFEB6834', 'FFFFFFFF', true, 10, 'center']);
  assert.deepEqual(look(c.P11), ['Oligotrófico', 'FF2A78D6', 'FFFFFFFF', true, 10, 'center']);
  assert.deepEqual([c.A20.value, c.A20.wrap, c.A20.bold], ['Cociente', false, true], 'formula headers do not wrap');
  assert.equal(c.A8.wrap, true);
  assert.deepEqual(s6.images.map((im) => [im.row, im.col]), [[6, 17], [out.book.sheets[5].images[1].row, 17]]);
  // Sheet 5's values per site carry the composite: 6, empty, 0.5.
  const s5 = wb.sheets[4];
  const head = Object.entries(s5.cells).find(([, x]) => x.value === 'Cociente compuesto de Nygaard');
  assert.ok(head, 'the composite column');
  const col = head[0].replace(/\d+$/, '');
  const r = Number(head[0].slice(col.length));
  assert.deepEqual([1, 2, 3].map((i) => s5.cells[`${col}${r + i}`]?.value ?? null), [6, null, 0.5]);
});

test('in English and Portuguese: sheet name, headers, notes and chips translated; codes, names and group texts kept', async () => {
  // Words only Spanish has (in English also those Portuguese shares).
  const only = ['sin', 'del', 'los', 'las', 'cociente', 'cocientes', 'taxones', 'según', 'fuera', 'elegida', 'reconocido'];
  const shared = ['grupo', 'calcula', 'cada', 'escala', 'clasificación'];
  for (const [lang, name, head, chipText, note4] of [
    ['en', '6 Nygaard quotients', 'Reading of the compound', 'Eutrophic *2',
      'Computed with the number of taxa of each group present at the site (not with the abundance). «s/c»: not computed because the denominator is zero.'],
    ['pt', '6 Quocientes de Nygaard', 'Leitura do composto', 'Eutrófico *2',
      'Calculados com o número de táxons de cada grupo presente no ponto (não com a abundância). «s/c»: não se calcula porque o denominador é zero.'],
  ]) {
    const spanishWords = new Set(lang === 'en' ? [...only, ...shared] : only);
    for (const escala of ['nygaard', 'ternaria']) {
      const { ctx, sh, out } = await nySheet(partialState({ fito: { escala } }), { lang });
      assert.equal(sheetNames([sh], ctx.tr)[0], name);
      assert.equal(ctx.tr(val(sh, 3, 0)), note4);
      assert.equal(cellText(sh.cell(7, 15).v, ctx.tr), head);
      if (escala === 'nygaard') assert.equal(cellText(sh.cell(8, 15).v, ctx.tr), chipText);
      const missing = [];
      for (const row of sh.cells.values()) {
        for (const cell of row.values()) {
          if (typeof cell.v === 'number' || cell.v instanceof RawText) continue;
          const text = cellText(cell.v, ctx.tr);
          // The taxon names and group texts inside the notes are the user's.
          const words = text.replace(/Nitzschia sp\.|Staurastrum sp\.|Alga rara/g, '').toLowerCase().split(/[\s,.;:()·«»]+/);
          if (words.some((w) => spanishWords.has(w))) missing.push(text);
        }
      }
      assert.deepEqual(missing, [], `${lang} ${escala}`);
      for (const f of out.book.figures.filter((x) => /Nygaard/.test(x.opts.title))) {
        for (const s of [f.opts.title, f.opts.subtitle]) {
          assert.ok(!ctx.tr(s).toLowerCase().split(/[\s,.;:()·«»]+/).some((w) => spanishWords.has(w)), `${lang}: ${ctx.tr(s)}`);
        }
      }
      // The group texts the user loaded stay as loaded.
      const tax = [...sh.cells.keys()].find((r) => val(sh, r, 0) === 'Oscillatoria sp.');
      assert.equal(cellText(sh.cell(tax, 2).v, ctx.tr), 'Cyanophyceae');
    }
  }
});
