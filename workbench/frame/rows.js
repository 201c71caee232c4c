// The site rows: the per-site record every analysis shares (the alpha
// indices of the site's abundance vector, its site-field value, then what
// each feature adds), and the abundance vectors they come from. Computed
// once per change of the state or of the view, for all tabs.
import { countOf } from './state.js';
import { mean } from './numeric.js';

// Alpha record of an abundance vector (plain array or typed array, one
// entry per taxon): richness S, total N, Shannon H (natural logarithm),
// Simpson's dominance D and diversity Simp = 1 − D, Margalef Mg and Pielou
// J. A pass for N and S, then one for the proportions; no allocation per
// entry. Undefined indices are null.
export function alpha(v) {
  const n = v.length;
  let N = 0;
  let S = 0;
  for (let i = 0; i < n; i++) {
    const x = v[i];
    N += x;
    if (x > 0) S++;
  }
  if (!(N > 0)) return { S, N, H: null, D: null, Simp: null, Mg: null, J: null };
  let H = 0;
  let D = 0;
  for (let i = 0; i < n; i++) {
    const x = v[i];
    if (x > 0) {
      const p = x / N;
      H -= p * Math.log(p);
      D += p * p;
    }
  }
  return {
    S,
    N,
    H,
    D,
    Simp: 1 - D,
    Mg: N > 1 ? (S - 1) / Math.log(N) : null,
    J: S > 1 ? H / Math.log(S) : null,
  };
}

// A site enters the per-site analyses when it has a code or a name.
const hasText = (t) => t !== undefined && t !== null && String(t).trim() !== '';
export const isShown = (site) => hasText(site.code) || hasText(site.name);
// The shown sites among the sites in the analysis, in table order.
export const shownSites = (active) => active.filter(isShown);

// The pooled vector: for every taxon, the sum of cellVal(sp, site) over the
// given sites. A plain array like the sites' vectors, so that alpha only
// ever sees one kind of array.
export function pooledVec(sites, species, cellVal) {
  const out = [];
  for (let i = 0; i < species.length; i++) out.push(0);
  for (const site of sites) {
    for (let i = 0; i < species.length; i++) out[i] += cellVal(species[i], site);
  }
  return out;
}
// The "Total (γ)" record: alpha of the pooled abundances, not an average.
export const pooledAlpha = (sites, species, cellVal) => alpha(pooledVec(sites, species, cellVal));

// The site-field value of a site: the stored entry as a number when it is
// present, not empty and finite, else null (also when there is no field).
export function coverOf(site, siteField) {
  if (!siteField) return null;
  const v = site[siteField.key];
  if (v === undefined || v === null) return null;
  if (typeof v === 'string' && v.trim() === '') return null;
  if (typeof v !== 'number' && typeof v !== 'string') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
}

// The alpha part of a site row; the features add their fields.
export function siteRowBase(site, vec, siteField) {
  const a = alpha(vec);
  return { s: site, S: a.S, N: a.N, H: a.H, D: a.D, Simp: a.Simp, Mg: a.Mg, J: a.J, C: coverOf(site, siteField) };
}

// Mean of the rows' site-field values (the Total row's cell), null when no
// row has one.
export const meanC = (rows) => mean(rows.map((r) => r.C));

// The abundance vectors of the sites in the analysis, one per site (a plain
// array, taxa of the view in table order), each entry what views.cellVal
// gives: the cells are visited once, through the taxa's counts, instead of
// once per taxon and site.
export const siteVectors = (views, sites, species) => drain(siteVectorsSteps(views, sites, species));

// The same as steps that yield after every few taxa.
function* siteVectorsSteps(views, sites, species) {
  const at = new Map();
  sites.forEach((s, i) => at.set(s.id, i));
  const vectors = sites.map(() => new Array(species.length).fill(0));
  // Not surveyed (NA) for a subgroup: that subgroup's taxa count 0 there.
  const subs = new Map();
  const naOf = (sub) => {
    let na = subs.get(sub);
    if (!na) {
      na = sites.map((s) => views.estadoOf(s, sub) !== 'relevado');
      subs.set(sub, na);
    }
    return na;
  };
  for (let j = 0; j < species.length; j++) {
    const sp = species[j];
    if (!sp.counts || typeof sp.counts !== 'object') continue;
    const na = naOf(views.subOf(sp));
    for (const id of Object.keys(sp.counts)) {
      const i = at.get(id);
      if (i === undefined || na[i]) continue;
      vectors[i][j] = countOf(sp, id);
    }
    if (j % 16 === 15) yield;
  }
  return vectors;
}

// What a generator returns once run to its end.
function drain(steps) {
  for (;;) {
    const s = steps.next();
    if (s.done) return s.value;
  }
}

// What the analyses share, for the current state and view:
//   active   the sites in the analysis, in table order
//   species  the taxa in view
//   vecOf    site → its abundance vector
//   shown    the active sites with a code or a name
//   rows     their site rows (alpha, C, then every feature's additions)
//   pooled   the alpha record of the shown sites pooled ("Total (γ)")
// `additions` gives the row additions, each (row, site, ctx, vec) → void,
// where vec is the site's abundance vector (taxa of the view in order).
// Recomputed only when `version()` or the view changed since the last call.
//
// rows.steps() gives the same work as steps that yield between pieces (a
// few taxa, a site), for a caller that runs them with pauses; once run to
// the end, rows() gives what they made. Nothing is kept of steps left
// unfinished.
export function makeSiteRows({ views, siteField, version, view, additions, ctx }) {
  let cache = null;
  const keyNow = () => `${version()}\u0000${view()}`;
  function* computeSteps() {
    const active = views.activeSites();
    const species = views.viewSpecies();
    const vectors = yield* siteVectorsSteps(views, active, species);
    const byId = new Map(active.map((s, i) => [s.id, vectors[i]]));
    const vecOf = (site) => byId.get(site.id) || views.vec(site, species);
    const shown = shownSites(active);
    const adds = additions();
    const rows = [];
    for (const s of shown) {
      const vec = vecOf(s);
      const row = siteRowBase(s, vec, siteField);
      for (const add of adds) add(row, s, ctx, vec);
      rows.push(row);
      yield;
    }
    const pool = new Array(species.length).fill(0);
    for (const s of shown) {
      const v = vecOf(s);
      for (let j = 0; j < v.length; j++) pool[j] += v[j];
    }
    return { active, species, vecOf, shown, rows, pooled: alpha(pool) };
  }
  const rows = () => {
    const key = keyNow();
    if (!cache || cache.key !== key) cache = { key, data: drain(computeSteps()) };
    return cache.data;
  };
  rows.steps = function* steps() {
    const key = keyNow();
    if (cache && cache.key === key) return cache.data;
    const data = yield* computeSteps();
    // Kept only when the state did not change while the steps ran.
    if (keyNow() === key) cache = { key, data };
    return data;
  };
  return rows;
}
