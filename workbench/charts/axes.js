// Axes shared by the charts: the linear scale, the nice value axis with its
// ticks and grid, and the site (category) axis.
import { px, text, line } from './svg.js';
import { fitText } from './measure.js';

// What a chart draws: a finite number. Text, null and NaN are missing values,
// as they are for the statistics drawn beside the charts.
export { isNum as finite } from '../frame/numeric.js';

// The linear map of domain [d0, d1] onto range [r0, r1] (either may run
// downwards, as a y axis does). A domain of no width maps everything to r0.
export function linear([d0, d1], [r0, r1]) {
  const span = d1 - d0;
  const scale = (v) => (span ? r0 + ((v - d0) / span) * (r1 - r0) : r0);
  scale.domain = [d0, d1];
  scale.range = [r0, r1];
  return scale;
}

// The tick values of a nice axis, lo to hi.
export const axisTicks = (ax) => Array.from({ length: ax.n + 1 }, (_, k) => ax.lo + k * ax.step);

// Tick labels and grid lines of one axis.
// side: 'left' (labels right-aligned at x = at), 'right' (labels starting at
// x = at) or 'bottom' (labels centred at y = at); scale: value → pixel along
// the axis; ticks: the values; label(v): the tick text (its baseline 4 px
// under the tick on a vertical axis); across: [from, to], the extent of the
// grid lines across the plot, or nothing for no grid; skip: how many of the
// first ticks get no grid line (the base line stands there).
// Gives { grid, ticks }: the lines (for the chart's g-grid group) and the
// labels, each as SVG text.
export function axisSvg({ side, scale, ticks, label, at, across = null, skip = 0 }) {
  let grid = '';
  let labels = '';
  ticks.forEach((v, k) => {
    const p = scale(v);
    if (across && k >= skip) {
      grid += side === 'bottom' ? line(null, p, across[0], p, across[1]) : line(null, across[0], p, across[1], p);
    }
    const a =
      side === 'bottom'
        ? { class: 't-tick', x: p, y: at, 'text-anchor': 'middle' }
        : side === 'left'
          ? { class: 't-tick', x: at, y: p + 4, 'text-anchor': 'end' }
          : { class: 't-tick', x: at, y: p + 4 };
    labels += text(a, label(v));
  });
  return { grid, ticks: labels };
}

// A value axis with round ticks: { lo, hi, step, n } with hi = lo + n·step,
// covering min..max in n steps.
export function niceAxis(min, max, n = 5) {
  if (!Number.isFinite(min) || !Number.isFinite(max)) {
    min = 0;
    max = 1;
  }
  if (max - min < 1e-9) {
    // One value only: open a window of 10 % around it (±1 around zero).
    const d = Math.abs(min) * 0.1 || 1;
    min -= d;
    max += d;
    if (min < 0 && max - 2 * d >= 0) min = 0;
  }
  const raw = (max - min) / n;
  const mag = Math.pow(10, Math.floor(Math.log10(raw)));
  for (let e = 0; e <= 3; e++) {
    for (const s of [1, 2, 2.5, 5]) {
      const step = s * mag * Math.pow(10, e);
      if (step < 0.999 * raw) continue;
      const lo = Math.floor(min / step + 1e-9) * step;
      if (lo + n * step >= max - 1e-9) return { lo, hi: lo + n * step, step, n };
    }
  }
  return { lo: min, hi: max, step: (max - min) / n, n };
}

// The nice axis of 4, 5 or 6 steps that wastes least room.
export function niceAxisFit(min, max) {
  let best = null;
  for (const n of [4, 5, 6]) {
    const ax = niceAxis(min, max, n);
    if (!best || ax.hi - ax.lo < best.hi - best.lo - 1e-9) best = ax;
  }
  return best;
}

// Decimals that tick labels of this step need (0 to 4).
export function stepDec(step) {
  for (let d = 0; d < 4; d++) {
    const x = step * Math.pow(10, d);
    if (Math.abs(x - Math.round(x)) < 1e-6) return d;
  }
  return 4;
}

// Looks of the site axis per chart kind: minimum band for unrotated labels,
// how far below the plot unrotated labels sit, the bottom margin rotated
// labels need, and the most that margin grows to.
const SITE_AXIS = {
  line: { minBand: (L) => Math.max(46, 7 * L + 8), below: 16, rotBottom: (L) => Math.min(130, 30 + 5.2 * L), cap: 130 },
  bars: { minBand: (L) => 7 * L + 8, below: 15, rotBottom: (L) => Math.min(120, 26 + 5.2 * L), cap: 120 },
};

// Turned site codes (11 px): ink above and below the baseline, and the room
// across the baselines each label needs; SIN45 is sin 45° = cos 45°.
const ASCENT = 8;
const DESCENT = 3;
const LINE = 14;
const SIN45 = Math.SQRT1_2;

// Layout of the site axis: one band per site in the order given.
// opts: { left, right, bottom (the chart's usual bottom margin), kind: 'line' | 'bars' }.
// Gives { pw, band, centres, L, rotate, bottom, below, every, labels }:
// bottom is the usual margin, grown when the labels are turned; `below` is
// the distance from the plot's bottom to the labels' anchors.
//
// Turned labels are thinned and cut so that they stay readable and inside
// the drawing: only every `every`-th site is labelled when the bands are too
// narrow for one label each (the rest are named by the hover), and a label
// that would reach past the bottom margin's cap or the left edge is cut with
// an ellipsis. labels: [{ i, text, cut }], the labels written.
export function siteAxis(W, sites, { left, right, bottom, kind = 'line' }) {
  const look = SITE_AXIS[kind];
  const n = sites.length;
  const pw = W - left - right;
  const band = n > 0 ? pw / n : pw;
  const centres = sites.map((_, i) => left + band * (i + 0.5));
  const codes = sites.map((s) => String(s.code ?? ''));
  const L = codes.reduce((m, c) => Math.max(m, [...c].length), 0);
  const rotate = n > 0 && band < look.minBand(L);
  if (!rotate) {
    const labels = codes.map((code, i) => ({ i, text: code, cut: false }));
    return { pw, band, centres, L, rotate, bottom, below: look.below, every: 1, labels };
  }
  const every = Math.max(1, Math.ceil(LINE / (band * SIN45)));
  // Turned about a point 4 px right of and 4 px above its anchor, a label
  // w px long reaches 0.71·(w + ASCENT) left of that point and
  // 0.71·(w + DESCENT + 8) − 4 below its anchor.
  const maxW = (look.cap - 1 - look.below + 4) / SIN45 - DESCENT - 8;
  const labels = [];
  for (let i = 0; i < n; i += every) {
    const room = Math.min(maxW, (centres[i] + 3) / SIN45 - ASCENT);
    labels.push({ i, ...fitText(codes[i], room, 't-x') });
  }
  const shown = labels.reduce((m, l) => Math.max(m, [...l.text].length), 0);
  return {
    pw, band, centres, L, rotate, every, labels,
    bottom: Math.max(bottom, look.rotBottom(shown)),
    below: look.below,
  };
}

// The plot box of a drawing W wide and H high with the margins
// { left, right, top, bottom }: its edges (base is the bottom edge, where
// the bars stand) and its width pw and height ph.
export function plotBox(W, H, { left, right, top, bottom }) {
  const r = W - right;
  const base = H - bottom;
  return { left, right: r, top, base, pw: r - left, ph: base - top };
}

// The plot box of a chart with one band per site under it (see siteAxis):
// the box, its bottom margin grown for turned labels, and the axis as sx.
export function sitePlotBox(W, H, sites, margins, kind) {
  const sx = siteAxis(W, sites, { left: margins.left, right: margins.right, bottom: margins.bottom, kind });
  return { ...plotBox(W, H, { ...margins, bottom: sx.bottom }), sx };
}

// The left and bottom edges of an x–y plot box, as base lines.
export const boxEdges = (b) => line('g-base', b.left, b.top, b.left, b.base) + line('g-base', b.left, b.base, b.right, b.base);

// The axis titles of an x–y plot box: the x title centred under the tick
// labels, the y title turned and centred beside them.
export function axisTitles(b, xTitle, yTitle) {
  const cy = b.top + b.ph / 2;
  return (
    text({ class: 't-ax', x: b.left + b.pw / 2, y: b.base + 38, 'text-anchor': 'middle' }, xTitle) +
    text({ class: 't-ax', x: 15, y: cy, 'text-anchor': 'middle', transform: `rotate(-90 15 ${px(cy)})` }, yTitle)
  );
}
