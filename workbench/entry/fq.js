// The physico-chemical sheet without its page: one value per site and
// variable (pH, temperature, conductivity, oxygen, dissolved solids),
// stored as a number when it is one (so that it means the same in every
// language), else as the text the user entered ("<0,01", "s/d"). Reading those texts as numbers,
// labels and units, writing cells, pasting blocks and whole tables, and
// clearing. Nothing here touches the document.
//
// The record kept in state (created on first write):
//   state.fq = {
//     values: { siteId: { varId: number | 'trimmed text' } }  (absent when empty)
//     units:  { varId: 'unit label' }                 (not in the list = first)
//     corner: 'text of the top-left cell'
//     vars:   [{ id, name, unit }]   the user's own variables, in table order
//             after the configured ones (fq-vars.js); their values sit in
//             `values` beside the five's
//   }
// In the macroinvertebrate workbench the own variable 'alt' is the site
// field (the altitude the ABI reads): its values stay on the site records,
// state.sites[i].altitud, one value whichever place it is typed.
//
// Arguments that recur:
//   vars   the configured variables, GROUP.fq: [{ id, name, units, match? }];
//          where a function writes or reads cells by column, the sheet's
//          whole list (fqVars: the configured ones, then the own ones)
//   sites  the rows of the sheet, fqSites(activeSites), in table order
//   lang   the interface language, 'es' | 'en' | 'pt'
import { codeKey, readingNotes } from './table.js';
import { decimalOf, isNum, readNumber, pasteReading, scanNumber, writeNumber, numberOrText, ONLY_NUMBER } from '../frame/numeric.js';
import { isShown } from '../frame/rows.js';
import { foldHeader, fieldVarId, newVarId, ownVars, readHeader, wellKnownOf } from './fq-vars.js';

export { foldHeader, readHeader, wellKnownOf, ownVars } from './fq-vars.js';

// ---- reading a value

// Texts that mean "no data".
const NO_DATA = new Set(['s/d', 'sd', 'nd', 'n/d', 'na', '-', '—']);
// Censored values: below or above a limit.
const CENSORED = /^[<>≤≥]/u;

// A stored text as a number, or null: blanks, censored values ("<0,01"),
// "no data" marks and texts that do not begin with a number are null.
// Otherwise the text is read by readNumber with the language's decimal
// mark: a unit written after the number is ignored; negatives are valid.
export function fqNum(text, lang = 'es') {
  if (typeof text === 'number') return Number.isFinite(text) ? text : null;
  const t = String(text ?? '').trim();
  if (t === '' || CENSORED.test(t) || NO_DATA.has(t.toLowerCase())) return null;
  return readNumber(t, decimalOf(lang));
}

// Whether a non-empty text is no number (shown in italics in the sheet).
export const isCensored = (text, lang = 'es') => String(text ?? '').trim() !== '' && fqNum(text, lang) === null;

// ---- keys, units, labels

// The member of an analysis row that carries the variable's number.
export const fqKey = (v) => 'fq:' + v.id;

const unitsOf = (v) => (Array.isArray(v.units) && v.units.length > 0 ? v.units : ['']);

// The chosen unit: the stored label when the variable offers it, else the
// variable's first unit.
export function fqUnit(state, v) {
  const units = unitsOf(v);
  const stored = state && state.fq && state.fq.units ? state.fq.units[v.id] : undefined;
  return units.includes(stored) ? stored : units[0];
}

// "Conductividad (mS/cm)", or the name alone for a variable without a unit.
export function fqLabel(v, state) {
  const unit = fqUnit(state, v);
  return unit ? `${v.name} (${unit})` : v.name;
}

// The configured names joined by ", ".
export const fqNames = (vars) => (vars || []).map((v) => v.name).join(', ');

// ---- the sheet's variables

// The sheet's variables in column order: the configured ones, then the
// user's own (state.fq.vars), each own one as { id, name, unit, units:
// [unit], own: true } and, where the page has a site field that one of
// them is (the altitude), with `site` naming the site record's member that
// holds its values.
export function fqVars(state, vars = [], { siteField = null } = {}) {
  const field = fieldVarId(siteField);
  const own = ownVars(state, vars).map((o) => ({
    ...o, units: [o.unit], own: true, ...(o.id === field ? { site: siteField.key } : {}),
  }));
  return [...vars, ...own];
}

// ---- reading the sheet

// The stored value of a site's variable: a number, a text, or undefined.
function fqValue(state, siteId, varId) {
  const site = state && state.fq && state.fq.values ? state.fq.values[siteId] : undefined;
  return site ? site[varId] : undefined;
}

const asText = (t, dec) => (typeof t === 'number' ? writeNumber(t, dec) : t === undefined || t === null ? '' : String(t));

// The value of a site's variable as the sheet shows it, or '': a stored
// number with the decimal mark `dec`, a text as it is.
export function fqText(state, siteId, varId, dec = ',') {
  return asText(fqValue(state, siteId, varId), dec);
}

// The value of the site record `site` for the variable `v` of fqVars, as
// the sheet shows it: a site field's from the site record, any other's from
// the sheet's values.
export function fqCellText(state, site, v, dec = ',') {
  if (v.site) {
    const x = site[v.site];
    return typeof x === 'number' ? asText(x, dec) : x === undefined || x === null ? '' : String(x).trim();
  }
  return fqText(state, site.id, v.id, dec);
}

// Puts the site's number of every variable (or null) into an analysis row.
// A site field's variable is not added: the row carries it already (C).
export function fqAddToRow(row, site, state, vars, lang = 'es') {
  for (const v of vars) {
    if (v.site) continue;
    const t = fqValue(state, site.id, v.id);
    row[fqKey(v)] = typeof t === 'number' ? fqNum(t, lang) : fqNum(t === undefined || t === null ? '' : String(t), lang);
  }
  return row;
}

// The variables, in configuration order, with a number in at least 3 rows.
export function fqWithData(rows, vars) {
  return vars.filter((v) => rows.filter((r) => isNum(r[fqKey(v)])).length >= 3);
}

// The rows of the sheet: the sites of the analysis with a code or a name.
export const fqSites = (activeSites) => activeSites.filter(isShown);

// Whether a stored value is text that means something (a substrate class):
// no number, no censored value, no "no data" mark.
function isWord(t) {
  if (typeof t !== 'string') return false;
  const s = t.trim();
  return s !== '' && !CENSORED.test(s) && !NO_DATA.has(s.toLowerCase()) && readNumber(s) === null;
}

// The own variables whose values are mostly text (more than half of those
// entered are words, as a substrate class): site attributes, shown in the
// sheet and the workbook but not correlated. The configured variables are
// always numbers. Gives a Set of ids.
export function fqTextIds(state, vars) {
  const own = vars.filter((v) => v.own && !v.site);
  const out = new Set();
  if (own.length === 0) return out;
  const values = state && state.fq && state.fq.values && typeof state.fq.values === 'object' ? Object.values(state.fq.values) : [];
  const words = new Map();
  const all = new Map();
  for (const m of values) {
    if (!m || typeof m !== 'object') continue;
    for (const v of own) {
      const t = m[v.id];
      if (t === undefined || t === null || (typeof t === 'string' && t.trim() === '')) continue;
      all.set(v.id, (all.get(v.id) || 0) + 1);
      if (isWord(t)) words.set(v.id, (words.get(v.id) || 0) + 1);
    }
  }
  for (const v of own) if ((words.get(v.id) || 0) * 2 > (all.get(v.id) || 0)) out.add(v.id);
  return out;
}

// ---- writing

// The record in state, created when absent or incomplete.
function fqOf(state) {
  if (!state.fq || typeof state.fq !== 'object') state.fq = { values: {}, units: {} };
  if (!state.fq.values || typeof state.fq.values !== 'object') state.fq.values = {};
  if (!state.fq.units || typeof state.fq.units !== 'object') state.fq.units = {};
  return state.fq;
}

// A site field's value from a text, as the alpha tab reads it: no text
// removes it (undefined); any other is read as a number, and what is no
// positive number counts 0.
export function fieldValue(text, decimal = ',') {
  if (typeof text === 'number') return Number.isFinite(text) ? Math.max(0, text) : 0;
  const t = String(text ?? '').trim();
  if (t === '') return undefined;
  return Math.max(0, readNumber(t, decimal) ?? 0);
}

function putField(site, key, text, decimal) {
  const x = fieldValue(text, decimal);
  if (x === undefined) delete site[key];
  else site[key] = x;
}

// Writes the cell at grid row r, column c (row 0 the header, column 0 the
// site labels; row r is sites[r - 1], column c is vars[c - 1]), in place:
// the number the text reads in the language `lang` when it is a number
// alone, else the trimmed text; an empty one removes the value (and the
// site's record when it empties). With `typing`, a number not yet complete
// ("7,") stays text. A site field's variable writes the site record. Gives
// false, writing nothing, when the cell holds no value (header, label
// column, beyond the last site or variable).
export function setFqCell(state, sites, vars, r, c, text, { lang = 'es', typing = false, decimal = decimalOf(lang) } = {}) {
  if (!Number.isInteger(r) || !Number.isInteger(c) || r < 1 || c < 1 || r > sites.length || c > vars.length) return false;
  const variable = vars[c - 1];
  if (variable.site) {
    putField(sites[r - 1], variable.site, text, decimal);
    state.formato = 2;
    return true;
  }
  const { values } = fqOf(state);
  const siteId = sites[r - 1].id;
  const varId = variable.id;
  const v = CENSORED.test(String(text ?? '').trim()) ? String(text).trim() : numberOrText(text, decimal, typing);
  if (v !== '') {
    if (!values[siteId] || typeof values[siteId] !== 'object') values[siteId] = {};
    values[siteId][varId] = v;
  } else if (values[siteId]) {
    delete values[siteId][varId];
    if (Object.keys(values[siteId]).length === 0) delete values[siteId];
  }
  return true
}

// ---- recognising headers

// A word ends where no letter (of any script) follows.
const END = '(?!\\p{L})';
const BUILT_IN = {
  ph: new RegExp('^\\s*ph' + END, 'iu'),
  temp: /temp|t\s*°|°\s*c/iu,
  cond: new RegExp('cond|^\\s*(?:c\\.?e\\.?|e\\.?c\\.?)' + END, 'iu'),
  od: new RegExp('^\\s*(?:o\\.?d\\.?|o2|do)' + END + '|oxígen|oxigen|oxigên|oxygen', 'iu'),
  tds: new RegExp('tds|sólidos|solidos|solids|^\\s*std' + END, 'iu'),
};

const escapeRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function ownPattern(match) {
  if (match instanceof RegExp) return new RegExp(match.source, match.flags.includes('i') ? match.flags : match.flags + 'i');
  try {
    return new RegExp(match, 'iu');
  } catch {
    return new RegExp(match, 'i');
  }
}

// The header pattern of a variable: its own `match`, else the built-in one
// of its id, else its name at the start of the header.
function patternOf(v) {
  if (v.match) return ownPattern(v.match);
  if (BUILT_IN[v.id]) return BUILT_IN[v.id];
  const name = String(v.name ?? '').trim();
  return name === '' ? null : new RegExp('^\\s*' + escapeRe(name), 'iu');
}

// The variable a header names, or null: by the header's name, before the
// units in parentheses ("Conductividad (µS/cm a 25 °C)" is conductivity,
// although its unit holds "°C"); when the name alone names none, by the
// whole header ("T (°C)"). The first variable, in configuration order,
// whose pattern matches wins.
function varOfHeader(patterns, header) {
  const h = String(header ?? '');
  const cut = h.indexOf('(');
  const name = cut > 0 ? h.slice(0, cut) : '';
  const first = (text) => patterns.find((p) => p.re && p.re.test(text));
  const hit = (name.trim() !== '' && first(name)) || first(h);
  return hit ? hit.v : null;
}

// The unit a header names for a variable, or undefined when it names none
// (or one the variable does not offer).
function headerUnit(v, header) {
  const units = unitsOf(v);
  const offered = (u) => (u !== undefined && units.includes(u) ? u : undefined);
  const h = String(header ?? '');
  if (v.id === 'cond') {
    if (/[µμu]s/iu.test(h)) return offered('µS/cm');
    if (/ms/i.test(h)) return offered('mS/cm');
  } else if (v.id === 'tds') {
    if (/(?<!m)g\s*\/\s*l/i.test(h)) return offered('g/L');
    if (/mg/i.test(h)) return offered('mg/L');
  } else if (v.id === 'od') {
    if (h.includes('%')) return units.find((u) => u.includes('%'));
    if (/mg/i.test(h)) return offered('mg/L');
  }
  return undefined;
}

// ---- pasting

// Carriage returns and final line breaks removed, lines split at line
// breaks and cells at tabs.
const splitLines = (text) => String(text ?? '').replace(/\r/g, '').replace(/\n+$/, '').split('\n').map((l) => l.split('\t'));

// How the values of one paste are stored. Their marks are read together, as
// the taxa sheet reads a paste (pasteReading): "7.125" next to "6.8" is
// 7,125 in Spanish too. A value that is a number alone is stored as that
// number; other texts (censored values, "s/d", a number with a unit) stay
// as they are. Gives { put(text) → stored value, notes() → [text] } (notes
// for the message: marks read the other way, values read with thousands).
function pasteValues(texts, lang) {
  const own = decimalOf(lang);
  const marked = texts.map((t) => String(t ?? '').trim()).filter((t) => ONLY_NUMBER.test(t) && (t.includes('.') || t.includes(',')));
  const { decimal, swapped } = pasteReading(marked, lang);
  const thousands = [];
  const put = (text) => {
    const t = String(text ?? '').trim();
    if (t === '' || CENSORED.test(t) || NO_DATA.has(t.toLowerCase())) return t;
    const m = ONLY_NUMBER.test(t) ? scanNumber(t, decimal) : null;
    if (!m) return t;
    if (m.grouped && !swapped) thousands.push(t);
    return m.value;
  };
  return { put, notes: () => readingNotes({ thousands: marked.some((t) => t.includes(own)) ? [] : thousands, swapped, lang }) };
}

const withNotes = (message, notes) => (notes.length ? message + ' · ' + notes.join(' · ') : message);

// A paste at grid cell (r, c), in place (the caller keeps a snapshot for
// undo). At the top-left cell a text of two or more lines with some line of
// two or more cells replaces the whole sheet; anything else is written cell
// by cell. opts: { sites, vars (default G.fq: the configured variables),
// G, lang, siteField (the page's site field, GROUP.siteField) }.
// Gives { message }, with unchanged: true when nothing was written.
export function fqPaste(state, text, r, c, { sites = [], vars, G, lang = 'es', siteField = null } = {}) {
  const vs = vars || (G && G.fq) || [];
  const lines = splitLines(text);
  const whole = r === 0 && c === 0 && lines.length >= 2 && lines.some((l) => l.length >= 2);
  if (!whole) return pasteBlock(state, lines, r, c, sites, fqVars(state, vs, { siteField }), lang);
  const table = readTable(lines, vs, { state, siteField });
  if (table.error) return { message: table.error, unchanged: true };
  return fqApplyTable(state, table, { sites, lang, vars: vs, siteField });
}

// Every cell of the block to (r + i, c + j); cells outside the values count
// but change nothing. `vars` is the sheet's whole list.
function pasteBlock(state, lines, r, c, sites, vars, lang) {
  const read = pasteValues(lines.flat(), lang);
  let n = 0;
  lines.forEach((line, i) =>
    line.forEach((cell, j) => {
      setFqCell(state, sites, vars, r + i, c + j, read.put(cell), { lang });
      n++;
    }),
  );
  return { message: withNotes(n === 1 ? 'Se pegó 1 valor' : `Se pegaron ${n} valores`, read.notes()) };
}

// The message for a text whose header row names no variable.
export const fqNoColumns = (vars) => `No se reconocen las columnas: la primera fila tiene que traer ${fqNames(vars)}`;

// A header cell that may name a variable: some text that is no number.
const isName = (cell) => {
  const t = String(cell ?? '').trim();
  return t !== '' && readNumber(t) === null && !CENSORED.test(t);
};

// What a header cell names, before the table's other columns are known:
// { v } one of the configured variables, { known } a well-known variable's
// id, or {} for a name of the user's own.
function headerKind(patterns, cell) {
  const pre = wellKnownOf(cell, true);
  if (pre) return { known: pre };
  const v = varOfHeader(patterns, cell);
  if (v) return { v };
  const known = wellKnownOf(cell, false);
  return known ? { known } : {};
}

// A whole table recognised: its header row, the columns in header order and
// the header cells left out; or { error } when no line names a variable.
// The header row is the first line that names, after its first cell, one
// of the configured variables, a well-known one or one of the catalogue;
// else the first that has a name there.
// Each header cell names a configured variable (the first whose pattern
// matches it; a second column of one is left out, unless its header names
// another unit of it: then it is a variable of its own), or else a variable
// of the user's own: a well-known one by its id, one of the catalogue by
// its name, or a new one with the header's name and unit. A name given
// twice, and a header that is a number, are left out.
// Columns: [{ v, col }] for the configured, [{ own: { id, name, unit, added },
// col }] for the own ones.
// opts: { state (its catalogue), siteField }.
function readTable(lines, vars, { state = null } = {}) {
  const patterns = vars.map((v) => ({ v, re: patternOf(v) }));
  const own = ownVars(state, vars);
  const byName = new Map(own.map((o) => [foldHeader(o.name), o]));
  const byId = new Map(own.map((o) => [o.id, o]));
  const recognised = (cell) => {
    if (!isName(cell)) return false;
    const k = headerKind(patterns, cell);
    return !!(k.v || k.known || byName.has(foldHeader(readHeader(cell).name)));
  };
  let h = lines.findIndex((line) => line.slice(1).some(recognised));
  if (h < 0) h = lines.findIndex((line) => line.slice(1).some(isName));
  if (h < 0) return { error: fqNoColumns(vars) };
  const head = lines[h];
  const cols = [];
  const ignored = [];
  const taken = new Set([...vars.map((v) => v.id), ...own.map((o) => o.id)]);
  const ownIds = new Set();
  for (let j = 1; j < head.length; j++) {
    const cell = head[j].trim();
    if (cell === '') continue;
    if (!isName(cell)) {
      ignored.push(cell);
      continue;
    }
    const k = headerKind(patterns, cell);
    if (k.v) {
      const first = cols.find((x) => x.v === k.v);
      if (!first) {
        cols.push({ v: k.v, col: j });
        continue;
      }
      const unit = headerUnit(k.v, cell);
      if (unit === undefined || unit === headerUnit(k.v, head[first.col])) {
        ignored.push(cell);
        continue;
      }
    }
    const { name, unit } = readHeader(cell);
    const known = k.v ? null : k.known;
    const was = (known && byId.get(known)) || byName.get(foldHeader(name));
    const id = was ? was.id : newVarId(taken, known);
    if (ownIds.has(id)) {
      ignored.push(cell);
      continue;
    }
    taken.add(id);
    ownIds.add(id);
    const entry = was ? { id, name: was.name, unit: unit || was.unit, added: false } : { id, name, unit, added: true };
    cols.push({ own: entry, col: j });
  }
  return { lines, h, head, cols, ignored };
}

// The load dialog's text as a whole table, before anything changes: the
// table for fqApplyTable, or { error } with the message of an unrecognised
// header (also for a text that is no table: one line, or one column).
// Cells are split at tabs, or at semicolons when the text has no tab and
// some line has one.
// opts: { vars (default G.fq), G, state (its catalogue of own variables) }.
export function fqReadTable(text, { vars, G, state = null } = {}) {
  const vs = vars || (G && G.fq) || [];
  const t = String(text ?? '').replace(/\r/g, '').replace(/\n+$/, '');
  const delim = !t.includes('\t') && t.includes(';') ? ';' : '\t';
  const lines = t.split('\n').map((l) => l.split(delim));
  if (lines.length < 2 || !lines.some((l) => l.length >= 2)) return { error: fqNoColumns(vs) };
  return readTable(lines, vs, { state });
}

// A table read by fqReadTable written over the sheet, in place (the caller
// keeps a snapshot for undo): every stored value goes, the corner becomes
// the header's first cell, units named in the headers are taken, the
// catalogue of own variables becomes the table's own columns in their
// order (one already known keeps its id and name), and each line naming a
// known site stores its columns. A site field's column (the altitude)
// replaces the field of the sheet's sites. Gives { message }.
// The table's values are read together (pasteValues).
// opts: { sites } the sheet's sites, { lang } the interface language,
// { vars } the configured variables, { siteField } the page's site field.
export function fqApplyTable(state, { lines, h, head, cols, ignored }, { sites = [], lang = 'es', vars = [], siteField = null } = {}) {
  const read = pasteValues(lines.slice(h + 1).flatMap((line) => cols.map(({ col }) => line[col])), lang);
  const fq = fqOf(state);
  for (const { v, col } of cols) {
    if (!v) continue;
    const unit = headerUnit(v, head[col]);
    if (unit !== undefined) fq.units[v.id] = unit;
  }
  const own = cols.filter((c) => c.own).map((c) => c.own);
  if (own.length) fq.vars = own.map(({ id, name, unit }) => ({ id, name, unit }));
  else delete fq.vars;
  const field = fieldVarId(siteField);
  const fieldCol = field ? cols.find((c) => c.own && c.own.id === field) : null;
  if (fieldCol) for (const s of sites) delete s[siteField.key];
  const values = {};
  fq.values = values;
  fq.corner = head[0].trim();

  const siteOf = siteLookup(sites);
  const missing = [];
  const missingKeys = new Set();
  const filled = new Set();
  for (const line of lines.slice(h + 1)) {
    const label = (line[0] ?? '').trim();
    if (label === '') continue;
    const k = codeKey(label);
    const site = siteOf(k);
    if (!site) {
      if (!missingKeys.has(k)) missing.push(label);
      missingKeys.add(k);
      continue;
    }
    for (const c of cols) {
      const t = read.put(line[c.col]);
      if (t === '') continue;
      if (c === fieldCol) {
        putField(site, siteField.key, t, decimalOf(lang));
        filled.add(site);
        continue;
      }
      const id = c.v ? c.v.id : c.own.id;
      if (!values[site.id]) values[site.id] = {};
      values[site.id][id] = t;
    }
  }
  if (fieldCol) state.formato = 2;

  // A site named on two lines keeps one value per variable: the count is of
  // the values the sheet now holds.
  const n = Object.values(values).reduce((a, m) => a + Object.keys(m).length, 0) + filled.size;
  const added = own.filter((o) => o.added).map((o) => o.name);
  return { message: withNotes(loadMessage(n, cols.length, { missing, ignored, added }), read.notes()) };
}

// A pasted site name is looked up among the codes first, then the names:
// the site a key (codeKey) names, or undefined.
function siteLookup(sites) {
  const byCode = new Map();
  const byName = new Map();
  for (const s of sites) {
    const kc = codeKey(s.code);
    const kn = codeKey(s.name);
    if (kc !== '' && !byCode.has(kc)) byCode.set(kc, s);
    if (kn !== '' && !byName.has(kn)) byName.set(kn, s);
  }
  return (k) => byCode.get(k) || byName.get(k);
}

// The message of a whole table: the values and variables it brought, the
// sites not in the taxa table, the columns left out, the variables new to
// the sheet.
function loadMessage(n, k, { missing, ignored, added }) {
  let message = `Fisicoquímicos cargados: ${n} valores de ${k} variables`;
  if (missing.length) message += ' · sitios que no están en la tabla: ' + missing.join(', ');
  if (ignored.length) message += ' · columnas ignoradas: ' + ignored.join(', ');
  if (added.length) message += ' · variables nuevas: ' + added.join(', ');
  return message;
}

// ---- values written as text by earlier editions

// The start-up conversion of the values an earlier edition stored as typed
// ("7,5" typed in Spanish read 75 once the page was in English): every one
// that is a number alone becomes that number, their marks read together in
// the language the page opens in (pasteReading), in place. Gives { n,
// decimal }: how many became numbers (0: nothing changed) and the mark used.
export function fqToNumbers(state, lang = 'es') {
  const values = state && state.fq && state.fq.values && typeof state.fq.values === 'object' ? state.fq.values : null;
  const sites = values ? Object.values(values).filter((m) => m && typeof m === 'object') : [];
  const texts = sites.flatMap((m) => Object.values(m)).filter((t) => typeof t === 'string' && ONLY_NUMBER.test(t.trim()));
  const { decimal } = pasteReading(texts.filter((t) => t.includes('.') || t.includes(',')), lang);
  let n = 0;
  for (const m of sites)
    for (const [k, t] of Object.entries(m)) {
      if (typeof t !== 'string') continue;
      const v = numberOrText(t, decimal);
      if (typeof v === 'number') {
        m[k] = v;
        n++;
      }
    }
  return { n, decimal };
}

// The notice of that conversion; {0} names where the file as it was is kept.
export const fqNumbersNotice = (decimal) =>
  decimal === '.'
    ? 'Los valores fisicoquímicos se guardan ahora como números, para que no cambien al cambiar de idioma; los que estaban escritos se leyeron con punto decimal. El archivo como estaba quedó copiado en {0}.'
    : 'Los valores fisicoquímicos se guardan ahora como números, para que no cambien al cambiar de idioma; los que estaban escritos se leyeron con coma decimal. El archivo como estaba quedó copiado en {0}.';

// ---- clearing

// Empties the sheet in place, keeping the chosen units and the catalogue
// of own variables (the corner goes). With a site field among the
// variables, the field of the sheet's sites (opts.sites) goes too.
// opts: { sites, siteField }.
export function fqClear(state, vars, { sites = [], siteField = null } = {}) {
  const units = state.fq && state.fq.units && typeof state.fq.units === 'object' ? { ...state.fq.units } : {};
  const own = state.fq && Array.isArray(state.fq.vars) ? state.fq.vars : null;
  const field = fieldVarId(siteField);
  if (field && ownVars(state, vars || []).some((o) => o.id === field)) for (const s of sites) delete s[siteField.key];
  state.fq = { values: {}, units };
  if (own) state.fq.vars = own;
  return { message: 'Se vaciaron los fisicoquímicos' };
}

// ---- the catalogue: adding, renaming, the unit label, order, removing
// Each works in place (the caller keeps a snapshot for undo) and gives
// { message }, with unchanged: true when nothing changed.

function catalogue(state, vars) {
  const fq = fqOf(state);
  fq.vars = ownVars(state, vars);
  return fq.vars;
}

// Adds the variable a typed header names ("PT (µg/L)", "Sustrato"), after
// the others. A header that names one of the configured variables or one
// the sheet has already changes nothing and says so.
export function fqAddVar(state, vars, header) {
  const h = String(header ?? '').replace(/\s+/g, ' ').trim();
  if (h === '' || !isName(h)) return { message: 'Escribe el nombre de la variable, con su unidad entre paréntesis si tiene', unchanged: true };
  const patterns = vars.map((v) => ({ v, re: patternOf(v) }));
  const k = headerKind(patterns, h);
  if (k.v) return { message: `${k.v.name} ya está en la tabla`, unchanged: true };
  const own = ownVars(state, vars);
  const { name, unit } = readHeader(h);
  const was = (k.known && own.find((o) => o.id === k.known)) || own.find((o) => foldHeader(o.name) === foldHeader(name));
  if (was) return { message: `${was.name} ya está en la tabla`, unchanged: true };
  const id = newVarId(new Set([...vars.map((v) => v.id), ...own.map((o) => o.id)]), k.known);
  catalogue(state, vars).push({ id, name, unit });
  return { message: `Se agregó la variable ${name}`, id };
}

const findOwn = (state, vars, id) => catalogue(state, vars).find((o) => o.id === id);

// A new name for an own variable (trimmed; an empty one, or one another
// variable has, is refused).
export function fqRenameVar(state, vars, id, name) {
  const t = String(name ?? '').replace(/\s+/g, ' ').trim();
  const o = ownVars(state, vars).find((x) => x.id === id);
  if (!o) return { unchanged: true };
  if (t === '') return { message: 'El nombre de la variable no puede quedar vacío', unchanged: true };
  if (t === o.name) return { unchanged: true };
  const others = [...vars.map((v) => v.name), ...ownVars(state, vars).filter((x) => x.id !== id).map((x) => x.name)];
  if (others.some((n) => foldHeader(n) === foldHeader(t))) return { message: `${t} ya está en la tabla`, unchanged: true };
  findOwn(state, vars, id).name = t;
  return { message: `Se cambió el nombre de ${o.name} a ${t}` };
}

// A new unit label for an own variable ('' for none). Values stay as they
// are: a unit is a label.
export function fqSetUnit(state, vars, id, unit) {
  const t = String(unit ?? '').replace(/\s+/g, ' ').trim();
  const o = ownVars(state, vars).find((x) => x.id === id);
  if (!o || t === o.unit) return { unchanged: true };
  findOwn(state, vars, id).unit = t;
  return { message: t ? `Unidad de ${o.name}: ${t}` : `${o.name} queda sin unidad` };
}

// Moves an own variable `by` places among the own ones (−1 left, +1 right).
export function fqMoveVar(state, vars, id, by) {
  const list = ownVars(state, vars);
  const i = list.findIndex((x) => x.id === id);
  const j = i + by;
  if (i < 0 || j < 0 || j >= list.length) return { unchanged: true };
  const own = catalogue(state, vars);
  const [o] = own.splice(i, 1);
  own.splice(j, 0, o);
  return { message: `Se movió la variable ${o.name}` };
}

// Removes an own variable and its values. A site field's variable (the
// altitude) leaves the sheet only: its values stay on the sites, where the
// alpha tab and the indices read them.
export function fqRemoveVar(state, vars, id) {
  const own = ownVars(state, vars);
  const o = own.find((x) => x.id === id);
  if (!o) return { unchanged: true };
  const fq = fqOf(state);
  fq.vars = own.filter((x) => x.id !== id);
  if (fq.vars.length === 0) delete fq.vars;
  for (const [siteId, m] of Object.entries(fq.values)) {
    if (!m || typeof m !== 'object' || !(id in m)) continue;
    delete m[id];
    if (Object.keys(m).length === 0) delete fq.values[siteId];
  }
  return { message: `Se quitó la variable ${o.name}` };
}

// ---- the copy for a spreadsheet

// The sheet as text for a spreadsheet: a header of the corner (or "Sitio")
// and each variable's label, then a line per site with its code and each
// value as the sheet shows it (numbers with the decimal mark `dec`, texts
// as entered). Cells joined by tabs, lines by line feeds.
export function fqCopyText(state, sites, vars, dec = ',') {
  const cell = (t) => String(t ?? '').replace(/[\t\r\n]+/g, ' ');
  const corner = state.fq && typeof state.fq.corner === 'string' && state.fq.corner.trim() ? state.fq.corner.trim() : 'Sitio';
  const lines = [[corner, ...vars.map((v) => fqLabel(v, state))]];
  for (const s of sites) lines.push([s.code || s.name || '', ...vars.map((v) => fqCellText(state, s, v, dec))]);
  return lines.map((l) => l.map(cell).join('\t')).join('\n');
}
