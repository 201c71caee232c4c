// Drawings of the beta tab: the colour ramps and their inks, the heat-map
// layout and SVG, the scale bar and the dendrogram, read back from their
// SVG text.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  RAMPS, scaleColor, lum, inkOver, heatLayout, codeTail, cut, heatmapSvg, scaleBarSvg, partInView,
} from '../../workbench/charts/heatmap.js';
import { leafOrder, dendrogramSvg } from '../../workbench/charts/dendrogram.js';
import { textWidth } from '../../workbench/charts/measure.js';
import { upgma } from '../../workbench/analyses/beta.js';

import { fmt, parseSvg, find, num, close } from './svg-helpers.js';

const DARK = '#18200f';
const WHITE = '#ffffff';
const sitesOf = (codes) => codes.map((code) => ({ code, name: 'Sitio ' + code }));
const unitMatrix = (n, v) => Array.from({ length: n }, (_r, i) => Array.from({ length: n }, (_c, j) => (i === j ? 1 : v)));

// ---- ramps and inks

test('scaleColor: the ramps at their stops, between them, and clamped', () => {
  const cases = [
    // [v, key, rgb] worked from the stops; halves round upwards
    [0.25, 'jac', [238, 158, 153]], // 253-15.5, 241-83.5, 239-86.5
    [0.25, 'mh', [140, 183, 234]], // 238-98, 245-62.5, 253-19.5
    [0.25, 'bc', [142, 199, 156]], // 237-95.5, 247-48.5, 238-82
    [0.75, 'jac', [167, 46, 42]], // half way from the middle stop to the dark one
    [0.8, 'jac', [156, 40, 37]], // t = 0.6: 222-66, 74-33.6, 66-28.8
    [0, 'mh', [238, 245, 253]],
    [0.5, 'mh', [42, 120, 214]],
    [1, 'bc', [13, 72, 32]],
    [-0.3, 'jac', [253, 241, 239]],
    [1.7, 'jac', [112, 18, 18]],
  ];
  for (const [v, key, rgb] of cases) assert.deepEqual(scaleColor(v, key), rgb, `scaleColor(${v}, ${key})`);
});

test('lum and ink: dark ink over light cells, white from the middle of each ramp up', () => {
  close(lum([255, 255, 255]), 1, 'white');
  close(lum([0, 0, 0]), 0, 'black');
  // pure green weighs 0.7152; a channel of 10 is on the straight part: 10/255/12.92
  close(lum([0, 255, 0]), 0.7152, 'green');
  close(lum([10, 0, 0]), (0.2126 * 10) / 255 / 12.92, 'dark red');
  const cases = [
    // [v, key, ink]
    [0, 'jac', DARK], [0.25, 'jac', DARK], [0.5, 'jac', WHITE], [0.75, 'jac', WHITE], [1, 'jac', WHITE],
    [0, 'mh', DARK], [0.25, 'mh', DARK], [0.5, 'mh', WHITE], [1, 'mh', WHITE],
    [0, 'bc', DARK], [0.25, 'bc', DARK], [0.5, 'bc', WHITE], [1, 'bc', WHITE],
  ];
  for (const [v, key, ink] of cases) assert.equal(inkOver(scaleColor(v, key)), ink, `ink at ${v} (${key})`);
  assert.deepEqual(Object.keys(RAMPS), ['jac', 'mh', 'bc']);
});

// ---- layout

test('heatLayout: codes up to 6 characters, numbered columns beyond', () => {
  const cases = [
    // [codes, numbered, label column, card minimum]
    [['S1', 'S2', 'S3'], false, 50, 320],
    [['RIO-A1', 'B'], false, 50, 320], // 6 characters still use the codes
    [['RIO-ALTO-3', 'S2', 'S3'], true, 92.4, 320], // 6.6·(10+4)
    [['RIO-ALTO-3', ...Array.from({ length: 9 }, (_, i) => 'S' + i)], true, 92.4, 476.4], // 92.4 + 340 + 44
    [['ABCDEFG', 'B'], true, 72.6, 320], // 6.6·11
    [['A'.repeat(30), 'B'], true, 160, 320], // capped
    [sitesOf(Array.from({ length: 20 }, (_, i) => 'S' + i)).map((s) => s.code), false, 50, 774], // 50 + 680 + 44
  ];
  for (const [codes, numbered, labelW, minW] of cases) {
    const lay = heatLayout(codes.map((code) => ({ code })));
    assert.equal(lay.numbered, numbered, `numbered for ${codes[0]}`);
    close(lay.labelW, labelW, `label column for ${codes[0]}`);
    close(lay.minW, minW, `card minimum for ${codes[0]} (${codes.length} sites)`);
  }
  // a site without code counts as length 0
  assert.equal(heatLayout([{ code: null }, { code: 'AB' }]).L, 2);
});

test('codeTail and cut: short column labels and cut row labels', () => {
  for (const [code, tail] of [['R-1', '1'], ['AB_C', 'C'], ['X Y', 'Y'], ['A-B_C', 'C'], ['AB-', 'AB-'], ['ABC', 'ABC'], ['', '']]) {
    assert.equal(codeTail(code), tail, `codeTail(${code})`);
  }
  for (const [s, max, out] of [['ABCDEF', 6, 'ABCDEF'], ['ABCDEFG', 6, 'ABCDE…'], ['AB', 1, '…'], ['', 3, '']]) {
    assert.equal(cut(s, max), out, `cut(${s}, ${max})`);
  }
});

// ---- heat map

// A map's parts: the groups that carry each look, and what they hold.
const group = (svg, cls) => find(svg, 'g').find((g) => g.attrs.class === cls);
const inGroup = (svg, cls) => group(svg, cls).children;
const rowsOf = (svg) => inGroup(svg, 'hm-lab hm-rows').map((t) => t.text);
const colsOf = (svg) => inGroup(svg, 'hm-lab hm-cols').map((t) => t.text);
// Squares and values sit in one group per row, placed at the row's height:
// these give them back in row order with that height as their y.
const placed = (svg, cls) =>
  inGroup(svg, cls).flatMap((row) => {
    const y = Number(/^translate\(0 ([-\d.]+)\)$/.exec(row.attrs.transform)[1]);
    return row.children.map((c) => ({ ...c, attrs: { ...c.attrs, y: String(y) } }));
  });
const squaresOf = (svg) => placed(svg, 'hm-cells');
const colouredOf = (svg) => squaresOf(svg).filter((r) => r.attrs.class === undefined);
const valuesOf = (svg) => placed(svg, 'hm-vals');

test('heatmap: cell size, drawing size and sideways scroll', () => {
  const cases = [
    // [W, n, cell, value type size] with code labels (label column 50)
    [360, 3, 60, 11.5], // floor(308/3) = 102, capped at 60
    [360, 6, 51, 11.5],
    [340, 6, 48, 11.5],
    [339, 6, 47, 10.5],
    [292, 6, 40, 10.5],
    [291, 6, 39, 9.5],
    [360, 8, 38, 9.5],
    [360, 20, 34, 9.5], // floor(308/20) = 15, never under 34
  ];
  for (const [W, n, cell, size] of cases) {
    const sites = sitesOf(Array.from({ length: n }, (_, i) => 'S' + (i + 1)));
    const res = heatmapSvg({ W, sites, M: unitMatrix(n, 0.5), key: 'mh', name: 'Morisita-Horn', fmt });
    const svg = parseSvg(res.svg);
    const what = `W ${W}, ${n} sites`;
    assert.equal(res.cell, cell, what + ' cell');
    assert.equal(num(svg, 'width'), 50 + n * cell + 2, what + ' width');
    assert.equal(num(svg, 'height'), 22 + n * cell + 2, what + ' height');
    assert.equal(res.scroll, 50 + n * cell + 2 > W, what + ' scroll');
    const rects = colouredOf(svg);
    assert.equal(rects.length, n * (n - 1), what + ' coloured cells');
    assert.equal(num(rects[0], 'width'), cell - 2, what + ' square side');
    assert.equal(num(rects[0], 'rx'), 3, what + ' corners');
    assert.equal(valuesOf(svg).length, n * (n - 1), what + ' values');
    assert.equal(num(group(svg, 'hm-vals'), 'font-size'), size, what + ' type size');
  }
});

test('heatmap: 20 sites in a 360 px card keep 34 px cells and scroll', () => {
  const n = 20;
  const sites = sitesOf(Array.from({ length: n }, (_, i) => 'S' + (i + 1)));
  const res = heatmapSvg({ W: 360, sites, M: unitMatrix(n, 0.3), key: 'bc', name: 'Bray-Curtis', fmt });
  assert.equal(res.cell, 34);
  assert.equal(res.width, 732);
  assert.equal(res.height, 704);
  assert.equal(res.scroll, true);
  const svg = parseSvg(res.svg);
  // the last cell ends 3 px before the drawing's right edge, the drawing is not shrunk
  const last = find(svg, 'rect', 'hm-diag').at(-1); // cell (19, 19)
  assert.equal(num(last, 'x') + num(last, 'width'), 729); // 50 + 19·34 + 1 + 32
  assert.equal(svg.attrs.viewBox, '0 0 732 704');
});

test('heatmap: numbered layout for a ten-character code', () => {
  const sites = sitesOf(['RIO-ALTO-3', 'S2', 'S3']);
  const res = heatmapSvg({ W: 360, sites, M: unitMatrix(3, 0.5), key: 'jac', name: 'Jaccard', fmt });
  const svg = parseSvg(res.svg);
  close(res.layout.labelW, 92.4, 'label column');
  // cell = min(60, floor((360 - 92.4 - 2) / 3)) = 60
  assert.equal(res.cell, 60);
  close(num(svg, 'width'), 92.4 + 180 + 2, 'width');
  assert.deepEqual(colsOf(svg), ['1', '2', '3']);
  // row labels: 12 characters fit in floor((92.4 - 8) / 6.6) = 12
  assert.deepEqual(rowsOf(svg), ['1 RIO-ALTO-3', '2 S2', '3 S3']);
  const cols = inGroup(svg, 'hm-lab hm-cols');
  close(num(cols[1], 'x'), 92.4 + 60 + 30, 'second column centre');
  assert.equal(num(cols[1], 'y'), 15);
  assert.equal(group(svg, 'hm-lab hm-cols').attrs['text-anchor'], 'middle');
  const rows = inGroup(svg, 'hm-lab hm-rows');
  close(num(rows[0], 'x'), 86.4, 'row labels 6 px left of the grid');
  assert.equal(group(svg, 'hm-lab hm-rows').attrs['text-anchor'], 'end');
});

test('heatmap: labels of the code layout and cut row labels', () => {
  // 8 sites at 360 px: 38 px cells, under 44: the last part of each code
  const codes = ['R-1', 'AB_C', 'X Y', 'AB-', 'S5', 'S6', 'S7', 'S8'];
  const res = heatmapSvg({ W: 360, sites: sitesOf(codes), M: unitMatrix(8, 0.5), key: 'jac', name: 'Jaccard', fmt });
  const svg = parseSvg(res.svg);
  assert.deepEqual(colsOf(svg), ['1', 'C', 'Y', 'AB-', 'S5', 'S6', 'S7', 'S8']);
  assert.deepEqual(rowsOf(svg), codes);
  // 3 sites at 360 px: 60 px cells show the whole codes
  const wide = parseSvg(heatmapSvg({ W: 360, sites: sitesOf(['R-1', 'AB_C', 'X Y']), M: unitMatrix(3, 0.5), key: 'jac', name: 'Jaccard', fmt }).svg);
  assert.deepEqual(colsOf(wide), ['R-1', 'AB_C', 'X Y']);
  // a 24-character code: label column 160, 23 characters, the last an ellipsis
  const long = 'ABCDEFGHIJKLMNOPQRSTUVWX';
  const cutSvg = parseSvg(heatmapSvg({ W: 400, sites: sitesOf([long, 'B']), M: unitMatrix(2, 0.5), key: 'jac', name: 'Jaccard', fmt }).svg);
  assert.deepEqual(rowsOf(cutSvg), ['1 ABCDEFGHIJKLMNOPQRST…', '2 B']);
});

test('heatmap: diagonal, undefined cells, values, inks and outlines', () => {
  const sites = [{ code: 'A1', name: 'Arroyo' }, { code: 'B2', name: '' }, { code: 'C<3', name: 'Río & lago' }];
  const M = [
    [1, null, 0.8],
    [null, 1, 0.1],
    [0.8, 0.1, 1],
  ];
  const res = heatmapSvg({ W: 360, sites, M, key: 'jac', name: 'Jaccard', fmt });
  const svg = parseSvg(res.svg);
  // diagonal: neutral cells with a dash
  const diag = find(svg, 'rect', 'hm-diag');
  assert.equal(diag.length, 3);
  assert.deepEqual(inGroup(svg, 'hm-diagt').map((t) => t.text), ['—', '—', '—']);
  assert.equal(diag[0].attrs.fill, undefined);
  // undefined cells: neutral and empty, no colour and no number
  const empty = squaresOf(svg).filter((r) => r.attrs.class === 'hm-null');
  assert.equal(empty.length, 2);
  for (const e of empty) assert.equal(e.attrs.fill, undefined);
  // cell (0,1) at x = 50 + 60 + 1, y = 22 + 1
  assert.deepEqual([num(empty[0], 'x'), num(empty[0], 'y')], [111, 23]);
  // coloured cells in row order: (0,2) 0.8, (1,2) 0.1, (2,0) 0.8, (2,1) 0.1
  const cells = colouredOf(svg);
  // (156, 40, 37) and (247, 208, 204)
  assert.deepEqual(cells.map((c) => c.attrs.fill), ['#9c2825', '#f7d0cc', '#9c2825', '#f7d0cc']);
  // squares and values of a row at the row's height: row 2 starts at 22 + 2·60 + 1
  assert.deepEqual(cells.map((c) => num(c, 'y')), [23, 83, 143, 143]);
  // outlined only under 0.12
  assert.deepEqual(cells.map((c) => c.attrs.style ?? ''), ['', 'stroke:var(--line-strong)', '', 'stroke:var(--line-strong)']);
  const vals = valuesOf(svg);
  assert.deepEqual(vals.map((t) => t.text), ['0,80', '0,10', '0,80', '0,10']);
  assert.deepEqual(vals.map((t) => t.attrs.fill), [WHITE, DARK, WHITE, DARK]);
  assert.deepEqual(vals.map((t) => num(t, 'y')), [23 + 29 + 11.5 * 0.35, 83 + 29 + 11.5 * 0.35, 143 + 29 + 11.5 * 0.35, 143 + 29 + 11.5 * 0.35].map((v) => Math.round(v * 10) / 10));

  // tooltips on every cell off the diagonal, the undefined ones with a dash
  assert.equal(res.tip(0, 1), '<b>Jaccard</b><br>A1 · Arroyo<br>× B2<br>Similitud: —');
  assert.equal(res.tip(0, 2), '<b>Jaccard</b><br>A1 · Arroyo<br>× C&lt;3 · Río &amp; lago<br>Similitud: 0,800');
  assert.equal(res.tip(1, 2), '<b>Jaccard</b><br>B2<br>× C&lt;3 · Río &amp; lago<br>Similitud: 0,100');
  // the cell under a point: 60 px cells from x 50 and y 22, squares 1 px in
  assert.deepEqual(res.cellAt(111, 23), { i: 0, j: 1 });
  assert.deepEqual(res.cellAt(169, 81), { i: 0, j: 1 });
  assert.deepEqual(res.cellAt(171, 90), { i: 1, j: 2 });
  for (const [x, y] of [[80, 50], [110.5, 50], [111, 22.5], [49, 50], [231, 50], [100, 203], [100, 10]]) {
    assert.equal(res.cellAt(x, y), null, `nothing at ${x}, ${y}`);
  }
  // the code with '<' is escaped in the labels
  assert.deepEqual(rowsOf(svg), ['A1', 'B2', 'C&lt;3']);
});

test('heatmap part: the cells of the given rows and columns, each where the whole map has it', () => {
  // 12 sites, cell (i, j) worth (i·12 + j) / 144, a few undefined
  const n = 12;
  const M = Array.from({ length: n }, (_r, i) => Array.from({ length: n }, (_c, j) => (i === j ? 1 : (i + j) % 7 === 0 ? null : (i * n + j) / 144)));
  const sites = sitesOf(Array.from({ length: n }, (_, i) => 'S' + (i + 1)));
  const whole = heatmapSvg({ W: 360, sites, M, key: 'mh', name: 'Morisita-Horn', fmt });
  const part = heatmapSvg({ W: 360, sites, M, key: 'mh', name: 'Morisita-Horn', fmt, part: { rows: [3, 7], cols: [5, 11] } });
  const wholeSvg = parseSvg(whole.svg);
  const partSvg = parseSvg(part.svg);
  assert.deepEqual([part.width, part.height, part.cell], [whole.width, whole.height, whole.cell]);
  assert.equal(partSvg.attrs.viewBox, wholeSvg.attrs.viewBox);
  // the cell of a square or a value, from its place
  const at = (c) => [Math.floor((num(c, 'y') - 23) / 34), Math.floor((num(c, 'x') - 51) / 34)];
  const inPart = ([i, j]) => i >= 3 && i < 7 && j >= 5 && j < 11;
  const key = (c) => JSON.stringify([at(c), c.attrs, c.text]);
  for (const [what, of] of [['squares', squaresOf], ['values', valuesOf]]) {
    const want = of(wholeSvg).filter((c) => inPart(at(c))).map(key);
    assert.ok(want.length > 10, what);
    assert.deepEqual(of(partSvg).map(key), want, what);
  }
  // the diagonal cells in the part: (5, 5) and (6, 6)
  assert.deepEqual(find(partSvg, 'rect', 'hm-diag').map((r) => [num(r, 'x'), num(r, 'y')]), [[50 + 5 * 34 + 1, 22 + 5 * 34 + 1], [50 + 6 * 34 + 1, 22 + 6 * 34 + 1]]);
  // all labels stay
  assert.deepEqual(rowsOf(partSvg), rowsOf(wholeSvg));
  assert.deepEqual(colsOf(partSvg), colsOf(wholeSvg));
  // the tooltip and the cell under a point do not depend on the part
  assert.equal(part.tip(0, 1), whole.tip(0, 1));
  assert.deepEqual(part.cellAt(100, 30), whole.cellAt(100, 30));
});

test('partInView: the cells in view and a buffer, within the map', () => {
  // 200 sites, 34 px cells, label column 50, top 22
  const cases = [
    // [x0, x1, y0, y1, buffer, rows, cols]
    [0, 1300, 0, 900, 0, [0, 26], [0, 37]], // ceil(878/34), ceil(1250/34)
    [0, 1300, 0, 900, 8, [0, 34], [0, 45]],
    [3400, 4700, 3000, 3900, 8, [79, 123], [90, 145]], // floor(2978/34) - 8, ceil(3878/34) + 8; floor(3350/34) - 8, ceil(4650/34) + 8
    [6000, 7300, 6400, 7300, 8, [179, 200], [167, 200]],
    [0, 1300, -500, 400, 0, [0, 12], [0, 37]],
  ];
  for (const [x0, x1, y0, y1, buffer, rows, cols] of cases) {
    assert.deepEqual(partInView({ n: 200, cell: 34, lw: 50, x0, x1, y0, y1, buffer }), { rows, cols }, `${x0}–${x1} × ${y0}–${y1}`);
  }
});

test('outline threshold: values at 0.12 and above are not outlined', () => {
  const cases = [[0, true], [0.119, true], [0.12, false], [0.5, false]];
  for (const [v, outlined] of cases) {
    const svg = parseSvg(heatmapSvg({ W: 360, sites: sitesOf(['A', 'B']), M: unitMatrix(2, v), key: 'bc', name: 'Bray-Curtis', fmt }).svg);
    const [cell] = colouredOf(svg);
    assert.equal(cell.attrs.style === 'stroke:var(--line-strong)', outlined, `outline at ${v}`);
  }
});

test('scale bar: gradient of the ramp, ticks and caption', () => {
  const svg = parseSvg(scaleBarSvg({ key: 'mh', caption: 'escala azul', fmt }));
  const stops = find(svg, 'stop');
  assert.deepEqual(stops.map((s) => [s.attrs.offset, s.attrs['stop-color']]), [
    ['0%', 'rgb(238,245,253)'], ['50%', 'rgb(42,120,214)'], ['100%', 'rgb(12,50,102)'],
  ]);
  const grad = find(svg, 'linearGradient')[0];
  assert.equal(find(svg, 'rect', 'hm-ramp')[0].attrs.fill, `url(#${grad.attrs.id})`);
  assert.deepEqual(find(svg, 'text', 't-tick').map((t) => t.text), ['0', '0,25', '0,5', '0,75', '1']);
  assert.deepEqual(find(svg, 'text', 't-ax').map((t) => t.text), ['Similitud · escala azul']);
});

// ---- dendrogram

const three = [
  [1, 0.8, 0.2],
  [0.8, 1, 0.4],
  [0.2, 0.4, 1],
];

test('dendrogram: the three-site example joins at 0,8 then 0,3', () => {
  const { root } = upgma(three);
  const sites = sitesOf(['A', 'B', 'C']);
  const res = dendrogramSvg({ W: 700, sites, root, name: 'Morisita-Horn', fmt });
  const svg = parseSvg(res.svg);
  // label column min(190, max(120, 182)) = 182; pw = 700 - 182 - 24 = 494
  assert.equal(num(svg, 'height'), 144);
  assert.deepEqual(res.leaves, [0, 1, 2]);
  assert.deepEqual(find(svg, 'text', 'dg-code').map((t) => [t.text, num(t, 'x')]), [['A', 8], ['B', 8], ['C', 8]]);
  assert.deepEqual(find(svg, 'text', 'dg-name').map((t) => [t.text, num(t, 'x')]), [['Sitio A', 62], ['Sitio B', 62], ['Sitio C', 62]]);
  // joins: A–B at 0.8, x = 182 + 0.2·494 = 280.8, y = (25 + 55) / 2; then C at 0.3, x = 182 + 0.7·494
  const nodes = find(svg, 'circle', 'dg-node');
  assert.deepEqual(nodes.map((c) => [num(c, 'cx'), num(c, 'cy'), num(c, 'r')]), [[280.8, 40, 4], [527.8, 62.5, 4]]);
  assert.deepEqual(find(svg, 'path', 'dg-line').map((p) => p.attrs.d), ['M182 25H280.8V55H182', 'M280.8 40H527.8V85H182']);
  assert.deepEqual(res.hits.map((h) => h.html), ['Similitud 0,800<br>A · B', 'Similitud 0,300<br>A · B · C']);
  // grid and ticks at 1, 0,8 … 0, 16 px under the rows; the axis title 6 px above the bottom
  const ticks = find(svg, 'text', 't-tick');
  assert.deepEqual(ticks.map((t) => t.text), ['1', '0,8', '0,6', '0,4', '0,2', '0']);
  assert.deepEqual(ticks.map((t) => num(t, 'x')), [182, 280.8, 379.6, 478.4, 577.2, 676]);
  assert.equal(num(ticks[0], 'y'), 116);
  const title = find(svg, 'text', 't-ax')[0];
  assert.deepEqual([title.text, num(title, 'x'), num(title, 'y')], ['Similitud (Morisita-Horn)', 429, 138]);
  const base = find(svg, 'line', 'g-base')[0];
  assert.deepEqual([num(base, 'x1'), num(base, 'y1'), num(base, 'x2')], [182, 100, 676]);
});

test('dendrogram: leaves follow the tree, not the table', () => {
  // sites 1 and 3 join first at 0.9; site 2 joins at (0.2 + 0.3) / 2 = 0.25
  const M = [
    [1, 0.2, 0.9],
    [0.2, 1, 0.3],
    [0.9, 0.3, 1],
  ];
  const { root } = upgma(M);
  assert.deepEqual(leafOrder(root), [0, 2, 1]);
  const res = dendrogramSvg({ W: 400, sites: sitesOf(['A', 'B', 'C']), root, name: 'Jaccard', fmt });
  const svg = parseSvg(res.svg);
  assert.deepEqual(find(svg, 'text', 'dg-code').map((t) => [t.text, num(t, 'y')]), [['A', 29], ['C', 59], ['B', 89]]);
  // label column 120, pw 256: 0.9 at 145.6, 0.25 at 312
  assert.deepEqual(find(svg, 'circle', 'dg-node').map((c) => [num(c, 'cx'), num(c, 'cy')]), [[145.6, 40], [312, 62.5]]);
  assert.deepEqual(res.hits.map((h) => h.html), ['Similitud 0,900<br>A · C', 'Similitud 0,250<br>A · C · B']);
});

test('dendrogram: label column by width, two sites, one site', () => {
  for (const [W, lc] of [[300, 120], [700, 182], [1000, 190]]) {
    const res = dendrogramSvg({ W, sites: sitesOf(['A', 'B']), root: upgma([[1, 0.5], [0.5, 1]]).root, name: 'Jaccard', fmt });
    close(res.labelW, lc, `label column at ${W}`);
    const svg = parseSvg(res.svg);
    // the single join at 0.5 sits half way across the plot
    close(num(find(svg, 'circle', 'dg-node')[0], 'cx'), lc + (W - lc - 24) / 2, `join at ${W}`);
    assert.equal(num(svg, 'height'), 10 + 60 + 44);
  }
  const one = dendrogramSvg({ W: 700, sites: sitesOf(['A']), root: upgma([[1]]).root, name: 'Jaccard', fmt });
  const svg = parseSvg(one.svg);
  assert.equal(find(svg, 'circle', 'dg-node').length, 0);
  assert.deepEqual(find(svg, 'text', 'dg-code').map((t) => t.text), ['A']);
});

test('dendrogram: a 40-character code and long names stay clear of each other and of the branches', () => {
  const long = 'RIO-PARANA-MEDIO-AGUAS-ABAJO-DEL-PUENTE1'; // 40 characters
  const sites = [
    { code: long, name: 'Paraná medio, aguas abajo del puente carretero' },
    { code: 'AR-03', name: 'Arroyo Leyes' },
    { code: 'S5', name: '' },
    { code: 'LAGUNA-SETUBAL-NORTE-04', name: 'Laguna Setúbal' },
  ];
  const M = [
    [1, 0.7, 0.4, 0.2],
    [0.7, 1, 0.5, 0.3],
    [0.4, 0.5, 1, 0.6],
    [0.2, 0.3, 0.6, 1],
  ];
  const { root } = upgma(M);
  for (const W of [300, 700, 1000, 1600]) {
    const res = dendrogramSvg({ W, sites, root, name: 'Jaccard', fmt });
    const svg = parseSvg(res.svg);
    // The branches start where the leaves are: the smallest x of the brackets.
    const branches = Math.min(...find(svg, 'path', 'dg-line').flatMap((p) => [...p.attrs.d.matchAll(/[MH]([\d.]+)/g)].map((m) => Number(m[1]))));
    const codes = find(svg, 'text', 'dg-code');
    const names = find(svg, 'text', 'dg-name');
    codes.forEach((c, k) => {
      const site = sites[res.leaves[k]];
      // IBM Plex Mono at 12 px: 7.2 px per character.
      const codeEnd = num(c, 'x') + 7.2 * [...c.text].length;
      const n = names[k];
      const nameEnd = num(n, 'x') + textWidth(n.text, 'dg-name');
      const what = `W ${W}, ${site.code}`;
      assert.ok(codeEnd <= branches - 4, `${what}: code ends at ${codeEnd}, branches at ${branches}`);
      if (n.text) {
        assert.ok(codeEnd <= num(n, 'x') - 4, `${what}: code clear of its name`);
        assert.ok(nameEnd <= branches - 4, `${what}: name ends at ${nameEnd}`);
      }
      // What is written is the code and name, or their start and an ellipsis.
      for (const [shown, whole] of [[c.text, site.code], [n.text, site.name]]) {
        assert.ok(shown === whole || shown === '' || (shown.endsWith('…') && whole.startsWith(shown.slice(0, -1))), `${what}: "${shown}"`);
      }
      assert.ok(c.text.length >= Math.min(site.code.length, 10), `${what}: the code keeps 10 characters at least`);
    });
    // Every leaf whose code or name was cut names its site on hover, over its row.
    const cutLeaves = res.leaves.filter((i, k) => codes[k].text !== sites[i].code || names[k].text !== sites[i].name);
    const leafHits = res.hits.slice(res.nodes.length);
    assert.deepEqual(leafHits.map((h) => h.html), cutLeaves.map((i) => `<b>${sites[i].code}${sites[i].name ? ' · ' + sites[i].name : ''}</b>`), `W ${W}`);
    leafHits.forEach((h) => assert.ok(h.x + h.w <= branches && h.h === 30, `W ${W}: hover over the label column`));
    if (W === 300) assert.ok(cutLeaves.includes(0), 'at 300 px the long code is cut');
    if (W === 1600) assert.deepEqual(cutLeaves, [], 'at 1600 px everything fits');
  }
});
