// Drawings of the correlation and PCA tab: the scatter plot with its
// regression band, the distance biplot and the variance bars, read back from
// their SVG text, and their hover wired through a stand-in host.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { scatterSvg, drawScatter } from '../../workbench/charts/scatter.js';
import { biplotSvg, varianceSvg, biplot, variance } from '../../workbench/charts/biplot.js';
import { roundedBar } from '../../workbench/charts/svg.js';
import { regression, pcaCompute } from '../../workbench/stats/stats.js';
import { textWidth } from '../../workbench/charts/measure.js';
import { leftOutNote } from '../../workbench/charts/labels.js';
import { makeTranslator } from '../../workbench/frame/i18n.js';
import fs from 'node:fs';

import { fmt, parseSvg, all, find, num, close } from './svg-helpers.js';

const near = (actual, expected, tol, what) =>
  assert.ok(Math.abs(actual - expected) <= tol, `${what}: ${actual} instead of ${expected} (± ${tol})`);

const unescape = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
// The whole text of each <text> of a class, nested spans included, in order.
const textsOf = (src, cls) =>
  [...src.matchAll(new RegExp(`<text class="${cls}"[^>]*>([\\s\\S]*?)</text>`, 'g'))]
    .map((m) => unescape(m[1].replace(/<[^>]*>/g, '')));
const chars = (s) => [...s].length;
const at = (node, ...names) => names.map((a) => num(node, a));
const ends = (l) => at(l, 'x1', 'y1', 'x2', 'y2');
// Box of a text of w px set at its x with its anchor, from `above` px over its baseline to `below` under it.
const textBox = (t, w, above, below) => {
  const a = t.attrs['text-anchor'];
  const x0 = a === 'start' ? num(t, 'x') : a === 'end' ? num(t, 'x') - w : num(t, 'x') - w / 2;
  return { x0, x1: x0 + w, y0: num(t, 'y') - above, y1: num(t, 'y') + below };
};

// Points of a path made of M, L and Z commands.
const pathPoints = (d) =>
  d
    .replace(/Z$/, '')
    .split(/[ML]/)
    .filter(Boolean)
    .map((p) => p.trim().split(/\s+/).map(Number));

// The tick values of a scatter plot along each axis, lowest first: x ticks
// are centred under the plot, y ticks right-aligned left of it.
const ticks = (svg) => {
  const t = find(svg, 'text', 't-tick');
  const x = t.filter((n) => n.attrs['text-anchor'] === 'middle').sort((a, b) => num(a, 'x') - num(b, 'x'));
  const y = t.filter((n) => n.attrs['text-anchor'] === 'end').sort((a, b) => num(b, 'y') - num(a, 'y'));
  return { x, y };
};

const XA = { label: 'Riqueza (S)', sym: 'S', d: 0 };
const YA = { label: 'Shannon (H′)', sym: 'H′', d: 2 };
const sitesOf = (codes) => codes.map((code, i) => ({ code, name: i === 0 ? 'Alto' : '' }));

// A fitted line with a band of fixed half-width.
const regOf = (b0, b1, half, extra = {}) => ({ ok: true, n: 3, b0, b1, r: 0.9, r2: 0.81, p: 0.0004, ci: () => half, ...extra });
const NO_REG = { ok: false, n: 2, why: 'Hacen falta al menos 3 sitios con valores.' };

// ---- scatter plot: layout

test('scatter: foot lines stacked when 6.9 px per character plus 90 overflow W; height and margins follow', () => {
  const sites = sitesOf(['A1', 'B2', 'C3']);
  const X = [1, 2, 3];
  const Y = [1.5, 2, 2.5];
  // The equation has 37 characters and the r text 47: the foot needs 6.9 · 84 + 90 = 669.6 px.
  // Without a fit: the reason (42) and "r de Pearson —   ·   n = 2" (26), 559.2 px.
  const cases = [
    // [W, reg, stacked, H]
    [300, regOf(1, 0.5, 0.2), true, 318],
    [500, regOf(1, 0.5, 0.2), true, 338],
    [669, regOf(1, 0.5, 0.2), true, 408],
    [670, regOf(1, 0.5, 0.2), false, 390],
    [1000, regOf(1, 0.5, 0.2), false, 390],
    [559, NO_REG, true, 376],
    [560, NO_REG, false, 358],
  ];
  for (const [W, reg, stacked, H] of cases) {
    const res = scatterSvg(W, sites, X, Y, XA, YA, reg, fmt);
    const svg = parseSvg(res.svg);
    const what = `W ${W}, ${reg.ok ? 'fit' : 'no fit'}`;
    const eq = textsOf(res.svg, 't-foot')[0];
    const r = textsOf(res.svg, 't-r')[0];
    assert.equal(res.stacked, 6.9 * (chars(eq) + chars(r)) + 90 > W, what + ': the rule on the texts drawn');
    assert.equal(res.stacked, stacked, what + ' stacked');
    assert.deepEqual([res.width, res.height, svg.attrs.width, svg.attrs.height], [W, H, String(W), String(H)], what + ' size');

    // Plot box: left 58, right 18, top 14, bottom 104 stacked else 86.
    const base = H - (stacked ? 104 : 86);
    const [yAxis, xAxis] = find(svg, 'line', 'g-base');
    assert.deepEqual(ends(yAxis), [58, 14, 58, base], what + ' left base');
    assert.deepEqual(ends(xAxis), [58, base, W - 18, base], what + ' bottom base');

    // Foot: separator across the plot, the equation at the left, r right-aligned at the bottom.
    const sepY = H - (stacked ? 54 : 32);
    assert.deepEqual(ends(find(svg, 'line', 'g-sep')[0]), [58, sepY, W - 18, sepY], what + ' separator');
    const [foot] = find(svg, 'text', 't-foot');
    assert.deepEqual(at(foot, 'x', 'y'), [58, H - (stacked ? 34 : 12)], what + ' equation');
    const [rt] = find(svg, 'text', 't-r');
    assert.deepEqual([...at(rt, 'x', 'y'), rt.attrs['text-anchor']], [W - 18, H - 12, 'end'], what + ' r text');

    // Axis titles: x centred 38 px under the plot, y turned at x 15 on the plot's middle.
    const [xt, yt] = find(svg, 'text', 't-ax');
    assert.deepEqual([xt.text, ...at(xt, 'x', 'y')], [XA.label, 58 + (W - 76) / 2, base + 38], what + ' x title');
    const mid = Math.round(((14 + base) / 2) * 10) / 10;
    const yTitle = [yt.text, ...at(yt, 'x', 'y'), yt.attrs.transform];
    assert.deepEqual(yTitle, [YA.label, 15, mid, `rotate(-90 15 ${mid})`], what + ' y title');
  }
});

test('scatter: the equation at the left, r in bold at the right, or the reason and a dash', () => {
  const sites = sitesOf(['A1', 'B2', 'C3', 'D4']);
  const cases = [
    {
      what: 'three sites on a line',
      X: [1, 2, 3], Y: [2, 4, 6], reg: regression([1, 2, 3], [2, 4, 6]),
      eq: 'H′ = 0 + 2,00 · S   ·   R² = 1,00', r: 'r de Pearson = 1,00   ·   p < 0,001   ·   n = 3', bold: '1,00',
    },
    {
      what: 'a falling fit',
      X: [1, 2, 3, 4], Y: [4, 3.5, 1, 1.2], reg: regOf(5, -1.1, 0.3, { n: 4, r: -0.91, r2: 0.8281, p: 0.0876 }),
      eq: 'H′ = 5,00 − 1,10 · S   ·   R² = 0,83', r: 'r de Pearson = -0,91   ·   p = 0,088   ·   n = 4', bold: '-0,91',
    },
    {
      what: 'a variable that does not change',
      X: [1, 2, 3], Y: [2, 2, 2], reg: regression([1, 2, 3], [2, 2, 2]),
      eq: 'Una de las variables no cambia entre sitios.', r: 'r de Pearson —   ·   n = 3', bold: '—',
    },
  ];
  for (const c of cases) {
    const res = scatterSvg(700, sites.slice(0, c.X.length), c.X, c.Y, XA, YA, c.reg, fmt);
    const svg = parseSvg(res.svg);
    assert.deepEqual(textsOf(res.svg, 't-foot'), [c.eq], c.what + ': equation');
    assert.deepEqual(textsOf(res.svg, 't-r'), [c.r], c.what + ': r text');
    const [rt] = find(svg, 'text', 't-r');
    assert.deepEqual(rt.children.map((n) => [n.name, n.attrs.class, n.text]).slice(0, 1), [['tspan', 't-rv', c.bold]], c.what + ': r in bold');
    // What follows "r de Pearson" is symbols and numbers: the translation leaves it alone.
    assert.ok(rt.children.every((n) => n.attrs['data-notr'] === ''), c.what + ': r and what follows it not translated');
    assert.equal(find(svg, 'text', 't-foot')[0].attrs['data-notr'], c.reg.ok ? '' : undefined, c.what + ': equation not translated, a reason translated');
    // The blanks around the middle dots are kept.
    assert.equal(rt.attrs['xml:space'], 'preserve', c.what);
    // No fit: no band and no line.
    assert.equal(find(svg, 'path', 'band').length + find(svg, 'line', 'fit').length, c.reg.ok ? 2 : 0, c.what + ': band and line');
  }
});

test('scatter: axes padded by 6 % of the range (10 % of the value when flat, 1 at zero), kept ≥ 0 for values ≥ 0', () => {
  const codes = ['A', 'B', 'C'];
  const cases = [
    // [what, X, [x ticks lo, hi, count]]
    ['10 to 60: 7 to 63', [10, 30, 60], ['0', '80', 5]],
    // 14..126 misses 0..125 by 1 (5 % would fit it)
    ['20 to 120: 14 to 126', [20, 70, 120], ['0', '150', 7]],
    // 0.1 − 0.594 would go below 0: from 0 to 10.594 in six steps of 2
    ['0.1 to 10 starts at 0', [0.1, 5, 10], ['0', '12', 7]],
    // padding 1.2 each side: ±10 alone would fit −10..10 in four steps
    ['−10 to 10: −11.2 to 11.2', [-10, 0, 10], ['-15', '15', 7]],
    ['all 5: 4.5 to 5.5', [5, 5, 5], ['4,50', '5,50', 5]],
    ['all 0: 0 to 1', [0, 0, 0], ['0,00', '1,00', 5]],
    ['all −5: −5.5 to −4.5', [-5, -5, -5], ['-5,50', '-4,50', 5]],
  ];
  for (const [what, X, [lo, hi, count]] of cases) {
    const svg = parseSvg(scatterSvg(600, sitesOf(codes), X, [1, 2, 3], XA, YA, NO_REG, fmt).svg);
    const t = ticks(svg).x;
    assert.deepEqual([t[0].text, t.at(-1).text, t.length], [lo, hi, count], what);
  }

  // y takes the same rule, over the points and the band: a band of ±1 around
  // y = x on 0..10 spans −1..11, padded −1.72..11.72 (no floor at 0 since the
  // band goes below it): −2.5 to 12.5 in steps of 2.5.
  const X = [0, 5, 10];
  const withBand = parseSvg(scatterSvg(600, sitesOf(codes), X, X, XA, YA, regOf(0, 1, 1), fmt).svg);
  const y = ticks(withBand).y;
  assert.deepEqual([y[0].text, y.at(-1).text, y.length], ['-2,5', '12,5', 7], 'y with the band');
  // Without the band the y axis is the one of the points: 0 to 12.
  const noBand = ticks(parseSvg(scatterSvg(600, sitesOf(codes), X, X, XA, YA, NO_REG, fmt).svg)).y;
  assert.deepEqual([noBand[0].text, noBand.at(-1).text], ['0', '12'], 'y without a fit');
  // Ticks: y right-aligned 8 px left of the plot, x 17 px under it; grid lines at every step but the base.
  assert.ok(y.every((n) => num(n, 'x') === 50), 'y ticks at x 50');
  const base = num(find(withBand, 'line', 'g-base')[1], 'y1');
  assert.ok(ticks(withBand).x.every((n) => num(n, 'y') === base + 17), 'x ticks 17 px under the plot');
  assert.equal(find(withBand, 'g', 'g-grid')[0].children.length, 6 + 6, 'six steps on each axis');
});

test('scatter: the band is one closed shape sampled at 49 x; zero width for sites on a line', () => {
  const sites = sitesOf(['A1', 'B2', 'C3']);
  const bandOf = (svg) => {
    const [band] = find(svg, 'path', 'band');
    assert.match(band.attrs.d, /^M[^MZ]*Z$/, 'one closed shape');
    const pts = pathPoints(band.attrs.d);
    assert.equal(pts.length, 98, '49 points out, 49 back');
    return { upper: pts.slice(0, 49), lower: pts.slice(49).reverse() };
  };

  // y = x with a band of ±1; x axis 0..12 and y axis −2.5..12.5 (see above).
  const svg = parseSvg(scatterSvg(600, sites, [0, 5, 10], [0, 5, 10], XA, YA, regOf(0, 1, 1), fmt).svg);
  const base = num(find(svg, 'line', 'g-base')[1], 'y1');
  const pw = 600 - 76;
  const perY = (base - 14) / 15;
  const { upper, lower } = bandOf(svg);
  upper.forEach(([x, yU], k) => {
    near(x, 58 + ((10 * k) / 48 / 12) * pw, 0.051, `upper x ${k}`);
    near(lower[k][0], x, 1e-9, `lower x ${k}`);
    near(lower[k][1] - yU, 2 * perY, 0.11, `band height ${k}`);
  });
  // The fitted line runs from the smallest to the largest x, through the points here.
  const [fit] = find(svg, 'line', 'fit');
  const pts = find(svg, 'circle', 'mk1');
  assert.deepEqual(ends(fit), [...at(pts[0], 'cx', 'cy'), ...at(pts[2], 'cx', 'cy')]);

  // Three sites on a line: the band has no width at all.
  const line3 = bandOf(parseSvg(scatterSvg(600, sites, [1, 2, 3], [2, 4, 6], XA, YA, regression([1, 2, 3], [2, 4, 6]), fmt).svg));
  assert.deepEqual(line3.upper, line3.lower);
});

test('scatter: one point per site with both values, labelled with its code inside the plot', () => {
  const sites = sitesOf(['A1', 'B2', 'C3', 'D4', 'E5']);
  const X = [1, null, 3, 4, 5];
  const Y = [2, 3, NaN, 4, 4.5];
  const res = scatterSvg(600, sites, X, Y, XA, YA, regression(X, Y), fmt);
  const svg = parseSvg(res.svg);
  const pts = find(svg, 'circle', 'mk1');
  assert.deepEqual(pts.map((c) => c.attrs.r), ['5.5', '5.5', '5.5'], 'three points of radius 5.5');
  const labels = find(svg, 'text', 't-pt');
  assert.deepEqual(labels.map((l) => l.text), ['A1', 'D4', 'E5']);
  // Each code sits at one of the placer's spots around its point (8 px aside or centred above or below).
  labels.forEach((l, i) => {
    const dx = Math.abs(num(l, 'x') - num(pts[i], 'cx'));
    assert.ok(dx < 8.1, `${l.text} next to its point`);
    assert.ok(num(l, 'x') > 58 && num(l, 'y') < num(find(svg, 'line', 'g-base')[1], 'y1'), `${l.text} inside the plot`);
  });
  // The points stand where the axes put them: the x ticks run 0 to 6 by 1 here.
  const t = ticks(svg).x;
  assert.deepEqual([t[0].text, t.at(-1).text, t.length], ['0', '6', 7]);
  const xOf = (v) => num(t[0], 'x') + (v / 6) * (num(t.at(-1), 'x') - num(t[0], 'x'));
  [1, 4, 5].forEach((v, i) => near(num(pts[i], 'cx'), xOf(v), 0.051, `point ${i} x`));

  // Crowded labels stay in the box: right of the left margin, 2 px inside the
  // right edge, above the x axis. Three codes on one point on the axis, a long
  // code at the right end.
  const crowded = sitesOf(['AAA', 'BBB', 'CCC', 'D', 'ESTACION-10']);
  const W = 300;
  const out = scatterSvg(W, crowded, [5, 5, 5, 0, 10], [0, 0, 0, 10, 10], XA, YA, NO_REG, fmt);
  const crowdSvg = parseSvg(out.svg);
  const base = num(find(crowdSvg, 'line', 'g-base')[1], 'y1');
  for (const l of find(crowdSvg, 'text', 't-pt')) {
    const b = textBox(l, 6.7 * chars(l.text) + 2, 9, 2);
    assert.ok(b.x0 >= 60 && b.x1 <= W - 2 && b.y1 <= base - 2, `${l.text} inside the label box`);
  }
});

test('scatter: hover circles of radius 13 with the site, both values and the signed residual', () => {
  const sites = [{ code: 'A1', name: 'Alto' }, { code: 'B2', name: '' }, { code: 'C3' }, { code: 'D4', name: 'Bajo' }];
  const xa = { label: 'Conductividad (µS/cm)', sym: 'Cond', d: 2 };
  const X = [1, 2, 3, 4];
  const Y = [1.5, 1.75, 3, 4.0002];
  // Line y = x: residuals +0.5, −0.25, 0, and 0.0002, which rounds to zero and keeps '+'.
  const res = scatterSvg(600, sites, X, Y, xa, YA, regOf(0, 1, 0.1, { n: 4 }), fmt);
  assert.deepEqual(res.hits.map((h) => h.html), [
    '<b>A1 · Alto</b><br>Conductividad (µS/cm): 1,00<br>Shannon (H′): 1,500<br>Residuo: +0,500',
    '<b>B2</b><br>Conductividad (µS/cm): 2,00<br>Shannon (H′): 1,750<br>Residuo: −0,250',
    '<b>C3</b><br>Conductividad (µS/cm): 3,00<br>Shannon (H′): 3,000<br>Residuo: +0,000',
    '<b>D4 · Bajo</b><br>Conductividad (µS/cm): 4,00<br>Shannon (H′): 4,000<br>Residuo: +0,000',
  ]);
  const svg = parseSvg(res.svg);
  const pts = find(svg, 'circle', 'mk1');
  const hits = find(svg, 'circle', 'hit');
  hits.forEach((h, i) => {
    assert.deepEqual([h.attrs['data-i'], h.attrs.r, h.attrs.cx, h.attrs.cy], [String(i), '13', pts[i].attrs.cx, pts[i].attrs.cy]);
    close(res.hits[i].x + res.hits[i].w / 2, num(pts[i], 'cx'), 'record centre x');
    assert.deepEqual([res.hits[i].w, res.hits[i].h], [26, 26]);
  });

  // Without a fit there is no residual; markup in names is escaped.
  const noFit = scatterSvg(600, [{ code: 'X<1', name: 'A & B' }, { code: 'Y' }], [1, 2], [3, 4], XA, YA, NO_REG, fmt);
  assert.equal(noFit.hits[0].html, '<b>X&lt;1 · A &amp; B</b><br>Riqueza (S): 1<br>Shannon (H′): 3,000');
  parseSvg(noFit.svg);
});

// ---- a stand-in for a chart host: it keeps what is written, hands out the
// hit areas as small elements and keeps its listeners.

function makeHost(clientWidth) {
  let html = '';
  let els = [];
  const on = {};
  const elOf = (node) => {
    const self = {
      getAttribute: (k) => node.attrs[k] ?? null,
      closest: (sel) => (sel === `${node.name}.hit` && node.attrs.class === 'hit' ? self : null),
    };
    return self;
  };
  return {
    clientWidth, on,
    get innerHTML() { return html; },
    set innerHTML(v) {
      html = v;
      els = v.startsWith('<svg') ? all(parseSvg(v)).map((n) => ({ node: n, el: elOf(n) })) : [];
    },
    addEventListener: (type, fn) => { on[type] = fn; },
    querySelector: () => null,
    hits: () => els.filter((e) => e.node.attrs.class === 'hit').map((e) => e.el),
  };
}

const appOf = (calls) => ({ fmt, showTip: (html) => calls.push(['show', html]), hideTip: () => calls.push(['hide']) });

test('drawScatter: the host width, the regression computed, hover on the points, a message without points', () => {
  const sites = sitesOf(['A1', 'B2', 'C3']);
  const calls = [];
  const app = appOf(calls);
  for (const [width, W] of [[0, 560], [200, 300], [720, 720]]) {
    const host = makeHost(width);
    drawScatter(host, sites, [1, 2, 3], [2, 4, 6], XA, YA, app);
    assert.equal(parseSvg(host.innerHTML).attrs.width, String(W), `host width ${width}`);
  }
  const host = makeHost(0);
  const res = drawScatter(host, sites, [1, 2, 4], [2, 4, 5], XA, YA, app, 640);
  assert.equal(res.width, 640, 'a width measured beforehand wins');
  assert.match(textsOf(host.innerHTML, 't-r')[0], /n = 3$/);
  host.on.pointermove({ target: host.hits()[2] });
  assert.deepEqual(calls.at(-1), ['show', res.hits[2].html]);
  assert.match(res.hits[2].html, /^<b>C3<\/b>.*Residuo: /);
  host.on.pointermove({ target: null });
  assert.deepEqual(calls.at(-1), ['hide']);

  for (const [X, Y] of [[[1, null, 3], [null, 2, NaN]], [[], []]]) {
    const empty = makeHost(500);
    assert.equal(drawScatter(empty, X.length ? sites : [], X, Y, XA, YA, app), null);
    assert.equal(empty.innerHTML, '<p class="empty">No hay sitios con valores.</p>');
  }
});

// ---- biplot

const VARS = [
  { k: 'S', label: 'Riqueza', sym: 'S', d: 0, mean: 0, sd: 1 },
  { k: 'H', label: 'Shannon', sym: 'H′', d: 3, mean: 0, sd: 1 },
];
const ROWS = [
  { s: { code: 'A1', name: 'Alto' }, S: 12, H: 2.3456 },
  { s: { code: 'B2', name: '' }, S: 7, H: 1.5 },
  { s: { code: 'C3' }, S: 9, H: 1.8 },
];
// A PCA result made by hand: sites at (2, 0), (−1, 1), (−1, −1), unit loadings.
const pcaOf = ({ vars = VARS, rows = ROWS, l1 = [0.8, -0.6], l2 = [-0.6, 0.8], one = false } = {}) => ({
  vars,
  used: rows,
  n: rows.length,
  p: vars.length,
  comps: [
    { lam: 1.5, pct: 75, cum: 75, vec: l1, loadings: l1, scores: [2, -1, -1] },
    ...(one ? [] : [{ lam: 0.5, pct: 25, cum: 100, vec: l2, loadings: l2, scores: [0, 1, -1] }]),
  ],
});

// Origin, sites and arrow tips of a drawn biplot, in pixels.
function readBiplot(src) {
  const svg = parseSvg(src);
  const zero = find(svg, 'line', 'zero');
  const v = zero.find((l) => l.attrs.x1 === l.attrs.x2);
  const h = zero.find((l) => l.attrs.y1 === l.attrs.y2);
  const origin = [num(v, 'x1'), num(h, 'y1')];
  const sites = find(svg, 'circle', 'mk1').map((c) => [num(c, 'cx'), num(c, 'cy')]);
  const heads = find(svg, 'path', 'arw-h').map((p) => pathPoints(p.attrs.d));
  return { svg, origin, sites, heads, tips: heads.map((p) => p[0]) };
}

test('biplot: size, plot box, one scale for both axes, centred, arrows at 90 % of the farthest site', () => {
  for (const [W, H] of [[300, 340], [600, 480], [800, 540]]) {
    const res = biplotSvg(W, pcaOf(), fmt);
    const { svg, origin, sites, tips } = readBiplot(res.svg);
    const what = `W ${W}`;
    assert.deepEqual([res.height, svg.attrs.height], [H, String(H)], what + ' height');
    const base = H - 50;
    const [yAxis, xAxis] = find(svg, 'line', 'g-base');
    assert.deepEqual([num(yAxis, 'x1'), num(yAxis, 'y1'), num(yAxis, 'y2')], [58, 16, base], what + ' left base');
    assert.deepEqual([num(xAxis, 'x1'), num(xAxis, 'x2'), num(xAxis, 'y1')], [58, W - 22, base], what + ' bottom base');

    // k = 0.9 · 2 (site A1) / 1 (the longest loading).
    close(res.k, 1.8, what + ' k');
    // Equal data distances give equal pixel distances along x and y.
    const scores = [[2, 0], [-1, 1], [-1, -1]];
    sites.forEach(([x, y], i) => {
      near(x - origin[0], scores[i][0] * res.u, 0.11, `${what} site ${i} x`);
      near(origin[1] - y, scores[i][1] * res.u, 0.11, `${what} site ${i} y`);
    });
    const far = Math.hypot(sites[0][0] - origin[0], sites[0][1] - origin[1]);
    tips.forEach(([x, y], i) => near(Math.hypot(x - origin[0], y - origin[1]) / far, 0.9, 0.002, `${what} tip ${i} at 90 %`));

    // The box of sites, tips and origin (x −1.08..2, y −1.08..1.44) fills 1/1.2 of the
    // plot along the tighter side and is centred in it.
    const pw = W - 80;
    const ph = H - 66;
    close(res.u, Math.min(pw / (1.2 * 3.08), ph / (1.2 * 2.52)), what + ' u');
    const xs = [origin[0], ...sites.map((p) => p[0]), ...tips.map((p) => p[0])];
    const ys = [origin[1], ...sites.map((p) => p[1]), ...tips.map((p) => p[1])];
    near((Math.min(...xs) + Math.max(...xs)) / 2, 58 + pw / 2, 0.11, what + ' centred in x');
    near((Math.min(...ys) + Math.max(...ys)) / 2, 16 + ph / 2, 0.11, what + ' centred in y');
    const spanX = Math.max(...xs) - Math.min(...xs);
    const spanY = Math.max(...ys) - Math.min(...ys);
    near(Math.max(spanX / pw, spanY / ph), 1 / 1.2, 0.001, what + ' fills 1/1.2');

    // Grid lines at the multiples of one step on both axes: the same spacing in pixels.
    const grid = find(svg, 'g', 'g-grid')[0].children;
    const vx = grid.filter((l) => l.attrs.x1 === l.attrs.x2).map((l) => num(l, 'x1')).sort((p, q) => p - q);
    const hy = grid.filter((l) => l.attrs.y1 === l.attrs.y2).map((l) => num(l, 'y1')).sort((p, q) => p - q);
    near(vx[1] - vx[0], hy[1] - hy[0], 0.11, what + ' square grid');
    assert.ok(vx.some((x) => Math.abs(x - origin[0]) < 0.06), what + ' a vertical grid line through 0');
    assert.ok(hy.some((y) => Math.abs(y - origin[1]) < 0.06), what + ' a horizontal grid line through 0');
  }
});

test('biplot: axis titles, ticks at multiples of the step with 0 among them', () => {
  const { svg } = readBiplot(biplotSvg(600, pcaOf(), fmt).svg);
  const titles = find(svg, 'text', 't-ax').map((t) => [t.text, t.attrs.transform ?? null]);
  const mid = (16 + 430) / 2;
  assert.deepEqual(titles, [['CP 1 · 75,0 % de la varianza', null], ['CP 2 · 25,0 % de la varianza', `rotate(-90 15 ${mid})`]]);
  const t = find(svg, 'text', 't-tick');
  const xt = t.filter((n) => n.attrs['text-anchor'] === 'middle').map((n) => n.text);
  const yt = t.filter((n) => n.attrs['text-anchor'] === 'end').map((n) => n.text);
  // u = 136.9 px per unit: the plot shows 3.80 × 3.02 units, niceAxis(0, 3.80, 8) steps by 0.5;
  // x runs over 0.46 ± 1.90 and y over 0.18 ± 1.51.
  assert.deepEqual(xt, ['-1,0', '-0,5', '0,0', '0,5', '1,0', '1,5', '2,0']);
  assert.deepEqual(yt, ['-1,0', '-0,5', '0,0', '0,5', '1,0', '1,5']);
});

test('biplot: arrow shaft and head, labels anchored by direction 12 px beyond the tip', () => {
  const cases = [
    // [loadings on CP 1 and CP 2 (unit length), anchor]
    [[1, 0], 'start'],
    [[-1, 0], 'end'],
    [[0, 1], 'middle'],
    [[0, -1], 'middle'],
    [[0.33, Math.sqrt(1 - 0.33 ** 2)], 'middle'],
    [[-0.33, -Math.sqrt(1 - 0.33 ** 2)], 'middle'],
    [[0.37, -Math.sqrt(1 - 0.37 ** 2)], 'start'],
    [[-0.37, Math.sqrt(1 - 0.37 ** 2)], 'end'],
  ];
  for (const [[a, b], anchor] of cases) {
    // The variable of interest and one pointing the other way, far from its label.
    const res = pcaOf({ l1: [a, -a], l2: [b, -b] });
    const out = biplotSvg(600, res, fmt);
    const { svg, origin, heads } = readBiplot(out.svg);
    const what = `loading (${a.toFixed(2)}, ${b.toFixed(2)})`;
    const [tip, h1, h2] = heads[0];
    const len = Math.hypot(tip[0] - origin[0], tip[1] - origin[1]);
    const ux = (tip[0] - origin[0]) / len;
    const uy = (tip[1] - origin[1]) / len;
    // One scale on both axes: the arrow keeps the loading's direction (y grows upwards).
    near(ux, a, 0.01, what + ' direction x');
    near(uy, -b, 0.01, what + ' direction y');
    // Head: 9 px long, 9 px wide at its base.
    const baseMid = [(h1[0] + h2[0]) / 2, (h1[1] + h2[1]) / 2];
    near(Math.hypot(tip[0] - baseMid[0], tip[1] - baseMid[1]), 9, 0.1, what + ' head length');
    near(Math.hypot(h1[0] - h2[0], h1[1] - h2[1]), 9, 0.1, what + ' head width');
    // Shaft from the origin to the head's base.
    const shaft = find(svg, 'line', 'arw')[0];
    assert.deepEqual([num(shaft, 'x1'), num(shaft, 'y1')], origin, what + ' shaft start');
    near(num(shaft, 'x2'), baseMid[0], 0.1, what + ' shaft end x');
    near(num(shaft, 'y2'), baseMid[1], 0.1, what + ' shaft end y');
    // Label: 12 px further along, its baseline 4 px lower.
    const label = find(svg, 'text', 't-var')[0];
    assert.equal(label.text, 'S');
    assert.equal(label.attrs['text-anchor'], anchor, what + ' anchor');
    near(num(label, 'x'), tip[0] + 12 * ux, 0.15, what + ' label x');
    near(num(label, 'y'), tip[1] + 12 * uy + 4, 0.15, what + ' label y');
  }
});

test('biplot: variable labels that would overlap move sideways by 15, −15, 30, −30 px; short arrows are left out', () => {
  // Six variables on the same arrow, pointing right: the sixth finds no free
  // spot and keeps the unshifted one.
  const vars = ['A', 'B', 'C', 'D', 'E', 'F'].map((k) => ({ k, label: k, sym: k, d: 0 }));
  const res = pcaOf({ vars, l1: [1, 1, 1, 1, 1, 1], l2: [0, 0, 0, 0, 0, 0] });
  const { svg, origin } = readBiplot(biplotSvg(600, res, fmt).svg);
  const labels = find(svg, 'text', 't-var');
  assert.deepEqual(labels.map((l) => l.text), ['A', 'B', 'C', 'D', 'E', 'F']);
  assert.ok(labels.every((l) => l.attrs.x === labels[0].attrs.x), 'shifted across the arrow only');
  assert.deepEqual(labels.map((l) => Math.round((num(l, 'y') - 4 - origin[1]) * 10) / 10), [0, 15, -15, 30, -30, 0]);

  // A loading of (0, 0) draws no arrow and no label (drawn length under 2 px).
  const short = pcaOf({
    vars: [...VARS, { k: 'J', label: 'Pielou', sym: 'J′', d: 3 }],
    rows: ROWS.map((r) => ({ ...r, J: 0.5 })),
    l1: [0.8, -0.6, 0],
    l2: [-0.6, 0.8, 0.001],
  });
  const drawn = readBiplot(biplotSvg(600, short, fmt).svg);
  assert.equal(drawn.heads.length, 2);
  assert.deepEqual(find(drawn.svg, 'text', 't-var').map((l) => l.text), ['S', 'H′']);
});

test('biplot: site codes keep clear of the variable labels', () => {
  // A long variable name along CP 1 ends right where the code of A1 (at the
  // tip's 1/0.9) would go first.
  const vars = [{ k: 'C', label: 'Conductividad', sym: 'Conductividad', d: 2 }, VARS[1]];
  const res = pcaOf({ vars, l1: [1, 0], l2: [0, 1] });
  const { svg } = readBiplot(biplotSvg(600, res, fmt).svg);
  // The variable label is 7.5 px per character + 4 wide, 14 px high around its line (baseline 4 px under it).
  const vBox = textBox(find(svg, 'text', 't-var')[0], 7.5 * 13 + 4, 11, 3);
  const pts = find(svg, 'circle', 'mk1');
  const codes = find(svg, 'text', 't-pt');
  assert.deepEqual(codes.map((c) => c.text), ['A1', 'B2', 'C3']);
  const c = codes[0];
  const box = textBox(c, 6.7 * 2 + 2, 9, 2);
  const apart = box.x1 <= vBox.x0 || vBox.x1 <= box.x0 || box.y1 <= vBox.y0 || vBox.y1 <= box.y0;
  assert.ok(apart, `A1 at ${JSON.stringify(box)} clear of ${JSON.stringify(vBox)}`);
  // Its first spot, 8 px right and 7 px up, would have overlapped.
  assert.notDeepEqual([num(c, 'x'), num(c, 'y')], [num(pts[0], 'cx') + 8, num(pts[0], 'cy') - 7]);
});

test('biplot: hover shows the site, both scores and the values of the variables', () => {
  const res = biplotSvg(600, pcaOf(), fmt);
  assert.deepEqual(res.hits.map((h) => h.html), [
    '<b>A1 · Alto</b><br>CP 1: 2,00<br>CP 2: 0,00<br>S 12 · H′ 2,346',
    '<b>B2</b><br>CP 1: -1,00<br>CP 2: 1,00<br>S 7 · H′ 1,500',
    '<b>C3</b><br>CP 1: -1,00<br>CP 2: -1,00<br>S 9 · H′ 1,800',
  ]);
  const svg = parseSvg(res.svg);
  const pts = find(svg, 'circle', 'mk1');
  find(svg, 'circle', 'hit').forEach((h, i) => {
    assert.deepEqual([h.attrs['data-i'], h.attrs.r, h.attrs.cx, h.attrs.cy], [String(i), '13', pts[i].attrs.cx, pts[i].attrs.cy]);
  });
});

test('biplot: a PCA with one component puts everything on the CP 1 axis', () => {
  const res = biplotSvg(600, pcaOf({ one: true }), fmt);
  assert.doesNotMatch(res.svg, /NaN|Infinity/);
  const { svg, origin, sites, tips } = readBiplot(res.svg);
  assert.ok([...sites, ...tips].every(([, y]) => y === origin[1]), 'on the horizontal zero line');
  assert.equal(find(svg, 'text', 't-ax')[1].text, 'CP 2 · 0,0 % de la varianza');
  assert.match(res.hits[0].html, /CP 2: 0,00/);
  // The loadings on CP 1 alone are 0.8 and −0.6: k = 0.9 · 2 / 0.8 = 2.25, tips at 1.8 and
  // −1.35. The x extent −1.35..2 sets the scale, the flat y extent none.
  close(res.k, 2.25, 'k');
  close(res.u, 520 / (1.2 * 3.35), 'u');
});

// ---- variance bars

test('variance: bars on a 0–100 % axis, their percentages above and CP j below, hover per component', () => {
  const res = pcaOf();
  res.comps = [
    { lam: 1.8, pct: 60, cum: 60 },
    { lam: 0.9, pct: 30, cum: 90 },
    { lam: 0.294, pct: 9.8, cum: 99.8 },
    { lam: 0.006, pct: 0.2, cum: 100 },
  ];
  const out = varianceSvg(380, res, fmt);
  const svg = parseSvg(out.svg);
  assert.deepEqual([out.width, out.height], [380, 200]);
  // Plot 42..370 × 22..170: four bands of 82 px, bars min(54, 50.84) wide.
  const grid = find(svg, 'g', 'g-grid')[0].children.map((l) => num(l, 'y1'));
  assert.deepEqual(grid, [133, 96, 59, 22]);
  assert.deepEqual(find(svg, 'text', 't-tick').map((t) => [t.text, num(t, 'y')]), [
    ['0 %', 174], ['25 %', 137], ['50 %', 100], ['75 %', 63], ['100 %', 26],
  ]);
  const bw = 0.62 * 82;
  const bars = find(svg, 'path', 'bar1').map((p) => p.attrs.d);
  // 0.2 % is 0.3 px high: no bar, the label stays.
  assert.deepEqual(bars, [60, 30, 9.8].map((pct, j) => roundedBar(42 + 82 * (j + 0.5) - bw / 2, bw, 170, 170 - 1.48 * pct)));
  assert.deepEqual(find(svg, 'text', 't-bar').map((t) => [t.text, num(t, 'y')]), [
    ['60,0 %', 76.2], ['30,0 %', 120.6], ['9,8 %', 150.5], ['0,2 %', 164.7],
  ]);
  assert.deepEqual(find(svg, 'text', 't-x').map((t) => [t.text, num(t, 'x'), num(t, 'y')]), [
    ['CP 1', 83, 186], ['CP 2', 165, 186], ['CP 3', 247, 186], ['CP 4', 329, 186],
  ]);
  assert.equal(out.hits[1].html, '<b>CP 2</b><br>Autovalor: 0,900<br>Varianza: 30,0 %<br>Acumulada: 90,0 %');
  find(svg, 'rect', 'hit').forEach((h, j) => {
    assert.deepEqual([h.attrs['data-i'], num(h, 'x'), num(h, 'width')], [String(j), 42 + 82 * j, 82]);
  });
  // Wide bands cap the bars at 54 px.
  const two = pcaOf();
  const wide = parseSvg(varianceSvg(600, two, fmt).svg);
  assert.deepEqual(find(wide, 'path', 'bar1').map((p) => p.attrs.d), [75, 25].map((pct, j) =>
    roundedBar(42 + 274 * (j + 0.5) - 27, 54, 170, 170 - 1.48 * pct)));
});

test('biplot and variance hosts: widths with their minimum and default, hover wired, errors shown', () => {
  const calls = [];
  const app = appOf(calls);
  for (const [draw, cases] of [
    [biplot, [[0, 600], [100, 300], [800, 800]]],
    [variance, [[0, 380], [100, 240], [500, 500]]],
  ]) {
    for (const [width, W] of cases) {
      const host = makeHost(width);
      const res = draw(host, pcaOf(), app);
      assert.equal(parseSvg(host.innerHTML).attrs.width, String(W), `${draw.name}: host width ${width}`);
      host.on.pointermove({ target: host.hits()[1] });
      assert.deepEqual(calls.at(-1), ['show', res.hits[1].html], `${draw.name}: hover`);
      host.on.pointerleave({});
      assert.deepEqual(calls.at(-1), ['hide']);
    }
  }
  const host = makeHost(500);
  biplot(host, { error: 'Elige al menos dos variables.' }, app);
  assert.equal(host.innerHTML, '<p class="empty">Elige al menos dos variables.</p>');
});

// ---- crowded plots

// 60 sites with a trend and noise (a fixed sequence), one of them with a
// 40-character code.
function crowd() {
  let seed = 11;
  const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const long = 'RIO-PARANA-MEDIO-AGUAS-ABAJO-DEL-PUENTE1';
  return Array.from({ length: 60 }, (_, i) => {
    const t = rnd();
    return {
      s: { code: i === 7 ? long : 'P-' + String(i + 1).padStart(3, '0'), name: '' },
      S: Math.round(5 + 25 * t + 5 * rnd()),
      H: 1 + 2 * t + rnd(),
      N: 100 + 900 * rnd(),
      J: 0.5 + 0.4 * rnd(),
      T: 10 + 10 * rnd(),
    };
  });
}
const apart = (a, b) => a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
// The ink of a site code: IBM Plex Mono at 11 px (6.6 px per character),
// capitals 8 px above the baseline, 2 px below.
const codeInk = (t) => textBox(t, 6.6 * chars(t.text), 8, 2);

// The rule: a site code overlaps no other code, no site's marker, no
// variable label, no arrow (shaft or head), no fitted line, and stays right of the y axis
// and above the x axis; a code that finds no such spot is left out and its
// site named by the hover.
test('biplot and scatter, 60 sites: codes clear of each other, the markers, the arrows and the variable labels', () => {
  const rows = crowd();
  const defs = [
    { k: 'S', sym: 'S', d: 0 }, { k: 'H', sym: 'H′', d: 2 }, { k: 'N', sym: 'N', d: 0 },
    { k: 'J', sym: 'J′', d: 2 }, { k: 'T', sym: 'Temperatura', d: 1 },
  ];
  const res = pcaCompute(rows, defs);
  const sites = rows.map((r) => r.s);
  const X = rows.map((r) => r.S);
  const Y = rows.map((r) => r.H);
  const drawings = [
    ['biplot', biplotSvg(600, res, fmt)],
    ['scatter', scatterSvg(560, sites, X, Y, XA, YA, regression(X, Y), fmt)],
  ];
  for (const [what, out] of drawings) {
    const svg = parseSvg(out.svg);
    const codes = find(svg, 'text', 't-pt');
    const boxes = codes.map(codeInk);
    assert.ok(codes.length >= 25 && codes.length < 60, `${what}: ${codes.length} codes written`);
    const [yAxis, xAxis] = find(svg, 'line', 'g-base');
    const marks = find(svg, 'circle', 'mk1').map((c) => ({ x0: num(c, 'cx') - 5.5, x1: num(c, 'cx') + 5.5, y0: num(c, 'cy') - 5.5, y1: num(c, 'cy') + 5.5 }));
    const vars = find(svg, 'text', 't-var').map((t) => textBox(t, textWidth(t.text, 't-var'), 10, 3));
    const heads = find(svg, 'path', 'arw-h').map((p) => {
      const pts = pathPoints(p.attrs.d);
      return { x0: Math.min(...pts.map((q) => q[0])), x1: Math.max(...pts.map((q) => q[0])), y0: Math.min(...pts.map((q) => q[1])), y1: Math.max(...pts.map((q) => q[1])) };
    });
    // Points along each shaft and the fitted line, every half pixel.
    const shafts = [...find(svg, 'line', 'arw'), ...find(svg, 'line', 'fit')].flatMap((l) => {
      const [x1, y1, x2, y2] = ends(l);
      const n = Math.ceil(2 * Math.hypot(x2 - x1, y2 - y1));
      return Array.from({ length: n + 1 }, (_, k) => [x1 + ((x2 - x1) * k) / n, y1 + ((y2 - y1) * k) / n]);
    });
    if (what === 'biplot') assert.ok(vars.length === 5 && heads.length === 5 && shafts.length > 500, 'five arrows drawn');
    else assert.equal(find(svg, 'line', 'fit').length, 1, 'the fitted line drawn');
    boxes.forEach((b, k) => {
      const name = `${what}: ${codes[k].text}`;
      assert.ok(b.x0 >= num(yAxis, 'x1') && b.y1 <= num(xAxis, 'y1'), `${name} inside the plot`);
      boxes.forEach((o, j) => assert.ok(j === k || apart(b, o), `${name} clear of ${codes[j].text}`));
      marks.forEach((m, j) => assert.ok(apart(b, m), `${name} clear of marker ${j}`));
      vars.forEach((v, j) => assert.ok(apart(b, v), `${name} clear of variable label ${j}`));
      heads.forEach((h, j) => assert.ok(apart(b, h), `${name} clear of arrow head ${j}`));
      assert.ok(!shafts.some(([x, y]) => x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1), `${name} clear of the shafts and the fitted line`);
    });
    // Codes are cut to 16 characters; every site, written or not, has its whole code on hover.
    assert.ok(codes.every((c) => chars(c.text) <= 16), `${what}: codes cut`);
    const long = codes.find((c) => c.text.startsWith('RIO-'));
    if (long) assert.equal(long.text, 'RIO-PARANA-MEDI…');
    assert.ok(out.hits.some((h) => h.html.includes('RIO-PARANA-MEDIO-AGUAS-ABAJO-DEL-PUENTE1')), `${what}: the whole code on hover`);
    assert.equal(out.hits.length, 60);
  }
});

test('scatter and biplot: codes left out where points overlap are counted under the plot; every site keeps its name on hover', () => {
  // Eight sites, six of them on one spot (six spots around a point, and the
  // other five points' squares in the way): some of those six lose their code.
  const codes = ['P1', 'P2', 'P3', 'P4', 'P5', 'P6', 'P7', 'P8'];
  const sites = codes.map((code, i) => ({ code, name: `Sitio ${i + 1}` }));
  const X = [3, 3, 3, 3, 3, 3, 1, 6];
  const Y = [2, 2, 2, 2, 2, 2, 1, 5];
  const rows = sites.map((s, i) => ({ s, S: X[i], H: Y[i], N: [10, 10, 10, 10, 10, 10, 4, 30][i] }));
  const defs = [{ k: 'S', sym: 'S', d: 0 }, { k: 'H', sym: 'H′', d: 2 }, { k: 'N', sym: 'N', d: 0 }];
  const draw = (hover) => [
    ['scatter', scatterSvg(560, sites, X, Y, XA, YA, regression(X, Y), fmt, { hover })],
    ['biplot', biplotSvg(600, pcaCompute(rows, defs), fmt, { hover })],
  ];
  for (const hover of [true, false]) {
    for (const [what, out] of draw(hover)) {
      const written = textsOf(out.svg, 't-pt');
      const missing = codes.length - written.length;
      assert.ok(missing >= 1 && missing <= 5, `${what}: ${missing} codes left out`);
      assert.equal(out.leftOut, missing, what);
      const notes = textsOf(out.svg, 't-foot').filter((t) => t.startsWith('Sitios sin rótulo'));
      assert.deepEqual(notes, [
        `Sitios sin rótulo por superposición: ${missing}` + (hover ? ' · pasa el cursor sobre un punto para ver su nombre' : ''),
      ], what);
      // The note has a line of its own under what was there, inside the drawing.
      const note = find(parseSvg(out.svg), 'text', 't-foot').find((t) => t.text.startsWith('Sitios sin rótulo'));
      const plain = what === 'scatter' ? Math.round(Math.max(300, Math.min(390, 0.64 * 560))) + (out.stacked ? 18 : 0) : Math.round(Math.max(340, Math.min(540, 0.8 * 600)));
      assert.equal(out.height, plain + 18, `${what} height`);
      assert.ok(num(note, 'y') > plain && num(note, 'y') <= out.height - 4, `${what} note inside`);
      // Written or not, every site is named by its point's hover.
      assert.equal(out.hits.length, 8, what);
      sites.forEach((s, i) => assert.match(out.hits[i].html, new RegExp(`^<b>${s.code} · ${s.name}</b>`), `${what}: ${s.code} on hover`));
      // Only the top one of points on one spot answers the pointer: each of
      // the six names the other five; P7 and P8 stand alone.
      for (let i = 0; i < 6; i++) {
        const others = sites.filter((_, j) => j < 6 && j !== i).map((o) => `${o.code} · ${o.name}`).join(', ');
        assert.ok(out.hits[i].html.endsWith(`<br>También aquí: ${others}`), `${what}: ${out.hits[i].html}`);
      }
      for (const i of [6, 7]) assert.ok(!out.hits[i].html.includes('También aquí'), `${what}: ${codes[i]} alone`);
    }
  }
  // Apart, every code is written and nothing is said.
  const apartX = [1, 2, 3, 4, 5, 6, 7, 8];
  const spread = scatterSvg(560, sites, apartX, apartX.map((v) => v * v), XA, YA, regression(apartX, apartX.map((v) => v * v)), fmt, { hover: true });
  assert.equal(textsOf(spread.svg, 't-pt').length, 8);
  assert.equal(spread.leftOut, 0);
  assert.ok(!spread.svg.includes('Sitios sin rótulo'));
});

test('the note of the codes left out and the sites on one spot read in English and Portuguese', () => {
  const dict = (lang) => JSON.parse(fs.readFileSync(new URL(`../../workbench/frame/i18n/${lang}.json`, import.meta.url), 'utf8'));
  const expected = {
    en: ['Sites without a label where points overlap: 3', 'Sites without a label where points overlap: 12 · hover over a point to see its name'],
    pt: ['Pontos sem rótulo por sobreposição: 3', 'Pontos sem rótulo por sobreposição: 12 · passe o cursor sobre um ponto para ver seu nome'],
  };
  for (const lang of ['en', 'pt']) {
    const T = makeTranslator(lang, dict(lang));
    assert.deepEqual([T.tr(leftOutNote(3, fmt, false)), T.tr(leftOutNote(12, fmt, true))], expected[lang], lang);
    assert.equal(T.tr('También aquí: P1, P2 · Laguna'), { en: 'Also here: P1, P2 · Laguna', pt: 'Também aqui: P1, P2 · Laguna' }[lang]);
    assert.deepEqual([...T.miss], [], `${lang}: nothing missed`);
  }
});
