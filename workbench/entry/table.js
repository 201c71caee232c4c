// The taxa-by-site sheet without its page: reading numbers, recognising a
// pasted table, replacing the table with it, writing single cells, clearing,
// removing rows and columns, the redraw's normalisation and the totals.
// Nothing here touches the document; every function takes what it needs.
//
// Arguments that recur:
//   G      the group configuration (GROUP)
//   D      its derived switches, derive(G)
//   view   the sheet's view: the subgroup id in subgrouped configurations,
//          '_' otherwise
//   newId  a site-id generator, makeIdGen()
//   lang   the interface language, 'es' | 'en' | 'pt'
import { FORMATO, countOf, isObj } from '../frame/state.js';
import { makeViews } from '../frame/views.js';
import { makeFormat } from '../frame/format.js';
import { unitPlural } from '../frame/config.js';
import { decimalOf, scanNumber, pasteReading } from '../frame/numeric.js';
import { factorRowName, storedFactors, pasteFactors } from './factors.js';

// ---- small helpers

// How codes and names are compared: trimmed, lower case, runs of white
// space as one blank.
export const codeKey = (s) => String(s ?? '').trim().toLowerCase().replace(/\s+/g, ' ');

// A taxon name as stored: trimmed, runs of white space as one blank.
export const cleanName = (s) => String(s ?? '').trim().replace(/\s+/g, ' ');

// The attribute columns of the sheet: the view's subgroup's in subgrouped
// configurations, the group's otherwise.
export function attrsOf(G, D, view) {
  if (!D.MULTI) return G.attrs || [];
  const sub = D.SUBS.find((s) => s.id === view);
  return (sub && sub.attrs) || [];
}

// The plural shown for the view ("fitoplancton"), else the group's.
export function viewPlural(G, D, view) {
  const sub = D.MULTI ? D.SUBS.find((s) => s.id === view) : null;
  return (sub && sub.pl) || G.grupoPl;
}

const isFamilyAttr = (a) => a.kind === 'familia' || a.key === 'familia';

// A site's record in a subgrouped configuration: "relevado" for the view,
// "no_aplicable" for every other subgroup.
function viewEstados(D, view) {
  const e = {};
  for (const s of D.SUBS) e[s.id] = s.id === view ? 'relevado' : 'no_aplicable';
  return e;
}

const estadosOf = (site) => (isObj(site.estados) ? site.estados : {});
// Whether some subgroup of the configuration has the site surveyed.
const hasRelevado = (D, site) => D.SUBS.some((s) => estadosOf(site)[s.id] === 'relevado');

// The sites of the sheet, in column order: every site, or in subgrouped
// configurations those surveyed ("relevado") for the view.
// A list of its own, so that growing the sheet adds each site once.
export function sheetSites(state, D, view) {
  if (!D.MULTI) return state.sites.slice();
  return state.sites.filter((s) => estadosOf(s)[view] === 'relevado');
}

// The rows of the sheet, in row order: every taxon, or in subgrouped
// configurations those of the view (a missing or unknown clase counts as
// the first subgroup).
export function sheetRows(state, D, view) {
  if (!D.MULTI) return state.species.slice();
  const ids = D.SUBS.map((s) => s.id);
  return state.species.filter((sp) => (ids.includes(sp.clase) ? sp.clase : ids[0]) === view);
}

// ---- numbers

// Texts that mean "nothing here", and presence marks.
const ZERO_WORDS = new Set(['', '-', '—', 's/d', 'sd', 'na', 'n/a']);
const PRESENCE_WORDS = new Set(['x', 'presente', 'present', 'presença', 'presenca', 'p']);

// How a cell's text reads: { value } with value ≥ 0, plus
//   zeroed   'negativo' or 'texto' when something was written that counts as
//            0 without being a zero (a negative number, a text, "<0,01")
//   grouped  true when the grouping mark was read as thousands ("1.250")
// Blanks and "no data" marks are 0, presence marks are 1, a unit or "%"
// after the number is ignored; otherwise the text is read by readNumber
// with the language's decimal mark (or `decimal` when given).
export function readCell(text, lang = 'es', decimal = decimalOf(lang)) {
  const s = String(text ?? '').trim().toLowerCase();
  if (ZERO_WORDS.has(s)) return { value: 0 };
  if (PRESENCE_WORDS.has(s)) return { value: 1 };
  const r = scanNumber(s, decimal);
  if (r === null) return { value: 0, zeroed: 'texto' };
  if (r.value < 0) return { value: 0, zeroed: 'negativo' };
  return r.grouped ? { value: r.value, grouped: true } : { value: r.value };
}

// A cell's text as a number ≥ 0 (readCell's value): whatever is not a
// positive finite number is 0.
export const parseNum = (text, lang = 'es', decimal = decimalOf(lang)) => readCell(text, lang, decimal).value;

// How the numbers of one paste are read: the frame's pasteReading.
export { pasteReading };

// ---- recognising a pasted table

export const ERR_NO_COLUMNS = 'No se reconocen columnas. Copia las celdas directamente desde Excel (van separadas por tabulaciones).';
export const ERR_NO_HEADER = 'Falta la fila de sitios: desde la segunda columna, un código o nombre por sitio.';
export const ERR_NO_SITES = 'La primera fila no tiene sitios: desde la segunda columna tiene que haber un código o nombre por sitio.';
export const errNoTaxa = (taxPl) => `Debajo de la fila de sitios no hay filas con ${taxPl}: el nombre va en la primera columna.`;
export const errEmptyFirst = (taxPl) => `La primera columna de la tabla está vacía: los nombres de los ${taxPl} van en la primera columna.`;

// Header words, tested on the lower-cased header with its white space
// collapsed. Word ends are tested with letters and digits of any script.
const NOT_WORD = '(?![\\p{L}\\p{N}_])';
const RANK = /^(orden|ordem|order|clase|classe|class|subclase|subclasse|subclass|phylum|filo|grupo|group)/u;
const NAME_AFTER_FAMILY = /^(tax|género|genero|genus|especie|species|nombre|name|morfo|morpho|identif|determin)/u;
const NAME_AFTER_ATTR = /^(táx|tax|especie|espécie|species|nombre|nome|name|denomin|género|genero|genus)/u;
const SUMMARY_HEAD = new RegExp(
  '^(total|suma|soma|sum' + NOT_WORD + '|famil|orden|ordem|order|clase|classe|class|riqueza|richness|abund|cobertura' +
    '|porcentaje|porcentagem|percent|proporci|proporc|proporç|frecuencia|frequência|frequencia|frequency' +
    '|densidad relativa|densidade relativa|relative density|promedio|media|média|average|mean' + NOT_WORD + '|desv|std)' +
    '|^n$|^s\\.?d\\.?$|^n total|%\\)?\\s*$',
  'u',
);
// Summary headers that are not named back to the user as skipped.
const SUMMARY_SILENT = /^(famil|orden|ordem|order|clase|classe|class)/u;
// Headers that are never sites in configurations with attribute columns or
// with descartarCodigo.
const NOT_A_SITE = /^(grupo|group|cód|cod|omnidia)/u;
const SUMMARY_ROW = new RegExp('^(total|suma|sum' + NOT_WORD + '|riqueza|richness|abundancia|abundance|cobertura total|total cover)', 'u');
// Site cells that are not numbers yet are not worth a warning.
const QUIET_CELLS = new Set(['', '-', '—', 's/d', 'sd', 'na', 'n/a', 'x', 'p', 'presente', 'present', 'presença', 'presenca']);

const low = (s) => codeKey(s);
export const isSummaryHeader = (h) => SUMMARY_HEAD.test(low(h));

// Lines of the text and the delimiter: { lines, delim } or { error }.
// Tabs when some line has one; else semicolons when some line has one (a
// text saved as CSV by a spreadsheet in Spanish or Portuguese).
function splitTable(text) {
  const lines = String(text ?? '').replace(/\r/g, '').split('\n').filter((l) => l.trim() !== '');
  let delim;
  if (lines.some((l) => l.includes('\t'))) delim = '\t';
  else if (lines.some((l) => l.includes(';'))) delim = ';';
  else return { error: ERR_NO_COLUMNS };
  // Most lines of a large table have no blank at the edge of any cell: they
  // are split without trimming each cell.
  const edge = delim === '\t' ? /[^\S\t]\t|\t[^\S\t]|^\s|\s$/ : /\s;|;\s|^\s|\s$/;
  return { delim, lines: lines.map((l) => (edge.test(l) ? l.split(delim).map((c) => c.trim()) : l.split(delim))) };
}

const headerIndex = (lines) => lines.findIndex((cells) => cells.slice(1).some((c) => c !== ''));

// A corner that says the rows are sites: the table is transposed.
const SITE_CORNER = /^(sitios?|sites?|estaci[oó]n|estaciones|esta[cç][aã]o|esta[cç][oõ]es|stations?|puntos?|pontos?)$/u;
export const isSiteCorner = (text) => SITE_CORNER.test(codeKey(text).replace(/[:.]$/, ''));

// The lines with rows and columns swapped, short lines filled with blanks.
function transposeLines(lines) {
  const width = Math.max(...lines.map((l) => l.length));
  return Array.from({ length: width }, (_, j) => lines.map((l) => l[j] ?? ''));
}

const PLAIN = /^\d+$/;

// Whether a cell begins like a number (or is a mark that stands for one).
const looksNumeric = (t) => QUIET_CELLS.has(t.toLowerCase()) || /^[+\-\u2212<>≤≥]?\s*[.,]?\d/.test(t);

// A column's body: 'empty', 'text' (mostly cells that are not numbers) or
// 'numbers'.
function columnKind(body, j) {
  let text = 0;
  let nums = 0;
  for (const cells of body) {
    const t = cells[j] ?? '';
    if (t === '') continue;
    if (looksNumeric(t)) nums++;
    else text++;
  }
  if (text + nums === 0) return 'empty';
  return text > nums ? 'text' : 'numbers';
}

// The column letter of a column number (0 → A).
const colLetter = (j) => (j < 26 ? '' : colLetter(Math.floor(j / 26) - 1)) + String.fromCharCode(65 + (j % 26));

// The header line and the body under it, rows and columns swapped when the
// corner names the sites: { head, headLow, body, transposed } or { error }.
function tableLayout(text) {
  const split = splitTable(text);
  if (split.error) return { error: split.error };
  let { lines } = split;
  let h = headerIndex(lines);
  if (h < 0) return { error: ERR_NO_HEADER };
  const transposed = isSiteCorner(lines[h][0]);
  if (transposed) {
    lines = transposeLines(lines.slice(h)).filter((l) => l.some((c) => c !== ''));
    h = headerIndex(lines);
    if (h < 0) return { error: ERR_NO_HEADER };
  }
  const head = lines[h];
  return { head, headLow: head.map(low), body: lines.slice(h + 1), transposed };
}

// The name column where the sheet has a family column of its own: the
// family may stand as the name (Orden, Familia) or come before it.
// Gives { nameCol, famAsName }.
function familyNameCol(headLow, attrs) {
  if (!attrs.some(isFamilyAttr)) return { nameCol: 0, famAsName: false };
  const F = headLow.findIndex((c) => c.startsWith('famil'));
  if (F < 0) return { nameCol: 0, famAsName: false };
  const ranksBefore = headLow.slice(0, F).every((c) => c === '' || RANK.test(c));
  const later = headLow.findIndex((c, j) => j > F && NAME_AFTER_FAMILY.test(c));
  if (later >= 0 && ranksBefore) return { nameCol: later, famAsName: false };
  if (F > 0 && ranksBefore) return { nameCol: F, famAsName: true };
  return { nameCol: 0, famAsName: false };
}

// The attribute columns, each header matched once: { attrCols, taken,
// nameCol } (an attribute in the first column moves the names to the
// second when that one is headed like names).
function attributeCols(head, headLow, attrs, { nameCol, famAsName }) {
  const attrCols = {};
  const taken = new Set();
  let names = nameCol;
  for (const a of attrs) {
    if (famAsName && isFamilyAttr(a)) continue;
    const re = new RegExp(a.header, 'i');
    const j = head.findIndex((c, k) => !taken.has(k) && re.test(c.trim()));
    if (j < 0) continue;
    if (j === 0 && head.length > 1 && NAME_AFTER_ATTR.test(headLow[1])) names = Math.max(names, 1);
    else if (j === 0 && names === 0) continue;
    attrCols[a.key] = j;
    taken.add(j);
  }
  return { attrCols, taken, nameCol: names };
}

// Higher ranks before the names: text columns whose values repeat over the
// rows (Orden, then Taxón). The names are the first text column after them,
// before the counts. Gives { nameCol, ranks, emptyFirst }.
function rankCols(head, headLow, body, { nameCol, taken }) {
  const textCols = [nameCol];
  for (let j = nameCol + 1; j < head.length; j++) {
    if (taken.has(j)) continue;
    if (columnKind(body, j) !== 'text' || (isSummaryHeader(head[j]) && !SUMMARY_SILENT.test(headLow[j]))) break;
    textCols.push(j);
  }
  const filled = (j) => body.filter((cells) => (cells[j] ?? '') !== '').length;
  // A value repeats, or stands for the rows below it left blank.
  const repeats = (j, next) => {
    const keys = body.map((cells) => codeKey(cells[j] ?? '')).filter((k) => k !== '');
    return new Set(keys).size < Math.max(keys.length, filled(next));
  };
  let k = 0;
  while (k + 1 < textCols.length && repeats(textCols[k], textCols[k + 1])) k++;
  const ranks = [];
  let emptyFirst = false;
  for (const j of textCols.slice(0, k)) {
    if (j === 0 && filled(0) === 0 && head[0] === '') emptyFirst = true;
    else ranks.push(head[j] !== '' ? head[j] : colLetter(j));
  }
  return { nameCol: textCols[k], ranks, emptyFirst };
}

// Whether the configuration's sheets have code columns that are not sites.
const withCodeCols = (G, D, attrs) =>
  D.SUBS.some((s) => (s.attrs || []).length > 0) || attrs.length > 0 || G.descartarCodigo === true;

// The site columns after the names: { sites, siteCols, skipped }, leaving
// aside attribute columns, blank headers, summaries and (`withCodes`) code
// columns.
function siteColumns(head, headLow, { nameCol, taken, withCodes }) {
  const sites = [];
  const siteCols = [];
  const skipped = [];
  for (let j = nameCol + 1; j < head.length; j++) {
    if (taken.has(j) || head[j] === '') continue;
    if (isSummaryHeader(head[j])) {
      if (!SUMMARY_SILENT.test(headLow[j])) skipped.push(head[j]);
      continue;
    }
    if (withCodes && NOT_A_SITE.test(headLow[j])) continue;
    sites.push(head[j]);
    siteCols.push(j);
  }
  return { sites, siteCols, skipped };
}

// The site cells that hold a mark ("." or ","): the others tell nothing of
// how the table's numbers are read.
function markedCells(body, siteCols) {
  const numbers = [];
  for (const cells of body)
    for (const j of siteCols) {
      const t = cells[j];
      if (t && (t.includes('.') || t.includes(','))) numbers.push(t);
    }
  return numbers;
}

// A row's taxon name: its name cell, else (fromRank) the nearest text to
// its left, a higher rank standing for it.
function rowName(cells, nameCol) {
  let name = cells[nameCol] ?? '';
  const fromRank = name === '' && nameCol > 0;
  for (let j = nameCol - 1; name === '' && j >= 0; j--) name = cells[j] ?? '';
  return { name, fromRank };
}

// Adds a row's site cells to its taxon's counts, keeping in `tally` the
// thousands read, the negatives and the cells that are not numbers.
function addCounts(tx, cells, siteCols, { lang, decimal }, tally) {
  for (const j of siteCols) {
    const raw = cells[j];
    if (raw === undefined || raw === '') continue;
    // Whole numbers up to 3 digits, most cells of a count table.
    if (raw.length <= 3 && PLAIN.test(raw)) {
      const v = Number(raw);
      if (v > 0) tx.counts[j] = (tx.counts[j] || 0) + v;
      continue;
    }
    const r = readCell(raw, lang, decimal);
    if (r.value > 0) tx.counts[j] = (tx.counts[j] || 0) + r.value;
    if (r.grouped) tally.thousands.push(raw);
    if (r.zeroed) {
      if (r.zeroed === 'negativo') tally.negatives++;
      else tally.badCells++;
      if (!tx.zeroed) tx.zeroed = {};
      if (!(j in tx.counts)) tx.zeroed[j] = raw;
    }
  }
}

// The taxon rows, rows of the same name merged: { taxa, merged, rankMerged,
// rankNames, noName, badCells, negatives, thousands }.
function readRows(body, { nameCol, siteCols, attrCols }, reading) {
  const out = { taxa: [], merged: 0, rankMerged: 0, rankNames: [], noName: 0, badCells: 0, negatives: 0, thousands: [] };
  const byKey = new Map();
  for (const cells of body) {
    const { name, fromRank } = rowName(cells, nameCol);
    if (name === '') {
      if (siteCols.some((j) => parseNum(cells[j] ?? '', reading.lang, reading.decimal) > 0)) out.noName++;
      continue;
    }
    const key = codeKey(name);
    if (SUMMARY_ROW.test(key)) continue;
    let tx = byKey.get(key);
    if (tx) {
      if (fromRank || tx.fromRank) {
        out.rankMerged++;
        if (!out.rankNames.includes(tx.name)) out.rankNames.push(tx.name);
      } else out.merged++;
    } else {
      tx = { name: cleanName(name), counts: {}, attrs: {} };
      if (fromRank) Object.defineProperty(tx, 'fromRank', { value: true });
      byKey.set(key, tx);
      out.taxa.push(tx);
    }
    for (const [k, j] of Object.entries(attrCols)) if (tx.attrs[k] === undefined && (cells[j] ?? '') !== '') tx.attrs[k] = cells[j];
    addCounts(tx, cells, siteCols, reading, out);
  }
  return out;
}

// The error for a table without taxon rows.
function noTaxaError(body, G, D) {
  const emptyA = body.length > 0 && body.every((cells) => (cells[0] ?? '') === '');
  return { error: emptyA ? errEmptyFirst(G.taxPl || D.TAX_PL) : errNoTaxa(G.taxPl || D.TAX_PL) };
}

// Recognises a table copied from a spreadsheet (tab-separated, or
// semicolon-separated when no line has a tab).
// opts: { G, D, attrs (the sheet's attribute columns, views.ATTRS()), lang }
// Gives { error } or the recognised table:
//   sites     the site headers, one per site column, in column order (a
//             repeated code appears once per column)
//   siteCols  the source column of each of those sites
//   taxa      [{ name, counts: { sourceCol: n > 0 }, attrs: { key: text },
//             zeroed?: { sourceCol: text } }] in first-seen order, rows of
//             the same name merged; zeroed holds the cells written that
//             count as 0 (a negative number, a text)
//   merged    how many rows repeated an earlier name
//   rankMerged  how many rows without a name of their own were summed under
//             the name of a higher rank (the nearest text to their left),
//             and those names
//   noName    rows without a name that had a positive value
//   badCells  site cells that were not numbers (nor a blank or a mark)
//   negatives site cells with a negative number
//   thousands the numbers read with thousands separators when nothing in
//             the table told its marks apart ("1.250" in Spanish)
//   swapped   the table's numbers were read with the other decimal mark than
//             the language's (its points are decimal marks, in Spanish)
//   transposed  the table came with the sites as rows (its corner read
//             Sitio, Estación, Punto…) and was read swapped
//   ranks     the headers of the text columns before the names that were
//             left aside as higher ranks
//   emptyFirst  the first column was empty: the names came from a later one
//   attrCols  { attributeKey: sourceCol } for the attribute columns found
//   nameCol   the source column of the taxon names
//   nameHead  the header of the name column
//   skipped   the summary headers that are named as not taken
//   famAsName true when the family column is the taxon name (Orden, Familia)
export function parseSimple(text, { G, D, attrs = [], lang = 'es' }) {
  const layout = tableLayout(text);
  if (layout.error) return layout;
  const { head, headLow, transposed } = layout;
  // Rows of site levels ("Grupo: tramo") are no taxa.
  const factorLines = [];
  const body = layout.body.filter((cells) => {
    const name = factorRowName(cells[0]);
    if (name === null) return true;
    factorLines.push({ name, cells });
    return false;
  });
  const fam = familyNameCol(headLow, attrs);
  const { attrCols, taken, nameCol: afterAttrs } = attributeCols(head, headLow, attrs, fam);
  const named = fam.famAsName
    ? { nameCol: afterAttrs, ranks: [], emptyFirst: false }
    : rankCols(head, headLow, body, { nameCol: afterAttrs, taken });
  const { nameCol } = named;
  const cols = siteColumns(head, headLow, { nameCol, taken, withCodes: withCodeCols(G, D, attrs) });
  if (cols.sites.length === 0) return { error: ERR_NO_SITES };
  const numbers = markedCells(body, cols.siteCols);
  const { decimal, swapped } = pasteReading(numbers, lang);
  const rows = readRows(body, { nameCol, siteCols: cols.siteCols, attrCols }, { lang, decimal });
  if (rows.taxa.length === 0) return noTaxaError(body, G, D);
  // Thousands are named only when nothing in the table told the marks apart.
  const told = swapped || numbers.some((t) => t.includes(decimalOf(lang)));
  return {
    sites: cols.sites, siteCols: cols.siteCols, taxa: rows.taxa, merged: rows.merged, rankMerged: rows.rankMerged,
    rankNames: rows.rankNames, noName: rows.noName, badCells: rows.badCells, negatives: rows.negatives,
    thousands: told ? [] : rows.thousands, swapped, transposed, ranks: named.ranks, emptyFirst: named.emptyFirst,
    attrCols, nameCol, nameHead: transposed ? '' : head[nameCol] ?? '', skipped: cols.skipped, famAsName: fam.famAsName,
    factors: readFactorLines(factorLines, cols.siteCols),
  };
}

// The factors of the rows of levels: [{ name, levels: { sourceCol: text } }],
// rows of the same name (case and blanks aside) read as one, the first
// level written for a column kept.
function readFactorLines(lines, siteCols) {
  const out = [];
  for (const { name, cells } of lines) {
    let f = out.find((x) => codeKey(x.name) === codeKey(name));
    if (!f) {
      f = { name: cleanName(name), levels: {} };
      out.push(f);
    }
    for (const j of siteCols) {
      const v = cleanName(cells[j] ?? '');
      if (v !== '' && f.levels[j] === undefined) f.levels[j] = v;
    }
  }
  return out;
}

// The text for A1 after a whole-table paste: the header of the name column,
// else the first cell of the header line (nothing for a transposed table:
// its corner named the sites).
export function cornerOf(rec, text) {
  const head = String(rec.nameHead ?? '').trim();
  if (head !== '' || rec.transposed) return head;
  const split = splitTable(text);
  if (split.error) return '';
  const h = headerIndex(split.lines);
  return h < 0 ? '' : split.lines[h][0];
}

// ---- the sampling gear

// The gear of the table where the configuration lists gears: the stored one
// when it is one of them, else the first; null without gears.
export function gearOf(state, D) {
  if (!D.SAMPLING || D.SAMPLING.length === 0) return null;
  return D.SAMPLING.includes(state.unidad) ? state.unidad : D.SAMPLING[0];
}

// ---- replacing the table

// The members of state that survive a new table or a clearing, in the
// order of extraKeys; false, 0, "", null and absent members are not carried.
// The sampling gear stays as the measure does.
export function keepExtras(state, extraKeys = []) {
  const out = {};
  if (typeof state.unidad === 'string') out.unidad = state.unidad;
  for (const k of extraKeys) if (state[k]) out[k] = state[k];
  return out;
}

// An empty record meant for many keys that differ from one record to the
// next (a row's counts by site id). The engine builds a shape of its own
// for each new order of keys; for two thousand rows that costs several
// times the counting itself. A record that lost a member is kept as a plain
// table of keys instead, which is what this one starts as.
export function keyedRecord() {
  const o = { a: 0, b: 0 };
  delete o.a;
  delete o.b;
  return o;
}

// The state that a recognised table makes of `state` (left untouched).
// opts: { G, D, view, newId, corner, attrs, zeroed, extraKeys } — corner is
// the new A1 text (the previous one is kept when it is not given); attrs
// defaults to the view's attribute columns; zeroed, a Map, receives for each
// new row that has them its cells that count as 0 (site id → the pasted
// text); extraKeys, the members carried over (the page's list).
// Gives { sites, species, unit, example: false, formato: 2, corner, ...carried }.
// A site whose code is pasted again keeps its record and id (so its
// physico-chemical values and site field stay), with the pasted text as code.
export function applySimple(rec, state, { G, D, view, newId, corner, attrs = attrsOf(G, D, view), zeroed = null, extraKeys = [] }) {
  const multi = D.MULTI;
  // Existing sites, copied; in subgrouped configurations none is surveyed
  // for the view until the paste says so.
  const old = state.sites.map((s) => {
    const c = { ...s };
    if (multi) c.estados = { ...estadosOf(s), [view]: 'no_aplicable' };
    return c;
  });
  const reusable = new Map();
  for (const s of old) {
    const k = codeKey(s.code);
    if (multi || !reusable.has(k)) reusable.set(k, s);
  }

  const pasted = [];
  const byKey = new Map();
  const idOfCol = {};
  const colsOf = new Map();
  rec.sites.forEach((label, i) => {
    const k = codeKey(label);
    let site = byKey.get(k);
    if (!site) {
      site = reusable.get(k);
      if (site) site.code = label;
      else {
        site = { id: newId(), code: label, name: '', estado: 'relevado' };
        if (multi) site.estados = Object.fromEntries(D.SUBS.map((s) => [s.id, 'no_aplicable']));
      }
      if (multi) site.estados[view] = 'relevado';
      byKey.set(k, site);
      pasted.push(site);
    }
    idOfCol[rec.siteCols[i]] = site.id;
    if (!colsOf.has(site)) colsOf.set(site, []);
    colsOf.get(site).push(rec.siteCols[i]);
  });
  const sites = multi ? [...pasted, ...old.filter((s) => !pasted.includes(s) && hasRelevado(D, s))] : pasted;

  // Previous rows by name, to keep attribute values the paste did not bring.
  const prevRows = multi ? sheetRows(state, D, view) : state.species;
  const prevByKey = new Map();
  for (const sp of prevRows) {
    const k = codeKey(sp.name);
    if (!prevByKey.has(k)) prevByKey.set(k, sp);
  }

  const rows = rec.taxa.map((t) => {
    const counts = keyedRecord();
    for (const col in t.counts) {
      const id = idOfCol[col];
      const v = t.counts[col];
      if (id !== undefined && v > 0) counts[id] = (counts[id] || 0) + v;
    }
    const sp = { name: t.name, family: '', counts };
    if (multi) sp.clase = view;
    if (zeroed && t.zeroed) {
      const m = new Map();
      for (const [col, text] of Object.entries(t.zeroed)) if (idOfCol[col] !== undefined && !(idOfCol[col] in counts)) m.set(idOfCol[col], text);
      if (m.size) zeroed.set(sp, m);
    }
    const prev = prevByKey.size ? prevByKey.get(codeKey(t.name)) : undefined;
    for (const a of attrs) {
      const v = t.attrs && t.attrs[a.key];
      if (v) sp[a.key] = v;
      else if (prev && prev[a.key] && (multi || !isFamilyAttr(a) || !prev.famAuto)) sp[a.key] = prev[a.key];
    }
    return sp;
  });
  // With several subgroups the rows of the others stay.
  const species = multi ? [...state.species.filter((sp) => !prevRows.includes(sp)), ...rows] : rows;

  const out = { sites, species, unit: state.unit ?? G.units[0].id, example: false, formato: FORMATO };
  const c = corner !== undefined ? corner : state.corner;
  if (c !== undefined) out.corner = c;
  Object.assign(out, keepExtras(state, extraKeys));
  // The site factors: the pasted rows of levels for the pasted sites, the
  // stored levels of the sites that stay.
  const pastedFactors = (rec.factors || []).map((f) => ({
    name: f.name,
    levelOf: (site) => (colsOf.get(site) || []).map((j) => f.levels[j]).find((v) => v !== undefined),
  }));
  const factores = pasteFactors(storedFactors(state), pastedFactors, pasted, sites);
  if (factores.length) out.factores = factores;
  else delete out.factores;
  return out;
}

// «a», «b» y «c»
const quoted = (xs) => {
  const q = xs.map((x) => `«${x}»`);
  return q.length === 1 ? q[0] : `${q.slice(0, -1).join(', ')} y ${q.at(-1)}`;
};

// The message of a whole-table paste, with its warnings.
// opts: { G, D, view, attrs, lang } — attrs defaults to the view's attribute
// columns.
export function pasteMessage(rec, { G, D, view, attrs = attrsOf(G, D, view), lang = 'es' }) {
  let m = 'Tabla pegada';
  if (D.MULTI) m += ' en la tabla de ' + viewPlural(G, D, view);
  m += `: ${rec.taxa.length} ${G.taxPl || D.TAX_PL} y ${rec.sites.length} sitios`;
  for (const a of attrs) if (rec.attrCols[a.key] !== undefined) m += ', con la columna ' + a.label;
  const warn = [];
  if (rec.transposed) warn.push('la tabla traía los sitios en filas: se transpuso');
  if (rec.emptyFirst) warn.push(`la primera columna está vacía: los nombres son los de «${rec.nameHead}»`);
  const ranks = rec.ranks || [];
  if (ranks.length === 1) warn.push(`la columna ${quoted(ranks)} se dejó de lado (rango superior): los nombres son los de «${rec.nameHead}»`);
  else if (ranks.length > 1) warn.push(`las columnas ${quoted(ranks)} se dejaron de lado (rangos superiores): los nombres son los de «${rec.nameHead}»`);
  for (const f of rec.factors || []) {
    const n = new Set(Object.values(f.levels).map(codeKey)).size;
    warn.push(n === 1 ? `factor de sitios «${f.name}»: 1 nivel` : `factor de sitios «${f.name}»: ${n} niveles`);
  }
  if (rec.merged > 0) warn.push(`${rec.merged} nombres repetidos sumados`);
  if (rec.rankMerged === 1) warn.push(`1 fila sin nombre sumada bajo el de su rango: ${quoted(rec.rankNames)}`);
  else if (rec.rankMerged > 1) warn.push(`${rec.rankMerged} filas sin nombre sumadas bajo el de su rango: ${quoted(rec.rankNames)}`);
  if (rec.noName === 1) warn.push('1 fila sin nombre no se cargó');
  else if (rec.noName > 1) warn.push(`${rec.noName} filas sin nombre no se cargaron`);
  warn.push(...readingNotes({ zeroed: { texto: rec.badCells, negativo: rec.negatives }, thousands: rec.thousands, swapped: rec.swapped, lang }));
  const sk = rec.skipped;
  if (sk.length === 1) warn.push(`no se tomó la columna ${quoted(sk)} (no son sitios)`);
  else if (sk.length > 1) warn.push(`no se tomaron las columnas ${quoted(sk)} (no son sitios)`);
  return warn.length ? m + ' · ' + warn.join(' · ') : m;
}

// ---- transposing

// The table with rows and columns swapped: the sheet's sites become taxa
// (named by their codes) and its taxa become sites (coded by their names),
// through the same replacement as a paste (applySimple), so a taxon name
// that matches a site's code keeps that site. Attribute values and the
// corner go (they described the other way round). opts: { G, D, view, newId,
// extraKeys }.
// Gives { state, message } with a new state (the given one untouched), or
// { message } alone when the sheet is empty.
export function transposeTable(state, { G, D, view, newId, extraKeys = [] }) {
  const sites = sheetSites(state, D, view);
  const rows = sheetRows(state, D, view);
  if (rows.length === 0 && sites.length === 0) return { message: 'La tabla está vacía: no hay nada que transponer' };
  const taxa = [];
  const byKey = new Map();
  for (const site of sites) {
    const name = cleanName(site.code);
    const key = codeKey(name);
    let tx = key === '' ? null : byKey.get(key);
    if (!tx) {
      tx = { name, counts: {}, attrs: {} };
      if (key !== '') byKey.set(key, tx);
      taxa.push(tx);
    }
    rows.forEach((sp, i) => {
      const v = countOf(sp, site.id);
      if (v > 0) tx.counts[i] = (tx.counts[i] || 0) + v;
    });
  }
  const rec = { sites: rows.map((sp) => String(sp.name ?? '').trim()), siteCols: rows.map((_, i) => i), taxa };
  const next = applySimple(rec, state, { G, D, view, newId, corner: '', attrs: [], extraKeys });
  delete next.corner;
  return { state: next, message: `Tabla transpuesta: ${taxa.length} ${G.taxPl || D.TAX_PL} y ${new Set(rec.sites.map(codeKey)).size} sitios` };
}

// ---- normalisation at every redraw

// Puts the sites right, in place. Without subgroups every site is surveyed.
// With subgroups every subgroup of every site is "relevado" or
// "no_aplicable", and a site is merged into an earlier one of the same code
// unless both are surveyed for the same subgroup: the earlier site takes
// the later one's surveyed subgroups and, for the rows of those subgroups,
// its counts; the later site goes. Every row gets a counts record.
export function normalizeSimpleInPlace(state, D) {
  for (const sp of state.species) if (!isObj(sp.counts)) sp.counts = {};
  if (!D.MULTI) {
    for (const site of state.sites) site.estado = 'relevado';
    return state;
  }
  for (const site of state.sites) {
    const old = estadosOf(site);
    site.estados = Object.fromEntries(D.SUBS.map((s) => [s.id, old[s.id] === 'relevado' ? 'relevado' : 'no_aplicable']));
  }
  const ids = D.SUBS.map((s) => s.id);
  const subOf = (sp) => (ids.includes(sp.clase) ? sp.clase : ids[0]);
  const kept = [];
  for (const site of state.sites) {
    const k = codeKey(site.code);
    const into = kept.find((f) => codeKey(f.code) === k && !ids.some((g) => f.estados[g] === 'relevado' && site.estados[g] === 'relevado'));
    if (!into) {
      kept.push(site);
      continue;
    }
    const moved = ids.filter((g) => site.estados[g] === 'relevado');
    for (const g of moved) into.estados[g] = 'relevado';
    for (const sp of state.species) {
      if (!moved.includes(subOf(sp))) continue;
      if (sp.counts[site.id] !== undefined) sp.counts[into.id] = sp.counts[site.id];
      else delete sp.counts[into.id];
    }
    for (const sp of state.species) delete sp.counts[site.id];
  }
  state.sites = kept;
  return state;
}

// ---- writing cells

// Carriage returns and final line breaks removed, lines split at line
// breaks and cells at tabs (at semicolons when the text has no tab and some
// line has one, as a CSV of a Spanish spreadsheet); wide when some line has
// two or more cells.
export function splitBlock(text) {
  const t = String(text ?? '').replace(/\r/g, '').replace(/\n+$/, '');
  const lines = t.split('\n');
  const delim = !t.includes('\t') && lines.some((l) => l.includes(';')) ? ';' : '\t';
  const rows = lines.map((l) => l.split(delim));
  return { rows, wide: rows.some((r) => r.length >= 2) };
}

// Whether a paste over a number, name or header cell is left to the cell
// as ordinary typing: after one final line break is dropped, the text has
// neither a tab nor a line break.
export const pastesAsText = (text) => !/[\t\n]/.test(String(text ?? '').replace(/\r?\n$/, ''));

// Whether a block pasted at (row, col) replaces the whole table: at A1, wide
// and of two or more lines.
export const replacesTable = (block, row, col) => row === 0 && col === 0 && block.wide && block.rows.length >= 2;

// The same for a text, without splitting it (a whole table may hold
// hundreds of thousands of cells): splitBlock's lines and width, told by
// the line breaks and separators it holds.
export function textReplacesTable(text, row, col) {
  if (row !== 0 || col !== 0) return false;
  const t = String(text ?? '').replace(/\r/g, '').replace(/\n+$/, '');
  return t.includes('\n') && (t.includes('\t') || t.includes(';'));
}

// Typing that does nothing: a blank text in the ghost row or ghost column.
export const ghostBlank = (grid, row, col, text) =>
  String(text ?? '').trim() === '' && (row > grid.rows.length || col > grid.sites.length);

// A value typed where «+ taxón» meets «+ sitio» would make a taxon without
// a name at a site without a code: it is refused, with what to do instead.
export const ghostCorner = (grid, row, col) => row > grid.rows.length && col > grid.sites.length && row > 0 && col > 0;
export const ghostCornerMessage = (taxOne, ghostWord) =>
  `Un valor necesita su ${taxOne} y su sitio: escribe primero el nombre en «+ ${ghostWord}» y el código en «+ sitio».`;

// Writes one cell of the sheet at (row, col), in place: `state` and the
// working lists `grid` = { sites, rows } (the view's sites and taxa in
// display order; grid.sites[c - 1] is column c, grid.rows[r - 1] row r).
// A column beyond the last site appends sites with an empty code, a row
// beyond the last taxon appends rows with an empty name, both to state and
// to grid. A1 sets the corner, row 0 a site code, column 0 a taxon name,
// any other cell a count (zero or not a number removes it).
// opts: { D, view, newId, lang, decimal (default the language's) }.
// Gives { grew }, plus zeroed (readCell's) when the text counts as 0
// without being a zero, and grouped when it was read with thousands.
export function setGridCell(state, grid, row, col, text, { D, view, newId, lang = 'es', decimal = decimalOf(lang) }) {
  const t = String(text ?? '');
  let grew = false;
  state.formato = FORMATO;
  state.example = false;
  if (row === 0 && col === 0) {
    state.corner = t.trim();
    return { grew };
  }
  while (col > grid.sites.length) {
    const site = { id: newId(), code: '', name: '', estado: 'relevado' };
    if (D.MULTI) site.estados = viewEstados(D, view);
    state.sites.push(site);
    grid.sites.push(site);
    grew = true;
  }
  while (row > grid.rows.length) {
    const sp = { name: '', family: '', counts: {} };
    if (D.MULTI) sp.clase = view;
    state.species.push(sp);
    grid.rows.push(sp);
    grew = true;
  }
  if (row === 0) grid.sites[col - 1].code = t.trim();
  else if (col === 0) grid.rows[row - 1].name = cleanName(t);
  else {
    const sp = grid.rows[row - 1];
    const id = grid.sites[col - 1].id;
    if (!isObj(sp.counts)) sp.counts = {};
    const read = readCell(t, lang, decimal);
    if (read.value > 0) sp.counts[id] = read.value;
    else delete sp.counts[id];
    if (read.zeroed) return { grew, zeroed: read.zeroed };
    if (read.grouped) return { grew, grouped: true };
  }
  return { grew };
}

// The message's notes on how a paste's numbers were read.
//   zeroed   { negativo, texto }: cells that count as 0
//   thousands  the texts read with thousands separators when the paste
//            could not tell ("1.250" with no other decimal in sight)
//   swapped  the paste was read with the other decimal mark
export function readingNotes({ zeroed = {}, thousands = [], swapped = false, lang = 'es' }) {
  const out = [];
  const own = decimalOf(lang);
  if (swapped) out.push(own === ',' ? 'los puntos se leyeron como decimales' : 'las comas se leyeron como decimales');
  if (thousands.length) {
    const shown = thousands.slice(0, 5).map((t) => `«${t}»`).join(', ') + (thousands.length > 5 ? '…' : '');
    const mark = own === ',' ? 'el punto separa miles' : 'la coma separa miles';
    out.push(
      thousands.length === 1
        ? `1 valor leído con separador de miles (${mark}): ${shown}`
        : `${thousands.length} valores leídos con separador de miles (${mark}): ${shown}`,
    );
  }
  const tx = zeroed.texto || 0;
  const neg = zeroed.negativo || 0;
  if (tx === 1) out.push('1 celda no numérica tomada como 0');
  else if (tx > 1) out.push(`${tx} celdas no numéricas tomadas como 0`);
  if (neg === 1) out.push('1 valor negativo tomado como 0');
  else if (neg > 1) out.push(`${neg} valores negativos tomados como 0`);
  return out;
}

// A block (splitBlock) written cell by cell from (row, col), in place; every
// cell of the block counts. The block's numbers are read together
// (pasteReading). Gives {
//   cells    how many cells the block had
//   grew     whether sites or rows were added
//   changed  [{ r, c, zeroed? }] the cells written
//   message  "Se pegaron {n} celdas", with the reading's notes
//   revert() puts back what the block replaced and drops the sites and rows
//            it added (in state and grid)
// }
export function pasteBlock(state, grid, row, col, block, opts) {
  const { lang = 'es' } = opts;
  const numbers = [];
  block.rows.forEach((line, i) => line.forEach((cell, j) => { if (row + i > 0 && col + j > 0) numbers.push(cell); }));
  const { decimal, swapped } = pasteReading(numbers, lang);
  const width = Math.max(0, ...block.rows.map((line) => line.length));
  const area = { rows: range(row, row + block.rows.length - 1), cols: range(col, col + width - 1) };
  const edit = beginEdit(state, grid, area);
  const changed = [];
  const zeroed = {};
  const thousands = [];
  let cells = 0;
  let grew = false;
  block.rows.forEach((line, i) =>
    line.forEach((cell, j) => {
      const r = row + i;
      const c = col + j;
      const res = setGridCell(state, grid, r, c, cell, { ...opts, decimal });
      if (res.grew) grew = true;
      if (res.zeroed) zeroed[res.zeroed] = (zeroed[res.zeroed] || 0) + 1;
      if (res.grouped && !swapped) thousands.push(cell.trim());
      changed.push(res.zeroed ? { r, c, zeroed: cell.trim() } : { r, c });
      cells++;
    }),
  );
  const done = endEdit(edit, state, grid);
  // Thousands are named only when nothing in the paste tells the marks apart.
  const own = decimalOf(lang);
  const told = numbers.some((t) => t.includes(own));
  const notes = readingNotes({ zeroed, thousands: told ? [] : thousands, swapped, lang });
  const base = cells === 1 ? 'Se pegó 1 celda' : `Se pegaron ${cells} celdas`;
  // Back and forth on the state as it is then (by default the one pasted
  // into), with `grid` brought up to date in place.
  const revert = (st = state, g = grid) => done.undo(st, g, opts);
  const reapply = (st = state, g = grid) => done.redo(st, g, opts);
  return { cells, grew, changed, message: notes.length ? base + ' · ' + notes.join(' · ') : base, revert, reapply };
}

const range = (a, b) => Array.from({ length: Math.max(0, b - a + 1) }, (_, i) => a + i);
const ABSENT = Symbol('absent');
const FLAGS = ['corner', 'formato', 'example'];
const copyOf = (v) => JSON.parse(JSON.stringify(v));

// What a block of the sheet holds, by position in the sheet, so that it can
// be put back exactly (the order of every member kept): the corner and the
// format markers, the codes of its sites, the names and whole counts of its
// rows, and the sites and rows the block added at the end.
function regionOf(state, grid, area, base) {
  return {
    flags: FLAGS.map((k) => [k, Object.prototype.hasOwnProperty.call(state, k) ? state[k] : ABSENT]),
    codes: area.cols.filter((c) => c >= 1 && c <= base.cols).map((c) => [c, grid.sites[c - 1].code]),
    rows: area.rows
      .filter((r) => r >= 1 && r <= base.rows)
      .map((r) => [r, grid.rows[r - 1].name, isObj(grid.rows[r - 1].counts) ? { ...grid.rows[r - 1].counts } : undefined]),
    sites: copyOf(state.sites.slice(base.sites)),
    species: copyOf(state.species.slice(base.species)),
  };
}

function putRegion(snap, state, grid, base, { D, view }) {
  state.sites.splice(base.sites, Infinity, ...copyOf(snap.sites));
  state.species.splice(base.species, Infinity, ...copyOf(snap.species));
  const fresh = { sites: sheetSites(state, D, view), rows: sheetRows(state, D, view) };
  grid.sites.splice(0, Infinity, ...fresh.sites);
  grid.rows.splice(0, Infinity, ...fresh.rows);
  for (const [c, code] of snap.codes) grid.sites[c - 1].code = code;
  for (const [r, name, counts] of snap.rows) {
    const sp = grid.rows[r - 1];
    sp.name = name;
    if (counts === undefined) delete sp.counts;
    else sp.counts = { ...counts };
  }
  for (const [k, v] of snap.flags) {
    if (v === ABSENT) delete state[k];
    else state[k] = v;
  }
}

// An edit of a block of cells (typing in one cell, pasting a block) as a
// step that can be undone and redone: beginEdit before the first change,
// endEdit after the last. The step works by position, so it still applies
// after the state was put back from a copy.
//   area: { rows: [...], cols: [...] } the sheet coordinates touched
export function beginEdit(state, grid, area) {
  const base = { sites: state.sites.length, species: state.species.length, cols: grid.sites.length, rows: grid.rows.length };
  return { area, base, before: regionOf(state, grid, area, base) };
}
export function endEdit(edit, state, grid) {
  const after = regionOf(state, grid, edit.area, edit.base);
  return {
    undo: (st, g, opts) => putRegion(edit.before, st, g, edit.base, opts),
    redo: (st, g, opts) => putRegion(after, st, g, edit.base, opts),
    // Whether the edit left everything as it found it.
    same: JSON.stringify(regionView(edit.before)) === JSON.stringify(regionView(after)),
  };
}
const regionView = (snap) => ({ ...snap, flags: snap.flags.map(([k, v]) => [k, v === ABSENT ? '\u0000' : v]) });

export function pasteAttrCells(rows, attrs, text, r, a, each = () => {}) {
  const lines = String(text ?? '').replace(/\r/g, '').replace(/\n+$/, '').split('\n');
  let n = 0;
  lines.forEach((line, k) => {
    const sp = rows[r - 1 + k];
    if (!sp) return;
    line.split('\t').forEach((cell, j) => {
      const at = attrs[a + j];
      if (!at) return;
      const v = cell.trim();
      if (v) sp[at.key] = v;
      else delete sp[at.key];
      each(sp, at, v);
    });
    n++;
  });
  return { lines: n, message: `Se pegaron ${n} valores de ${attrs[a].label.toLowerCase()}` };
}

// Whether a clipboard text read through the button is a table to paste at
// A1: it holds a tab and a line break.
export const clipboardTable = (text) => /\t/.test(text) && /\n/.test(text);

// The message after choosing a measure: "Medida: " and its translated label
// with the part before "(" in lower case.
export function unitMessage(label) {
  const cut = label.indexOf('(');
  return 'Medida: ' + (cut < 0 ? label.toLowerCase() : label.slice(0, cut).toLowerCase() + label.slice(cut));
}

// ---- clearing, removing

// The emptied table. Gives { message } alone when there is nothing to
// clear, else { state, message } with a new state (the given one untouched).
// opts: { G, D, view, extraKeys }
export function clearTable(state, { G, D, view, extraKeys = [] }) {
  if (state.species.length === 0 && state.sites.length === 0) return { message: 'La tabla ya está vacía' };
  if (D.MULTI) {
    const pl = viewPlural(G, D, view);
    const rows = sheetRows(state, D, view);
    if (rows.length === 0 && sheetSites(state, D, view).length === 0) return { message: `La tabla de ${pl} ya está vacía` };
    const sites = state.sites
      .map((s) => ({ ...s, estados: { ...estadosOf(s), [view]: 'no_aplicable' } }))
      .filter((s) => hasRelevado(D, s));
    return {
      state: { ...state, sites, species: state.species.filter((sp) => !rows.includes(sp)), example: false, formato: FORMATO },
      message: `Se vació la tabla de ${pl}`,
    };
  }
  const next = { sites: [], species: [], unit: state.unit ?? G.units[0].id, example: false, formato: FORMATO };
  Object.assign(next, keepExtras(state, extraKeys.filter((k) => k !== 'fq')));
  const message = D.BIOTIC ? 'Se vació la tabla (las tablas de puntaje siguen cargadas)' : 'Se vació la tabla, con todas sus medidas';
  return { state: next, message };
}

// The state without the row `sp` (a record of state.species). Gives
// { state, message }; the given state is untouched.
export function removeRow(state, sp) {
  return {
    state: { ...state, species: state.species.filter((x) => x !== sp), example: false, formato: FORMATO },
    message: ('Se quitó la fila ' + String(sp.name ?? '').trim()).trim(),
  };
}

// The state without the column of `site` (a record of state.sites): its
// counts leave every row of the view; without subgroups the site goes, with
// subgroups it is no longer surveyed for the view and goes when no subgroup
// has it surveyed. Gives { state, message }; the given state is untouched.
// opts: { D, view }
export function removeColumn(state, site, { D, view }) {
  const rows = new Set(sheetRows(state, D, view));
  const species = state.species.map((sp) => {
    if (!rows.has(sp) || !isObj(sp.counts) || !(site.id in sp.counts)) return sp;
    const counts = { ...sp.counts };
    delete counts[site.id];
    return { ...sp, counts };
  });
  let sites;
  if (!D.MULTI) sites = state.sites.filter((s) => s.id !== site.id);
  else
    sites = state.sites
      .map((s) => (s.id === site.id ? { ...s, estados: { ...estadosOf(s), [view]: 'no_aplicable' } } : s))
      .filter((s) => s.id !== site.id || hasRelevado(D, s));
  const message = ('Se quitó la columna ' + String(site.code ?? '').trim()).trim() + (D.MULTI ? ' de esta tabla' : '');
  return { state: { ...state, sites, species, example: false, formato: FORMATO }, message };
}

// ---- totals

// A total as shown: no decimals when whole, one otherwise, in the
// language's number format; "0" when zero.
export function totalText(v, fmt) {
  if (!v) return '0';
  return fmt.fmt(v, Number.isInteger(v) ? 0 : 1);
}

// A row's total; its text is written when it is asked for (only the drawn
// rows' are).
const rowTotal = (sp, total, fmt) => ({
  sp,
  total,
  get text() {
    return totalText(total, fmt);
  },
});

// The sheet's totals. opts: { G, D, view, lang }.
// Gives {
//   rows:  [{ sp, total, text }]  one per row of the sheet: its sum over the
//          sheet's sites
//   sites: [{ site, S, N, textS, textN }]  one per site of the sheet: rows
//          present and their sum; S and N null, texts "NA", for a site
//          outside the analysis
//   total: { S, N, textS, textN }  rows present at some site of the
//          analysis and the sum of their values there
//   present  the rows of `total.S`, a Set
//   summary: "{t} taxones · {s} sitios en el análisis · en {unit plural}",
//          followed by " por {gear}" where the configuration lists gears
// }
// One pass over the cells: a table of 2000 taxa by 200 sites is 400 000.
export function totals(state, opts) {
  const steps = totalsSteps(state, opts);
  for (;;) {
    const s = steps.next();
    if (s.done) return s.value;
  }
}

// The same as steps that yield after every few rows.
export function* totalsSteps(state, { G, D, view, lang = 'es' }) {
  const fmt = makeFormat(lang);
  const v = makeViews({ G, D, state, view });
  const sites = sheetSites(state, D, view);
  const rows = v.viewSpecies();
  const active = v.activeSites();
  const inAnalysis = sites.map((s) => v.siteInAnalysis(s));
  const m = sites.length;
  const S = new Array(m).fill(0);
  const N = new Array(m).fill(0);
  const present = new Set();
  const ids = sites.map((s) => s.id);
  // Whether a row's subgroup has the site surveyed, by subgroup.
  const naBySub = new Map();
  const naOf = (sub) => {
    let na = naBySub.get(sub);
    if (!na) naBySub.set(sub, (na = sites.map((s) => v.estadoOf(s, sub) !== 'relevado')));
    return na;
  };
  const column = new Map(ids.map((id, j) => [id, j]));
  // Only a row's stored counts are visited (most cells of a big table are
  // empty); countOf decides what each is worth.
  const rowTotals = new Array(rows.length);
  for (let i = 0; i < rows.length; i++) {
    const sp = rows[i];
    const na = naOf(v.subOf(sp));
    let total = 0;
    let here = false;
    for (const id in sp.counts) {
      const j = column.get(id);
      if (j === undefined || na[j]) continue;
      const x = countOf(sp, id);
      if (x === 0) continue;
      total += x;
      S[j]++;
      N[j] += x;
      if (inAnalysis[j]) here = true;
    }
    if (here) present.add(sp);
    rowTotals[i] = rowTotal(sp, total, fmt);
    if (i % 64 === 63) yield;
  }
  const siteTotals = sites.map((site, j) =>
    inAnalysis[j] ? { site, S: S[j], N: N[j], textS: fmt.fmt(S[j], 0), textN: totalText(N[j], fmt) } : { site, S: null, N: null, textS: 'NA', textN: 'NA' },
  );
  let sum = 0;
  for (let j = 0; j < m; j++) if (inAnalysis[j]) sum += N[j];
  const gear = gearOf(state, D);
  const summary =
    `${rows.length} ${G.taxPl || D.TAX_PL} · ${active.length} sitios en el análisis · en ${unitPlural(G, state)}` +
    (gear ? ` por ${gear.toLowerCase()}` : '');
  return {
    rows: rowTotals,
    sites: siteTotals,
    total: { S: present.size, N: sum, textS: fmt.fmt(present.size, 0), textN: totalText(sum, fmt) },
    present,
    summary,
  };
}

// Brings totals (made by totals()) up to date after the cells `cells`
// ([{ r, c }] in grid coordinates) changed, in place, going over the changed
// rows and columns only. opts: { grid, views, fmt }.
// Gives { rows, cols } the rows and columns whose totals were redone, or
// null when the totals do not match the grid any more (count them again).
export function retotal(t, cells, { grid, views, fmt }) {
  const rowsDone = new Set();
  const colsDone = new Set();
  for (const { r, c } of cells) {
    if (r < 1 || c < 1 || r > grid.rows.length || c > grid.sites.length) continue;
    if (!t.rows[r - 1] || t.rows[r - 1].sp !== grid.rows[r - 1] || !t.sites[c - 1] || t.sites[c - 1].site !== grid.sites[c - 1]) return null;
    rowsDone.add(r);
    colsDone.add(c);
  }
  for (const r of rowsDone) {
    const sp = grid.rows[r - 1];
    let total = 0;
    let here = false;
    for (const site of grid.sites) {
      const x = views.cellVal(sp, site);
      total += x;
      if (x > 0 && views.siteInAnalysis(site)) here = true;
    }
    t.rows[r - 1] = rowTotal(sp, total, fmt);
    if (here) t.present.add(sp);
    else t.present.delete(sp);
  }
  for (const c of colsDone) {
    const site = grid.sites[c - 1];
    if (!views.siteInAnalysis(site)) continue;
    let S = 0;
    let N = 0;
    for (const sp of grid.rows) {
      const x = views.cellVal(sp, site);
      if (x > 0) S++;
      N += x;
    }
    t.sites[c - 1] = { site, S, N, textS: fmt.fmt(S, 0), textN: totalText(N, fmt) };
  }
  if (rowsDone.size) {
    let sum = 0;
    for (const s of t.sites) if (s.N !== null) sum += s.N;
    t.total = { S: t.present.size, N: sum, textS: fmt.fmt(t.present.size, 0), textN: totalText(sum, fmt) };
  }
  return { rows: [...rowsDone], cols: [...colsDone] };
}
