// The results workbook built from a small state per configuration, with
// stub pictures (each chart's size from its drawing, a small PNG), and read
// back by openpyxl: the sheets and their order, the header rows, the data
// sheet's columns, formulas and cached values, the similarity cells' looks,
// where blocks and pictures go, and the workbook in English. Values and
// colours below are worked by hand from the data and the colour ramps.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { fakeApp, exportOf, openpyxlRead, openpyxlMissing } from './book-helpers.js';
import { FAM_VIA } from '../../workbench/entry/famauto.js';

const site = (id, code, name, more = {}) => ({ id, code, name, estado: 'relevado', ...more });
// Three named sites and one typed without code or name (x).
const small = (more = {}) => ({
  formato: 2, unit: 'individuos', example: false,
  sites: [site('a', 'P1', 'Puente'), site('b', 'P2', ''), site('c', 'P3', 'Río'), site('x', '', '')],
  species: [
    { name: 'Daphnia', counts: { a: 10, b: 3, c: 1, x: 4 } },
    { name: 'Cyclops', counts: { a: 2, c: 7 } },
    { name: 'Bosmina', counts: { b: 4, c: 2 } },
    { name: '', counts: { a: 1 } },
  ],
  ...more,
});

const cellsOf = (sh) => {
  const out = {};
  for (const [r, row] of sh.cells) for (const [c, cell] of row) out[`${r},${c}`] = cell;
  return out;
};
// The text of a cell of a built sheet (0-based row and column).
const at = (sh, r, c) => {
  const cell = sh.cell(r, c);
  return cell ? String(cell.v) : undefined;
};
const column = (sh, c, from, to) => Array.from({ length: to - from + 1 }, (_, i) => at(sh, from + i, c));

test('sheets in order, five or six; rows 1 to 4; the proposed name and the title', async () => {
  // A feature that registers a sixth sheet before the analyses do.
  const sixth = () => ({ sheets: [{ n: 6, build: (book) => book.sheet('6 Índices bióticos', 'Índices bióticos de calidad del agua') }] });
  const cases = [
    ['zooplancton', {}, ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA'],
      'Aquor Zooplancton 2026-10-13 09.41', null, 'individuos'],
    ['fitoplancton', { unit: 'cel_ml' }, ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA'],
      'Aquor Fitoplancton - Fitoplancton 2026-10-13 09.41', 'Fitoplancton', 'cél/mL'],
    ['macro', {}, ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', '6 Índices bióticos'],
      'Aquor Macroinvertebrados 2026-10-13 09.41', null, 'individuos'],
  ];
  for (const [id, more, names, file, label, plural] of cases) {
    const state = small(more);
    if (id === 'fitoplancton') for (const s of state.sites) s.estados = { fitoplancton: 'relevado' };
    const ctx = fakeApp(id, state, { features: id === 'macro' ? [sixth] : [] });
    const out = await exportOf(ctx);
    assert.equal(out.name, file);
    const wb = openpyxlMissing() ? null : openpyxlRead(out.bytes);
    const sheets = out.book.sheets;
    assert.deepEqual(sheets.map((s) => s.name), names, id);
    for (const sh of sheets) {
      assert.equal(at(sh, 1, 0), label ?? undefined, `${id} ${sh.name}: the view's label in row 2`);
      const nombre = ctx.G.nombre;
      assert.equal(at(sh, 2, 0), `Exportado el 13/10/2026 09:41 con ${nombre} v0.6.1 · medida: ${plural}`, `${id} ${sh.name}`);
      assert.ok(at(sh, 0, 0), 'a title in row 1');
    }
    if (wb) {
      assert.deepEqual(wb.sheets.map((s) => s.title), names);
      assert.equal(wb.title, `${ctx.G.nombre} · resultados`);
      assert.deepEqual(wb.warnings, []);
      assert.equal(wb.sheets[0].selected, true);
    }
  }
});

test('data sheet: the leading columns of each configuration and where a family comes from', async () => {
  const macroRows = [
    { name: 'Baetis', familia: 'Baetidae', famAuto: { via: 'lista', de: 'Baetis' }, counts: { a: 3 } },
    { name: 'Elminthidae', familia: 'Elmidae', famAuto: { via: 'corregido', de: 'Elminthidae', nota: 'escrito «Elminthidae»; la grafía aceptada es Elmidae' }, counts: { a: 1 } },
    { name: 'Chironomus', familia: 'Chironomidae', counts: { a: 5 } },
    { name: 'Xyz', counts: { a: 2 } },
  ];
  const cases = [
    // [configuration, family column on, species, corner, headers, rows of the leading columns]
    ['macro', true, macroRows, '', ['Familia', 'Taxón', 'Origen de la familia'], [
      ['Baetidae', 'Baetis', `propuesta de Aquor: ${FAM_VIA.lista}`],
      ['Elmidae', 'Elminthidae', 'propuesta de Aquor: escrito «Elminthidae»; la grafía aceptada es Elmidae'],
      ['Chironomidae', 'Chironomus', 'escrita'],
      ['', 'Xyz', 'falta'],
    ]],
    ['macro', false, macroRows.slice(2), 'Especie', ['Familia', 'Especie'], [['Chironomidae', 'Chironomus'], ['', 'Xyz']]],
    ['fitoplancton', false, [{ name: 'Navicula', grupo: 'Diatomeas pennadas', clase: 'fitoplancton', counts: { a: 2 } }], '', ['Taxón', 'Grupo'],
      [['Navicula', 'Diatomeas pennadas']]],
    ['zooplancton', false, [{ name: 'Daphnia', grupo: 'no es del zooplancton', counts: { a: 2 } }], '', ['Taxón'], [['Daphnia']]],
  ];
  for (const [id, famAuto, species, corner, heads, rows] of cases) {
    const sites = [site('a', 'P1', '')];
    if (id === 'fitoplancton') sites[0].estados = { fitoplancton: 'relevado' };
    const ctx = fakeApp(id, { formato: 2, unit: ctx0Unit(id), sites, species: structuredClone(species), corner }, { famAuto });
    const sh = (await exportOf(ctx)).book.sheets[0];
    const n = heads.length;
    assert.deepEqual(Array.from({ length: n + 2 }, (_, j) => at(sh, 5, j)), [...heads, 'P1', 'Total'], `${id} ${famAuto}`);
    rows.forEach((want, i) => assert.deepEqual(Array.from({ length: n }, (_, j) => at(sh, 6 + i, j) ?? ''), want, `${id} row ${i + 1}`));
    assert.deepEqual(sh.freeze, [6, 1]);
    assert.equal(sh.widths[heads.indexOf(corner || 'Taxón')], 30, 'the name column');
  }
});
const ctx0Unit = (id) => (id === 'fitoplancton' ? 'conteo' : 'individuos');

test('data sheet: values, totals as formulas with their values, NA without rows; the unnamed site only here', async (t) => {
  const ctx = fakeApp('zooplancton', small());
  const out = await exportOf(ctx);
  const [s1, s2, , s4, s5] = out.book.sheets;
  // Columns: Taxón, P1, P2, P3, the unnamed site, Total.
  assert.deepEqual(column(s1, 4, 5, 11), ['', '4', '0', '0', '0', '1', '4']);
  const formulas = Object.fromEntries(
    Object.entries(cellsOf(s1)).filter(([, c]) => c.f).map(([k, c]) => [k, [c.f, c.v]]),
  );
  assert.deepEqual(formulas, {
    '6,5': ['SUM(B7:E7)', 18], '7,5': ['SUM(B8:E8)', 9], '8,5': ['SUM(B9:E9)', 6], '9,5': ['SUM(B10:E10)', 1],
    '10,1': ['COUNTIF(B7:B10,">0")', 3], '10,2': ['COUNTIF(C7:C10,">0")', 2], '10,3': ['COUNTIF(D7:D10,">0")', 3], '10,4': ['COUNTIF(E7:E10,">0")', 1],
    '11,1': ['SUM(B7:B10)', 13], '11,2': ['SUM(C7:C10)', 7], '11,3': ['SUM(D7:D10)', 10], '11,4': ['SUM(E7:E10)', 4],
  });
  assert.deepEqual([at(s1, 10, 0), at(s1, 11, 0), at(s1, 10, 5), at(s1, 11, 5)], ['Riqueza (S)', 'Abundancia (N)', '4', '34']);
  assert.match(at(s1, 14, 0), /^En la columna Total/);

  // Sheets 2, 4 and 5 list the named sites only.
  assert.deepEqual(column(s2, 0, 6, 9), ['P1', 'P2', 'P3', 'Total (γ)']);
  assert.deepEqual([at(s2, 9, 2), at(s2, 9, 3)], ['4', '30'], 'pooled over the named sites: 4 taxa, 30 individuals');
  assert.deepEqual(column(s4, 0, 7, 9), ['P1 · Puente', 'P2', 'P3 · Río']);
  assert.deepEqual(column(s5, 0, 13, 16), ['P1', 'P2', 'P3', undefined]);

  // A table without rows: richness and abundance are NA.
  const empty = fakeApp('zooplancton', small({ species: [] }));
  const e1 = (await exportOf(empty)).book.sheets[0];
  assert.deepEqual(column(e1, 1, 6, 7), ['NA', 'NA']);
  assert.deepEqual([at(e1, 6, 5), at(e1, 7, 5)], ['0', '0']);

  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const wb = openpyxlRead(out.bytes);
  const c = wb.sheets[0].cells;
  assert.equal(wb.sheets[0].freeze, 'B7');
  assert.deepEqual(wb.sheets[0].widths, { A: 30, B: 12, C: 12, D: 12, E: 12, F: 10 });
  assert.equal(c.F7.value, '=SUM(B7:E7)');
  assert.deepEqual([c.A7.italic, c.F7.bold, c.B7.format], [true, true, 'General']);
  assert.deepEqual([c.B11.bold, c.B11.fill, c.B11.top, c.A11.fill, c.A11.top], [true, 'FFEAEEE5', 'thin', 'FFEAEEE5', 'thin']);
  const cached = openpyxlRead(out.bytes, { dataOnly: true }).sheets[0].cells;
  assert.deepEqual(['F7', 'B11', 'E11', 'B12', 'D12', 'F12'].map((k) => cached[k].value), [18, 3, 1, 13, 10, 34]);
  const e = openpyxlRead((await exportOf(empty)).bytes).sheets[0].cells;
  assert.deepEqual([e.B7.value, e.B7.color, e.B7.bold, e.B7.align], ['NA', 'FF768070', true, 'right']);
});

test('beta sheet: ramp fills at 0.05 steps, ink by luminance, cophenetic row, heat map and dendrogram rows', async (t) => {
  const out = await exportOf(fakeApp('zooplancton', small()));
  const s4 = out.book.sheets[3];
  // Jaccard of P1, P2, P3 (taxa present {D, C, unnamed}, {D, B}, {D, C, B}):
  // 1/4, 1/2 and 2/3. UPGMA joins P2 and P3 at 2/3, then P1 at 3/8; the
  // correlation of (1/4, 1/2, 2/3) with (3/8, 3/8, 2/3) is 0.802955…
  assert.equal(at(s4, 5, 0), 'Jaccard · presencia / ausencia · escala roja');
  assert.deepEqual([at(s4, 10, 0), Number(at(s4, 10, 2))], ['Correlación cofenética (UPGMA)', 0.8029550685469663]);
  assert.ok(Math.abs(Number(at(s4, 10, 2)) - 0.8029550685469663) < 1e-12);
  assert.deepEqual(s4.widths[0], 14);
  assert.deepEqual([s4.widths[1], s4.widths[3], s4.widths[4], s4.widths[59], s4.widths[60]], [8, 8, 9.140625, 9.140625, undefined]);
  // Heat map at the heading's row, one empty column after the matrix; the
  // dendrogram in column A at the later of three rows under the cophenetic
  // row and the row after the heat map; the next block three rows below it.
  const [heat, dendro, heat2] = s4.images;
  const rows = (im) => Math.ceil(im.h / 20);
  assert.deepEqual([heat.row, heat.col, heat.descr], [5, 5, 'Mapa de calor de Jaccard']);
  assert.deepEqual([dendro.row, dendro.col], [Math.max(10 + 3, 5 + rows(heat)), 0]);
  assert.equal(heat2.row, dendro.row + rows(dendro) + 2);
  assert.equal(at(s4, heat2.row, 0), 'Morisita-Horn · abundancia · escala azul');

  // One site: only the sentence.
  const one = small();
  one.sites = one.sites.slice(0, 1);
  const o4 = (await exportOf(fakeApp('zooplancton', one))).book.sheets[3];
  assert.equal(at(o4, 5, 0), 'Hacen falta al menos dos sitios relevados con registros.');
  assert.equal(o4.images.length, 0);
  assert.equal(o4.cells.size, 4);

  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const c = openpyxlRead(out.bytes).sheets[3].cells;
  // [cell, value, fill, ink, bold]: the ramp at 0.25 is (238, 158, 153),
  // luminance 0.449; at 0.65 (for 2/3) (189, 57, 52), 0.140; at 0.5
  // (222, 74, 66), 0.208; at 1 (112, 18, 18).
  const want = [
    ['B8', 1, 'FF701212', 'FFFFFFFF', true],
    ['C8', 0.25, 'FFEE9E99', 'FF18200F', false],
    ['D8', 0.5, 'FFDE4A42', 'FFFFFFFF', false],
    ['D9', 2 / 3, 'FFBD3934', 'FFFFFFFF', false],
    ['C10', 2 / 3, 'FFBD3934', 'FFFFFFFF', false],
  ];
  for (const [ref, v, fill, ink, b] of want) {
    const got = c[ref];
    assert.ok(Math.abs(got.value - v) < 1e-12, ref);
    assert.deepEqual([got.fill, got.color, got.bold, got.format, got.align, got.size], [fill, ink, b, '0.00', 'center', 10], ref);
  }
  assert.deepEqual([c.B7.value, c.B7.font, c.B7.fill], ['P1', 'Consolas', 'FFEAEEE5']);
});

test('alpha charts two by two; the correlation sheet\'s blocks at the later of the table and the pictures', async () => {
  const s3 = (await exportOf(fakeApp('zooplancton', small()))).book.sheets[2];
  // 684 px wide frames over 64 px columns: eleven columns, then one empty.
  assert.deepEqual(s3.images.map((im) => [im.row, im.col]), [[5, 0], [5, 12], [25, 0], [25, 12]]);
  assert.deepEqual(s3.images.map((im) => im.descr), ['Riqueza y abundancia', 'Shannon y abundancia', 'Shannon y dominancia', 'Margalef y Shannon']);

  // [sites, rows under the values], with pH at every site.
  for (const n of [4, 30]) {
    const state = small({ sites: [], species: [{ name: 'Daphnia', counts: {} }, { name: 'Cyclops', counts: {} }] });
    state.fq = { values: {} };
    for (let i = 0; i < n; i++) {
      const id = `s${i}`;
      state.sites.push(site(id, `P${i + 1}`, ''));
      state.species[0].counts[id] = 1 + i;
      state.species[1].counts[id] = 1 + ((i * 7) % 5);
      state.fq.values[id] = { ph: String(6 + (i % 4) / 2) };
    }
    const out = await exportOf(fakeApp('zooplancton', state));
    const s5 = out.book.sheets[4];
    const [sc1, sc2, fq, bi, va] = s5.images;
    const tall = Math.max(...[sc1, sc2].map((im) => Math.ceil(im.h / 20)));
    assert.deepEqual([sc1.row, sc1.col, sc2.row, sc2.col], [5, 10, 5, 10 + 11 + 1], 'from column K, one column apart');
    const valuesEnd = 12 + n;
    const block = Math.max(valuesEnd + 3, 5 + tall + 1);
    assert.ok(n === 4 ? block > valuesEnd + 3 : block === valuesEnd + 3, 'each rule decides once');
    assert.equal(at(s5, block, 0), 'Correlación con variables fisicoquímicas (r de Pearson)', `${n} sites`);
    assert.deepEqual([fq.row, fq.col, fq.descr], [block, 10, 'Correlación con variable fisicoquímica']);
    // Title of the pair: the first variable and Shannon.
    const fqDrawn = out.pictures.drawn[6 + 4 + 2];
    assert.equal(fqDrawn.opts.title, 'pH y shannon');
    const nEnd = block + 2 + 3 * 2 + 2 * 2 - 1;
    const pca = Math.max(nEnd + 3, block + Math.ceil(fq.h / 20) + 1);
    assert.equal(at(s5, pca, 0), 'Análisis de componentes principales (PCA)');
    assert.deepEqual([bi.row, bi.col, va.row, va.col], [pca, 10, pca, 10 + 11 + 1]);
  }
});

test('in English: sheet names, headers and notes translated, number formats not', async (t) => {
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const state = small();
  state.fq = { values: { a: { ph: '7,5' }, b: { ph: '<6' }, c: { ph: '8' } } };
  const wb = openpyxlRead((await exportOf(fakeApp('zooplancton', state, { lang: 'en' }))).bytes);
  assert.deepEqual(wb.sheets.map((s) => s.title), ['1 Data table', '2 Alpha indices', '3 Alpha charts', '4 Beta diversity', '5 Correlation and PCA']);
  assert.equal(wb.title, 'Aquor Zooplankton · results');
  const [s1, s2, , s4, s5] = wb.sheets.map((s) => s.cells);
  assert.equal(s1.A1.value, 'Table of zooplankton by site');
  assert.equal(s1.A3.value, 'Exported on 13/10/2026 09:41 with Aquor Zooplankton v0.6.1 · measure: individuals');
  assert.deepEqual([s1.A6.value, s1.F6.value, s1.A11.value], ['Taxon', 'Total', 'Richness (S)']);
  assert.deepEqual([s2.A6.value, s2.B6.value, s2.E6.value, s2.A10.value], ['Site', 'Name', 'Shannon (H′)', 'Total (γ)']);
  assert.deepEqual([s2.E7.format, s2.E10.format], ['0.000', '0.000']);
  // Typed data is written as typed: a censored value stays "<6".
  const fqRow = Object.entries(s2).find(([, c]) => c.value === '<6');
  assert.ok(fqRow, 'the censored value as typed');
  assert.equal(s4.A6.value, 'Jaccard · presence / absence · red scale');
  assert.equal(s4.B8.format, '0.00');
  assert.deepEqual([s5.A6.value, s5.G7.value, s5.E8.format, s5.F8.format], ['Pearson correlation and linear regression', 'Slope', '0.000', '0.0000']);
});

test('the correlation note names the sites each r was computed on, a range when they differ', async () => {
  // 50 sites, pH typed at 24 of them; then conductivity at 10 of those.
  const state = small({ sites: [], species: [{ name: 'Daphnia', counts: {} }, { name: 'Cyclops', counts: {} }] });
  state.fq = { values: {} };
  for (let i = 0; i < 50; i++) {
    const id = `s${i}`;
    state.sites.push(site(id, `P${i + 1}`, ''));
    state.species[0].counts[id] = 1 + i;
    state.species[1].counts[id] = 1 + ((i * 7) % 5);
    if (i < 24) state.fq.values[id] = { ph: String(6 + (i % 4) / 2) };
  }
  const noteOf = (sh) => {
    for (const [r, row] of sh.cells) {
      const head = row.get(0);
      if (head && String(head.v) === 'Correlación con variables fisicoquímicas (r de Pearson)') return String(sh.cell(r + 1, 0).v);
    }
    return null;
  };
  const s5 = (await exportOf(fakeApp('zooplancton', state))).book.sheets[4];
  assert.equal(noteOf(s5), 'n = 24 sitios con valores en ambas variables. En negrita, p < 0,05. Los valores bajo el límite de detección no entran.');
  for (let i = 0; i < 10; i++) state.fq.values[`s${i}`].cond = String(100 + 17 * i);
  const again = (await exportOf(fakeApp('zooplancton', state))).book.sheets[4];
  assert.equal(
    noteOf(again),
    'n = 10 a 24 sitios con valores en ambas variables, según el par (tabla «n (sitios con valor)»). En negrita, p < 0,05. Los valores bajo el límite de detección no entran.',
  );
});

test('in English and Portuguese, the PCA notes of sheet 5 keep no Spanish: pairs and constant variables listed', async (t) => {
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  // Conductivity and TDS go together (TDS ≈ 0.64 · conductivity), Shannon
  // and Simpson too; the temperature does not change.
  const state = small({ sites: [], species: [] });
  state.fq = { values: {} };
  const names = ['Daphnia', 'Cyclops', 'Bosmina', 'Moina', 'Ceriodaphnia'];
  for (const name of names) state.species.push({ name, counts: {} });
  for (let i = 0; i < 8; i++) {
    const id = `s${i}`;
    state.sites.push(site(id, `P${i + 1}`, ''));
    names.forEach((_, k) => { if (k <= i % 5) state.species[k].counts[id] = 1 + ((i + k) % 3); });
    const cond = 100 + 40 * i;
    state.fq.values[id] = { cond: String(cond), tds: String(Math.round(0.64 * cond)), temp: '15' };
  }
  const choice = ['S', 'H', 'Simp', 'fq:cond', 'fq:tds', 'fq:temp'];
  for (const [lang, want] of [
    ['en', /^Highly correlated \(\|r\| ≥ 0\.9\): .*Conductivity \(µS\/cm\) and TDS \(mg\/L\) \(r = 1\.00\)\. The first axis is dominated by them\.$/],
    ['pt', /^Muito correlacionadas \(\|r\| ≥ 0,9\): .*Condutividade \(µS\/cm\) e STD \(mg\/L\) \(r = 1,00\)\. O primeiro eixo fica dominado por elas\.$/],
  ]) {
    // The choice as the page keeps it for its window, read at start-up.
    globalThis.window = { sessionStorage: { getItem: () => choice.join(','), setItem: () => {} } };
    let ctx;
    try {
      ctx = fakeApp('zooplancton', state, { lang, boot: true });
    } finally {
      delete globalThis.window;
    }
    const wb = openpyxlRead((await exportOf(ctx)).bytes);
    const texts = Object.values(wb.sheets[4].cells).map((c) => String(c.value ?? ''));
    const high = texts.find((x) => want.test(x));
    assert.ok(high, `${lang}: the pairs note, in ${texts.filter((x) => /0[.,]9\)/.test(x)).join(' | ')}`);
    assert.doesNotMatch(high, /\b(y|están|muy)\b/u, lang);
    assert.ok(texts.some((x) => /^(Variables that do not change between sites and are left out|Variáveis que não mudam entre locais e não entram): (Temperature|Temperatura) \(°C\)\.$/.test(x)), lang);
    assert.deepEqual([...ctx.miss].filter((m) => !/^P\d$/.test(m) && !names.includes(m)), [], lang);
  }
});
