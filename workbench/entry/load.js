// What the load dialog does with a chosen file, without the dialog: which
// kind of file it is, the workbook's sheets or the text file's lines, the
// most probable sheet for a target, a sheet as tab-separated text, and the
// dialog's texts. Nothing here touches the document.
//
// Arguments that recur:
//   lang   the interface language, 'es' | 'en' | 'pt'
//   hint   a target's sheet hint: words one of which a sheet's name
//          contains when it is the target's sheet (FQ_HINT, SCORE_HINT);
//          none for the taxa table
import { decimalOf, writeNumber } from '../frame/numeric.js';
import { LoadError, readXlsx } from './xlsx.js';
import { csvToTsv, decodeText, textProblem } from './textfile.js';

export { LoadError, BAD_ZIP, BAD_METHOD, BAD_XML, HAS_DTD, PART_TOO_BIG, BOOK_TOO_BIG, readXlsx, unzipEntries } from './xlsx.js';
export { csvToTsv, decodeText, textProblem, guessUtf16, NOT_TEXT, NO_TABLE } from './textfile.js';

// ---- texts

export const NO_SHEETS = 'el archivo no tiene hojas';
// What the dialog says of a failure that is none of the reader's own.
export const UNEXPECTED = 'algo en él no se pudo interpretar';
export const TABLE_TOO_BIG = 'la tabla ocupa más de 64 MB como texto, más de lo que Aquor puede guardar: divídela en partes más pequeñas';
export const OLD_XLS = 'los archivos .xls antiguos no se pueden leer: en Excel usa «Guardar como» → Libro de Excel (.xlsx)';
export const EMPTY_BOX = 'Elige un archivo o pega una tabla.';
// The dialog's error line for a file that could not be read.
export const readFailure = (reason) => 'No se pudo leer el archivo: ' + reason;
export const emptySheet = (name) => `La hoja «${name}» está vacía.`;

// The explanation of the taxa table's dialog: in subgrouped
// configurations the table it goes to (`plural`), and the attribute
// columns a table may bring beside the taxon (`labels`).
export function mainLoadText({ plural = '', labels = [] } = {}) {
  let t = 'La tabla que cargues reemplaza la actual. Primera fila: los sitios. Primera columna: taxones. La celda A1 puede tener cualquier cosa o estar vacía.';
  if (plural) t += ` Se carga en la tabla de ${plural}.`;
  if (labels.length) t += ` Si trae columnas «${labels.join('» o «')}» junto al taxón, se toman también.`;
  return t;
}
// The physico-chemical table's, with the configured variables' names.
export const fqLoadText = (names) =>
  `Los fisicoquímicos que cargues reemplazan los actuales. Primera fila: las variables (${names}, en cualquier orden). Primera columna: los sitios, con el mismo nombre que en la tabla de la pestaña 1.`;

// Sheet hints of the targets that have one.
export const FQ_HINT = ['fisico', 'fq', 'quimic', 'agua'];
export const SCORE_HINT = ['puntaj', 'pontua', 'score', 'escore', 'bmwp', 'abi', 'famil'];

// ---- cells and rows

// Lower case without accents ("Físico-químicos" → "fisico-quimicos").
export const fold = (s) => String(s ?? '').normalize('NFD').replace(/\p{M}+/gu, '').toLowerCase();

// A cell as it goes into the text: a number in the language's decimal form
// with plain digits (never an exponent, never grouped), so the sheet's
// number reading gives back exactly the cell's number; a text with its runs
// of tabs and line breaks as one blank, trimmed.
export function cellText(v, lang = 'es') {
  if (typeof v === 'number') return writeNumber(v, decimalOf(lang));
  const s = String(v ?? '');
  return (/[\t\r\n]/.test(s) ? s.replace(/[\t\r\n]+/g, ' ') : s).trim();
}

// Above this many cells the rows are not padded to a common width (a
// stray value far from the table would otherwise make a text of many
// millions of tabs); the lines are the same table to every reader.
const PAD_LIMIT = 4e6;

// A sheet's rows as tab-separated text. Empty rows at the start and the
// end are dropped (those in between stay as empty lines); the width is the
// furthest last non-empty cell; leading columns empty in every row are
// dropped; rows are padded to the width, cells joined by tabs, rows by
// line breaks.
export function rowsToTsv(rows, lang = 'es') {
  const lines = [];
  let first = -1;
  let last = -1;
  let lead = Infinity;
  let width = 0;
  for (let i = 0; i < rows.length; i++) {
    const row = rows[i] || [];
    const cells = [];
    let end = 0;
    let start = -1;
    for (let j = 0; j < row.length; j++) {
      const t = cellText(row[j], lang);
      cells.push(t);
      if (t !== '') {
        end = j + 1;
        if (start < 0) start = j;
      }
    }
    cells.length = end;
    lines.push(cells);
    if (end > 0) {
      if (first < 0) first = i;
      last = i;
      lead = Math.min(lead, start);
      width = Math.max(width, end);
    }
  }
  if (first < 0) return '';
  const kept = lines.slice(first, last + 1);
  const pad = kept.length * (width - lead) <= PAD_LIMIT;
  const out = new Array(kept.length);
  for (let i = 0; i < kept.length; i++) {
    const cells = kept[i].slice(lead);
    if (pad) while (cells.length < width - lead) cells.push('');
    out[i] = cells.join('\t');
  }
  return out.join('\n');
}

// ---- the most probable sheet

const filled = (v) => (typeof v === 'number' ? Number.isFinite(v) : cellText(v) !== '');

// Whether a sheet's name holds one of the hint's words (compared in lower
// case without accents).
export function nameMatches(name, hint) {
  if (!hint || hint.length === 0) return false;
  const n = fold(name);
  return hint.some((w) => n.includes(fold(w)));
}

// A row's first non-empty cell is a label when it is text holding a
// letter: a taxon, a site, a family, a variable's name. A number, a date
// serial or a written date or time ("15/03/2024 10:30") is none: a data
// logger's lines start with their time.
const LETTER = /\p{L}/u;
const isLabel = (v) => typeof v === 'string' && LETTER.test(v);

// What a sheet's rows hold for its score: the useful rows (more than one
// non-empty cell), those of them that start with a label, and the most
// non-empty cells of a useful row.
function usefulRows(sheet) {
  let useful = 0;
  let labelled = 0;
  let widest = 0;
  for (const row of sheet.rows) {
    let k = 0;
    let lead;
    for (const v of row || []) {
      if (!filled(v)) continue;
      if (k === 0) lead = v;
      k++;
    }
    if (k > 1) {
      useful++;
      if (isLabel(lead)) labelled++;
      if (k > widest) widest = k;
    }
  }
  return { useful, labelled, width: Math.min(20, widest) };
}

const HINT_BONUS = 1e6;

// A sheet's score for a target: its useful rows that start with a label
// times the most non-empty cells of a useful row, capped at 20, when it has
// more than one such row, else 0; plus 1,000,000 when its name matches the
// target's hint (the rows' part is kept below that, so a matching name
// always wins). Every table the dialog loads has a label in each line (the
// taxon, the site, the family): a logger's thousands of lines of times and
// readings, beside the table, count for nothing.
export function sheetScore(sheet, hint) {
  return scoreOf(usefulRows(sheet), sheet.name, hint);
}
function scoreOf({ labelled, width }, name, hint) {
  const base = labelled > 1 ? Math.min(labelled * width, HINT_BONUS - 1) : 0;
  return base + (nameMatches(name, hint) ? HINT_BONUS : 0);
}

// The index of the sheet to show first: the highest score; among equal
// scores the one with more useful rows (of any start) times its width,
// then the first one; -1 without sheets.
export function bestSheet(sheets, hint) {
  let best = -1;
  let top = -Infinity;
  let second = -Infinity;
  sheets.forEach((s, i) => {
    const counts = usefulRows(s);
    const score = scoreOf(counts, s.name, hint);
    const plain = counts.useful > 1 ? counts.useful * counts.width : 0;
    if (score > top || (score === top && plain > second)) {
      top = score;
      second = plain;
      best = i;
    }
  });
  return best;
}

// What showing a sheet puts in the box: { text } or, for a sheet with
// nothing in it, { text: '', error } with the message for the error line.
export function sheetText(sheet, lang = 'es') {
  const text = rowsToTsv(sheet.rows, lang);
  return text === '' ? { text, error: emptySheet(sheet.name) } : { text };
}

// ---- a chosen file

// How a file is read, from its name: 'xls' (refused), 'text' or 'xlsx'.
export function fileKind(name) {
  const n = String(name ?? '').toLowerCase();
  if (n.endsWith('.xls')) return 'xls';
  if (/\.(csv|txt|tsv)$/.test(n)) return 'text';
  return 'xlsx';
}

// A chosen file read for the dialog.
//   name   the file's name; bytes its content
//   opts   { lang, hint, inflate, DOMParser }
// Gives { text } for a text file, or { sheets, pick, text, error? } for a
// workbook: its sheets, the index of the most probable one and that
// sheet's text (with the empty-sheet message when it has nothing). Throws
// a LoadError whose reason goes after "No se pudo leer el archivo: ", also
// for a text file that is no table (textProblem) and, with opts.maxText,
// for one whose table would surely be longer than that many characters
// (TABLE_TOO_BIG, told before the table is made).
export async function readTableFile(name, bytes, opts = {}) {
  const { lang = 'es', hint, maxText = Infinity } = opts;
  const kind = fileKind(name);
  if (kind === 'xls') throw new LoadError(OLD_XLS);
  if (kind === 'text') {
    const text = decodeText(bytes);
    const problem = textProblem(text);
    if (problem) throw new LoadError(problem);
    if (text.length > maxText && shortestTable(text) > maxText) throw new LoadError(TABLE_TOO_BIG);
    return { text: csvToTsv(text, lang) };
  }
  const sheets = await readXlsx(bytes, opts);
  if (sheets.length === 0) throw new LoadError(NO_SHEETS);
  const pick = bestSheet(sheets, hint);
  return { sheets, pick, ...sheetText(sheets[pick], lang) };
}

// The fewest characters the tab-separated table of a delimited text can
// have: csvToTsv keeps every character but carriage returns, quotes, a
// leading byte-order mark and the blanks it trims around numbers (every
// blank is counted out here).
function shortestTable(text) {
  let dropped = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 13 || c === 34 || c === 32 || c === 0xfeff) dropped++;
  }
  return text.length - dropped;
}

// ---- the box

// The most lines the box shows. A text box lays out all of its text each
// time it is drawn (a second or more for the 20,000 lines of a large
// sheet), and no one reads that many lines there: the box shows the first
// ones, and the others are kept and loaded as they were read, after the
// box's lines.
export const BOX_LINES = 1000;
// …and the most characters of whole lines (at least one line): the lines
// of a wide table are long, and a box of 1000 of them (half a million
// characters for 200 sites) takes the page the better part of a second to
// lay out.
export const BOX_CHARS = 1 << 16;
export const moreLines = (shown, more) =>
  `Se muestran las primeras ${shown} líneas; las otras ${more} se cargan tal como se leyeron del archivo.`;

// A text as the box shows it: { shown, rest: null } when it has at most
// `max` lines and `chars` characters, else { shown: its first lines, as
// many as both allow (one at least), rest: the lines after them, more: how
// many those are }.
export function boxSplit(text, max = BOX_LINES, chars = BOX_CHARS) {
  const t = String(text ?? '');
  let at = -1;
  for (let k = 0; k < max; k++) {
    const next = t.indexOf('\n', at + 1);
    if (next < 0) {
      if (t.length <= chars || k === 0) return { shown: t, rest: null, more: 0 };
      break;
    }
    if (next > chars && k > 0) break;
    at = next;
  }
  const rest = t.slice(at + 1);
  if (rest === '') return { shown: t, rest: null, more: 0 };
  let more = 1;
  for (let i = rest.indexOf('\n'); i >= 0 && i < rest.length - 1; i = rest.indexOf('\n', i + 1)) more++;
  return { shown: t.slice(0, at), rest, more };
}

// The box's text as the load button hands it on: without carriage
// returns; null when blank (the dialog then shows EMPTY_BOX).
export function boxText(text) {
  const t = String(text ?? '').replace(/\r/g, '');
  return /\S/.test(t) ? t : null;
}
