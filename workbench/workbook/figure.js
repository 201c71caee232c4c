// Charts as workbook pictures: a chart is drawn again off screen in the
// light export theme, made independent of the style sheet, framed with its
// title and notes, and rasterised to a PNG at twice its size.
/* global __EXPORT_FONTS__ */
import {
  frameSvg, frameLayout, fontFaceCss, facesFor, rasterSize, sheetSvg, paintFrame, frameFonts, RAMP_WORD, FRAME_FONT,
} from './frame.js';

// The font faces the page build ships for the pictures:
// [{ family, weight, style, unicodeRange, file }].
const FONT_FACES = typeof __EXPORT_FONTS__ !== 'undefined' ? __EXPORT_FONTS__ : [];

// The light colours every picture is drawn with.
export const EXPORT_THEME = {
  '--page': '#ffffff',
  '--surface': '#ffffff',
  '--surface-2': '#eaeee5',
  '--ink': '#18200f',
  '--ink-2': '#465040',
  '--muted': '#768070',
  '--line': '#dde2d6',
  '--line-strong': '#c3cab9',
  '--accent': '#3d6b1c',
  '--accent-ink': '#ffffff',
  '--accent-soft': '#e2ecd5',
  '--comet': '#b0381d',
  '--s1': '#2a78d6',
  '--s2': '#eb6834',
  '--na-stripe': '#dfe3d8',
  '--note-bg': '#f6efdc',
  '--note-ink': '#6b4c05',
};

// What a picture keeps of each element's computed style.
const STYLE_PROPS = [
  'fill', 'fill-opacity', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-dasharray', 'stroke-linejoin',
  'opacity', 'font-family', 'font-size', 'font-weight', 'font-style', 'font-variant-numeric', 'visibility',
];

const DROP = '.hit, .xhair';
const FLAT = 'data-export-flat';

// Of those, the one that children do not take from their parent, with its
// initial value.
const NOT_INHERITED = { opacity: '1' };

// A copy of a chart SVG that is in the document: hover areas and
// crosshairs left out, every other element carrying its computed look
// inline instead of its classes. The root carries its whole look; an
// element below it only what differs from what it takes from its parent
// (the same look, in a fraction of the text, which every picture's image
// then reads faster).
export function flatten(svg) {
  const view = svg.ownerDocument.defaultView;
  const copy = svg.cloneNode(true);
  const src = [svg, ...svg.querySelectorAll('*')];
  const dst = [copy, ...copy.querySelectorAll('*')];
  const looks = new Map();
  const drop = [];
  for (let i = 0; i < src.length; i++) {
    const el = dst[i];
    if (src[i].matches(DROP)) {
      drop.push(el);
      continue;
    }
    const cs = view.getComputedStyle(src[i]);
    const look = STYLE_PROPS.map((p) => cs.getPropertyValue(p));
    looks.set(src[i], look);
    const parent = i === 0 ? null : looks.get(src[i].parentNode);
    let style = '';
    STYLE_PROPS.forEach((p, k) => {
      const v = look[k];
      if (v === '') return;
      if (parent) {
        if (p in NOT_INHERITED ? v === NOT_INHERITED[p] : v === parent[k]) return;
      }
      style += `${p}:${v};`;
    });
    el.removeAttribute('class');
    if (style) el.setAttribute('style', style);
    else el.removeAttribute('style');
  }
  for (const el of drop) el.remove();
  copy.setAttribute(FLAT, '1');
  return copy;
}

// A drawing to paint rather than SVG: { width, height, paint(ctx, data,
// { scale }), data, fonts }.
export const isPainted = (d) => !!d && typeof d === 'object' && typeof d.paint === 'function';

// Draws a chart into an off-screen box `width` pixels wide that carries the
// export theme and gives the chart's SVG, already flattened. draw(box) may
// write into the box itself or return the SVG text (or a drawing { svg });
// a drawing to paint (isPainted) is given back as it is.
export function withExportHost(width, draw) {
  const doc = document;
  const wrap = doc.createElement('div');
  wrap.className = 'chart-export';
  wrap.setAttribute('aria-hidden', 'true');
  wrap.setAttribute('data-notr', '');
  wrap.inert = true;
  const st = wrap.style;
  st.position = 'absolute';
  st.left = '-100000px';
  st.top = '0';
  st.width = `${width}px`;
  st.pointerEvents = 'none';
  st.colorScheme = 'light';
  for (const [k, v] of Object.entries(EXPORT_THEME)) st.setProperty(k, v);
  const box = doc.createElement('div');
  box.className = 'chart';
  box.style.width = `${width}px`;
  wrap.appendChild(box);
  doc.body.appendChild(wrap);
  try {
    const out = draw(box);
    if (isPainted(out)) return out;
    const text = typeof out === 'string' ? out : out && typeof out.svg === 'string' ? out.svg : null;
    if (text !== null) box.innerHTML = text;
    const svg = box.querySelector('svg');
    if (!svg) throw new Error('El gráfico no se pudo dibujar');
    return flatten(svg);
  } finally {
    wrap.remove();
  }
}

// ---- fonts, fetched once per page load

let facesPromise = null;

const base64 = (bytes) => {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s);
};

// Every face that could be fetched, with its bytes: [{ family, weight,
// style, unicodeRange, base64 }].
export function exportFonts(faces = FONT_FACES) {
  facesPromise ??= Promise.all(
    faces.map(async (f) => {
      try {
        const res = await fetch(`/fuentes/${f.file}`);
        if (!res.ok) return null;
        return { ...f, base64: base64(new Uint8Array(await res.arrayBuffer())) };
      } catch {
        return null;
      }
    }),
  ).then((list) => list.filter(Boolean));
  return facesPromise;
}

let bytesPromise = null;

// Every face that could be fetched, with its bytes, for painting where the
// page's style sheet is not (a worker): [{ family, weight, style,
// unicodeRange, file, bytes (an ArrayBuffer) }].
export function exportFontBytes(faces = FONT_FACES) {
  bytesPromise ??= Promise.all(
    faces.map(async (f) => {
      try {
        const res = await fetch(`/fuentes/${f.file}`);
        return res.ok ? { ...f, bytes: await res.arrayBuffer() } : null;
      } catch {
        return null;
      }
    }),
  ).then((list) => list.filter(Boolean));
  return bytesPromise;
}

// ---- the picture

const sizeOf = (svg) => {
  const vb = svg.viewBox && svg.viewBox.baseVal;
  const w = parseFloat(svg.getAttribute('width')) || (vb && vb.width) || 0;
  const h = parseFloat(svg.getAttribute('height')) || (vb && vb.height) || 0;
  return { w, h };
};

function loadImage(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('No se pudo leer la imagen de un gráfico'));
    img.src = url;
  });
}

function toPng(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob) reject(new Error(`No se pudo convertir en PNG la imagen de un gráfico de ${canvas.width} × ${canvas.height} px`));
      else resolve(blob);
    }, 'image/png');
  });
}

// A chart SVG element (from withExportHost, or one in the document) framed
// with its title and notes, as SVG text, without drawing it yet:
// { svg, w, h } with w × h the frame's size in CSS pixels. opts: title,
// subtitle, ramp (colour stops), note; tr and trTree (the translation, from
// the page's context; none by default), locale (of the ramp's numbers,
// the context's), fontCss (the font
// faces to embed, as CSS text) or fonts (the faces of exportFonts, of which
// the picture embeds those its text uses).
export function prepareFigure(svg, opts = {}) {
  if (isPainted(svg)) return preparePainted(svg, opts);
  const tr = opts.tr || ((s) => s);
  const trTree = opts.trTree || (() => {});
  const locale = opts.locale || 'es-AR';

  const chart = svg.hasAttribute(FLAT) ? svg.cloneNode(true) : svg.isConnected ? flatten(svg) : svg.cloneNode(true);
  for (const el of chart.querySelectorAll(DROP)) el.remove();
  chart.removeAttribute(FLAT);
  trTree(chart);
  const { w: cw, h: ch } = sizeOf(chart);
  if (!(cw > 0 && ch > 0)) throw new Error('El gráfico no se pudo dibujar');
  chart.setAttribute('x', '22');
  chart.setAttribute('width', String(cw));
  chart.setAttribute('height', String(ch));
  chart.style.overflow = 'visible';

  // The ramp's word as the canvas measures it, with a little to spare.
  let wordW;
  if (opts.ramp) {
    const m = document.createElement('canvas').getContext('2d');
    if (m) {
      m.font = `11.5px ${FRAME_FONT}`;
      wordW = Math.ceil(m.measureText(String(tr(RAMP_WORD))).width * 1.1) + 2;
    }
  }
  chart.setAttribute('y', String(frameLayout(cw, ch, { ...opts, tr }).chartY));
  const markup = new XMLSerializer().serializeToString(chart);
  let fontCss = opts.fontCss || '';
  if (opts.fonts && opts.fonts.length) {
    // The frame's own texts are in the frame font, at 400 and 600.
    const frameText = `${FRAME_FONT} font-weight:600 ${tr(opts.title ?? '')} ${tr(opts.subtitle ?? '')} ${tr(opts.note ?? '')}${opts.ramp ? ' ' + tr(RAMP_WORD) : ''}`;
    fontCss = fontFaceCss(facesFor(opts.fonts, markup + frameText));
  }
  const frame = frameSvg(markup, cw, ch, { ...opts, tr, locale, fontCss, wordW });
  return { svg: frame.svg, w: frame.w, h: frame.h };
}

// The ramp word's width as a canvas measures it, with a little to spare;
// undefined without a canvas.
function rampWordW(word) {
  const c = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1) : globalThis.document?.createElement('canvas');
  const m = c && c.getContext('2d');
  if (!m) return undefined;
  m.font = `11.5px ${FRAME_FONT}`;
  return Math.ceil(m.measureText(word).width * 1.1) + 2;
}

// A drawing to paint framed with its title and notes, without painting it
// yet: { paint, painter, data, fonts, frame, w, h } with w × h the frame's
// size and frame the frame's texts, translated, with its layout: all plain
// but for paint, so that the picture can be painted anywhere a 2-D canvas
// exists (painter, the drawing's, names paint where a job paints it).
export function preparePainted(drawing, opts = {}) {
  const tr = opts.tr || ((s) => s);
  const locale = opts.locale || 'es-AR';
  const cw = drawing.width;
  const ch = drawing.height;
  if (!(cw > 0 && ch > 0)) throw new Error('El gráfico no se pudo dibujar');
  const t = (s) => (s === undefined || s === null || s === '' ? s : String(tr(s) ?? ''));
  const texts = { title: t(opts.title), subtitle: t(opts.subtitle), note: t(opts.note), ramp: opts.ramp, locale, word: String(tr(RAMP_WORD)) };
  const wordW = opts.ramp ? rampWordW(texts.word) : undefined;
  const L = frameLayout(cw, ch, { ...texts, wordW, tr });
  return {
    paint: drawing.paint,
    painter: drawing.painter,
    data: drawing.data,
    fonts: [...(drawing.fonts || []), ...frameFonts({ ...texts, tr: (s) => (s === RAMP_WORD ? texts.word : s) })],
    frame: { ...texts, L },
    w: L.w,
    h: L.h,
  };
}

// Makes sure the faces a painted picture uses are loaded (the page's own
// faces, or a worker's); a face that cannot be loaded leaves the fallback.
async function loadFonts(fonts) {
  const set = globalThis.document?.fonts ?? globalThis.fonts;
  if (!set || typeof set.load !== 'function') return;
  await Promise.all(fonts.map((f) => set.load(f.font, f.text || ' ').catch(() => null)));
}

// A canvas in memory of the size, off the page where the platform has one.
function paintCanvas(width, height) {
  if (typeof OffscreenCanvas === 'function') {
    const canvas = new OffscreenCanvas(width, height);
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    if (ctx) return { canvas, ctx };
  }
  return memoryCanvas(width, height);
}

// A prepared painted figure as PNG bytes at twice its size, or as many
// pixels as the budget allows: the frame painted, then the chart at its
// place, at the picture's scale.
export async function paintPicture(prep) {
  await loadFonts(prep.fonts);
  const size = rasterSize(prep.w, prep.h);
  const { canvas, ctx } = paintCanvas(size.width, size.height);
  const sx = size.width / prep.w;
  const sy = size.height / prep.h;
  ctx.setTransform(sx, 0, 0, sy, 0, 0);
  const f = prep.frame;
  paintFrame(ctx, f.L, { title: f.title, subtitle: f.subtitle, ramp: f.ramp, note: f.note, locale: f.locale, tr: (s) => (s === RAMP_WORD ? f.word : s) });
  ctx.translate(f.L.chartX, f.L.chartY);
  prep.paint(ctx, prep.data, { scale: Math.min(sx, sy) });
  let png;
  if (typeof canvas.convertToBlob === 'function') {
    const blob = await canvas.convertToBlob({ type: 'image/png' });
    png = new Uint8Array(await blob.arrayBuffer());
    canvas.width = 0;
    canvas.height = 0;
  } else {
    png = await pngOf(canvas);
  }
  return { png, w: prep.w, h: prep.h };
}

// An SVG text as an image, read from a Blob address.
async function svgImage(text) {
  const url = URL.createObjectURL(new Blob([text], { type: 'image/svg+xml' }));
  try {
    return await loadImage(url);
  } finally {
    URL.revokeObjectURL(url);
  }
}

// A canvas of the size in memory: a picture is drawn once and read back at
// once, which a canvas on the graphics processor does slowly.
function memoryCanvas(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('No se pudo leer la imagen de un gráfico');
  return { canvas, ctx };
}

// The canvas's PNG bytes; the canvas gives its memory back at once rather
// than at the next collection.
async function pngOf(canvas) {
  const blob = await toPng(canvas);
  canvas.width = 0;
  canvas.height = 0;
  return new Uint8Array(await blob.arrayBuffer());
}

// A framed figure (from prepareFigure) drawn into a PNG at twice its size,
// or as many pixels as the canvas budget allows: { png (bytes), w, h }.
export async function rasterise(prep) {
  if (typeof prep.paint === 'function') return paintPicture(prep);
  const img = await svgImage(prep.svg);
  const size = rasterSize(prep.w, prep.h);
  const { canvas, ctx } = memoryCanvas(size.width, size.height);
  // The picture drawn straight at the canvas's size (an SVG image is drawn
  // as vectors at any size).
  ctx.drawImage(img, 0, 0, size.width, size.height);
  return { png: await pngOf(canvas), w: prep.w, h: prep.h };
}

// Framed figures of one size (w × h, drawn at scale 2 within the budget,
// without ids; see pictureGroups) drawn together: one image of all of them
// side by side, read and drawn once, then each cut out into its PNG. Reading
// an image costs much the same for a small picture as for a sheet of them.
// Gives [{ png, w, h }] in the figures' order.
export async function rasteriseTogether(preps) {
  if (preps.length === 1) return [await rasterise(preps[0])];
  const { w, h } = preps[0];
  const sheet = sheetSvg(preps.map((p) => p.svg), w, h);
  const img = await svgImage(sheet.svg);
  const all = memoryCanvas(2 * w * sheet.cols, 2 * h * sheet.rows);
  all.ctx.drawImage(img, 0, 0, all.canvas.width, all.canvas.height);
  const cut = [];
  try {
    for (let i = 0; i < preps.length; i++) {
      const one = memoryCanvas(2 * w, 2 * h);
      one.ctx.drawImage(all.canvas, (i % sheet.cols) * 2 * w, Math.floor(i / sheet.cols) * 2 * h, 2 * w, 2 * h, 0, 0, 2 * w, 2 * h);
      cut.push(one.canvas);
    }
  } finally {
    all.canvas.width = 0;
    all.canvas.height = 0;
  }
  // The PNGs encoded all at once: the browser encodes beside the page.
  const pngs = await Promise.all(cut.map(pngOf));
  return pngs.map((png) => ({ png, w, h }));
}

// A chart SVG element turned into a framed PNG: { png (bytes), w, h } (see
// prepareFigure and rasterise). opts as prepareFigure's, and fonts (embed
// the page's fonts; by default when the page runs in the desktop
// application, which the frame tells by app.appInfo).
export async function figure(svg, opts = {}) {
  const win = globalThis;
  const embed = opts.fonts ?? !!(win.aquor && win.aquor.appInfo);
  const fonts = embed ? await exportFonts() : null;
  return rasterise(prepareFigure(svg, { ...opts, fonts }));
}
