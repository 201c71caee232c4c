// The group palette: its colours told apart with normal vision and the
// three common colour blindnesses (simulated as Machado, Oliveira &
// Fernandes 2009 at full severity, compared in CIELAB), a shape per level
// for black-and-white print, and the marks and legend of the dendrogram and
// the biplot when a factor is chosen.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { GROUP_COLORS, SHAPES, groupLook, marker, legendSvg } from '../../workbench/charts/palette.js';
import { dendrogramSvg } from '../../workbench/charts/dendrogram.js';
import { biplotSvg } from '../../workbench/charts/biplot.js';
import { upgma } from '../../workbench/analyses/beta.js';
import { fmt, parseSvg, find, all, num } from './svg-helpers.js';

const lin = (c) => {
  const x = c / 255;
  return x <= 0.04045 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
};
const rgbOf = (hex) => [1, 3, 5].map((i) => lin(parseInt(hex.slice(i, i + 2), 16)));
const VISION = {
  normal: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
  protanopia: [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216], [-0.003882, -0.048116, 1.051998]],
  deuteranopia: [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.01182, 0.04294, 0.968881]],
  tritanopia: [[1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602], [0.004733, 0.691367, 0.3039]],
};
const apply = (m, v) => m.map((r) => Math.min(1, Math.max(0, r[0] * v[0] + r[1] * v[1] + r[2] * v[2])));
function lab([r, g, b]) {
  const X = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const Z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const f = (t) => (t > 216 / 24389 ? Math.cbrt(t) : ((24389 / 27) * t + 16) / 116);
  return [116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))];
}

test('every two group colours stay apart with normal vision and each colour blindness', () => {
  assert.equal(new Set(GROUP_COLORS).size, GROUP_COLORS.length);
  for (const [vision, m] of Object.entries(VISION)) {
    const L = GROUP_COLORS.map((h) => lab(apply(m, rgbOf(h))));
    for (let i = 0; i < L.length; i++) {
      for (let j = i + 1; j < L.length; j++) {
        const d = Math.hypot(L[i][0] - L[j][0], L[i][1] - L[j][1], L[i][2] - L[j][2]);
        assert.ok(d >= 10, `${vision}: ${GROUP_COLORS[i]} and ${GROUP_COLORS[j]} differ by ΔE ${d.toFixed(1)}`);
      }
    }
    // None so light that it fades on white paper (the palette's yellow is left out).
    for (const [k] of L.entries()) assert.ok(L[k][0] < 80, `${vision}: ${GROUP_COLORS[k]} too light`);
  }
});

test('a shape per level, so that print in black tells the first levels apart; each shape is drawn', () => {
  const looks = Array.from({ length: SHAPES.length }, (_, i) => groupLook(i));
  assert.equal(new Set(looks.map((l) => l.shape)).size, SHAPES.length);
  // Past the colours, the looks still differ by shape.
  assert.notDeepEqual(groupLook(GROUP_COLORS.length), groupLook(0));
  const drawn = looks.map((l) => parseSvg(`<svg>${marker(l, 10, 10, 5)}</svg>`).children[0]);
  assert.deepEqual(drawn.map((n) => n.name), ['circle', 'rect', 'path', 'path', 'path', 'path']);
  assert.ok(drawn.every((n) => n.attrs.fill === GROUP_COLORS[SHAPES.indexOf(looks[drawn.indexOf(n)].shape)]));
  const leg = legendSvg({ x: 0, y: 12, W: 120, title: 'Tramo', levels: ['arriba', 'medio', 'abajo', 'desembocadura'] });
  assert.ok(leg.height >= 40, 'a narrow legend wraps its entries onto rows');
  const texts = find(parseSvg(`<svg>${leg.svg}</svg>`), 'text').map((t) => t.text);
  assert.deepEqual(texts, ['Tramo:', 'arriba', 'medio', 'abajo', 'desembocadura']);
});

test('dendrogram and biplot: each site marked in its level\'s look, the legend under them; none without a factor', () => {
  const M = [[1, 0.9, 0.2, 0.1], [0.9, 1, 0.3, 0.2], [0.2, 0.3, 1, 0.8], [0.1, 0.2, 0.8, 1]];
  const sites = ['A', 'B', 'C', 'D'].map((code) => ({ code, name: '' }));
  const { root } = upgma(M);
  const level = [0, 0, 1, -1];
  const groups = { name: 'Tramo', levels: ['arriba', 'abajo'], levelOf: (i) => level[i] };
  const plain = dendrogramSvg({ W: 600, sites, root, name: 'Jaccard', fmt });
  const marked = dendrogramSvg({ W: 600, sites, root, name: 'Jaccard', fmt, groups });
  assert.equal(find(parseSvg(plain.svg), 'circle', 'g-mk').length, 0);
  const svg = parseSvg(marked.svg);
  const legend = all(svg).find((n) => n.attrs.class === 'g-legend');
  const inLegend = new Set(all(legend));
  const leaves = all(svg).filter((n) => n.attrs.class === 'g-mk' && !inLegend.has(n));
  // D has no level: no mark; A and B the first look, C the second, at the leaves' ends.
  assert.deepEqual(leaves.map((n) => n.attrs.fill), [GROUP_COLORS[0], GROUP_COLORS[0], GROUP_COLORS[1]]);
  assert.deepEqual(leaves.map((n) => n.name), ['circle', 'circle', 'rect']);
  assert.ok(leaves.filter((n) => n.name === 'circle').every((n) => num(n, 'cx') === marked.labelW));
  assert.ok(marked.height > plain.height, 'the legend adds to the height');

  const res = {
    vars: [{ k: 'x', label: 'X', sym: 'X', d: 1 }, { k: 'y', label: 'Y', sym: 'Y', d: 1 }],
    used: sites.map((s, i) => ({ s: { ...s, id: String(i) }, x: i, y: i % 2 })),
    n: 4, p: 2,
    comps: [
      { lam: 1.5, pct: 75, cum: 75, vec: [0.8, -0.6], loadings: [0.8, -0.6], scores: [2, -1, -1, 0] },
      { lam: 0.5, pct: 25, cum: 100, vec: [-0.6, 0.8], loadings: [-0.6, 0.8], scores: [0, 1, -1, 0.5] },
    ],
  };
  const bi = parseSvg(biplotSvg(600, res, fmt, { groups: { ...groups, levelOf: (row) => level[Number(row.s.id)] } }).svg);
  const biLegend = new Set(all(all(bi).find((n) => n.attrs.class === 'g-legend')));
  const pts = all(bi).filter((n) => n.attrs.class === 'g-mk' && !biLegend.has(n));
  assert.deepEqual(pts.map((n) => n.attrs.fill), [GROUP_COLORS[0], GROUP_COLORS[0], GROUP_COLORS[1]]);
  assert.equal(find(bi, 'circle', 'mk1').length, 1, 'the site without a level keeps the plain mark');
});
