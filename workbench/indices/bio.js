// Macroinvertebrate biotic indices without their page: which score table is
// in force, matching a family to a table entry, scoring a site for BMWP'
// (with its complement), ASPT' and ABI, the ABI reference and its altitude
// warning, and reading a score table from pasted or loaded text.
//
// The record kept in state (every member optional):
//   state.bio = {
//     tablas: { abi?, bmwp?, bmwpc? }   loaded tables { rows: [{ name, score, orden }], archivo, cargada }
//     abiRef: number > 0                the basin's reference value of the ABI (absent: 96)
//     sinComplemento: true              BMWP/Bol complement switched off
//   }
import { normTax, baseOf, classOf } from './common.js';
import { nearest, spellLimit } from '../taxa/taxon.js';
import { FAMILY_GROUP, KNOWN_FAMILIES } from '../taxa/families.js';
import {
  BIO_IDX, BUILT_IN, BMWP_CLASSES, ASPT_CLASSES, ABI_DEFAULT_REF, abiClasses,
} from './bio-tables.js';
import { isObj } from '../frame/state.js';


// ---- families and groups

// The family-to-group map and the known families live with the family list.
export { ORDER_GROUP, familyGroupMap, FAMILY_GROUP, KNOWN_EXTRA, KNOWN_FAMILIES } from '../taxa/families.js';

// Other spellings of a group, tried after the group key itself.
export const GROUP_ALIAS = Object.freeze({
  amphipoda: ['amphypoda'],
  hemiptera: ['heteroptera'],
  hydracarina: ['hidracarina', 'acari', 'acarina', 'hydrachnidia'],
  turbellaria: ['tricladida', 'platyhelminthes'],
  hirudinea: ['hirudinida'],
  oligochaeta: ['oligoquetos'],
});

// Synonyms: each name finds the other's entry.
export const TAX_SYN = Object.freeze({ helodidae: 'scirtidae', scirtidae: 'helodidae' });

// Former or other names a table may use, tried in this order when the
// family has no entry of its own.
export const FAM_EQUIV = Object.freeze({
  cochliopidae: ['hydrobiidae'],
  tateidae: ['hydrobiidae'],
  lithoglyphidae: ['hydrobiidae'],
  pomatiopsidae: ['hydrobiidae'],
  naididae: ['tubificidae'],
  tubificidae: ['naididae'],
  hyalellidae: ['dogielinotidae', 'hyalellidae'],
  dogielinotidae: ['hyalellidae'],
  elmidae: ['elminthidae'],
  limoniidae: ['tipulidae'],
  pediciidae: ['tipulidae'],
  micronectidae: ['corixidae'],
  ancylidae: ['planorbidae'],
  dugesiidae: ['planariidae'],
  planariidae: ['dugesiidae'],
  palaemonidae: ['palemonidae'],
  crambidae: ['pyralidae'],
  leptohyphidae: ['tricorythidae'],
});

// The family the indices use for a taxon row: its Familia text, trimmed, or
// its name when that is empty; a name that is the family with a note in
// brackets ("Chironomidae (rojos)") keeps its own name.
export function famOf(sp) {
  const name = String(sp.name ?? '').trim();
  const fam = String(sp.familia ?? '').trim();
  if (fam === '') return name;
  if (normTax(name.replace(/\([^()]*\)/g, ' ')) === normTax(fam)) return name;
  return fam;
}

// ---- tables in force

// A score entry as stored: a name and a number from 0 to 10.
const validScore = (s) => typeof s === 'number' && Number.isFinite(s) && s >= 0 && s <= 10;

// A loaded table read defensively: its rows that have a name and a score
// (a number from 0 to 10), or null when `rows` is not a list. Cached on the
// stored rows, which are replaced, never edited, when a table is loaded.
const cleanCache = new WeakMap();
function cleanLoaded(t) {
  if (!isObj(t) || !Array.isArray(t.rows)) return null;
  let rows = cleanCache.get(t.rows);
  if (!rows) {
    rows = [];
    for (const r of t.rows) {
      if (!isObj(r) || !validScore(r.score)) continue;
      const name = typeof r.name === 'string' ? r.name.trim() : typeof r.name === 'number' ? String(r.name) : '';
      if (name === '') continue;
      rows.push({ name, score: r.score, orden: typeof r.orden === 'string' ? r.orden : '' });
    }
    cleanCache.set(t.rows, rows);
  }
  return {
    id: null,
    builtIn: false,
    rows,
    archivo: typeof t.archivo === 'string' ? t.archivo : '',
    cargada: typeof t.cargada === 'string' ? t.cargada : '',
  };
}

// The loaded table of an index as read (null when there is none usable).
export function loadedTab(bio, id) {
  const t = isObj(bio) && isObj(bio.tablas) ? cleanLoaded(bio.tablas[id]) : null;
  if (!t || t.rows.length === 0) return null;
  t.id = id;
  return t;
}

// Whether the BMWP/Bol complement is in force.
export const complementOn = (bio) => !(isObj(bio) && bio.sinComplemento === true);

// The table in force for abi, bmwp or bmwpc: the loaded one when it has a
// row, else the built-in one; for bmwpc nothing while the complement is off.
export function refTab(bio, id) {
  if (id === 'bmwpc' && !complementOn(bio)) return null;
  return loadedTab(bio, id) || BUILT_IN[id] || null;
}

// The ABI reference value in force: a stored finite number > 0, else 96.
export function abiRef(bio) {
  const R = isObj(bio) ? bio.abiRef : undefined;
  return typeof R === 'number' && Number.isFinite(R) && R > 0 ? R : ABI_DEFAULT_REF;
}

// Stores what the reference field holds: a finite number > 0 is kept,
// anything else (empty, 0, negative, not a number) removes the value.
export function setAbiRef(state, v) {
  if (typeof v === 'number' && Number.isFinite(v) && v > 0) {
    if (!isObj(state.bio)) state.bio = {};
    state.bio.abiRef = v;
  } else if (isObj(state.bio)) {
    delete state.bio.abiRef;
  }
}

// ---- table index and matching

const MULTI = /\( ?varias|varias fam/;
const FAM = '([a-z-]+idae)';
const PAIR = [
  new RegExp(`^${FAM} \\(=? ?${FAM}\\)$`),
  new RegExp(`^${FAM} ?/ ?${FAM}$`),
  new RegExp(`^${FAM} ?= ?${FAM}$`),
];

// Index of a table, built once per table: exact names and multi-family
// entries (first wins), and the names a slip may stand for.
const indexCache = new WeakMap();
export function tableIndex(table) {
  const rows = table.rows;
  let ix = indexCache.get(rows);
  if (ix) return ix;
  const exact = new Map();
  const multi = new Map();
  for (const entry of rows) {
    const n = normTax(entry.name);
    const base = baseOf(n);
    const item = { entry, n };
    if (MULTI.test(n)) {
      if (!multi.has(base)) multi.set(base, item);
      continue;
    }
    if (!exact.has(n)) exact.set(n, item);
    for (const re of PAIR) {
      const m = re.exec(n);
      if (!m) continue;
      for (const f of [m[1], m[2]]) if (!exact.has(f)) exact.set(f, item);
      break;
    }
  }
  const cands = [...exact.keys()].filter((k) => k.endsWith('idae') && !KNOWN_FAMILIES.has(k));
  ix = { exact, multi, cands, memo: new Map() };
  indexCache.set(rows, ix);
  return ix;
}

const MEMO_CAP = 10000;

// The entry of a table that scores family f: { entry, key, route } or null.
// `key` is what counts once per site; `route` is null for a direct match
// (own name, its base, its synonym) and 'equiv', 'multi', 'group' or '≈'
// for a match through a former name, a multi-family entry, a group or a
// corrected spelling.
export function scoreFor(table, f) {
  if (!table) return null;
  const ix = tableIndex(table);
  const n = normTax(f);
  if (ix.memo.has(n)) return ix.memo.get(n);
  const m = match(ix, n);
  if (ix.memo.size >= MEMO_CAP) ix.memo.clear();
  ix.memo.set(n, m);
  return m;
}

function match(ix, n) {
  const base = baseOf(n);
  const direct = (it, route) => ({ entry: it.entry, key: 'x:' + it.n, route });
  // 1. the name, its base, the base's synonym
  let it = ix.exact.get(n) || ix.exact.get(base) || (TAX_SYN[base] && ix.exact.get(TAX_SYN[base]));
  if (it) return direct(it, null);
  // 2. former names, in order
  for (const e of FAM_EQUIV[base] || []) {
    it = ix.exact.get(e);
    if (it) return direct(it, 'equiv');
  }
  // 3. a multi-family entry under the name itself
  it = ix.multi.get(base);
  if (it) return { entry: it.entry, key: 'f:' + base, route: 'multi' };
  // 4. the family's group, then the group's other spellings
  const g = FAMILY_GROUP[base];
  if (g) {
    for (const name of [g, ...(GROUP_ALIAS[g] || [])]) {
      it = ix.exact.get(name);
      if (it) return { entry: it.entry, key: 'x:' + name, route: 'group' };
      it = ix.multi.get(name);
      if (it) return { entry: it.entry, key: 'f:' + base, route: 'group' };
    }
  }
  // 5. a misspelt table entry, never a real family
  if (base.endsWith('idae') && ix.cands.length > 0) {
    const near = nearest(base, ix.cands, spellLimit(base));
    if (near) return direct(ix.exact.get(near), '≈');
  }
  return null;
}

// The family of every taxon of the view, in table order (null for a taxon
// without a name): worked out once per drawing.
export const taxonFamilies = (species) => species.map((sp) => (String(sp.name ?? '').trim() === '' ? null : famOf(sp)));

// ---- scoring a site
//
// Every family of a drawing is matched once; what a site needs of each
// taxon (its counting key, score and note) is kept by taxon position, keys
// and notes as small numbers, so that a site only adds up numbers.

// Strings to small numbers, in order of first sight.
function interner() {
  const ids = new Map();
  const list = [];
  const id = (s) => {
    let k = ids.get(s);
    if (k === undefined) {
      k = list.length;
      ids.set(s, k);
      list.push(s);
    }
    return k;
  };
  return { id, list };
}

// Matches are shared by every taxon of one family (scoreFor keeps them), so
// their key and note numbers are kept by match, not rebuilt per taxon.
function planCache(keys, notes) {
  const keyOf = new Map();
  const noteOf = new Map();
  return {
    key(prefix, m) {
      let k = keyOf.get(m);
      if (k === undefined) keyOf.set(m, (k = keys.id(prefix + m.key)));
      return k;
    },
    note(m, f) {
      let byF = noteOf.get(m);
      if (!byF) noteOf.set(m, (byF = new Map()));
      let k = byF.get(f);
      if (k === undefined) byF.set(f, (k = notes.id(`${f} → ${m.entry.name}`)));
      return k;
    },
  };
}

// One index over the taxa of a drawing: fams, norms by taxon position;
// table and compTab the tables in force (compTab null when there is none,
// undefined for an index without a complement).
function indexPlan(fams, norms, table, compTab, cache) {
  const n = fams.length;
  const plan = {
    withComp: compTab !== undefined,
    key: new Int32Array(n).fill(-1), // own-table key, or -1
    score: new Float64Array(n),
    note: new Int32Array(n).fill(-1), // route note, or -1
    ckey: new Int32Array(n).fill(-1), // complement key, or -1
    cscore: new Float64Array(n),
    cnote: new Array(n),
  };
  for (let i = 0; i < n; i++) {
    const f = fams[i];
    if (f === null) continue;
    const m = scoreFor(table, f);
    if (m) {
      plan.key[i] = cache.key('o:', m);
      plan.score[i] = m.entry.score;
      if (m.route) plan.note[i] = cache.note(m, f);
      continue;
    }
    const c = compTab ? scoreFor(compTab, f) : null;
    if (c) {
      plan.ckey[i] = cache.key('c:', c);
      plan.cscore[i] = c.entry.score;
      plan.cnote[i] = norms[i] === normTax(c.entry.name) ? `${f} (${c.entry.score})` : `${f} → ${c.entry.name} (${c.entry.score})`;
    }
  }
  return plan;
}

// What every site of one drawing shares: the family of each taxon of the
// view and its match in each table in force.
export function bioPrepare(species, bio) {
  const fams = taxonFamilies(species);
  const norms = fams.map((f) => (f === null ? '' : normTax(f)));
  const keys = interner();
  const notes = interner();
  const unk = interner();
  const compTab = refTab(bio, 'bmwpc');
  const cache = planCache(keys, notes);
  const bmwp = indexPlan(fams, norms, refTab(bio, 'bmwp'), compTab, cache);
  const abi = indexPlan(fams, norms, refTab(bio, 'abi'), undefined, cache);
  const unkId = Int32Array.from(norms, (x) => unk.id(x));
  return {
    species, fams, bmwp, abi, unkId, notes: notes.list,
    // Marks of what a site has seen, reused from site to site.
    seenKey: new Int32Array(keys.list.length), seenNote: new Int32Array(notes.list.length),
    seenUnk: new Int32Array(unk.list.length), gen: 0,
  };
}

// One index at one site from the positions of the taxa present.
function scoreSite(prep, plan, idxs) {
  const g = ++prep.gen;
  const { seenKey, seenNote, seenUnk, fams, unkId, notes } = prep;
  const unscored = [];
  const viaGroup = [];
  const compl = [];
  let value = 0;
  let n = 0;
  let fromComp = 0;
  for (let t = 0; t < idxs.length; t++) {
    const i = idxs[t];
    const k = plan.key[i];
    if (k >= 0) {
      if (seenKey[k] !== g) {
        seenKey[k] = g;
        value += plan.score[i];
        n++;
      }
      const nt = plan.note[i];
      if (nt >= 0 && seenNote[nt] !== g) {
        seenNote[nt] = g;
        viaGroup.push(notes[nt]);
      }
      continue;
    }
    const c = plan.ckey[i];
    if (c >= 0) {
      if (seenKey[c] !== g) {
        seenKey[c] = g;
        value += plan.cscore[i];
        fromComp += plan.cscore[i];
        n++;
        compl.push(plan.cnote[i]);
      }
      continue;
    }
    const u = unkId[i];
    if (seenUnk[u] !== g) {
      seenUnk[u] = g;
      unscored.push(fams[i]);
    }
  }
  const r = { value, n, present: idxs.length, unscored, viaGroup };
  if (plan.withComp) Object.assign(r, { compl, fromComp, valueNOA: value - fromComp });
  return r;
}

const range = (n) => Array.from({ length: n }, (_, i) => i);
const asTaxa = (present) => present.map((f) => ({ name: f }));

// One index at one site from the families present there, in table order.
// id: 'abi' or 'bmwp'; bio: state.bio.
export function bioticSite(present, id, bio) {
  const prep = bioPrepare(asTaxa(present), bio);
  return scoreSite(prep, prep[id], range(present.length));
}

// Both indices of a site: { bmwp, abi, BMWP, ASPT, ABI, F } where F is the
// number of taxa present (a name and a value > 0).
export const bioticRow = (present, bio) => rowFrom(bioPrepare(asTaxa(present), bio), range(present.length));

// The positions of the taxa present at a site (a name and a value > 0).
// cellVal(sp, site) reads a cell; vec, when given, holds the site's values
// already read, by taxon position (the site-row builder reads them once for
// every feature).
export function presentAt(prep, site, cellVal, vec) {
  const out = [];
  const { species, fams } = prep;
  if (vec) {
    for (let i = 0; i < species.length; i++) if (fams[i] !== null && vec[i] > 0) out.push(i);
  } else {
    for (let i = 0; i < species.length; i++) if (fams[i] !== null && cellVal(species[i], site) > 0) out.push(i);
  }
  return out;
}

function rowFrom(prep, idxs) {
  const bmwp = scoreSite(prep, prep.bmwp, idxs);
  const abi = scoreSite(prep, prep.abi, idxs);
  return { bmwp, abi, BMWP: bmwp.value, ASPT: bmwp.n > 0 ? bmwp.value / bmwp.n : null, ABI: abi.value, F: idxs.length };
}

// Both indices of one site of a prepared drawing.
export const bioticRowAt = (prep, site, cellVal, vec) => rowFrom(prep, presentAt(prep, site, cellVal, vec));

// Every site at once.
export function bioticRows(sites, species, cellVal, bio) {
  const prep = bioPrepare(species, bio);
  return sites.map((site) => bioticRowAt(prep, site, cellVal));
}

// Adds the index values of a site to its analysis row.
// env: { species (taxa of the view), cellVal(sp, site), bio (state.bio),
//        prep? (bioPrepare(species, bio), shared by the sites of a drawing),
//        vec? (the site's values by taxon position, when already read) }
export function bioAddToRow(row, site, env) {
  const r = bioticRowAt(env.prep || bioPrepare(env.species, env.bio), site, env.cellVal, env.vec);
  row.BMWP = r.BMWP;
  row.ASPT = r.ASPT;
  row.ABI = r.ABI;
  row.bio = r;
  return row;
}

// The index variables offered to correlation, PCA and the workbook.
export const BIO_VARS = [
  { k: 'ABI', label: 'ABI', sym: 'ABI', d: 0 },
  { k: 'BMWP', label: "BMWP'", sym: "BMWP'", d: 0 },
  { k: 'ASPT', label: "ASPT'", sym: "ASPT'", d: 2 },
];

// The classes of a row's three values; R is the ABI reference in force.
export function bioClasses(r, R) {
  return {
    BMWP: classOf(BMWP_CLASSES, r.BMWP),
    ASPT: classOf(ASPT_CLASSES, r.ASPT),
    ABI: classOf(abiClasses(R), r.ABI),
  };
}

// ---- the altitude rule of the ABI

// What the site's altitude says about its ABI: null at 2000 m and above,
// else { mark, copy, tip }.
export function abiAltWarn(alt) {
  if (typeof alt !== 'number' || !Number.isFinite(alt)) {
    return {
      kind: 'sin',
      mark: '? altitud',
      copy: 'sin altitud',
      tip: 'Sin altitud: cárgala en la pestaña 2 para comprobar si el sitio está sobre 2000 m s.n.m.',
    };
  }
  if (alt < 2000) {
    return {
      kind: 'bajo',
      mark: '⚠ <2000 m',
      copy: 'bajo 2000 m s.n.m.',
      tip: 'Bajo 2000 m s.n.m.: el ABI está calibrado para ríos altoandinos sobre 2000 m. Se calcula igual; tómalo con cautela.',
    };
  }
  return null;
}

// ---- reading a score table

const SCORE_RE = /^\d+(?:\.\d+)?$/;

// A score cell as a number from 0 to 10, or null ("7,5" is 7.5).
export function readScore(cell) {
  const t = String(cell ?? '').trim().replace(',', '.');
  if (!SCORE_RE.test(t)) return null;
  const v = Number(t);
  return v >= 0 && v <= 10 ? v : null;
}

const plain = (s) => normTax(s);
const isNameHead = (c) => /famil|taxon|\bnombre\b|\bnome\b|\bname\b/.test(plain(c));
const isScoreHead = (c) => /puntaj|puntuac|pontua|score|valor|value|toleran|\babi\b|\bbmwp/.test(plain(c));
const namesAbi = (c) => /\babi\b|andean/.test(plain(c));
const namesBmwp = (c) => /\bbmwp/.test(plain(c));
const namesAspt = (c) => /aspt/.test(plain(c));
const isOrderHead = (c) => /^(orden|ordem|order)/.test(plain(c));

// Splits a name cell at commas and semicolons outside brackets.
export function splitNames(cell) {
  const parts = [];
  let depth = 0;
  let cur = '';
  for (const ch of cell) {
    if (ch === '(') depth++;
    else if (ch === ')') depth = Math.max(0, depth - 1);
    if ((ch === ',' || ch === ';') && depth === 0) {
      parts.push(cur);
      cur = '';
    } else {
      cur += ch;
    }
  }
  parts.push(cur);
  return parts.map((p) => p.trim()).filter((p) => p !== '');
}

// The columns of a score table under its header row `cells`: the name,
// the order (-1: none) and the score, the one headed for index id first,
// else one not headed for another index, else the first score head.
function headColumns(cells, id) {
  const nameCol = cells.findIndex(isNameHead);
  const orderCol = cells.findIndex(isOrderHead);
  const heads = cells.map((c, i) => (i !== nameCol && isScoreHead(c) ? i : -1)).filter((i) => i >= 0);
  const own = id === 'abi' ? namesAbi : namesBmwp;
  const other = id === 'abi' ? (c) => namesBmwp(c) || namesAspt(c) : (c) => namesAbi(c) || namesAspt(c);
  const named = cells.findIndex((c, i) => i !== nameCol && own(c));
  const free = heads.find((i) => !other(cells[i]));
  const scoreCol = named >= 0 ? named : free !== undefined ? free : heads[0];
  return { nameCol, scoreCol, orderCol };
}

// The columns of a score table without a header: the score where most
// cells read as scores, the name the first other column with letters.
function guessColumns(table) {
  const width = Math.max(...table.map((r) => r.length));
  let best = -1;
  let scoreCol = 0;
  for (let c = 0; c < width; c++) {
    const k = table.filter((r) => readScore(r[c]) !== null).length;
    if (k > best) {
      best = k;
      scoreCol = c;
    }
  }
  let nameCol = -1;
  for (let c = 0; c < width && nameCol < 0; c++) {
    if (c !== scoreCol && table.some((r) => /\p{L}/u.test(r[c] || ''))) nameCol = c;
  }
  if (nameCol < 0) nameCol = 0;
  return { nameCol, scoreCol, orderCol: -1 };
}

// Tab-separated text (line-feed rows) to score-table rows for index id:
// { rows: [{ name, score, orden }], rejected: [name cells with no valid score] }.
export function parseRefTable(text, id) {
  const table = String(text ?? '')
    .split(/\r\n|\n|\r/)
    .map((line) => line.split('\t').map((c) => c.trim()))
    .filter((cells) => cells.some((c) => c !== ''));
  const out = { rows: [], rejected: [] };
  if (table.length === 0) return out;

  // The header row: a name header and a score header in two different cells.
  let head = -1;
  for (let r = 0; r < table.length && head < 0; r++) {
    const cells = table[r];
    const names = cells.map(isNameHead);
    const scores = cells.map(isScoreHead);
    if (names.some((x, i) => x && scores.some((y, j) => y && j !== i))) head = r;
  }

  const { nameCol, scoreCol, orderCol } = head >= 0 ? headColumns(table[head], id) : guessColumns(table);

  scoreRows(table, head, { nameCol, scoreCol, orderCol }, out);
  return out;
}

// The rows of a score table below its header row `head` into out.rows
// ({ name, score, orden }, each name once, a cell of several names split)
// and out.rejected (names whose value is no score).
export function scoreRows(table, head, { nameCol, scoreCol, orderCol }, out) {
  const seen = new Set();
  for (let r = head + 1; r < table.length; r++) {
    const row = table[r];
    const orden = orderCol >= 0 ? row[orderCol] || '' : '';
    const name = row[nameCol] || orden;
    if (!name) continue;
    const score = readScore(row[scoreCol]);
    if (score === null) {
      out.rejected.push(name);
      continue;
    }
    for (const part of splitNames(name)) {
      const k = normTax(part);
      if (seen.has(k)) continue;
      seen.add(k);
      out.rows.push({ name: part, score, orden });
    }
  }
  return out;
}

export const NO_ROWS_MSG =
  'No se encontraron filas con una familia y un puntaje de 0 a 10. Revisa que haya una columna de familias y otra de puntajes.';

// Stores a loaded table as state.bio.tablas[id]. Gives { ok: false, message }
// when the text holds no entry (nothing is stored), else { ok: true, n,
// rejected, toast }. Undo, saving and drawing are the caller's.
export function loadRefTable(state, id, text, fileName, now = new Date()) {
  const parsed = parseRefTable(text, id);
  if (parsed.rows.length === 0) return { ok: false, message: NO_ROWS_MSG };
  if (!isObj(state.bio)) state.bio = {};
  if (!isObj(state.bio.tablas)) state.bio.tablas = {};
  state.bio.tablas[id] = {
    rows: parsed.rows,
    archivo: fileName ? String(fileName) : 'tabla pegada',
    cargada: now.toISOString(),
  };
  let toast = `${BIO_IDX[id].full}: ${parsed.rows.length} entradas cargadas`;
  const k = parsed.rejected.length;
  if (k > 0) {
    toast += ` · ${k} filas sin puntaje válido: ${parsed.rejected.slice(0, 4).join(', ')}${k > 4 ? '…' : ''}`;
  }
  return { ok: true, n: parsed.rows.length, rejected: parsed.rejected, toast };
}

// Removes a loaded table (the built-in one is in force again).
export function removeRefTable(state, id) {
  if (isObj(state.bio) && isObj(state.bio.tablas)) {
    delete state.bio.tablas[id];
    if (Object.keys(state.bio.tablas).length === 0) delete state.bio.tablas;
  }
}

// Switches the BMWP/Bol complement on or off.
export function setComplement(state, on) {
  if (on) {
    if (isObj(state.bio)) delete state.bio.sinComplemento;
  } else {
    if (!isObj(state.bio)) state.bio = {};
    state.bio.sinComplemento = true;
  }
}
