// What the rarefaction tab and its workbook sheet show, worked out from the
// sites' abundance vectors: which methods the measure allows, the common
// sample size, the rarefied richness and the curves of every site, the
// richness estimators per site, the Hill numbers per site and pooled, and
// the diversity profiles. Pure: plain data in, plain data out.
import { allCounts, positives, rarefySe, distinct, curveSizes, rareCurve, estimateR, hillProfile, SCALES } from './rare.js';
import { sampleOf, asymptotic, coverage, observed } from './hill.js';
import { DEFAULT_SEED } from '../stats/random.js';
import { DEFAULT_REPLICATES, MAX_REPLICATES } from './hill.js';

// The measures that are counts of individuals (the configurations' unit ids).
export const COUNT_UNITS = new Set(['individuos', 'conteo']);

// The points of each site's rarefaction curve.
export const CURVE_POINTS = 40;

// Whether the methods that need counts may run: { ok, why } with why
// 'unit' (the measure is a density, a cover, a CPUE or a biomass) or
// 'whole' (a count with values that are not whole numbers ≥ 0).
export function countsCheck(unit, vectors) {
  if (!COUNT_UNITS.has(unit && unit.id)) return { ok: false, why: 'unit' };
  if (!allCounts(vectors)) return { ok: false, why: 'whole' };
  return { ok: true, why: null };
}

// The stored settings read with their defaults: { n (null: the smallest
// N), reps, seed }.
export function settingsOf(stored) {
  const r = stored && typeof stored === 'object' ? stored : {};
  const n = Number.isInteger(r.n) && r.n >= 1 ? r.n : null;
  const reps = Number.isInteger(r.reps) && r.reps >= 2 && r.reps <= MAX_REPLICATES ? r.reps : DEFAULT_REPLICATES;
  const seed = Number.isInteger(r.seed) && r.seed >= 0 && r.seed <= 0xffffffff ? r.seed : DEFAULT_SEED;
  return { n, reps, seed };
}

const total = (v) => {
  let s = 0;
  for (let i = 0; i < v.length; i++) s += v[i];
  return s;
};

// The pooled vector of the sites.
export function pooledOf(vectors) {
  const p = vectors.length ? vectors[0].length : 0;
  const out = new Float64Array(p);
  for (const v of vectors) for (let j = 0; j < p; j++) out[j] += v[j];
  return out;
}

// The Hill numbers of one vector: observed always; with counts, the
// asymptotic estimates and the sample coverage too.
export function hillRow(v, counts) {
  const obs = observed(v);
  if (!counts) return { observed: obs, estimate: null, coverage: null };
  const s = sampleOf(v);
  if (!(s.n > 0)) return { observed: obs, estimate: [NaN, NaN, NaN], coverage: NaN };
  return { observed: obs, estimate: asymptotic(s), coverage: coverage(s, s.n) };
}

// The tab's model. sites: [{ code, name }]; vectors: their abundance
// vectors; counts: countsCheck(...).ok; settings: settingsOf(...).
// why: countsCheck(...).why. Gives { sites, counts, why, N, S, minN, n, nAsked, rarefied, curves, est,
// hill, pooledHill, profiles, pooledProfile, settings }; the per-site
// lists follow sites (null where a site has no individuals).
export function rareModel({ sites, vectors, counts, settings, why = null }) {
  const N = vectors.map(total);
  const S = vectors.map((v) => positives(v).length);
  const withN = N.filter((x) => x > 0);
  const minN = withN.length ? Math.min(...withN) : 0;
  const pooled = pooledOf(vectors);
  const out = {
    sites, counts, why, N, S, minN, n: null, nAsked: settings.n, settings,
    rarefied: null, curves: null, est: null,
    hill: vectors.map((v, i) => (N[i] > 0 ? hillRow(v, counts) : null)),
    pooledHill: total(pooled) > 0 ? hillRow(pooled, counts) : null,
    profiles: vectors.map((v, i) => (N[i] > 0 ? hillProfile(v) : null)),
    pooledProfile: total(pooled) > 0 ? hillProfile(pooled) : null,
    scales: SCALES,
  };
  if (!counts || !minN) return out;
  // The common size: the one asked for when no site is smaller, else the
  // smallest N (rarefying above a site's N would give its S unchanged).
  const n = settings.n && settings.n <= minN ? settings.n : minN;
  out.n = n;
  out.rarefied = vectors.map((v, i) => (N[i] > 0 ? rarefySe(distinct(positives(v)), n) : null));
  out.curves = vectors.map((v, i) => {
    if (!(N[i] > 0)) return null;
    const sizes = curveSizes(N[i], CURVE_POINTS, [n]);
    return { sizes, S: rareCurve(v, sizes).map((p) => p.S) };
  });
  out.est = vectors.map((v, i) => (N[i] > 0 ? estimateR(v) : null));
  return out;
}
