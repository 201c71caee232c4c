// Delimited text files (.csv, .txt, .tsv) for the load dialog: the bytes
// as text, and the text as tab-separated lines. Nothing here touches the
// document.
import { decimalOf } from '../frame/numeric.js';

// ---- bytes to text

// How many bytes from the start the UTF-16 guess looks at.
const GUESS_BYTES = 65536;

// UTF-16 without a byte-order mark, guessed from its zero bytes: a table's
// text is mostly Latin letters, digits and separators, each a code unit
// whose high byte is zero. Gives 'utf-16le' when at least a third of the
// odd bytes of the first 64 KiB are zero and almost none of the even ones
// (at most one in twenty), 'utf-16be' for the mirror case, else null.
// Text in UTF-8 or windows-1252 has no zero bytes at all.
export function guessUtf16(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const n = Math.min(b.length, GUESS_BYTES) & ~1;
  if (n < 2) return null;
  let even = 0;
  let odd = 0;
  for (let i = 0; i < n; i += 2) {
    if (b[i] === 0) even++;
    if (b[i + 1] === 0) odd++;
  }
  const pairs = n / 2;
  if (odd * 3 >= pairs && even * 20 <= pairs) return 'utf-16le';
  if (even * 3 >= pairs && odd * 20 <= pairs) return 'utf-16be';
  return null;
}

// A file's text. A byte-order mark decides (UTF-8, UTF-16LE as Excel's
// "Texto Unicode" writes, UTF-16BE) and is dropped; without one, UTF-16 is
// recognised by its zero bytes (guessUtf16); else the bytes are read as
// UTF-8 when they are valid UTF-8, else as windows-1252 (what Excel writes
// as plain CSV on a Spanish Windows).
export function decodeText(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf) return new TextDecoder('utf-8').decode(b.subarray(3));
  if (b[0] === 0xff && b[1] === 0xfe) return new TextDecoder('utf-16le').decode(b.subarray(2));
  if (b[0] === 0xfe && b[1] === 0xff) return new TextDecoder('utf-16be').decode(b.subarray(2));
  const wide = guessUtf16(b);
  if (wide) return new TextDecoder(wide).decode(b);
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(b);
  } catch {
    return windows1252(b);
  }
}

// windows-1252 by table: Latin-1 except 0x80–0x9F (node's decoder of that
// name reads those as control characters).
const CP1252_HIGH =
  '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';
function windows1252(b) {
  const parts = [];
  const CHUNK = 8192;
  for (let at = 0; at < b.length; at += CHUNK) {
    const codes = Array.from(b.subarray(at, at + CHUNK), (x) => (x >= 0x80 && x < 0xa0 ? CP1252_HIGH.charCodeAt(x - 0x80) : x));
    parts.push(String.fromCharCode.apply(null, codes));
  }
  return parts.join('');
}

// ---- text that is no table

export const NOT_TEXT = 'no es un archivo de texto (tiene caracteres nulos o de control): si es una planilla, guárdala como .xlsx o como CSV';
export const NO_TABLE = 'no tiene forma de tabla: ninguna línea separa sus celdas con tabuladores, punto y coma o comas';

// How many of the first lines with something in them are looked at for a
// separator.
const STRUCTURE_LINES = 1000;
// Control characters other than tab, line feed, carriage return and form
// feed: none of them is typed in a table.
// eslint-disable-next-line no-control-regex -- finding them is the point
const CONTROL = /[\u0001-\u0008\u000b\u000e-\u001f\u007f]/g;

// Why a decoded text is not a table, or null when it may be one:
//   NOT_TEXT  it holds a NUL (binary data, or UTF-16 read as something
//             else), or more than one control character in a thousand
//             (at least one) among its characters;
//   NO_TABLE  none of its first 1,000 non-blank lines holds a tab, a ";" or
//             a "," (every table the dialog loads has at least two columns).
export function textProblem(text) {
  const s = String(text ?? '');
  if (s.includes('\0')) return NOT_TEXT;
  let controls = 0;
  CONTROL.lastIndex = 0;
  while (CONTROL.exec(s) !== null) {
    controls++;
    if (controls * 1000 > s.length) return NOT_TEXT;
  }
  let seen = 0;
  let pos = 0;
  while (pos < s.length && seen < STRUCTURE_LINES) {
    let eol = s.indexOf('\n', pos);
    if (eol < 0) eol = s.length;
    const line = s.slice(pos, eol);
    if (/\S/.test(line)) {
      if (/[\t;,]/.test(line)) return null;
      seen++;
    }
    pos = eol + 1;
  }
  return seen === 0 ? null : NO_TABLE;
}

// ---- delimited text to tab-separated text

const QUOTE = 34;
const NL = 10;

// The delimiter, decided on the first non-blank line, outside quoted parts
// (a quoted part opened on that line may carry it over the line break): a
// tab if it has one, else ";" if it has one, else ",".
export function detectDelimiter(s) {
  const first = s.search(/\S/);
  if (first < 0) return ',';
  const start = s.lastIndexOf('\n', first) + 1;
  let quoted = false;
  let semi = false;
  for (let i = start; i < s.length; i++) {
    const c = s[i];
    if (c === '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c === '\n') break;
    else if (c === '\t') return '\t';
    else if (c === ';') semi = true;
  }
  return semi ? ';' : ',';
}

// A cell of a comma-separated file that is a decimal number written with a
// point: an optional minus sign, digits, a point and digits, blanks around.
const POINT_DECIMAL = /^\s*-?\d+\.\d+\s*$/;
// The first closing quote at or after a position, inside a quoted part: a
// run of an odd number of quotes (two quotes stand for one).
const CLOSING = /(?<!")"(?:"")*(?!")/g;

// A delimited text as tab-separated text.
//   lang  the interface language: with the comma delimiter, a decimal
//         number written with a point is handed on in the language's own
//         decimal form, so the sheet reads the same number in every
//         language.
// Carriage returns and a leading byte-order mark are dropped. In each line
// a double quote opens a quoted part anywhere in a cell; inside it two
// quotes stand for one and a single one closes it; the delimiter outside
// quoted parts separates cells. A quoted part opened at the start of a
// cell runs over line breaks (a multi-line cell) when a closing quote
// follows somewhere in the text; each break becomes a blank. Otherwise a
// quoted part ends with its line. Tabs inside cells become blanks.
export function csvToTsv(text, lang = 'es') {
  let s = String(text ?? '');
  if (s.charCodeAt(0) === 0xfeff) s = s.slice(1);
  if (s.includes('\r')) s = s.replace(/\r/g, '');
  const rd = csvReader(s, lang);
  const out = [];
  const n = s.length;
  let pos = 0;
  while (pos <= n) {
    let eol = s.indexOf('\n', pos);
    if (eol < 0) eol = n;
    const line = s.slice(pos, eol);
    if (!line.includes('"')) {
      // No quotes: the common case.
      out.push(plainLine(rd, line));
      pos = eol + 1;
      continue;
    }
    const q = quotedLine(rd, pos);
    out.push(q.text);
    pos = q.end + 1;
  }
  return out.join('\n');
}

// How the text's cells are read: its delimiter, how a cell is handed on,
// and where closing quotes still follow.
function csvReader(s, lang) {
  const delim = detectDelimiter(s);
  const comma = decimalOf(lang) === ',';
  const fixNumber = delim === ',';
  // A point decimal is handed on trimmed, with the language's decimal mark:
  // the same digits, so every reader gives back the same number.
  const point = (cell) => (comma ? cell.trim().replace('.', ',') : cell.trim());
  const clean = (cell) => {
    if (delim !== '\t' && cell.includes('\t')) cell = cell.replace(/\t/g, ' ');
    if (fixNumber && cell.includes('.') && POINT_DECIMAL.test(cell)) return point(cell);
    return cell;
  };
  // Where no closing quote follows any more (closing quotes are searched
  // at most once past this point).
  let noCloseFrom = Infinity;
  const closesLater = (from) => {
    if (from >= noCloseFrom) return false;
    CLOSING.lastIndex = from;
    if (CLOSING.test(s)) return true;
    noCloseFrom = from;
    return false;
  };
  return { s, n: s.length, delim, dcode: delim.charCodeAt(0), fixNumber, point, clean, closesLater };
}

// A line without quotes as tab-separated text.
function plainLine({ delim, fixNumber, point }, line) {
  let l = delim !== '\t' && line.includes('\t') ? line.replace(/\t/g, ' ') : line;
  if (fixNumber && l.includes('.')) {
    const cells = l.split(delim);
    for (let j = 0; j < cells.length; j++) {
      const c = cells[j];
      if (c.includes('.') && POINT_DECIMAL.test(c)) cells[j] = point(c);
    }
    return cells.join('\t');
  }
  return delim !== '\t' ? l.replaceAll(delim, '\t') : l;
}

// Where a run of text from j ends: at the first of the codes a, b or c, or
// at the end.
function runEnd(s, j, n, a, b, c) {
  while (j < n) {
    const d = s.charCodeAt(j);
    if (d === a || d === b || d === c) break;
    j++;
  }
  return j;
}

// A line with quotes from `pos`, which may run on over the following lines:
// { text, end } with end the line break (or the end of the text) that
// closes it.
function quotedLine(rd, pos) {
  const { s, n, dcode } = rd;
  const cells = [];
  let cell = '';
  let cellStart = pos;
  let quoted = false;
  let multi = false; // the quoted part opened at the start of its cell
  let i = pos;
  for (;;) {
    if (i >= n || (s.charCodeAt(i) === NL && !(quoted && multi && rd.closesLater(i + 1)))) break;
    const c = s.charCodeAt(i);
    if (quoted && c === QUOTE && s.charCodeAt(i + 1) === QUOTE) {
      cell += '"';
      i += 2;
    } else if (quoted && c === QUOTE) {
      quoted = false;
      i++;
    } else if (quoted && c === NL) {
      cell += ' ';
      i++;
    } else if (quoted) {
      // Quoted text up to the next quote or line break.
      const j = runEnd(s, i + 1, n, QUOTE, NL, NL);
      cell += s.slice(i, j);
      i = j;
    } else if (c === QUOTE) {
      quoted = true;
      multi = i === cellStart;
      i++;
    } else if (c === dcode) {
      cells.push(rd.clean(cell));
      cell = '';
      cellStart = ++i;
    } else {
      // Plain text up to the next quote, delimiter or line break.
      const j = runEnd(s, i + 1, n, QUOTE, dcode, NL);
      cell += s.slice(i, j);
      i = j;
    }
  }
  cells.push(rd.clean(cell));
  return { text: cells.join('\t'), end: i };
}
