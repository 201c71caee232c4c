// Community ordination: the sites placed by their taxa. Principal
// coordinates of a dissimilarity (1 − a similarity of the beta tab),
// correspondence analysis of the taxa table, principal components of the
// Hellinger-transformed table, and the fit of per-site variables onto any
// of them as vectors. Pure: plain numbers and typed arrays in and out.
//
// Tables come in as the sites' abundance vectors (one entry per taxon,
// sites in table order), as beta.js takes them.
import { symEigen, pcoa } from '../../stats/eigen.js';
import { permutationMatrix } from '../../stats/random.js';
import { hellingerRows } from '../../stats/similarity.js';

const EPS = 2.220446049250313e-16;
const SQRT_EPS = Math.sqrt(EPS);

// The taxa present at some site, by their index into the vectors, and the
// table of the sites over them in one row-major Float64Array (n × m).
export function taxaTable(vectors) {
  const n = vectors.length;
  const len = n ? vectors[0].length : 0;
  const keep = [];
  for (let t = 0; t < len; t++) {
    for (let i = 0; i < n; i++) {
      if (vectors[i][t] > 0) {
        keep.push(t);
        break;
      }
    }
  }
  const m = keep.length;
  const X = new Float64Array(n * m);
  for (let i = 0; i < n; i++) {
    const v = vectors[i];
    for (let j = 0; j < m; j++) X[i * m + j] = v[keep[j]];
  }
  return { n, m, taxa: keep, X };
}

// The sign of each axis fixed so that its site score of largest absolute
// value (the first such) is positive; the taxa's scores follow.
function orient(siteCols, taxonCols) {
  siteCols.forEach((col, k) => {
    let best = 0;
    for (let i = 1; i < col.length; i++) if (Math.abs(col[i]) > Math.abs(col[best]) + 1e-12) best = i;
    if (col[best] < 0) {
      for (let i = 0; i < col.length; i++) col[i] = -col[i];
      const t = taxonCols?.[k];
      if (t) for (let j = 0; j < t.length; j++) t[j] = -t[j];
    }
  });
}

// Shares of the axes as vegan's eigenvalue summary gives them: |λ| over the
// sum of all eigenvalues (negative ones included); the cumulative share
// only when no eigenvalue is negative.
export function shares(values) {
  let sum = 0;
  let neg = false;
  for (const v of values) {
    sum += v;
    if (v < 0) neg = true;
  }
  let c = 0;
  return Array.from(values, (v) => {
    const share = Math.abs(v) / sum;
    c += share;
    return { value: v, share, cum: neg ? null : c };
  });
}

// Principal coordinates of the sites from a similarity matrix (rows of n,
// as beta.js gives them): dissimilarity 1 − s. Every eigenvalue of Gower's
// matrix with its share, and the scores of the axes of positive eigenvalue
// (what cmdscale(eig = TRUE) and wcmdscale(add = FALSE) keep), each axis
// oriented. { values, shares, negatives (how many), sumNeg, axes: [{ value,
// share, scores }] }.
export function pcoaOfSimilarity(M) {
  const n = M.length;
  const dist = (i, j) => 1 - M[i][j];
  const res = pcoa(n, dist);
  const sh = shares(res.values);
  const axes = res.axes.filter((a) => a.positive);
  orient(axes.map((a) => a.scores));
  const tol = SQRT_EPS * Math.abs(res.values[0] || 0);
  let negatives = 0;
  let sumNeg = 0;
  for (const v of res.values) {
    if (v < -tol) {
      negatives++;
      sumNeg += v;
    }
  }
  return {
    method: 'pcoa',
    n,
    values: res.values,
    shares: sh,
    negatives,
    sumNeg,
    axes: axes.map((a) => ({ value: a.value, share: Math.abs(a.value) / sumOf(res.values), scores: a.scores })),
  };
}

const sumOf = (v) => {
  let s = 0;
  for (const x of v) s += x;
  return s;
};

// The cross-product Y·Yᵀ of a table (n × m row-major), summed taxon by
// taxon over the sites that hold the taxon (tables are mostly zeros).
function crossSites(Y, n, m) {
  const G = new Float64Array(n * n);
  const at = new Int32Array(n);
  const val = new Float64Array(n);
  for (let j = 0; j < m; j++) {
    let c = 0;
    for (let i = 0; i < n; i++) {
      const y = Y[i * m + j];
      if (y !== 0) {
        at[c] = i;
        val[c++] = y;
      }
    }
    for (let a = 0; a < c; a++) {
      const ia = at[a] * n;
      const va = val[a];
      for (let b = a; b < c; b++) G[ia + at[b]] += va * val[b];
    }
  }
  for (let i = 0; i < n; i++) for (let k = i + 1; k < n; k++) G[k * n + i] = G[i * n + k];
  return G;
}

// The eigen axes of a site Gram matrix whose eigenvalue is not null (above
// √ε of the largest, as vegan keeps them): { values, vecs (unit site
// vectors) }.
function gramAxes(G, n, maxAxes) {
  const { values, vectors } = symEigen(G, n);
  const tol = SQRT_EPS * Math.max(values[0] || 0, 0);
  const out = { values: [], vecs: [] };
  for (let k = 0; k < n && out.values.length < maxAxes; k++) {
    if (!(values[k] > tol)) break;
    const u = new Float64Array(n);
    for (let i = 0; i < n; i++) u[i] = vectors[i * n + k];
    out.values.push(values[k]);
    out.vecs.push(u);
  }
  return out;
}

// Yᵀ·u over the table's entries that are not 0, into a new array of m.
function tCross(Y, n, m, u) {
  const out = new Float64Array(m);
  for (let i = 0; i < n; i++) {
    const ui = u[i];
    if (ui === 0) continue;
    const row = i * m;
    for (let j = 0; j < m; j++) {
      const y = Y[row + j];
      if (y !== 0) out[j] += y * ui;
    }
  }
  return out;
}

// Correspondence analysis of the table, as vegan's cca(X): the chi-square
// standardised table Q̄ = (P − r cᵀ) / √(r cᵀ) (P = X / its total, r and c
// the row and column sums of P) decomposed into its singular values; the
// eigenvalues are their squares. Site scores u / √r and taxon scores v / √c,
// scaled for `scaling` 2 (taxa by √λ) or 1 (sites by √λ).
// { method, n, m, total (inertia), values, axes: [{ value, share, sites,
// taxa }], rowWeights }.
export function correspondence(tab, { scaling = 2, maxAxes = Infinity, taxonAxes = Infinity } = {}) {
  const { n, m, X } = tab;
  let tot = 0;
  for (let p = 0; p < X.length; p++) tot += X[p];
  const r = new Float64Array(n);
  const c = new Float64Array(m);
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < m; j++) {
      const p = X[i * m + j] / tot;
      r[i] += p;
      c[j] += p;
    }
  }
  // A = P / √(r cᵀ); Q̄ Q̄ᵀ = A Aᵀ − √r √rᵀ.
  const A = new Float64Array(n * m);
  const sr = r.map(Math.sqrt);
  const sc = c.map(Math.sqrt);
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < m; j++) {
      const x = X[i * m + j];
      if (x !== 0) A[i * m + j] = x / tot / (sr[i] * sc[j]);
    }
  }
  const G = crossSites(A, n, m);
  for (let i = 0; i < n; i++) for (let k = 0; k < n; k++) G[i * n + k] -= sr[i] * sr[k];
  const ax = gramAxes(G, n, Math.min(maxAxes, n - 1, m - 1));
  // The total inertia: the trace of Q̄ Q̄ᵀ.
  let inertia = 0;
  for (let i = 0; i < n; i++) inertia += G[i * n + i];
  const sites = [];
  const taxa = [];
  ax.values.forEach((lam, k) => {
    const u = ax.vecs[k];
    const s = Math.sqrt(lam);
    // v = Q̄ᵀ u / σ = (Aᵀ u − √c (√rᵀ u)) / σ, and √rᵀ u = 0 on these axes
    // (worked for the first `taxonAxes` axes only; NaN beyond).
    const v = k < taxonAxes ? tCross(A, n, m, u) : new Float64Array(m).fill(NaN);
    const site = new Float64Array(n);
    const taxon = new Float64Array(m);
    const fs = scaling === 1 ? s : 1;
    const ft = scaling === 1 ? 1 : s;
    for (let i = 0; i < n; i++) site[i] = (u[i] / sr[i]) * fs;
    for (let j = 0; j < m; j++) taxon[j] = (v[j] / s / sc[j]) * ft;
    sites.push(site);
    taxa.push(taxon);
  });
  orient(sites, taxa);
  return {
    method: 'ca',
    n,
    m,
    scaling,
    total: inertia,
    values: Float64Array.from(ax.values),
    rowWeights: r,
    axes: ax.values.map((value, k) => ({ value, share: value / inertia, sites: sites[k], taxa: taxa[k] })),
  };
}

// The Hellinger transformation (vegan's decostand "hellinger"): each value
// over its site's total, square-rooted.
export const hellinger = (tab) => ({ ...tab, X: hellingerRows(tab.X, tab.n, tab.m) });

// Principal components of the Hellinger-transformed table, as vegan's
// rda(decostand(X, "hellinger")): the centred table over √(n − 1)
// decomposed into singular values, the eigenvalues their squares (the
// variances along the axes). Scores as vegan scales them (scaling 2: the
// sites u·C, the taxa v·√(λ / Σλ)·C; scaling 1: the sites u·√(λ / Σλ)·C,
// the taxa v·C; C = ((n − 1)·Σλ)^¼).
export function hellingerPca(tab, { scaling = 2, maxAxes = Infinity, taxonAxes = Infinity } = {}) {
  const { n, m } = tab;
  const Y = hellinger(tab).X;
  const mean = new Float64Array(m);
  for (let i = 0; i < n; i++) for (let j = 0; j < m; j++) mean[j] += Y[i * m + j];
  for (let j = 0; j < m; j++) mean[j] /= n;
  // Yc Ycᵀ = Y Yᵀ − a 1ᵀ − 1 aᵀ + b, a = Y·mean, b = meanᵀ mean.
  const G = crossSites(Y, n, m);
  const a = new Float64Array(n);
  let b = 0;
  for (let j = 0; j < m; j++) b += mean[j] * mean[j];
  for (let i = 0; i < n; i++) {
    let s = 0;
    for (let j = 0; j < m; j++) s += Y[i * m + j] * mean[j];
    a[i] = s;
  }
  const df = n - 1;
  for (let i = 0; i < n; i++) for (let k = 0; k < n; k++) G[i * n + k] = (G[i * n + k] - a[i] - a[k] + b) / df;
  let total = 0;
  for (let i = 0; i < n; i++) total += G[i * n + i];
  const ax = gramAxes(G, n, Math.min(maxAxes, n - 1, m));
  const C = Math.sqrt(Math.sqrt(df * total));
  const sites = [];
  const taxa = [];
  ax.values.forEach((lam, k) => {
    const u = ax.vecs[k];
    const sv = Math.sqrt(lam);
    // v = Ycᵀ u / (σ √(n − 1)), and 1ᵀ u = 0 on these axes (the first
    // `taxonAxes` axes only; NaN beyond).
    const v = k < taxonAxes ? tCross(Y, n, m, u) : new Float64Array(m).fill(NaN);
    const slam = Math.sqrt(lam / total);
    const fs = scaling === 1 ? slam * C : C;
    const ft = scaling === 1 ? C : slam * C;
    const site = new Float64Array(n);
    const taxon = new Float64Array(m);
    for (let i = 0; i < n; i++) site[i] = u[i] * fs;
    for (let j = 0; j < m; j++) taxon[j] = (v[j] / (sv * Math.sqrt(df))) * ft;
    sites.push(site);
    taxa.push(taxon);
  });
  orient(sites, taxa);
  return {
    method: 'pca',
    n,
    m,
    scaling,
    total,
    values: Float64Array.from(ax.values),
    axes: ax.values.map((value, k) => ({ value, share: value / total, sites: sites[k], taxa: taxa[k] })),
  };
}

// Weighted averages of the site scores for each taxon (the taxa's places
// on an ordination of the sites alone: PCoA, NMDS), as vegan's wascores
// without expansion. cols: site score columns; tab: the taxa table.
export function weightedAverages(cols, tab) {
  const { n, m, X } = tab;
  return cols.map((col) => {
    const out = new Float64Array(m);
    const w = new Float64Array(m);
    for (let i = 0; i < n; i++) {
      for (let j = 0; j < m; j++) {
        const x = X[i * m + j];
        if (x !== 0) {
          out[j] += x * col[i];
          w[j] += x;
        }
      }
    }
    for (let j = 0; j < m; j++) out[j] = w[j] > 0 ? out[j] / w[j] : NaN;
    return out;
  });
}

// ---- fitted vectors (vegan's envfit for continuous variables)

// Weighted centring as vegan does it: each column minus its weighted mean,
// times √w.
function wcentre(col, w) {
  let sw = 0;
  let s = 0;
  for (let i = 0; i < col.length; i++) {
    sw += w[i];
    s += w[i] * col[i];
  }
  const mean = s / sw;
  return Float64Array.from(col, (x, i) => (x - mean) * Math.sqrt(w[i]));
}

// Least squares of y on the columns of Xw (k of them, already centred),
// through the normal equations solved by Cholesky (k is 2 or 3): the
// coefficients.
function solveLs(cols, y, gramInv) {
  const k = cols.length;
  const xty = cols.map((c) => {
    let s = 0;
    for (let i = 0; i < y.length; i++) s += c[i] * y[i];
    return s;
  });
  const b = new Float64Array(k);
  for (let a = 0; a < k; a++) {
    let s = 0;
    for (let c = 0; c < k; c++) s += gramInv[a * k + c] * xty[c];
    b[a] = s;
  }
  return b;
}

function invert(Mx, k) {
  // Gauss–Jordan with partial pivoting on a small k × k matrix.
  const a = Float64Array.from(Mx);
  const inv = new Float64Array(k * k);
  for (let i = 0; i < k; i++) inv[i * k + i] = 1;
  for (let c = 0; c < k; c++) {
    let p = c;
    for (let r = c + 1; r < k; r++) if (Math.abs(a[r * k + c]) > Math.abs(a[p * k + c])) p = r;
    if (!(Math.abs(a[p * k + c]) > 0)) return null;
    if (p !== c) {
      for (let j = 0; j < k; j++) {
        [a[c * k + j], a[p * k + j]] = [a[p * k + j], a[c * k + j]];
        [inv[c * k + j], inv[p * k + j]] = [inv[p * k + j], inv[c * k + j]];
      }
    }
    const d = a[c * k + c];
    for (let j = 0; j < k; j++) {
      a[c * k + j] /= d;
      inv[c * k + j] /= d;
    }
    for (let r = 0; r < k; r++) {
      if (r === c) continue;
      const f = a[r * k + c];
      if (f === 0) continue;
      for (let j = 0; j < k; j++) {
        a[r * k + j] -= f * a[c * k + j];
        inv[r * k + j] -= f * inv[c * k + j];
      }
    }
  }
  return inv;
}

// r² of the fitted values H = X b against y (both centred): cor(H, y)².
function r2Of(cols, y, b) {
  const n = y.length;
  let shh = 0;
  let shy = 0;
  let syy = 0;
  let sh = 0;
  let sy = 0;
  for (let i = 0; i < n; i++) {
    let h = 0;
    for (let a = 0; a < cols.length; a++) h += cols[a][i] * b[a];
    sh += h;
    sy += y[i];
    shh += h * h;
    shy += h * y[i];
    syy += y[i] * y[i];
  }
  const mh = sh / n;
  const my = sy / n;
  const cov = shy - n * mh * my;
  const vh = shh - n * mh * mh;
  const vy = syy - n * my * my;
  const r2 = (cov * cov) / (vh * vy);
  return Number.isFinite(r2) ? r2 : 0;
}

// One variable fitted onto the ordination: scores (k columns of n site
// scores), values (n numbers, or null where a site has none: those sites
// are left out), weights (n, or null for equal ones), perms: a permutation
// matrix for the n' sites kept (or null). Gives { n (sites used), heads
// (direction cosines, k), r2, p (null without permutations) } or null with
// fewer than 3 sites or no variation.
export function fitVector(scores, values, { weights = null, perms = null } = {}) {
  const keep = [];
  for (let i = 0; i < values.length; i++) if (typeof values[i] === 'number' && Number.isFinite(values[i])) keep.push(i);
  const n = keep.length;
  const k = scores.length;
  if (n < 3 || n <= k) return null;
  const w = weights ? Float64Array.from(keep, (i) => weights[i]) : new Float64Array(n).fill(1);
  const P = Float64Array.from(keep, (i) => values[i]);
  const cols = scores.map((c) => wcentre(Float64Array.from(keep, (i) => c[i]), w));
  const y = wcentre(P, w);
  let vary = 0;
  for (const v of y) vary += v * v;
  if (!(vary > 0)) return null;
  const gram = new Float64Array(k * k);
  for (let a = 0; a < k; a++) {
    for (let c = 0; c < k; c++) {
      let s = 0;
      for (let i = 0; i < n; i++) s += cols[a][i] * cols[c][i];
      gram[a * k + c] = s;
    }
  }
  const gi = invert(gram, k);
  if (!gi) return null;
  const b = solveLs(cols, y, gi);
  const len = Math.hypot(...b);
  const heads = Array.from(b, (x) => (len > 0 ? x / len : 0));
  const r2 = r2Of(cols, y, b);
  let p = null;
  let count = 0;
  if (perms && perms.count > 0) {
    if (perms.n !== n) throw new RangeError('fitVector: permutations for another number of sites');
    const take = new Float64Array(n);
    let ge = 0;
    for (let r = 0; r < perms.count; r++) {
      const row = perms.row(r);
      for (let i = 0; i < n; i++) take[i] = P[row[i]];
      // Centred again with the weights of the rows as they stand.
      const yp = wcentre(take, w);
      const bp = solveLs(cols, yp, gi);
      if (r2Of(cols, yp, bp) >= r2 - SQRT_EPS) ge++;
    }
    count = perms.count;
    p = (ge + 1) / (count + 1);
  }
  return { n, heads, r2, r: Math.sqrt(r2), p, permutations: count };
}

// Every variable fitted onto the first `dims` axes of an ordination:
// vars [{ k, label, sym, d }], valuesOf(v) → n values (null where missing),
// { permutations, seed }: each variable's permutations are drawn from the
// seed for its own number of sites (the same seed gives the same p). Gives
// per variable { v, fit (or null) }. onProgress(done, total) after each.
export function fitVectors(scores, vars, valuesOf, { weights = null, permutations = 0, seed = 1, onProgress = null } = {}) {
  const byN = new Map();
  return vars.map((v, idx) => {
    const values = valuesOf(v);
    let kept = 0;
    for (const x of values) if (typeof x === 'number' && Number.isFinite(x)) kept++;
    let perms = null;
    if (permutations > 0 && kept >= 3) {
      if (!byN.has(kept)) byN.set(kept, permutationMatrix(kept, permutations, seed));
      perms = byN.get(kept);
    }
    const fit = fitVector(scores, values, { weights, perms });
    onProgress?.(idx + 1, vars.length);
    return { v, fit };
  });
}
