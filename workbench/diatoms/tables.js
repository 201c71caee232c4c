// The indicator tables of the diatom indices, without the page: reading a
// table from the load dialog's text, reading the stored IBD profile table
// and the code dictionary (the shared reference files), the index's scale
// and its classes typed or loaded with the table.
//
// A table in use (what the computing modules read):
//   { id, tipo: 'media' | 'perfil', nombre, archivo, cargada (ISO time),
//     filas: [{ n (name), c (code), s, v }]            weighted average
//            [{ n, c, p: [7 numbers], v }]             profile
//     escala: { a, b }   shown value = a × value + b
//     clases: [{ lim, nombre }] in the order typed }
// docs/diatom-tables.md describes the stored forms.
import { normTax } from '../taxa/taxon.js';
import { isObj } from '../frame/state.js';

export const PROFILE_CLASSES = 7;
export const IDENTITY = Object.freeze({ a: 1, b: 0 });

// ---- numbers

const NUM_RE = /^[+-]?(?:\d+(?:[.,]\d*)?|[.,]\d+)$/;

// A cell read as a number: "2,5" and "2.5" are 2.5; a minus sign may be
// the typographic one. null when the cell is not a plain number.
export function cellNumber(cell) {
  if (typeof cell === 'number') return Number.isFinite(cell) ? cell : null;
  const t = String(cell ?? '').trim().replace(/\u2212/g, '-').replace(/\s+/g, '');
  if (!NUM_RE.test(t)) return null;
  const v = Number(t.replace(',', '.'));
  return Number.isFinite(v) ? v : null;
}

// ---- the scale and the classes

// { a, b } from two typed texts; a missing or unreadable a is 1, b is 0.
export function readScale(aText, bText) {
  const a = cellNumber(aText);
  const b = cellNumber(bText);
  return { a: a === null || a === 0 ? 1 : a, b: b === null ? 0 : b };
}

export const scaleOf = (t) => (isObj(t) && isObj(t.escala) && Number.isFinite(t.escala.a) && t.escala.a !== 0 && Number.isFinite(t.escala.b)
  ? t.escala : IDENTITY);

export const scaled = (sc, v) => (v === null || !Number.isFinite(v) ? null : sc.a * v + sc.b);

// The classes typed as "17 Muy buena; 13 Buena; 9 Moderada" (or one per
// line): a limit, then the class's name. Parts without a leading number
// are left out.
export function readClasses(text) {
  const out = [];
  for (const part of String(text ?? '').split(/[;\n]+/)) {
    const m = /^\s*([+\-\u2212]?\d+(?:[.,]\d+)?)\s+(.+?)\s*$/.exec(part);
    if (!m) continue;
    const lim = cellNumber(m[1]);
    if (lim !== null) out.push({ lim, nombre: m[2] });
  }
  return out;
}

// The classes back as one line of text, limits written with `dec`.
export const classesText = (clases, dec = ',') =>
  (Array.isArray(clases) ? clases : []).map((k) => `${String(k.lim).replace('.', dec)} ${k.nombre}`).join('; ');

// The class colours by number of classes, the best first.
const PALETTES = {
  1: ['azul'],
  2: ['verde', 'rojo'],
  3: ['verde', 'amarillo', 'rojo'],
  4: ['azul', 'verde', 'amarillo', 'rojo'],
  5: ['azul', 'verde', 'amarillo', 'naranja', 'rojo'],
  6: ['azul', 'celeste', 'verde', 'amarillo', 'naranja', 'rojo'],
  7: ['azul', 'celeste', 'verde', 'amarillo', 'naranja', 'rojo', 'granate'],
};
const colourAt = (i, n) => (n <= 7 ? PALETTES[n][i] : PALETTES[7][Math.min(6, Math.floor((i * 7) / n))]);

// The class of a shown value: { nombre, col, i } or null. The first class
// is the best. Limits written downwards are lower limits (the value takes
// the first class whose limit it reaches: a value just on a limit goes to
// the upper class); limits written upwards are upper limits (the first
// class whose limit the value does not pass).
export function classFor(clases, v) {
  if (!Array.isArray(clases) || clases.length === 0 || v === null || !Number.isFinite(v)) return null;
  const n = clases.length;
  const down = n === 1 || clases[0].lim >= clases[n - 1].lim;
  for (let i = 0; i < n; i++) {
    const k = clases[i];
    if (down ? v >= k.lim : v <= k.lim) return { nombre: k.nombre, col: colourAt(i, n), i };
  }
  return null;
}

// Class i of a list as classFor gives it.
export const classAt = (clases, i) => ({ nombre: clases[i].nombre, col: colourAt(i, clases.length), i });

// The classes as the class-coloured bars read them ({ test, name, col }),
// and their limits as the bars' lines.
export const barClasses = (clases) => (Array.isArray(clases) ? clases : []).map((k, i) => ({
  test: (v) => classFor(clases, v)?.i === i, name: k.nombre, col: colourAt(i, clases.length),
}));

// The range text of class i: "≥ 17", "13 – 17", "≤ 25"…; num writes a limit.
export function classRange(clases, i, num) {
  const n = clases.length;
  const down = n === 1 || clases[0].lim >= clases[n - 1].lim;
  const k = clases[i];
  if (down) return i === 0 ? `≥ ${num(k.lim)}` : `${num(k.lim)} – < ${num(clases[i - 1].lim)}`;
  return i === 0 ? `≤ ${num(k.lim)}` : `> ${num(clases[i - 1].lim)} – ${num(k.lim)}`;
}

// ---- reading a table from the dialog's text

const plain = (c) => normTax(c).replace(/[_.]/g, ' ').replace(/\s+/g, ' ').trim();
const isNameHead = (c) => /^(taxon|taxones|taxa|nombre|name|nome|especie|especies|species|taxon name)$/.test(plain(c));
const isCodeHead = (c) => /^(codigo|code|cod|abreviatura|abrev|sigla|codigo omnidia)$/.test(plain(c));
const isSHead = (c) => /^(s|sj|s j|sensibilidad|sensitivity|sensibilidade|sensibilite|optimo|optimum|valor s)$/.test(plain(c));
const isVHead = (c) => /^(v|vj|v j|peso|weight|valor indicador|valor indicativo|indicator value|valeur indicatrice|peso indicador)$/.test(plain(c));
// A profile column: 1 to 7, or p1, c1, clase 1, class 1…
function profileCol(c) {
  const m = /^(?:(?:p|c|k|clase|class|classe)\s?)?([1-7])$/.exec(plain(c));
  return m ? Number(m[1]) - 1 : -1;
}

// The rows of the text that say something of the index rather than of a taxon.
const META = {
  indice: 'nombre', index: 'nombre', 'nombre del indice': 'nombre',
  escala: 'escala', scale: 'escala',
  clase: 'clase', class: 'clase', classe: 'clase',
};
const metaOf = (c) => META[plain(c)] || null;

export const NO_ROWS = {
  media: 'No se encontraron filas con un taxón (o código), un valor s y un peso v. Revisa que la primera fila diga «Taxón» (o «Código»), «s» y «v».',
  perfil: 'No se encontraron filas con un taxón (o código) y siete probabilidades de clase. Revisa que la primera fila diga «Taxón» (o «Código»), «1» a «7» y «v».',
};

const splitRows = (text) => String(text ?? '')
  .split(/\r\n|\n|\r/)
  .map((line) => line.split('\t').map((c) => c.trim()))
  .filter((cells) => cells.some((c) => c !== ''));

// The header's columns, or null when the row is no header for this kind.
function headerOf(cells, tipo) {
  const name = cells.findIndex(isNameHead);
  const code = cells.findIndex(isCodeHead);
  if (name < 0 && code < 0) return null;
  const v = cells.findIndex(isVHead);
  if (tipo === 'media') {
    const s = cells.findIndex(isSHead);
    return s >= 0 ? { name, code, s, v } : null;
  }
  const p = new Array(PROFILE_CLASSES).fill(-1);
  cells.forEach((c, i) => {
    const k = profileCol(c);
    if (k >= 0 && p[k] < 0 && i !== name && i !== code) p[k] = i;
  });
  return p.every((i) => i >= 0) ? { name, code, p, v } : null;
}

// Tab-separated text to a table of kind tipo: { filas, rejected (names of
// rows whose values could not be read), nombre, escala, clases } (the last
// three null when the text does not give them). A row needs a name or a
// code; s any number, v a number above 0 (1 without a v column); the seven
// probabilities numbers of at least 0, not all 0. A name or code seen
// before is left out.
export function parseTable(text, tipo) {
  const out = { filas: [], rejected: [], nombre: null, escala: null, clases: null };
  let head = null;
  for (const cells of splitRows(text)) {
    const meta = metaOf(cells[0]);
    if (meta && cells.length > 1) readMeta(out, meta, cells);
    else if (!head) head = headerOf(cells, tipo);
    else {
      const n = head.name >= 0 ? cells[head.name] || '' : '';
      const c = head.code >= 0 ? (cells[head.code] || '').toUpperCase() : '';
      if (!n && !c) continue;
      const entry = entryOf(cells, head, tipo, n, c);
      if (entry) out.filas.push(entry);
      else out.rejected.push(n || c);
    }
  }
  out.filas = unique(out.filas);
  return out;
}

// A row that names the index, gives its scale or one of its classes.
function readMeta(out, meta, cells) {
  if (meta === 'nombre' && cells[1]) out.nombre = cells[1];
  else if (meta === 'escala') out.escala = readScale(cells[1], cells[2]);
  else if (meta === 'clase') {
    const lim = cellNumber(cells[1]);
    if (lim !== null && cells[2]) (out.clases ??= []).push({ lim, nombre: cells[2] });
  }
}

// One row's entry under the header's columns, or null when its values
// cannot be read.
function entryOf(cells, head, tipo, n, c) {
  const v = head.v >= 0 ? cellNumber(cells[head.v]) : 1;
  if (v === null || v <= 0) return null;
  if (tipo === 'media') {
    const s = cellNumber(cells[head.s]);
    return s === null ? null : { n, c, s, v };
  }
  const p = head.p.map((i) => cellNumber(cells[i]));
  return p.every((x) => x !== null && x >= 0) && p.some((x) => x > 0) ? { n, c, p, v } : null;
}

// The entries with a name or code not seen before, in order.
function unique(filas) {
  const names = new Set();
  const codes = new Set();
  const out = [];
  for (const e of filas) {
    const k = e.n ? normTax(e.n) : '';
    if ((k && names.has(k)) || (!k && e.c && codes.has(e.c))) continue;
    if (k) names.add(k);
    if (e.c) codes.add(e.c);
    out.push(e);
  }
  return out;
}

// ---- the stored references

const text = (v) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const pick = (o, keys) => {
  for (const k of keys) if (o[k] !== undefined && o[k] !== null) return o[k];
  return undefined;
};
const NAME_KEYS = ['nombre', 'taxon', 'name', 'n'];
const CODE_KEYS = ['codigo', 'code', 'c', 'cod'];

// One row of the stored IBD table: { n, c, p, v } or null. An object
// { codigo, nombre, p (or perfil): [7 numbers], v (or peso) }, or a list
// [code, name, p1 … p7, v].
function profileRow(r) {
  let n;
  let c;
  let p;
  let v;
  if (Array.isArray(r)) {
    [c, n] = [text(r[0]), text(r[1])];
    p = r.slice(2, 2 + PROFILE_CLASSES);
    v = r.length > 2 + PROFILE_CLASSES ? r[2 + PROFILE_CLASSES] : 1;
  } else if (isObj(r)) {
    n = text(pick(r, NAME_KEYS));
    c = text(pick(r, CODE_KEYS));
    p = pick(r, ['p', 'perfil', 'probabilidades']);
    v = pick(r, ['v', 'peso']);
    if (v === undefined) v = 1;
  } else {
    return null;
  }
  const nums = Array.isArray(p) ? p.map(cellNumber) : [];
  const w = cellNumber(v);
  if (nums.length !== PROFILE_CLASSES || nums.some((x) => x === null || x < 0) || !nums.some((x) => x > 0)) return null;
  if (w === null || w <= 0 || (!n && !c)) return null;
  return { n, c: c.toUpperCase(), p: nums, v: w };
}

// The stored IBD reference as a table in use, or null when it holds no
// usable row. Its own `nombre`, `escala` and `clases` are taken when given.
export function ibdTable(ref) {
  if (!isObj(ref) || !Array.isArray(ref.rows)) return null;
  const filas = unique(ref.rows.map(profileRow).filter((e) => e !== null));
  if (filas.length === 0) return null;
  const clases = Array.isArray(ref.clases)
    ? ref.clases.map((k) => (isObj(k) ? { lim: cellNumber(k.lim), nombre: text(k.nombre) } : null)).filter((k) => k && k.lim !== null && k.nombre)
    : [];
  const esc = isObj(ref.escala) ? { a: cellNumber(ref.escala.a), b: cellNumber(ref.escala.b) } : null;
  return {
    id: 'ibd', tipo: 'perfil', guardada: true,
    nombre: text(ref.nombre) || 'IBD',
    archivo: text(ref.archivo) || 'referencia-ibd.json',
    cargada: text(ref.fecha) || '',
    filas, ignoradas: ref.rows.length - filas.length,
    escala: esc && esc.a !== null && esc.a !== 0 ? { a: esc.a, b: esc.b ?? 0 } : IDENTITY,
    clases,
  };
}

// The code dictionary: code (upper case) → name. Rows are objects
// { codigo, nombre } or lists [code, name]; the first name of a code is kept.
export function dicMap(ref) {
  const m = new Map();
  if (!isObj(ref) || !Array.isArray(ref.rows)) return m;
  for (const r of ref.rows) {
    const c = Array.isArray(r) ? text(r[0]) : isObj(r) ? text(pick(r, CODE_KEYS)) : '';
    const n = Array.isArray(r) ? text(r[1]) : isObj(r) ? text(pick(r, NAME_KEYS)) : '';
    const k = c.toUpperCase();
    if (k && n && !m.has(k)) m.set(k, n);
  }
  return m;
}

// A dictionary from the dialog's text: the columns headed as a code and a
// name, else the first two. { rows: [[code, name]…] } as it is stored.
export function parseDic(textIn) {
  const rows = splitRows(textIn);
  let code = 0;
  let name = 1;
  let start = 0;
  if (rows.length && rows[0].some(isCodeHead)) {
    code = rows[0].findIndex(isCodeHead);
    const nm = rows[0].findIndex(isNameHead);
    name = nm >= 0 ? nm : code === 0 ? 1 : 0;
    start = 1;
  }
  const seen = new Set();
  const out = [];
  for (const cells of rows.slice(start)) {
    const c = (cells[code] || '').toUpperCase();
    const n = cells[name] || '';
    if (!c || !n || seen.has(c) || cellNumber(c) !== null) continue;
    seen.add(c);
    out.push([c, n]);
  }
  return { rows: out };
}
