// Text helpers of the workbook writer: XML escaping, cell references and the
// numbers written into cells.

export const XML_DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

// Characters XML 1.0 does not allow, or that readers refuse: the C0 controls
// except tab, line feed and carriage return, and the non-characters U+FFFE
// and U+FFFF. Lone surrogates are left to the UTF-8 encoder, which writes
// them as U+FFFD.
// eslint-disable-next-line no-control-regex -- these are the characters XML refuses
const BAD = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;
const ENT = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

// Text without the characters XML cannot carry.
export const xmlClean = (text) => String(text ?? '').replace(BAD, '');

// Text safe inside XML content and double-quoted attributes.
export const XE = (text) => xmlClean(text).replace(/[&<>"]/g, (c) => ENT[c]);

// Column letters of a 0-based column: 0 → A, 25 → Z, 26 → AA (bijective base 26).
export function colName(col) {
  let n = Math.floor(col) + 1;
  if (!(n >= 1)) throw new RangeError(`bad column: ${col}`);
  let s = '';
  while (n > 0) {
    const r = (n - 1) % 26;
    s = String.fromCharCode(65 + r) + s;
    n = (n - 1 - r) / 26;
  }
  return s;
}

// A1 reference of a 0-based row and column.
export const cref = (row, col) => colName(col) + (row + 1);

// The characters a cell holds at most.
export const CELL_MAX = 32767;

// Text cut to `max` UTF-16 units, its last one an ellipsis when it was
// longer; a surrogate pair is never split.
export function cutText(s, max) {
  if (s.length <= max) return s;
  let end = max - 1;
  const c = s.charCodeAt(end - 1);
  if (c >= 0xd800 && c <= 0xdbff) end--;
  return s.slice(0, end) + '…';
}

// The shortest decimal text that reads back as the same number.
// (JavaScript's own conversion; "1e+21" is a valid xsd:double.)
export const numText = (v) => (Object.is(v, -0) ? '0' : String(v));
