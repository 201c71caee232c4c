// Scatter plot of two site variables with the least-squares line, its 95 %
// confidence band and Pearson's r: one point per site that has both values.
import { siteLabel } from '../frame/text.js';
import { regression, equation, fmtP } from '../stats/stats.js';
import { niceAxisFit, stepDec, plotBox, boxEdges, axisTitles, linear, axisTicks, axisSvg, finite } from './axes.js';
import { placeLabels, leftOut, leftOutNote, NOTE_H, samePlace, samePlaceLine } from './labels.js';
import { fitText } from './measure.js';
import { px, el, text, line, svgRoot, esc } from './svg.js';
import { drawInto } from './hover.js';

const M = { left: 58, right: 18, top: 14 };
// Width of a character of the foot texts, for deciding whether they share a line.
const FOOT_CHAR_W = 6.9;
// Points of the band's edges, from the smallest to the largest x.
const BAND_STEPS = 48;
const HOVER_R = 13;
const MINUS = '−';
// Site codes longer than this many characters are cut (the hover names the site).
const CODE_MAX = 16;

const chars = (s) => [...String(s)].length;

// Padding around a data range: 6 % of it, or 10 % of the largest value when
// the range is empty, or 1 when that is 0 too.
const pad = (lo, hi) => (hi - lo) * 0.06 || Math.abs(hi) * 0.1 || 1;

// Nice axis over lo..hi with its padding; values that are all ≥ 0 keep the
// axis from going below 0.
function paddedAxis(lo, hi) {
  const p = pad(lo, hi);
  return niceAxisFit(lo >= 0 ? Math.max(0, lo - p) : lo - p, hi + p);
}

// The texts under the plot: the equation (or the reason there is no line)
// and r with its p and n, split so that r can be written in bold.
export function footTexts(reg, xa, ya, fmt) {
  const eq = equation(reg, xa.sym, ya.sym, fmt);
  const r = reg.ok
    ? { before: 'r de Pearson = ', value: fmt(reg.r, 2), after: `   ·   p ${fmtP(reg.p, fmt)}   ·   n = ${reg.n}` }
    : { before: 'r de Pearson ', value: '—', after: `   ·   n = ${reg.n}` };
  return { eq, r, rText: r.before + r.value + r.after };
}

// (W, sites, X, Y, xa, ya, reg, fmt, opts) → { svg, hits, width, height,
// stacked, leftOut }. sites: [{ code, name }]; X, Y: values per site (null
// when missing); xa, ya: { label, sym, d } of the two variables; reg: the
// regression of Y on X (see regression in ../stats.js); fmt(v, d): the
// number formatter; opts.hover: the drawing is for the screen, where a
// point's hover names its site. stacked tells whether the equation and r sit
// on lines of their own; leftOut counts the codes left out, which a note
// under the plot tells.
export function scatterSvg(W, sites, X, Y, xa, ya, reg, fmt, { hover = false } = {}) {
  const foot = footTexts(reg, xa, ya, fmt);
  const stacked = FOOT_CHAR_W * (chars(foot.eq) + chars(foot.rText)) + 90 > W;
  const H = Math.round(Math.max(300, Math.min(390, 0.64 * W))) + (stacked ? 18 : 0);
  const box = plotBox(W, H, { ...M, bottom: stacked ? 104 : 86 });
  const { left, right, top, base } = box;

  const pts = [];
  sites.forEach((s, i) => {
    if (finite(X[i]) && finite(Y[i])) pts.push({ i, s, x: X[i], y: Y[i] });
  });

  // Data range; the band, when there is a line, widens the y range.
  const xs = pts.map((p) => p.x);
  const ys = pts.map((p) => p.y);
  const xMin = xs.length ? Math.min(...xs) : 0;
  const xMax = xs.length ? Math.max(...xs) : 0;
  let yMin = ys.length ? Math.min(...ys) : 0;
  let yMax = ys.length ? Math.max(...ys) : 0;
  const band = [];
  if (reg.ok) {
    for (let k = 0; k <= BAND_STEPS; k++) {
      const x = xMin + ((xMax - xMin) * k) / BAND_STEPS;
      const fit = reg.b0 + reg.b1 * x;
      const h = reg.ci(x);
      band.push({ x, hi: fit + h, lo: fit - h });
      yMin = Math.min(yMin, fit - h);
      yMax = Math.max(yMax, fit + h);
    }
  }
  const ax = paddedAxis(xMin, xMax);
  const ay = paddedAxis(yMin, yMax);
  const xOf = linear([ax.lo, ax.hi], [left, right]);
  const yOf = linear([ay.lo, ay.hi], [base, top]);
  const out = [];

  // Grid above and right of the base lines, ticks, axis titles.
  const dx = stepDec(ax.step);
  const dy = stepDec(ay.step);
  const xAxis = axisSvg({ side: 'bottom', scale: xOf, ticks: axisTicks(ax), label: (v) => fmt(v, dx), at: base + 17, across: [top, base], skip: 1 });
  const yAxis = axisSvg({ side: 'left', scale: yOf, ticks: axisTicks(ay), label: (v) => fmt(v, dy), at: left - 8, across: [left, right], skip: 1 });
  out.push(el('g', { class: 'g-grid' }, xAxis.grid + yAxis.grid));
  out.push(boxEdges(box));
  out.push(yAxis.ticks + xAxis.ticks);
  out.push(axisTitles(box, xa.label, ya.label));

  const fitLine = [];
  // The band as one closed shape (upper edge out, lower edge back), then the line.
  if (reg.ok) {
    const upper = band.map((b) => `${px(xOf(b.x))} ${px(yOf(b.hi))}`);
    const lower = band.map((b) => `${px(xOf(b.x))} ${px(yOf(b.lo))}`).reverse();
    out.push(el('path', { class: 'band', d: `M${upper.join('L')}L${lower.join('L')}Z` }));
    fitLine.push({ x1: xOf(xMin), y1: yOf(reg.b0 + reg.b1 * xMin), x2: xOf(xMax), y2: yOf(reg.b0 + reg.b1 * xMax) });
    out.push(line('fit', fitLine[0].x1, fitLine[0].y1, fitLine[0].x2, fitLine[0].y2));
  }

  // Points and their codes.
  const at = pts.map((p) => ({ ...p, cx: xOf(p.x), cy: yOf(p.y) }));
  out.push(at.map((p) => el('circle', { class: 'mk1', cx: p.cx, cy: p.cy, r: 5.5 })).join(''));
  // Codes keep clear of the fitted line; a code with no free spot is left
  // out (the hover names its site), a long one cut.
  const codes = at.map((p) => fitText(String(p.s.code ?? ''), CODE_MAX * 6.6, 't-pt').text);
  const labels = placeLabels(
    at.map((p, k) => ({ x: p.cx, y: p.cy, text: codes[k] })),
    { x0: left + 2, y0: 0, x1: W - 2, y1: base - 2 },
    fitLine,
    { drop: true },
  );
  out.push(
    labels
      .map((l, k) => (l ? text({ class: 't-pt', x: l.x, y: l.y, 'text-anchor': l.anchor }, codes[k]) : ''))
      .join(''),
  );

  // Foot: separator, the equation at the left, r at the right.
  const sepY = H - (stacked ? 54 : 32);
  out.push(line('g-sep', left, sepY, right, sepY));
  // The equation is symbols and numbers; a reason instead of it is a text.
  out.push(text({ class: 't-foot', x: left, y: H - (stacked ? 34 : 12), 'xml:space': 'preserve', 'data-notr': reg.ok ? '' : null }, foot.eq));
  out.push(
    el(
      'text',
      { class: 't-r', x: right, y: H - 12, 'text-anchor': 'end', 'xml:space': 'preserve' },
      esc(foot.r.before) + el('tspan', { class: 't-rv', 'data-notr': '' }, esc(foot.r.value)) + el('tspan', { 'data-notr': '' }, esc(foot.r.after)),
    ),
  );

  // Hover: a circle around each point; one over others names them too.
  const onSpot = samePlace(at.map((p) => ({ x: p.cx, y: p.cy })));
  const hits = at.map((p, k) => {
    let html =
      `<b>${esc(siteLabel(p.s))}</b>` +
      `<br>${esc(xa.label)}: ${esc(fmt(p.x, xa.d))}` +
      `<br>${esc(ya.label)}: ${esc(fmt(p.y, 3))}`;
    if (reg.ok) {
      const res = p.y - (reg.b0 + reg.b1 * p.x);
      const abs = fmt(Math.abs(res), 3);
      // A residual that rounds to zero is written with '+', never as −0.
      const sign = res < 0 && Math.round(Math.abs(res) * 1000) > 0 ? MINUS : '+';
      html += `<br>Residuo: ${sign}${esc(abs)}`;
    }
    const also = samePlaceLine(onSpot[k].map((j) => siteLabel(at[j].s)));
    if (also) html += `<br>${esc(also)}`;
    return { x: p.cx - HOVER_R, y: p.cy - HOVER_R, w: 2 * HOVER_R, h: 2 * HOVER_R, html };
  });
  out.push(at.map((p, k) => el('circle', { class: 'hit', 'data-i': String(k), cx: p.cx, cy: p.cy, r: HOVER_R })).join(''));

  const dropped = leftOut(labels, codes);
  const height = H + (dropped ? NOTE_H : 0);
  if (dropped) out.push(text({ class: 't-foot', x: left, y: H + 10 }, leftOutNote(dropped, fmt, hover)));

  const svg = svgRoot(W, height, `${ya.label} frente a ${xa.label}`, out.join(''));
  return { svg, hits, width: W, height, stacked, leftOut: dropped };
}

// Draws the plot into its host at the host's width (measured beforehand
// when given) and wires the hover; a host without any site having both
// values gets a short message instead. Gives the drawing with its
// regression (`reg`), or null for the message.
export function drawScatter(host, sites, X, Y, xa, ya, app, width = host.clientWidth) {
  const W = Math.max(300, width || 560);
  if (!sites.some((_, i) => finite(X[i]) && finite(Y[i]))) {
    return drawInto(host, '<p class="empty">No hay sitios con valores.</p>', app);
  }
  const reg = regression(X, Y);
  return drawInto(host, { ...scatterSvg(W, sites, X, Y, xa, ya, reg, app.fmt, { hover: true }), reg }, app);
}
