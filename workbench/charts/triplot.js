// The triplot of a constrained ordination: sites as points with their
// codes, taxa as faint marks (the farthest from the centre named), and the
// explanatory variables as arrows, on the first two axes at one scale for
// both (distances in an ordination are only readable at equal scales).
import { siteLabel } from '../frame/text.js';
import { plotBox, axisTitles } from './axes.js';
import { placeLabels, leftOut, leftOutNote, NOTE_H } from './labels.js';
import { fitText } from './measure.js';
import { el, text, svgRoot, esc } from './svg.js';
import { drawArrows, equalScaleFrame } from './biplot.js';
import { drawInto } from './hover.js';
import { groupLook, marker, legendSvg } from './palette.js';

const M = { left: 58, right: 22, top: 16, bottom: 50 };
const HOVER_R = 12;
const CODE_MAX = 16;
// The taxa named on the plot: the farthest from the centre, at most this many.
export const TAXA_NAMED = 8;

// d: { sites: [{ site, x, y }], taxa: [{ name, x, y }], arrows: [{ sym, label, x, y }],
// titles: [x axis, y axis], label (what the picture shows), groups (or
// null): { name, levels, of: [a level index per site, −1 for none] }, whose
// levels colour and shape the sites, named in a legend under the plot }.
// Arrows are in
// their own units: scaled so that the longest reaches 90 % of the farthest
// site. Gives { svg, hits, width, height }.
export function triplotSvg(W, d, fmt, { hover = false } = {}) {
  const H = Math.round(Math.max(340, Math.min(560, 0.8 * W)));
  const plot = plotBox(W, H, M);
  const { left, base } = plot;
  const far = Math.max(1e-9, ...d.sites.map((s) => Math.hypot(s.x, s.y)));
  const longest = Math.max(1e-9, ...d.arrows.map((a) => Math.hypot(a.x, a.y)));
  const k = d.arrows.length ? (0.9 * far) / longest : 1;
  const tips = d.arrows.map((a) => [k * a.x, k * a.y]);
  const every = [[0, 0], ...d.sites.map((s) => [s.x, s.y]), ...d.taxa.map((t) => [t.x, t.y]), ...tips];
  const { xOf, yOf, ox, oy, svg: frame } = equalScaleFrame(plot, every, fmt, 1.15);
  const out = [frame];
  out.push(axisTitles(plot, d.titles[0], d.titles[1]));

  // Taxa: faint crosses; the farthest few named in faint type.
  const tx = d.taxa.map((t) => ({ t, x: xOf(t.x), y: yOf(t.y), far: Math.hypot(t.x, t.y) }));
  out.push(tx.map((q) => el('path', { class: 'mk-tax', d: `M${q.x - 3} ${q.y}h6M${q.x} ${q.y - 3}v6` })).join(''));
  const named = tx.map((q, i) => [q.far, i]).sort((a, b) => b[0] - a[0]).slice(0, TAXA_NAMED).map((x) => x[1]);

  const pts = d.sites.map((s) => ({ s, x: xOf(s.x), y: yOf(s.y) }));
  const lookOf = (i) => (d.groups && d.groups.of[i] >= 0 ? groupLook(d.groups.of[i]) : null);
  out.push(pts.map((q, i) => {
    const look = lookOf(i);
    return look ? marker(look, q.x, q.y, 5) : el('circle', { class: 'mk1', cx: q.x, cy: q.y, r: 5 });
  }).join(''));
  const { shapes, labelTexts, labelBoxes, arrowParts } = drawArrows(d.arrows, tips, xOf, yOf, ox, oy);
  out.push(shapes.join(''), labelTexts.join(''));

  const codes = pts.map((q) => fitText(String(q.s.site?.code ?? ''), CODE_MAX * 6.6, 't-pt').text);
  const box = { x0: left + 2, y0: 0, x1: W - 2, y1: base - 2 };
  const placed = placeLabels(pts.map((q, j) => ({ x: q.x, y: q.y, text: codes[j] })), box, [...labelBoxes, ...arrowParts], { drop: true });
  out.push(placed.map((l, j) => (l ? text({ class: 't-pt', x: l.x, y: l.y, 'text-anchor': l.anchor, 'data-notr': '' }, codes[j]) : '')).join(''));
  const taxNames = named.map((i) => fitText(tx[i].t.name, 140, 't-tax').text);
  const taxPlaced = placeLabels(named.map((i, j) => ({ x: tx[i].x, y: tx[i].y, text: taxNames[j] })), box, [...labelBoxes, ...arrowParts, ...placed.filter(Boolean).map((l) => l.box).filter(Boolean)], { drop: true });
  out.push(taxPlaced.map((l, j) => (l ? text({ class: 't-tax', x: l.x, y: l.y, 'text-anchor': l.anchor, 'data-notr': '' }, taxNames[j]) : '')).join(''));

  const hits = [
    ...pts.map((q) => ({ x: q.x - HOVER_R, y: q.y - HOVER_R, w: 2 * HOVER_R, h: 2 * HOVER_R, html: `<b>${esc(siteLabel(q.s.site || {}))}</b><br>${esc(fmt(q.s.x, 3))} · ${esc(fmt(q.s.y, 3))}` })),
    ...tx.map((q) => ({ x: q.x - 5, y: q.y - 5, w: 10, h: 10, html: `<i>${esc(q.t.name)}</i>` })),
  ];
  if (hover) out.push(hits.map((h, j) => el('rect', { class: 'hit', 'data-i': String(j), x: h.x, y: h.y, width: h.w, height: h.h })).join(''));
  const dropped = leftOut(placed, codes);
  let height = H + (dropped ? NOTE_H : 0);
  if (dropped) out.push(text({ class: 't-foot', x: left, y: H + 10 }, leftOutNote(dropped, fmt, hover)));
  if (d.groups) {
    const legend = legendSvg({ x: left, y: height + 12, W: W - left - 8, title: d.groups.name, levels: d.groups.levels });
    out.push(legend.svg);
    height += legend.height + 12;
  }
  return { svg: svgRoot(W, height, d.label, out.join('')), hits, width: W, height, k };
}

// Draws the triplot into its host at its width, with the hover.
export function triplot(host, d, app, width = host.clientWidth) {
  return drawInto(host, triplotSvg(Math.max(300, width || 600), d, app.fmt, { hover: true }), app);
}
