// The user's own tables of the macroinvertebrate workbench, without the
// page: named score tables of the BMWP kind (the region's adaptation, each
// with its class limits and its citation) and the tolerance table of
// Hilsenhoff's family biotic index; reading them from text, their class
// limits from typed lines, storing and removing them.
//
// Kept in state.bio beside what the three built-in indices keep there
// (every member optional; an earlier edition leaves them alone):
//   state.bio.puntajes = [{ id, nombre, cita, clases, rows, archivo, cargada }]
//   state.bio.tolerancia = { cita, clases, rows, archivo, cargada }
// rows: [{ name, score, orden }] (score: the points, or the tolerance
// value, from 0 to 10); clases: [{ lim (number, or null for the class of
// everything else), name, meaning }]; archivo: the file's name or "tabla
// pegada"; cargada: ISO time of the loading.
import { normTax } from './common.js';
import { readScore, scoreRows } from './bio.js';
import { isObj } from '../frame/state.js';

export const MAX_TABLES = 12;
export const MAX_CLASSES = 10;

// ---- class limits

// Colours by class position, best first, for as many classes as there are.
const PALETTES = {
  1: ['verde'],
  2: ['azul', 'rojo'],
  3: ['azul', 'amarillo', 'rojo'],
  4: ['azul', 'verde', 'amarillo', 'rojo'],
  5: ['azul', 'verde', 'amarillo', 'naranja', 'rojo'],
  6: ['azul', 'celeste', 'verde', 'amarillo', 'naranja', 'rojo'],
  7: ['azul', 'celeste', 'verde', 'amarillo', 'naranja', 'rojo', 'granate'],
};
const colourAt = (i, n) => (PALETTES[n] || PALETTES[7])[Math.min(i, 6)];

const NUM_RE = /^-?\d+(?:\.\d+)?$/;
// A limit cell: "40", "≥ 40", "<= 3,75"; '' for none; null when unreadable.
function readLimit(cell) {
  const t = String(cell ?? '').trim().replace(/^(?:[≥≤<>]=?|=?[<>]=?|=)\s*/, '').replace(',', '.');
  if (t === '') return '';
  return NUM_RE.test(t) ? Number(t) : null;
}
const HEAD_RE = /l[ií]mite|limit|valor|clase|class|rango|puntaj|score/i;

// Typed class lines to classes, one a line: limit, class name and meaning
// (cells split at tabs, else at semicolons). The limit is the lowest value
// of the class for a score ('min': a higher score is better water) or the
// highest for a tolerance index ('max'); a line without a limit is the
// class of every other value. A first line that names its columns is
// skipped. Gives { clases } in the order they are tried, or { error }.
export function parseClasses(text, dir = 'min') {
  const lines = String(text ?? '').split(/\r\n|\n|\r/);
  const out = [];
  let rest = null;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.trim() === '') continue;
    const cells = (line.includes('\t') ? line.split('\t') : line.split(';')).map((c) => c.trim());
    const lim = readLimit(cells[0]);
    if (lim === null) {
      if (out.length === 0 && rest === null && HEAD_RE.test(line)) continue;
      return { error: `Clases, línea ${i + 1}: el límite «${cells[0]}» no es un número` };
    }
    const name = cells[1] || '';
    if (name === '') return { error: `Clases, línea ${i + 1}: falta el nombre de la clase` };
    const c = { lim: lim === '' ? null : lim, name, meaning: cells.slice(2).filter((x) => x !== '').join(' · ') };
    if (c.lim === null) {
      if (rest) return { error: `Clases, línea ${i + 1}: sólo una clase puede ir sin límite` };
      rest = c;
    } else {
      if (out.some((o) => o.lim === c.lim)) return { error: `Clases, línea ${i + 1}: el límite ${cells[0]} está repetido` };
      out.push(c);
    }
  }
  out.sort((a, b) => (dir === 'min' ? b.lim - a.lim : a.lim - b.lim));
  if (rest) out.push(rest);
  if (out.length > MAX_CLASSES) return { error: `Caben hasta ${MAX_CLASSES} clases` };
  return { clases: out };
}

// Stored classes read defensively: the ones with a name, in stored order.
export function cleanClasses(list) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((c) => isObj(c) && typeof c.name === 'string' && c.name.trim() !== '' && (c.lim === null || (typeof c.lim === 'number' && Number.isFinite(c.lim))))
    .slice(0, MAX_CLASSES)
    .map((c) => ({ lim: c.lim, name: c.name.trim(), meaning: typeof c.meaning === 'string' ? c.meaning : '' }));
}

// A class scale as the class chips read it ({ test, name, meaning, col,
// range }), with range texts written by num(v) in the page's language.
export function classScale(clases, dir = 'min', num = String) {
  const n = clases.length;
  return clases.map((c, i) => {
    const prev = clases[i - 1];
    let test;
    let range;
    if (c.lim === null) {
      test = () => true;
      const last = clases[i - 1];
      range = last ? `${dir === 'min' ? '<' : '>'} ${num(last.lim)}` : '';
    } else if (dir === 'min') {
      test = (v) => v >= c.lim;
      range = prev && prev.lim !== null ? `≥ ${num(c.lim)} · < ${num(prev.lim)}` : `≥ ${num(c.lim)}`;
    } else {
      test = (v) => v <= c.lim;
      range = prev && prev.lim !== null ? `> ${num(prev.lim)} · ≤ ${num(c.lim)}` : `≤ ${num(c.lim)}`;
    }
    return { test, name: c.name, meaning: c.meaning, col: colourAt(i, n), range };
  });
}

// Classes as typed lines again (the form shows them for editing).
export const classesText = (clases, dec = ',') =>
  clases.map((c) => [c.lim === null ? '' : String(c.lim).replace('.', dec), c.name, c.meaning].join('\t').replace(/\t+$/, '')).join('\n');

// ---- reading a table of values

const plain = (s) => normTax(s);
const isNameHead = (c) => /famil|taxon|\bnombre\b|\bnome\b|\bname\b/.test(plain(c));
const isValueHead = (c) => /puntaj|puntuac|pontua|score|valor|value|toleran|bmwp|\babi\b|\bibf\b|\bfbi\b|\btv\b/.test(plain(c));
const isOrderHead = (c) => /^(orden|ordem|order)/.test(plain(c));

// Tab-separated text to rows { name, score, orden } and the rejected name
// cells. The value column is the first header that `own` matches (the
// table's own name, or the tolerance words), else the first value header;
// without a header row, the column where most cells read as values.
export function parseValueTable(text, own) {
  const table = String(text ?? '')
    .split(/\r\n|\n|\r/)
    .map((line) => line.split('\t').map((c) => c.trim()))
    .filter((cells) => cells.some((c) => c !== ''));
  const out = { rows: [], rejected: [] };
  if (table.length === 0) return out;
  let head = -1;
  for (let r = 0; r < table.length && head < 0; r++) {
    const cells = table[r];
    const nameCol = cells.findIndex(isNameHead);
    if (nameCol >= 0 && cells.some((c, j) => j !== nameCol && (isValueHead(c) || own(plain(c))))) head = r;
  }
  let nameCol;
  let valueCol;
  let orderCol = -1;
  if (head >= 0) {
    const cells = table[head];
    nameCol = cells.findIndex(isNameHead);
    orderCol = cells.findIndex(isOrderHead);
    const named = cells.findIndex((c, j) => j !== nameCol && own(plain(c)));
    valueCol = named >= 0 ? named : cells.findIndex((c, j) => j !== nameCol && isValueHead(c));
  } else {
    const width = Math.max(...table.map((r) => r.length));
    let best = -1;
    valueCol = 0;
    for (let c = 0; c < width; c++) {
      const k = table.filter((r) => readScore(r[c]) !== null).length;
      if (k > best) {
        best = k;
        valueCol = c;
      }
    }
    nameCol = -1;
    for (let c = 0; c < width && nameCol < 0; c++) if (c !== valueCol && table.some((r) => /\p{L}/u.test(r[c] || ''))) nameCol = c;
    if (nameCol < 0) nameCol = 0;
  }
  return scoreRows(table, head, { nameCol, scoreCol: valueCol, orderCol }, out);
}

// ---- what is stored

const text = (v) => (typeof v === 'string' ? v : '');
function cleanRows(rows) {
  if (!Array.isArray(rows)) return [];
  const out = [];
  for (const r of rows) {
    if (!isObj(r) || typeof r.score !== 'number' || !Number.isFinite(r.score) || r.score < 0 || r.score > 10) continue;
    const name = typeof r.name === 'string' ? r.name.trim() : '';
    if (name !== '') out.push({ name, score: r.score, orden: text(r.orden) });
  }
  return out;
}

// The id of a table from its name: its normal form in letters and digits.
export const tableId = (nombre) => normTax(nombre).replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '') || 't';

// The named score tables as read (each with rows), in stored order.
const tablesCache = new WeakMap();
export function scoreTables(bio) {
  if (!isObj(bio) || !Array.isArray(bio.puntajes)) return [];
  const hit = tablesCache.get(bio.puntajes);
  if (hit && hit.len === bio.puntajes.length && hit.src.every((t, i) => t === bio.puntajes[i])) return hit.list;
  const list = [];
  const ids = new Set();
  for (const t of bio.puntajes) {
    if (!isObj(t) || typeof t.nombre !== 'string' || t.nombre.trim() === '') continue;
    const rows = cleanRows(t.rows);
    if (rows.length === 0) continue;
    const id = tableId(t.nombre);
    if (ids.has(id)) continue;
    ids.add(id);
    list.push({ id, nombre: t.nombre.trim(), cita: text(t.cita), clases: cleanClasses(t.clases), rows, archivo: text(t.archivo), cargada: text(t.cargada) });
  }
  tablesCache.set(bio.puntajes, { len: bio.puntajes.length, src: [...bio.puntajes], list });
  return list;
}

// The tolerance table as read, or null.
export function toleranceTable(bio) {
  const t = isObj(bio) ? bio.tolerancia : null;
  if (!isObj(t)) return null;
  const rows = cleanRows(t.rows);
  if (rows.length === 0) return null;
  return { id: 'tol', cita: text(t.cita), clases: cleanClasses(t.clases), rows, archivo: text(t.archivo), cargada: text(t.cargada) };
}

// Names a named table may not take: those of the built-in indices.
const RESERVED = new Set(["bmwp'", 'bmwp', "bmwp' del noa", 'bmwp/bol', 'abi', "aspt'", 'aspt', 'ibf'].map(normTax));

export const NO_SCORE_ROWS =
  'No se encontraron filas con una familia y un puntaje de 0 a 10. Revisa que haya una columna de familias y otra de puntajes.';
export const NO_TOL_ROWS =
  'No se encontraron filas con una familia y un valor de tolerancia de 0 a 10. Revisa que haya una columna de familias y otra de valores.';

const rejectedText = (rejected) => {
  const k = rejected.length;
  return k > 0 ? ` · ${k} filas sin valor válido: ${rejected.slice(0, 4).join(', ')}${k > 4 ? '…' : ''}` : '';
};

// What a named table needs before its scores are read: { nombre, cita,
// clasesText } as the form holds them. Gives the message that refuses
// them, or null.
export function checkScoreForm(bio, form) {
  const nombre = String(form?.nombre ?? '').trim();
  if (nombre === '') return 'Escribe el nombre de la tabla antes de cargar sus puntajes.';
  if (RESERVED.has(normTax(nombre))) return `«${nombre}» es el nombre de un índice de Aquor: elige otro.`;
  const cls = parseClasses(form.clasesText, 'min');
  if (cls.error) return cls.error;
  const exists = scoreTables(bio).some((t) => t.id === tableId(nombre));
  if (!exists && scoreTables(bio).length >= MAX_TABLES) return `Caben hasta ${MAX_TABLES} tablas de puntaje: quita una antes de cargar otra.`;
  return null;
}

const ensureBio = (state) => {
  if (!isObj(state.bio)) state.bio = {};
  return state.bio;
};

// Stores a named score table from its form and text (replacing the one of
// the same name). Gives { ok: false, message } or { ok: true, toast }.
export function loadScoreTable(state, form, textIn, fileName, now = new Date()) {
  const refused = checkScoreForm(state.bio, form);
  if (refused) return { ok: false, message: refused };
  const nombre = String(form.nombre).trim();
  const parsed = parseValueTable(textIn, (c) => c === normTax(nombre) || c.includes(normTax(nombre)));
  if (parsed.rows.length === 0) return { ok: false, message: NO_SCORE_ROWS };
  const bio = ensureBio(state);
  const entry = {
    id: tableId(nombre), nombre, cita: String(form.cita ?? '').trim(), clases: parseClasses(form.clasesText, 'min').clases,
    rows: parsed.rows, archivo: fileName ? String(fileName) : 'tabla pegada', cargada: now.toISOString(),
  };
  const list = Array.isArray(bio.puntajes) ? bio.puntajes.filter((t) => !(isObj(t) && tableId(String(t.nombre ?? '')) === entry.id)) : [];
  const at = Array.isArray(bio.puntajes) ? bio.puntajes.findIndex((t) => isObj(t) && tableId(String(t.nombre ?? '')) === entry.id) : -1;
  list.splice(at >= 0 ? at : list.length, 0, entry);
  bio.puntajes = list;
  return { ok: true, toast: `${nombre}: ${parsed.rows.length} entradas cargadas${rejectedText(parsed.rejected)}`, rejected: parsed.rejected };
}

// Changes the citation and the classes of a stored table (by name).
export function editScoreTable(state, form) {
  const id = tableId(String(form?.nombre ?? ''));
  const cls = parseClasses(form?.clasesText, 'min');
  if (cls.error) return { ok: false, message: cls.error };
  const list = Array.isArray(state.bio?.puntajes) ? state.bio.puntajes : [];
  const at = list.findIndex((x) => isObj(x) && tableId(String(x.nombre ?? '')) === id);
  if (at < 0) return { ok: false, message: 'No hay una tabla con ese nombre: carga sus puntajes primero.' };
  // A new record, never an edited one: the tables read are kept by record.
  const t = { ...list[at], cita: String(form.cita ?? '').trim(), clases: cls.clases };
  state.bio.puntajes = list.map((x, i) => (i === at ? t : x));
  return { ok: true, toast: `${t.nombre}: cita y clases guardadas` };
}

export function removeScoreTable(state, id) {
  if (!isObj(state.bio) || !Array.isArray(state.bio.puntajes)) return;
  state.bio.puntajes = state.bio.puntajes.filter((t) => !(isObj(t) && tableId(String(t.nombre ?? '')) === id));
  if (state.bio.puntajes.length === 0) delete state.bio.puntajes;
}

const TOL_HEAD = (c) => /toleran|\bibf\b|\bfbi\b|hilsenhoff|\btv\b/.test(c);

// Stores the tolerance table from its form ({ cita, clasesText }) and text.
export function loadToleranceTable(state, form, textIn, fileName, now = new Date()) {
  const cls = parseClasses(form?.clasesText, 'max');
  if (cls.error) return { ok: false, message: cls.error };
  const parsed = parseValueTable(textIn, TOL_HEAD);
  if (parsed.rows.length === 0) return { ok: false, message: NO_TOL_ROWS };
  ensureBio(state).tolerancia = {
    cita: String(form?.cita ?? '').trim(), clases: cls.clases, rows: parsed.rows,
    archivo: fileName ? String(fileName) : 'tabla pegada', cargada: now.toISOString(),
  };
  return { ok: true, toast: `Tabla de tolerancia: ${parsed.rows.length} entradas cargadas${rejectedText(parsed.rejected)}`, rejected: parsed.rejected };
}

export function editToleranceTable(state, form) {
  const cls = parseClasses(form?.clasesText, 'max');
  if (cls.error) return { ok: false, message: cls.error };
  const t = isObj(state.bio) ? state.bio.tolerancia : null;
  if (!isObj(t)) return { ok: false, message: 'Primero carga la tabla de tolerancia.' };
  t.cita = String(form.cita ?? '').trim();
  t.clases = cls.clases;
  return { ok: true, toast: 'Tabla de tolerancia: fuente y clases guardadas' };
}

export function removeToleranceTable(state) {
  if (isObj(state.bio)) delete state.bio.tolerancia;
}
