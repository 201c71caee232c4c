// The rarefaction tab's pure parts: which measures allow the methods that
// need counts, the stored settings read with their defaults, the model's
// common n, the tables and their copies, and the curve chart (a colour per
// series as the caller gives them, the common n marked, the extrapolation
// dashed, the band, a label at each curve's end).
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { countsCheck, settingsOf, rareModel } from '../../workbench/rarefaction/rare-model.js';
import { rarefiedTable, hillTable, copyTable } from '../../workbench/rarefaction/rare-view.js';
import { curvesSvg } from '../../workbench/charts/curves.js';
import { bootChunks } from '../../workbench/rarefaction/rare-tab.js';

const fmt = (v, d) => v.toFixed(d);

test('counts only: the measure and whole values decide', () => {
  const cases = [
    [{ id: 'individuos' }, [[3, 0, 1]], { ok: true, why: null }],
    [{ id: 'conteo' }, [[3, 0, 1]], { ok: true, why: null }],
    [{ id: 'ind_l' }, [[3, 0, 1]], { ok: false, why: 'unit' }],
    [{ id: 'cel_ml' }, [[3, 0, 1]], { ok: false, why: 'unit' }],
    [{ id: 'cpue' }, [[3, 0, 1]], { ok: false, why: 'unit' }],
    [{ id: 'biomasa' }, [[3, 0, 1]], { ok: false, why: 'unit' }],
    [{ id: 'individuos' }, [[3, 0.5, 1]], { ok: false, why: 'whole' }],
  ];
  for (const [unit, vectors, want] of cases) assert.deepEqual(countsCheck(unit, vectors), want, unit.id);
});

test('settings: stored values kept, anything else gives the defaults', () => {
  assert.deepEqual(settingsOf(undefined), { n: null, reps: 100, seed: 1 });
  assert.deepEqual(settingsOf({ n: 50, reps: 250, seed: 7 }), { n: 50, reps: 250, seed: 7 });
  assert.deepEqual(settingsOf({ n: 0, reps: 1, seed: -1 }), { n: null, reps: 100, seed: 1 });
  assert.deepEqual(settingsOf({ n: '5', reps: 2.5, seed: 2 ** 33 }), { n: null, reps: 100, seed: 1 });
});

test('the common n: the one asked for unless a site is smaller; a site without individuals left out', () => {
  const sites = [{ code: 'A' }, { code: 'B' }, { code: 'C' }];
  const vectors = [[2, 1, 0], [5, 5, 5], [0, 0, 0]];
  const m = rareModel({ sites, vectors, counts: true, settings: settingsOf({ n: 2 }) });
  assert.equal(m.minN, 3);
  assert.equal(m.n, 2);
  // A: E[S₂] of (2, 1) is 1 + 1 − C(1, 2)/C(3, 2) − C(2, 2)/C(3, 2) = 2 − 1/3.
  assert.ok(Math.abs(m.rarefied[0].S - 5 / 3) < 1e-12);
  assert.equal(m.rarefied[2], null);
  assert.equal(rareModel({ sites, vectors, counts: true, settings: settingsOf({ n: 9 }) }).n, 3);
  const t = rarefiedTable(m);
  assert.equal(t.heads[3], 'E[Sₙ] con n = 2');
  const lines = copyTable(t, (v, d) => v.toFixed(d)).split('\n');
  assert.deepEqual(lines[0].split('\t'), ['Sitio', 'Nombre', 'N', 'S', 'E[Sₙ] con n = 2', 'e.e.']);
  assert.deepEqual(lines[1].split('\t').slice(0, 5), ['A', '', '3', '2', '1.67']);
  assert.deepEqual(lines[3].split('\t').slice(2), ['0', '0', '', '']);
  // Densities: the observed Hill numbers only.
  const d = rareModel({ sites, vectors, counts: false, settings: settingsOf(null) });
  assert.equal(d.rarefied, null);
  assert.deepEqual(hillTable(d).heads, ['Sitio', 'q = 0 observado', 'q = 1 observado', 'q = 2 observado']);
});

test('the curve chart: colours as given, the mark, the dashed part, the band and the end labels', () => {
  const series = [
    { label: 'P1', x: [1, 2, 3, 4], y: [1, 2, 2.5, 2.8], dashFrom: 2, lo: [1, 1.5, 2, 2.2], hi: [1, 2.5, 3, 3.4] },
    { label: 'P2', x: [1, 2, 3], y: [1, 1.5, 1.7] },
  ];
  const { svg, hits } = curvesSvg({ W: 600, series, colours: ['#112233', '#445566'], xTitle: 'n', yTitle: 'S', mark: { x: 2, text: 'n = 2' }, fmt });
  assert.match(svg, /<polyline points="[^"]+" fill="none" stroke="#112233" stroke-width="1.6"\/>/);
  assert.match(svg, /stroke="#112233" stroke-width="1.6" stroke-dasharray="5 3"/);
  assert.match(svg, /<polygon [^>]*fill="#112233" fill-opacity="0.15"/);
  assert.match(svg, /stroke="#445566"/);
  assert.match(svg, />n = 2</);
  assert.match(svg, /<text class="t-pt"[^>]*fill="#112233">P1<\/text>/);
  assert.match(svg, /<text class="t-pt"[^>]*fill="#445566">P2<\/text>/);
  assert.equal(hits.length, 2);
  // Without colours, the toolkit's own in turn.
  assert.match(curvesSvg({ W: 600, series, xTitle: 'n', yTitle: 'S', fmt }).svg, /stroke="#2a78d6"/);
  assert.equal(curvesSvg({ W: 600, series: [{ label: 'x', x: [], y: [] }], xTitle: 'n', yTitle: 'S', fmt }), null);
});

test('the bootstrap is cut into whole, ordered chunks', () => {
  for (const [B, w] of [[100, 14], [100, 1], [7, 4], [3, 8]]) {
    const c = bootChunks(B, w);
    assert.equal(c[0].from, 0);
    assert.equal(c[c.length - 1].to, B);
    for (let i = 1; i < c.length; i++) assert.equal(c[i].from, c[i - 1].to);
    assert.ok(c.length <= w);
  }
});

test('the curve chart: a picture without hover areas; a crowd of curves counted, not labelled', () => {
  const series = Array.from({ length: 100 }, (_, i) => ({ label: `P${i}`, x: [1, 2], y: [1, 1 + i / 100] }));
  const crowd = curvesSvg({ W: 600, series, xTitle: 'n', yTitle: 'S', fmt, hover: false });
  assert.equal(crowd.hits.length, 0);
  assert.doesNotMatch(crowd.svg, /class="hit"/);
  assert.doesNotMatch(crowd.svg, /class="t-pt"/);
  assert.match(crowd.svg, /Sitios sin rótulo por superposición: 100</);
});
