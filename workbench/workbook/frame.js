// The frame around a chart picture (title, subtitle, colour-ramp legend,
// note) and the raster size, as plain text and numbers.
import { XE } from './xml.js';

export const MARGIN = 22;
export const FRAME_FONT = "'Public Sans','Segoe UI',Arial,sans-serif";

// The ramp legend: its bar's place and size, and its word.
const RAMP_X = 72;
const RAMP_W = 240;
export const RAMP_WORD = 'Similitud';
const RAMP_WORD_PX = 11.5;

// Sizes of the frame of a chart of cw × ch pixels. With a ramp legend the
// frame is at least wide enough for the legend and its word (wordW, the
// word's width as drawn, else an estimate from its length), so that a
// narrow map does not cut the word off.
export function frameLayout(cw, ch, { title, subtitle, ramp, note, wordW, tr = (s) => s } = {}) {
  const header = title && subtitle ? 62 : title ? 44 : 22;
  const legend = ramp ? 50 : 0;
  const noteH = note ? 26 : 0;
  let w = Math.ceil(cw + 2 * MARGIN);
  if (ramp) {
    const word = wordW ?? 0.62 * RAMP_WORD_PX * [...String(tr(RAMP_WORD))].length;
    w = Math.max(w, Math.ceil(RAMP_X + RAMP_W + 12 + word + MARGIN));
  }
  return {
    header,
    legend,
    noteH,
    w,
    h: Math.ceil(header + ch + legend + noteH + MARGIN),
    chartX: MARGIN,
    chartY: header,
    legendY: header + ch + 14,
  };
}

// The largest pixel budget a canvas gets: each side at most 16,384 px and
// the area at most 32 Mpx (Chromium gives no PNG at all for larger ones).
export const MAX_SIDE = 16384;
export const MAX_AREA = 32 * 1024 * 1024;

// Scale of the picture's pixels to its CSS pixels: 2, or the largest scale
// that fits the budget; and the canvas size that goes with it.
export function rasterSize(w, h, want = 2) {
  const scale = Math.min(want, MAX_SIDE / w, MAX_SIDE / h, Math.sqrt(MAX_AREA / (w * h)));
  let cw = Math.max(1, Math.floor(w * scale));
  let chh = Math.max(1, Math.floor(h * scale));
  // Rounding never takes the area over the budget.
  while (cw * chh > MAX_AREA) {
    if (cw >= chh) cw--;
    else chh--;
  }
  return { scale, width: cw, height: chh };
}

const css = (c) => (Array.isArray(c) ? `rgb(${c[0]},${c[1]},${c[2]})` : String(c));

// Tick labels of the ramp legend: 0 and 1 without decimals, 0.5 with one,
// the quarters with two, in the interface locale.
export function rampTicks(locale = 'es-AR') {
  return [[0, 0], [0.25, 2], [0.5, 1], [0.75, 2], [1, 0]].map(([v, d]) => ({
    v,
    text: new Intl.NumberFormat(locale, { minimumFractionDigits: d, maximumFractionDigits: d }).format(v),
  }));
}

// The ramp legend at the top y: a 240 × 10 bar filled with a gradient
// through the stops ([[position, colour], …]), its ticks and its word.
export function rampLegendSvg(stops, y, { locale, tr = (s) => s, id = 'ramp' } = {}) {
  const x = RAMP_X;
  const W = RAMP_W;
  const grad =
    `<linearGradient id="${id}" x1="0" y1="0" x2="1" y2="0">` +
    stops.map(([p, c]) => `<stop offset="${Number(p)}" stop-color="${XE(css(c))}"/>`).join('') +
    '</linearGradient>';
  const ticks = rampTicks(locale)
    .map(
      (t) =>
        `<text x="${x + W * t.v}" y="${y + 24}" text-anchor="middle" font-size="11" fill="#768070">${XE(t.text)}</text>`,
    )
    .join('');
  return (
    `<defs>${grad}</defs>` +
    `<g font-family="${XE(FRAME_FONT)}">` +
    `<rect x="${x}" y="${y}" width="${W}" height="10" rx="2" fill="url(#${id})" stroke="#c3cab9"/>` +
    ticks +
    `<text x="${x + W + 12}" y="${y + 9}" font-size="${RAMP_WORD_PX}" fill="#465040">${XE(tr(RAMP_WORD))}</text>` +
    '</g>'
  );
}

// The whole frame as SVG text around the chart's own markup (chartSvg, the
// serialised chart root, placed at its position by the caller's x and y).
export function frameSvg(chartSvg, cw, ch, opts = {}) {
  const { title, subtitle, ramp, note, tr = (s) => s, locale, fontCss = '' } = opts;
  const L = frameLayout(cw, ch, opts);
  const out = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${L.w}" height="${L.h}" viewBox="0 0 ${L.w} ${L.h}">`,
  ];
  if (fontCss) out.push(`<defs><style>${XE(fontCss)}</style></defs>`);
  out.push(`<rect x="0" y="0" width="${L.w}" height="${L.h}" fill="#ffffff"/>`);
  const t = (s, x, y, size, extra) =>
    `<text x="${x}" y="${y}" font-family="${XE(FRAME_FONT)}" font-size="${size}"${extra}>${XE(tr(s))}</text>`;
  if (title) out.push(t(title, MARGIN, 32, 17, ' font-weight="600" fill="#18200f"'));
  if (title && subtitle) out.push(t(subtitle, MARGIN, 51, 12.5, ' fill="#465040"'));
  out.push(chartSvg);
  if (ramp) out.push(rampLegendSvg(ramp, L.legendY, { locale, tr }));
  if (note) out.push(t(note, MARGIN, L.h - 18, 11.5, ' fill="#768070"'));
  out.push('</svg>');
  return { svg: out.join(''), ...L };
}

// @font-face rules for faces given as { family, weight, style,
// unicodeRange, base64 }.
export const fontFaceCss = (faces) =>
  faces
    .map(
      (f) =>
        `@font-face{font-family:"${f.family}";font-style:${f.style || 'normal'};font-weight:${f.weight};` +
        `src:url(data:font/woff2;base64,${f.base64}) format("woff2");` +
        (f.unicodeRange ? `unicode-range:${f.unicodeRange};` : '') +
        '}',
    )
    .join('');

// ---- the faces a picture uses

// The code point intervals of a unicode-range ("U+0000-00FF, U+0131, …").
export function unicodeRanges(text) {
  const out = [];
  for (const part of String(text || '').split(',')) {
    const m = /^\s*U\+([0-9A-Fa-f?]+)(?:-([0-9A-Fa-f]+))?\s*$/.exec(part);
    if (!m) continue;
    if (m[1].includes('?')) out.push([parseInt(m[1].replace(/\?/g, '0'), 16), parseInt(m[1].replace(/\?/g, 'F'), 16)]);
    else out.push([parseInt(m[1], 16), parseInt(m[2] || m[1], 16)]);
  }
  return out;
}

const WEIGHT_WORD = { normal: 400, bold: 700 };

// The faces of a picture's markup: the families it names, the weights it
// asks for (400 always, as text without a weight has it), and of each face
// of those only the ones whose unicode-range holds a character of the
// markup. A picture carries only these (every face embedded in every
// picture makes each picture's image several times slower to read).
export function facesFor(faces, markup) {
  const text = String(markup);
  const weights = new Set([400]);
  for (const m of text.matchAll(/font-weight\s*(?::|=\s*["'])\s*(\d+|bold|normal)/g)) {
    weights.add(WEIGHT_WORD[m[1]] ?? Number(m[1]));
  }
  const codes = new Set();
  for (const ch of text) codes.add(ch.codePointAt(0));
  const used = (ranges) => {
    for (const c of codes) if (ranges.some(([a, b]) => c >= a && c <= b)) return true;
    return false;
  };
  return faces.filter((f) => {
    if (!text.includes(f.family)) return false;
    if (!weights.has(Number(WEIGHT_WORD[f.weight] ?? f.weight))) return false;
    return !f.unicodeRange || used(unicodeRanges(f.unicodeRange));
  });
}

// ---- pictures drawn together

// How many pictures of one size are drawn on one canvas at most.
export const SHEET_MAX = 32;

// Framed figures ({ svg, w, h }) in groups drawn on one canvas each: figures
// of the same size whose markup names no id (ids would clash on a shared
// sheet) go together, up to SHEET_MAX a group and as many as the canvas
// budget holds at scale 2; every other figure alone. Gives lists of indices
// into figs, in order of their first figure.
export function pictureGroups(figs, max = SHEET_MAX) {
  const groups = [];
  const open = new Map();
  figs.forEach((f, i) => {
    const shareable = typeof f.svg === 'string' && !/\sid=/.test(f.svg) && rasterSize(f.w, f.h).scale === 2;
    if (!shareable) {
      groups.push([i]);
      return;
    }
    const key = `${f.w}x${f.h}`;
    let g = open.get(key);
    const fits = (n) => n * 4 * f.w * f.h <= MAX_AREA && n <= max;
    if (!g || !fits(g.length + 1)) {
      g = [];
      groups.push(g);
      open.set(key, g);
    }
    g.push(i);
  });
  return groups;
}

// The grid of a group of n pictures of w × h: columns and rows, each side of
// the sheet at scale 2 within MAX_SIDE.
export function sheetGrid(n, w, h) {
  let cols = Math.max(1, Math.min(n, Math.floor(MAX_SIDE / (2 * w)), Math.ceil(Math.sqrt((n * h) / w))));
  let rows = Math.ceil(n / cols);
  while (rows * 2 * h > MAX_SIDE && cols < n) rows = Math.ceil(n / ++cols);
  return { cols, rows };
}

// One SVG holding the framed pictures (same size) side by side on the grid,
// each font face they embed written once: { svg, cols, rows }.
export function sheetSvg(svgs, w, h) {
  const { cols, rows } = sheetGrid(svgs.length, w, h);
  const styles = new Set();
  const bodies = svgs.map((text, i) => {
    const body = text.replace(/<defs><style>([\s\S]*?)<\/style><\/defs>/, (m, faces) => {
      for (const rule of faces.split(/(?<=\})/)) if (rule.trim()) styles.add(rule);
      return '';
    });
    const x = (i % cols) * w;
    const y = Math.floor(i / cols) * h;
    return body.replace(/^<svg\b/, `<svg x="${x}" y="${y}"`);
  });
  const defs = styles.size ? `<defs><style>${[...styles].join('')}</style></defs>` : '';
  return {
    svg: `<svg xmlns="http://www.w3.org/2000/svg" width="${cols * w}" height="${rows * h}" viewBox="0 0 ${cols * w} ${rows * h}">${defs}${bodies.join('')}</svg>`,
    cols,
    rows,
  };
}


// ---- the frame painted on a canvas

// The frame of frameSvg painted on a 2-D canvas context (in the frame's
// pixels; the context's transform carries the picture's scale), for a
// chart painted rather than drawn as SVG: the white ground, the title and
// subtitle, the ramp legend and the note, at the places and in the looks
// of frameSvg. L: frameLayout's sizes; opts as frameSvg's. The chart is
// painted by the caller at (L.chartX, L.chartY).
export function paintFrame(ctx, L, { title, subtitle, ramp, note, tr = (s) => s, locale } = {}) {
  ctx.save();
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, L.w, L.h);
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  const text = (s, x, y, font, colour) => {
    ctx.font = `${font} ${FRAME_FONT}`;
    ctx.fillStyle = colour;
    ctx.fillText(String(tr(s) ?? ''), x, y);
  };
  if (title) text(title, MARGIN, 32, '600 17px', '#18200f');
  if (title && subtitle) text(subtitle, MARGIN, 51, '12.5px', '#465040');
  if (ramp) {
    const y = L.legendY;
    const grad = ctx.createLinearGradient(RAMP_X, 0, RAMP_X + RAMP_W, 0);
    for (const [p, c] of ramp) grad.addColorStop(Number(p), css(c));
    ctx.beginPath();
    if (typeof ctx.roundRect === 'function') ctx.roundRect(RAMP_X, y, RAMP_W, 10, 2);
    else ctx.rect(RAMP_X, y, RAMP_W, 10);
    ctx.fillStyle = grad;
    ctx.fill();
    ctx.strokeStyle = '#c3cab9';
    ctx.lineWidth = 1;
    ctx.stroke();
    ctx.font = `11px ${FRAME_FONT}`;
    ctx.fillStyle = '#768070';
    ctx.textAlign = 'center';
    for (const t of rampTicks(locale)) ctx.fillText(t.text, RAMP_X + RAMP_W * t.v, y + 24);
    ctx.textAlign = 'left';
    text(RAMP_WORD, RAMP_X + RAMP_W + 12, y + 9, `${RAMP_WORD_PX}px`, '#465040');
  }
  if (note) text(note, MARGIN, L.h - 18, '11.5px', '#768070');
  ctx.restore();
}

// The canvas fonts the painted frame uses, with the characters it draws.
export function frameFonts({ title, subtitle, ramp, note, tr = (s) => s, locale } = {}) {
  const t = (s) => String(tr(s ?? '') ?? '');
  return [
    { font: `600 17px ${FRAME_FONT}`, text: t(title) },
    { font: `12.5px ${FRAME_FONT}`, text: t(subtitle) + t(note) + (ramp ? t(RAMP_WORD) + rampTicks(locale).map((x) => x.text).join('') : '') },
  ];
}
