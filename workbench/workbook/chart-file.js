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

// Variables of the theme written as their values (a look written inline
// with var() would mean nothing outside the page).
const themed = (css) => String(css).replace(/var\((--[\w-]+)(?:,[^)]*)?\)/g, (m, name) => EXPORT_THEME[name] ?? m);

// Looks read once per kind of element: elements of one tag, one class, the
// same presentation attributes and inline style under a parent of one kind
// look the same, so a map of 40,000 cells asks the style engine a few dozen
// times. What an element's own attributes say stays in its attributes.
const PROP_SET = new Set(PROPS);

// The box of the export theme the looks are read in.
function themeBox(doc) {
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
  return { wrap, box };
}

// The chart's markup is read as text, one tag at a time (parsing a map of
// 80,000 elements into a tree takes the most of a second): a tag, or the
// text between two tags. Attribute values are quoted.
const TOKEN = /<(\/?)([A-Za-z][^\s/>]*)((?:[^>"']|"[^"]*"|'[^']*')*?)(\/?)>|<!--[\s\S]*?-->|([^<]+)/g;
const ATTR = /([^\s=/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'))?/g;
const ENTITY = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };
const unescapeXml = (t) =>
  t.replace(/&(#x[0-9a-fA-F]+|#\d+|\w+);/g, (m, e) =>
    e[0] === '#' ? String.fromCodePoint(e[1] === 'x' ? parseInt(e.slice(2), 16) : Number(e.slice(1))) : ENTITY[e] ?? m);
const escText = (t) => t.replace(/[&<>]/g, (c) => (c === '&' ? '&amp;' : c === '<' ? '&lt;' : '&gt;'));
const escAttr = (t) => escText(t).replace(/"/g, '&quot;');
const LETTER = /[A-Za-zÁÉÍÓÚáéíóúÑñ]/;
// Attributes whose words are translated, as the page's translation does.
const WORDS = new Set(['aria-label', 'title']);
const dropped = (cls) => /(^|\s)(hit|xhair)(\s|$)/.test(cls);

// The attributes of a tag as [name, value (unescaped) or null] pairs.
function attrsOf(text) {
  const out = [];
  ATTR.lastIndex = 0;
  for (let m; (m = ATTR.exec(text)); ) {
    const v = m[2] ?? m[3];
    out.push([m[1], v === undefined ? null : unescapeXml(v)]);
  }
  return out;
}

// A kind of element: its tag, class, inline style and the presentation
// attributes it carries.
function kindKey(name, attrs) {
  let cls = '';
  let style = '';
  let names = '';
  for (const [k, v] of attrs) {
    if (k === 'class') cls = v ?? '';
    else if (k === 'style') style = v ?? '';
    else if (PROP_SET.has(k)) names += '|' + k;
  }
  return `${name}.${cls}|${style}${names}`;
}

// A text between tags, translated when tr is given (its blanks kept).
function textPart(body, tr) {
  if (!tr || !LETTER.test(body)) return body.replace(/&nbsp;/g, '&#160;');
  const plain = unescapeXml(body);
  const core = plain.trim();
  const t = core ? String(tr(core) ?? core) : core;
  return escText(t === core ? plain : plain.replace(core, t));
}

// The look of a kind of element, read once from its stand-in: { key,
// live (the stand-in), look (computed values), style (what it writes) }.
function kindOf(ctx, name, attrs, parent) {
  const key = kindKey(name, attrs) + '<' + (parent ? parent.key : '');
  let kind = ctx.kinds.get(key);
  if (kind) return kind;
  const live = ctx.doc.createElementNS(SVG_NS, name);
  for (const [k, v] of attrs) if (k === 'class' || k === 'style' || PROP_SET.has(k)) live.setAttribute(k, v ?? '');
  (parent ? parent.live : ctx.box).appendChild(live);
  const cs = ctx.view.getComputedStyle(live);
  const look = PROPS.map((p) => cs.getPropertyValue(p));
  let style = '';
  PROPS.forEach((p, i) => {
    const v = look[i];
    if (v === '' || attrs.some(([k]) => k === p)) return;
    if (parent && (p in NOT_INHERITED ? v === NOT_INHERITED[p] : v === parent.look[i])) return;
    style += `${p}:${v};`;
  });
  kind = { key, live, look, style };
  ctx.kinds.set(key, kind);
  return kind;
}

// A start tag written again: without its class, its look inline.
function tagText(name, attrs, kind, tr) {
  let tag = `<${name}`;
  let own = null;
  for (const [k, v] of attrs) {
    if (k === 'class') continue;
    if (k === 'style') {
      own = v;
      continue;
    }
    const value = v !== null && tr && WORDS.has(k) ? String(tr(v) ?? v) : v;
    tag += value === null ? ` ${k}=""` : ` ${k}="${escAttr(value)}"`;
  }
  const look = (own ? themed(own).replace(/;?\s*$/, ';') : '') + kind.style;
  return look ? `${tag} style="${escAttr(look)}"` : tag;
}

// The chart's markup with every element given its look inline and its
// classes gone: the look of each kind of element (kindKey under its
// parent's kind) is read once, from a stand-in of that kind placed in the
// page under stand-ins of its ancestors' kinds, in a box of the export
// theme. Hover areas and crosshairs are left out; with tr, texts and
// labels are translated. Gives { parts (texts to join), root (the index of
// the root's tag) }.
function flattenText(text, box, tr) {
  const ctx = { kinds: new Map(), box, doc: box.ownerDocument, view: box.ownerDocument.defaultView };
  const stack = [];
  const out = [];
  let skip = 0;
  let root = -1;
  TOKEN.lastIndex = 0;
  for (let m; (m = TOKEN.exec(text)); ) {
    const [tok, close, name, attrText, self, body] = m;
    if (body !== undefined) {
      if (!skip) out.push(stack.length ? textPart(body, tr) : body);
    } else if (name === undefined) {
      // a comment
    } else if (close) {
      if (skip) skip--;
      else {
        stack.pop();
        out.push(tok);
      }
    } else {
      const attrs = attrsOf(attrText);
      const cls = (attrs.find(([k]) => k === 'class') || [])[1] || '';
      if (skip || dropped(cls)) {
        if (!self) skip++;
        continue;
      }
      const kind = kindOf(ctx, name, attrs, stack.length ? stack[stack.length - 1] : null);
      let tag = tagText(name, attrs, kind, tr);
      if (root < 0) {
        root = out.length;
        if (!attrs.some(([k]) => k === 'xmlns')) tag += ` xmlns="${SVG_NS}"`;
      }
      out.push(tag + (self ? '/>' : '>'));
      if (!self) stack.push(kind);
    }
  }
  return { parts: out, root };
}

// The SVG file of a chart. text: the chart's SVG text (as the page shows
// it, or its whole drawing); tr: the translation, applied when the text is
// in the source language (translate). Gives { svg (the file's text), w, h,
// label }.
export function chartSvgFile(text, { tr = null, translate = false } = {}) {
  const head = /<svg\b((?:[^>"']|"[^"]*"|'[^']*')*)>/.exec(text);
  if (!head) throw new Error('El gráfico no se pudo dibujar');
  const attrs = new Map(attrsOf(head[1]));
  const w = parseFloat(attrs.get('width'));
  const h = parseFloat(attrs.get('height'));
  if (!(w > 0 && h > 0)) throw new Error('El gráfico no se pudo dibujar');
  const doc = document;
  const { wrap, box } = themeBox(doc);
  box.style.width = `${w}px`;
  doc.body.appendChild(wrap);
  let flat;
  try {
    flat = flattenText(text, box, translate ? tr : null);
  } finally {
    wrap.remove();
  }
  const raw = attrs.get('aria-label') || '';
  const label = translate && tr && raw ? String(tr(raw) ?? raw) : raw;
  // After the root's tag: the chart's name and a white ground.
  const ground =
    (label ? `<title>${escText(label)}</title>` : '') + `<rect x="0" y="0" width="${w}" height="${h}" fill="#ffffff"/>`;
  flat.parts.splice(flat.root + 1, 0, ground);
  return { svg: '<?xml version="1.0" encoding="UTF-8"?>\n' + flat.parts.join('') + '\n', w, h, label };
}

// ---- PNG

// Pixels of a chart at a resolution: the chart's CSS pixels are 1/96 in,
// so at `dpi` the chart keeps its size in print (96: as on screen). Within
// the canvas budget (rasterSize), which a very large chart can reach: the
// scale then is the budget's.
export function pngSize(w, h, dpi) {
  const s = rasterSize(w, h, dpi / 96);
  return { width: s.width, height: s.height, scale: s.scale };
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
