// Taxon names shared by the automatic family, the Nygaard classification and
// the indices: the normal form of a name, the cleaned name that is sent to
// the lookup, the lookup itself, the cache of its answers and the nearest
// name within a few edits. Holds no genus list.
//
// The cache kept in state:
//   state.taxref = { [normTax(query)]: { ...answer, fecha: ISO time } }
// where an answer is { nombre, fuente, match: 'exacta' | 'genero' | 'ninguna',
// aceptado, autor, estado, reino, division, clase, orden, familia, genero }.
import { isObj } from '../frame/state.js';

// ---- normal form

// Normal forms are asked for again and again (every family of every taxon at
// every drawing), so the last few thousand are kept.
const MEMO_CAP = 20000;
const memo = new Map();

// Accents dropped, lower case, white space collapsed to single blanks, one
// trailing full stop dropped, trimmed.
export function normTax(text) {
  const s = text === null || text === undefined ? '' : String(text);
  let n = memo.get(s);
  if (n !== undefined) return n;
  n = s
    .normalize('NFD')
    .replace(/\p{Mn}/gu, '')
    .toLowerCase()
    .replace(/\s+/g, ' ')
    .trim();
  if (n.endsWith('.')) n = n.slice(0, -1).trim();
  if (memo.size >= MEMO_CAP) memo.clear();
  memo.set(s, n);
  return n;
}

// First letter upper case, the rest lower case.
export const capWord = (w) => (w ? w[0].toUpperCase() + w.slice(1).toLowerCase() : '');

// ---- the cleaned name

// A qualifier is a whole word: nothing of a word or a number right before it,
// and, after its optional point, nothing of a word.
const qualifiers = (alts) => new RegExp(`(?<![\\p{L}\\p{N}])(?:${alts})\\.?(?![\\p{L}\\p{N}-])`, 'giu');
const QUAL_1 = qualifiers('cf|aff|sensu|s\\.\\s?l|s\\.\\s?str|ind|indet|nov');
const QUAL_2 = qualifiers('sp|spp|ssp|subsp|var|cv|f|morfo[\\p{L}\\p{N}-]*');
const WORD = /^(?=.*\p{L})[\p{L}-]{3,}$/u;
const EPITHET = /^[\p{Ll}-]+$/u;

// The name to query for a taxon as written: { genero, especie, consulta }, or
// null when no word of three letters is left. Bracketed parts, qualifiers
// (cf., aff., s. l., sp., var. …), digits and stray signs are dropped:
// "Baetis sp. 2", "Baetis cf. sp" and "Baetis (Baetis)" all give Baetis.
export function taxParts(name) {
  if (name === null || name === undefined) return null;
  let s = String(name)
    .replace(/\([^()]*\)/g, ' ')
    .replace(/[«»"'`]/g, ' ');
  s = s.replace(QUAL_1, ' ').replace(QUAL_2, ' ');
  s = s
    .replace(/\p{N}/gu, '')
    .replace(/[^\p{L}\s.-]/gu, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  // A word closed by a point ("Baetis.") is still that word.
  const words = s
    .split(' ')
    .map((w) => w.replace(/\.+$/, ''))
    .filter((w) => WORD.test(w));
  if (words.length === 0) return null;
  const genero = capWord(words[0]);
  const especie = words.length > 1 && EPITHET.test(words[1]) ? words[1] : '';
  return { genero, especie, consulta: especie ? `${genero} ${especie}` : genero };
}

// The cache key of a query name.
export const taxKey = (query) => normTax(query);

// ---- the cache of answers

const TEXT_KEYS = ['nombre', 'fuente', 'match', 'aceptado', 'autor', 'estado', 'reino', 'division', 'clase', 'orden', 'familia', 'genero'];

// A usable cached answer: an object whose match is one of the three words.
export function taxEntry(taxref, key) {
  if (!isObj(taxref) || !Object.prototype.hasOwnProperty.call(taxref, key)) return null;
  const e = taxref[key];
  return isObj(e) && (e.match === 'exacta' || e.match === 'genero' || e.match === 'ninguna') ? e : null;
}

// The cached answer for a cleaned name: the full query's, else the genus
// alone's. { entry, key, query } or null.
export function taxCached(taxref, parts) {
  if (!parts) return null;
  const k1 = taxKey(parts.consulta);
  let e = taxEntry(taxref, k1);
  if (e) return { entry: e, key: k1, query: parts.consulta };
  const k2 = taxKey(parts.genero);
  if (k2 !== k1) {
    e = taxEntry(taxref, k2);
    if (e) return { entry: e, key: k2, query: parts.genero };
  }
  return null;
}

// The classification of an answer: class · order · family, the empty ones
// left out.
export const taxClassText = (a, keys = ['clase', 'orden', 'familia']) =>
  keys.map((k) => (isObj(a) && typeof a[k] === 'string' ? a[k].trim() : '')).filter((t) => t !== '').join(' · ');

// A stored answer: the record's texts (absent ones empty) and the time.
export function taxRecord(answer, fecha) {
  const r = {};
  for (const k of TEXT_KEYS) r[k] = isObj(answer) && typeof answer[k] === 'string' ? answer[k] : '';
  if (isObj(answer)) for (const [k, v] of Object.entries(answer)) if (!(k in r) && k !== 'error' && k !== 'mensaje') r[k] = v;
  r.fecha = fecha;
  return r;
}

// Stores answers kept aside during a lookup, in one step: [[key, answer]…].
// Gives the number stored. A taxref that is not an object is replaced.
export function taxStore(state, answers, fecha) {
  if (!isObj(state.taxref)) state.taxref = {};
  let n = 0;
  for (const [key, answer] of answers) {
    if (typeof key !== 'string' || key === '') continue;
    state.taxref[key] = taxRecord(answer, isObj(answer) && typeof answer.fecha === 'string' ? answer.fecha : fecha);
    n++;
  }
  return n;
}

// ---- the lookup

export const GBIF_BASE = 'https://api.gbif.org';
// Kingdoms tried for a genus when none is given, as the program does.
export const FALLBACK_KINGDOMS = ['Chromista', 'Plantae', 'Bacteria', 'Protozoa'];

const qs = (pairs) => pairs.map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&');

async function askServer(parts, reino, fetchFn) {
  const pairs = [['nombre', parts.consulta], ['genero', parts.genero], ['especie', parts.especie]];
  if (reino) pairs.push(['reino', reino]);
  const res = await fetchFn(`api/taxon?${qs(pairs)}`, { headers: { 'X-Aquor': '1' }, cache: 'no-store' });
  if (!res.ok) throw new Error(`el programa no pudo consultar (${res.status})`);
  const a = await res.json();
  if (!isObj(a)) throw new Error('no se pudo consultar');
  if (a.error) throw new Error(typeof a.mensaje === 'string' && a.mensaje.trim() !== '' ? a.mensaje : 'no se pudo consultar');
  return a;
}

async function gbifMatch(base, name, genus, kingdom, fetchFn) {
  const pairs = [];
  if (kingdom) pairs.push(['kingdom', kingdom]);
  pairs.push(['name', name]);
  if (genus) pairs.push(['rank', 'GENUS']);
  const res = await fetchFn(`${base}/v1/species/match?${qs(pairs)}`, { cache: 'no-store' });
  if (!res.ok) throw new Error(`GBIF respondió ${res.status}`);
  const m = await res.json();
  return isObj(m) ? m : {};
}

const str = (v) => (typeof v === 'string' ? v : '');
const counts = (m) => m.matchType === 'EXACT' || m.matchType === 'FUZZY';

function fromGbif(nombre, m, match) {
  return {
    nombre, fuente: 'gbif', match,
    aceptado: str(m.canonicalName), autor: str(m.scientificName), estado: str(m.status),
    reino: str(m.kingdom), division: str(m.phylum), clase: str(m.class), orden: str(m.order),
    familia: str(m.family), genero: str(m.genus),
  };
}

// Outside the program the page asks the species-match service itself, the
// way the program does: the species when there is an epithet, then the
// genus over the kingdom given (or the fallback kingdoms); the last failure
// of the genus step is the error when nothing counted.
async function askGbif(parts, reino, fetchFn, base) {
  const nombre = parts.consulta;
  if (parts.especie) {
    const m = await gbifMatch(base, nombre, false, reino, fetchFn);
    if (counts(m)) return fromGbif(nombre, m, 'exacta');
  }
  let err = null;
  for (const k of reino ? [reino] : FALLBACK_KINGDOMS) {
    try {
      const m = await gbifMatch(base, parts.genero, true, k, fetchFn);
      if (counts(m) && str(m.genus) !== '') return fromGbif(nombre, m, 'genero');
    } catch (e) {
      err = e;
    }
  }
  if (err) throw err;
  return fromGbif(nombre, {}, 'ninguna');
}

// Asks about a cleaned name (taxParts) in a kingdom (may be empty). `server`
// says whether the page runs in the program (ask api/taxon) or in a plain
// browser (ask the service at `base`). Resolves to the answer record; a
// failure rejects with an Error whose message is shown to the user.
export function taxQuery(parts, reino, { fetch: fetchFn, server = true, base = GBIF_BASE } = {}) {
  if (!parts || !parts.consulta) return Promise.reject(new Error('consulta vacía'));
  return server ? askServer(parts, reino || '', fetchFn) : askGbif(parts, reino || '', fetchFn, base);
}

// ---- nearest name

// The distance is the optimal string alignment distance: insertions,
// deletions, substitutions and swaps of two neighbouring letters, each
// costing 1, no substring edited twice (so "ca" → "abc" costs 3).

// Distance between a and b, or limit + 1 when it exceeds the limit (given up
// as soon as a whole row of the table is above it). Three rows of the table are
// kept between calls, since the nearest-name search makes thousands of them.
let rows = [new Int32Array(64), new Int32Array(64), new Int32Array(64)];
export function osaDistance(a, b, limit = Infinity) {
  const n = a.length;
  const m = b.length;
  if (Math.abs(n - m) > limit) return limit + 1;
  if (n === 0) return m;
  if (m === 0) return n;
  if (rows[0].length <= m) rows = [0, 1, 2].map(() => new Int32Array(2 * (m + 1)));
  let [prev2, prev, cur] = rows;
  for (let j = 0; j <= m; j++) prev[j] = j;
  for (let i = 1; i <= n; i++) {
    cur[0] = i;
    let rowMin = i;
    const ai = a.charCodeAt(i - 1);
    const ap = i > 1 ? a.charCodeAt(i - 2) : -1;
    for (let j = 1; j <= m; j++) {
      const bj = b.charCodeAt(j - 1);
      let d = prev[j - 1] + (ai === bj ? 0 : 1);
      if (prev[j] + 1 < d) d = prev[j] + 1;
      if (cur[j - 1] + 1 < d) d = cur[j - 1] + 1;
      if (j > 1 && ai === b.charCodeAt(j - 2) && ap === bj && prev2[j - 2] + 1 < d) d = prev2[j - 2] + 1;
      cur[j] = d;
      if (d < rowMin) rowMin = d;
    }
    if (rowMin > limit) return limit + 1;
    const t = prev2;
    prev2 = prev;
    prev = cur;
    cur = t;
  }
  return prev[m] > limit ? limit + 1 : prev[m];
}

// How many edits a misspelt name may hold and still be taken for a known
// one: one, or two in a name of at least `long` letters (9 for family
// names; genera, shorter on the whole, pass 8).
export const spellLimit = (word, long = 9) => (word.length >= long ? 2 : 1);

// The one candidate nearest to word within limit edits, or null. Only
// candidates whose length is within the limit and that share the first or
// the second letter with the word are measured; the limit drops to the best
// distance found, and a later candidate at that distance makes a tie, which
// gives nothing.
export function nearest(word, candidates, limit) {
  let lim = limit;
  let best = null;
  let bestD = Infinity;
  let tie = false;
  for (const c of candidates) {
    if (Math.abs(c.length - word.length) > lim) continue;
    if (c[0] !== word[0] && (c[1] === undefined || c[1] !== word[1])) continue;
    const d = osaDistance(word, c, lim);
    if (d > lim) continue;
    if (d < bestD) {
      best = c;
      bestD = d;
      tie = false;
      lim = d;
    } else if (d === bestD && c !== best) {
      tie = true;
    }
  }
  return best !== null && !tie ? best : null;
}
