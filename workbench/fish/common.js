// What the fish modules share: the species key, how site texts are
// compared, reading a typed number, maps keyed by text that only ever use
// their own members, and short lists for messages.
import { decimalOf, readNumber, pasteReading, numberOrText, ONLY_NUMBER } from '../frame/numeric.js';

// ---- keys

// How site codes and names are compared: trimmed, lower case, runs of white
// space as one blank.
export const siteKey = (s) => String(s ?? '').trim().toLowerCase().replace(/\s+/g, ' ');

// A typed name as shown: trimmed, runs of white space as one blank.
export const cleanText = (s) => String(s ?? '').trim().replace(/\s+/g, ' ');

// The species key: accents dropped (canonical decomposition, combining marks
// removed), lower case, white space collapsed, one final period dropped,
// trimmed. It keys the fish rows, the sizes at maturity and the traits.
// Asked for once per fish row, so the last few thousand are kept.
const MEMO_CAP = 20000;
const memo = new Map();
export function speciesKey(text) {
  const s = text === null || text === undefined ? '' : String(text);
  let k = memo.get(s);
  if (k !== undefined) return k;
  k = s.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().replace(/\s+/g, ' ').trim();
  if (k.endsWith('.')) k = k.slice(0, -1).trim();
  if (memo.size >= MEMO_CAP) memo.clear();
  memo.set(s, k);
  return k;
}

// Whether a site has a code or a name (the sites that get a row in the
// per-site tables).
const hasText = (v) => String(v ?? '').trim() !== '';
export const isShown = (site) => hasText(site.code) || hasText(site.name);

// A finder of table sites by a typed text: codes first, then names that no
// code already has. Gives (text) → site or null.
export function siteFinder(sites) {
  const by = new Map();
  for (const s of sites) {
    const k = siteKey(s.code);
    if (k !== '' && !by.has(k)) by.set(k, s);
  }
  for (const s of sites) {
    const k = siteKey(s.name);
    if (k !== '' && !by.has(k)) by.set(k, s);
  }
  return (text) => by.get(siteKey(text)) || null;
}

// ---- numbers

// Texts that mean "no data", and censored values (below or above a limit).
const NO_DATA = new Set(['s/d', 'sd', 'nd', 'n/d', 'na', '-', '—']);
const CENSORED = /^[<>≤≥]/u;

// A typed text as a number, or null: blanks, censored values ("<5"), "no
// data" marks and texts that do not begin with a number give null; anything
// else is read by the shared reader with the language's decimal mark (a unit
// glued behind is ignored). A stored number is taken as it is.
// Digits with an optional decimal part after the language's mark: most
// typed lengths, weights and efforts, read without the general reader (which
// gives the same number for them).
const PLAIN = { ',': /^\d+(?:,\d+)?$/, '.': /^\d+(?:\.\d+)?$/ };
export function fishNum(v, lang = 'es') {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v !== 'string') return null;
  const t = v.trim();
  if (t === '') return null;
  const dec = decimalOf(lang);
  if (PLAIN[dec].test(t)) return Number(dec === ',' ? t.replace(',', '.') : t);
  if (CENSORED.test(t) || NO_DATA.has(t.toLowerCase())) return null;
  return readNumber(t, dec);
}

// ---- lengths and weights as stored

// The members of a fish row that hold numbers.
export const MEASURES = ['L', 'W'];

// A length or weight as it is stored (the frame's numberOrText): a number
// when the text is a number alone, so that it keeps its meaning in every
// language; any other text as it is.
export const measureValue = numberOrText;

// How the lengths and weights of one paste, load or stored file are read:
// their marks together (pasteReading), so "2.5" beside "2.125" reads the
// points as decimal marks in Spanish too. Gives { decimal, swapped }.
export function measuresReading(rows, lang = 'es') {
  const texts = [];
  for (const r of rows)
    for (const k of MEASURES) {
      const t = r && typeof r[k] === 'string' ? r[k].trim() : '';
      if (ONLY_NUMBER.test(t) && (t.includes('.') || t.includes(','))) texts.push(t);
    }
  return pasteReading(texts, lang);
}

// The number when it is greater than 0, else null.
export function positiveNum(v, lang = 'es') {
  const n = fishNum(v, lang);
  return n !== null && n > 0 ? n : null;
}

// A number as text that reads back as the same number in every language:
// one to three digits, a point and exactly three decimals would read as
// thousands with a comma decimal mark, so such a text gets a trailing zero.
export function numText(n) {
  const s = String(n);
  return /^-?\d{1,3}\.\d{3}$/.test(s) ? s + '0' : s;
}


// ---- maps keyed by pasted or typed text

const hasOwn = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

// The value of the map's own member k, or undefined: inherited members
// ("__proto__", "constructor") are never read.
export const ownGet = (map, k) => (map && typeof map === 'object' && hasOwn(map, k) ? map[k] : undefined);

// Sets the map's own member k, also when k is "__proto__" (a plain
// assignment would change the map's prototype instead).
export function ownSet(map, k, v) {
  Object.defineProperty(map, k, { value: v, writable: true, enumerable: true, configurable: true });
}

export function ownDelete(map, k) {
  if (hasOwn(map, k)) delete map[k];
}

// ---- messages

// The first n items joined by sep, then "…" when there are more.
export function firstOf(items, n, sep = ', ') {
  return items.slice(0, n).join(sep) + (items.length > n ? '…' : '');
}

// Splits pasted text into lines of trimmed cells: carriage returns removed,
// trailing line breaks dropped, lines with only empty cells dropped.
export function pastedLines(text) {
  const s = String(text ?? '').replace(/\r/g, '').replace(/\n+$/, '');
  if (s === '') return [];
  return s
    .split('\n')
    .map((l) => l.split('\t').map((c) => c.trim()))
    .filter((cells) => cells.some((c) => c !== ''));
}
