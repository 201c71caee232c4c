// Macroinvertebrate metrics of a site beyond BMWP', without the page: those
// read from the table itself (richness of taxa and of families, EPT
// richness, the shares of EPT, Chironomidae, Oligochaeta and the dominant
// taxon in the abundance, the EPT/Chironomidae ratio, richness and share by
// order and by class), Hilsenhoff's family biotic index from the user's
// tolerance table, and the score, ASPT and class of each of the user's
// named score tables.
//
// Like the built-in indices, everything a drawing shares is worked out once
// (macroPrepare: each taxon's family, rank and matches); a site then only
// adds numbers over its abundance vector.
import { normTax, baseOf, classOf } from './common.js';
import { famOf, scoreFor } from './bio.js';
import { FAMILY_GROUP } from '../taxa/families.js';
import { rankOf, EPT_ORDERS } from '../taxa/family-ranks.js';
import { scoreTables, toleranceTable, classScale } from './macro-tables.js';

// Strings to small numbers, in order of first sight.
function interner() {
  const ids = new Map();
  const list = [];
  return {
    list,
    id(s) {
      let k = ids.get(s);
      if (k === undefined) {
        k = list.length;
        ids.set(s, k);
        list.push(s);
      }
      return k;
    },
  };
}

// One table over the taxa: each taxon's counting key (-1: no entry), score.
function tablePlan(table, fams) {
  const keys = interner();
  const key = new Int32Array(fams.length).fill(-1);
  const score = new Float64Array(fams.length);
  for (let i = 0; i < fams.length; i++) {
    if (fams[i] === null) continue;
    const m = scoreFor(table, fams[i]);
    if (!m) continue;
    key[i] = keys.id(m.key);
    score[i] = m.entry.score;
  }
  return { key, score, nKeys: keys.list.length };
}

// What every site of one drawing shares. species: the taxa of the view;
// bio: state.bio.
export function macroPrepare(species, bio) {
  const n = species.length;
  const fams = species.map((sp) => (String(sp.name ?? '').trim() === '' ? null : famOf(sp)));
  const famIds = interner();
  const orders = interner();
  const classes = interner();
  const unknown = interner();
  const fam = new Int32Array(n).fill(-1); // family (or group) counted by the family richness
  const ord = new Int32Array(n).fill(-1);
  const cls = new Int32Array(n).fill(-1);
  const unk = new Int32Array(n).fill(-1); // a name the family list does not know
  const ept = new Uint8Array(n);
  const chir = new Uint8Array(n);
  const olig = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const f = fams[i];
    if (f === null) continue;
    const base = baseOf(normTax(f));
    const r = rankOf(base);
    if (r) {
      if (r.rank === 'familia' || r.rank === 'grupo') fam[i] = famIds.id(normTax(r.name));
      if (r.order) ord[i] = orders.id(r.order);
      if (r.cls) cls[i] = classes.id(r.cls);
      if (EPT_ORDERS.has(r.order.toLowerCase())) ept[i] = 1;
    } else {
      // A family the list does not know still counts as a family; its
      // order and class stay unknown.
      if (base.endsWith('idae')) fam[i] = famIds.id(base);
      unk[i] = unknown.id(f);
    }
    if (base === 'chironomidae') chir[i] = 1;
    if (base === 'oligochaeta' || FAMILY_GROUP[base] === 'oligochaeta') olig[i] = 1;
  }
  const tables = scoreTables(bio).map((t) => ({ table: t, plan: tablePlan(t, fams), scale: classScale(t.clases, 'min') }));
  const tolTab = toleranceTable(bio);
  const tol = tolTab ? { table: tolTab, plan: tablePlan(tolTab, fams), scale: classScale(tolTab.clases, 'max') } : null;
  return {
    n, fams, fam, ord, cls, unk, ept, chir, olig, tables, tol,
    famNames: famIds.list, orders: orders.list, classes: classes.list, unknown: unknown.list,
    seenFam: new Int32Array(famIds.list.length), seenUnk: new Int32Array(unknown.list.length),
    seenKey: new Int32Array(Math.max(0, ...tables.map((t) => t.plan.nKeys), tol ? tol.plan.nKeys : 0)),
    gen: 0,
  };
}

const pct = (part, whole) => (whole > 0 ? (100 * part) / whole : null);

// One named table at a site: { value, n, ASPT, unscored }.
function tableAt(prep, t, vec) {
  const { key, score } = t.plan;
  const g = ++prep.gen;
  const seen = prep.seenKey;
  const unscored = [];
  const seenName = new Set();
  let value = 0;
  let n = 0;
  for (let i = 0; i < prep.n; i++) {
    if (!(vec[i] > 0) || prep.fams[i] === null) continue;
    const k = key[i];
    if (k < 0) {
      const f = prep.fams[i];
      if (!seenName.has(f)) {
        seenName.add(f);
        unscored.push(f);
      }
      continue;
    }
    if (seen[k] !== g) {
      seen[k] = g;
      value += score[i];
      n++;
    }
  }
  return { value, n, ASPT: n > 0 ? value / n : null, unscored };
}

// Hilsenhoff's index at a site: Σ nᵢ tᵢ / Σ nᵢ over the taxa whose family
// has a tolerance value; the families without one are named.
function toleranceAt(prep, vec) {
  const { key, score } = prep.tol.plan;
  let sum = 0;
  let nWith = 0;
  let nAll = 0;
  const missing = [];
  const seenName = new Set();
  for (let i = 0; i < prep.n; i++) {
    const v = vec[i];
    if (!(v > 0) || prep.fams[i] === null) continue;
    nAll += v;
    if (key[i] < 0) {
      const f = prep.fams[i];
      if (!seenName.has(f)) {
        seenName.add(f);
        missing.push(f);
      }
      continue;
    }
    sum += v * score[i];
    nWith += v;
  }
  return { FBI: nWith > 0 ? sum / nWith : null, nWith, nAll, pWith: pct(nWith, nAll), missing };
}

// The metrics of one site from its abundance vector (values by taxon
// position of the view).
export function macroAt(prep, vec) {
  const g = ++prep.gen;
  const { fam, ord, cls, unk, ept, chir, olig, seenFam, seenUnk } = prep;
  const ordF = new Int32Array(prep.orders.length);
  const ordN = new Float64Array(prep.orders.length);
  const clsF = new Int32Array(prep.classes.length);
  const clsN = new Float64Array(prep.classes.length);
  const unknown = [];
  let S = 0;
  let F = 0;
  let EPT = 0;
  let N = 0;
  let nEPT = 0;
  let nChir = 0;
  let nOlig = 0;
  let top = 0;
  for (let i = 0; i < prep.n; i++) {
    const v = vec[i];
    if (!(v > 0) || prep.fams[i] === null) continue;
    S++;
    N += v;
    if (v > top) top = v;
    const o = ord[i];
    const c = cls[i];
    if (o >= 0) ordN[o] += v;
    if (c >= 0) clsN[c] += v;
    if (ept[i]) nEPT += v;
    if (chir[i]) nChir += v;
    if (olig[i]) nOlig += v;
    const f = fam[i];
    if (f >= 0 && seenFam[f] !== g) {
      seenFam[f] = g;
      F++;
      if (ept[i]) EPT++;
      if (o >= 0) ordF[o]++;
      if (c >= 0) clsF[c]++;
    }
    const u = unk[i];
    if (u >= 0 && seenUnk[u] !== g) {
      seenUnk[u] = g;
      unknown.push(prep.unknown[u]);
    }
  }
  const out = {
    S, F, EPT, N, nEPT, nChir, nOlig,
    pEPT: pct(nEPT, N), pChir: pct(nChir, N), pOlig: pct(nOlig, N), pDom: pct(top, N),
    EPTC: nChir > 0 ? nEPT / nChir : null,
    ordF, ordN, clsF, clsN, unknown,
    tables: prep.tables.map((t) => tableAt(prep, t, vec)),
    tol: prep.tol ? toleranceAt(prep, vec) : null,
  };
  return out;
}

// ---- the per-site variables

// The fixed metrics: key in the site row, label, symbol, decimals, and
// the value's member in macroAt's record.
export const MACRO_VARS = [
  { k: 'mF', label: 'Riqueza de familias', sym: 'F', d: 0, of: 'F' },
  { k: 'mEPT', label: 'Riqueza EPT (familias)', sym: 'EPT', d: 0, of: 'EPT' },
  { k: 'mpEPT', label: '% EPT (abundancia)', sym: '% EPT', d: 1, of: 'pEPT' },
  { k: 'mpChir', label: '% Chironomidae', sym: '% Chir', d: 1, of: 'pChir' },
  { k: 'mpOlig', label: '% Oligochaeta', sym: '% Olig', d: 1, of: 'pOlig' },
  { k: 'mpDom', label: '% del taxón dominante', sym: '% dom', d: 1, of: 'pDom' },
  { k: 'mEPTC', label: 'EPT / Chironomidae', sym: 'EPT/Chir', d: 2, of: 'EPTC' },
];

// Every variable a drawing offers: the fixed ones, Hilsenhoff's index when a
// tolerance table is loaded, each named table's score and ASPT, and the
// families and abundance share of each class present in the view.
export function macroVars(prep) {
  const list = MACRO_VARS.map(({ k, label, sym, d }) => ({ k, label, sym, d }));
  if (prep.tol) list.push({ k: 'mFBI', label: 'IBF de Hilsenhoff', sym: 'IBF', d: 2 });
  for (const t of prep.tables) {
    list.push({ k: `mT:${t.table.id}`, label: `Puntaje ${t.table.nombre}`, sym: t.table.nombre, d: 0 });
    list.push({ k: `mA:${t.table.id}`, label: `ASPT ${t.table.nombre}`, sym: `ASPT ${t.table.nombre}`, d: 2 });
  }
  for (const c of prep.classes) {
    list.push({ k: `mcF:${c}`, label: `Familias de ${c}`, sym: `F ${c}`, d: 0 });
    list.push({ k: `mcP:${c}`, label: `% de abundancia de ${c}`, sym: `% ${c}`, d: 1 });
  }
  return list;
}

// Adds a site's metrics to its analysis row: the variables above, and the
// whole record as `macro`.
export function macroAddToRow(row, prep, vec) {
  const m = macroAt(prep, vec);
  for (const v of MACRO_VARS) row[v.k] = m[v.of];
  if (prep.tol) row.mFBI = m.tol.FBI;
  prep.tables.forEach((t, i) => {
    row[`mT:${t.table.id}`] = m.tables[i].value;
    row[`mA:${t.table.id}`] = m.tables[i].ASPT;
  });
  prep.classes.forEach((c, i) => {
    row[`mcF:${c}`] = m.clsF[i];
    row[`mcP:${c}`] = pct(m.clsN[i], m.N);
  });
  row.macro = m;
  return row;
}

// The class of a named table's score and of the tolerance index.
export const tableClass = (t, r) => classOf(t.scale, r.value);
export const tolClass = (prep, r) => (prep.tol ? classOf(prep.tol.scale, r.FBI) : null);
