// Curves against a numeric x axis: several series, each a polyline with an
// optional band (lo … hi) and an optional dashed part (the extrapolation
// beyond a sample), a label at each curve's end, and an optional vertical
// mark with its text (a common sample size). The rarefaction curves, the
// Hill-number curves and the diversity profiles are drawn with it.
import { niceAxis, stepDec, plotBox, linear, axisTicks, axisSvg, boxEdges, axisTitles, finite } from './axes.js';
import { px, el, text, line, svgRoot, esc } from './svg.js';
import { placeLabels, leftOutNote, NOTE_H } from './labels.js';
import { drawInto } from './hover.js';

// The colours of the series when the caller gives none, in turn.
export const CURVE_COLOURS = ['#2a78d6', '#c62828', '#2e964a', '#eb6834', '#7b4fb8', '#0f8a8a', '#a0522d', '#d6338a', '#5b6b2f', '#4a5a78'];
const NO_VALUES = 'No hay valores para dibujar.';
const H = 320;
const M = { left: 56, right: 96, top: 18, bottom: 52 };

// { W, series, colours?, xTitle, yTitle, mark?, fmt, xTicks?, yFrom0? } → { svg, hits }.
// series: [{ label, x: [], y: [], lo?: [], hi?: [], dashFrom?: index }]
//   the points in x order; from dashFrom on the line is dashed.
// colours: one colour per series (a plain array, e.g. by site group);
//   CURVE_COLOURS in turn where it gives none.
// mark: { x, text }: a vertical line across the plot, its text at the top.
// xTicks: [{ at, text }] to label the x axis at those positions instead of
//   a numeric axis (the profile's orders, drawn evenly spaced).
// hover: false leaves out the hover areas (a picture for the workbook).
// Above MAX_LABELS curves no label is placed (the search would cost more
// than the crowd of names can show); the note under the plot counts them.
export const MAX_LABELS = 80;
export function curvesSvg({ W, series, colours = [], xTitle, yTitle, mark = null, fmt, xTicks = null, yFrom0 = true, hover = true }) {
  const xs = [];
  const ys = [];
  for (const s of series) {
    s.x.forEach((x, i) => {
      if (finite(x) && finite(s.y[i])) {
        xs.push(x);
        ys.push(s.y[i]);
        if (s.hi && finite(s.hi[i])) ys.push(s.hi[i]);
        if (s.lo && finite(s.lo[i])) ys.push(s.lo[i]);
      }
    });
  }
  if (!xs.length) return null;
  const xMin = xTicks ? Math.min(...xTicks.map((t) => t.at)) : 0;
  const xMax = xTicks ? Math.max(...xTicks.map((t) => t.at)) : Math.max(...xs);
  const yMax = Math.max(...ys);
  const yMin = yFrom0 ? 0 : Math.min(...ys);
  const axX = xTicks ? null : niceAxis(xMin, xMax, 5);
  const axY = niceAxis(yMin, yMax, 5);
  const box = plotBox(W, H, M);
  const sx = linear(axX ? [axX.lo, axX.hi] : [xMin, xMax], [box.left, box.right]);
  const sy = linear([axY.lo, axY.hi], [box.base, box.top]);
  const out = [];
  const yAxis = axisSvg({ side: 'left', scale: sy, ticks: axisTicks(axY), label: (v) => fmt(v, stepDec(axY.step)), at: box.left - 8, across: [box.left, box.right], skip: 1 });
  const xAxis = axX
    ? axisSvg({ side: 'bottom', scale: sx, ticks: axisTicks(axX), label: (v) => fmt(v, stepDec(axX.step)), at: box.base + 16 })
    : { grid: '', ticks: xTicks.map((t) => text({ class: 't-tick', x: sx(t.at), y: box.base + 16, 'text-anchor': 'middle' }, t.text)).join('') };
  out.push(el('g', { class: 'g-grid' }, yAxis.grid), boxEdges(box), yAxis.ticks, xAxis.ticks, axisTitles(box, xTitle, yTitle));
  if (mark && finite(mark.x)) {
    const x = sx(mark.x);
    out.push(line('zero', x, box.top, x, box.base), text({ class: 't-tick', x: x + 4, y: box.top + 10 }, mark.text));
  }
  const colourOf = (i) => colours[i] || CURVE_COLOURS[i % CURVE_COLOURS.length];
  const pt = (s, i, v) => `${px(sx(s.x[i]))},${px(sy(v))}`;
  const ends = [];
  series.forEach((s, k) => {
    const c = colourOf(k);
    const idx = s.x.map((_, i) => i).filter((i) => finite(s.x[i]) && finite(s.y[i]));
    if (!idx.length) return;
    if (s.lo && s.hi) {
      const band = idx.filter((i) => finite(s.lo[i]) && finite(s.hi[i]));
      if (band.length > 1) {
        const up = band.map((i) => pt(s, i, s.hi[i]));
        const down = band.map((i) => pt(s, i, s.lo[i])).reverse();
        out.push(el('polygon', { points: up.concat(down).join(' '), fill: c, 'fill-opacity': '0.15', stroke: 'none' }));
      }
    }
    const cut = s.dashFrom ?? Infinity;
    const solid = idx.filter((i) => i <= cut);
    const dashed = idx.filter((i) => i >= cut);
    if (solid.length > 1) out.push(el('polyline', { points: solid.map((i) => pt(s, i, s.y[i])).join(' '), fill: 'none', stroke: c, 'stroke-width': 1.6 }));
    if (dashed.length > 1) out.push(el('polyline', { points: dashed.map((i) => pt(s, i, s.y[i])).join(' '), fill: 'none', stroke: c, 'stroke-width': 1.6, 'stroke-dasharray': '5 3' }));
    if (solid.length === 1 && dashed.length <= 1) out.push(el('circle', { cx: sx(s.x[idx[0]]), cy: sy(s.y[idx[0]]), r: 3, fill: c }));
    const last = idx[idx.length - 1];
    ends.push({ k, x: sx(s.x[last]), y: sy(s.y[last]), text: s.label, c, v: s.y[last], at: s.x[last] });
  });
  // Labels at the curves' ends, to the right where there is room; those
  // that find no free spot are left out and counted under the plot.
  const placed = ends.length <= MAX_LABELS ? placeLabels(ends, { x0: box.left, y0: 0, x1: W, y1: box.base }, [], { drop: true }) : ends.map(() => null);
  let missing = 0;
  placed.forEach((p, i) => {
    const e = ends[i];
    // A crowd of curves ends without its dots too: they would only blot.
    if (ends.length <= MAX_LABELS) out.push(el('circle', { cx: e.x, cy: e.y, r: 2.5, fill: e.c }));
    if (!p) {
      missing++;
      return;
    }
    out.push(el('text', { class: 't-pt', x: p.x, y: p.y, 'text-anchor': p.anchor, fill: e.c }, esc(e.text)));
  });
  let Hh = H;
  if (missing) {
    Hh += NOTE_H;
    out.push(text({ class: 't-tick', x: box.left, y: H + 10 }, leftOutNote(missing, fmt, hover)));
  }
  const hits = hover ? ends.map((e) => ({ x: e.x - 6, y: e.y - 6, w: 12, h: 12, html: `<b>${esc(e.text)}</b><br>${esc(fmt(e.at, 0))} · ${esc(fmt(e.v, 2))}` })) : [];
  out.push(hits.map((h, i) => el('rect', { class: 'hit', 'data-i': String(i), x: h.x, y: h.y, width: h.w, height: h.h })).join(''));
  return { svg: svgRoot(W, Hh, `${yTitle} · ${xTitle}`, out.join('')), hits };
}

// Draws the curves into their host at its width and wires the hover.
export function curvesChart(host, opts, app, width = host.clientWidth) {
  const W = Math.max(320, width || 640);
  const d = curvesSvg({ ...opts, W, fmt: app.fmt });
  if (!d) return drawInto(host, `<p class="empty">${esc(NO_VALUES)}</p>`, app);
  return drawInto(host, d, app);
}
