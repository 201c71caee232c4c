// The charts of tab 5 read back from their SVG: the log–log scatter, the K
// bars and the length histogram.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { lwScatterSvg, kBarsSvg, histSvg, logRange } from '../../workbench/fish/charts.js';
import { lwFit, condOf, histBins, classCounts } from '../../workbench/fish/lw.js';

const fmt = (v, d) => (v === null || v === undefined ? '—' : v.toFixed(d).replace('.', ','));
const num = (s) => Number(s);

// Every element of a kind with its attributes.
function elements(svg, name) {
  const out = [];
  for (const m of svg.matchAll(new RegExp(`<${name}\\b([^>]*?)/?>(?:([^<]*)</${name}>)?`, 'g'))) {
    const a = {};
    for (const x of m[1].matchAll(/([\w:-]+)="([^"]*)"/g)) a[x[1]] = x[2];
    a.text = m[2] ?? '';
    out.push(a);
  }
  return out;
}

test('log–log scatter: exact fish lie on the drawn curve; weight ticks below 1 keep their digits', () => {
  // W = 0.01·L³ exactly, lengths 3 to 7 cm: weights 0.27 to 3.43 g.
  const fish = [3, 3.5, 4, 5, 6, 7].map((L) => ({ Lcm: L, W: 0.01 * L ** 3 }));
  // A small scatter keeps the fit from being exact so that it has r².
  fish[2] = { Lcm: 4, W: 0.01 * 4 ** 3 * 1.0000001 };
  const fit = lwFit(fish.map((f) => ({ ...f })));
  const svg = lwScatterSvg(560, fish, fit, fmt);
  const [seg] = elements(svg, 'line').filter((l) => l.class === 'fit');
  const [x1, y1, x2, y2] = ['x1', 'y1', 'x2', 'y2'].map((k) => num(seg[k]));
  const dots = elements(svg, 'circle');
  assert.equal(dots.length, fish.length);
  for (const d of dots) {
    const t = (num(d.cx) - x1) / (x2 - x1);
    assert.ok(t > -0.001 && t < 1.001, 'the curve runs from the smallest to the largest length');
    assert.ok(Math.abs(y1 + t * (y2 - y1) - num(d.cy)) < 0.3, `dot at ${d.cx} on the curve`);
  }
  const ticks = elements(svg, 'text').filter((t) => t.class === 't-tick').map((t) => t.text);
  // Ticks at 1, 2 and 5 times powers of ten: 0.5 g, 1 g and 2 g on the
  // weight axis; 0.5 is not written as 1 nor 0.2 as 0.
  for (const want of ['0,5', '1', '2', '5']) assert.ok(ticks.includes(want), `tick ${want} in ${ticks}`);
  const tiny = lwScatterSvg(560, [0.03, 0.05, 0.08, 0.1, 0.2].map((W, i) => ({ Lcm: 1 + i, W })), { ...fit, lmin: 1, lmax: 5 }, fmt);
  const tinyTicks = elements(tiny, 'text').filter((t) => t.class === 't-tick').map((t) => t.text);
  assert.ok(tinyTicks.includes('0,05'), `0.05 g reads 0,05: ${tinyTicks}`);
  assert.ok(!tinyTicks.includes('0,1') || tinyTicks.filter((t) => t === '0,1').length === 1, 'no two ticks read the same');
  assert.match(svg, /W = 0,0100 · L\^3,000 · r² = 1,000 · n = 6/);
});

test('log range: 6 % of the span on each side, or 0.1 decade around equal values', () => {
  const cases = [
    [[1, 100], [-0.12, 2.12]],
    [[5, 5, 5], [Math.log10(5) - 0.05, Math.log10(5) + 0.05]],
  ];
  for (const [values, [lo, hi]] of cases) {
    const [a, b] = logRange(values);
    assert.ok(Math.abs(a - lo) < 1e-12 && Math.abs(b - hi) < 1e-12, `${values}: ${a}, ${b}`);
  }
});

test('K bars: one bar per site with K, whiskers never below 0, the mean of all fish dashed', () => {
  const sites = [{ id: 'a', code: 'P1' }, { id: 'b', code: 'P2' }, { id: 'c', code: 'P3' }];
  // K = 100·W/L³ at 10 cm: W/10. P1: K 1.0 and 3.0 (mean 2, sd 1.414); P2: K 0.2, 0.2 and 2.0
  // (mean 0.8, sd 1.039 > mean); P3: no fish.
  const rows = [[0, 10], [0, 30], [1, 2], [1, 2], [1, 20]].map(([s, W]) => ({ site: sites[s], Lcm: 10, W }));
  const cond = condOf(rows, null, sites);
  const svg = kBarsSvg(480, cond, fmt);
  const labels = elements(svg, 'text').filter((t) => t.class === 't-bar').map((t) => t.text);
  assert.deepEqual(labels, ['2,00 (2)', '0,80 (3)']);
  const codes = elements(svg, 'text').filter((t) => t.class === 't-x').map((t) => t.text);
  assert.deepEqual(codes, ['P1', 'P2']);
  const base = num(elements(svg, 'line').find((l) => l.class === 'g-base').y1);
  const whiskers = elements(svg, 'line').filter((l) => l.class === 'fit');
  const lowest = Math.max(...whiskers.map((l) => Math.max(num(l.y1), num(l.y2))));
  assert.ok(Math.abs(lowest - base) < 0.11, 'the whisker of P2 stops at 0');
  const dashed = elements(svg, 'line').filter((l) => l.class === 'zero');
  assert.equal(dashed.length, 1);
  // The dashed line stands at the mean of all five fish, 1.28, between the two bars' means.
  const y = (v) => {
    const ticks = elements(svg, 'text').filter((t) => t.class === 't-tick').map((t) => ({ v: num(t.text.replace(',', '.')), y: num(t.y) - 4 }));
    const [a, b] = [ticks[0], ticks[ticks.length - 1]];
    return a.y + ((v - a.v) * (b.y - a.y)) / (b.v - a.v);
  };
  assert.ok(Math.abs(num(dashed[0].y1) - y(1.28)) < 0.2);
  assert.equal(kBarsSvg(480, condOf([{ site: null, Lcm: 10, W: 10 }], null, sites), fmt), null);
});

test('histogram: bars for classes with fish only, class edges at least 48 px apart, maturity inside the range', () => {
  const lengths = [];
  for (let x = 40; x < 160; x += 3) lengths.push(x);
  const bins = histBins(lengths, 5);
  const counts = classCounts(bins, lengths);
  counts[3] = 0;
  const svg = histSvg(300, bins, counts, 3, 'mm', 100, fmt);
  const bars = elements(svg, 'path').filter((p) => p.class === 'bar1');
  assert.equal(bars.length, counts.filter((c) => c > 0).length);
  const edges = elements(svg, 'text').filter((t) => t.class === 't-tick' && num(t.y) > 165 && /^\d+$/.test(t.text));
  for (let i = 1; i < edges.length; i++) assert.ok(num(edges[i].x) - num(edges[i - 1].x) >= 47.9, 'labels apart');
  assert.equal(edges[0].text, '40');
  assert.ok(svg.includes('>madurez<') && svg.includes('>mm<'));
  assert.ok(!histSvg(300, bins, counts, 3, 'mm', 500, fmt).includes('madurez'), 'a size outside the classes draws no line');
});
