// The three charts of tab 5 as SVG text: the length–weight scatter of one
// species on logarithmic axes, the bars of Fulton's K per site, and the
// length histogram of one panel. Pure: they take numbers and a number
// formatter and give the drawing.
import { niceAxisFit, stepDec, plotBox, sitePlotBox, boxEdges, axisTitles, linear, axisTicks, axisSvg } from '../charts/axes.js';
import { px, el, text, line, svgRoot, roundedBar, siteCodes } from '../charts/svg.js';
import { logTicks, tickDecimals, aDecimals, classEdges } from './lw.js';

// ---- length–weight on logarithmic axes

export const SCATTER_H = 300;
const SM = { left: 58, right: 18, top: 16, bottom: 46 };
// Tick labels closer than this (px) to the one before are left out.
const TICK_GAP = 26;

// The log10 range of a list of values above 0, widened by 6 % of its span
// on each side, or to 0.1 decade around it when all are equal.
export function logRange(values) {
  let lo = Infinity;
  let hi = -Infinity;
  for (const v of values) {
    const l = Math.log10(v);
    if (l < lo) lo = l;
    if (l > hi) hi = l;
  }
  const span = hi - lo;
  if (!(span > 1e-12)) return [lo - 0.05, hi + 0.05];
  return [lo - 0.06 * span, hi + 0.06 * span];
}

// The label of the equation: "W = {a} · L^{b} · r² = {r²} · n = {n}".
export const lwEquation = (fit, fmt) =>
  `W = ${fmt(fit.a, aDecimals(fit.a))} · L^${fmt(fit.b, 3)} · r² = ${fmt(fit.r2, 3)} · n = ${fit.n}`;

// One logarithmic axis: grid lines and labels at 1, 2 and 5 times the
// powers of ten inside [lo, hi] (log10 values), each label with the
// decimals it needs.
function logAxis(side, lo, hi, scale, fmt, at, across) {
  let grid = '';
  let labels = '';
  let last = null;
  for (const v of logTicks(10 ** lo, 10 ** hi)) {
    const p = scale(Math.log10(v));
    grid += side === 'bottom' ? line(null, p, across[0], p, across[1]) : line(null, across[0], p, across[1], p);
    if (last !== null && Math.abs(p - last) < TICK_GAP) continue;
    last = p;
    const a = side === 'bottom' ? { class: 't-tick', x: p, y: at, 'text-anchor': 'middle' } : { class: 't-tick', x: at, y: p + 4, 'text-anchor': 'end' };
    labels += text(a, fmt(v, tickDecimals(v)));
  }
  return { grid, labels };
}

// W: width; fish: [{ Lcm, W }] (those with both values); fit: the fitted
// relation of lwFit; fmt(v, d): the number formatter.
export function lwScatterSvg(W, fish, fit, fmt) {
  const H = SCATTER_H;
  const box = plotBox(W, H, SM);
  const { left, right, top, base } = box;
  const [x0, x1] = logRange(fish.map((f) => f.Lcm));
  const [y0, y1] = logRange(fish.map((f) => f.W));
  const xOf = linear([x0, x1], [left, right]);
  const yOf = linear([y0, y1], [base, top]);
  const out = [];
  const xa = logAxis('bottom', x0, x1, xOf, fmt, base + 17, [top, base]);
  const ya = logAxis('left', y0, y1, yOf, fmt, left - 8, [left, right]);
  out.push(el('g', { class: 'g-grid' }, xa.grid + ya.grid));
  out.push(boxEdges(box));
  out.push(xa.labels + ya.labels);
  out.push(axisTitles(box, 'Longitud (cm, escala log)', 'Peso (g, escala log)'));
  // The fish, translucent, then the curve over them.
  let dots = '';
  for (const f of fish) dots += `<circle cx="${px(xOf(Math.log10(f.Lcm)))}" cy="${px(yOf(Math.log10(f.W)))}" r="3.5"/>`;
  out.push(el('g', { class: 'mk1', 'fill-opacity': '0.45', 'stroke-width': '0.5' }, dots));
  const lx0 = Math.log10(fit.lmin);
  const lx1 = Math.log10(fit.lmax);
  out.push(line('fit', xOf(lx0), yOf(fit.loga + fit.b * lx0), xOf(lx1), yOf(fit.loga + fit.b * lx1)));
  out.push(text({ class: 't-foot', x: right - 4, y: top + 14, 'text-anchor': 'end', 'data-notr': '' }, lwEquation(fit, fmt)));
  return svgRoot(W, H, 'Relación longitud–peso', out.join(''));
}

// ---- Fulton's K per site

export const KBARS_H = 260;

// W: width; cond: condOf's record of one species; fmt: the number formatter.
// Gives null when no effort site has K values.
export function kBarsSvg(W, cond, fmt) {
  const bars = cond.sites.filter((s) => s.K.n > 0);
  if (bars.length === 0) return null;
  const sites = bars.map((b) => b.site);
  const M = { left: 44, right: 12, top: 22, bottom: 34 };
  const { sx, left, right, top, base } = sitePlotBox(W, KBARS_H, sites, M, 'bars');
  let max = 0;
  for (const b of bars) max = Math.max(max, b.K.mean + (b.K.sd || 0));
  const ax = niceAxisFit(0, 1.1 * max || 1);
  const yOf = linear([ax.lo, ax.hi], [base, top]);
  const out = [];
  const yAxis = axisSvg({ side: 'left', scale: yOf, ticks: axisTicks(ax), label: (v) => fmt(v, stepDec(ax.step)), at: left - 6, across: [left, right], skip: 1 });
  out.push(el('g', { class: 'g-grid' }, yAxis.grid), line('g-base', left, base, right, base), yAxis.ticks);
  const bw = Math.min(46, 0.62 * sx.band);
  const cap = Math.min(8, bw / 3);
  bars.forEach((b, i) => {
    const cx = sx.centres[i];
    const { mean, sd, n } = b.K;
    const yv = yOf(mean);
    const bar = roundedBar(cx - bw / 2, bw, base, yv);
    if (bar) out.push(el('path', { class: 'bar1', 'fill-opacity': '0.8', d: bar }));
    let topY = yv;
    if (sd !== null && sd > 0) {
      const hi = yOf(mean + sd);
      const lo = yOf(Math.max(0, mean - sd));
      out.push(line('fit', cx, lo, cx, hi), line('fit', cx - cap, hi, cx + cap, hi), line('fit', cx - cap, lo, cx + cap, lo));
      topY = hi;
    }
    out.push(text({ class: 't-bar', x: cx, y: topY - 5, 'text-anchor': 'middle' }, `${fmt(mean, 2)} (${n})`));
  });
  const all = cond.all.K.mean;
  out.push(line('zero', left, yOf(all), right, yOf(all)));
  out.push(siteCodes(sites, sx, base));
  return svgRoot(W, KBARS_H, 'K de Fulton por sitio', out.join(''));
}

// ---- length histogram of one panel

export const HIST_H = 190;
// Class edges under the axis are at least this far apart (px).
const EDGE_GAP = 48;

// Which class edges (0 to k) get a label: every step-th, step the least that
// keeps labels EDGE_GAP apart.
export function edgeStep(k, pxPerClass) {
  return Math.max(1, Math.ceil(EDGE_GAP / Math.max(pxPerClass, 1e-9)));
}

// W: width; bins: histBins' classes; counts: the panel's class counts;
// top: the vertical scale shared by the species' panels; lu: the length
// unit; maturity: the size at first maturity or null.
export function histSvg(W, bins, counts, top, lu, maturity, fmt) {
  const M = { left: 34, right: 12, top: 12, bottom: 34 };
  const { left, right, top: plotTop, base, pw } = plotBox(W, HIST_H, M);
  const x0 = bins.start;
  const x1 = bins.start + bins.k * bins.w;
  const xOf = linear([x0, x1], [left, right]);
  const ax = niceAxisFit(0, Math.max(1, top));
  const yOf = linear([ax.lo, ax.hi], [base, plotTop]);
  const out = [];
  // Counts are whole: only whole ticks are written.
  const ticks = axisTicks(ax).filter((v) => Math.abs(v - Math.round(v)) < 1e-9);
  const yAxis = axisSvg({ side: 'left', scale: yOf, ticks, label: (v) => fmt(v, 0), at: left - 6, across: [left, right], skip: 1 });
  out.push(el('g', { class: 'g-grid' }, yAxis.grid), line('g-base', left, base, right, base), yAxis.ticks);
  const cw = pw / bins.k;
  const gap = Math.min(1.5, cw / 6);
  counts.forEach((c, i) => {
    if (c === 0) return;
    const [a] = classEdges(bins, i);
    const path = roundedBar(xOf(a) + gap, cw - 2 * gap, base, yOf(c));
    if (path) out.push(el('path', { class: 'bar1', d: path }));
  });
  const step = edgeStep(bins.k, cw);
  for (let i = 0; i <= bins.k; i += step) {
    const v = bins.start + i * bins.w;
    out.push(text({ class: 't-tick', x: xOf(v), y: base + 15, 'text-anchor': 'middle' }, fmt(v, 0)));
  }
  out.push(text({ class: 't-tick', x: right, y: HIST_H - 4, 'text-anchor': 'end', 'data-notr': '' }, lu));
  if (maturity !== null && maturity >= x0 && maturity <= x1) {
    const mx = xOf(maturity);
    out.push(line('zero', mx, plotTop, mx, base), text({ class: 't-tick', x: mx + 3, y: plotTop + 9 }, 'madurez'));
  }
  return svgRoot(W, HIST_H, 'Histograma de tallas', out.join(''));
}
