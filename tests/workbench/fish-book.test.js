// The fish workbench's sheets of the workbook, built without a page from a
// small state: the effort section with and without effort, the fits (the
// values against base R, tests/fixtures/fish_lw.R), a species that is not
// fitted, the condition with the "Todos" mean in bold, the length classes
// with the share under the size at maturity, the anomalies, where the
// pictures go, the IBI sheet with and without limits, the header rows, and
// a configuration without the fish workbench. Expected values are worked
// by hand from the fish below unless they come from the R fixture.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { fakeApp, exportOf, stubPictures, openpyxlRead, openpyxlMissing, DATE, val, sty, rowOf, rowVals } from './book-helpers.js';
import { fishFeature } from '../../workbench/fish/feature.js';
import { ictioExportSheets, bookInput } from '../../workbench/fish/book.js';
import { makeBook, exportMeta } from '../../workbench/workbook/book.js';
import { gearOf } from '../../workbench/export/feature.js';
import { sheetNames } from '../../workbench/workbook/workbook.js';
import { cellText } from '../../workbench/workbook/parts.js';
import { RawText } from '../../workbench/workbook/sheet.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const FIXTURES = path.join(HERE, '..', 'fixtures');

const site = (id, code, name) => ({ id, code, name, estado: 'relevado' });
const fish = (sitio, especie, L = '', W = '', anom = '') => ({ sitio, especie, L, W, sexo: '', anom });

// Three sites; N = 13 at P1 (the unnamed row counts), 4 at P2, 6 at P3.
// Astyanax: five fish with K = 1.0, 1.2, 1.0 at P1 and 1.1, 0.9 at P2
// (mean 1.04, sd 0.11402; P1 1.06667 ± 0.11547; P2 1.0 ± 0.14142), lengths
// 100, 100, 200 and 200, 100 mm. Bryconamericus: four fish with length and
// weight at P3 and one with a length only at a site that is not in the
// table.
function smallState(more = {}) {
  return {
    formato: 2, unit: 'individuos', example: false,
    sites: [site('a', 'P1', 'Puente'), site('b', 'P2', ''), site('c', 'P3', 'Río')],
    species: [
      { name: 'Astyanax', counts: { a: 10, b: 4 } },
      { name: 'Bryconamericus', counts: { a: 2, c: 6 } },
      { name: '', counts: { a: 1 } },
    ],
    ictio: {
      esf: { values: { a: '2,5', b: 'abc' } },
      ind: {
        lu: 'mm', lt: 'LT', madurez: { astyanax: 150 },
        rows: [
          fish('P1', 'Astyanax', '100', '10', 'aleta erosionada'), fish('P1', 'Astyanax', '100', '12'), fish('P1', 'Astyanax', '200', '80'),
          fish('P2', 'Astyanax', '200', '88'), fish('P2', 'Astyanax', '100', '9'),
          fish('P3', 'Bryconamericus', '80', '6'), fish('P3', 'Bryconamericus', '90', '8'), fish('P3', 'Bryconamericus', '85', '7'),
          fish('P3', 'Bryconamericus', '95', '9'), fish('X9', 'Bryconamericus', '100', ''),
        ],
      },
      rasgos: {}, ibi: { metrics: {} },
    },
    ...more,
  };
}

const fishApp = (state, opts = {}) => fakeApp('peces', state, { features: [fishFeature], ...opts });

// The two fish sheets of a context: width is the class width on screen.
function fishSheets(ctx, width = 'auto') {
  const pictures = stubPictures();
  const book = makeBook({
    G: ctx.G, meta: exportMeta({ G: ctx.G, date: DATE }), version: '0.2', unitPlural: ctx.unitOf().plural, gear: gearOf(ctx), pictures,
  });
  const [s6, s7] = ictioExportSheets(book, bookInput(ctx, width));
  return { book, S: book.S, s6, s7, pictures };
}

const near = (got, want, tol, what) => assert.ok(typeof got === 'number' && Math.abs(got - want) <= tol, `${what}: ${got} vs ${want}`);

test('effort section: with effort, without effort, and with a table of CPUE', () => {
  // With an effort at P1 (2,5) and an invalid one at P2; no unit written.
  {
    const { s6, S } = fishSheets(fishApp(smallState()));
    assert.equal(val(s6, 3, 0), 'Esfuerzo de muestreo y CPUE por sitio');
    assert.equal(sty(s6, 3, 0), S.h2);
    assert.equal(val(s6, 4, 0), 'Unidad de esfuerzo: no declarada. CPUE = abundancia del sitio ÷ esfuerzo. La CPUE por especie está más abajo.');
    assert.equal(sty(s6, 4, 0), S.note);
    assert.deepEqual(rowVals(s6, 5, 0, 4), ['Sitio', 'Esfuerzo', 'Abundancia', 'CPUE']);
    assert.deepEqual([1, 2, 3].map((c) => sty(s6, 5, c)), [S.headR, S.headR, S.headR]);
    // P1: 2.5 and N = 13, CPUE 5.2; P2: the typed text as a note, no CPUE;
    // P3: nothing typed.
    assert.deepEqual(rowVals(s6, 6, 0, 4), ['P1 · Puente', 2.5, 13, 5.2]);
    assert.deepEqual([0, 1, 2, 3].map((c) => sty(s6, 6, c)), [S.codeB, S.gen, S.gen, S.d3]);
    assert.deepEqual(rowVals(s6, 7, 0, 4), ['P2', 'abc', 4, undefined]);
    assert.equal(sty(s6, 7, 1), S.note);
    assert.deepEqual(rowVals(s6, 8, 0, 4), ['P3 · Río', undefined, 6, undefined]);
    // One empty row, then the CPUE of each named species at the sites with
    // an effort: 10 / 2.5 and 2 / 2.5.
    assert.equal(s6.cells.has(9), false);
    assert.equal(val(s6, 10, 0), 'CPUE por especie y sitio');
    assert.deepEqual(rowVals(s6, 11, 0, 3), ['Especie', 'P1', undefined]);
    assert.deepEqual(rowVals(s6, 12, 0, 2), ['Astyanax', 4]);
    assert.equal(sty(s6, 12, 0), S.sp);
    assert.equal(sty(s6, 12, 1), S.d3);
    assert.deepEqual(rowVals(s6, 13, 0, 2), ['Bryconamericus', 0.8]);
    assert.equal(s6.cells.has(14), false, 'the unnamed row has no CPUE row; one empty row follows');
    assert.equal(val(s6, 15, 0), 'Relación longitud–peso por especie');
  }
  // No valid effort anywhere, and a unit written: the sentence, the site
  // rows, and no species table.
  {
    const st = smallState();
    st.ictio.esf = { values: { b: '0' }, unidad: 'horas-red' };
    const { s6 } = fishSheets(fishApp(st));
    assert.equal(val(s6, 4, 0), 'Sin esfuerzo cargado: no se calculó la CPUE.');
    assert.deepEqual(rowVals(s6, 6, 0, 4), ['P1 · Puente', undefined, 13, undefined]);
    assert.deepEqual(rowVals(s6, 7, 0, 4), ['P2', '0', 4, undefined]);
    assert.equal(rowOf(s6, 'CPUE por especie y sitio'), -1);
    assert.equal(s6.cells.has(9), false);
    assert.equal(val(s6, 10, 0), 'Relación longitud–peso por especie');
  }
  // The unit named, in biomass: "biomasa" in the note and the header.
  {
    const st = smallState({ unit: 'biomasa' });
    st.ictio.esf.unidad = 'horas-red';
    const { s6 } = fishSheets(fishApp(st));
    assert.equal(val(s6, 4, 0), 'Unidad de esfuerzo: horas-red. CPUE = biomasa del sitio ÷ esfuerzo. La CPUE por especie está más abajo.');
    assert.equal(val(s6, 5, 2), 'Biomasa');
  }
  // A table of CPUE: effort does not apply, the fits start on the fourth row.
  {
    const { s6 } = fishSheets(fishApp(smallState({ unit: 'cpue' })));
    assert.equal(rowOf(s6, 'Esfuerzo de muestreo y CPUE por sitio'), -1);
    assert.equal(val(s6, 3, 0), 'Relación longitud–peso por especie');
  }
});

test('fits, condition, classes and anomalies of the small state', () => {
  const { s6, S, book } = fishSheets(fishApp(smallState()), 20);
  const fit = rowOf(s6, 'Relación longitud–peso por especie');
  assert.match(val(s6, fit + 1, 0), /Longitud cargada: LT en mm\./);
  assert.deepEqual(rowVals(s6, fit + 2, 0, 13), [
    'Especie', 'n', 'a', 'b', 'IC95 inf.', 'IC95 sup.', 'EE de b', 'r²', 't (b = 3)', 'p', 'L mín (cm)', 'L máx (cm)', 'Lectura',
  ]);
  // Astyanax is fitted (its numbers are checked against R below); the
  // smallest and largest lengths are 10 and 20 cm.
  assert.equal(val(s6, fit + 3, 0), 'Astyanax');
  assert.equal(val(s6, fit + 3, 1), 5);
  assert.deepEqual(rowVals(s6, fit + 3, 10, 2), [10, 20]);
  assert.equal(sty(s6, fit + 3, 3), S.d3B);
  // Bryconamericus: four fish with both values; its reason in column C.
  assert.deepEqual(rowVals(s6, fit + 4, 0, 4), ['Bryconamericus', 4, 'No se ajusta: sólo 4 peces con longitud y peso (hacen falta 5)', undefined]);
  assert.equal(sty(s6, fit + 4, 2), S.note);

  // Condition: one empty row after the fits; site triples from column D,
  // then "Todos" with its mean in bold.
  const cond = fit + 6;
  assert.equal(val(s6, cond, 0), 'Condición por especie y sitio');
  assert.deepEqual(rowVals(s6, cond + 2, 0, 15), [
    'Especie', 'Índice', '', 'P1', '± desvío', 'n', 'P2', '± desvío', 'n', 'P3', '± desvío', 'n', 'Todos', '± desvío', 'n',
  ]);
  const k = cond + 3;
  assert.deepEqual(rowVals(s6, k, 0, 2), ['Astyanax', 'K de Fulton']);
  near(val(s6, k, 3), 3.2 / 3, 1e-12, 'K P1 mean');
  near(val(s6, k, 4), Math.sqrt(0.04 / 3), 1e-12, 'K P1 sd');
  assert.equal(val(s6, k, 5), 3);
  near(val(s6, k, 6), 1.0, 1e-12, 'K P2 mean');
  near(val(s6, k, 7), Math.sqrt(0.02), 1e-12, 'K P2 sd');
  assert.deepEqual(rowVals(s6, k, 9, 3), [undefined, undefined, undefined], 'no Astyanax at P3');
  near(val(s6, k, 12), 1.04, 1e-12, 'K mean of all');
  near(val(s6, k, 13), Math.sqrt(0.052 / 4), 1e-12, 'K sd of all');
  assert.equal(val(s6, k, 14), 5);
  assert.equal(sty(s6, k, 12), S.d3B, 'the "Todos" mean in bold');
  assert.equal(sty(s6, k, 3), S.d3, 'a site mean is not bold');
  assert.deepEqual(rowVals(s6, k + 1, 0, 2), ['Astyanax', 'Kn de Le Cren']);
  // Bryconamericus: K only (not fitted); its four fish are at P3, and the
  // fish without weight adds nothing. K = 100·W/L³ with L in cm.
  assert.deepEqual(rowVals(s6, k + 2, 0, 2), ['Bryconamericus', 'K de Fulton']);
  const ks = [[8, 6], [9, 8], [8.5, 7], [9.5, 9]].map(([L, W]) => (100 * W) / L ** 3);
  near(val(s6, k + 2, 9), ks.reduce((a, b) => a + b) / 4, 1e-12, 'K P3');
  assert.equal(val(s6, k + 2, 11), 4);
  assert.equal(rowOf(s6, 'Kn de Le Cren', 1), k + 1);

  // Length classes of 20 mm chosen on screen: 100 to 220 mm, six classes;
  // the size at maturity 150 leaves 2 of 3 fish at P1, 1 of 2 at P2 and 3
  // of 5 in all below it.
  const len = k + 4;
  assert.equal(val(s6, len, 0), 'Estructura de tallas (LT, mm) · frecuencias por clase y sitio');
  assert.deepEqual(rowVals(s6, len + 2, 0, 2), ['Astyanax', 'clase de 20 mm · talla de madurez 150']);
  assert.deepEqual(rowVals(s6, len + 3, 0, 5), ['Clase de talla', 'P1', 'P2', 'Todos', undefined]);
  const classes = ['100–120', '120–140', '140–160', '160–180', '180–200', '200–220'];
  const counts = [[2, 1, 3], [0, 0, 0], [0, 0, 0], [0, 0, 0], [0, 0, 0], [1, 1, 2]];
  classes.forEach((c, i) => assert.deepEqual(rowVals(s6, len + 4 + i, 0, 4), [c, ...counts[i]], c));
  assert.deepEqual(rowVals(s6, len + 10, 0, 4), ['n', 3, 2, 5]);
  assert.equal(val(s6, len + 11, 0), 'Media');
  near(val(s6, len + 11, 1), 400 / 3, 1e-9, 'mean P1');
  assert.deepEqual(rowVals(s6, len + 11, 2, 2), [150, 140]);
  assert.equal(val(s6, len + 12, 0), '% bajo la talla de madurez');
  near(val(s6, len + 12, 1), 200 / 3, 1e-9, 'below P1');
  assert.deepEqual(rowVals(s6, len + 12, 2, 2), [50, 60]);
  assert.equal(sty(s6, len + 12, 1), S.p1);
  // Bryconamericus (no size at maturity) with the same 20 mm: 80 to 120,
  // P3 and the fish of X9 in "Todos".
  const br = len + 14;
  assert.deepEqual(rowVals(s6, br, 0, 2), ['Bryconamericus', 'clase de 20 mm']);
  assert.deepEqual(rowVals(s6, br + 1, 0, 4), ['Clase de talla', 'P3', 'Todos', undefined]);
  assert.deepEqual(rowVals(s6, br + 2, 0, 3), ['80–100', 4, 4]);
  assert.deepEqual(rowVals(s6, br + 3, 0, 3), ['100–120', 0, 1]);
  assert.deepEqual(rowVals(s6, br + 4, 0, 3), ['n', 4, 5]);
  assert.equal(val(s6, br + 6, 0), undefined, 'no maturity row');

  // Anomalies: one of the three fish at P1; the fish of X9 in no row.
  const an = rowOf(s6, 'Anomalías externas (DELT) por sitio');
  assert.equal(an, br + 7);
  assert.deepEqual(rowVals(s6, an + 1, 0, 4), ['Sitio', 'Peces', 'Con anomalías', '%']);
  assert.deepEqual(rowVals(s6, an + 2, 0, 3), ['P1 · Puente', 3, 1]);
  near(val(s6, an + 2, 3), 100 / 3, 1e-9, 'anomalies at P1');
  assert.deepEqual(rowVals(s6, an + 3, 0, 4), ['P2', 2, 0, 0]);
  assert.deepEqual(rowVals(s6, an + 4, 0, 4), ['P3 · Río', 4, 0, 0]);
  // Then one empty row and the three citation lines.
  assert.match(val(s6, an + 6, 0), /^Froese/);
  assert.match(val(s6, an + 8, 0), /^Ricker/);

  // Widths: A 28, B to L 12, M 3, N to the 40th column 9.140625.
  assert.equal(s6.widths[0], 28);
  for (let c = 1; c <= 11; c++) assert.equal(s6.widths[c], 12);
  assert.equal(s6.widths[12], 3);
  for (let c = 13; c < 40; c++) assert.equal(s6.widths[c], 9.140625);
  assert.equal(s6.widths[40], undefined);

  // Pictures from N4: the scatter (560 + 44 = 604 px, 10 columns of 64 px)
  // and the K bars one column after it at column Y; 384 px = 20 rows, so
  // the histograms start at row 25 (0-based 24), 344 px = 6 columns each
  // with one between, three per row; 274 px = 14 rows, one empty row,
  // then the fourth panel; two rows after a species.
  const at = s6.images.map((im) => [im.row, im.col, im.w, im.descr]);
  assert.deepEqual(at, [
    [3, 13, 604, 'Relación longitud–peso'],
    [3, 24, 564, 'Condición por sitio'],
    [24, 13, 344, 'Histograma de tallas'],
    [24, 20, 344, 'Histograma de tallas'],
    [24, 27, 344, 'Histograma de tallas'],
    [40, 13, 344, 'Histograma de tallas'],
    [40, 20, 344, 'Histograma de tallas'],
  ]);
  const titles = book.figures.map((f) => [f.opts.title, f.opts.subtitle]);
  assert.equal(titles[0][0], 'Longitud–peso · Astyanax');
  assert.match(titles[0][1], /^W = .* · L\^.* · r² = .* · n = 5 · (isometría|alometría)/);
  assert.deepEqual(titles[1], ['Factor de condición de Fulton por sitio · Astyanax', 'Media ± desvío (n) · línea punteada: media de todos los sitios']);
  assert.deepEqual(titles.slice(2), [
    ['Astyanax · P1 · Puente', 'n = 3 · clase de 20 mm'],
    ['Astyanax · P2', 'n = 2 · clase de 20 mm'],
    ['Astyanax · Todos los sitios', 'n = 5 · clase de 20 mm'],
    ['Bryconamericus · P3 · Río', 'n = 4 · clase de 20 mm'],
    ['Bryconamericus · Todos los sitios', 'n = 5 · clase de 20 mm'],
  ]);
});

test('no fish rows: the fit section says so and nothing else follows but the citations', () => {
  const st = smallState();
  st.ictio.ind.rows = [];
  const { s6 } = fishSheets(fishApp(st));
  const fit = rowOf(s6, 'Relación longitud–peso por especie');
  assert.equal(val(s6, fit + 2, 0), 'Sin individuos cargados.');
  assert.equal(val(s6, fit + 4, 0), 'Condición por especie y sitio');
  assert.equal(val(s6, fit + 6, 0), 'Sin peces con longitud y peso.');
  assert.equal(rowOf(s6, 'Anomalías externas (DELT) por sitio'), -1);
  assert.match(val(s6, fit + 8, 0), /^Froese/);
  assert.deepEqual(s6.images, []);
});

test('the fits and the pooled K in the sheet agree with R on 200 fish; classes of 10 mm', () => {
  const R = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'fish-lw.json'), 'utf8'));
  const sites = R.sites.map((code) => site('id-' + code, code, ''));
  const { sitio, especie, L, W } = R.fish;
  const state = {
    formato: 2, unit: 'cpue', example: false, sites,
    species: R.species.map((s) => ({ name: s.name, counts: {} })),
    ictio: { ind: { lu: 'mm', lt: 'LS', rows: sitio.map((s, i) => fish(s, especie[i], String(L[i]), String(W[i]).replace('.', ','))) } },
  };
  const { s6, S } = fishSheets(fishApp(state), 10);
  const fitRow = rowOf(s6, 'Relación longitud–peso por especie');
  assert.match(val(s6, fitRow + 1, 0), /Longitud cargada: LS en mm\./);
  for (const ref of R.species) {
    const r = rowOf(s6, ref.name);
    assert.equal(val(s6, r, 1), ref.n, ref.name);
    if (!ref.fit) {
      assert.equal(val(s6, r, 2), `No se ajusta: sólo ${ref.n} peces con longitud y peso (hacen falta 5)`);
      continue;
    }
    const f = ref.fit;
    near(val(s6, r, 2), 10 ** f.loga, 1e-9 * 10 ** f.loga, `${ref.name} a`);
    const want = [f.b, f.lo, f.hi, f.se, f.r2, f.t];
    [3, 4, 5, 6, 7, 8].forEach((c, i) => near(val(s6, r, c), want[i], 1e-9, `${ref.name} column ${c}`));
    assert.ok(Math.abs(val(s6, r, 9) - f.p) <= 1e-6 * f.p, `${ref.name} p`);
    // The condition row of the species: the pooled K in bold, with its n.
    const cond = [...s6.cells.keys()].find((x) => x > fitRow + 6 && val(s6, x, 0) === ref.name && val(s6, x, 1) === 'K de Fulton');
    const tc = 3 + 3 * R.sites.length;
    near(val(s6, cond, tc), ref.K.all.mean, 1e-12, `${ref.name} K`);
    near(val(s6, cond, tc + 1), ref.K.all.sd, 1e-12, `${ref.name} K sd`);
    assert.equal(val(s6, cond, tc + 2), ref.K.all.n);
    assert.equal(sty(s6, cond, tc), S.d3B);
  }
  // The classes of 10 mm of the first species, in the "Todos" column.
  const ref = R.species[0];
  const head = [...s6.cells.keys()].find((x) => val(s6, x, 0) === ref.name && String(val(s6, x, 1)).startsWith('clase de'));
  assert.equal(val(s6, head, 1), 'clase de 10 mm');
  const cols = rowVals(s6, head + 1, 0, 8);
  const all = cols.indexOf('Todos');
  ref.classes10.all.forEach((n, i) => {
    assert.equal(val(s6, head + 2 + i, 0), `${ref.classes10.breaks[i]}–${ref.classes10.breaks[i + 1]}`);
    assert.equal(val(s6, head + 2 + i, all), n);
  });
  R.sites.forEach((code) => {
    const c = cols.indexOf(code);
    ref.classes10.all.forEach((_, i) => assert.equal(val(s6, head + 2 + i, c), ref.classes10.sites[code][i], `${code} class ${i}`));
  });
});

test('IBI sheet: without limits the fifth-row sentence; with limits scores, classes, warnings, traits and the chart', () => {
  {
    const { s7, S } = fishSheets(fishApp(smallState()));
    assert.equal(val(s7, 0, 0), 'Índice de Integridad Biótica (IBI) de peces');
    assert.match(val(s7, 3, 0), /NOA/);
    assert.equal(val(s7, 4, 0), 'No había límites cargados: las métricas se informan sin puntaje y no hay IBI.');
    assert.equal(sty(s7, 4, 0), S.note);
    assert.equal(val(s7, 6, 0), 'Resultados por sitio');
    // Only S, N and % DELT have values: no trait is set.
    assert.deepEqual(rowVals(s7, 7, 0, 13), ['Sitio', 'Nombre', 'S', 'pts', 'N', 'pts', '% DELT', 'pts', 'IBI', 'Máximo', 'Métricas', '% del máximo', 'Clase']);
    // P1: two named species; N is the CPUE 13 / 2.5; no scores, k = 0.
    // P1: one of its three fish has an anomaly.
    assert.deepEqual(rowVals(s7, 8, 0, 6), ['P1', 'Puente', 2, undefined, 5.2, undefined]);
    near(val(s7, 8, 6), 100 / 3, 1e-9, '% DELT at P1');
    assert.deepEqual(rowVals(s7, 8, 7, 6), [undefined, undefined, undefined, 0, undefined, undefined]);
    assert.equal(sty(s7, 8, 4), S.d2);
    assert.deepEqual(s7.images, []);
    assert.deepEqual(s7.freeze, [8, 1]);
  }
  const st = smallState();
  st.ictio.rasgos = { astyanax: { origen: 'nativa' }, bryconamericus: { origen: 'exotica' } };
  st.ictio.ibi = { metrics: { S: { on: true, t5: 2, t3: 1 }, pExo: { on: true, t5: 5, t3: 20 }, pTol: { on: true, t5: 5 } }, cortes: [90, 75, 60, 45] };
  const ctx = fishApp(st);
  const { s7, S } = fishSheets(ctx);
  assert.equal(val(s7, 4, 0), 'Métricas que entran: S, % exót (máximo 10 puntos). % = IBI sobre el máximo posible con las métricas calculables en cada sitio.');
  assert.deepEqual(rowVals(s7, 7, 0, 11), ['Sitio', 'Nombre', 'S', 'pts', 'S nat', 'pts', '% nat', 'pts', '% exót', 'pts', 'N']);
  // P1: S = 2 scores 5; 2 of 12 exotic = 16.7 % scores 3; 8 of 10 = 80 %,
  // "Buena". P2: S = 1 scores 3, 0 % scores 5: also 80 %. P3: S = 1 scores
  // 3, 100 % exotic scores 1: 4 of 10 = 40 %, "Muy pobre".
  const sum = 14;
  const want = [
    ['P1', 2, 5, 200 / 12, 3, 8, 80, 'Buena'],
    ['P2', 1, 3, 0, 5, 8, 80, 'Buena'],
    ['P3', 1, 3, 100, 1, 4, 40, 'Muy pobre'],
  ];
  want.forEach(([code, s, sS, exo, sExo, total, pct, cls], i) => {
    const r = 8 + i;
    assert.equal(val(s7, r, 0), code);
    assert.deepEqual([val(s7, r, 2), val(s7, r, 3)], [s, sS], code);
    near(val(s7, r, 8), exo, 1e-9, `${code} % exót`);
    assert.equal(val(s7, r, 9), sExo, code);
    assert.deepEqual(rowVals(s7, r, sum, 5), [total, 10, 2, pct, cls], code);
  });
  assert.equal(sty(s7, 8, 8), S.p1);
  assert.equal(sty(s7, 8, 2), S.int);
  assert.deepEqual(s7.freeze, [8, 1]);

  // Warnings: none (both species have an origin); metrics and limits; classes; traits.
  const warn = rowOf(s7, 'Avisos por sitio');
  assert.equal(warn, 12);
  assert.equal(val(s7, warn + 1, 0), 'Todas las métricas se calcularon con todas las especies presentes.');
  const met = rowOf(s7, 'Métricas y límites usados');
  assert.equal(met, warn + 3);
  assert.deepEqual(rowVals(s7, met + 1, 0, 6), ['Métrica', 'Dirección', 'Entra', 'Límite 5', 'Límite 3', 'Necesita']);
  assert.deepEqual(rowVals(s7, met + 2, 0, 6), ['Riqueza total de especies', 'sube con la integridad', 'sí', 2, 1, undefined]);
  assert.deepEqual(rowVals(s7, met + 7, 0, 6), ['% de individuos de especies exóticas', 'baja con la integridad', 'sí', 5, 20, 'Origen']);
  // Marked with one limit only: it does not enter.
  assert.deepEqual(rowVals(s7, met + 8, 0, 6), ['% de individuos de especies tolerantes', 'baja con la integridad', 'no', 5, undefined, 'Tolerancia']);
  assert.deepEqual(rowVals(s7, met + 13, 0, 6), ['% de individuos con anomalías (DELT)', 'baja con la integridad', 'no', undefined, undefined, 'individuos (anomalías)']);
  assert.match(val(s7, met + 14, 0), /^Los límites propuestos/);
  const cls = rowOf(s7, 'Clases (porcentaje del máximo posible)');
  assert.equal(cls, met + 16);
  assert.deepEqual(rowVals(s7, cls + 2, 0, 2), ['Excelente', '≥ 90 %']);
  assert.deepEqual(rowVals(s7, cls + 6, 0, 2), ['Muy pobre', '< 45 %']);
  assert.match(val(s7, cls + 7, 0), /clase superior\.$/);
  const tr = rowOf(s7, 'Rasgos por especie');
  assert.deepEqual(rowVals(s7, tr + 1, 0, 5), ['Especie', 'Origen', 'Tolerancia', 'Gremio trófico', 'Hábitat']);
  assert.deepEqual(rowVals(s7, tr + 2, 0, 3), ['Astyanax', 'Nativa', undefined]);
  assert.deepEqual(rowVals(s7, tr + 3, 0, 3), ['Bryconamericus', 'Exótica', undefined]);
  assert.equal(val(s7, tr + 4, 0), undefined, 'the unnamed row has no traits row');
  assert.match(val(s7, tr + 5, 0), /^Karr, J\. R\. \(1981\)/);
  assert.match(val(s7, tr + 6, 0), /^Karr, J\. R\., Fausch/);

  // Widths and the chart at R7: 640 + 44 px.
  assert.deepEqual([0, 1, 2, 15, 16, 17, 39].map((c) => s7.widths[c]), [30, 22, 12, 12, 3, 9.140625, 9.140625]);
  assert.deepEqual(s7.images.map((im) => [im.row, im.col, im.w, im.descr]), [[6, 17, 684, 'IBI por sitio']]);
});

// Origin known for Astyanax only; S, S intol (no species has a tolerance)
// and % exót enter.
function partialTraits() {
  const st = smallState();
  st.ictio.rasgos = { astyanax: { origen: 'nativa' } };
  st.ictio.ibi = { metrics: { S: { on: true, t5: 2, t3: 1 }, Sint: { on: true, t5: 1, t3: 1 }, pExo: { on: true, t5: 5, t3: 20 } } };
  return st;
}

test('IBI warnings: species without a trait, metrics without a score, values over part of the individuals', () => {
  const { s7 } = fishSheets(fishApp(partialTraits()));
  const warn = rowOf(s7, 'Avisos por sitio');
  // P1: Bryconamericus (2 of 12) has no origin, nobody has a tolerance;
  // the origin metrics cover 10 of 12 individuals.
  assert.deepEqual(rowVals(s7, warn + 1, 0, 2), ['P1',
    'especies sin rasgo, fuera de alguna métrica: Bryconamericus, Astyanax · IBI con 2 de 3 métricas; sin calcular: S intol (ninguna especie presente tiene tolerancia) · ' +
    'S nat calculada sobre el 83 % de los individuos · % nat calculada sobre el 83 % de los individuos · % exót calculada sobre el 83 % de los individuos']);
  assert.deepEqual(rowVals(s7, warn + 2, 0, 2), ['P2',
    'especies sin rasgo, fuera de alguna métrica: Astyanax · IBI con 2 de 3 métricas; sin calcular: S intol (ninguna especie presente tiene tolerancia)']);
  assert.deepEqual(rowVals(s7, warn + 3, 0, 2), ['P3',
    'especies sin rasgo, fuera de alguna métrica: Bryconamericus · IBI con 1 de 3 métricas; sin calcular: S intol (ninguna especie presente tiene tolerancia); % exót (ninguna especie presente tiene origen)']);
  assert.equal(val(s7, warn + 4, 0), undefined);
  assert.equal(val(s7, warn + 5, 0), 'Métricas y límites usados');
});

test('the workbook read by openpyxl: fills of scores and classes, formats, the header rows and the CPUE column', async (t) => {
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const st = smallState({ unidad: 'Atarraya' });
  st.ictio.rasgos = { astyanax: { origen: 'nativa' }, bryconamericus: { origen: 'exotica' } };
  st.ictio.ibi = { metrics: { S: { on: true, t5: 2, t3: 1 }, pExo: { on: true, t5: 5, t3: 20 } } };
  const out = await exportOf(fishApp(st));
  const wb = openpyxlRead(out.bytes);
  assert.deepEqual(wb.warnings, []);
  assert.deepEqual(wb.sheets.map((s) => s.title), [
    '1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', '6 Peces · CPUE y tallas', '7 IBI',
  ]);
  for (const sh of wb.sheets) {
    assert.equal(sh.cells.A3.value, 'Exportado el 13/10/2026 09:41 con Aquor Ictiológico v0.6.1 · medida: individuos · arte de muestreo: Atarraya', sh.title);
  }
  const s6 = wb.sheets[5];
  assert.deepEqual([s6.cells.A7.value, s6.cells.B7.value, s6.cells.D7.value, s6.cells.D7.format], ['P1 · Puente', 2.5, 5.2, '0.000']);
  assert.equal(s6.cells.A7.bold, true);
  assert.equal(s6.cells.A7.font, 'Consolas');
  assert.deepEqual(s6.widths.A, 28);
  assert.equal(s6.images.length, 7);
  assert.deepEqual([s6.images[0].row, s6.images[0].col], [3, 13]);
  const fit = Object.entries(s6.cells).find(([, c]) => c.value === 'Astyanax' && c.italic)[0];
  assert.ok(fit);

  const s7 = wb.sheets[6];
  assert.equal(s7.freeze, 'B9');
  // P1: S scores 5 (green, white), % exót 3 (yellow, dark); P3: 1 (orange).
  const look = (c) => [c.value, c.fill, c.color, c.bold, c.align];
  assert.deepEqual(look(s7.cells.D9), [5, 'FF2E964A', 'FFFFFFFF', true, 'center']);
  assert.deepEqual(look(s7.cells.J9), [3, 'FFE3B505', 'FF18200F', true, 'center']);
  assert.deepEqual(look(s7.cells.J11), [1, 'FFEB6834', 'FFFFFFFF', true, 'center']);
  assert.equal(s7.cells.I9.format, '0.0');
  // Sum, maximum, metrics, percentage and class.
  assert.deepEqual(['O', 'P', 'Q', 'R'].map((c) => s7.cells[`${c}9`].value), [8, 10, 2, 80]);
  assert.deepEqual(look(s7.cells.S9), ['Buena', 'FF2E964A', 'FFFFFFFF', true, 'center']);
  assert.deepEqual(look(s7.cells.S11), ['Muy pobre', 'FFC62828', 'FFFFFFFF', true, 'center']);
  assert.deepEqual([s7.images.length, s7.images[0].row, s7.images[0].col], [1, 6, 17]);

  // The correlation sheet's values per site carry CPUE, IBI and % exót.
  const s5 = wb.sheets[4];
  const head = Object.entries(s5.cells).find(([, c]) => c.value === 'Valores por sitio')[0];
  const r = Number(head.slice(1)) + 1;
  const heads = Object.entries(s5.cells).filter(([k]) => Number(k.replace(/^[A-Z]+/, '')) === r).map(([k, c]) => [k.replace(/\d+$/, ''), c.value]);
  const colOf = (text) => heads.find(([, v]) => v === text)?.[0];
  const cpue = colOf('CPUE (abundancia por unidad de esfuerzo)');
  const ibi = colOf('IBI (% del máximo)');
  const exo = colOf('% de individuos exóticos');
  assert.ok(cpue && ibi && exo, JSON.stringify(heads));
  assert.deepEqual([s5.cells[`${cpue}${r + 1}`].value, s5.cells[`${cpue}${r + 1}`].format], [5.2, '0.00']);
  assert.equal(s5.cells[`${cpue}${r + 2}`].value, null, 'P2 has no valid effort');
  assert.equal(s5.cells[`${ibi}${r + 3}`].value, 40);
  assert.equal(s5.cells[`${exo}${r + 3}`].value, 100);
});

test('the header rows name the gear (the first one when none is stored); without the fish workbench five sheets and no gear', async () => {
  const fishCtx = fishApp(smallState());
  const { s6, s7 } = fishSheets(fishCtx);
  for (const sh of [s6, s7]) {
    assert.equal(val(sh, 2, 0), 'Exportado el 13/10/2026 09:41 con Aquor Ictiológico v0.2 · medida: individuos · arte de muestreo: Red de espera');
  }
  const zoo = fakeApp('zooplancton', smallState(), { features: [fishFeature] });
  const out = await exportOf(zoo);
  assert.deepEqual(out.book.sheets.map((s) => s.name), ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA']);
  for (const sh of out.book.sheets) assert.equal(val(sh, 2, 0), 'Exportado el 13/10/2026 09:41 con Aquor Zooplancton v0.6.1 · medida: individuos');
  // No fish variable in the values per site either.
  const s5 = out.book.sheets[4];
  assert.equal(rowOf(s5, 'CPUE (abundancia por unidad de esfuerzo)', 9), -1);
});

test('in English and Portuguese: sheet names, header row and notes translated; names within 31 characters', async () => {
  for (const [lang, names, gear, note] of [
    ['en', ['6 Fish · CPUE and lengths', '7 IBI'], 'sampling gear: Gill net', 'No limits were loaded: the metrics are reported without a score and there is no IBI.'],
    ['pt', ['6 Peixes · CPUE e comprimentos', '7 IBI'], 'arte de amostragem: Rede de espera', 'Não havia limites carregados: as métricas são informadas sem pontuação e não há IBI.'],
  ]) {
    const ctx = fishApp(smallState(), { lang });
    const { s6, s7 } = fishSheets(ctx);
    const { s7: warned } = fishSheets(fishApp(partialTraits(), { lang }));
    const got = sheetNames([s6, s7], ctx.tr);
    assert.deepEqual(got, names, lang);
    for (const n of got) assert.ok(n.length <= 31);
    assert.ok(ctx.tr(val(s6, 2, 0)).endsWith(gear), ctx.tr(val(s6, 2, 0)));
    assert.equal(ctx.tr(val(s7, 4, 0)), note);
    // Every text of both sheets that is not typed data has a translation.
    // No text of the sheets is left in Spanish, whole or in part: once
    // translated, none holds a word that only Spanish has.
    const spanish = new Set(['con', 'sin', 'el', 'la', 'los', 'las', 'del', 'y', 'según', 'sube', 'baja', 'especies', 'sitio', 'clase', 'ninguna', 'tiene', 'especie', 'pestaña', 'cargados',
      ...(lang === 'en' ? ['de', 'por', 'que', 'en', 'un', 'una', 'sobre'] : [])]);
    const missing = [];
    for (const sh of [s6, s7, warned]) {
      for (const row of sh.cells.values()) {
        for (const cell of row.values()) {
          if (typeof cell.v === 'number' || cell.v instanceof RawText) continue;
          const text = cellText(cell.v, ctx.tr);
          if (text.toLowerCase().split(/[\s,.;:()·]+/).some((w) => spanish.has(w))) missing.push(text);
        }
      }
    }
    assert.deepEqual(missing, [], lang);
  }
});
