// Drawings of an ordination: the sites on the first two axes at one scale
// for both (distances are read as drawn), the taxa as faint marks, the
// fitted variables as arrows; and the Shepard diagram of an NMDS. Pure:
// SVG text and hover records from plain data.
import { niceAxisFit, stepDec, plotBox, boxEdges, axisTitles, linear, axisSvg, axisTicks } from '../../charts/axes.js';
import { drawArrows, equalScaleFrame } from '../../charts/biplot.js';
import { placeLabels, leftOut, leftOutNote, NOTE_H, samePlace, samePlaceLine } from '../../charts/labels.js';
import { fitText } from '../../charts/measure.js';
import { px, el, text, svgRoot, esc } from '../../charts/svg.js';

const M = { left: 58, right: 22, top: 16, bottom: 50 };
const HOVER_R = 13;
const TAXON_HOVER_R = 6;
const CODE_MAX = 16;
// Taxa drawn with a hover area each, at most (the rest are marks only).
export const TAXA_HOVER_MAX = 600;

// The convex hull of points [[x, y], …] (monotone chain), counter-clockwise.
export function convexHull(points) {
  const p = points.map((q, i) => [q[0], q[1], i]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  if (p.length < 3) return p.map((q) => [q[0], q[1]]);
  const cross = (o, a, b) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  const lower = [];
  for (const q of p) {
    while (lower.length >= 2 && cross(lower[lower.length - 2], lower[lower.length - 1], q) <= 0) lower.pop();
    lower.push(q);
  }
  const upper = [];
  for (let i = p.length - 1; i >= 0; i--) {
    const q = p[i];
    while (upper.length >= 2 && cross(upper[upper.length - 2], upper[upper.length - 1], q) <= 0) upper.pop();
    upper.push(q);
  }
  return lower.slice(0, -1).concat(upper.slice(0, -1)).map((q) => [q[0], q[1]]);
}

// The arrows' length factor: the longest arrow (heads · r) reaches 90 % of
// the farthest site.
export function arrowScale(sitePts, arrows) {
  const far = Math.max(1e-9, ...sitePts.map(([a, b]) => Math.hypot(a, b)));
  const longest = Math.max(1e-9, ...arrows.map((a) => a.r));
  return (0.9 * far) / longest;
}

// (W, data, fmt, { hover }) → { svg, hits, width, height, u, origin, tips,
// leftOut }. data:
//   sites    [{ code, label }] in the order of the scores
//   x, y     the sites' scores on the two axes drawn
//   titles   [x axis title, y axis title]
//   taxa     [{ name, x, y }] (optional): faint marks, named on hover;
//            `labelled` of them (the first ones: the caller orders them by
//            importance) carry their name
//   arrows   [{ sym, label, heads: [a, b], r, p }] (optional): drawn from
//            the origin to heads · r · the arrow scale
//   colours  a colour per site (optional; CSS colour texts) and hulls
//            [{ members: [site indices], colour, label }] (optional)
//   aria     the drawing's accessible name
export function ordinationSvg(W, data, fmt, { hover = false } = {}) {
  const H = Math.round(Math.max(340, Math.min(560, 0.8 * W)));
  const plot = plotBox(W, H, M);
  const { left, right, top, base } = plot;
  const sitePts = Array.from(data.x, (v, i) => [v, data.y[i]]);
  const arrows = data.arrows || [];
  const mul = arrowScale(sitePts, arrows);
  const tipsData = arrows.map((a) => [a.heads[0] * a.r * mul, a.heads[1] * a.r * mul]);
  const taxa = (data.taxa || []).filter((t) => Number.isFinite(t.x) && Number.isFinite(t.y));
  const labelled = Math.min(data.labelled ?? 0, taxa.length);

  // One scale for both axes, over the sites, the arrow tips, the labelled
  // taxa and the origin (the other taxa may fall outside and are clipped).
  const every = [[0, 0], ...sitePts, ...tipsData, ...taxa.slice(0, labelled).map((t) => [t.x, t.y])];
  const { xOf, yOf, ox, oy, u, svg: frame } = equalScaleFrame(plot, every, fmt, 1.15, { shorter: true, ticks: 5 });
  const inside = (x, y) => x >= left && x <= right && y >= top && y <= base;
  const out = [frame];
  out.push(axisTitles(plot, data.titles[0], data.titles[1]));

  // Group hulls under everything else.
  for (const h of data.hulls || []) {
    const pts = convexHull(h.members.map((i) => [xOf(data.x[i]), yOf(data.y[i])]));
    if (pts.length < 3) continue;
    const d = 'M' + pts.map((q) => `${px(q[0])} ${px(q[1])}`).join('L') + 'Z';
    out.push(el('path', { class: 'ord-hull', d, style: `fill:${h.colour};stroke:${h.colour}` }));
  }

  // Taxa: faint marks, the labelled ones named.
  const taxonPts = taxa.map((t) => ({ x: xOf(t.x), y: yOf(t.y), t }));
  out.push(
    el(
      'g',
      { class: 'tx-mks' },
      taxonPts
        .filter((p) => inside(p.x, p.y))
        .map((p) => el('path', { class: 'tx-mk', d: `M${px(p.x - 3)} ${px(p.y)}L${px(p.x + 3)} ${px(p.y)}M${px(p.x)} ${px(p.y - 3)}L${px(p.x)} ${px(p.y + 3)}` }))
        .join(''),
    ),
  );

  const sitePx = sitePts.map(([a, b], i) => ({ i, x: xOf(a), y: yOf(b) }));
  out.push(
    sitePx
      .map((p) => el('circle', { class: 'mk1', cx: p.x, cy: p.y, r: 5.5, ...(data.colours?.[p.i] ? { style: `fill:${data.colours[p.i]}` } : {}) }))
      .join(''),
  );

  const { shapes, labelTexts, labelBoxes, arrowParts } = drawArrows(arrows, tipsData, xOf, yOf, ox, oy);
  out.push(shapes.join(''), labelTexts.join(''));

  // Names of the labelled taxa, then the site codes, each clear of what is
  // placed before it.
  const taxonNames = taxonPts.slice(0, labelled).map((p) => fitText(String(p.t.name ?? ''), 140, 't-pt').text);
  const taxonPlaced = placeLabels(
    taxonPts.slice(0, labelled).map((p, j) => ({ x: p.x, y: p.y, text: taxonNames[j] })),
    { x0: left + 2, y0: 0, x1: W - 2, y1: base - 2 },
    [...labelBoxes, ...arrowParts],
    { drop: true },
  );
  const taxonBoxes = [];
  taxonPlaced.forEach((l, j) => {
    if (!l) return;
    out.push(text({ class: 't-tx', x: l.x, y: l.y, 'text-anchor': l.anchor, 'data-notr': '' }, taxonNames[j]));
    if (l.box) taxonBoxes.push(l.box);
  });
  const codes = data.sites.map((s) => fitText(String(s.code ?? ''), CODE_MAX * 6.6, 't-pt').text);
  const placed = placeLabels(
    sitePx.map((p, j) => ({ x: p.x, y: p.y, text: codes[j] })),
    { x0: left + 2, y0: 0, x1: W - 2, y1: base - 2 },
    [...labelBoxes, ...arrowParts, ...taxonBoxes],
    { drop: true },
  );
  out.push(placed.map((l, j) => (l ? text({ class: 't-pt', x: l.x, y: l.y, 'text-anchor': l.anchor, 'data-notr': '' }, codes[j]) : '')).join(''));

  // Hover: the sites, then the taxa (up to TAXA_HOVER_MAX, inside the plot).
  const onSpot = samePlace(sitePx);
  const hits = sitePx.map((p, j) => {
    const also = samePlaceLine(onSpot[j].map((i) => data.sites[i].label));
    return {
      x: p.x - HOVER_R,
      y: p.y - HOVER_R,
      w: 2 * HOVER_R,
      h: 2 * HOVER_R,
      html:
        `<b data-notr>${esc(data.sites[j].label)}</b><br>${esc(data.axisNames[0])}: ${esc(fmt(data.x[j], 3))}<br>${esc(data.axisNames[1])}: ${esc(fmt(data.y[j], 3))}` +
        (also ? `<br>${esc(also)}` : ''),
    };
  });
  const hitMarks = sitePx.map((p, j) => el('circle', { class: 'hit', 'data-i': String(j), cx: p.x, cy: p.y, r: HOVER_R }));
  if (hover) {
    let shown = 0;
    for (const p of taxonPts) {
      if (shown >= TAXA_HOVER_MAX) break;
      if (!inside(p.x, p.y)) continue;
      shown++;
      hitMarks.unshift(el('circle', { class: 'hit', 'data-i': String(hits.length), cx: p.x, cy: p.y, r: TAXON_HOVER_R }));
      hits.push({ x: p.x - TAXON_HOVER_R, y: p.y - TAXON_HOVER_R, w: 2 * TAXON_HOVER_R, h: 2 * TAXON_HOVER_R, html: `<i data-notr>${esc(p.t.name)}</i>` });
    }
  }
  out.push(hitMarks.join(''));

  const dropped = leftOut(placed, codes);
  const height = H + (dropped ? NOTE_H : 0);
  if (dropped) out.push(text({ class: 't-foot', x: left, y: H + 10 }, leftOutNote(dropped, fmt, hover)));
  const svg = svgRoot(W, height, data.aria, out.join(''));
  return { svg, hits, width: W, height, u, origin: [ox, oy], tips: tipsData.map(([a, b]) => [xOf(a), yOf(b)]), leftOut: dropped };
}

const SM = { left: 58, right: 18, top: 14, bottom: 50 };

// The Shepard diagram: each pair's distance in the configuration against
// its dissimilarity, and the monotone fit as a step line. sh: { diss, dist,
// fit } in the order of the dissimilarities (nmds.js shepard).
export function shepardSvg(W, sh, fmt, { stress, name }) {
  const H = Math.round(Math.max(260, Math.min(380, 0.6 * W)));
  const plot = plotBox(W, H, SM);
  const { left, right, top, base } = plot;
  const m = sh.diss.length;
  let dx0 = Infinity;
  let dx1 = -Infinity;
  let dy1 = 0;
  for (let q = 0; q < m; q++) {
    dx0 = Math.min(dx0, sh.diss[q]);
    dx1 = Math.max(dx1, sh.diss[q]);
    dy1 = Math.max(dy1, sh.dist[q], sh.fit[q]);
  }
  if (!(m > 0)) {
    dx0 = 0;
    dx1 = 1;
  }
  const ax = niceAxisFit(Math.max(0, dx0 - 0.05 * (dx1 - dx0 || 1)), dx1 + 0.02 * (dx1 - dx0 || 1));
  const ay = niceAxisFit(0, dy1 * 1.04 || 1);
  const xOf = linear([ax.lo, ax.hi], [left, right]);
  const yOf = linear([ay.lo, ay.hi], [base, top]);
  const out = [];
  const xAxis = axisSvg({ side: 'bottom', scale: xOf, ticks: axisTicks(ax), label: (v) => fmt(v, stepDec(ax.step)), at: base + 17, across: [top, base] });
  const yAxis = axisSvg({ side: 'left', scale: yOf, ticks: axisTicks(ay), label: (v) => fmt(v, stepDec(ay.step)), at: left - 8, across: [left, right] });
  out.push(el('g', { class: 'g-grid' }, xAxis.grid + yAxis.grid), boxEdges(plot), xAxis.ticks + yAxis.ticks);
  out.push(axisTitles(plot, `Disimilitud observada (${name})`, 'Distancia en la ordenación'));
  // Points: one small square per pair, drawn as one path.
  let d = '';
  for (let q = 0; q < m; q++) d += `M${px(xOf(sh.diss[q]) - 1.5)} ${px(yOf(sh.dist[q]) - 1.5)}h3v3h-3z`;
  out.push(el('path', { class: 'sh-pt', d }));
  // The fit as a step line through the pairs in order.
  let f = '';
  for (let q = 0; q < m; q++) f += `${q ? 'L' : 'M'}${px(xOf(sh.diss[q]))} ${px(yOf(sh.fit[q]))}`;
  if (f) out.push(el('path', { class: 'fit', d: f }));
  out.push(text({ class: 't-foot', x: right, y: top + 14, 'text-anchor': 'end' }, `Estrés 1 = ${fmt(stress, 4)}`));
  return { svg: svgRoot(W, H, 'Diagrama de Shepard del NMDS', out.join('')), hits: [], width: W, height: H };
}
