// Reading an Excel workbook (.xlsx, .xlsm) in the page, with no library: the
// ZIP container, then the workbook, its relationships, the shared strings
// and the sheets, parsed with the platform's XML parser.
//
// Nothing here touches the document. What the platform provides can be
// handed in, so the same code runs in the page and under node:
//   inflate(bytes, size) → Promise<Uint8Array>   raw DEFLATE; by default the
//                          platform's DecompressionStream('deflate-raw')
//   DOMParser              an XML parser class; by default the platform's
//
// A failure is thrown as a LoadError whose `reason` is the Spanish text the
// load dialog shows after "No se pudo leer el archivo: ".

export const BAD_ZIP = 'no es un archivo .xlsx válido';
export const BAD_METHOD = 'formato de compresión no soportado';
export const BAD_XML = 'una parte del libro está dañada: su XML no es válido';
export const HAS_DTD = 'el libro declara entidades o una DTD, que un libro de Excel no tiene: por seguridad no se lee';
export const PART_TOO_BIG = 'una hoja del libro ocupa más de 256 MB descomprimida: es más de lo que la página puede leer';
export const BOOK_TOO_BIG = 'las hojas del libro ocupan más de 512 MB descomprimidas: es más de lo que la página puede leer';

// The most one part may declare (and so inflate to), and the most the parts
// that are read may declare together. A sheet that fits in the data file
// is far smaller; the declared sizes are checked before anything is
// inflated, and inflating stops at the declared size.
export const MAX_PART = 256 * 1024 * 1024;
export const MAX_BOOK = 512 * 1024 * 1024;

export class LoadError extends Error {
  // detail: what a library said, kept for whoever looks into it (never
  // shown: the reason is the program's own text).
  constructor(reason, detail) {
    super(reason);
    this.name = 'LoadError';
    this.reason = reason;
    if (detail !== undefined) this.detail = detail;
  }
}

const fail = (reason, detail) => {
  throw new LoadError(reason, detail);
};

// ---- the ZIP container

const EOCD = 0x06054b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const EOCD_SIZE = 22;
const CENTRAL_SIZE = 46;
const LOCAL_SIZE = 30;
const MAX_COMMENT = 65535;

const utf8 = new TextDecoder('utf-8');

// Raw DEFLATE through the platform's stream decompression. The output is
// cut off (and the entry refused) when it grows past the size the central
// directory declares, so a small file cannot expand without bound.
export async function inflateRaw(bytes, size) {
  if (typeof DecompressionStream !== 'function') fail(BAD_METHOD);
  let stream;
  try {
    stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  } catch {
    fail(BAD_METHOD);
  }
  const reader = stream.getReader();
  const parts = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > size) {
        reader.cancel().catch(() => {});
        fail(BAD_ZIP);
      }
      parts.push(value);
    }
  } catch (e) {
    if (e instanceof LoadError) throw e;
    fail(BAD_ZIP);
  }
  if (parts.length === 1) return parts[0];
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// The entries of a ZIP archive.
//   bytes   the whole file (Uint8Array or ArrayBuffer)
// Gives { names, has(name), bytes(name) → Promise<Uint8Array|null>,
// read(name) → Promise<string|null> } where read decodes the entry as
// UTF-8 and a missing entry reads as null. Every offset read from the file
// is checked against its length, and an entry must come out as long as the
// central directory says: a cut or damaged archive fails with BAD_ZIP,
// never reads outside the file.
export function unzipEntries(bytes, { inflate = inflateRaw } = {}) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const dv = new DataView(b.buffer, b.byteOffset, b.byteLength);
  const len = b.length;
  const u16 = (at) => dv.getUint16(at, true);
  const u32 = (at) => dv.getUint32(at, true);

  // The end-of-central-directory record, searched backwards; its comment
  // must fit in the file.
  let eocd = -1;
  for (let at = len - EOCD_SIZE, stop = Math.max(0, len - EOCD_SIZE - MAX_COMMENT); at >= stop; at--) {
    if (u32(at) === EOCD && at + EOCD_SIZE + u16(at + 20) <= len) {
      eocd = at;
      break;
    }
  }
  if (eocd < 0) fail(BAD_ZIP);
  const count = u16(eocd + 10);
  let at = u32(eocd + 16);

  const entries = new Map();
  for (let i = 0; i < count; i++) {
    if (at + CENTRAL_SIZE > len || u32(at) !== CENTRAL) break;
    const nameLen = u16(at + 28);
    const next = at + CENTRAL_SIZE + nameLen + u16(at + 30) + u16(at + 32);
    if (next > len) break;
    const name = utf8.decode(b.subarray(at + CENTRAL_SIZE, at + CENTRAL_SIZE + nameLen));
    if (!entries.has(name)) {
      entries.set(name, {
        method: u16(at + 10),
        packed: u32(at + 20),
        size: u32(at + 24),
        local: u32(at + 42),
      });
    }
    at = next;
  }

  // An entry's stored bytes: after the local header, its own name and
  // extra field (their lengths may differ from the central directory's),
  // as long as the central directory says (local sizes are zero when the
  // archive was written with data descriptors).
  function raw(e) {
    const h = e.local;
    if (h + LOCAL_SIZE > len || u32(h) !== LOCAL) fail(BAD_ZIP);
    const start = h + LOCAL_SIZE + u16(h + 26) + u16(h + 28);
    const end = start + e.packed;
    if (end > len) fail(BAD_ZIP);
    return b.subarray(start, end);
  }

  async function entryBytes(name) {
    const e = entries.get(name);
    if (!e) return null;
    if (e.size > MAX_PART) fail(PART_TOO_BIG);
    const data = raw(e);
    if (e.method !== 0 && e.method !== 8) fail(BAD_METHOD);
    const out = e.method === 0 ? data : await inflate(data, e.size);
    // Damaged data may inflate without an error, never to the right size.
    if (out.length !== e.size) fail(BAD_ZIP);
    return out;
  }

  return {
    names: [...entries.keys()],
    has: (name) => entries.has(name),
    // The size an entry declares once inflated (0 when it is missing).
    size: (name) => entries.get(name)?.size ?? 0,
    bytes: entryBytes,
    read: async (name) => {
      const data = await entryBytes(name);
      return data === null ? null : utf8.decode(data);
    },
  };
}

// ---- XML

const XML_ERROR = 'parsererror';

// A part parsed with the given XML parser. A part that declares a DTD is
// refused before parsing (the parts of a workbook never have one, and its
// entities are how a few bytes expand to gigabytes). The parser in the page
// does not throw on malformed text: it gives a document holding a
// parsererror element; a parser that throws (some do outside the page)
// gives its message. Either way the reason is BAD_XML, with the parser's
// words as the error's detail.
function parseXml(text, Parser) {
  if (text.includes('<!DOCTYPE') || text.includes('<!ENTITY')) fail(HAS_DTD);
  let doc;
  try {
    doc = new Parser().parseFromString(text, 'application/xml');
  } catch (e) {
    fail(BAD_XML, String((e && e.message) || e).trim());
  }
  const err = doc && doc.getElementsByTagNameNS('*', XML_ERROR)[0];
  if (!doc || !doc.documentElement || err) {
    const detail = err ? err.getElementsByTagNameNS('*', 'div')[0] || err : null;
    fail(BAD_XML, detail ? String(detail.textContent).replace(/\s+/g, ' ').trim() : '');
  }
  return doc;
}

const byName = (node, local) => node.getElementsByTagNameNS('*', local);

// The child elements of a node with the given local name.
function* kids(node, local) {
  for (let n = node.firstChild; n; n = n.nextSibling) {
    if (n.nodeType === 1 && n.localName === local) yield n;
  }
}
const firstKid = (node, local) => kids(node, local).next().value || null;

// The text of a rich string (a shared string's si, an inline string's is):
// its own t element and those of its runs. Only t elements count: writers
// may put white space between elements, and phonetic runs (rPh) hold a
// reading guide, not the text.
function richText(node) {
  let s = '';
  for (let n = node.firstChild; n; n = n.nextSibling) {
    if (n.nodeType !== 1) continue;
    if (n.localName === 't') s += n.textContent;
    else if (n.localName === 'r') for (const t of kids(n, 't')) s += t.textContent;
  }
  return s;
}

// ---- cells

const MAX_ROWS = 1048576;
const MAX_COLS = 16384;
const EMPTY_ROW = Object.freeze([]);

// The column of a reference's letters (A = 0, bijective base 26, upper
// case only), or -1 when it has none.
export function columnOf(ref) {
  let col = 0;
  let i = 0;
  for (; i < ref.length; i++) {
    const c = ref.charCodeAt(i);
    if (c < 65 || c > 90) break;
    col = col * 26 + (c - 64);
    if (col > MAX_COLS) return MAX_COLS; // beyond the last column
  }
  return i === 0 ? -1 : col - 1;
}

// A cell's value from its type (t attribute, 'n' when absent), the text of
// its v element and, for inline strings, the text of its is element: a
// number for a numeric cell, else its text ('' when it has none).
function valueOf(type, text, inline, shared) {
  switch (type) {
    case 'inlineStr':
      return inline;
    case 's': {
      const k = text.trim();
      return /^\d+$/.test(k) && Number(k) < shared.length ? shared[Number(k)] : '';
    }
    case 'str':
      return text;
    case 'b':
      return text.trim() === '1' ? '1' : '0';
    case 'e':
      return '';
    case 'n': {
      const t = text.trim();
      if (t === '') return '';
      const x = Number(t);
      return Number.isFinite(x) ? (x === 0 ? 0 : x) : t;
    }
    default:
      return text;
  }
}

const isBlank = (v) => typeof v === 'string' && !/\S/.test(v);

// Collects a sheet's cells into rows: a list of rows, each a list of cells
// (a text, or a number for a numeric cell; '' where empty). Only cells that
// hold something count: a row is as long as its last non-empty cell and
// the list ends at the last row that holds one, so styled empty cells
// (even at XFD1048576) add nothing.
//   row(r)          a row element begins; r its r attribute or null
//   cell(ref, v)    a cell of that row; ref its r attribute or null
function rowCollector() {
  const rows = [];
  let rowNo = 0;
  let col = -1;
  let cells = null;
  const flush = () => {
    if (!cells || rowNo > MAX_ROWS) return;
    while (rows.length < rowNo - 1) rows.push(EMPTY_ROW);
    const prev = rows[rowNo - 1];
    if (prev && prev !== EMPTY_ROW) {
      // A row listed twice: its cells are merged, the later ones winning.
      cells.forEach((v, j) => {
        if (v !== '' || j >= prev.length) prev[j] = v;
      });
      for (let j = 0; j < prev.length; j++) if (prev[j] === undefined) prev[j] = '';
    } else rows[rowNo - 1] = cells;
  };
  return {
    row(r) {
      flush();
      const n = Number(r);
      rowNo = r !== null && Number.isInteger(n) && n >= 1 ? n : rowNo + 1;
      col = -1;
      cells = null;
    },
    cell(ref, value) {
      const at = ref ? columnOf(ref) : -1;
      col = at >= 0 ? at : col + 1;
      if (col >= MAX_COLS || isBlank(value)) return;
      cells ??= [];
      while (cells.length < col) cells.push('');
      cells[col] = value;
    },
    rows() {
      flush();
      cells = null;
      return rows;
    },
  };
}

// A sheet's rows through the XML parser's document: the row elements of
// its sheetData.
function sheetRowsDom(doc, shared) {
  const out = rowCollector();
  const data = byName(doc, 'sheetData')[0];
  if (!data) return [];
  for (const row of kids(data, 'row')) {
    out.row(row.getAttribute('r'));
    for (const c of kids(row, 'c')) {
      const type = c.getAttribute('t') || 'n';
      let text = '';
      let inline = '';
      if (type === 'inlineStr') {
        const is = firstKid(c, 'is');
        inline = is ? richText(is) : '';
      } else {
        const v = firstKid(c, 'v');
        text = v ? v.textContent : '';
      }
      out.cell(c.getAttribute('r'), valueOf(type, text, inline, shared));
    }
  }
  return out.rows();
}

// ---- reading a sheet part without building its document

// The sheet parts hold nearly all of a workbook, and building their
// document costs far more than reading them (a 90,000-cell sheet takes
// seconds in the page). So the rows are read by a scanner of the little
// XML a sheet's data uses, which gives what the document reading gives;
// whatever it does not know (CDATA, comments, processing instructions, a
// named entity beyond the five of XML, a raw "<" or "&", tags that do not
// nest) sends the part to the XML parser, which also reports malformed
// text. Only the sheetData element is read this way.

class NotSimple extends Error {}
const notSimple = () => {
  throw new NotSimple();
};

const NAMED = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };
// Text as the XML parser gives it: line ends as line feeds, references
// replaced.
function xmlText(raw, attr) {
  let s = raw.includes('\r') ? raw.replace(/\r\n?/g, '\n') : raw;
  if (attr && /[\t\n]/.test(s)) s = s.replace(/[\t\n]/g, ' ');
  if (s.includes('<')) notSimple();
  if (!s.includes('&')) return s;
  return s.replace(/&([^;&]*);?/g, (m, name) => {
    if (!m.endsWith(';')) notSimple();
    if (name[0] === '#') {
      const code = name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      if (!/^#(x[0-9a-fA-F]+|[0-9]+)$/.test(name) || !(code > 0 && code <= 0x10ffff)) notSimple();
      return String.fromCodePoint(code);
    }
    if (!(name in NAMED)) notSimple();
    return NAMED[name];
  });
}

const TAG = /<(\/?)([A-Za-z_][\w.-]*:)?([A-Za-z_][\w.-]*)((?:\s+[^\s=<>/]+\s*=\s*(?:"[^"<]*"|'[^'<]*'))*)\s*(\/?)>/y;
const ATTR = /([^\s=]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
const SHEET_DATA = /<([A-Za-z_][\w.-]*:)?sheetData(?=[\s/>])/;

function attrsOf(text) {
  const a = {};
  if (!text) return a;
  ATTR.lastIndex = 0;
  for (let m; (m = ATTR.exec(text)); ) a[m[1]] = xmlText(m[2] ?? m[3], true);
  return a;
}

// A sheet's rows read from its text; throws NotSimple for the XML parser.
// The scan's state `st`: the collector `out`, the element names open from
// sheetData down (`open`), the shared strings, and the open cell (its
// reference and type, the text of its first v and of its is element, and
// where the scanner stands in it).
function sheetRowsScan(xml, shared) {
  const start = SHEET_DATA.exec(xml);
  if (!start) notSimple();
  const st = { out: rowCollector(), open: [], cell: null, shared };
  let i = start.index;
  const n = xml.length;
  for (;;) {
    const lt = xml.indexOf('<', i);
    if (lt < 0) notSimple();
    if (lt > i) cellText(st, xml.slice(i, lt));
    TAG.lastIndex = lt;
    const m = TAG.exec(xml);
    if (!m) notSimple();
    i = TAG.lastIndex;
    const [, close, , name, attrText, selfClose] = m;
    const done = close ? closeTag(st, name, attrText || selfClose) : openTag(st, name, attrText, !!selfClose);
    if (done) return st.out.rows();
    if (i >= n) notSimple();
  }
}

// Text between tags. Text outside v and t elements (a formula, stray text)
// is not read, but must still be well-formed.
function cellText({ cell }, raw) {
  const t = xmlText(raw, false);
  if (cell && cell.inV) cell.v += t;
  else if (cell && cell.inT) cell.inline += t;
}

// A closing tag (`odd`: with attributes or self-closing); gives true at
// </sheetData>.
function closeTag(st, name, odd) {
  if (odd || st.open.pop() !== name) notSimple();
  const depth = st.open.length;
  if (depth === 0) return true;
  const { cell } = st;
  if (!cell) return false;
  if (name === 'c' && depth === 2) {
    st.out.cell(cell.ref, valueOf(cell.type, cell.v ?? '', cell.inline, st.shared));
    st.cell = null;
  } else if (name === 'v' && cell.inV) {
    cell.inV = false;
    cell.vDone = true;
  } else if (name === 't') cell.inT = false;
  else if (name === 'is' && cell.inIs) {
    cell.inIs = false;
    cell.isDone = true;
  }
  return false;
}

// An opening tag; gives true for a self-closing <sheetData/>.
function openTag(st, name, attrText, selfClose) {
  const { open, cell } = st;
  const depth = open.length; // where this element stands
  if (depth === 0) {
    if (name !== 'sheetData') notSimple();
    if (selfClose) return true;
  } else if (depth === 1) {
    if (name !== 'row') notSimple();
    st.out.row(attrsOf(attrText).r ?? null);
  } else if (depth === 2 && name === 'c') openCell(st, attrText, selfClose);
  else if (cell && depth === 3) cellChild(cell, name, selfClose);
  else if (cell && cell.inIs && !selfClose && name === 't' && (depth === 4 || (depth === 5 && open[4] === 'r'))) cell.inT = true;
  if (!selfClose) open.push(name);
  return false;
}

function openCell(st, attrText, selfClose) {
  const a = attrsOf(attrText);
  st.cell = { ref: a.r ?? null, type: a.t || 'n', v: null, inline: '', inV: false, vDone: false, inIs: false, isDone: false, inT: false };
  if (selfClose) {
    st.out.cell(st.cell.ref, valueOf(st.cell.type, '', '', st.shared));
    st.cell = null;
  }
}

// A v or is element right under the cell: only the first of each is read.
function cellChild(cell, name, selfClose) {
  if (name === 'v' && !cell.vDone && !selfClose) {
    cell.inV = true;
    cell.v = '';
  } else if (name === 'v' && !cell.vDone) cell.vDone = true;
  else if (name === 'is' && !cell.isDone && !selfClose) cell.inIs = true;
  else if (name === 'is' && !cell.isDone) cell.isDone = true;
}

// A sheet part's rows: scanned when it is simple XML, else through the
// XML parser (opts.scan === false always takes the parser).
function sheetRows(text, shared, Parser, scan = true) {
  if (scan) {
    try {
      return sheetRowsScan(text, shared);
    } catch (e) {
      if (!(e instanceof NotSimple)) throw e;
    }
  }
  return sheetRowsDom(parseXml(text, Parser), shared);
}

// ---- the workbook

// The sheets of a workbook, in workbook order: [{ name, path, rows }].
//   bytes  the file
//   opts   { inflate, DOMParser } as above; scan: false reads the sheets
//          through the XML parser too (the scanner's reference)
// Dates come through as their serial numbers (also in 1904 workbooks:
// cell styles and the date system are not read); formula cells give their
// cached value, nothing when they have none.
export async function readXlsx(bytes, opts = {}) {
  const Parser = opts.DOMParser || globalThis.DOMParser;
  if (!Parser) throw new Error('readXlsx needs an XML parser (DOMParser)');
  const zip = unzipEntries(bytes, opts);
  const wbText = await zip.read('xl/workbook.xml');
  if (wbText === null) fail(BAD_ZIP);
  const wb = parseXml(wbText, Parser);

  const targets = new Map();
  const relsText = await zip.read('xl/_rels/workbook.xml.rels');
  if (relsText !== null) {
    const rels = byName(parseXml(relsText, Parser), 'Relationship');
    for (let i = 0; i < rels.length; i++) {
      const target = rels[i].getAttribute('Target') || '';
      const path = target.startsWith('/') ? target.slice(1) : 'xl/' + target.replace(/^\.\//, '');
      targets.set(rels[i].getAttribute('Id'), path);
    }
  }

  const sheets = [];
  const list = byName(wb, 'sheet');
  // What the sheets and their strings declare, all together, before any of
  // them is inflated.
  let declared = zip.size('xl/sharedStrings.xml');
  for (let i = 0; i < list.length; i++) {
    for (let k = 0; k < list[i].attributes.length; k++) {
      const a = list[i].attributes.item(k);
      if (a.localName === 'id') declared += zip.size(targets.get(a.value) ?? '');
    }
  }
  if (declared > MAX_BOOK) fail(BOOK_TOO_BIG);

  const shared = [];
  const ssText = await zip.read('xl/sharedStrings.xml');
  if (ssText !== null) {
    const si = byName(parseXml(ssText, Parser), 'si');
    for (let i = 0; i < si.length; i++) shared.push(richText(si[i]));
  }
  for (let i = 0; i < list.length; i++) {
    const el = list[i];
    let rid = null;
    for (let k = 0; k < el.attributes.length; k++) {
      const a = el.attributes.item(k);
      if (a.localName === 'id') rid = a.value;
    }
    const path = targets.get(rid) ?? '';
    const text = path ? await zip.read(path) : null;
    const rows = text === null ? [] : sheetRows(text, shared, Parser, opts.scan !== false);
    sheets.push({ name: el.getAttribute('name') || '', path, rows });
  }
  return sheets;
}
