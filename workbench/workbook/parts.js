// The XML parts of a workbook package, each as text after the XML
// declaration (the worksheets as pieces of text with it).
import { XML_DECL, XE, xmlClean, colName, cref, cutText, numText, CELL_MAX } from './xml.js';
import { RawText, Joined, NUM, FX } from './sheet.js';
import { printSetup, printXml, titleRows } from './print.js';

const NS_MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const NS_R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const NS_PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships';
const NS_XDR = 'http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing';
const NS_A = 'http://schemas.openxmlformats.org/drawingml/2006/main';

export const REL = {
  officeDocument: `${NS_R}/officeDocument`,
  core: 'http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties',
  extended: `${NS_R}/extended-properties`,
  worksheet: `${NS_R}/worksheet`,
  styles: `${NS_R}/styles`,
  drawing: `${NS_R}/drawing`,
  image: `${NS_R}/image`,
};

export const CT = {
  rels: 'application/vnd.openxmlformats-package.relationships+xml',
  xml: 'application/xml',
  png: 'image/png',
  workbook: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml',
  styles: 'application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml',
  core: 'application/vnd.openxmlformats-package.core-properties+xml',
  app: 'application/vnd.openxmlformats-officedocument.extended-properties+xml',
  worksheet: 'application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml',
  drawing: 'application/vnd.openxmlformats-officedocument.drawing+xml',
};

// EMU per pixel.
const EMU = 9525;

// A relationships part from [id, type, target] triples.
export const relsXml = (rels) =>
  `<Relationships xmlns="${NS_PKG_REL}">` +
  rels.map(([id, type, target]) => `<Relationship Id="${id}" Type="${type}" Target="${XE(target)}"/>`).join('') +
  '</Relationships>';

// [Content_Types].xml; sheets: [{ n, drawing (its number or 0) }].
export function contentTypesXml(sheets) {
  const o = (part, type) => `<Override PartName="${part}" ContentType="${type}"/>`;
  let x =
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    `<Default Extension="rels" ContentType="${CT.rels}"/>` +
    `<Default Extension="xml" ContentType="${CT.xml}"/>` +
    `<Default Extension="png" ContentType="${CT.png}"/>` +
    o('/xl/workbook.xml', CT.workbook) +
    o('/xl/styles.xml', CT.styles) +
    o('/docProps/core.xml', CT.core) +
    o('/docProps/app.xml', CT.app);
  for (const s of sheets) {
    if (s.drawing) x += o(`/xl/drawings/drawing${s.drawing}.xml`, CT.drawing);
    x += o(`/xl/worksheets/sheet${s.n}.xml`, CT.worksheet);
  }
  return x + '</Types>';
}

export const rootRelsXml = () =>
  relsXml([
    ['rId1', REL.officeDocument, 'xl/workbook.xml'],
    ['rId2', REL.core, 'docProps/core.xml'],
    ['rId3', REL.extended, 'docProps/app.xml'],
  ]);

// W3CDTF in UTC, whole seconds.
export const w3cdtf = (date) => date.toISOString().replace(/\.\d+Z$/, 'Z');

export function coreXml(title, creator, date) {
  const t = w3cdtf(date);
  return (
    '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"' +
    ' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"' +
    ' xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">' +
    `<dc:title>${XE(title)}</dc:title><dc:creator>${XE(creator)}</dc:creator>` +
    `<dcterms:created xsi:type="dcterms:W3CDTF">${t}</dcterms:created>` +
    `<dcterms:modified xsi:type="dcterms:W3CDTF">${t}</dcterms:modified>` +
    '</cp:coreProperties>'
  );
}

export const appXml = () =>
  '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"' +
  ' xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><Application>Aquor</Application></Properties>';

// The reference of whole rows of a sheet ('Name'!$6:$6), for a defined name.
const rowsRef = (name, [a, b]) => `'${name.replace(/'/g, "''")}'!$${a + 1}:$${b + 1}`;

// names: the final sheet names in order; titles: per sheet the rows
// repeated at the top of each printed page ([first, last] or null).
export const workbookXml = (names, titles = []) => {
  const defined = names
    .map((name, i) => (titles[i] ? `<definedName name="_xlnm.Print_Titles" localSheetId="${i}">${XE(rowsRef(name, titles[i]))}</definedName>` : ''))
    .join('');
  return (
    `<workbook xmlns="${NS_MAIN}" xmlns:r="${NS_R}">` +
    '<bookViews><workbookView xWindow="0" yWindow="0" windowWidth="28800" windowHeight="15000" activeTab="0"/></bookViews>' +
    '<sheets>' +
    names.map((name, i) => `<sheet name="${XE(name)}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`).join('') +
    '</sheets>' +
    (defined ? `<definedNames>${defined}</definedNames>` : '') +
    '<calcPr calcId="191029" fullCalcOnLoad="1"/></workbook>'
  );
};

// The rows each sheet repeats on its printed pages.
export const printTitlesOf = (sheets) => sheets.map((sh) => titleRows(sh));

export const workbookRelsXml = (count) =>
  relsXml([
    ...Array.from({ length: count }, (_, i) => [`rId${i + 1}`, REL.worksheet, `worksheets/sheet${i + 1}.xml`]),
    [`rId${count + 1}`, REL.styles, 'styles.xml'],
  ]);

// The text a cell shows: translated unless raw, without what XML cannot
// carry, cut to the cell limit.
export function cellText(v, tr) {
  const one = (x) =>
    x instanceof Joined ? x.parts.map(one).join(x.sep) + x.end : x instanceof RawText ? x.text : String(tr(x) ?? '');
  const text = one(v);
  return cutText(xmlClean(text), CELL_MAX);
}

const esc = (s) => s.replace(/[&<>"]/g, (c) => (c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : '&quot;'));

const byNumber = (a, b) => a - b;

// UTF-8 written into chunks of a fixed size, each handed on whole when full:
// the sheet's text never exists as one string nor as one array.
export const CHUNK = 1 << 18;
const enc = new TextEncoder();

class ChunkWriter {
  constructor() {
    this.buf = new Uint8Array(CHUNK);
    this.at = 0;
    this.full = [];
  }

  #next() {
    this.full.push(this.at === this.buf.length ? this.buf : this.buf.subarray(0, this.at));
    this.buf = new Uint8Array(CHUNK);
    this.at = 0;
  }

  // ASCII text (every character below 128).
  ascii(s) {
    const n = s.length;
    if (this.at + n > this.buf.length) {
      if (n > CHUNK) return this.bytes(enc.encode(s));
      this.#next();
    }
    const b = this.buf;
    let at = this.at;
    for (let i = 0; i < n; i++) b[at++] = s.charCodeAt(i);
    this.at = at;
  }

  bytes(u) {
    let from = 0;
    while (from < u.length) {
      if (this.at === this.buf.length) this.#next();
      const n = Math.min(u.length - from, this.buf.length - this.at);
      this.buf.set(u.subarray(from, from + n), this.at);
      this.at += n;
      from += n;
    }
  }

  // Any text.
  text(s) {
    this.bytes(enc.encode(s));
  }

  // The chunks filled so far, taken.
  take() {
    const out = this.full;
    this.full = [];
    return out;
  }

  end() {
    if (this.at > 0) this.full.push(this.buf.subarray(0, this.at));
    this.buf = new Uint8Array(0);
    this.at = 0;
    return this.take();
  }
}

// The bytes of an inline-string cell's content for each distinct text, made
// once per workbook: names and codes repeat from sheet to sheet.
export class TextCache {
  constructor(tr = (s) => s) {
    this.tr = tr;
    this.plain = new Map(); // translated texts
    this.raw = new Map(); // raw texts
  }

  // The bytes of `<is><t …>…</t></is>` of a value, or null when it writes no text.
  of(v) {
    const map = typeof v === 'string' ? this.plain : v instanceof RawText ? this.raw : null;
    const key = map === this.raw ? v.text : v;
    if (map) {
      const got = map.get(key);
      if (got !== undefined) return got;
    }
    const text = cellText(v, this.tr);
    const out = text === '' ? null : enc.encode(`<is><t xml:space="preserve">${esc(text)}</t></is>`);
    if (map) map.set(key, out);
    return out;
  }
}

const EMPTY_TEXT = (v) => v === null || v === undefined || v === '' || (v instanceof RawText && v.text === '');

function worksheetHead(sheet, selected) {
  let head = XML_DECL + `<worksheet xmlns="${NS_MAIN}" xmlns:r="${NS_R}">`;
  // The print scale is the sheet's own (print.js), not Excel's fitting.
  head += '<sheetPr><pageSetUpPr fitToPage="0"/></sheetPr>';
  let view = `<sheetView workbookViewId="0" showGridLines="0"${selected ? ' tabSelected="1"' : ''}`;
  const fz = sheet.freeze;
  if (fz && (fz[0] > 0 || fz[1] > 0)) {
    const [r, c] = fz;
    const pane = r > 0 && c > 0 ? 'bottomRight' : r > 0 ? 'bottomLeft' : 'topRight';
    view +=
      '><pane' +
      (c > 0 ? ` xSplit="${c}"` : '') +
      (r > 0 ? ` ySplit="${r}"` : '') +
      ` topLeftCell="${cref(r, c)}" activePane="${pane}" state="frozen"/></sheetView>`;
  } else {
    view += '/>';
  }
  head += `<sheetViews>${view}</sheetViews>`;
  head += '<sheetFormatPr defaultRowHeight="15"/>';
  const widthCols = Object.keys(sheet.widths)
    .map(Number)
    .filter((c) => Number.isInteger(c) && c >= 0 && Number.isFinite(Number(sheet.widths[c])))
    .sort(byNumber);
  if (widthCols.length) {
    head +=
      '<cols>' +
      widthCols.map((c) => `<col min="${c + 1}" max="${c + 1}" width="${numText(Number(sheet.widths[c]))}" customWidth="1"/>`).join('') +
      '</cols>';
  }
  return head + '<sheetData>';
}

const worksheetTail = (sheet) =>
  '</sheetData>' +
  '<pageMargins left="0.5" right="0.5" top="0.6" bottom="0.6" header="0.3" footer="0.3"/>' +
  printXml(printSetup(sheet)) +
  (sheet.images.length ? '<drawing r:id="rId1"/>' : '') +
  '</worksheet>';

// The texts of the workbook's cells as numbered byte strings: each text
// cell's `<is>…</is>` (from the workbook's TextCache, so a repeated text is
// one entry) and each formula's `<f>…</f>` with its cached value. A sheet as
// plain data (sheetPlain) names its texts by number, so that its part can be
// written where the texts cannot be translated (a worker).
export class TextTable {
  constructor(texts = new TextCache()) {
    this.texts = texts;
    this.list = [];
    this.ids = new Map();
  }

  #id(bytes) {
    let id = this.ids.get(bytes);
    if (id === undefined) {
      id = this.list.length;
      this.list.push(bytes);
      this.ids.set(bytes, id);
    }
    return id;
  }

  // A value cell's text: its number, or -1 when it writes no text.
  text(v) {
    const bytes = EMPTY_TEXT(v) ? null : this.texts.of(v);
    return bytes === null ? -1 : this.#id(bytes);
  }

  // A formula with its cached value.
  formula([f, v]) {
    const cached = typeof v === 'number' && Number.isFinite(v) ? `<v>${numText(v)}</v>` : '';
    return this.#id(enc.encode(`<f>${XE(f)}</f>${cached}`));
  }

  bytesOf(i) {
    return this.list[i];
  }

  // All the texts in one byte array: text i is bytes[at[i]] up to at[i + 1].
  pack() {
    const at = new Int32Array(this.list.length + 1);
    let n = 0;
    this.list.forEach((b, i) => {
      at[i] = n;
      n += b.length;
    });
    at[this.list.length] = n;
    const bytes = new Uint8Array(n);
    this.list.forEach((b, i) => bytes.set(b, at[i]));
    return { bytes, at };
  }
}

// The bytes of text i of a packed table.
export const packedText = ({ bytes, at }) => (i) => bytes.subarray(at[i], at[i + 1]);

// A sheet as plain data for writing its worksheet part: { head, tail (the
// texts before and after the cells), blocks }, each block a run of whole
// rows of about BLOCK_CELLS cells (at most BLOCK_ROWS rows): { rows (their row numbers, ascending),
// at (row i's cells are at[i] up to at[i + 1]), and their cells in one
// typed array per member: col, kind, sty, num, and ref (a non-number
// cell's text number in `table`) }. A copy in a few arrays per block:
// handing them to a worker is quick however many rows there are, none is
// so large that making it holds the page, and the sheet keeps its own.
export const sheetPlain = (sheet, opts) => {
  const steps = sheetPlainSteps(sheet, opts);
  for (;;) {
    const s = steps.next();
    if (s.done) return s.value;
  }
};

export const BLOCK_CELLS = 1 << 16;
// …and at most this many rows (rows of texts take longer).
export const BLOCK_ROWS = 256;

// One block of the rows list[from] up to list[to], with `cells` cells.
function plainBlock(list, from, to, cells, table) {
  const rows = new Int32Array(to - from);
  const at = new Int32Array(to - from + 1);
  const col = new Int32Array(cells);
  const kind = new Uint8Array(cells);
  const sty = new Int32Array(cells);
  const num = new Float64Array(cells);
  const ref = new Int32Array(cells);
  let p = 0;
  for (let i = from; i < to; i++) {
    const [r, row] = list[i];
    const n = row.n;
    rows[i - from] = r;
    at[i - from] = p;
    col.set(row.col.subarray(0, n), p);
    kind.set(row.kind.subarray(0, n), p);
    sty.set(row.sty.subarray(0, n), p);
    num.set(row.num.subarray(0, n), p);
    const { val } = row;
    for (let k = 0; k < n; k++) {
      const kd = row.kind[k];
      if (kd !== NUM) ref[p + k] = kd === FX ? table.formula(val[k]) : table.text(val[k]);
    }
    p += n;
  }
  at[to - from] = p;
  return { rows, at, col, kind, sty, num, ref };
}

// The same as steps that yield after each block.
export function* sheetPlainSteps(sheet, { selected, table }) {
  const list = sheet.rowsInOrder();
  const blocks = [];
  let from = 0;
  let cells = 0;
  for (let i = 0; i < list.length; i++) {
    cells += list[i][1].n;
    if (cells >= BLOCK_CELLS || i + 1 - from >= BLOCK_ROWS || i === list.length - 1) {
      blocks.push(plainBlock(list, from, i + 1, cells, table));
      from = i + 1;
      cells = 0;
      yield;
    }
  }
  return { plain: { head: worksheetHead(sheet, selected), tail: worksheetTail(sheet), blocks } };
}

// How many cells a progress report of the worksheet writer stands for.
export const REPORT_CELLS = 1 << 16;

// The worksheet part of a plain sheet (sheetPlain), declaration included,
// as UTF-8 chunks of CHUNK bytes (the last one shorter), written straight
// from the typed rows: a number cell is written as ASCII into the chunk, a
// text cell as its bytes (textAt(i): text i of the table). progress(cells)
// hears how many cells are written, every REPORT_CELLS or so.
export function* plainChunks(p, textAt, progress = null) {
  const w = new ChunkWriter();
  w.text(p.head);
  const letters = [];
  const styleAttr = [];
  let told = 0;
  let before = 0;
  for (const { rows, at, col, kind, sty, num, ref: texts } of p.blocks) {
    for (let i = 0; i < rows.length; i++) {
      const rn = String(rows[i] + 1);
      w.ascii(`<row r="${rn}">`);
      const end = at[i + 1];
      for (let k = at[i]; k < end; k++) {
        const c = col[k];
        const st = sty[k];
        const ref = (letters[c] ?? (letters[c] = colName(c))) + rn;
        const s = st ? (styleAttr[st] ?? (styleAttr[st] = ` s="${st}"`)) : '';
        const kd = kind[k];
        if (kd === NUM) {
          // Plain numbers, by far the most common cells, take the short way.
          const v = num[k];
          if (Number.isFinite(v)) w.ascii(`<c r="${ref}"${s}><v>${numText(v)}</v></c>`);
          else if (s) w.ascii(`<c r="${ref}"${s}/>`);
        } else {
          const id = texts[k];
          if (kd === FX) {
            w.ascii(`<c r="${ref}"${s}>`);
            w.bytes(textAt(id));
            w.ascii('</c>');
          } else if (id < 0) {
            if (s) w.ascii(`<c r="${ref}"${s}/>`);
          } else {
            w.ascii(`<c r="${ref}"${s} t="inlineStr">`);
            w.bytes(textAt(id));
            w.ascii('</c>');
          }
        }
        if (w.full.length) yield* w.take();
      }
      w.ascii('</row>');
      if (progress && before + end - told >= REPORT_CELLS) {
        told = before + end;
        progress(told);
      }
    }
    before += at[rows.length];
  }
  w.text(p.tail);
  yield* w.end();
}

// The worksheet part, declaration included, as UTF-8 chunks (plainChunks),
// a text cell's bytes made once per distinct text (texts: a TextCache
// shared by the workbook's sheets).
export function* worksheetChunks(sheet, { selected, tr = (s) => s, texts = new TextCache(tr) }) {
  const table = new TextTable(texts);
  const { plain } = sheetPlain(sheet, { selected, table });
  yield* plainChunks(plain, (i) => table.bytesOf(i));
}

// The drawing part of a sheet's pictures.
export function drawingXml(images, tr) {
  let x = `<xdr:wsDr xmlns:xdr="${NS_XDR}" xmlns:a="${NS_A}" xmlns:r="${NS_R}">`;
  images.forEach((im, i) => {
    const k = i + 1;
    const cx = Math.round(im.w * EMU);
    const cy = Math.round(im.h * EMU);
    const descr = im.descr instanceof RawText ? im.descr.text : String(tr(im.descr ?? '') ?? '');
    x +=
      '<xdr:oneCellAnchor>' +
      `<xdr:from><xdr:col>${im.col}</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>${im.row}</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>` +
      `<xdr:ext cx="${cx}" cy="${cy}"/>` +
      '<xdr:pic>' +
      `<xdr:nvPicPr><xdr:cNvPr id="${k + 1}" name="Figura ${k}" descr="${XE(descr)}"/>` +
      '<xdr:cNvPicPr><a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr>' +
      `<xdr:blipFill><a:blip r:embed="rId${k}"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>` +
      `<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="${cx}" cy="${cy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr>` +
      '</xdr:pic><xdr:clientData/></xdr:oneCellAnchor>';
  });
  return x + '</xdr:wsDr>';
}
