// Two drawings of the constrained analyses: the distance-decay plot (the
// similarity of every pair of sites against their distance, with the
// least-squares line; the pairs are not independent, so the plot names the
// Mantel test's permutation p, never a regression p) and the Venn diagram
// of a variance partitioning between two or three sets.
import { niceAxis, stepDec, plotBox, boxEdges, axisTitles, linear, axisSvg } from './axes.js';
import { el, text, line, svgRoot } from './svg.js';
import { drawInto } from './hover.js';

const M = { left: 58, right: 22, top: 16, bottom: 50 };

// d: { x, y (Float64Arrays of the pairs), xTitle, yTitle, foot, label }.
export function decaySvg(W, d, fmt) {
  const H = Math.round(Math.max(300, Math.min(420, 0.62 * W)));
  const plot = plotBox(W, H, M);
  const { left, right, top, base } = plot;
  const n = d.x.length;
  let x0 = Infinity;
  let x1 = -Infinity;
  let sx = 0;
  let sy = 0;
  for (let i = 0; i < n; i++) {
    x0 = Math.min(x0, d.x[i]);
    x1 = Math.max(x1, d.x[i]);
    sx += d.x[i];
    sy += d.y[i];
  }
  if (!(x1 > x0)) x1 = x0 + 1;
  const ax = niceAxis(Math.min(0, x0), x1, 6);
  const ay = niceAxis(0, 1, 5);
  const xOf = linear([ax.lo, ax.lo + ax.n * ax.step], [left, right]);
  const yOf = linear([ay.lo, ay.lo + ay.n * ay.step], [base, top]);
  const ticks = (a) => Array.from({ length: a.n + 1 }, (_, k) => a.lo + k * a.step);
  const xAxis = axisSvg({ side: 'bottom', scale: xOf, ticks: ticks(ax), label: (v) => fmt(v, stepDec(ax.step)), at: base + 17, across: [top, base] });
  const yAxis = axisSvg({ side: 'left', scale: yOf, ticks: ticks(ay), label: (v) => fmt(v, stepDec(ay.step)), at: left - 8, across: [left, right] });
  const out = [el('g', { class: 'g-grid' }, xAxis.grid + yAxis.grid), boxEdges(plot), xAxis.ticks + yAxis.ticks, axisTitles(plot, d.xTitle, d.yTitle)];
  // The points as one path of small squares: thousands of pairs stay one element.
  let path = '';
  for (let i = 0; i < n; i++) path += `M${(xOf(d.x[i]) - 1.6).toFixed(1)} ${(yOf(d.y[i]) - 1.6).toFixed(1)}h3.2v3.2h-3.2z`;
  out.push(el('path', { class: 'mk-pair', d: path }));
  // Least-squares line over the range of the distances.
  const mx = sx / n;
  const my = sy / n;
  let sxy = 0;
  let sxx = 0;
  for (let i = 0; i < n; i++) {
    sxy += (d.x[i] - mx) * (d.y[i] - my);
    sxx += (d.x[i] - mx) ** 2;
  }
  const b = sxx > 0 ? sxy / sxx : 0;
  const a = my - b * mx;
  out.push(line('fit', xOf(x0), yOf(a + b * x0), xOf(x1), yOf(a + b * x1)));
  out.push(text({ class: 't-foot', x: left, y: H - 6 }, d.foot));
  return { svg: svgRoot(W, H, d.label, out.join('')), hits: [], width: W, height: H, slope: b, intercept: a };
}

export const decay = (host, d, app, width = host.clientWidth) => drawInto(host, decaySvg(Math.max(300, width || 560), d, app.fmt), app);

// d: { sets: ['X1 …', 'X2 …'(, 'X3 …')], fractions: [{ key, value }] in
// the order a, b, c… of the partitioning (residual last), label }.
export function vennSvg(W, d, fmt) {
  const three = d.sets.length === 3;
  const H = three ? 330 : 250;
  const r = three ? 92 : 96;
  const cx = W / 2;
  const centres = three
    ? [[cx - 58, 118], [cx + 58, 118], [cx, 214]]
    : [[cx - 62, 124], [cx + 62, 124]];
  const out = centres.map(([x, y], i) => el('circle', { class: `venn venn${i + 1}`, cx: x, cy: y, r }));
  // Where each fraction's value stands.
  const spots = three
    ? { a: [cx - 100, 96], b: [cx + 100, 96], c: [cx, 272], d: [cx, 82], e: [cx + 56, 190], f: [cx - 56, 190], g: [cx, 148] }
    : { a: [cx - 100, 128], b: [cx + 100, 128], c: [cx, 128] };
  for (const f of d.fractions) {
    const at = spots[f.key];
    if (!at) continue;
    out.push(text({ class: 't-bar', x: at[0], y: at[1], 'text-anchor': 'middle' }, fmt(f.value, 3)));
  }
  const labelAt = three ? [[cx - 150, 22], [cx + 150, 22], [cx, H - 6]] : [[cx - 120, 20], [cx + 120, 20]];
  d.sets.forEach((s, i) => out.push(text({ class: 't-var', x: labelAt[i][0], y: labelAt[i][1], 'text-anchor': 'middle' }, s)));
  const resid = d.fractions[d.fractions.length - 1];
  out.push(text({ class: 't-foot', x: 8, y: H - (three ? 22 : 8) }, `Residuo: ${fmt(resid.value, 3)}`));
  return { svg: svgRoot(W, H, d.label, out.join('')), hits: [], width: W, height: H };
}

export const venn = (host, d, app) => drawInto(host, vennSvg(Math.max(360, Math.min(520, host.clientWidth || 480)), d, app.fmt), app);
