// The physico-chemical sheet as the edition before the variables of the
// user's own read and wrote it (workbench/entry/fq.js as it stood then),
// copied unchanged so that the tests can open a file written now in that
// edition's page: its five variables must read as they were written. Not
// used by the pages.
//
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
//   }
//
// Arguments that recur:
//   vars   the configured variables, GROUP.fq: [{ id, name, units, match? }]
//   sites  the rows of the sheet, fqSites(activeSites), in table order
//   lang   the interface language, 'es' | 'en' | 'pt'
import { codeKey, readingNotes } from '../../workbench/entry/table.js';
import { decimalOf, isNum, readNumber, pasteReading, scanNumber, writeNumber, numberOrText, ONLY_NUMBER } from '../../workbench/frame/numeric.js';
import { isShown } from '../../workbench/frame/rows.js';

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

// ---- reading the sheet

// The stored value of a site's variable: a number, a text, or undefined.
function fqValue(state, siteId, varId) {
  const site = state && state.fq && state.fq.values ? state.fq.values[siteId] : undefined;
  return site ? site[varId] : undefined;
}

// The value of a site's variable as the sheet shows it, or '': a stored
// number with the decimal mark `dec`, a text as it is.
export function fqText(state, siteId, varId, dec = ',') {
  const t = fqValue(state, siteId, varId);
  if (typeof t === 'number') return writeNumber(t, dec);
  return t === undefined || t === null ? '' : String(t);
}

// Puts the site's number of every variable (or null) into an analysis row.
export function fqAddToRow(row, site, state, vars, lang = 'es') {
  for (const v of vars) {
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

// ---- writing

// The record in state, created when absent or incomplete.
function fqOf(state) {
  if (!state.fq || typeof state.fq !== 'object') state.fq = { values: {}, units: {} };
  if (!state.fq.values || typeof state.fq.values !== 'object') state.fq.values = {};
  if (!state.fq.units || typeof state.fq.units !== 'object') state.fq.units = {};
  return state.fq;
}

// Writes the cell at grid row r, column c (row 0 the header, column 0 the
// site labels; row r is sites[r - 1], column c is vars[c - 1]), in place:
// the number the text reads in the language `lang` when it is a number
// alone, else the trimmed text; an empty one removes the value (and the
// site's record when it empties). With `typing`, a number not yet complete
// ("7,") stays text. Gives false, writing nothing, when the cell holds no
// value (header, label column, beyond the last site or variable).
export function setFqCell(state, sites, vars, r, c, text, { lang = 'es', typing = false, decimal = decimalOf(lang) } = {}) {
  if (!Number.isInteger(r) || !Number.isInteger(c) || r < 1 || c < 1 || r > sites.length || c > vars.length) return false;
  const { values } = fqOf(state);
  const siteId = sites[r - 1].id;
  const varId = vars[c - 1].id;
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
// by cell. opts: { sites, vars (default G.fq), G, lang }.
// Gives { message }, with unchanged: true when nothing was written.
export function fqPaste(state, text, r, c, { sites = [], vars, G, lang = 'es' } = {}) {
  const vs = vars || (G && G.fq) || [];
  const lines = splitLines(text);
  const whole = r === 0 && c === 0 && lines.length >= 2 && lines.some((l) => l.length >= 2);
  return whole ? pasteTable(state, lines, sites, vs, lang) : pasteBlock(state, lines, r, c, sites, vs, lang);
}

// Every cell of the block to (r + i, c + j); cells outside the values count
// but change nothing.
function pasteBlock(state, lines, r, c, sites, vars, lang) {
  const read = pasteValues(lines.flat(), lang);
  let n = 0;
  lines.forEach((line, i) =>
    line.forEach((cell, j) => {
      setFqCell(state, sites, vars, r + i, c + j, read.put(cell));
      n++;
    }),
  );
  return { message: withNotes(n === 1 ? 'Se pegó 1 valor' : `Se pegaron ${n} valores`, read.notes()) };
}

// The message for a text whose header row names no variable.
export const fqNoColumns = (vars) => `No se reconocen las columnas: la primera fila tiene que traer ${fqNames(vars)}`;

// A whole table recognised: its header row (the first line naming a
// variable after its first cell), the recognised columns in header order
// and the header cells left out; or { error } when no line names a
// variable.
function readTable(lines, vars) {
  const patterns = vars.map((v) => ({ v, re: patternOf(v) }));
  const h = lines.findIndex((line) => line.slice(1).some((cell) => varOfHeader(patterns, cell)));
  if (h < 0) return { error: fqNoColumns(vars) };
  const head = lines[h];
  const cols = []; // [{ v, col }] in header order
  const ignored = [];
  for (let j = 1; j < head.length; j++) {
    const v = varOfHeader(patterns, head[j]);
    if (v && !cols.some((x) => x.v === v)) cols.push({ v, col: j });
    else if (head[j].trim() !== '') ignored.push(head[j].trim());
  }
  return { lines, h, head, cols, ignored };
}

// The load dialog's text as a whole table, before anything changes: the
// table for fqApplyTable, or { error } with the message of an unrecognised
// header (also for a text that is no table: one line, or one column).
// Cells are split at tabs, or at semicolons when the text has no tab and
// some line has one.
// opts: { vars (default G.fq), G }.
export function fqReadTable(text, { vars, G } = {}) {
  const vs = vars || (G && G.fq) || [];
  const t = String(text ?? '').replace(/\r/g, '').replace(/\n+$/, '');
  const delim = !t.includes('\t') && t.includes(';') ? ';' : '\t';
  const lines = t.split('\n').map((l) => l.split(delim));
  if (lines.length < 2 || !lines.some((l) => l.length >= 2)) return { error: fqNoColumns(vs) };
  return readTable(lines, vs);
}

// The whole sheet from a table: a header row naming variables, then one
// line per site (its code or name first).
function pasteTable(state, lines, sites, vars, lang) {
  const table = readTable(lines, vars);
  if (table.error) return { message: table.error, unchanged: true };
  return fqApplyTable(state, table, { sites, lang });
}

// A table read by fqReadTable written over the sheet, in place (the caller
// keeps a snapshot for undo): every stored value goes, the corner becomes
// the header's first cell, units named in the headers are taken, and each
// line naming a known site stores its recognised columns. Gives { message }.
// The table's values are read together (pasteValues).
// opts: { sites } the sheet's sites, { lang } the interface language.
export function fqApplyTable(state, { lines, h, head, cols, ignored }, { sites = [], lang = 'es' } = {}) {
  const read = pasteValues(lines.slice(h + 1).flatMap((line) => cols.map(({ col }) => line[col])), lang);
  const fq = fqOf(state);
  for (const { v, col } of cols) {
    const unit = headerUnit(v, head[col]);
    if (unit !== undefined) fq.units[v.id] = unit;
  }
  const values = {};
  fq.values = values;
  fq.corner = head[0].trim();

  // A pasted site name is looked up among the codes first, then the names.
  const byCode = new Map();
  const byName = new Map();
  for (const s of sites) {
    const kc = codeKey(s.code);
    const kn = codeKey(s.name);
    if (kc !== '' && !byCode.has(kc)) byCode.set(kc, s);
    if (kn !== '' && !byName.has(kn)) byName.set(kn, s);
  }
  const missing = [];
  const missingKeys = new Set();
  for (const line of lines.slice(h + 1)) {
    const label = line[0].trim();
    if (label === '') continue;
    const k = codeKey(label);
    const site = byCode.get(k) || byName.get(k);
    if (!site) {
      if (!missingKeys.has(k)) missing.push(label);
      missingKeys.add(k);
      continue;
    }
    for (const { v, col } of cols) {
      const t = read.put(line[col]);
      if (t === '') continue;
      if (!values[site.id]) values[site.id] = {};
      values[site.id][v.id] = t;
    }
  }

  // A site named on two lines keeps one value per variable: the count is of
  // the values the sheet now holds.
  const n = Object.values(values).reduce((a, m) => a + Object.keys(m).length, 0);
  let message = `Fisicoquímicos cargados: ${n} valores de ${cols.length} variables`;
  if (missing.length) message += ' · sitios que no están en la tabla: ' + missing.join(', ');
  if (ignored.length) message += ' · columnas ignoradas: ' + ignored.join(', ');
  return { message: withNotes(message, read.notes()) };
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

// Empties the sheet in place, keeping the chosen units (the corner goes).
// `vars` is taken for symmetry with the other writers; every value goes.
export function fqClear(state, vars) {
  const units = state.fq && state.fq.units && typeof state.fq.units === 'object' ? { ...state.fq.units } : {};
  state.fq = { values: {}, units };
  return { message: 'Se vaciaron los fisicoquímicos' };
}
