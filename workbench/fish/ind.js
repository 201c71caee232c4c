// The fish rows of tab 5 without their page: the columns, reading each
// stored row (site, species key, length, weight, sex, anomaly) with a cache,
// the species list, the sizes at maturity and the edits of the grid.
//
// Interpreted row (never stored), one per stored row that has a species
// text, a known site, a valid length or a valid weight, in order:
//   { i, siteText, site, key, name, inTable, L, Lcm, W, sex, anom }
//     i        index of the stored row
//     site     the table site whose code, or else name, matches; or null
//     key      the species key ('' without a species text)
//     name     the table's name for that key, else the typed text collapsed
//     L, W     numbers above 0 (L in the entered unit) or null; Lcm in cm
//     sex      '' | 'M' | 'H' | 'J' | '?'
//     anom     true when the text names an anomaly
import { ictioStore, IND_KEYS } from './store.js';
import { siteFinder, speciesKey, cleanText, positiveNum, ownGet, ownSet, ownDelete, measureValue, MEASURES } from './common.js';
import { decimalOf } from '../frame/numeric.js';

export const IND_COLS = [
  { key: 'sitio', caption: 'Sitio' },
  { key: 'especie', caption: 'Especie' },
  { key: 'L', caption: 'Longitud' },
  { key: 'W', caption: 'Peso (g)' },
  { key: 'sexo', caption: 'Sexo' },
  { key: 'anom', caption: 'Anomalías' },
];
export const GRID_CAP = 400;
export const moreRowsLine = (n) =>
  `… y ${n} filas más (se usan todas en los cálculos; para editarlas, corrige el Excel y vuelve a cargarlo)`;

// ---- readings

const MALE = /^(m|macho|male|♂)/u;
const FEMALE = /^(h|f|hembra|female|♀)/u;
const YOUNG = /^(j|juv|i|ind|inm)/u;

// The sex of a typed text: '' when empty, 'M', 'H', 'J', or '?' when not
// recognised.
export function sexOf(text) {
  const t = String(text ?? '').trim().toLowerCase();
  if (t === '') return '';
  if (MALE.test(t)) return 'M';
  if (FEMALE.test(t)) return 'H';
  if (YOUNG.test(t)) return 'J';
  return '?';
}

const NO_ANOMALY = new Set([
  'no', 'n', '0', '-', '—', 'ninguna', 'ninguno', 'sin', 's/d', 'na', 'n/a', 'sana', 'sano', 'normal', 'none', 'nil',
  'healthy', 'nao', 'não', 'nenhuma', 'nenhum', 'sem', 'saudavel', 'saudável',
]);

// Whether a typed text names an anomaly: any text except the empty one and
// the words that say "none".
export function anomOf(text) {
  const t = String(text ?? '').trim().toLowerCase();
  return t !== '' && !NO_ANOMALY.has(t);
}

// ---- interpretation

// Reads every stored row. sites: every site of the table; species: the taxa
// in view; lu: the length unit.
export function interpretRows(rows, { sites, species, lu = 'mm', lang = 'es' }) {
  const find = siteFinder(sites);
  const tableName = new Map();
  for (const sp of species) {
    const name = cleanText(sp.name);
    const k = speciesKey(name);
    if (k !== '' && !tableName.has(k)) tableName.set(k, name);
  }
  const div = lu === 'mm' ? 10 : 1;
  // Fish rows repeat their texts (a site, a species, a sex), so each
  // distinct text is read once per call; lengths and weights are mostly
  // distinct and are read each time.
  const siteOf = memo((t) => (t === '' ? null : find(t)));
  const speciesOf = memo((t) => {
    const typed = cleanText(t);
    const key = speciesKey(typed);
    const inTable = key !== '' && tableName.has(key);
    return { key, name: inTable ? tableName.get(key) : typed, inTable };
  });
  const sexMemo = memo(sexOf);
  const anomMemo = memo(anomOf);
  const out = [];
  for (let i = 0; i < rows.length; i++) {
    const r = rows[i];
    const siteText = String(r.sitio ?? '').trim();
    const site = siteOf(siteText);
    const sp = speciesOf(String(r.especie ?? ''));
    const L = positiveNum(r.L, lang);
    const W = positiveNum(r.W, lang);
    if (sp.key === '' && !site && L === null && W === null) continue;
    out.push({
      i, siteText, site, key: sp.key, name: sp.name, inTable: sp.inTable,
      L, Lcm: L === null ? null : L / div, W, sex: sexMemo(r.sexo), anom: anomMemo(r.anom),
    });
  }
  return out;
}

// A function of one text remembered for the texts it was asked for.
function memo(fn) {
  const m = new Map();
  return (t) => {
    let v = m.get(t);
    if (v === undefined && !m.has(t)) {
      v = fn(t);
      m.set(t, v);
    }
    return v;
  };
}

// The texts whose change makes the interpreted rows stale.
function fingerprint(sites, species) {
  let s = '';
  for (const x of sites) s += x.code + '\u0001' + x.name + '\u0002';
  s += '\u0003';
  for (const sp of species) s += sp.name + '\u0002';
  return s;
}

// Each edit of a row through this module counts here; a cache compares it.
let edits = 0;
export const markEdited = () => {
  edits++;
};

// A cache of interpreted rows: get(ind, opts) reads the rows again only
// when the row list was replaced, a row was edited (markEdited), lu or the
// language changed, or the codes and names of the sites or the names of the
// taxa changed.
export function makeRowCache() {
  let last = null;
  return {
    get(ind, { sites, species, lang = 'es' }) {
      const fp = fingerprint(sites, species);
      if (last && last.rows === ind.rows && last.edits === edits && last.lu === ind.lu && last.lang === lang && last.fp === fp) {
        return last.out;
      }
      const out = interpretRows(ind.rows, { sites, species, lu: ind.lu, lang });
      last = { rows: ind.rows, edits, lu: ind.lu, lang, fp, out };
      return out;
    },
    clear() {
      last = null;
    },
  };
}

// ---- species

// The species of the rows: [{ key, name, n, inTable }], most rows first,
// ties in order of first appearance.
export function speciesList(irows) {
  const by = new Map();
  for (const r of irows) {
    if (r.key === '') continue;
    let e = by.get(r.key);
    if (!e) {
      e = { key: r.key, name: r.name, n: 0, inTable: r.inTable, first: by.size };
      by.set(r.key, e);
    }
    e.n++;
  }
  return [...by.values()].sort((a, b) => b.n - a.n || a.first - b.first).map(({ first, ...e }) => e);
}

// The rows of each species key, as a Map key → [interpreted row].
export function rowsBySpecies(irows) {
  const by = new Map();
  for (const r of irows) {
    if (r.key === '') continue;
    let list = by.get(r.key);
    if (!list) by.set(r.key, (list = []));
    list.push(r);
  }
  return by;
}

// The chip of the sheet: "{n} peces · {k} con longitud · {m} con peso",
// or "sin individuos".
export function sheetChip(nStored, irows) {
  if (nStored === 0) return 'sin individuos';
  const k = irows.filter((r) => r.L !== null).length;
  const m = irows.filter((r) => r.W !== null).length;
  return `${nStored} ${nStored === 1 ? 'pez' : 'peces'} · ${k} con longitud · ${m} con peso`;
}

// The footer warnings of the sheet, joined by " · " ('' when none).
export function sheetWarnings(irows) {
  const out = [];
  const unmatched = irows.filter((r) => r.siteText !== '' && !r.site);
  if (unmatched.length > 0) {
    const texts = [...new Set(unmatched.map((r) => r.siteText))];
    const list = texts.slice(0, 4).join(', ') + (texts.length > 4 ? '…' : '');
    out.push(`${unmatched.length} filas con un sitio que no está en la tabla de la pestaña 1 (${list}): entran en la relación longitud–peso, no en los resultados por sitio`);
  }
  const foreign = speciesList(irows).filter((s) => !s.inTable).map((s) => s.name);
  if (foreign.length > 0) {
    const list = foreign.slice(0, 5).join(', ') + (foreign.length > 5 ? '…' : '');
    out.push(`especies que no están en la tabla de la pestaña 1: ${list} (se analizan igual; revisa la escritura)`);
  }
  return out.join(' · ');
}

// ---- sizes at maturity (keyed by species key, own members only)

export function maturityOf(state, key) {
  const v = ownGet(ictioStore(state).ind.madurez, key);
  return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : null;
}

// Stores the typed size for the species when it reads as a number above 0,
// else removes it. Gives the stored number or null.
export function setMaturity(state, key, text, lang = 'es') {
  const m = ictioStore(state).ind.madurez;
  const v = positiveNum(String(text ?? ''), lang);
  if (v === null) ownDelete(m, key);
  else ownSet(m, key, v);
  return v;
}

// Percentage of lengths strictly below the size at maturity.
export function belowMaturity(lengths, size) {
  if (!(size > 0) || lengths.length === 0) return null;
  let k = 0;
  for (const x of lengths) if (x < size) k++;
  return (100 * k) / lengths.length;
}

// ---- editing the grid

const emptyRow = () => ({ sitio: '', especie: '', L: '', W: '', sexo: '', anom: '' });

// Writes a field of row r (appending a row when r is the row count): the
// trimmed text, or for a length or weight the number it reads in the
// language `lang` (measureValue). Gives whether a row was appended.
export function setIndCell(state, r, key, text, lang = 'es') {
  const { rows } = ictioStore(state).ind;
  if (!IND_KEYS.includes(key) || !Number.isInteger(r) || r < 0 || r > rows.length) return false;
  const appended = r === rows.length;
  if (appended) rows.push(emptyRow());
  // A length or weight is kept as the number it reads in this language.
  rows[r][key] = MEASURES.includes(key) ? measureValue(text, decimalOf(lang), true) : String(text ?? '').trim();
  markEdited();
  return appended;
}

export function removeIndRow(state, r) {
  const { rows } = ictioStore(state).ind;
  if (r >= 0 && r < rows.length) rows.splice(r, 1);
  markEdited();
}

export function clearIndRows(state) {
  ictioStore(state).ind.rows = [];
  markEdited();
}

export const newIndRow = emptyRow;
