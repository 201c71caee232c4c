// The fish record of the state, state.ictio, made well-formed on every
// access. The repair changes the record in place and never marks the state
// changed: it is stored with the next save.
//
//   state.ictio = {
//     esf:    { values: { siteId: effort number | 'text that is no number' },
//               unidad?: 'effort unit' }
//     ind:    { rows: [{ sitio, especie, L, W, sexo, anom }], lu: 'mm'|'cm',
//               (texts; L and W numbers, or texts that are no number)
//               lt: 'LT'|'LS'|'LF', madurez: { speciesKey: number } }
//     rasgos: { speciesKey: { origen?, tol?, gremio?, hab? } }
//     ibi:    { metrics: { id: { on?, t5?, t3? } }, cortes: [c0, c1, c2, c3] }
//   }
import { numText, MEASURES, measureValue, measuresReading } from './common.js';

export const IND_KEYS = ['sitio', 'especie', 'L', 'W', 'sexo', 'anom'];
export const LEN_UNITS = ['mm', 'cm'];
export const LEN_KINDS = ['LT', 'LS', 'LF'];
export const DEFAULT_CORTES = [90, 75, 60, 45];

const isRec = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A stored field as text: texts kept, numbers written so that they read
// back as the same number, anything else empty.
function fieldText(v) {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return numText(v);
  return '';
}

// Whether a field holds what it may: a text, or for L and W a finite number.
const fieldOk = (k, v) => typeof v === 'string' || (MEASURES.includes(k) && typeof v === 'number' && Number.isFinite(v));

// A stored field as it may be held: L and W keep a finite number.
const fieldOf = (k, v) => (MEASURES.includes(k) && typeof v === 'number' && Number.isFinite(v) ? v : fieldText(v));

// A fish row made a record of six fields (other members kept). A list is
// read by position; anything else that is not a record becomes an empty row.
function fishRow(r) {
  if (isRec(r)) {
    for (const k of IND_KEYS) if (!fieldOk(k, r[k])) r[k] = fieldOf(k, r[k]);
    return r;
  }
  const out = {};
  IND_KEYS.forEach((k, i) => {
    const v = Array.isArray(r) ? fieldOf(k, r[i]) : '';
    out[k] = typeof v === 'string' ? v.trim() : v;
  });
  return out;
}

// The row lists already made six texts per row, with their length then.
// The record is read many times per drawing (once per site and more), and
// rows change only through this feature's edits, which write texts, or by
// a new list (a loaded file, an undo); a list of another length is checked
// again.
const CHECKED = new WeakMap();

const fourNumbers = (c) => Array.isArray(c) && c.length === 4 && c.every((x) => typeof x === 'number' && Number.isFinite(x));

// The repaired fish record of the state.
export function ictioStore(state) {
  if (!isRec(state.ictio)) state.ictio = {};
  const ic = state.ictio;

  if (!isRec(ic.esf)) ic.esf = {};
  if (!isRec(ic.esf.values)) ic.esf.values = {};
  if (ic.esf.unidad !== undefined && typeof ic.esf.unidad !== 'string') {
    if (typeof ic.esf.unidad === 'number' && Number.isFinite(ic.esf.unidad)) ic.esf.unidad = String(ic.esf.unidad);
    else delete ic.esf.unidad;
  }

  if (!isRec(ic.ind)) ic.ind = {};
  const ind = ic.ind;
  if (!Array.isArray(ind.rows)) ind.rows = [];
  if (CHECKED.get(ind.rows) !== ind.rows.length) {
    for (let i = 0; i < ind.rows.length; i++) {
      const r = ind.rows[i];
      if (!isRec(r) || IND_KEYS.some((k) => !fieldOk(k, r[k]))) ind.rows[i] = fishRow(r);
    }
    CHECKED.set(ind.rows, ind.rows.length);
  }
  if (!LEN_UNITS.includes(ind.lu)) ind.lu = 'mm';
  if (!LEN_KINDS.includes(ind.lt)) ind.lt = 'LT';
  if (!isRec(ind.madurez)) ind.madurez = {};

  if (!isRec(ic.rasgos)) ic.rasgos = {};

  if (!isRec(ic.ibi)) ic.ibi = {};
  if (!isRec(ic.ibi.metrics)) ic.ibi.metrics = {};
  if (!fourNumbers(ic.ibi.cortes)) ic.ibi.cortes = DEFAULT_CORTES.slice();
  return ic;
}

// ---- lengths and weights written as text by earlier editions

// The start-up conversion of the lengths, weights and efforts an earlier
// edition stored as typed ("2.125" typed in English read 2125 once the page was in
// Spanish): every one that is a number alone becomes that number, their
// marks read together in the language the page opens in (measuresReading),
// in place. Gives how many became numbers and how the marks were read:
// { n, decimal }, n = 0 when there was none (nothing changes then).
export function measuresToNumbers(state, lang = 'es') {
  const ic = state && isRec(state.ictio) ? state.ictio : null;
  const rows = ic && isRec(ic.ind) && Array.isArray(ic.ind.rows) ? ic.ind.rows.filter(isRec) : [];
  // The efforts by site are read with them: one more column of the same file.
  const efforts = ic && isRec(ic.esf) && isRec(ic.esf.values) ? ic.esf.values : {};
  const effortRows = Object.values(efforts).map((v) => ({ L: v }));
  const { decimal } = measuresReading([...rows, ...effortRows], lang);
  let n = 0;
  for (const r of rows)
    for (const k of MEASURES) {
      if (typeof r[k] !== 'string') continue;
      const v = measureValue(r[k], decimal);
      if (typeof v === 'number') {
        r[k] = v;
        n++;
      }
    }
  for (const [site, t] of Object.entries(efforts)) {
    if (typeof t !== 'string') continue;
    const v = measureValue(t, decimal);
    if (typeof v === 'number') {
      Object.defineProperty(efforts, site, { value: v, writable: true, enumerable: true, configurable: true });
      n++;
    }
  }
  return { n, decimal };
}

// The notice of that conversion; {0} names where the file as it was is kept.
export const measuresNotice = (decimal) =>
  decimal === '.'
    ? 'Las longitudes, los pesos y el esfuerzo de los peces se guardan ahora como números, para que no cambien al cambiar de idioma; los que estaban escritos se leyeron con punto decimal. El archivo como estaba quedó copiado en {0}.'
    : 'Las longitudes, los pesos y el esfuerzo de los peces se guardan ahora como números, para que no cambien al cambiar de idioma; los que estaban escritos se leyeron con coma decimal. El archivo como estaba quedó copiado en {0}.';
