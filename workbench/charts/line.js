// The dual-axis line chart of the alpha tab: series A against the left
// axis, series B against the right one (optionally inverted), one band per
// site with a hover area.
import { siteLabel } from '../frame/text.js';
import { niceAxis, stepDec, sitePlotBox, linear, axisTicks, axisSvg, finite } from './axes.js';
import { px, el, text, line, svgRoot, siteCodes, codeTurn, esc } from './svg.js';
import { textWidth } from './measure.js';
import { drawInto } from './hover.js';

const H = 290;
// What a chart without any value says instead.
const NO_VALUES = 'No hay sitios con valores.';
const M = { left: 46, right: 50, top: 34, bottom: 40 };

const axisOf = (vals) => {
  const f = vals.filter(finite);
  return f.length ? niceAxis(Math.min(...f), Math.max(...f), 5) : niceAxis(0, 1, 5);
};

// { W, sites, A, B, a, b, invertB, fmt } → { svg, hits }.
// sites: [{ code, name }]; a, b: values per site (anything but a finite
// number is missing);
// A, B: { key, label, d }; fmt(v, d): the number formatter.
export function lineChartSvg({ W, sites, A, B, a, b, invertB = false, fmt }) {
  const { sx, left, right, top, base, ph } = sitePlotBox(W, H, sites, M, 'line');
  const axA = axisOf(a);
  const axB = axisOf(b);
  const yA = linear([axA.lo, axA.hi], [base, top]);
  const yB = linear([axB.lo, axB.hi], invertB ? [top, base] : [base, top]);
  const out = [];

  // Legend on the top line.
  out.push(
    line('ln1', left - 40, 12, left - 22, 12),
    el('circle', { class: 'mk1', cx: left - 31, cy: 12, r: 4 }),
    text({ class: 't-ax', x: left - 16, y: 16 }, A.label),
    text({ class: 't-ax', x: right + 16, y: 16, 'text-anchor': 'end' }, B.label + (invertB ? ' ↓' : '')),
    line('ln2', right + 22, 12, right + 40, 12),
    el('rect', { class: 'mk2', x: right + 27.5, y: 8.5, width: 7, height: 7 }),
  );

  // Grid, base and ticks; both axes have five steps, so they share the grid.
  // The right ticks run bottom to top, downwards in value when B is inverted.
  const dA = stepDec(axA.step);
  const dB = stepDec(axB.step);
  const axisL = axisSvg({ side: 'left', scale: yA, ticks: axisTicks(axA), label: (v) => fmt(v, dA), at: left - 8, across: [left, right], skip: 1 });
  const ticksB = invertB ? axisTicks(axB).map((_, k) => axB.hi - k * axB.step) : axisTicks(axB);
  const axisR = axisSvg({ side: 'right', scale: yB, ticks: ticksB, label: (v) => fmt(v, dB), at: right + 8 });
  out.push(el('g', { class: 'g-grid' }, axisL.grid), line('g-base', left, base, right, base), axisL.ticks + axisR.ticks);

  // Site codes.
  out.push(siteCodes(sites, sx, base));

  // Series: the pen lifts at every missing value.
  const series = (vals, yOf, n) => {
    const runs = [];
    let run = [];
    const marks = [];
    sites.forEach((_, i) => {
      const v = vals[i];
      if (!finite(v)) {
        if (run.length) runs.push(run);
        run = [];
        return;
      }
      const x = sx.centres[i];
      const y = yOf(v);
      run.push(`${px(x)},${px(y)}`);
      marks.push(
        n === 1
          ? el('circle', { class: 'mk1', cx: x, cy: y, r: 4.5 })
          : el('rect', { class: 'mk2', x: x - 4, y: y - 4, width: 8, height: 8 }),
      );
    });
    if (run.length) runs.push(run);
    const lines = runs.filter((r) => r.length > 1).map((r) => el('polyline', { class: 'ln' + n, points: r.join(' ') }));
    return lines.join('') + marks.join('');
  };
  out.push(series(b, yB, 2), series(a, yA, 1));

  // Hover: crosshair and one area per band.
  out.push(el('line', { class: 'xhair', x1: left, y1: top, x2: left, y2: base, visibility: 'hidden' }));
  const value = (v, d) => (finite(v) ? fmt(v, d) : '—');
  const hits = sites.map((s, i) => ({
    x: left + sx.band * i,
    y: top - 6,
    w: sx.band,
    h: ph + 12,
    html:
      `<b>${esc(siteLabel(s))}</b>` +
      `<br><span class="sw sw1"></span>${esc(A.label)}: ${esc(value(a[i], A.d))}` +
      `<br><span class="sw sw2"></span>${esc(B.label)}: ${esc(value(b[i], B.d))}`,
  }));
  out.push(hits.map((h, i) => el('rect', { class: 'hit', 'data-i': String(i), x: h.x, y: h.y, width: h.w, height: h.h })).join(''));
  // A cut code answers the pointer too, over its turned text, with its site.
  const codeY = base + sx.below;
  for (const l of sx.labels) {
    if (!l.cut) continue;
    const x = sx.centres[l.i];
    const w = textWidth(l.text, 't-x');
    out.push(el('rect', { class: 'hit', 'data-i': String(l.i), x: x - w, y: codeY - 9, width: w, height: 12, transform: codeTurn(x, codeY) }));
  }

  const svg = svgRoot(W, H, `${A.label} y ${B.label} por sitio`, out.join(''));
  return { svg, hits };
}

// Draws the chart into its host at the host's width and wires the hover.
// `width`, when given, is the host's width measured beforehand: a tab that
// draws several charts measures them all first, so that writing one chart
// does not force a new layout before the next is measured.
export function lineChart(host, sites, seriesA, seriesB, A, B, invertB, app, width = host.clientWidth) {
  const W = Math.max(280, width || 520);
  // Nothing to draw: a short message, not empty axes.
  if (!seriesA.some(finite) && !seriesB.some(finite)) return drawInto(host, `<p class="empty">${esc(NO_VALUES)}</p>`, app);
  return drawInto(host, lineChartSvg({ W, sites, A, B, a: seriesA, b: seriesB, invertB, fmt: app.fmt }), app);
}
