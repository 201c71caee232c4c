// Bar chart of one index per site, each bar in the colour of its class,
// with dashed limit lines between classes.
import { niceAxisFit, stepDec, sitePlotBox, linear, axisTicks, axisSvg, finite } from './axes.js';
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

// A class chip is filled with its class colour and written in white, or in
// the dark ink on the light colours (yellow and light blue), where white
// would not read.
export const CHIP_DARK = '#18200f';
const LIGHT = new Set([CLASS_COL.amarillo, CLASS_COL.celeste]);

// The fill and the ink of the chip of a class colour (a name of CLASS_COL
// or a colour itself): { bg, ink }.
export function classChipColours(col) {
  const bg = String(CLASS_COL[col] || col || '').toLowerCase();
  return { bg, ink: LIGHT.has(bg) ? CHIP_DARK : '#fff' };
}

// The inline style of such a chip (class colours are written inline).
export function classChipStyle(col) {
  const { bg, ink } = classChipColours(col);
  return `background:${bg};color:${ink}`;
}

const H = 250;

// W: width; sites: [{ code, name }]; values: per site (missing: null/NaN);
// classes: [{ test(v), name, col }] in order, or nothing for plain bars;
// label: what the values are (for the accessible name); lines: limit lines
// [{ value, label }]; d: decimals of the values; fixedMax: top of the axis
// when the index has a fixed range; fmt(v, d): the number formatter;
// marks: per site, a text written after its value (or nothing).
export function bioBarsSvg(W, sites, values, classes, label, lines, d, fixedMax, fmt, marks = null) {
  const limits = (lines || []).filter((l) => finite(l.value));
  const M = { left: 44, right: limits.length ? 34 : 12, top: 16, bottom: 34 };
  const { sx, left, right, top, base } = sitePlotBox(W, H, sites, M, 'bars');

  const vals = values.map((v) => (finite(v) ? v : null));
  const max = Math.max(1, ...vals.filter((v) => v !== null), ...limits.map((l) => l.value));
  const ax = finite(fixedMax) && fixedMax > 0 ? niceAxisFit(0, fixedMax) : niceAxisFit(0, 1.08 * max);
  const yOf = linear([ax.lo, ax.hi], [base, top]);
  const out = [];

  const dT = stepDec(ax.step);
  const yAxis = axisSvg({ side: 'left', scale: yOf, ticks: axisTicks(ax), label: (v) => fmt(v, dT), at: left - 6, across: [left, right], skip: 1 });
  out.push(el('g', { class: 'g-grid' }, yAxis.grid), line('g-base', left, base, right, base), yAxis.ticks);

  // Limit lines, lowest first; a label too close to the one written below it
  // is left out, its line kept.
  let lastY = null;
  for (const l of [...limits].sort((p, q) => p.value - q.value)) {
    if (l.value > ax.hi + 1e-9) continue;
    const ly = yOf(l.value);
    out.push(line('zero', left, ly, right, ly));
    if (lastY !== null && Math.abs(ly - lastY) < 11) continue;
    out.push(text({ class: 't-tick', x: right + 4, y: ly + 4 }, l.label));
    lastY = ly;
  }

  const bw = Math.min(46, 0.62 * sx.band);
  sites.forEach((s, i) => {
    const cx = sx.centres[i];
    const v = vals[i];
    if (v === null) {
      out.push(text({ class: 't-tick', x: cx, y: base - 6, 'text-anchor': 'middle' }, '—'));
      return;
    }
    const yv = yOf(v);
    const path = roundedBar(cx - bw / 2, bw, base, yv);
    if (path) {
      const cls = classes && classes.length ? classes.find((c) => c.test(v)) : null;
      const col = cls ? CLASS_COL[cls.col] || cls.col : null;
      out.push(col ? el('path', { d: path, fill: col }) : el('path', { class: 'bar1', d: path }));
    }
    out.push(text({ class: 't-bar', x: cx, y: Math.min(yv, base) - 5, 'text-anchor': 'middle' }, fmt(v, d) + ((marks && marks[i]) || '')));
  });

  out.push(siteCodes(sites, sx, base));

  return svgRoot(W, H, `${label} por sitio`, out.join(''));
}
