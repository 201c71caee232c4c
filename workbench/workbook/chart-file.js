// A chart of the page as a file of its own: SVG whose texts stay texts,
// every look written on the elements (no style sheet, no variables, the
// light export theme whatever the page's), the fonts named; and PNG at a
// chosen resolution, with that resolution written in the file.
import { EXPORT_THEME, exportFonts } from './figure.js';
import { facesFor, fontFaceCss, rasterSize } from './frame.js';
import { crc32 } from './zip.js';

const SVG_NS = 'http://www.w3.org/2000/svg';

// The looks an element keeps; the inherited ones are written only where
// they differ from what the element takes from its parent.
const PROPS = [
  'fill', 'fill-opacity', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-dasharray', 'stroke-linejoin',
  'opacity', 'font-family', 'font-size', 'font-weight', 'font-style', 'font-variant-numeric', 'visibility',
];
const NOT_INHERITED = { opacity: '1' };
const DROP = '.hit, .xhair';

// Variables of the theme written as their values (a look written inline
// with var() would mean nothing outside the page).
const themed = (css) => String(css).replace(/var\((--[\w-]+)(?:,[^)]*)?\)/g, (m, name) => EXPORT_THEME[name] ?? m);

// Looks read once per kind of element: elements of one tag, one class, the
// same presentation attributes and inline style under a parent of one kind
// look the same, so a map of 40,000 cells asks the style engine a few dozen
// times. What an element's own attributes say stays in its attributes.
function keyOf(el, parentKey) {
  let k = el.localName + '.' + (el.getAttribute('class') || '') + '|' + (el.getAttribute('style') || '');
  for (const p of PROPS) if (el.hasAttribute(p)) k += '|' + p;
  return k + '<' + parentKey;
}

// The chart root in a box of the export theme, every element carrying its
// look inline, classes and hover areas gone. svg: an element of that box.
function flattenByKind(svg) {
  const view = svg.ownerDocument.defaultView;
  for (const el of svg.querySelectorAll(DROP)) el.remove();
  const looks = new Map(); // key → { look (computed values), style (text) }
  const keys = new Map(); // element → key
  const visit = (el, parentKey, parentLook) => {
    const key = keyOf(el, parentKey);
    let got = looks.get(key);
    if (!got) {
      const cs = view.getComputedStyle(el);
      const look = PROPS.map((p) => cs.getPropertyValue(p));
      let style = '';
      PROPS.forEach((p, i) => {
        const v = look[i];
        if (v === '' || el.hasAttribute(p)) return;
        if (parentLook && (p in NOT_INHERITED ? v === NOT_INHERITED[p] : v === parentLook[i])) return;
        style += `${p}:${v};`;
      });
      got = { look, style };
      looks.set(key, got);
    }
    keys.set(el, key);
    return got;
  };
  const walk = (el, parentKey, parentLook) => {
    const { look, style } = visit(el, parentKey, parentLook);
    const key = keys.get(el);
    for (let c = el.firstElementChild; c; c = c.nextElementSibling) walk(c, key, look);
    el.removeAttribute('class');
    const own = el.getAttribute('style');
    const text = (own ? themed(own).replace(/;?\s*$/, ';') : '') + style;
    if (text) el.setAttribute('style', text);
    else el.removeAttribute('style');
  };
  walk(svg, '', null);
}

// The SVG file of a chart. text: the chart's SVG text (as the page shows
// it, or its whole drawing); tr/trTree: the translation, applied when the
// text is in the source language (translate). Gives { svg (the file's
// text), w, h, label }.
export function chartSvgFile(text, { trTree = () => {}, translate = false } = {}) {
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
  st.pointerEvents = 'none';
  st.colorScheme = 'light';
  for (const [k, v] of Object.entries(EXPORT_THEME)) st.setProperty(k, v);
  const box = doc.createElement('div');
  box.className = 'chart';
  wrap.appendChild(box);
  box.innerHTML = text;
  const svg = box.querySelector('svg');
  if (!svg) throw new Error('El gráfico no se pudo dibujar');
  const w = parseFloat(svg.getAttribute('width')) || svg.viewBox.baseVal.width;
  const h = parseFloat(svg.getAttribute('height')) || svg.viewBox.baseVal.height;
  box.style.width = `${w}px`;
  doc.body.appendChild(wrap);
  try {
    if (translate) trTree(svg);
    flattenByKind(svg);
    svg.setAttribute('xmlns', SVG_NS);
    svg.setAttribute('width', String(w));
    svg.setAttribute('height', String(h));
    svg.setAttribute('overflow', 'visible');
    const bg = doc.createElementNS(SVG_NS, 'rect');
    for (const [k, v] of [['x', '0'], ['y', '0'], ['width', String(w)], ['height', String(h)], ['fill', '#ffffff']]) bg.setAttribute(k, v);
    svg.insertBefore(bg, svg.firstChild);
    const label = svg.getAttribute('aria-label') || '';
    if (label) {
      const title = doc.createElementNS(SVG_NS, 'title');
      title.textContent = label;
      svg.insertBefore(title, svg.firstChild);
    }
    const out = new XMLSerializer().serializeToString(svg);
    return { svg: '<?xml version="1.0" encoding="UTF-8"?>\n' + out + '\n', w, h, label };
  } finally {
    wrap.remove();
  }
}

// ---- PNG

// Pixels of a chart at a resolution: the chart's CSS pixels are 1/96 in,
// so at `dpi` the chart keeps its size in print (96: as on screen). Within
// the canvas budget (rasterSize), which a very large chart can reach: the
// scale then is the budget's.
export function pngSize(w, h, dpi) {
  const s = rasterSize(w, h, dpi / 96);
  return { width: Math.max(1, Math.round(w * s.scale)), height: Math.max(1, Math.round(h * s.scale)), scale: s.scale };
}

// PNG bytes with their resolution written (a pHYs chunk after IHDR, pixels
// per metre), replacing any there was.
export function pngWithDpi(png, dpi) {
  const ppm = Math.round(dpi / 0.0254);
  const chunk = new Uint8Array(21);
  const dv = new DataView(chunk.buffer);
  dv.setUint32(0, 9);
  chunk.set([0x70, 0x48, 0x59, 0x73], 4); // pHYs
  dv.setUint32(8, ppm);
  dv.setUint32(12, ppm);
  chunk[16] = 1; // the unit is the metre
  dv.setUint32(17, crc32(chunk.subarray(4, 17)));
  // Signature (8) and IHDR (8 + 13 + 4) come first.
  const at = 33;
  const parts = [png.subarray(0, at)];
  let i = at;
  const src = new DataView(png.buffer, png.byteOffset, png.byteLength);
  let put = false;
  while (i + 8 <= png.length) {
    const len = src.getUint32(i);
    const type = String.fromCharCode(png[i + 4], png[i + 5], png[i + 6], png[i + 7]);
    const end = i + 12 + len;
    if (!put) {
      parts.push(chunk);
      put = true;
    }
    if (type !== 'pHYs') parts.push(png.subarray(i, end));
    i = end;
  }
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let o = 0;
  for (const p of parts) {
    out.set(p, o);
    o += p.length;
  }
  return out;
}

const canvasPng = (canvas) =>
  new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob) reject(new Error(`No se pudo convertir en PNG el gráfico de ${canvas.width} × ${canvas.height} px`));
      else blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject);
    }, 'image/png');
  });

function pageCanvas(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('No se pudo dibujar el gráfico');
  return { canvas, ctx };
}

// The PNG of an SVG file's text (chartSvgFile) at `dpi`: { png, width,
// height }. In the program the page's fonts are embedded in the image it
// reads (an SVG read as an image sees no web fonts of the page).
export async function svgFilePng(file, dpi, { fonts = null } = {}) {
  const size = pngSize(file.w, file.h, dpi);
  let text = file.svg;
  const faces = fonts ?? (globalThis.aquor && globalThis.aquor.appInfo ? await exportFonts() : []);
  if (faces.length) {
    const css = fontFaceCss(facesFor(faces, text));
    if (css) text = text.replace(/(<svg\b[^>]*>)/, `$1<defs><style>${css.replace(/[<&]/g, (c) => (c === '<' ? '&lt;' : '&amp;'))}</style></defs>`);
  }
  const url = URL.createObjectURL(new Blob([text], { type: 'image/svg+xml' }));
  try {
    const img = await new Promise((resolve, reject) => {
      const im = new Image();
      im.onload = () => resolve(im);
      im.onerror = () => reject(new Error('No se pudo leer la imagen del gráfico'));
      im.src = url;
    });
    const { canvas, ctx } = pageCanvas(size.width, size.height);
    ctx.drawImage(img, 0, 0, size.width, size.height);
    const png = await canvasPng(canvas);
    canvas.width = 0;
    canvas.height = 0;
    return { png: pngWithDpi(png, dpi), width: size.width, height: size.height };
  } finally {
    URL.revokeObjectURL(url);
  }
}

// The PNG of a drawing to paint (a heat map's) at `dpi`, on a white ground,
// in the page's fonts: { png, width, height }.
export async function paintedPng(drawing, dpi) {
  const size = pngSize(drawing.width, drawing.height, dpi);
  const set = globalThis.document?.fonts;
  if (set && typeof set.load === 'function') await Promise.all((drawing.fonts || []).map((f) => set.load(f.font, f.text || ' ').catch(() => null)));
  const { canvas, ctx } = pageCanvas(size.width, size.height);
  const sx = size.width / drawing.width;
  const sy = size.height / drawing.height;
  ctx.setTransform(sx, 0, 0, sy, 0, 0);
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, drawing.width, drawing.height);
  drawing.paint(ctx, drawing.data, { scale: Math.min(sx, sy) });
  const png = await canvasPng(canvas);
  canvas.width = 0;
  canvas.height = 0;
  return { png: pngWithDpi(png, dpi), width: size.width, height: size.height };
}
