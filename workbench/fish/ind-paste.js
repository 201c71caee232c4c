// Pasting into the fish sheet and building the table of tab 1 from the
// fish, without their page.
import { ictioStore, IND_KEYS } from './store.js';
import { IND_COLS, markEdited, newIndRow } from './ind.js';
import { siteFinder, siteKey, speciesKey, cleanText, pastedLines, measureValue, measuresReading, MEASURES } from './common.js';

export const MSG_NO_COLUMNS = 'No se reconocen las columnas: la primera fila tiene que decir Sitio, Especie, Longitud, Peso…';

// Whether pasted text is a block: it holds a tab or a line break once one
// trailing line break is gone.
export const indPasteIsBlock = (text) => /[\t\n]/.test(String(text ?? '').replace(/\r?\n$/, ''));

// ---- column headers

// Word ends are tested with letters and digits of any script.
const W = (s) => new RegExp(`(^|[^\\p{L}\\p{N}])(${s})(?![\\p{L}\\p{N}])`, 'u');
const PATTERNS = {
  sitio: (h) => /^(sitio|sítio|estaci|punto|ponto|site|muestra|amostra|codigo|código)/u.test(h),
  especie: (h) => /^(especie|espécie|taxon|taxón|táxon|species|nombre|nome)/u.test(h),
  L: (h) => /long|talla|length|comprim/u.test(h) || W('l|lt|ls|lf').test(h) || ['tl', 'sl', 'fl'].includes(h),
  W: (h) => /peso|weight|gramos/u.test(h) || ['w', 'wt', 'g'].includes(h),
  sexo: (h) => /^sex/u.test(h),
  anom: (h) => /anom|delt|lesion|lesión|observ/u.test(h),
};
const norm = (h) => String(h ?? '').trim().toLowerCase();

export const isIndHeaderCell = (h) => IND_KEYS.some((k) => PATTERNS[k](norm(h)));

// The column of each key in a header line: { key: index }, each cell given
// to the first free key, in column order, whose pattern it matches.
export function mapHeader(cells) {
  const map = {};
  cells.forEach((c, i) => {
    const h = norm(c);
    const k = IND_KEYS.find((key) => map[key] === undefined && PATTERNS[key](h));
    if (k) map[k] = i;
  });
  return map;
}

// What the length header says of the unit and kind: { lu?, lt? }.
export function lengthHeader(text) {
  const h = norm(text);
  const out = {};
  if (h.includes('cm')) out.lu = 'cm';
  else if (h.includes('mm')) out.lu = 'mm';
  if (W('ls|sl').test(h) || /estándar|estandar|standard/u.test(h)) out.lt = 'LS';
  // "fl" as well: the usual abbreviation of fork length, as "sl" and "tl" are.
  else if (W('lf|fl|furcal|fork').test(h)) out.lt = 'LF';
  else if (W('lt|tl').test(h) || h.includes('total')) out.lt = 'LT';
  return out;
}

// ---- pasting

// Whether a paste replaces the whole sheet: on the corner, two lines or
// more, some line with more than one cell.
export const replacesSheet = (lines, atCorner) => atCorner && lines.length >= 2 && lines.some((l) => l.length > 1);

// The lengths and weights of new rows made numbers, their marks read
// together (measuresReading), in place. Gives the reading.
function readMeasures(rows, lang) {
  const reading = measuresReading(rows, lang);
  for (const r of rows) for (const k of MEASURES) r[k] = measureValue(r[k], reading.decimal);
  return reading;
}

// The message's note when a paste's marks were read the other way.
const swappedNote = (reading, lang) =>
  !reading.swapped ? '' : lang === 'en' ? ' · las comas se leyeron como decimales' : ' · los puntos se leyeron como decimales';

// The sheet a whole-sheet paste makes. Gives { error } when neither the
// species nor the length column is found, or when no fish row is left;
// else { rows, lu?, lt?, missing: [caption], message }. Lengths and weights
// become numbers, read in the language `lang`.
export function cornerPaste(text, lang = 'es') {
  const lines = pastedLines(text);
  if (lines.length === 0) return { error: MSG_NO_COLUMNS };
  const header = lines[0].some(isIndHeaderCell);
  let map;
  if (header) map = mapHeader(lines[0]);
  else {
    map = {};
    IND_KEYS.forEach((k, i) => {
      map[k] = i;
    });
  }
  if (map.especie === undefined && map.L === undefined) return { error: MSG_NO_COLUMNS };
  const body = header ? lines.slice(1) : lines;
  const rows = [];
  for (const cells of body) {
    const r = {};
    for (const k of IND_KEYS) r[k] = map[k] === undefined ? '' : cells[map[k]] ?? '';
    if (r.especie === '' && r.L === '' && r.W === '') continue;
    rows.push(r);
  }
  // A paste that leaves no fish would empty the sheet for nothing.
  if (rows.length === 0) return { error: MSG_NO_COLUMNS };
  const reading = readMeasures(rows, lang);
  const out = { rows, missing: IND_COLS.filter((c) => map[c.key] === undefined).map((c) => c.caption) };
  if (header && map.L !== undefined) Object.assign(out, lengthHeader(lines[0][map.L]));
  out.message = `Se cargaron ${rows.length} individuos` + (out.missing.length > 0 ? ' · sin columna de: ' + out.missing.join(', ') : '') + swappedNote(reading, lang);
  return out;
}

// Applies a whole-sheet paste to the state. Gives the toast text; nothing
// changes on a refusal.
export function applyCornerPaste(state, text, lang = 'es') {
  const res = cornerPaste(text, lang);
  if (res.error) return { ok: false, message: res.error };
  return putSheet(state, res);
}

// Puts a sheet that cornerPaste made into the state, in place.
export function putSheet(state, res) {
  const ind = ictioStore(state).ind;
  ind.rows = res.rows;
  if (res.lu) ind.lu = res.lu;
  if (res.lt) ind.lt = res.lt;
  markEdited();
  return { ok: true, message: res.message };
}

// Writes a block from grid cell (r, c) rightward and downward, in place.
// Grid row 0 is the caption row and grid row r is stored row r − 1; column
// 0 is the corner column and columns 1 to 6 the fields. Cells on the
// caption row, the corner column or past the sixth column are dropped;
// missing rows are appended. Gives the number of cells written.
export function blockPaste(state, r, c, text, lang = 'es') {
  const lines = String(text ?? '').replace(/\r/g, '').replace(/\n+$/, '').split('\n').map((l) => l.split('\t'));
  const ind = ictioStore(state).ind;
  // The block's lengths and weights, their marks read together.
  const measures = [];
  lines.forEach((cells) => cells.forEach((cell, dc) => {
    const k = IND_KEYS[c + dc - 1];
    if (MEASURES.includes(k)) measures.push({ [k]: cell });
  }));
  const { decimal } = measuresReading(measures, lang);
  let n = 0;
  lines.forEach((cells, dr) => {
    const gr = r + dr;
    if (gr < 1) return;
    cells.forEach((cell, dc) => {
      const gc = c + dc;
      if (gc < 1 || gc > IND_KEYS.length) return;
      while (ind.rows.length < gr) ind.rows.push(newIndRow());
      const k = IND_KEYS[gc - 1];
      ind.rows[gr - 1][k] = MEASURES.includes(k) ? measureValue(cell, decimal) : cell.trim();
      n++;
    });
  });
  markEdited();
  return n;
}

// A paste into the fish grid at grid cell (r, c), in place. Gives null
// when the text is no block (the browser pastes it), else { kind: 'sheet' |
// 'block', ok, message } — nothing changes when ok is false.
export function indPaste(state, text, r, c, lang = 'es') {
  if (!indPasteIsBlock(text)) return null;
  if (replacesSheet(pastedLines(text), r === 0 && c === 0)) return { kind: 'sheet', ...applyCornerPaste(state, text, lang) };
  const n = blockPaste(state, r, c, text, lang);
  return { kind: 'block', ok: n > 0, message: blockMessage(n) };
}

export const blockMessage = (n) => (n === 1 ? 'Se pegó 1 celda' : `Se pegaron ${n} celdas`);

// ---- building the table of tab 1

export const MSG_NO_SPECIES = 'No hay individuos con especie';

const round3 = (v) => Math.round(v * 1000) / 1000;

// "Armar la tabla de la pestaña 1 con estos individuos": counts the fish
// (or sums their weights in biomass mode) per species and site, in place.
// irows: the interpreted rows; species: the taxa in view; newId: a site-id
// generator. Gives { ok, message }: nothing changes without a fish with a
// species, or when no fish could be counted.
export function buildTable(state, irows, { species, unit, newId }) {
  const withKey = irows.filter((r) => r.key !== '');
  if (withKey.length === 0) return { ok: false, message: MSG_NO_SPECIES };
  const biomass = unit === 'biomasa';
  const find = siteFinder(state.sites);
  const made = new Map();
  const newSites = [];
  const spByKey = speciesByKey(species);
  const newSpecies = [];
  const sums = new Map();
  let used = 0;
  let noSite = 0;
  let noWeight = 0;
  for (const r of withKey) {
    if (r.siteText === '') {
      noSite++;
      continue;
    }
    let site = find(r.siteText) || made.get(siteKey(r.siteText));
    if (!site) {
      site = { id: newId(), code: r.siteText, name: '', estado: 'relevado' };
      made.set(siteKey(r.siteText), site);
      newSites.push(site);
    }
    let sp = spByKey.get(r.key);
    if (!sp) {
      sp = { name: cleanText(r.name), family: '', counts: {} };
      spByKey.set(r.key, sp);
      newSpecies.push(sp);
    }
    if (biomass && r.W === null) {
      noWeight++;
      continue;
    }
    let bySite = sums.get(sp);
    if (!bySite) sums.set(sp, (bySite = new Map()));
    bySite.set(site.id, (bySite.get(site.id) || 0) + (biomass ? r.W : 1));
    used++;
  }
  const tail = uncountedText(noSite, biomass ? noWeight : 0);
  if (used === 0) return { ok: false, message: 'No se contó ningún individuo: la tabla de la pestaña 1 no cambió' + tail };
  state.sites.push(...newSites);
  state.species.push(...newSpecies);
  for (const sp of [...species, ...newSpecies]) {
    const counts = {};
    const bySite = sums.get(sp);
    if (bySite) {
      for (const [id, v] of bySite) {
        const r = round3(v);
        if (r > 0) counts[id] = r;
      }
    }
    sp.counts = counts;
  }
  state.formato = 2;
  const what = biomass ? 'biomasa en g' : 'individuos';
  let message = `Tabla de la pestaña 1 armada con ${used} individuos (${what} por especie y sitio)`;
  if (newSites.length > 0) message += ` · ${newSites.length} sitios nuevos`;
  if (newSpecies.length > 0) message += ` · ${newSpecies.length} especies nuevas`;
  return { ok: true, message: message + tail };
}

// The taxa by their key, the first of each key.
function speciesByKey(species) {
  const out = new Map();
  for (const sp of species) {
    const k = speciesKey(sp.name);
    if (k !== '' && !out.has(k)) out.set(k, sp);
  }
  return out;
}

// What the message adds about the rows not counted: without a site, and
// (in biomass mode) without a weight.
function uncountedText(noSite, noWeight) {
  return (noSite > 0 ? ` · ${noSite} filas sin sitio no se contaron` : '') +
    (noWeight > 0 ? ` · ${noWeight} filas sin peso no se contaron` : '');
}
