// Heat map of a similarity matrix (one row and one column per site), its
// one-hue colour ramps, the ink chosen over a coloured cell, and the scale
// bar drawn under each map.
import { setChartSource } from './source.js';
import { siteLabel } from '../frame/text.js';
import { px, el, text, svgRoot, esc } from './svg.js';

// One ramp per index: three stops (position, RGB), light for 0, dark for 1.
export const RAMPS = {
  jac: [[0, [253, 241, 239]], [0.5, [222, 74, 66]], [1, [112, 18, 18]]],
  mh: [[0, [238, 245, 253]], [0.5, [42, 120, 214]], [1, [12, 50, 102]]],
  bc: [[0, [237, 247, 238]], [0.5, [46, 150, 74]], [1, [13, 72, 32]]],
};

// Ramp colour [r, g, b] of a similarity (clamped to 0..1); channels are
// rounded to the nearest integer, halves upwards.
export function scaleColor(v, key) {
  const stops = RAMPS[key];
  const x = Math.min(1, Math.max(0, Number(v) || 0));
  let k = 1;
  while (k < stops.length - 1 && !(x <= stops[k][0] + 1e-9)) k++;
  const [p1, c1] = stops[k - 1];
  const [p2, c2] = stops[k];
  const t = (x - p1) / (p2 - p1);
  return c1.map((c, i) => Math.floor(c + (c2[i] - c) * t + 0.5));
}

// Relative luminance of an [r, g, b] colour (channels 0..255).
export function lum(rgb) {
  const lin = (c) => {
    const x = c / 255;
    return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(rgb[0]) + 0.7152 * lin(rgb[1]) + 0.0722 * lin(rgb[2]);
}

export const INK_DARK = '#18200f';
export const INK_LIGHT = '#ffffff';

// Ink of the text written over a cell of this colour.
export const inkOver = (rgb) => (lum(rgb) > 0.3 ? INK_DARK : INK_LIGHT);

export const rgbText = (rgb) => `rgb(${rgb[0]},${rgb[1]},${rgb[2]})`;

export const hexText = (rgb) => '#' + rgb.map((c) => c.toString(16).padStart(2, '0')).join('');

const codeLen = (s) => [...String(s.code ?? '')].length;

// Layout shared by the three maps of a set of sites: L, the longest code;
// numbered, whether the columns carry numbers instead of codes; labelW, the
// width of the row-label column; minW, the smallest width of a card.
export function heatLayout(sites) {
  const n = sites.length;
  const L = sites.reduce((m, s) => Math.max(m, codeLen(s)), 0);
  const numbered = L > 6;
  const labelW = numbered ? Math.min(160, Math.max(60, 6.6 * (L + 4))) : 50;
  const minW = Math.max(320, labelW + 34 * n + 4 + 40);
  return { L, numbered, labelW, minW };
}

// Short column label: the last part of the code after its final '-', '_'
// or blank, the whole code when that part is empty.
export function codeTail(code) {
  const c = String(code ?? '');
  const m = /[-_ ]([^-_ ]*)$/.exec(c);
  return m && m[1] ? m[1] : c;
}

// Text cut to max characters, the last one an ellipsis when it was longer.
export function cut(s, max) {
  const ch = [...String(s ?? '')];
  if (ch.length <= max) return ch.join('');
  return max > 0 ? ch.slice(0, max - 1).join('') + '…' : '';
}

const TOP = 22;

// The drawing a host shows, for its pointer handler; what it was drawn
// from when it shows a part; its scroll handler.
const DRAWN = Symbol('heatmap');
const PART = Symbol('heatmap-part');
const FOLLOW = Symbol('heatmap-follow');

// Draws the part of the map in host that comes into view as the page or the
// map scrolls (once per frame); stops when host leaves the document.
function follow(host) {
  let queued = false;
  const check = () => {
    queued = false;
    const args = host[PART];
    const cur = host[DRAWN];
    // A hidden tab's map waits for the tab's next drawing.
    if (!args || !cur || !cur.part || host.getClientRects().length === 0) return;
    const v = viewOf(host, cur);
    const want = partInView({ n: args.sites.length, cell: cur.cell, lw: cur.layout.labelW, ...v, buffer: 0 });
    if (holds(cur.part.rows, want.rows) && holds(cur.part.cols, want.cols)) return;
    const part = partInView({ n: args.sites.length, cell: cur.cell, lw: cur.layout.labelW, ...v });
    const res = heatmapSvg({ ...args, part });
    const left = host.scrollLeft;
    host.innerHTML = res.svg;
    host.scrollLeft = left;
    host[DRAWN] = res;
  };
  const onScroll = () => {
    if (!host.isConnected) {
      window.removeEventListener('scroll', onScroll, true);
      window.removeEventListener('resize', onScroll);
      host[FOLLOW] = null;
      return;
    }
    if (queued || !host[PART]) return;
    queued = true;
    requestAnimationFrame(check);
  };
  // Scroll events do not bubble: the window hears the map's own scrolling
  // while capturing.
  window.addEventListener('scroll', onScroll, { capture: true, passive: true });
  window.addEventListener('resize', onScroll);
  host[FOLLOW] = onScroll;
}

const valueSize = (cell) => (cell < 40 ? 9.5 : cell < 48 ? 10.5 : 11.5);

// The side of a cell of the map of n sites in a card W wide.
const heatCell = (W, lay, n) => Math.max(34, Math.min(60, Math.floor((W - lay.labelW - 2) / Math.max(1, n))));

// { W, sites, M, key, name, fmt } → { svg, width, height, cell, scroll,
// layout, cellAt, tip }. sites: [{ code, name }]; M: the square matrix (null
// where undefined); key: the ramp ('jac', 'mh', 'bc'); name: the index name
// for the tooltips; fmt(v, d): the number formatter. width and height are
// those of the drawing, which is never shrunk: scroll tells when it is wider
// than W. A map has thousands of cells, so it carries no hover areas:
// cellAt(x, y) finds the cell { i, j } under a point of the drawing (null off
// the cells and on the diagonal), and tip(i, j) gives its tooltip.
//
// Elements that share a look sit in one group that carries it (the label
// classes, the type size, the anchoring), so each cell is a bare rectangle
// and a bare text.
//
// With `part` = { rows: [from, to), cols: [from, to) } only the cells of
// those rows and columns are drawn, each where the whole drawing has it (the
// labels are all drawn): a map of many sites on screen shows the part in
// view.
export function heatmapSvg({ W, sites, M, key, name, fmt, part = null }) {
  const n = sites.length;
  const lay = heatLayout(sites);
  const lw = lay.labelW;
  const cell = heatCell(W, lay, n);
  const width = lw + n * cell + 2;
  const height = TOP + n * cell + 2;
  const side = cell - 2;
  const size = valueSize(cell);
  const [i0, i1] = part ? part.rows : [0, n];
  const [j0, j1] = part ? part.cols : [0, n];

  // Column labels above the grid, row labels left of it.
  const maxCh = Math.floor((lw - 8) / 6.6);
  let cols = '';
  let rows = '';
  for (let j = 0; j < n; j++) {
    const s = sites[j];
    const label = lay.numbered ? String(j + 1) : cell < 44 ? codeTail(s.code) : String(s.code ?? '');
    cols += text({ x: lw + j * cell + cell / 2, y: TOP - 7 }, label);
    const rowLabel = lay.numbered ? `${j + 1} ${s.code ?? ''}` : String(s.code ?? '');
    rows += text({ x: lw - 6, y: TOP + j * cell + cell / 2 + 4 }, cut(rowLabel, maxCh));
  }

  // Cells: the diagonal neutral with a dash, undefined cells neutral and
  // empty, the others in their ramp colour with their value. Each row of
  // squares and each row of values is a group placed at its height, so a
  // cell writes only its x.
  let diag = '';
  let dashes = '';
  let cells = '';
  let vals = '';
  const dy = side / 2 + size * 0.35;
  for (let i = i0; i < i1; i++) {
    const y = TOP + i * cell + 1;
    const row = M[i];
    let squares = '';
    let values = '';
    for (let j = j0; j < j1; j++) {
      const x = lw + j * cell + 1;
      if (i === j) {
        diag += `<rect class="hm-diag" x="${px(x)}" y="${px(y)}" width="${side}" height="${side}" rx="3"/>`;
        dashes += `<text x="${px(x + side / 2)}" y="${px(y + dy)}">—</text>`;
        continue;
      }
      const v = row[j];
      if (typeof v !== 'number' || !Number.isFinite(v)) {
        squares += `<rect class="hm-null" x="${px(x)}" width="${side}" height="${side}" rx="3"/>`;
        continue;
      }
      const rgb = scaleColor(v, key);
      const outline = v < 0.12 ? ' style="stroke:var(--line-strong)"' : '';
      squares += `<rect x="${px(x)}" width="${side}" height="${side}" rx="3" fill="${hexText(rgb)}"${outline}/>`;
      values += `<text x="${px(x + side / 2)}" fill="${inkOver(rgb)}">${esc(fmt(v, 2))}</text>`;
    }
    cells += `<g transform="translate(0 ${px(y)})">${squares}</g>`;
    vals += `<g transform="translate(0 ${px(y + dy)})">${values}</g>`;
  }
  const body =
    el('g', { class: 'hm-lab hm-cols', 'text-anchor': 'middle' }, cols) +
    el('g', { class: 'hm-lab hm-rows', 'text-anchor': 'end' }, rows) +
    el('g', { class: 'hm-diags' }, diag) +
    el('g', { class: 'hm-diagt', 'text-anchor': 'middle' }, dashes) +
    el('g', { class: 'hm-cells' }, cells) +
    el('g', { class: 'hm-vals', 'text-anchor': 'middle', 'font-size': size }, vals);
  const svg = svgRoot(width, height, `Matriz de ${name}`, body);

  const cellAt = (x, y) => {
    const j = Math.floor((x - lw) / cell);
    const i = Math.floor((y - TOP) / cell);
    if (i < 0 || j < 0 || i >= n || j >= n || i === j) return null;
    // The 1 px gap around each square belongs to no cell.
    const ox = x - (lw + j * cell);
    const oy = y - (TOP + i * cell);
    if (ox < 1 || oy < 1 || ox > cell - 1 || oy > cell - 1) return null;
    return { i, j };
  };
  const tip = (i, j) => {
    const v = M[i][j];
    const ok = typeof v === 'number' && Number.isFinite(v);
    return (
      `<b>${esc(name)}</b>` +
      `<br>${esc(siteLabel(sites[i]))}` +
      `<br>× ${esc(siteLabel(sites[j]))}` +
      `<br>Similitud: ${esc(ok ? fmt(v, 3) : '—')}`
    );
  };
  return { svg, width, height, cell, scroll: width > W, layout: lay, cellAt, tip, part };
}

// Maps of more cells than this are drawn on screen a part at a time.
export const WHOLE_MAP_CELLS = 2500;
// Cells drawn beyond those in view, on each side.
const PART_BUFFER = 8;

// The part { rows, cols } of a map of n sites (cells of `cell` px, label
// column lw px wide) to draw for what a window shows of it: the drawing's
// x from x0 to x1 and y from y0 to y1, and `buffer` cells more on each side.
export function partInView({ n, cell, lw, x0, x1, y0, y1, buffer = PART_BUFFER }) {
  const range = (a, b, origin) => {
    const from = Math.max(0, Math.min(n, Math.floor((a - origin) / cell) - buffer));
    const to = Math.max(from, Math.min(n, Math.ceil((b - origin) / cell) + buffer));
    return [from, to];
  };
  return { rows: range(y0, y1, TOP), cols: range(x0, x1, lw) };
}

// What the window shows of the drawing in host, as partInView takes it; a
// map out of view counts from its edge nearest to the window.
function viewOf(host, res) {
  const box = host.getBoundingClientRect();
  const vh = window.innerHeight || 900;
  let y0 = -box.top;
  let y1 = vh - box.top;
  if (y1 <= 0) [y0, y1] = [0, vh];
  else if (y0 >= res.height) [y0, y1] = [res.height - vh, res.height];
  const x0 = host.scrollLeft;
  return { x0, x1: x0 + (host.clientWidth || window.innerWidth || 1400), y0, y1 };
}

const holds = (drawn, want) => drawn[0] <= want[0] && drawn[1] >= want[1];

// Ticks of the scale bar: value and decimals.
const TICKS = [[0, 0], [0.25, 2], [0.5, 1], [0.75, 2], [1, 0]];

// Scale bar under a map: the ramp as a horizontal gradient, the ticks 0 to 1
// and the caption "Similitud · {caption}". W is the drawing's width.
export function scaleBarSvg({ key, caption, fmt, W = 240 }) {
  const left = 10;
  const right = W - 10;
  const bw = right - left;
  const id = `hm-ramp-${key}`;
  const stops = RAMPS[key]
    .map(([p, rgb]) => el('stop', { offset: `${Math.round(p * 100)}%`, 'stop-color': rgbText(rgb) }))
    .join('');
  const out = [
    el('defs', {}, el('linearGradient', { id, x1: '0', y1: '0', x2: '1', y2: '0' }, stops)),
    el('rect', { class: 'hm-ramp', x: left, y: 4, width: bw, height: 10, rx: 2, fill: `url(#${id})` }),
  ];
  for (const [v, d] of TICKS) {
    const x = left + v * bw;
    const anchor = v === 0 ? 'start' : v === 1 ? 'end' : 'middle';
    out.push(
      el('line', { class: 'g-base', x1: x, y1: 14, x2: x, y2: 18 }),
      text({ class: 't-tick', x, y: 29, 'text-anchor': anchor }, fmt(v, d)),
    );
  }
  out.push(text({ class: 't-ax', x: left + bw / 2, y: 44, 'text-anchor': 'middle' }, `Similitud · ${caption}`));
  return svgRoot(W, 50, `Similitud · ${caption}`, out.join(''));
}

// Draws the map into its host at the host's width (measured beforehand when
// given) and shows the tooltip of the cell under the pointer; the host
// scrolls sideways when the drawing is wider than it.
//
// A map of more than WHOLE_MAP_CELLS cells draws the cells in and near view
// only, and draws again when the page or the map is scrolled past them.
export function heatmap(host, sites, M, key, name, app, width = host.clientWidth) {
  const W = Math.max(260, width || 360);
  const n = sites.length;
  const args = { W, sites, M, key, name, fmt: app.fmt };
  let part = null;
  if (n * n > WHOLE_MAP_CELLS) {
    const lay = heatLayout(sites);
    const cell = heatCell(W, lay, n);
    part = partInView({ n, cell, lw: lay.labelW, ...viewOf(host, { height: TOP + n * cell + 2 }) });
  }
  const res = heatmapSvg({ ...args, part });
  host.innerHTML = res.svg;
  // Saved as a file, the map is whole, and its pixels are painted.
  setChartSource(host, {
    svg: () => (part ? heatmapSvg(args).svg : res.svg),
    paint: () => heatmapDrawing({ W, sites, M, key, fmt: app.fmt }),
  });
  host.style.overflowX = res.scroll ? 'auto' : '';
  const first = !(DRAWN in host);
  host[DRAWN] = res;
  host[PART] = part ? args : null;
  if (part && !host[FOLLOW]) follow(host);
  if (first) {
    host.addEventListener('pointermove', (ev) => {
      const svg = host.querySelector('svg');
      const cur = host[DRAWN];
      if (!svg || !cur) return;
      const box = svg.getBoundingClientRect();
      const k = box.width > 0 ? cur.width / box.width : 1;
      const at = cur.cellAt((ev.clientX - box.left) * k, (ev.clientY - box.top) * k);
      if (at) app.showTip(cur.tip(at.i, at.j), ev);
      else app.hideTip();
    });
    host.addEventListener('pointerleave', () => app.hideTip());
  }
  return res;
}

// ---- the map as a picture, painted cell by cell

// The looks of the map's parts in the light export theme, as the style
// sheet gives them to the drawing above: labels in the mono face, ink 2;
// diagonal and undefined squares in surface 2; the diagonal's dash muted;
// the outline of the palest cells the strong line.
const PAINT = {
  mono: '"IBM Plex Mono", ui-monospace, "DejaVu Sans Mono", Consolas, monospace',
  ui: '"Public Sans", system-ui, -apple-system, "Segoe UI", sans-serif',
  label: '#465040',
  neutral: '#eaeee5',
  dash: '#768070',
  outline: '#c3cab9',
};

// Value texts smaller than this many pixels of the picture are left out:
// at that size a value is a speck, not a number.
export const VALUE_MIN_PX = 4;

// The text of a similarity with two decimals: fmt's own for the hundredths
// 0.00 … 1.00 (texts), worked once; fmt itself only for values outside 0..1
// and those within a hair of a half hundredth, where the shortcut's rounding
// and fmt's could part.
function valueTexts(fmt) {
  const texts = Array.from({ length: 101 }, (_, k) => fmt(k / 100, 2));
  return (v) => {
    const h = v * 100;
    const k = Math.round(h);
    if (k < 0 || k > 100 || Math.abs(Math.abs(h - k) - 0.5) < 1e-6) return fmt(v, 2);
    return texts[k];
  };
}

// The map of heatmapSvg as a drawing to paint, for a picture whose cost is
// its pixels rather than an element per cell: { width, height, paint,
// painter, data } with data plain (numbers, texts, the matrix) and
// paint(ctx, data, { scale }) a function of a 2-D canvas context alone (a
// page's canvas or one off the page, painter its name in the job list). The
// same layout, colours and texts as heatmapSvg's drawing.
export function heatmapDrawing({ W, sites, M, key, fmt }) {
  const n = sites.length;
  const lay = heatLayout(sites);
  const lw = lay.labelW;
  const cell = heatCell(W, lay, n);
  const maxCh = Math.floor((lw - 8) / 6.6);
  const cols = [];
  const rows = [];
  sites.forEach((s, j) => {
    cols.push(lay.numbered ? String(j + 1) : cell < 44 ? codeTail(s.code) : String(s.code ?? ''));
    rows.push(cut(lay.numbered ? `${j + 1} ${s.code ?? ''}` : String(s.code ?? ''), maxCh));
  });
  // The value texts, in a row-major list (null on the diagonal and where
  // the value is undefined).
  const valueText = valueTexts(fmt);
  const values = new Array(n * n).fill(null);
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < n; j++) {
      const v = M[i][j];
      if (i !== j && typeof v === 'number' && Number.isFinite(v)) values[i * n + j] = valueText(v);
    }
  }
  return {
    width: lw + n * cell + 2,
    height: TOP + n * cell + 2,
    paint: paintHeatmap,
    // paint's name where a job paints the picture (the job service's list).
    painter: 'heatmap',
    data: { n, lw, cell, top: TOP, size: valueSize(cell), key, M, cols, rows, values },
    // The faces it draws with, as canvas font texts with their characters
    // (to be loaded before painting).
    fonts: [
      { font: `11px ${PAINT.mono}`, text: cols.join('') + rows.join('') },
      { font: `11px ${PAINT.ui}`, text: '—' },
      { font: `${valueSize(cell)}px ${PAINT.ui}`, text: '0123456789,.' },
    ],
  };
}

const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
const NEUTRAL_WORD = (0xff000000 | (0xe5 << 16) | (0xee << 8) | 0xea) >>> 0;

// The squares of a map drawn small (corners and outlines under a pixel of
// the picture) written straight into the picture's pixels: each square the
// block of whole pixels its edges round to, its first line of pixels filled
// and copied down the band of its row. False when the context cannot be
// painted so (a turned transform, no pixel access, a big-endian machine).
function paintPixels(ctx, d, colourOf, inks) {
  const { n, lw, cell, top, M } = d;
  if (!LITTLE_ENDIAN || typeof ctx.getTransform !== 'function' || typeof ctx.getImageData !== 'function') return false;
  const m = ctx.getTransform();
  if (m.b !== 0 || m.c !== 0 || !(m.a > 0) || !(m.d > 0)) return false;
  const W = ctx.canvas.width;
  const H = ctx.canvas.height;
  const X0 = Math.max(0, Math.floor(m.a * lw + m.e));
  const Y0 = Math.max(0, Math.floor(m.d * top + m.f));
  const X1 = Math.min(W, Math.ceil(m.a * (lw + n * cell) + m.e));
  const Y1 = Math.min(H, Math.ceil(m.d * (top + n * cell) + m.f));
  if (X1 <= X0 || Y1 <= Y0) return true;
  const side = cell - 2;
  const span = (scale, shift, from, to, at) => {
    const a = Math.min(to, Math.max(from, Math.round(scale * at + shift)));
    const b = Math.min(to, Math.max(a + 1, Math.round(scale * (at + side) + shift)));
    return [a, b];
  };
  const cols = Array.from({ length: n }, (_, j) => span(m.a, m.e, X0, X1, lw + j * cell + 1));
  const w = X1 - X0;
  const img = ctx.getImageData(X0, Y0, w, Y1 - Y0);
  const pix = new Uint32Array(img.data.buffer, img.data.byteOffset, img.data.length >> 2);
  for (let i = 0; i < n; i++) {
    const [ya, yb] = span(m.d, m.f, Y0, Y1, top + i * cell + 1);
    if (ya >= yb) continue;
    const first = (ya - Y0) * w;
    const row = M[i];
    for (let j = 0; j < n; j++) {
      const v = row[j];
      let word = NEUTRAL_WORD;
      if (i !== j && typeof v === 'number' && Number.isFinite(v)) {
        const c = colourOf(v);
        word = c.word;
        inks[i * n + j] = c.ink;
      }
      const [xa, xb] = cols[j];
      if (xa < xb) pix.fill(word, first + xa - X0, first + xb - X0);
    }
    for (let y = ya + 1; y < yb; y++) pix.copyWithin((y - Y0) * w, first, first + w);
  }
  ctx.putImageData(img, X0, Y0);
  return true;
}

// Paints a drawing's data (from heatmapDrawing) with its top left corner at
// the context's origin, in the drawing's pixels (the context's transform
// carries the picture's scale, given as `scale`).
export function paintHeatmap(ctx, d, { scale = 1 } = {}) {
  const { n, lw, cell, top, size, key, M, cols, rows, values } = d;
  const side = cell - 2;
  const dy = side / 2 + size * 0.35;
  // Rounded corners where they span a pixel of the picture; plain squares
  // where they would not show.
  const round = 3 * scale >= 1 && typeof ctx.roundRect === 'function';
  const square = (x, y, outline) => {
    if (round) {
      ctx.beginPath();
      ctx.roundRect(x, y, side, side, 3);
      ctx.fill();
      if (outline) ctx.stroke();
    } else {
      ctx.fillRect(x, y, side, side);
      if (outline) ctx.strokeRect(x, y, side, side);
    }
  };
  ctx.save();
  ctx.textBaseline = 'alphabetic';
  ctx.font = `11px ${PAINT.mono}`;
  ctx.fillStyle = PAINT.label;
  ctx.textAlign = 'center';
  for (let j = 0; j < n; j++) ctx.fillText(cols[j], lw + j * cell + cell / 2, top - 7);
  ctx.textAlign = 'right';
  for (let j = 0; j < n; j++) ctx.fillText(rows[j], lw - 6, top + j * cell + cell / 2 + 4);

  // The squares, one colour text per distinct colour.
  const hex = new Map();
  const colourOf = (v) => {
    const rgb = scaleColor(v, key);
    const k = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    let h = hex.get(k);
    if (!h) hex.set(k, (h = { fill: hexText(rgb), ink: inkOver(rgb), word: (0xff000000 | (rgb[2] << 16) | (rgb[1] << 8) | rgb[0]) >>> 0 }));
    return h;
  };
  ctx.strokeStyle = PAINT.outline;
  ctx.lineWidth = 1;
  let fill = '';
  const setFill = (f) => {
    if (f !== fill) ctx.fillStyle = fill = f;
  };
  const inks = new Array(n * n);
  const byPixels = !round && paintPixels(ctx, d, colourOf, inks);
  if (!byPixels) {
    for (let i = 0; i < n; i++) {
      const y = top + i * cell + 1;
      const row = M[i];
      for (let j = 0; j < n; j++) {
        const x = lw + j * cell + 1;
        const v = row[j];
        if (i === j || typeof v !== 'number' || !Number.isFinite(v)) {
          setFill(PAINT.neutral);
          square(x, y, false);
          continue;
        }
        const c = colourOf(v);
        setFill(c.fill);
        square(x, y, v < 0.12);
        inks[i * n + j] = c.ink;
      }
    }
  }

  // The texts: the diagonal's dashes, then the values, unless too small to read.
  ctx.textAlign = 'center';
  if (11 * scale >= VALUE_MIN_PX) {
    ctx.font = `11px ${PAINT.ui}`;
    setFill(PAINT.dash);
    for (let i = 0; i < n; i++) ctx.fillText('—', lw + i * cell + 1 + side / 2, top + i * cell + 1 + dy);
  }
  if (size * scale >= VALUE_MIN_PX) {
    ctx.font = `${size}px ${PAINT.ui}`;
    for (let i = 0; i < n; i++) {
      const y = top + i * cell + 1 + dy;
      for (let j = 0; j < n; j++) {
        const t = values[i * n + j];
        if (t === null) continue;
        setFill(inks[i * n + j]);
        ctx.fillText(t, lw + j * cell + 1 + side / 2, y);
      }
    }
  }
  ctx.restore();
}

