// The interface language and the number formats that go with it.

import { writeNumber } from './numeric.js';

export { LANGS, chooseLang } from './lang.js';
export const LOCALES = { es: 'es-AR', en: 'en-US', pt: 'pt-BR' };

const isMissing = (v) => v === null || v === undefined || v === '' || !Number.isFinite(Number(v));

// A number rounded to d decimals (0 to 20) as plain text: digits, a point and
// exactly d decimals, a minus sign only when the result is not zero, never
// an exponent or grouping. The rounding is of the number as it is written
// (its shortest decimal text, which is what a person typed or a reader
// gave), half away from zero: 2.675 is 2.68 and −2.5 is −3, although the
// binary numbers nearest to them lie a hair below 2.675 and above −2.5.
export function roundText(v, d) {
  const x = Number(v);
  const plain = writeNumber(Math.abs(x), '.');
  const dot = plain.indexOf('.');
  const whole = dot < 0 ? plain : plain.slice(0, dot);
  const frac = dot < 0 ? '' : plain.slice(dot + 1);
  let digits = whole + frac.slice(0, d).padEnd(d, '0');
  if (frac.charCodeAt(d) >= 53) {
    // Add one at the last digit kept, carrying to the left.
    let i = digits.length - 1;
    while (i >= 0 && digits[i] === '9') i--;
    digits = (i < 0 ? '1' : digits.slice(0, i) + String(Number(digits[i]) + 1)) + '0'.repeat(digits.length - 1 - i);
  }
  const int = digits.slice(0, digits.length - d).replace(/^0+(?=\d)/, '') || '0';
  const out = d > 0 ? int + '.' + digits.slice(digits.length - d) : int;
  return x < 0 && /[1-9]/.test(digits) ? '-' + out : out;
}

// A number for a spreadsheet (every copy of a table): rounded to d decimals
// as roundText rounds, with the decimal mark dec and no thousands
// separators; with trim, trailing zeros (and a bare decimal mark) are
// dropped. An empty cell when there is no number.
export function copyNum(v, d = 0, { dec = ',', trim = false } = {}) {
  if (isMissing(v)) return '';
  let s = roundText(v, d);
  if (trim && d > 0) s = s.replace(/\.?0+$/, '');
  return dec === '.' ? s : s.replace('.', dec);
}

// Number formatting for one language.
export function makeFormat(lang) {
  const locale = LOCALES[lang] || LOCALES.es;
  const cache = new Map();
  const formatter = (d) => {
    let f = cache.get(d);
    if (!f) {
      f = new Intl.NumberFormat(locale, { minimumFractionDigits: d, maximumFractionDigits: d });
      cache.set(d, f);
    }
    return f;
  };
  const noMinusZero = (out) => (out === '-0' || /^-0[.,]0*$/.test(out) ? out.slice(1) : out);
  return {
    lang,
    locale,
    decimal: lang === 'en' ? '.' : ',',
    // A number for people: exactly d decimals in the language's locale, "—"
    // when there is no number. The locale's formatter rounds the number's
    // shortest decimal text half away from zero, as roundText does, so a
    // number reads as its copy (the tests hold the two together).
    fmt(v, d = 0) {
      if (isMissing(v)) return '—';
      return noMinusZero(formatter(d).format(Number(v)));
    },
    // A number for a spreadsheet with the language's decimal mark: see copyNum.
    copyNum(v, d = 0, { trim = false } = {}) {
      return copyNum(v, d, { dec: lang === 'en' ? '.' : ',', trim });
    },
    // English only: "0,5–1,2" written in the page source becomes "0.5–1.2".
    dec(s) {
      return lang === 'en' ? String(s).replace(/(\d),(?=\d)/g, '$1.') : String(s);
    },
    // A number to read or edit: its shortest text with the language's decimal mark.
    decOut(x) {
      const s = String(x);
      return lang === 'en' ? s : s.replace('.', ',');
    },
  };
}
