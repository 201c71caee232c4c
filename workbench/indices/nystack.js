// Stacked bars of the taxa of each Nygaard group per site, as SVG text.
import { niceAxisFit, stepDec, sitePlotBox } from '../charts/axes.js';
import { el, text, line, svgRoot, siteCodes, esc } from '../charts/svg.js';
import { NY_GROUPS, NY_NONE } from './nygaard.js';

const H = 260;
const GAP = 0.8;
const plainFmt = (v, d) => v.toFixed(d);

// The segments of one site's bar, from the base up: the seven groups in
// order, then the taxa without a recognised group; empty ones left out.
export function nySegments(r) {
  const segs = [];
  for (const g of NY_GROUPS) if (r.cnt[g.key] > 0) segs.push({ key: g.key, label: g.label, col: g.col, n: r.cnt[g.key] });
  const none = r.sinGrupo.length + r.dudosos.length;
  if (none > 0) segs.push({ key: 'none', label: NY_NONE.label, col: NY_NONE.col, n: none });
  return segs;
}

// W: width; sites: [{ code, name }]; rows: the per-site results of
// nygaardSite, in the same order; fmt(v, d): the number formatter of the
// tick labels.
export function nyStackSvg(W, sites, rows, fmt = plainFmt) {
  const M = { left: 40, right: 12, top: 16, bottom: 34 };
  const { sx, left, right, base, ph } = sitePlotBox(W, H, sites, M, 'bars');

  const segsOf = rows.map(nySegments);
  const totals = segsOf.map((segs) => segs.reduce((s, g) => s + g.n, 0));
  const ax = niceAxisFit(0, 1.05 * Math.max(1, ...totals));
  const per = ph / (ax.hi - ax.lo);
  const out = [];

  const grid = [];
  const ticks = [];
  const dT = stepDec(ax.step);
  for (let k = 0; k <= ax.n; k++) {
    const y = base - (k / ax.n) * ph;
    if (k > 0) grid.push(line(null, left, y, right, y));
    ticks.push(text({ class: 't-tick', x: left - 6, y: y + 4, 'text-anchor': 'end' }, fmt(ax.lo + k * ax.step, dT)));
  }
  out.push(el('g', { class: 'g-grid' }, grid.join('')), ticks.join(''));

  const bw = Math.min(46, 0.62 * sx.band);
  sites.forEach((s, i) => {
    const segs = segsOf[i] || [];
    const x = sx.centres[i] - bw / 2;
    let cum = 0;
    for (const g of segs) {
      const yLow = base - cum * per;
      const share = g.n * per;
      // A thin gap above each segment; a segment thinner than the gap is
      // drawn with no height rather than a negative one.
      const h = Math.max(0, share - GAP);
      const tip = `${s.code} · ${g.label}: ${g.n}`;
      out.push(el('rect', { x, y: yLow - h, width: bw, height: h, fill: g.col, 'data-g': g.key }, el('title', {}, esc(tip))));
      cum += g.n;
    }
    if (totals[i] > 0) {
      out.push(text({ class: 't-bar', x: sx.centres[i], y: base - totals[i] * per - 5, 'text-anchor': 'middle' }, String(totals[i])));
    }
  });

  out.push(siteCodes(sites, sx, base));
  out.push(line('g-base', left, base, right, base));
  return svgRoot(W, H, 'Taxones por grupo por sitio', out.join(''));
}
