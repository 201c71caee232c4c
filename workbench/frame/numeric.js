// Numbers: how typed and pasted text is read as a number, and which values
// count as numbers in the analyses. Small functions, nothing else.

// Whether a value counts as a number: a finite number, and nothing else.
// Text is never a number here; it is read once, where it is typed or
// pasted, through readNumber.
export const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

// The decimal mark a language reads: a point in English, a comma otherwise.
export const decimalOf = (lang) => (lang === 'en' ? '.' : ',');

// The leading number of a text without blanks, for each decimal mark: a
// sign, then
//   a number in thousands groups of the other mark (1–3 digits, the first
//   not 0, then groups of the grouping mark and 3 digits, then optionally
//   the decimal mark and digits) that no further digit, point or comma
//   follows;
//   or digits with an optional decimal part introduced by a point or a
//   comma (a mark that does not group three digits is a decimal mark);
//   or a decimal part alone (",5", ".5");
// then an optional exponent ("1,5E+03").
const LEAD = {
  ',': /^([+-]?)(?:([1-9]\d{0,2}(?:\.\d{3})+(?:,\d+)?)(?![\d.,])|(\d+(?:[.,]\d+)?|[.,]\d+))(e[+-]?\d+)?/i,
  '.': /^([+-]?)(?:([1-9]\d{0,2}(?:,\d{3})+(?:\.\d+)?)(?![\d.,])|(\d+(?:[.,]\d+)?|[.,]\d+))(e[+-]?\d+)?/i,
};

// The reading of a text as a number, or null when it does not begin with
// one. White space is dropped first and the minus sign U+2212 is a minus;
// whatever follows the number (a unit, "%") is ignored.
//   decimal  the decimal mark of the reading, "," or "." (decimalOf(lang));
//            the other mark groups thousands.
// Gives { value, grouped } where grouped tells that the grouping mark was
// read as a thousands separator ("1.250" read as 1250 with a comma decimal
// mark).
export function scanNumber(text, decimal = ',') {
  const s = String(text ?? '').replace(/\s+/g, '').replace(/\u2212/g, '-');
  const m = (LEAD[decimal] || LEAD[',']).exec(s);
  if (!m) return null;
  const [, sign, groupedBody, plainBody, exp = ''] = m;
  const body = groupedBody !== undefined ? groupedBody.split(decimal === '.' ? ',' : '.').join('') : plainBody;
  const value = Number(sign + body.replace(',', '.') + exp);
  if (!Number.isFinite(value)) return null;
  return { value: value === 0 ? 0 : value, grouped: groupedBody !== undefined };
}

// A text as a number, or null: scanNumber's value.
export function readNumber(text, decimal = ',') {
  const r = scanNumber(text, decimal);
  return r ? r.value : null;
}

// How the numbers of one paste are read. The language's decimal mark is a
// comma in Spanish and Portuguese (the point groups thousands) and a point
// in English (the comma groups thousands). A paste shows that its grouping
// mark is meant as a decimal mark when some number has it followed by other
// than three digits ("1.5", "0.75" in Spanish) or after the other mark
// ("1,234.5" in Spanish), and no number has the language's decimal mark
// used as one ("0,5", "1.234,5" in Spanish); then every mark of the paste is
// read the other way.
//   texts   the number cells of the paste
// Gives { decimal, swapped }: the decimal mark to read the paste with, and
// whether it is not the language's.
export function pasteReading(texts, lang = 'es') {
  const own = decimalOf(lang);
  const other = own === ',' ? '.' : ',';
  let evidence = false;
  for (const raw of texts) {
    const t = String(raw ?? '').replace(/\s+/g, '');
    if (!/^[+\-\u2212]?[.,]?\d/.test(t)) continue;
    const hasOwn = t.includes(own);
    const hasOther = t.includes(other);
    if (hasOwn && (!hasOther || t.lastIndexOf(own) > t.lastIndexOf(other))) return { decimal: own, swapped: false };
    if (hasOther && (hasOwn || groupsNot3(t, other))) evidence = true;
  }
  return evidence ? { decimal: other, swapped: true } : { decimal: own, swapped: false };
}

// Whether some `mark` in the leading number of t is followed by other than
// exactly three digits.
function groupsNot3(t, mark) {
  const lead = /^[+\-\u2212]?[\d.,]+/.exec(t)[0];
  const parts = lead.split(mark).slice(1);
  return parts.some((p) => !/^\d{3}(?!\d)/.test(p));
}

// A text that is a number alone (no unit, no mark of "below").
export const ONLY_NUMBER = /^[+\-\u2212]?[\d.,]+(?:e[+-]?\d+)?$/i;
// A number still being typed ("2,", "1e").
const UNFINISHED = /[.,e+\-\u2212]$/i;

// A typed or pasted value as it is stored where numbers must keep their
// meaning in every language: a number when the text is a number alone, read
// with the decimal mark `decimal`; any other text trimmed as it is (''
// for nothing, "s/d", "<5", "12 mm"). A number stays a number. With
// `typing`, a text that ends in a mark stays text until its number is
// complete.
export function numberOrText(v, decimal = ',', typing = false) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : '';
  const t = String(v ?? '').trim();
  if (!ONLY_NUMBER.test(t) || (typing && UNFINISHED.test(t))) return t;
  const n = readNumber(t, decimal);
  return n === null ? t : n;
}

// Arithmetic mean of the finite numbers among xs (null, undefined, NaN and
// texts are left out, in order); null when there is none.
export function mean(xs) {
  let sum = 0;
  let k = 0;
  for (const v of xs) {
    if (isNum(v)) {
      sum += v;
      k++;
    }
  }
  return k ? sum / k : null;
}

// Pearson's r over the pairs where both values are finite numbers; null with
// fewer than three pairs or when either series does not vary. Whether a
// series varies is read from its values, so that rounding in the mean cannot
// turn a constant series into a tiny variance.
export function pearson(x, y) {
  const n = Math.min(x.length, y.length);
  let k = 0;
  let sa = 0;
  let sb = 0;
  let a0 = NaN;
  let b0 = NaN;
  let va = false;
  let vb = false;
  for (let i = 0; i < n; i++) {
    const a = x[i];
    const b = y[i];
    if (isNum(a) && isNum(b)) {
      if (k === 0) {
        a0 = a;
        b0 = b;
      } else {
        if (a !== a0) va = true;
        if (b !== b0) vb = true;
      }
      k++;
      sa += a;
      sb += b;
    }
  }
  if (k < 3 || !va || !vb) return null;
  const ma = sa / k;
  const mb = sb / k;
  let sab = 0;
  let saa = 0;
  let sbb = 0;
  for (let i = 0; i < n; i++) {
    const a = x[i];
    const b = y[i];
    if (isNum(a) && isNum(b)) {
      const da = a - ma;
      const db = b - mb;
      sab += da * db;
      saa += da * da;
      sbb += db * db;
    }
  }
  if (!(saa > 0) || !(sbb > 0)) return null;
  const r = sab / Math.sqrt(saa * sbb);
  return r > 1 ? 1 : r < -1 ? -1 : r;
}

// A number as text that every reader above gives back exactly: its shortest
// round-trip digits, never an exponent ("1.5e-7" becomes "0.00000015",
// 1e21 a 1 and 21 zeros), with `decimal` as the decimal mark. Grouping is
// never written, so no reading can take the decimal mark for a thousands
// separator ("12,345" reads 12.345 in Spanish, "12.345" in English).
export function writeNumber(x, decimal = ',') {
  if (!Number.isFinite(x)) return '';
  if (x === 0) return '0';
  let s = String(x);
  const m = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(s);
  if (m) {
    const [, sign, first, rest = '', e] = m;
    const digits = first + rest;
    const point = 1 + Number(e); // digits before the decimal mark
    if (point <= 0) s = sign + '0.' + '0'.repeat(-point) + digits;
    else if (point >= digits.length) s = sign + digits + '0'.repeat(point - digits.length);
    else s = sign + digits.slice(0, point) + '.' + digits.slice(point);
  }
  return decimal === '.' ? s : s.replace('.', decimal);
}
