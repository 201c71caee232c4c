// Bar chart of one index per site, each bar in the colour of its class,
// with dashed limit lines between classes.
import { niceAxisFit, stepDec, siteAxis } from './axes.js';
import { el, text, line, svgRoot, roundedBar, siteCodes } from './svg.js';

// Colour names of the class scales.
export const CLASS_COL = {
  azul: '#2a78d6',
  celeste: '#5fb4e8',
  verde: '#2e964a',
  amarillo: '#e3b505',
  naranja: '#eb6834',
  rojo: '#c62828',
  granate: '#7a1f14',
};

const H = 250;
const finite = (v) => v !== null && v !== undefined && v !== '' && Number.isFinite(Number(v));

// W: width; sites: [{ code, name }]; values: per site (missing: null/NaN);
// classes: [{ test(v), name, col }] in order, or nothing for plain bars;
// label: what the values are (for the accessible name); lines: limit lines
// [{ value, label }]; d: decimals of the values; fixedMax: top of the axis
// when the index has a fixed range; fmt(v, d): the number formatter.
export function bioBarsSvg(W, sites, values, classes, label, lines, d, fixedMax, fmt) {
  const limits = (lines || []).filter((l) => finite(l.value));
  const M = { left: 44, right: limits.length ? 34 : 12, top: 16, bottom: 34 };
  const sx = siteAxis(W, sites, { left: M.left, right: M.right, bottom: M.bottom, kind: 'bars' });
  const left = M.left;
  const right = W - M.right;
  const top = M.top;
  const base = H - sx.bottom;
  const ph = base - top;

  const vals = values.map((v) => (finite(v) ? Number(v) : null));
  const max = Math.max(1, ...vals.filter((v) => v !== null), ...limits.map((l) => Number(l.value)));
  const ax = finite(fixedMax) && Number(fixedMax) > 0 ? niceAxisFit(0, Number(fixedMax)) : niceAxisFit(0, 1.08 * max);
  const yOf = (v) => base - ((v - ax.lo) / (ax.hi - ax.lo)) * ph;
  const out = [];

  const grid = [];
  const ticks = [];
  const dT = stepDec(ax.step);
  for (let k = 0; k <= ax.n; k++) {
    const y = base - (k / ax.n) * ph;
    if (k > 0) grid.push(line(null, left, y, right, y));
    ticks.push(text({ class: 't-tick', x: left - 6, y: y + 4, 'text-anchor': 'end' }, fmt(ax.lo + k * ax.step, dT)));
  }
  out.push(el('g', { class: 'g-grid' }, grid.join('')), line('g-base', left, base, right, base), ticks.join(''));

  // Limit lines, lowest first; a label too close to the one written below it
  // is left out, its line kept.
  let lastY = null;
  for (const l of [...limits].sort((p, q) => p.value - q.value)) {
    if (Number(l.value) > ax.hi + 1e-9) continue;
    const y = yOf(Number(l.value));
    out.push(line('zero', left, y, right, y));
    if (lastY !== null && Math.abs(y - lastY) < 11) continue;
    out.push(text({ class: 't-tick', x: right + 4, y: y + 4 }, l.label));
    lastY = y;
  }

  const bw = Math.min(46, 0.62 * sx.band);
  sites.forEach((s, i) => {
    const cx = sx.centres[i];
    const v = vals[i];
    if (v === null) {
      out.push(text({ class: 't-tick', x: cx, y: base - 6, 'text-anchor': 'middle' }, '—'));
      return;
    }
    const y = yOf(v);
    const path = roundedBar(cx - bw / 2, bw, base, y);
    if (path) {
      const cls = classes && classes.length ? classes.find((c) => c.test(v)) : null;
      const col = cls ? CLASS_COL[cls.col] || cls.col : null;
      out.push(col ? el('path', { d: path, fill: col }) : el('path', { class: 'bar1', d: path }));
    }
    out.push(text({ class: 't-bar', x: cx, y: Math.min(y, base) - 5, 'text-anchor': 'middle' }, fmt(v, d)));
  });

  out.push(siteCodes(sites, sx, base));

  return svgRoot(W, H, `${label} por sitio`, out.join(''));
}
