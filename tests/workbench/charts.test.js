// The chart toolkit: nice axes, the site axis, label placement, the
// dual-axis line chart and the class-coloured bar chart, read back from
// their SVG text.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { niceAxis, niceAxisFit, stepDec, siteAxis, linear, finite } from '../../workbench/charts/axes.js';
import { placeLabels } from '../../workbench/charts/labels.js';
import { textWidth, fitText } from '../../workbench/charts/measure.js';
import { roundedBar } from '../../workbench/charts/svg.js';
import { lineChartSvg, lineChart } from '../../workbench/charts/line.js';
import { bioBarsSvg, CLASS_COL, classChipColours, classChipStyle } from '../../workbench/charts/bars.js';

import { fmt, parseSvg, all, find, num, close } from './svg-helpers.js';
const sameAxis = (ax, [lo, hi, step, n], what) => {
  close(ax.lo, lo, what + ' lo');
  close(ax.hi, hi, what + ' hi');
  close(ax.step, step, what + ' step');
  assert.equal(ax.n, n, what + ' n');
};

// ---- axes

test('niceAxis: round ticks covering the range', () => {
  const cases = [
    // [min, max, n] → [lo, hi, step, n]
    [[0, 7, 5], [0, 10, 2, 5]],
    [[2, 7, 5], [2, 7, 1, 5]],
    [[-3, 4, 5], [-4, 6, 2, 5]],
    [[0, 1.08, 5], [0, 1.25, 0.25, 5]],
    // a step of 1 would start at 1 and stop at 3 < 3.5: the next one fits
    [[1.5, 3.5, 2], [0, 4, 2, 2]],
    // 0.3 / 0.1 is 2.9999… in floating point: the axis still starts at 0.3
    [[0.3, 0.8, 5], [0.3, 0.8, 0.1, 5]],
    // 0.1 + 0.2 is a hair above 0.3: steps of 0.1 still count as covering it
    [[0, 0.1 + 0.2, 3], [0, 0.3, 0.1, 3]],
    [[0, 9.9, 1], [0, 10, 10, 1]],
    // one value only: ±10 % around it, ±1 around zero
    [[5, 5, 5], [4.5, 5.75, 0.25, 5]],
    [[0, 0, 5], [-1, 1.5, 0.5, 5]],
    [[0.2, 0.2, 5], [0.18, 0.23, 0.01, 5]],
    // not finite: 0 to 1
    [[NaN, 3, 5], [0, 1, 0.2, 5]],
    [[0, Infinity, 5], [0, 1, 0.2, 5]],
    // every candidate step divides 100, so none covers 99.99–100.01 in one step
    [[99.99, 100.01, 1], [99.99, 100.01, 0.02, 1]],
  ];
  for (const [args, want] of cases) sameAxis(niceAxis(...args), want, `niceAxis(${args})`);
  sameAxis(niceAxis(0, 7), [0, 10, 2, 5], 'five steps by default');
});

test('niceAxisFit: the 4-, 5- or 6-step axis with the smallest span, the earliest on a tie', () => {
  sameAxis(niceAxisFit(0, 54), [0, 60, 10, 6], '0–54');
  sameAxis(niceAxisFit(0, 7.56), [0, 8, 2, 4], '0–7.56');
  sameAxis(niceAxisFit(0, 1.08), [0, 1.2, 0.2, 6], '0–1.08');
  // 4 × 2.5 and 5 × 2 both span 10: the four steps stay
  sameAxis(niceAxisFit(0, 10), [0, 10, 2.5, 4], '0–10');
});

test('linear: domain onto range, either running downwards; a flat domain maps to the range start', () => {
  const cases = [
    // [domain, range, value, pixel]
    [[0, 10], [46, 470], 5, 258],
    [[0, 10], [46, 470], 12.5, 576],
    [[2, 7], [250, 34], 4, 163.6],
    [[10, 35], [34, 250], 30, 206.8],
    [[-1, 1], [0, 100], -1, 0],
    [[3, 3], [20, 80], 3, 20],
    [[3, 3], [20, 80], 9, 20],
  ];
  for (const [domain, range, v, want] of cases) close(linear(domain, range)(v), want, `linear(${domain}, ${range})(${v})`);
  const s = linear([1, 2], [3, 4]);
  assert.deepEqual([s.domain, s.range], [[1, 2], [3, 4]]);
});

test('finite: only finite numbers are drawn, as the statistics beside the charts count them', () => {
  const cases = [[0, true], [-2.5, true], [NaN, false], [Infinity, false], [null, false], [undefined, false], ['3', false], ['', false]];
  for (const [v, want] of cases) assert.equal(finite(v), want, String(v));
  // numeric text is a missing value: no marker, a break in the line, "—" in the tooltip
  const sites = ['A', 'B', 'C'].map((code) => ({ code }));
  const { svg, hits } = lineChartSvg({ W: 520, sites, A: { label: 'a', d: 1 }, B: { label: 'b', d: 0 }, a: [1, '2', 3], b: [1, 2, 3], fmt });
  const parsed = parseSvg(svg);
  assert.equal(find(parsed, 'polyline', 'ln1').length, 0);
  assert.equal(find(parsed, 'circle', 'mk1').filter((n) => n.attrs.r === '4.5').length, 2);
  assert.match(hits[1].html, /a: —/);
});

test('stepDec: decimals a tick step needs, at most 4', () => {
  for (const [step, d] of [[0.25, 2], [2.5, 1], [10, 0], [1, 0], [0.01, 2], [0.005, 3], [0.1 + 0.2, 1], [0.00005, 4], [1 / 3, 4]]) {
    assert.equal(stepDec(step), d, `stepDec(${step})`);
  }
});

test('site axis: bands, centres, and when the codes turn', () => {
  const codes = (n, f) => Array.from({ length: n }, (_, i) => ({ code: f(i) }));
  const long12 = codes(12, (i) => 'RIO-' + String(i).padStart(4, '0')); // 8 characters
  const short12 = codes(12, (i) => 'S' + (i + 1)); // up to 3 characters
  const line = { left: 46, right: 50, bottom: 40, kind: 'line' };
  const bars = { left: 44, right: 12, bottom: 34, kind: 'bars' };

  const three = siteAxis(520, codes(3, (i) => 'S' + i), line);
  close(three.band, 424 / 3, 'band');
  three.centres.forEach((c, i) => close(c, [46 + 424 / 6, 258, 46 + (5 * 424) / 6][i], 'centre ' + i));
  assert.equal(three.rotate, false);

  const cases = [
    // [W, sites, layout, rotate, bottom]
    [520, long12, line, true, 71.6], // band 35.3 < 64
    [520, codes(6, (i) => 'P' + i), line, false, 40], // band 70.7 ≥ 46
    [520, short12, line, true, 45.6], // band 35.3 < 46: 30 + 5.2·3
    [520, short12, bars, false, 34], // band 38.7 ≥ 29
    [520, long12, bars, true, 67.6], // band 38.7 < 64
    [520, codes(6, () => 'X'.repeat(25)), line, true, 130], // band 70.7 < 183; 160 capped
    [520, codes(6, () => 'X'.repeat(25)), bars, true, 120], // band 77.3 < 183; 156 capped
    [520, codes(2, () => 'X'.repeat(25)), line, false, 40], // band 212 ≥ 183
    [520, codes(12, (i) => String.fromCharCode(65 + i)), line, true, 40], // 35.2 would shrink the margin
    [520, [], line, false, 40],
  ];
  for (const [W, sites, layout, rotate, bottom] of cases) {
    const sx = siteAxis(W, sites, layout);
    const what = `${sites.length} sites, "${sites[0]?.code ?? ''}", ${layout.kind}`;
    assert.equal(sx.rotate, rotate, what + ' rotate');
    close(sx.bottom, bottom, what + ' bottom');
  }
  const none = siteAxis(520, [], line);
  close(none.band, 424, 'no site: one band over the plot');
});

// ---- label placement

test('placeLabels: first free spot, overlaps counted, leaving the box costs most', () => {
  const box = { x0: 0, y0: 0, x1: 200, y1: 200 };
  // "ab" is 6.7·2 + 2 = 15.4 px wide; boxes run 9 px above to 2 px below the baseline.
  const cases = [
    {
      what: 'free: right and above',
      points: [{ x: 100, y: 100, text: 'ab' }],
      want: [[108, 93, 'start']],
    },
    {
      what: 'obstacle over the first spot: right and below',
      points: [{ x: 100, y: 100, text: 'ab' }],
      obstacles: [{ x0: 105, y0: 80, x1: 130, y1: 97 }],
      want: [[108, 113, 'start']],
    },
    {
      what: 'obstacles given as x, y, w, h',
      points: [{ x: 100, y: 100, text: 'ab' }],
      obstacles: [{ x: 105, y: 80, w: 25, h: 17 }],
      want: [[108, 113, 'start']],
    },
    {
      what: 'top right corner: the right spots and the upper left leave the box',
      points: [{ x: 195, y: 5, text: 'ab' }],
      want: [[187, 18, 'end']],
    },
    {
      what: 'an earlier label is an obstacle to the next (1 × 15.4 overlap)',
      points: [{ x: 100, y: 100, text: 'ab' }, { x: 100, y: 110, text: 'ab' }],
      want: [[108, 93, 'start'], [108, 123, 'start']],
    },
    {
      what: 'the point squares of later points count from the start',
      // (108, 93) would cover the square of the second point, 110..122 × 84..96
      points: [{ x: 100, y: 100, text: 'ab' }, { x: 116, y: 90, text: '' }],
      want: [[108, 113, 'start'], [124, 83, 'start']],
    },
    {
      what: 'overlapping inside beats leaving the box; equal costs keep the earlier spot',
      // spots 3 and 4 each overlap the obstacle by 15.4 × 11; the others leave the box
      points: [{ x: 195, y: 100, text: 'ab' }],
      obstacles: [{ x0: 170, y0: 80, x1: 188, y1: 120 }],
      want: [[187, 93, 'end']],
    },
    {
      what: 'every spot leaves the box: the first',
      points: [{ x: 5, y: 5, text: 'ab' }],
      box: { x0: 0, y0: 0, x1: 10, y1: 10 },
      want: [[13, -2, 'start']],
    },
  ];
  for (const c of cases) {
    const got = placeLabels(c.points, c.box || box, c.obstacles || []);
    assert.deepEqual(got.map((p) => [p.x, p.y, p.anchor]), c.want, c.what);
  }
  const [p] = placeLabels([{ x: 100, y: 100, text: 'ab' }], box, []);
  assert.deepEqual(p.box, { x0: 108, y0: 84, x1: 123.4, y1: 95 }, 'label box of a start-anchored label');
  const [q] = placeLabels([{ x: 195, y: 5, text: 'ab' }], box, []);
  close(q.box.x0, 187 - 15.4, 'end-anchored box ends at the anchor');
});

test('placeLabels: line obstacles cost what they cross; with drop, a label with no free spot is left out', () => {
  const box = { x0: 0, y0: 0, x1: 200, y1: 200 };
  const p = [{ x: 100, y: 100, text: 'ab' }];
  // A shaft through the first spot (108..123.4 × 84..95) sends the label below it.
  assert.deepEqual(placeLabels(p, box, [{ x1: 100, y1: 90, x2: 140, y2: 90 }]).map((l) => [l.x, l.y]), [[108, 113]]);
  // One that only passes above the boxes changes nothing.
  assert.deepEqual(placeLabels(p, box, [{ x1: 0, y1: 50, x2: 200, y2: 50 }]).map((l) => [l.x, l.y]), [[108, 93]]);
  // Lines through every spot but the last one, below the point.
  const cross = [{ x1: 70, y1: 90, x2: 130, y2: 90 }, { x1: 70, y1: 110, x2: 130, y2: 110 }];
  const [l] = placeLabels(p, box, cross);
  assert.deepEqual([l.x, l.y, l.anchor], [100, 121, 'middle']);

  // Five labels on one point: the spots run out for the sixth with drop;
  // without it every label is placed, overlapping.
  const crowd = Array.from({ length: 7 }, (_, i) => ({ x: 100, y: 100, text: 'ab' + i }));
  const kept = placeLabels(crowd, box, [], { drop: true });
  const placed = placeLabels(crowd, box, []);
  assert.equal(placed.filter(Boolean).length, 7);
  assert.ok(kept.slice(6).every((k) => k === null), 'the seventh finds no spot');
  const boxes = kept.filter(Boolean).map((k) => k.box);
  assert.ok(boxes.length >= 2);
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const [a, b] = [boxes[i], boxes[j]];
      assert.ok(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0, `labels ${i} and ${j} apart`);
    }
  }
});

// The placement rule as a pass over every box placed before: each spot's
// cost the sum of its overlaps with all the points, rectangles and labels
// so far, in that order, plus the crossed lines and the box's edge.
function placeByEveryBox(points, box, obstacles, { drop = false } = {}) {
  const ov = (a, b) => Math.max(0, Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0)) * Math.max(0, Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0));
  const seg = (s, b) => {
    const dx = s.x2 - s.x1;
    const dy = s.y2 - s.y1;
    let t0 = 0;
    let t1 = 1;
    for (const [p, q] of [[-dx, s.x1 - b.x0], [dx, b.x1 - s.x1], [-dy, s.y1 - b.y0], [dy, b.y1 - s.y1]]) {
      if (p === 0) {
        if (q < 0) return 0;
      } else if (p < 0) t0 = Math.max(t0, q / p);
      else t1 = Math.min(t1, q / p);
    }
    return t1 > t0 ? (t1 - t0) * Math.hypot(dx, dy) : 0;
  };
  const spots = [[8, -7, 'start'], [8, 13, 'start'], [-8, -7, 'end'], [-8, 13, 'end'], [0, -12, 'middle'], [0, 21, 'middle']];
  const placed = [
    ...points.map((p) => ({ x0: p.x - 6, y0: p.y - 6, x1: p.x + 6, y1: p.y + 6 })),
    ...obstacles.filter((o) => !('x2' in o)).map((r) => ({ x0: r.x, y0: r.y, x1: r.x + r.w, y1: r.y + r.h })),
  ];
  return points.map((p) => {
    const w = 6.7 * [...p.text].length + 2;
    let best = null;
    for (const [dx, dy, anchor] of spots) {
      const x = p.x + dx;
      const y = p.y + dy;
      const x0 = anchor === 'start' ? x : anchor === 'end' ? x - w : x - w / 2;
      const b = { x0, y0: y - 9, x1: x0 + w, y1: y + 2 };
      let cost = 0;
      for (const r of placed) cost += ov(b, r);
      for (const o of obstacles) if ('x2' in o) cost += 2 * seg(o, b);
      if (b.x0 < box.x || b.y0 < box.y || b.x1 > box.x + box.w || b.y1 > box.y + box.h) cost += 10000;
      if (!best || cost < best.cost - 1e-9) best = { x, y, anchor, box: b, cost };
      if (cost === 0) break;
    }
    if (drop && best.cost > 0) return null;
    placed.push(best.box);
    return { x: best.x, y: best.y, anchor: best.anchor, box: best.box };
  });
}

test('placeLabels: crowded plots of up to 900 points placed as a pass over every box places them', () => {
  let seed = 5;
  const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const box = { x: 40, y: 20, w: 700, h: 500 };
  for (const [n, spread, drop] of [[30, 1, false], [300, 1, true], [300, 0.2, false], [900, 1, false], [900, 0.4, true]]) {
    // Points bunched in part of the plot (spread), some on the same spot,
    // some outside the box; a legend rectangle, a huge one and two arrows.
    const points = Array.from({ length: n }, (_, i) => ({ x: 20 + rnd() * 760 * spread, y: 10 + rnd() * 520 * spread, text: `P${i + 1}${'x'.repeat(i % 5)}` }));
    points.forEach((p, i) => { if (i % 17 === 0 && i) Object.assign(p, { x: points[i - 1].x, y: points[i - 1].y }); });
    const obstacles = [
      { x: 600, y: 30, w: 120, h: 60 },
      { x: -1e6, y: 300, w: 3e6, h: 4 },
      { x1: 390, y1: 270, x2: 700, y2: 60 },
      { x1: 390, y1: 270, x2: 100, y2: 500 },
    ];
    const got = placeLabels(points, box, obstacles, { drop });
    const want = placeByEveryBox(points, box, obstacles, { drop });
    assert.deepEqual(got, want, `${n} points, spread ${spread}, drop ${drop}`);
  }
});

// ---- text widths

test('text widths: codes in the mono face at 0.6 em, cut to a width with an ellipsis', () => {
  // IBM Plex Mono advances every character by 600/1000 em: 6.6 px at 11 px, 7.2 px at 12 px.
  close(textWidth('RIO-ALTO-3', 't-x'), 66, 't-x');
  close(textWidth('ÁÑÇ-1', 'dg-code'), 36, 'dg-code, accented');
  close(textWidth('', 't-x'), 0, 'empty');
  assert.ok(textWidth('MMMM', 'dg-name') > textWidth('iiii', 'dg-name'), 'the sans face is proportional');
  const cases = [
    // [text, max px, face] → [text, cut]
    ['ABCDEFGHIJ', 66, 't-x', 'ABCDEFGHIJ', false],
    ['ABCDEFGHIJ', 65.9, 't-x', 'ABCDEFGH…', true],
    ['ABCDEFGHIJ', 40, 't-x', 'ABCDE…', true],
    ['ABCDEFGHIJ', 7, 't-x', '', true],
    ['', 0, 't-x', '', false],
  ];
  for (const [t, max, face, want, cut] of cases) {
    const got = fitText(t, max, face);
    assert.deepEqual([got.text, got.cut], [want, cut], `fitText(${t}, ${max})`);
    if (cut && got.text) assert.ok(textWidth(got.text, face) <= max);
  }
});

// ---- line chart

const SITES3 = [{ code: 'S1' }, { code: 'S2', name: 'Río <Negro>' }, { code: 'S3' }];
const A = { key: 'H', label: 'Shannon', d: 2 };
const B = { key: 'S', label: 'Riqueza', d: 0 };

// W 520: plot x 46..470, band 141.33, centres 116.7, 258, 399.3; plot y 34..250 (216 px).
// A = 2, 7, 4 on the axis 2–7 (step 1): y 250, 34, 163.6.
// B = 10, 20, 30 on the axis 10–35 (step 5): y 250, 163.6, 77.2; inverted 34, 120.4, 206.8.
test('line chart: root, polylines, axes and legend', () => {
  for (const invertB of [false, true]) {
    const { svg: text } = lineChartSvg({ W: 520, sites: SITES3, A, B, a: [2, 7, 4], b: [10, 20, 30], invertB, fmt });
    const svg = parseSvg(text);
    assert.equal(svg.name, 'svg');
    assert.equal(svg.attrs.xmlns, 'http://www.w3.org/2000/svg');
    assert.deepEqual([svg.attrs.viewBox, svg.attrs.width, svg.attrs.height, svg.attrs.role], ['0 0 520 290', '520', '290', 'img']);
    assert.ok(svg.attrs['aria-label'].includes('Shannon') && svg.attrs['aria-label'].includes('Riqueza'));

    assert.deepEqual(find(svg, 'polyline', 'ln1').map((n) => n.attrs.points), ['116.7,250 258,34 399.3,163.6']);
    assert.deepEqual(
      find(svg, 'polyline', 'ln2').map((n) => n.attrs.points),
      [invertB ? '116.7,34 258,120.4 399.3,206.8' : '116.7,250 258,163.6 399.3,77.2'],
    );
    const circles = find(svg, 'circle', 'mk1').filter((n) => n.attrs.r === '4.5');
    assert.deepEqual(circles.map((n) => [num(n, 'cx'), num(n, 'cy')]), [[116.7, 250], [258, 34], [399.3, 163.6]]);
    const squares = find(svg, 'rect', 'mk2').filter((n) => n.attrs.width === '8');
    assert.deepEqual(squares.map((n) => [num(n, 'x') + 4, num(n, 'y') + 4]), invertB ? [[116.7, 34], [258, 120.4], [399.3, 206.8]] : [[116.7, 250], [258, 163.6], [399.3, 77.2]]);

    // ticks: left ones end 8 px left of the plot, right ones start 8 px right of it
    const ticks = find(svg, 'text', 't-tick');
    const left = ticks.filter((t) => t.attrs.x === '38').sort((p, q) => num(q, 'y') - num(p, 'y'));
    const right = ticks.filter((t) => t.attrs.x === '478').sort((p, q) => num(q, 'y') - num(p, 'y'));
    assert.deepEqual(left.map((t) => t.text), ['2', '3', '4', '5', '6', '7'], 'left ticks bottom to top');
    assert.ok(left.every((t) => t.attrs['text-anchor'] === 'end'));
    assert.deepEqual(right.map((t) => t.text), invertB ? ['35', '30', '25', '20', '15', '10'] : ['10', '15', '20', '25', '30', '35']);

    const grid = find(svg, 'g', 'g-grid')[0].children.map((l) => num(l, 'y1'));
    assert.deepEqual(grid, [206.8, 163.6, 120.4, 77.2, 34], 'grid above the base');
    assert.equal(num(find(svg, 'line', 'g-base')[0], 'y1'), 250);

    const legend = find(svg, 'text', 't-ax').map((t) => t.text);
    assert.deepEqual(legend, ['Shannon', invertB ? 'Riqueza ↓' : 'Riqueza']);
    assert.deepEqual(find(svg, 'text', 't-x').map((t) => [t.text, t.attrs.x, t.attrs.y, t.attrs['text-anchor']]), [
      ['S1', '116.7', '266', 'middle'],
      ['S2', '258', '266', 'middle'],
      ['S3', '399.3', '266', 'middle'],
    ]);
  }
});

test('line chart: missing values lift the pen; a series without values draws nothing on a 0–1 axis', () => {
  const sites = ['A', 'B', 'C', 'D', 'E'].map((code) => ({ code }));
  const { svg: text, hits } = lineChartSvg({ W: 520, sites, A, B, a: [1, 2, null, 4, NaN], b: [null, NaN, undefined, null, null], invertB: false, fmt });
  const svg = parseSvg(text);
  // a spans 1–4: raw step 0.6, so steps of 1 from 1 to 6; y = 250 − (v − 1)/5 · 216
  // band 84.8: centres 88.4, 173.2, 258, 342.8, 427.6
  assert.deepEqual(find(svg, 'polyline', 'ln1').map((n) => n.attrs.points), ['88.4,250 173.2,206.8']);
  assert.equal(find(svg, 'circle', 'mk1').filter((n) => n.attrs.r === '4.5').length, 3, 'the lone point keeps its marker');
  assert.equal(find(svg, 'polyline', 'ln2').length, 0);
  assert.equal(find(svg, 'rect', 'mk2').filter((n) => n.attrs.width === '8').length, 0);
  const right = find(svg, 'text', 't-tick').filter((t) => t.attrs.x === '478').map((t) => t.text);
  assert.deepEqual(right, ['0,0', '0,2', '0,4', '0,6', '0,8', '1,0']);
  assert.match(hits[2].html, /Shannon: —/);

  const two = parseSvg(lineChartSvg({ W: 520, sites, A, B, a: [1, 2, null, 4, 5], b: [3, 3, 3, 3, 3], fmt }).svg);
  assert.deepEqual(find(two, 'polyline', 'ln1').map((n) => n.attrs.points), ['88.4,250 173.2,206.8', '342.8,120.4 427.6,77.2']);
});

test('line chart: hover bands and their tooltips', () => {
  const { svg: text, hits } = lineChartSvg({ W: 520, sites: SITES3, A, B, a: [2, 7, null], b: [10, 20, 30], invertB: true, fmt });
  const svg = parseSvg(text);
  assert.equal(hits.length, 3);
  hits.forEach((h, i) => {
    close(h.x, 46 + (424 / 3) * i, 'hit x');
    close(h.w, 424 / 3, 'hit w');
    assert.deepEqual([h.y, h.h], [28, 228], 'six pixels above and below the plot');
  });
  const rects = find(svg, 'rect', 'hit');
  assert.deepEqual(rects.map((r) => [r.attrs['data-i'], r.attrs.x, r.attrs.y, r.attrs.width, r.attrs.height]), [
    ['0', '46', '28', '141.3', '228'],
    ['1', '187.3', '28', '141.3', '228'],
    ['2', '328.7', '28', '141.3', '228'],
  ]);
  const xhair = find(svg, 'line', 'xhair');
  assert.equal(xhair.length, 1);
  assert.equal(xhair[0].attrs.visibility, 'hidden');

  assert.equal(
    hits[1].html,
    '<b>S2 · Río &lt;Negro&gt;</b><br><span class="sw sw1"></span>Shannon: 7,00<br><span class="sw sw2"></span>Riqueza: 20',
  );
  assert.match(hits[0].html, /^<b>S1<\/b><br>/);
  assert.match(hits[2].html, /Shannon: —<br>.*Riqueza: 30$/);
});

test('line chart: long codes turn and grow the bottom margin', () => {
  const sites = Array.from({ length: 12 }, (_, i) => ({ code: 'EST-' + String(i + 1).padStart(4, '0') }));
  const vals = sites.map((_, i) => i);
  const svg = parseSvg(lineChartSvg({ W: 520, sites, A, B, a: vals, b: vals, fmt }).svg);
  // bottom margin 30 + 5.2·8 = 71.6: base at 290 − 71.6 = 218.4; first centre 46 + 424/24 = 63.67
  assert.equal(num(find(svg, 'line', 'g-base')[0], 'y1'), 218.4);
  const first = find(svg, 'text', 't-x')[0];
  assert.deepEqual([first.text, first.attrs.x, first.attrs.y, first.attrs['text-anchor'], first.attrs.transform], [
    'EST-0001', '63.7', '234.4', 'end', 'rotate(-45 67.7 230.4)',
  ]);
});

// The ink box of a turned site code w px long anchored (end) at (x, y): 8 px
// above the baseline to 3 px below, turned −45° about (x + 4, y − 4).
const turnedCorners = (x, y, w) => {
  const [cx, cy, c] = [x + 4, y - 4, Math.SQRT1_2];
  return [[x - w, y - 8], [x, y - 8], [x, y + 3], [x - w, y + 3]].map(([px, py]) => [cx + c * (px - cx) + c * (py - cy), cy - c * (px - cx) + c * (py - cy)]);
};
const codeW = (t) => 6.6 * [...t].length; // IBM Plex Mono at 11 px

test('line and bar charts, 200 sites: every k-th code, turned lines at least 11 px apart, every band still hovers', () => {
  const sites = Array.from({ length: 200 }, (_, i) => ({ code: 'P-' + String(i + 1).padStart(3, '0') }));
  const vals = sites.map((_, i) => i % 17);
  const line = lineChartSvg({ W: 520, sites, A, B, a: vals, b: vals, fmt });
  const bars = bioBarsSvg(520, sites, vals, null, 'BMWP', [], 0, null, fmt);
  for (const [what, svgText] of [['line', line.svg], ['bars', bars]]) {
    const svg = parseSvg(svgText);
    const codes = find(svg, 'text', 't-x');
    assert.ok(codes.length >= 10 && codes.length <= 30, `${what}: ${codes.length} codes`);
    const xs = codes.map((t) => num(t, 'x'));
    const band = (520 - (what === 'line' ? 96 : 56)) / 200;
    // Each code stands at its own site's centre, the first site labelled.
    codes.forEach((t, k) => {
      const i = Math.round((xs[k] - (what === 'line' ? 46 : 44)) / band - 0.5);
      assert.equal(t.text, sites[i].code, `${what}: code at ${xs[k]}`);
    });
    assert.equal(codes[0].text, 'P-001');
    // Parallel turned lines: their distance across is Δx · sin 45°.
    for (let k = 1; k < xs.length; k++) assert.ok((xs[k] - xs[k - 1]) * Math.SQRT1_2 >= 11, `${what}: codes ${k - 1} and ${k} apart`);
  }
  assert.equal(line.hits.length, 200);
  assert.equal(find(parseSvg(line.svg), 'rect', 'hit').length, 200, 'no code is cut: one area per band');
});

test('line and bar charts: long codes stay inside the drawing, cut with an ellipsis, whole as their title and hover', () => {
  const long = 'RIO-PARANA-MEDIO-AGUAS-ABAJO-DEL-PUENTE1'; // 40 characters
  const sites = [{ code: long, name: 'Paraná' }, { code: 'AR-03' }, { code: long.replace('1', '2') }, { code: 'S4' }, { code: 'LAGUNA-SETUBAL-NORTE-04' }, { code: 'S6' }];
  const vals = [1, 2, 3, 4, 5, 6];
  const line = lineChartSvg({ W: 520, sites, A, B, a: vals, b: vals, fmt });
  const bars = bioBarsSvg(520, sites, vals, null, 'BMWP', [], 0, null, fmt);
  for (const [what, svgText, H] of [['line', line.svg, 290], ['bars', bars, 250]]) {
    const svg = parseSvg(svgText);
    const codes = find(svg, 'text', 't-x');
    assert.equal(codes.length, 6, what);
    for (const t of codes) {
      const corners = turnedCorners(num(t, 'x'), num(t, 'y'), codeW(t.text));
      for (const [x, y] of corners) assert.ok(x >= 0 && x <= 520 && y >= 0 && y <= H, `${what}: "${t.text}" inside (${x.toFixed(1)}, ${y.toFixed(1)})`);
      const title = t.children.find((c) => c.name === 'title');
      const site = sites.find((s) => s.code === (title ? title.text : t.text));
      assert.ok(site, `${what}: "${t.text}" is a site's code or is titled with it`);
      if (title) assert.ok(t.text.endsWith('…') && title.text.startsWith(t.text.slice(0, -1)), `${what}: "${t.text}" is the start of the code`);
    }
    assert.ok(codes[0].text.length < codes[2].text.length, `${what}: the first code, nearest the left edge, is cut more`);
    assert.ok(!codes[1].children.length && codes[1].text === 'AR-03', `${what}: a short code stays whole`);
  }
  // In the line chart a cut code is a hover area of its site, turned like its text.
  const svg = parseSvg(line.svg);
  const areas = find(svg, 'rect', 'hit').filter((r) => r.attrs.transform);
  const cutCodes = find(svg, 'text', 't-x').filter((t) => t.children.length);
  // The two 40-character codes are cut; the 23-character one fits.
  assert.deepEqual(cutCodes.map((t) => t.children[0].text), [long, long.replace('1', '2')]);
  assert.deepEqual(areas.map((r) => r.attrs['data-i']), ['0', '2']);
  areas.forEach((r, k) => assert.equal(r.attrs.transform, cutCodes[k].attrs.transform));
  assert.match(line.hits[0].html, /^<b>RIO-PARANA-MEDIO-AGUAS-ABAJO-DEL-PUENTE1 · Paraná<\/b>/);
});

test('lineChart: drawn at the host width, hover wired to the crosshair and the tooltip', () => {
  // A host standing for the element: it keeps what is written, hands out
  // the hit rectangles and the crosshair as small elements, and keeps the
  // listeners added to it (the hover listens on the host, once).
  const makeHost = (clientWidth) => {
    let html = '';
    let els = [];
    const on = {};
    const added = [];
    const elOf = (node) => {
      const attrs = { ...node.attrs };
      const self = {
        attrs,
        getAttribute: (k) => attrs[k] ?? null,
        setAttribute: (k, v) => { attrs[k] = String(v); },
        closest: (sel) => (sel === 'rect.hit' && node.name === 'rect' && attrs.class === 'hit' ? self : null),
      };
      return self;
    };
    return {
      clientWidth, on, added,
      get innerHTML() { return html; },
      set innerHTML(v) {
        html = v;
        els = all(parseSvg(v)).map((n) => ({ node: n, el: elOf(n) }));
      },
      addEventListener: (type, fn) => { on[type] = fn; added.push(type); },
      querySelector: (sel) => (sel === '.xhair' ? els.find((e) => e.node.attrs.class === 'xhair')?.el ?? null : null),
      querySelectorAll: (sel) => (sel === 'rect.hit' ? els.filter((e) => e.node.name === 'rect' && e.node.attrs.class === 'hit').map((e) => e.el) : []),
      els: () => els,
    };
  };
  const calls = [];
  const app = { fmt, showTip: (html, ev) => calls.push(['show', html, ev]), hideTip: () => calls.push(['hide']) };

  for (const [width, W] of [[0, 520], [200, 280], [760, 760]]) {
    const host = makeHost(width);
    lineChart(host, SITES3, [2, 7, 4], [10, 20, 30], A, B, false, app);
    assert.equal(parseSvg(host.innerHTML).attrs.width, String(W), `host width ${width}`);
  }

  const host = makeHost(0);
  lineChart(host, SITES3, [9, 9, 9], [1, 1, 1], A, B, false, app);
  // A second drawing into the same host: its records answer, and the host
  // still has one listener of each kind.
  const res = lineChart(host, SITES3, [2, 7, 4], [10, 20, 30], A, B, false, app);
  assert.deepEqual(host.added.sort(), ['pointerleave', 'pointermove']);
  const hitsEls = host.querySelectorAll('rect.hit');
  const xhair = host.querySelector('.xhair');
  calls.length = 0;
  const at = (target) => ({ target, clientX: 300, clientY: 120 });
  host.on.pointermove(at(hitsEls[1]));
  assert.deepEqual([xhair.attrs.x1, xhair.attrs.x2, xhair.attrs.visibility], ['258', '258', 'visible']);
  assert.deepEqual(calls, [['show', res.hits[1].html, at(hitsEls[1])]]);
  host.on.pointermove(at(hitsEls[2]));
  assert.equal(xhair.attrs.x1, '399.3');
  // Off the rectangles (the axes, a label) the tooltip goes.
  host.on.pointermove(at(host.querySelector('.xhair')));
  assert.equal(xhair.attrs.visibility, 'hidden');
  host.on.pointermove(at(hitsEls[0]));
  host.on.pointerleave(at(null));
  assert.equal(xhair.attrs.visibility, 'hidden');
  assert.deepEqual(calls.at(-1), ['hide']);

  // Without a value in either series (no site, or none with values) there
  // is nothing to draw: the host says so instead of drawing empty axes.
  for (const [sites, a, b] of [[[], [], []], [SITES3, [null, NaN, undefined], [null, null, null]]]) {
    const empty = makeHost(600);
    assert.equal(lineChart(empty, sites, a, b, A, B, false, app), null);
    assert.equal(empty.innerHTML, '<p class="empty">No hay sitios con valores.</p>');
  }
  // One series with values is still drawn.
  const half = makeHost(600);
  lineChart(half, SITES3, [2, 7, 4], [null, null, null], A, B, false, app);
  assert.equal(parseSvg(half.innerHTML).name, 'svg');
});

// ---- bar chart

test('rounded bar: square base, top corners of radius min(4, height), nothing up to 0.5 px', () => {
  const cases = [
    [[10, 20, 100, 40], 'M10 100V44Q10 40 14 40H26Q30 40 30 44V100Z'],
    [[10, 20, 100, 98], 'M10 100V100Q10 98 12 98H28Q30 98 30 100V100Z'],
    [[10, 20, 100, 99.5], ''],
    [[10, 20, 100, 100], ''],
    [[10, 20, 100, 120], ''],
  ];
  for (const [args, want] of cases) assert.equal(roundedBar(...args), want, `roundedBar(${args})`);
});

const BSITES = [{ code: 'A' }, { code: 'B' }, { code: 'C' }];
const SCALE = [
  { test: (v) => v >= 6, name: 'Buena', col: 'azul' },
  { test: (v) => v >= 3, name: 'Regular', col: 'verde' },
  { test: () => true, name: 'Mala', col: 'rojo' },
];

// W 400, no limit lines: plot x 44..388, band 114.67, centres 101.3, 216, 330.7,
// bar width 46; plot y 16..216. Values up to 7: axis niceAxisFit(0, 7.56) = 0–8 in 4 steps.
test('bar chart: zero and missing values, plain bars, ticks', () => {
  const svg = parseSvg(bioBarsSvg(400, BSITES, [0, null, 7], null, 'BMWP', [], 0, null, fmt));
  assert.deepEqual([svg.attrs.viewBox, svg.attrs.width, svg.attrs.height, svg.attrs.role], ['0 0 400 250', '400', '250', 'img']);
  assert.ok(svg.attrs['aria-label'].includes('BMWP'));
  const paths = find(svg, 'path');
  assert.deepEqual(paths.map((p) => [p.attrs.class, p.attrs.d]), [['bar1', 'M307.7 216V45Q307.7 41 311.7 41H349.7Q353.7 41 353.7 45V216Z']]);
  assert.deepEqual(find(svg, 'text', 't-bar').map((t) => [t.text, t.attrs.x, t.attrs.y]), [['0', '101.3', '211'], ['7', '330.7', '36']]);
  const dash = all(svg).filter((n) => n.name === 'text' && n.text === '—');
  assert.deepEqual(dash.map((t) => [t.attrs.x, t.attrs.y]), [['216', '210']]);
  const ticks = find(svg, 'text', 't-tick').filter((t) => t.attrs.x === '38');
  assert.deepEqual(ticks.map((t) => [t.text, t.attrs.y]), [['0', '220'], ['2', '170'], ['4', '120'], ['6', '70'], ['8', '20']]);
  assert.deepEqual(find(svg, 'g', 'g-grid')[0].children.map((l) => l.attrs.y1), ['166', '116', '66', '16']);
  assert.deepEqual(find(svg, 'text', 't-x').map((t) => [t.text, t.attrs.y]), [['A', '231'], ['B', '231'], ['C', '231']]);

  // small values: 1 is the least top, 1.08 → 0–1.2 in six steps of 0.2
  const small = parseSvg(bioBarsSvg(400, BSITES, [0.3, 0.5, 0.2], null, 'J', null, 2, null, fmt));
  assert.deepEqual(find(small, 'text', 't-tick').map((t) => t.text), ['0,0', '0,2', '0,4', '0,6', '0,8', '1,0', '1,2']);
  assert.deepEqual(find(small, 'text', 't-bar').map((t) => t.text), ['0,30', '0,50', '0,20']);
});

test('bar chart: each bar in the colour of the first class it passes', () => {
  const svg = parseSvg(bioBarsSvg(400, BSITES, [2, 7, 4], SCALE, 'BMWP', [], 0, null, fmt));
  assert.deepEqual(find(svg, 'path').map((p) => p.attrs.fill), [CLASS_COL.rojo, CLASS_COL.azul, CLASS_COL.verde]);
  assert.deepEqual([CLASS_COL.rojo, CLASS_COL.azul, CLASS_COL.verde], ['#c62828', '#2a78d6', '#2e964a']);
  assert.ok(find(svg, 'path').every((p) => p.attrs.class === undefined), 'class colours replace the plain bar');
});

// With limit lines the right margin is 34: plot x 44..366. Axis 0–8: 25 px per unit,
// y = 216 − 25·v: 5 → 91, 5.2 → 86, 5.4 → 81, 5.5 → 78.5.
test('bar chart: limit lines, close labels left out, lines above the axis skipped', () => {
  const lines = [
    { value: 5.2, label: 'II' },
    { value: 9, label: 'X' },
    { value: 5.5, label: 'III' },
    { value: 5, label: 'I' },
    { value: 5.4, label: 'IIb' },
  ];
  const svg = parseSvg(bioBarsSvg(400, BSITES, [0, null, 7], SCALE, 'BMWP', lines, 0, 8, fmt));
  assert.deepEqual(find(svg, 'line', 'zero').map((l) => [l.attrs.x1, l.attrs.x2, l.attrs.y1]), [
    ['44', '366', '91'],
    ['44', '366', '86'],
    ['44', '366', '81'],
    ['44', '366', '78.5'],
  ]);
  // II and IIb are 5 and 10 px from I and left out; III is 12.5 px from I, the
  // last label written (and 2.5 px from the last line drawn)
  const labels = find(svg, 'text', 't-tick').filter((t) => t.attrs.x === '370');
  assert.deepEqual(labels.map((t) => [t.text, t.attrs.y]), [['I', '95'], ['III', '82.5']]);
  // the fixed maximum sets the axis even though a limit value is higher
  assert.deepEqual(find(svg, 'text', 't-tick').filter((t) => t.attrs.x === '38').map((t) => t.text), ['0', '2', '4', '6', '8']);
  // band 107.33: centres 97.7, 205, 312.3
  assert.deepEqual(find(svg, 'text', 't-bar').map((t) => t.attrs.x), ['97.7', '312.3']);
});

test('bar chart: limit values widen the axis; long codes turn', () => {
  // max(1, 2, 12) · 1.08 = 12.96: 4 × 5 = 20, 5 × 5 = 25, 6 × 2.5 = 15 → 0–15
  const svg = parseSvg(bioBarsSvg(400, BSITES, [2, 1, null], null, 'IBF', [{ value: 12, label: 'Límite' }], 1, undefined, fmt));
  assert.deepEqual(find(svg, 'text', 't-tick').filter((t) => t.attrs.x === '38').map((t) => t.text), ['0,0', '2,5', '5,0', '7,5', '10,0', '12,5', '15,0']);

  const sites = Array.from({ length: 12 }, (_, i) => ({ code: 'EST-' + String(i + 1).padStart(4, '0') }));
  const rot = parseSvg(bioBarsSvg(520, sites, sites.map(() => 3), null, 'BMWP', [], 0, null, fmt));
  // bottom margin 26 + 5.2·8 = 67.6: base at 182.4, codes anchored 15 px lower
  assert.equal(find(rot, 'line', 'g-base')[0].attrs.y1, '182.4');
  const first = find(rot, 'text', 't-x')[0];
  // band 464/12 = 38.67: first centre 44 + 19.33 = 63.3
  assert.deepEqual([first.attrs.x, first.attrs.y, first.attrs['text-anchor'], first.attrs.transform], ['63.3', '197.4', 'end', 'rotate(-45 67.3 193.4)']);
});

test('class chips: filled with the class colour, white text except dark ink on yellow and light blue', () => {
  const W = '#fff';
  const D = '#18200f';
  const cases = [
    ['azul', '#2a78d6', W], ['celeste', '#5fb4e8', D], ['verde', '#2e964a', W], ['amarillo', '#e3b505', D],
    ['naranja', '#eb6834', W], ['rojo', '#c62828', W], ['granate', '#7a1f14', W],
  ];
  for (const [name, hex, ink] of cases) {
    assert.deepEqual(classChipColours(name), { bg: hex, ink }, name);
    // A colour written out (the fish classes give theirs so) reads the same, in either case.
    assert.deepEqual(classChipColours(hex.toUpperCase()), { bg: hex, ink }, hex);
  }
  assert.equal(classChipStyle('amarillo'), 'background:#e3b505;color:#18200f');
  assert.equal(classChipStyle('rojo'), 'background:#c62828;color:#fff');
});
