// Sampling effort and CPUE without their page: reading the effort typed
// per site, the CPUE of each site and of each species at each site, the
// effort pasted as a block, the texts of the card and the CPUE variable of
// the correlation tab.
//
// Most functions take the table as the analyses see it:
//   tbl = { state, sites, active, species, cellVal, unit, ictio, lang }
//     state    the workbench state
//     sites    every site of the table, in table order
//     active   the sites in the analysis, in table order
//     species  the taxa in view
//     cellVal  (sp, site) → the cell value (0 for empty or not surveyed)
//     unit     the measure id: 'individuos' | 'cpue' | 'biomasa'
//     ictio    whether the configuration has the fish workbench on
//     lang     'es' | 'en' | 'pt'
import { ictioStore } from './store.js';
import { isShown, positiveNum, siteFinder, ownGet, ownSet, ownDelete } from './common.js';
import { decimalOf, numberOrText, pasteReading, writeNumber, ONLY_NUMBER } from '../frame/numeric.js';

export const EFFORT_UNIT_SUGGESTIONS = [
  'horas-red', 'noches-red', 'm² de red', 'm de arrastre', 'minutos de pesca eléctrica',
  'segundos de pesca eléctrica', 'lances de atarraya', 'trampas-noche', 'horas-persona',
];
export const TXT_INVALID = 'No es un número mayor que cero';
export const TXT_NO_SITES = 'Primero carga la tabla de especies: los sitios salen de ahí.';
export const TXT_FOOT_NONE =
  'Escribe el esfuerzo de cada sitio o pega una columna de valores. Si el esfuerzo fue distinto entre sitios, la CPUE es la forma de compararlos.';
export const TXT_WHERE_CPUE = 'La CPUE por sitio queda disponible en las pestañas 2 y 4 y en el Excel.';
export const footSome = (k, n) =>
  `CPUE calculada en ${k} de ${n} sitios. Dividir por el esfuerzo no cambia Shannon, Simpson ni Pielou (son proporciones dentro del sitio): cambia la comparación de abundancias entre sitios, Margalef y Bray-Curtis.`;
export const msgPasted = (n) => `Se pegaron ${n} valores de esfuerzo`;
export const MSG_CLEARED = 'Se vació el esfuerzo';

// ---- the stored effort

// A stored effort as the card shows it ('' for none): a number with the
// decimal mark `dec`, a text as it is.
function storedText(v, dec = ',') {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return writeNumber(v, dec);
  return '';
}

// The effort of a site as the card shows it, or ''.
export const effortText = (state, siteId, dec = ',') => storedText(ownGet(ictioStore(state).esf.values, siteId), dec);

// The site's effort: the stored text read as a number when it is greater
// than 0, else null.
export const effortOf = (state, siteId, lang = 'es') => positiveNum(ownGet(ictioStore(state).esf.values, siteId), lang);

// Whether a typed effort is marked: not empty and no number above 0.
export const effortInvalid = (text, lang = 'es') => String(text ?? '').trim() !== '' && positiveNum(String(text), lang) === null;

// Stores the site's effort: the number the text reads with `decimal` (the
// language's mark unless given) when it is a number alone, so that it means
// the same in every language, else the trimmed text; an empty text removes
// the entry. With `typing`, a number not yet complete ("2,") stays text.
export function setEffort(state, siteId, text, { lang = 'es', typing = false, decimal = decimalOf(lang) } = {}) {
  const { values } = ictioStore(state).esf;
  const v = numberOrText(text, decimal, typing);
  if (v === '') ownDelete(values, siteId);
  else ownSet(values, siteId, v);
}

// The effort unit as stored ('' when none), and storing it trimmed.
export function effortUnit(state) {
  const u = ictioStore(state).esf.unidad;
  return typeof u === 'string' ? u.trim() : '';
}
export function setEffortUnit(state, text) {
  ictioStore(state).esf.unidad = String(text ?? '').trim();
}

// "Vaciar esfuerzo": no values, the same unit.
export function clearEffort(state) {
  const esf = ictioStore(state).esf;
  state.ictio.esf = esf.unidad === undefined ? { values: {} } : { values: {}, unidad: esf.unidad };
}

// ---- what applies

// Effort is used when the fish workbench is on and the table does not hold
// CPUE already.
export const effortApplies = (tbl) => tbl.ictio === true && tbl.unit !== 'cpue';

// Some site of the table (in the analysis or not) has an effort.
export function anyEffort(tbl) {
  if (!effortApplies(tbl)) return false;
  return tbl.sites.some((s) => effortOf(tbl.state, s.id, tbl.lang) !== null);
}

// The rows of the card: the sites in the analysis with a code or a name.
export const effortSites = (active) => active.filter(isShown);

// N of a site: the sum of the cell values of the taxa in view.
export function siteN(site, species, cellVal) {
  let n = 0;
  for (const sp of species) n += cellVal(sp, site);
  return n;
}

// N of every given site in one pass over the stored counts (the cells that
// hold nothing are 0 anyway): a Map site id → N. Equal to siteN for each.
export function siteTotals(sites, species, cellVal) {
  const at = new Map();
  for (const s of sites) at.set(s.id, s);
  const out = new Map();
  for (const s of sites) out.set(s.id, 0);
  for (const sp of species) {
    const counts = sp.counts;
    if (!counts || typeof counts !== 'object') continue;
    for (const id in counts) {
      const site = at.get(id);
      if (site !== undefined) out.set(id, out.get(id) + cellVal(sp, site));
    }
  }
  return out;
}

// ---- CPUE

// Decimals of a CPUE on screen: 1 from 100, 2 from 10, else 3.
export const cpueDecimals = (v) => (v >= 100 ? 1 : v >= 10 ? 2 : 3);
// Decimals of N on screen: 1 when it has a fraction, else none.
export const nDecimals = (v) => (Number.isInteger(v) ? 0 : 1);

// The card's rows: [{ site, text, invalid, effort, N, cpue }] for the
// effort sites, with k the sites that have an effort.
export function effortRows(tbl) {
  const sites = effortSites(tbl.active);
  const totals = siteTotals(sites, tbl.species, tbl.cellVal);
  const { values } = ictioStore(tbl.state).esf;
  const rows = sites.map((site) => {
    const stored = ownGet(values, site.id);
    const text = storedText(stored, decimalOf(tbl.lang));
    const effort = positiveNum(stored, tbl.lang);
    const N = totals.get(site.id);
    return { site, text, invalid: text.trim() !== '' && effort === null, effort, N, cpue: effort === null ? null : N / effort };
  });
  return { rows, k: rows.filter((r) => r.effort !== null).length, n: rows.length };
}

// The footer of the card: '' without effort sites.
export function effortFooter(k, n) {
  if (n === 0) return '';
  return k > 0 ? footSome(k, n) + ' ' + TXT_WHERE_CPUE : TXT_FOOT_NONE;
}

// CPUE of every site of the table that has an effort, as a Map site id →
// CPUE (empty when effort does not apply).
export function siteCpue(tbl) {
  const out = new Map();
  if (!effortApplies(tbl)) return out;
  const withEffort = [];
  for (const site of tbl.sites) {
    const e = effortOf(tbl.state, site.id, tbl.lang);
    if (e !== null) withEffort.push([site, e]);
  }
  const totals = siteTotals(withEffort.map(([site]) => site), tbl.species, tbl.cellVal);
  for (const [site, e] of withEffort) out.set(site.id, totals.get(site.id) / e);
  return out;
}

// CPUE by species at the effort sites that have an effort:
// { sites: [site], rows: [{ sp, name, cpue: [number per site] }] } for the
// species in view with a name.
export function speciesCpue(tbl) {
  const sites = [];
  const efforts = [];
  for (const site of effortSites(tbl.active)) {
    const e = effortOf(tbl.state, site.id, tbl.lang);
    if (e !== null) {
      sites.push(site);
      efforts.push(e);
    }
  }
  const rows = tbl.species
    .filter((sp) => String(sp.name ?? '').trim() !== '')
    .map((sp) => ({ sp, name: String(sp.name).trim(), cpue: sites.map((s, i) => tbl.cellVal(sp, s) / efforts[i]) }));
  return { sites, rows };
}

// ---- the CPUE variable of the correlation tab

// "CPUE (abundancia por horas-red)": nShort of the measure in lower case,
// the effort unit or "unidad de esfuerzo".
export const cpueLabel = (nShort, unit) => `CPUE (${String(nShort || 'Abundancia').toLowerCase()} por ${unit || 'unidad de esfuerzo'})`;

// The variable { k, label, sym, d } while there is any effort, else null.
export function cpueVar(tbl, nShort) {
  if (!anyEffort(tbl)) return null;
  return { k: 'CPUE', label: cpueLabel(nShort, effortUnit(tbl.state)), sym: 'CPUE', d: 2 };
}

// ---- pasting

// Whether pasted text is a block (it holds a line break or a tab once the
// carriage returns and the trailing line breaks are gone); otherwise the
// browser pastes it as text.
export const effortPasteIsBlock = (text) => /[\t\n]/.test(String(text ?? '').replace(/\r/g, '').replace(/\n+$/, ''));

// What a pasted block stores. sites: every site of the table; rows: the
// effort sites; from: the index in rows of the focused cell.
// Gives null when the text is no block, else { mode, entries: [[siteId,
// text]] } in paste order:
//   keyed       some line has two cells and at least max(1, lines ÷ 2)
//               lines begin with a site of the table (code, or a name no
//               code has); each such line gives its second cell, when not
//               empty, to that site;
//   positional  otherwise the first cell of line k goes to rows[from + k];
//               lines past the last row are dropped, empty cells skipped.
export function effortPaste(text, { sites, rows, from = 0 }) {
  if (!effortPasteIsBlock(text)) return null;
  const lines = String(text).replace(/\r/g, '').replace(/\n+$/, '').split('\n').map((l) => l.split('\t'));
  const find = siteFinder(sites);
  const wide = lines.some((l) => l.length > 1);
  const named = lines.filter((l) => find(l[0]) !== null).length;
  const entries = [];
  if (wide && named >= Math.max(1, lines.length / 2)) {
    for (const l of lines) {
      const site = find(l[0]);
      const v = l.length > 1 ? l[1].trim() : '';
      if (site && v !== '') entries.push([site.id, v]);
    }
    return { mode: 'keyed', entries };
  }
  lines.forEach((l, k) => {
    const row = rows[from + k];
    const v = l[0].trim();
    if (row && v !== '') entries.push([row.id, v]);
  });
  return { mode: 'positional', entries };
}

// Stores the entries of effortPaste, their marks read together
// (pasteReading); gives the number of values stored.
export function applyEffortPaste(state, entries, lang = 'es') {
  const marked = entries.map(([, v]) => String(v).trim()).filter((t) => ONLY_NUMBER.test(t) && /[.,]/.test(t));
  const { decimal } = pasteReading(marked, lang);
  for (const [id, v] of entries) setEffort(state, id, v, { decimal });
  return entries.length;
}
