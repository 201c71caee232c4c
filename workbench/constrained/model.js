// The constrained analysis of one table as a single piece of work, run as
// the frame's job "constrained" (or on the page, with the same result): the
// community of the sites that have every chosen variable, transformed as
// the method asks, fitted to the variables, its scores, R², permutation
// tests, inflation factors, forward selection, variance partitioning and
// the Mantel test. Plain data in, plain data out.
import { initPCA, initCA, initDB, fitModel, scoresOf, rSquared, explanatory, matrix } from './fit.js';
import { permutationTests, axisTests, ccaAdjR2, vif, varpart, forwardSelect, mantel } from './tests.js';
import { permutationMatrix, DEFAULT_SEED, DEFAULT_PERMUTATIONS } from '../stats/random.js';
import { simMatrices, hellingerRows } from '../stats/similarity.js';

export const METHODS = ['rda', 'cca', 'dbrda'];
const SIM_KEYS = ['jac', 'mh', 'bc'];

// The Hellinger transformation: the square root of each site's shares.
export const hellinger = (Y) => matrix(Y.n, Y.p, hellingerRows(Y.a, Y.n, Y.p));

// The dissimilarity 1 − S of the chosen similarity between every two sites,
// from the similarity matrices of the stats layer.
function dissimilarity(Y, key) {
  const k = SIM_KEYS.includes(key) ? key : 'bc';
  const { n, p } = Y;
  const rows = Array.from({ length: n }, (_, i) => Y.a.subarray(i * p, i * p + p));
  const S = simMatrices(rows, [k])[k];
  const D = new Float64Array(n * n);
  for (let i = 0; i < n; i++) for (let j = 0; j < n; j++) D[i * n + j] = i === j ? 0 : 1 - S[i][j];
  return D;
}

// The Euclidean distance of the sites on the numeric terms, each variable
// standardised (mean 0, standard deviation 1); null without one.
function envDistance(terms, n) {
  const cols = terms.filter((t) => t.values).map((t) => {
    const v = Array.from(t.values);
    const m = v.reduce((s, x) => s + x, 0) / n;
    const sd = Math.sqrt(v.reduce((s, x) => s + (x - m) ** 2, 0) / (n - 1));
    return v.map((x) => (sd > 0 ? (x - m) / sd : 0));
  });
  if (!cols.length) return null;
  const E = new Float64Array(n * n);
  for (let i = 0; i < n; i++) {
    for (let j = i + 1; j < n; j++) {
      let s = 0;
      for (const c of cols) s += (c[i] - c[j]) ** 2;
      E[i * n + j] = E[j * n + i] = Math.sqrt(s);
    }
  }
  return E;
}

// The great-circle distance in km between the sites (latitude and longitude
// in decimal degrees), by the haversine formula on the Earth's mean radius
// (6371.0088 km, IUGG); null without coordinates.
export const EARTH_KM = 6371.0088;
export function geoDistance(lat, lon) {
  if (!lat || !lon) return null;
  const n = lat.length;
  const rad = Math.PI / 180;
  const G = new Float64Array(n * n);
  for (let i = 0; i < n; i++) {
    for (let j = i + 1; j < n; j++) {
      const dl = (lat[j] - lat[i]) * rad;
      const dn = (lon[j] - lon[i]) * rad;
      const h = Math.sin(dl / 2) ** 2 + Math.cos(lat[i] * rad) * Math.cos(lat[j] * rad) * Math.sin(dn / 2) ** 2;
      G[i * n + j] = G[j * n + i] = 2 * EARTH_KM * Math.asin(Math.min(1, Math.sqrt(h)));
    }
  }
  return G;
}

const first = (list, k) => list.slice(0, k).map((x) => Array.from(x));

// The job. input:
//   method   'rda' (of the Hellinger table), 'cca' (of the table) or 'dbrda'
//   index    the similarity of db-RDA and of the Mantel test: 'bc', 'jac', 'mh'
//   n, p, Y  the sites' abundances (Float64Array n·p, taxa in columns)
//   terms    [{ name, values } | { name, levels }], one value per site
//   count, seed   the permutations
//   select   whether to run the forward selection
//   sets     the variance partitioning: two or three lists of term indices, or null
//   mantel   'pearson' | 'spearman' | null
//   against  what the community is tested against: 'env' (the variables),
//            'geo' (the distance between the sites), 'partial' (the
//            variables given the distance between the sites)
//   lat, lon the sites' coordinates (Float64Array n), or null
// progress({ done, total }) is called along the way.
export function constrainedJob(input, progress = () => {}) {
  const { method, n, p, terms } = input;
  const Y = matrix(n, p, input.Y);
  const count = input.count ?? DEFAULT_PERMUTATIONS;
  const seed = input.seed ?? DEFAULT_SEED;
  const perms = permutationMatrix(n, count, seed);
  const D = method === 'dbrda' || input.mantel ? dissimilarity(Y, input.index) : null;
  const init = method === 'cca' ? initCA(Y) : method === 'dbrda' ? initDB(n, (i, j) => D[i * n + j]) : initPCA(hellinger(Y));
  const X = explanatory(terms);
  const fit = fitModel(init, X);
  const c = fit.constrained;
  const rank = c ? c.eig.length : 0;
  const steps = 1 + rank + (input.mantel ? 1 : 0) + (input.select ? 1 : 0);
  let done = 0;
  const step = () => progress({ done: ++done, total: steps });
  const tests = c ? permutationTests(fit, X, perms) : null;
  step();
  const axes = c && !(method === 'dbrda' && c.eig.some((x) => x < 0)) ? axisTests(init, fit, X, null, perms, { cutoff: AXIS_CUTOFF, onAxis: step }) : [];
  const r2 = rSquared(fit);
  const s = scoresOf(fit, 2);
  const out = {
    method, n, p, count, seed, tot: fit.tot, r2: r2.r2, adj: method === 'cca' && tests ? ccaAdjR2(fit, tests) : r2.adj,
    constrained: c ? { eig: c.eig.slice(), tot: c.tot, qrank: c.qrank, kept: c.kept, aliased: c.aliased } : null,
    residual: { eig: fit.residual.eig.slice(), tot: fit.residual.tot },
    scores: { eig: s.eig.slice(0, 2), sites: first(s.sites, 2), lc: first(s.lc, 2), species: first(s.species, 2), biplot: s.biplot.map((r) => r.slice(0, 2)) },
    tests: tests ? { model: { df: tests.model.df, chi: tests.model.chi, F: tests.model.F, p: tests.model.p }, terms: tests.terms, residual: tests.residual } : null,
    axes,
    vif: vif(X, init.rw || null).map((v, j) => ({ name: X.names[j], vif: v })),
    selection: input.select && terms.length > 1 ? forwardSelect(init, { names: terms.map((t) => t.name), sets: terms.map((t) => explanatory([t])) }, perms) : null,
    varpart: partition(init, input, terms),
    mantel: null,
  };
  if (input.select) step();
  out.mantel = input.mantel ? mantelOf(n, D, { E: envDistance(terms, n), G: geoDistance(input.lat, input.lon) }, perms, input) : null;
  if (input.mantel) step();
  return out;
}

// The axes are tested in turn until the first whose p passes this.
export const AXIS_CUTOFF = 0.05;

// The variance partitioning between the sets of terms the input names (not
// for CCA, whose adjusted R² comes from permutations).
function partition(init, input, terms) {
  if (!input.sets || input.sets.length < 2 || input.method === 'cca') return null;
  const vp = varpart(init, input.sets.map((idx) => explanatory(idx.map((k) => terms[k]))));
  vp.sets = input.sets.map((idx) => idx.map((k) => terms[k].name));
  return vp;
}

// The Mantel test of the community's dissimilarity against the
// environmental distance, the geographic one, or the first given the second
// (partial), with the pairs for the distance-decay plot (similarity against
// the distance tested).
function mantelOf(n, D, { E, G }, perms, input) {
  const against = input.against || 'env';
  const Y = against === 'geo' ? G : E;
  const Z = against === 'partial' ? G : null;
  if (!Y || (against === 'partial' && !Z)) return null;
  const m = mantel(n, (i, j) => D[i * n + j], (i, j) => Y[i * n + j], perms, { method: input.mantel, z: Z ? (i, j) => Z[i * n + j] : null });
  const pairs = (n * (n - 1)) / 2;
  const dist = new Float64Array(pairs);
  const sim = new Float64Array(pairs);
  let k = 0;
  for (let j = 0; j < n; j++) {
    for (let i = j + 1; i < n; i++) {
      dist[k] = Y[i * n + j];
      sim[k++] = 1 - D[i * n + j];
    }
  }
  return { method: input.mantel, index: input.index, against, r: m.statistic, p: m.p, env: dist, sim };
}
