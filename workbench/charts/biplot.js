// Drawings of the PCA: the distance biplot of the first two components
// (sites as points, variables as arrows) and the bars of the variance each
// component explains.
import { siteLabel } from '../frame/text.js';
import { groupLook, marker, legendSvg } from './palette.js';
import { niceAxis, stepDec, plotBox, boxEdges, axisTitles, linear, axisSvg, finite } from './axes.js';
import { placeLabels, leftOut, leftOutNote, NOTE_H, samePlace, samePlaceLine } from './labels.js';
import { fitText } from './measure.js';
import { px, el, text, line, svgRoot, roundedBar, esc } from './svg.js';
import { drawInto } from './hover.js';

const BM = { left: 58, right: 22, top: 16, bottom: 50 };
const HEAD = 9;
const LABEL_GAP = 12;
const VAR_CHAR_W = 7.5;
const VAR_LABEL_H = 14;
const SHIFTS = [0, 15, -15, 30, -30];
const HOVER_R = 13;
// Site codes longer than this many characters are cut (the hover names the site).
const CODE_MAX = 16;

const overlaps = (a, b) => Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0) > 0 && Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0) > 0;

// Scores and loadings on the first two components; a PCA with a single
// component puts everything at 0 on the second.
export function firstTwo(res) {
  const [c1, c2] = res.comps;
  return {
    c1,
    c2: c2 || null,
    scores: res.used.map((_, r) => [c1.scores[r], c2 ? c2.scores[r] : 0]),
    loadings: res.vars.map((_, i) => [c1.loadings[i], c2 ? c2.loadings[i] : 0]),
  };
}

// Box of a variable label written at (x, y) (the label's anchor point, the
// text centred on y) with the given anchor.
function varBox(x, y, w, anchor) {
  const x0 = anchor === 'start' ? x : anchor === 'end' ? x - w : x - w / 2;
  return { x0, y0: y - VAR_LABEL_H / 2, x1: x0 + w, y1: y + VAR_LABEL_H / 2 };
}

// The variables' arrows from the origin (ox, oy) to their tips, each
// labelled beyond its tip; a label that would overlap an earlier one moves
// sideways. Gives the shafts and heads (shapes), the labels (labelTexts),
// what the site codes keep clear of (labelBoxes, arrowParts) and per
// variable { tip, len, label }.
export function drawArrows(vars, tips, xOf, yOf, ox, oy) {
  const shapes = [];
  // What the site codes keep clear of: the shafts, the heads and the variable labels.
  const arrowParts = [];
  const labelBoxes = [];
  const labelTexts = [];
  const arrows = vars.map((v, i) => {
    const tx = xOf(tips[i][0]);
    const ty = yOf(tips[i][1]);
    const len = Math.hypot(tx - ox, ty - oy);
    if (len < 2) return { tip: [tx, ty], len, label: null };
    const ux = (tx - ox) / len;
    const uy = (ty - oy) / len;
    if (len > HEAD) shapes.push(line('arw', ox, oy, tx - HEAD * ux, ty - HEAD * uy));
    const bx = tx - HEAD * ux;
    const by = ty - HEAD * uy;
    const hw = HEAD / 2;
    const corners = [[tx, ty], [bx - hw * uy, by + hw * ux], [bx + hw * uy, by - hw * ux]];
    arrowParts.push(
      { x1: ox, y1: oy, x2: bx, y2: by },
      {
        x0: Math.min(...corners.map((c) => c[0])),
        y0: Math.min(...corners.map((c) => c[1])),
        x1: Math.max(...corners.map((c) => c[0])),
        y1: Math.max(...corners.map((c) => c[1])),
      },
    );
    shapes.push(
      el('path', {
        class: 'arw-h',
        d: `M${px(tx)} ${px(ty)}L${px(bx - hw * uy)} ${px(by + hw * ux)}L${px(bx + hw * uy)} ${px(by - hw * ux)}Z`,
      }),
    );
    const sym = String(v.sym ?? '');
    const w = VAR_CHAR_W * [...sym].length + 4;
    const anchor = ux > 0.35 ? 'start' : ux < -0.35 ? 'end' : 'middle';
    const lx = tx + LABEL_GAP * ux;
    const ly = ty + LABEL_GAP * uy;
    let spot = null;
    for (const s of SHIFTS) {
      const x = lx - s * uy;
      const y = ly + s * ux;
      const box = varBox(x, y, w, anchor);
      if (!labelBoxes.some((b) => overlaps(b, box))) {
        spot = { x, y, box };
        break;
      }
    }
    if (!spot) spot = { x: lx, y: ly, box: varBox(lx, ly, w, anchor) };
    labelBoxes.push(spot.box);
    labelTexts.push(text({ class: 't-var', x: spot.x, y: spot.y + 4, 'text-anchor': anchor, 'data-notr': '' }, sym));
    return { tip: [tx, ty], len, label: { x: spot.x, y: spot.y, anchor, box: spot.box } };
  });
  return { shapes, labelTexts, labelBoxes, arrowParts, arrows };
}

// The frame of an ordination plot at one scale for both axes (distances
// read the same across and up): the box of `points` ([x, y] in data units,
// the origin among them) centred with `pad` times its size around it, the
// grid and ticks at the multiples of one step (about `ticks` of them over
// the longer side, or over the shorter one with `shorter`, so that a wide
// plot keeps several rows), the zero lines. Gives the scales, the origin in
// pixels, the pixels per unit and the frame's SVG.
export function equalScaleFrame(plot, points, fmt, pad = 1.2, { shorter = false, ticks = 8 } = {}) {
  const { left, right, top, base, pw, ph } = plot;
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const u = Math.min(pw / (x1 - x0 > 0 ? pad * (x1 - x0) : 1), ph / (y1 - y0 > 0 ? pad * (y1 - y0) : 1));
  const mx = (x0 + x1) / 2;
  const my = (y0 + y1) / 2;
  // The plot shows mx ± pw / 2u across and my ± ph / 2u up.
  const xOf = linear([mx - pw / (2 * u), mx + pw / (2 * u)], [left, right]);
  const yOf = linear([my - ph / (2 * u), my + ph / (2 * u)], [base, top]);
  const step = niceAxis(0, (shorter ? Math.min : Math.max)(pw / u, ph / u), ticks).step;
  const dT = stepDec(step);
  const multiples = ([lo, hi]) => {
    const m = [];
    for (let j = Math.ceil(lo / step - 1e-9); j <= Math.floor(hi / step + 1e-9); j++) m.push(j * step);
    return m;
  };
  const tickText = (v) => fmt(Math.abs(v) < 1e-9 ? 0 : v, dT);
  const xAxis = axisSvg({ side: 'bottom', scale: xOf, ticks: multiples(xOf.domain), label: tickText, at: base + 17, across: [top, base] });
  const yAxis = axisSvg({ side: 'left', scale: yOf, ticks: multiples(yOf.domain), label: tickText, at: left - 8, across: [left, right] });
  const ox = xOf(0);
  const oy = yOf(0);
  const svg =
    el('g', { class: 'g-grid' }, xAxis.grid + yAxis.grid) + boxEdges(plot) +
    line('zero', ox, top, ox, base) + line('zero', left, oy, right, oy) + xAxis.ticks + yAxis.ticks;
  return { xOf, yOf, ox, oy, u, svg };
}

// (W, res, fmt, opts) → { svg, hits, width, height, k, u, origin, arrows,
// leftOut }. res: the PCA result (see pcaCompute in ../stats.js); fmt(v, d):
// the number formatter; opts.hover: the drawing is for the screen, where a
// point's hover names its site. k is the factor from loadings to the arrows'
// data length, u the pixels per data unit on both axes, origin the pixel
// position of (0, 0), arrows per variable { tip: [x, y], len, label } in
// pixels (label null when the arrow is too short to draw); leftOut counts
// the site codes left out, which a note under the plot tells.
// opts.groups (or null): a factor whose levels colour and shape the sites,
// { name, levels, levelOf(row of res.used) → level index or −1 }, named in
// a legend under the plot.
export function biplotSvg(W, res, fmt, { hover = false, groups = null } = {}) {
  const H = Math.round(Math.max(340, Math.min(540, 0.8 * W)));
  const plot = plotBox(W, H, BM);
  const { left, base } = plot;
  const { c1, c2, scores, loadings } = firstTwo(res);

  // Arrows reach 90 % of the farthest site.
  const far = Math.max(1e-9, ...scores.map(([a, b]) => Math.hypot(a, b)));
  const longest = Math.max(1e-9, ...loadings.map(([a, b]) => Math.hypot(a, b)));
  const k = (0.9 * far) / longest;
  const tips = loadings.map(([a, b]) => [k * a, k * b]);

  const { xOf, yOf, ox, oy, u, svg: frame } = equalScaleFrame(plot, [[0, 0], ...scores, ...tips], fmt, 1.2);
  const out = [frame];
  const title = (j, pct) => `CP ${j} · ${fmt(pct, 1)} % de la varianza`;
  out.push(axisTitles(plot, title(1, c1.pct), title(2, c2 ? c2.pct : 0)));

  // Sites.
  const pts = scores.map(([a, b], r) => ({ r, x: xOf(a), y: yOf(b) }));
  const lookOf = (p) => {
    const l = groups ? groups.levelOf(res.used[p.r]) : -1;
    return l >= 0 ? groupLook(l) : null;
  };
  out.push(pts.map((p) => {
    const look = lookOf(p);
    return look ? marker(look, p.x, p.y, 5.5) : el('circle', { class: 'mk1', cx: p.x, cy: p.y, r: 5.5 });
  }).join(''));

  const { shapes, labelTexts, labelBoxes, arrowParts, arrows } = drawArrows(res.vars, tips, xOf, yOf, ox, oy);
  out.push(shapes.join(''), labelTexts.join(''));

  // Site codes, clear of the arrows, the variable labels and each other; a
  // code with no free spot is left out (the hover names its site), a long
  // one cut.
  const codes = res.used.map((row) => fitText(String(row.s?.code ?? ''), CODE_MAX * 6.6, 't-pt').text);
  const placed = placeLabels(
    pts.map((p, j) => ({ x: p.x, y: p.y, text: codes[j] })),
    { x0: left + 2, y0: 0, x1: W - 2, y1: base - 2 },
    [...labelBoxes, ...arrowParts],
    { drop: true },
  );
  out.push(placed.map((l, j) => (l ? text({ class: 't-pt', x: l.x, y: l.y, 'text-anchor': l.anchor }, codes[j]) : '')).join(''));

  // Hover: a circle around each site; one over others names them too.
  const value = (x, d) => (finite(x) ? fmt(x, d) : '—');
  const onSpot = samePlace(pts);
  const hits = pts.map((p, j) => {
    const row = res.used[p.r];
    const [a, b] = scores[p.r];
    const vals = res.vars.map((v) => `${v.sym} ${value(row[v.k], v.d)}`).join(' · ');
    const also = samePlaceLine(onSpot[j].map((i) => siteLabel(res.used[pts[i].r].s || {})));
    return {
      x: p.x - HOVER_R,
      y: p.y - HOVER_R,
      w: 2 * HOVER_R,
      h: 2 * HOVER_R,
      html:
        `<b>${esc(siteLabel(row.s || {}))}</b><br>CP 1: ${esc(fmt(a, 2))}<br>CP 2: ${esc(fmt(b, 2))}<br>${esc(vals)}` +
        (also ? `<br>${esc(also)}` : ''),
    };
  });
  out.push(pts.map((p, j) => el('circle', { class: 'hit', 'data-i': String(j), cx: p.x, cy: p.y, r: HOVER_R })).join(''));

  const dropped = leftOut(placed, codes);
  let height = H + (dropped ? NOTE_H : 0);
  if (dropped) out.push(text({ class: 't-foot', x: left, y: H + 10 }, leftOutNote(dropped, fmt, hover)));
  if (groups) {
    const legend = legendSvg({ x: left, y: height + 12, W: W - left - 8, title: groups.name, levels: groups.levels });
    out.push(legend.svg);
    height += legend.height + 12;
  }

  const svg = svgRoot(W, height, 'Biplot del PCA: sitios y variables en CP 1 y CP 2', out.join(''));
  return { svg, hits, width: W, height, k, u, origin: [ox, oy], arrows, leftOut: dropped };
}

const VM = { left: 42, right: 10, top: 22, bottom: 30 };
const VH = 200;

// (W, res, fmt) → { svg, hits, width, height }: one bar per component, its
// percentage of the variance on a 0–100 % axis.
export function varianceSvg(W, res, fmt) {
  const { left, right, top, base, pw, ph } = plotBox(W, VH, VM);
  const yOf = (v) => base - (v / 100) * ph;
  const m = res.comps.length;
  const band = m > 0 ? pw / m : pw;
  const bw = Math.min(54, 0.62 * band);
  const out = [];

  const grid = [25, 50, 75, 100].map((v) => line(null, left, yOf(v), right, yOf(v)));
  out.push(el('g', { class: 'g-grid' }, grid.join('')), line('g-base', left, base, right, base));
  const ticks = [0, 25, 50, 75, 100].map((v) => text({ class: 't-tick', x: left - 6, y: yOf(v) + 4, 'text-anchor': 'end' }, `${v} %`));
  out.push(ticks.join(''));

  const hits = [];
  res.comps.forEach((c, j) => {
    const cx = left + band * (j + 0.5);
    const y = yOf(c.pct);
    const path = roundedBar(cx - bw / 2, bw, base, y);
    if (path) out.push(el('path', { class: 'bar1', d: path }));
    out.push(
      text({ class: 't-bar', x: cx, y: Math.min(y, base) - 5, 'text-anchor': 'middle' }, `${fmt(c.pct, 1)} %`),
      text({ class: 't-x', x: cx, y: base + 16, 'text-anchor': 'middle' }, `CP ${j + 1}`),
    );
    hits.push({
      x: left + band * j,
      y: top - 6,
      w: band,
      h: ph + 6,
      html:
        `<b>CP ${j + 1}</b><br>Autovalor: ${esc(fmt(c.lam, 3))}` +
        `<br>Varianza: ${esc(fmt(c.pct, 1))} %<br>Acumulada: ${esc(fmt(c.cum, 1))} %`,
    });
  });
  out.push(hits.map((h, j) => el('rect', { class: 'hit', 'data-i': String(j), x: h.x, y: h.y, width: h.w, height: h.h })).join(''));

  const svg = svgRoot(W, VH, 'Varianza explicada por cada componente', out.join(''));
  return { svg, hits, width: W, height: VH };
}

// Draws the biplot into its host at the host's width (measured beforehand
// when given) and wires the hover; a PCA that failed shows its reason.
export function biplot(host, res, app, width = host.clientWidth, groups = null) {
  if (res.error) {
    return drawInto(host, `<p class="empty">${esc(res.error)}</p>`, app);
  }
  return drawInto(host, biplotSvg(Math.max(300, width || 600), res, app.fmt, { hover: true, groups }), app);
}

// Draws the variance bars into their host likewise; empty when the PCA failed.
export function variance(host, res, app, width = host.clientWidth) {
  if (res.error) {
    return drawInto(host, '', app);
  }
  return drawInto(host, varianceSvg(Math.max(240, width || 380), res, app.fmt), app);
}
