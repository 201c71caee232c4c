// The tests run on site groups, as R's vegan 2.6-4 and labdsv 2.0-1 compute
// them: PERMANOVA (adonis2 with terms added in order), pairwise PERMANOVA
// with Holm's adjustment, PERMDISP (betadisper of type "centroid" and its
// permutest), ANOSIM, SIMPER and the indicator value (IndVal). Every
// permutation p is drawn from one permutation matrix (stats/random.js), row
// r, position i holding the observation that takes the place of i, as
// vegan's `permutations =` reads a matrix; the same matrix gives R's p.
// Pure: numbers and typed arrays in and out.
//
// Arguments that recur:
//   n      the number of sites tested
//   D      their dissimilarities, a Float64Array of n × n cells (row-major)
//   g      a level index (0 … L − 1) per site, an Int32Array or array
//   perms  a permutation matrix { n, count, row(r) } as permutationMatrix
//          gives it, or null for no permutations
import { gowerCentred, pcoa } from '../stats/eigen.js';
import { permP, PERM_EPS } from '../stats/random.js';

// R's sqrt(.Machine$double.eps): vegan's tolerance for null eigenvalues.
const TOL = Math.sqrt(2.220446049250313e-16);
// LINPACK's tolerance for a column that adds nothing to a design (R's qr).
const QR_TOL = 1e-7;

const levelCount = (g) => {
  let L = 0;
  for (let i = 0; i < g.length; i++) if (g[i] + 1 > L) L = g[i] + 1;
  return L;
};

// ---- PERMANOVA

// The design's columns, centred, each with the number of its term:
// treatment contrasts of each factor (its first level the reference), and
// for two factors their products as the interaction.
function designColumns(n, factors, interaction) {
  const cols = [];
  const dummies = factors.map((g, t) => {
    const L = levelCount(g);
    const out = [];
    for (let l = 1; l < L; l++) {
      const c = new Float64Array(n);
      for (let i = 0; i < n; i++) c[i] = g[i] === l ? 1 : 0;
      out.push(c);
      cols.push({ term: t, v: c });
    }
    return out;
  });
  if (interaction && factors.length === 2) {
    for (const b of dummies[1]) {
      for (const a of dummies[0]) {
        const c = new Float64Array(n);
        for (let i = 0; i < n; i++) c[i] = a[i] * b[i];
        cols.push({ term: 2, v: c });
      }
    }
  }
  // Columns of a model with an intercept are centred (vegan's adonis0).
  return cols.map(({ term, v }) => {
    let m = 0;
    for (let i = 0; i < n; i++) m += v[i];
    m /= n;
    const c = new Float64Array(n);
    for (let i = 0; i < n; i++) c[i] = v[i] - m;
    return { term, v: c };
  });
}

// An orthonormal basis of the design, column by column in order (modified
// Gram–Schmidt, twice), leaving out a column whose remainder is under
// QR_TOL of its length, as R's qr leaves it out of the rank.
function orthonormal(cols, n) {
  const Q = [];
  for (const { term, v } of cols) {
    let norm0 = 0;
    for (let i = 0; i < n; i++) norm0 += v[i] * v[i];
    norm0 = Math.sqrt(norm0);
    if (!(norm0 > 0)) continue;
    const u = Float64Array.from(v);
    for (let pass = 0; pass < 2; pass++) {
      for (const q of Q) {
        let d = 0;
        for (let i = 0; i < n; i++) d += q.v[i] * u[i];
        for (let i = 0; i < n; i++) u[i] -= d * q.v[i];
      }
    }
    let norm = 0;
    for (let i = 0; i < n; i++) norm += u[i] * u[i];
    norm = Math.sqrt(norm);
    if (!(norm > QR_TOL * norm0)) continue;
    for (let i = 0; i < n; i++) u[i] /= norm;
    Q.push({ term, v: u });
  }
  return Q;
}

// uᵀ G u for a symmetric G (n × n, row-major).
function quad(G, n, u) {
  let s = 0;
  for (let i = 0; i < n; i++) {
    const ui = u[i];
    if (ui === 0) continue;
    const row = i * n;
    let r = 0;
    for (let j = i + 1; j < n; j++) r += G[row + j] * u[j];
    s += ui * (2 * r + G[row + i] * ui);
  }
  return s;
}

// PERMANOVA as vegan's adonis2(d ~ A, by = "terms") or
// adonis2(d ~ A * B, by = "terms"): sums of squares of Gower's centred matrix
// added term by term, each F over the full model's residual, the
// permutations permuting the sites of the dissimilarities.
//   factors      one or two level arrays
//   interaction  with two factors, whether A:B enters (after A and B)
// Gives { terms: [{ term, df, ss, r2, F, p }], residual: { df, ss, r2 },
// total: { df, ss }, perms } where term is 0 (A), 1 (B) or 2 (A:B); a term
// that adds nothing to the model (no degrees of freedom) is left out; p is
// null without permutations.
export function permanova(n, D, factors, { interaction = true, perms = null, progress = null } = {}) {
  const G = gowerCentred(n, (i, j) => D[i * n + j]);
  let tot = 0;
  for (let i = 0; i < n; i++) tot += G[i * n + i];
  const Q = orthonormal(designColumns(n, factors, interaction), n);
  const termIds = [...new Set(Q.map((q) => q.term))];
  const df = termIds.map((t) => Q.filter((q) => q.term === t).length);
  const rank = Q.length;
  const dfRes = n - rank - 1;
  const ssOf = (vecs) => {
    const ss = termIds.map(() => 0);
    vecs.forEach((u, c) => {
      ss[termIds.indexOf(Q[c].term)] += quad(G, n, u);
    });
    return ss;
  };
  const ss = ssOf(Q.map((q) => q.v));
  const ssModel = ss.reduce((a, b) => a + b, 0);
  const ssRes = tot - ssModel;
  const Fof = (s) => {
    const res = tot - s.reduce((a, b) => a + b, 0);
    return s.map((v, k) => v / df[k] / (res / dfRes));
  };
  const F = dfRes > 0 ? Fof(ss) : ss.map(() => NaN);
  let p = ss.map(() => null);
  if (perms && perms.count > 0 && dfRes > 0 && rank > 0) {
    const Fperm = termIds.map(() => new Float64Array(perms.count));
    const scattered = Q.map(() => new Float64Array(n));
    for (let r = 0; r < perms.count; r++) {
      const t = perms.row(r);
      // Gπ[i][j] = G[t_i][t_j]: qᵀ Gπ q = uᵀ G u with u[t_i] = q[i].
      Q.forEach((q, c) => {
        const u = scattered[c];
        for (let i = 0; i < n; i++) u[t[i]] = q.v[i];
      });
      const Fp = Fof(ssOf(scattered));
      for (let k = 0; k < Fp.length; k++) Fperm[k][r] = Fp[k];
      if (progress && (r & 63) === 63) progress(r + 1, perms.count);
    }
    p = F.map((f, k) => permP(f, Fperm[k]));
  }
  return {
    terms: termIds.map((term, k) => ({ term, df: df[k], ss: ss[k], r2: ss[k] / tot, F: F[k], p: p[k] })),
    residual: { df: dfRes, ss: ssRes, r2: ssRes / tot },
    total: { df: n - 1, ss: tot },
    count: perms ? perms.count : 0,
  };
}

// Holm's step-down adjustment of a list of p-values, as R's
// p.adjust(p, "holm"); nulls stay null and do not count.
export function holm(ps) {
  const idx = ps.map((p, i) => i).filter((i) => typeof ps[i] === 'number');
  const m = idx.length;
  idx.sort((a, b) => ps[a] - ps[b] || a - b);
  const out = ps.map(() => null);
  let run = 0;
  idx.forEach((i, k) => {
    run = Math.max(run, Math.min(1, (m - k) * ps[i]));
    out[i] = run;
  });
  return out;
}

// The sites of two levels a and b: their positions, their dissimilarities
// and their levels as 0 (a) and 1 (b).
export function pairSubset(n, D, g, a, b) {
  const at = [];
  for (let i = 0; i < n; i++) if (g[i] === a || g[i] === b) at.push(i);
  const m = at.length;
  const d = new Float64Array(m * m);
  for (let i = 0; i < m; i++) for (let j = 0; j < m; j++) d[i * m + j] = D[at[i] * n + at[j]];
  return { at, m, D: d, g: Int32Array.from(at, (i) => (g[i] === a ? 0 : 1)) };
}

// PERMANOVA between every pair of levels (a < b, in level order), each on
// the sites of the two levels alone; permsFor(m) gives the permutation
// matrix of m sites (null for none). Gives [{ a, b, n, df, ss, r2, F, p,
// pHolm }], pHolm adjusted over all pairs.
export function pairwisePermanova(n, D, g, permsFor = () => null) {
  const L = levelCount(g);
  const out = [];
  for (let a = 0; a < L; a++) {
    for (let b = a + 1; b < L; b++) {
      const s = pairSubset(n, D, g, a, b);
      if (s.m < 3) {
        out.push({ a, b, n: s.m, df: null, ss: null, r2: null, F: null, p: null });
        continue;
      }
      const res = permanova(s.m, s.D, [s.g], { perms: permsFor(s.m) });
      const t = res.terms[0];
      out.push(t ? { a, b, n: s.m, df: t.df, ss: t.ss, r2: t.r2, F: t.F, p: t.p } : { a, b, n: s.m, df: null, ss: null, r2: null, F: null, p: null });
    }
  }
  const adj = holm(out.map((x) => x.p));
  out.forEach((x, i) => (x.pHolm = adj[i]));
  return out;
}

// ---- PERMDISP

// One-way analysis of variance of y by level: { dfB, dfW, ssB, ssW, F, means }.
function oneWay(y, g, L) {
  const n = y.length;
  const sum = new Float64Array(L);
  const cnt = new Float64Array(L);
  for (let i = 0; i < n; i++) {
    sum[g[i]] += y[i];
    cnt[g[i]]++;
  }
  const means = Array.from(sum, (s, l) => s / cnt[l]);
  let grand = 0;
  for (let i = 0; i < n; i++) grand += y[i];
  grand /= n;
  let ssB = 0;
  let ssW = 0;
  for (let i = 0; i < n; i++) {
    const f = means[g[i]];
    ssB += (f - grand) ** 2;
    ssW += (y[i] - f) ** 2;
  }
  const dfB = L - 1;
  const dfW = n - L;
  return { dfB, dfW, ssB, ssW, F: ssB / dfB / (ssW / dfW), means };
}

// The distance of each site to its level's centroid in the principal
// coordinates of D, as vegan's betadisper(type = "centroid"): every axis of
// a not-null eigenvalue, the squared distances over the axes of negative
// eigenvalues subtracted from those over the positive ones (a difference
// under 0 gives 0), then an analysis of variance of the distances and its
// permutation test (permutest.betadisper: the residuals from the level
// means permuted). Gives { distances, centroidDistance (mean per level),
// dfB, dfW, ssB, ssW, F, p, eigen }.
export function betadisper(n, D, g, { perms = null, progress = null } = {}) {
  const L = levelCount(g);
  const { values, axes: all } = pcoa(n, (i, j) => D[i * n + j]);
  const cut = Math.max(TOL, TOL * values[0]);
  const axes = all.filter((a) => Math.abs(a.value) > cut);
  const cnt = new Float64Array(L);
  for (let i = 0; i < n; i++) cnt[g[i]]++;
  const pos = new Float64Array(n);
  const neg = new Float64Array(n);
  for (const ax of axes) {
    const c = new Float64Array(L);
    for (let i = 0; i < n; i++) c[g[i]] += ax.scores[i];
    for (let l = 0; l < L; l++) c[l] /= cnt[l];
    const into = ax.value > 0 ? pos : neg;
    for (let i = 0; i < n; i++) into[i] += (ax.scores[i] - c[g[i]]) ** 2;
  }
  const z = new Float64Array(n);
  for (let i = 0; i < n; i++) z[i] = pos[i] - neg[i] > 0 ? Math.sqrt(pos[i] - neg[i]) : 0;
  const a = oneWay(z, g, L);
  let p = null;
  if (perms && perms.count > 0 && a.dfW > 0) {
    const resid = new Float64Array(n);
    for (let i = 0; i < n; i++) resid[i] = z[i] - a.means[g[i]];
    const pr = new Float64Array(n);
    const Fp = new Float64Array(perms.count);
    for (let r = 0; r < perms.count; r++) {
      const t = perms.row(r);
      for (let i = 0; i < n; i++) pr[i] = resid[t[i]];
      Fp[r] = oneWay(pr, g, L).F;
      if (progress && (r & 255) === 255) progress(r + 1, perms.count);
    }
    p = permP(a.F, Fp);
  }
  return {
    distances: z, centroidDistance: a.means, dfB: a.dfB, dfW: a.dfW, ssB: a.ssB, ssW: a.ssW, F: a.F, p,
    eigen: Float64Array.from(axes, (x) => x.value), count: perms ? perms.count : 0,
  };
}

// ---- ANOSIM

// Ranks of the values with ties given their mean rank, as R's rank(); values
// within a relative 1e-12 of each other count as tied, so that a
// dissimilarity worked out as 1 − similarity ties where R's own does.
export function tiedRanks(x) {
  const m = x.length;
  const order = Int32Array.from({ length: m }, (_, i) => i).sort((a, b) => x[a] - x[b]);
  const r = new Float64Array(m);
  let i = 0;
  while (i < m) {
    let j = i;
    while (j + 1 < m && x[order[j + 1]] - x[order[i]] <= 1e-12 * Math.max(1, Math.abs(x[order[i]]))) j++;
    const rk = (i + j) / 2 + 1;
    for (let k = i; k <= j; k++) r[order[k]] = rk;
    i = j + 1;
  }
  return r;
}

// ANOSIM's R (vegan's anosim): the mean rank of the dissimilarities between
// levels minus that within levels, over half the number of pairs; p from
// the levels permuted over the sites. Gives { R, p, rB, rW } or { error:
// 'replicates' } when no level has two sites.
export function anosim(n, D, g, { perms = null, progress = null } = {}) {
  const M = (n * (n - 1)) / 2;
  const d = new Float64Array(M);
  const I = new Int32Array(M);
  const J = new Int32Array(M);
  let k = 0;
  // vegan's dist order: column by column of the lower triangle.
  for (let j = 0; j < n; j++) {
    for (let i = j + 1; i < n; i++) {
      d[k] = D[i * n + j];
      I[k] = i;
      J[k++] = j;
    }
  }
  const rank = tiedRanks(d);
  let total = 0;
  for (let q = 0; q < M; q++) total += rank[q];
  const stat = (lv) => {
    let sw = 0;
    let nw = 0;
    for (let q = 0; q < M; q++) {
      if (lv[I[q]] === lv[J[q]]) {
        sw += rank[q];
        nw++;
      }
    }
    if (nw === 0 || nw === M) return NaN;
    return ((total - sw) / (M - nw) - sw / nw) / (M / 2);
  };
  const R = stat(g);
  if (Number.isNaN(R)) return { error: 'replicates' };
  let p = null;
  if (perms && perms.count > 0) {
    const lv = new Int32Array(n);
    const Rp = new Float64Array(perms.count);
    for (let r = 0; r < perms.count; r++) {
      const t = perms.row(r);
      for (let i = 0; i < n; i++) lv[i] = g[t[i]];
      Rp[r] = stat(lv);
      if (progress && (r & 63) === 63) progress(r + 1, perms.count);
    }
    p = permP(R, Rp);
  }
  return { R, p, count: perms ? perms.count : 0 };
}

// ---- SIMPER

// Each taxon's contribution to the Bray–Curtis dissimilarity between the
// sites of every pair of levels, as vegan's simper: for sites i and j of
// different levels, |x_ik − x_jk| / (N_i + N_j), N the sites' totals;
// averaged over the pairs of sites, with its standard deviation, the ratio
// of the two, the levels' mean abundances, the taxa in decreasing order of
// contribution and their cumulative share of the mean dissimilarity.
//   X  the sites' abundances: an array of n vectors of S taxa
// Gives [{ a, b, overall, taxa: [{ k (taxon index), average, sd, ratio, ava,
// avb, cusum, in70 }] }] with the taxa in that order; in70 marks the taxa
// that make up the first 70 % (up to the one that reaches it).
export function simper(X, g) {
  const n = X.length;
  const S = n ? X[0].length : 0;
  const L = levelCount(g);
  const N = new Float64Array(n);
  for (let i = 0; i < n; i++) for (let k = 0; k < S; k++) N[i] += X[i][k];
  const cnt = new Float64Array(L);
  const avg = Array.from({ length: L }, () => new Float64Array(S));
  for (let i = 0; i < n; i++) {
    cnt[g[i]]++;
    const row = avg[g[i]];
    for (let k = 0; k < S; k++) row[k] += X[i][k];
  }
  for (let l = 0; l < L; l++) for (let k = 0; k < S; k++) avg[l][k] /= cnt[l];
  const out = [];
  for (let a = 0; a < L; a++) {
    for (let b = a + 1; b < L; b++) {
      const A = [];
      const B = [];
      for (let i = 0; i < n; i++) {
        if (g[i] === a) A.push(i);
        else if (g[i] === b) B.push(i);
      }
      // vegan's pairs in its order (of the lower triangle's columns);
      // sums do not depend on it but the sd's rounding may.
      const pairs = [];
      for (let j = 0; j < n; j++) {
        for (let i = j + 1; i < n; i++) {
          if ((g[i] === a && g[j] === b) || (g[i] === b && g[j] === a)) pairs.push(i, j);
        }
      }
      const P = pairs.length / 2;
      const mean = new Float64Array(S);
      const ss = new Float64Array(S);
      for (let q = 0; q < P; q++) {
        const xi = X[pairs[2 * q]];
        const xj = X[pairs[2 * q + 1]];
        const den = N[pairs[2 * q]] + N[pairs[2 * q + 1]];
        for (let k = 0; k < S; k++) mean[k] += Math.abs(xi[k] - xj[k]) / den;
      }
      for (let k = 0; k < S; k++) mean[k] /= P;
      for (let q = 0; q < P; q++) {
        const xi = X[pairs[2 * q]];
        const xj = X[pairs[2 * q + 1]];
        const den = N[pairs[2 * q]] + N[pairs[2 * q + 1]];
        for (let k = 0; k < S; k++) ss[k] += (Math.abs(xi[k] - xj[k]) / den - mean[k]) ** 2;
      }
      let overall = 0;
      for (let k = 0; k < S; k++) overall += mean[k];
      const order = Array.from({ length: S }, (_, k) => k).sort((x, y) => mean[y] - mean[x] || x - y);
      let run = 0;
      let reached = false;
      const taxa = order.map((k) => {
        run += mean[k];
        const sd = P > 1 ? Math.sqrt(ss[k] / (P - 1)) : NaN;
        const cusum = run / overall;
        const in70 = !reached;
        if (cusum >= 0.7 - 1e-12) reached = true;
        return { k, average: mean[k], sd, ratio: mean[k] / sd, ava: avg[a][k], avb: avg[b][k], cusum, in70 };
      });
      out.push({ a, b, pairs: P, overall, taxa });
    }
  }
  return out;
}

// ---- IndVal

// The sites' abundances as lists of their entries above 0 (per taxon: the
// sites holding it and their values), for the permutations.
function byTaxon(X) {
  const n = X.length;
  const S = n ? X[0].length : 0;
  const start = new Int32Array(S + 1);
  for (let i = 0; i < n; i++) for (let k = 0; k < S; k++) if (X[i][k] > 0) start[k + 1]++;
  for (let k = 0; k < S; k++) start[k + 1] += start[k];
  const site = new Int32Array(start[S]);
  const val = new Float64Array(start[S]);
  const fill = start.slice(0, S);
  for (let i = 0; i < n; i++) {
    for (let k = 0; k < S; k++) {
      const x = X[i][k];
      if (x > 0) {
        site[fill[k]] = i;
        val[fill[k]++] = x;
      }
    }
  }
  return { S, start, site, val };
}

// The indicator value of each taxon for each level (Dufrêne & Legendre
// 1997, as labdsv's indval): A the taxon's mean abundance in the level over
// the sum of its mean abundances in all levels, B the share of the level's
// sites where it is present, IndVal = A·B; the level of the largest IndVal
// and its p, the largest IndVal of the taxon with the levels permuted over
// the sites. Taxa absent from every site are left out (their k is absent).
// Gives { taxa: [{ k, A: [..L], B: [..L], iv: [..L], max (level), best,
// p }], count }.
export function indval(X, g, { perms = null, progress = null } = {}) {
  const n = X.length;
  const L = levelCount(g);
  const T = byTaxon(X);
  const cnt = new Float64Array(L);
  for (let i = 0; i < n; i++) cnt[g[i]]++;
  const sum = new Float64Array(L);
  const pres = new Float64Array(L);
  // The largest IndVal of taxon k under the levels lv, and (full) its parts.
  function stat(k, lv, full) {
    sum.fill(0);
    pres.fill(0);
    for (let q = T.start[k]; q < T.start[k + 1]; q++) {
      const l = lv[T.site[q]];
      sum[l] += T.val[q];
      pres[l]++;
    }
    let tot = 0;
    for (let l = 0; l < L; l++) tot += sum[l] / cnt[l];
    let best = -1;
    let at = 0;
    const parts = full ? { A: new Array(L), B: new Array(L), iv: new Array(L) } : null;
    for (let l = 0; l < L; l++) {
      const A = sum[l] / cnt[l] / tot;
      const B = pres[l] / cnt[l];
      const v = A * B;
      if (full) {
        parts.A[l] = A;
        parts.B[l] = B;
        parts.iv[l] = v;
      }
      if (v > best) {
        best = v;
        at = l;
      }
    }
    return full ? { ...parts, max: at, best } : best;
  }
  const taxa = [];
  for (let k = 0; k < T.S; k++) {
    if (T.start[k + 1] === T.start[k]) continue;
    taxa.push({ k, ...stat(k, g, true), p: null });
  }
  if (perms && perms.count > 0) {
    const ge = new Int32Array(taxa.length);
    const lv = new Int32Array(n);
    for (let r = 0; r < perms.count; r++) {
      const t = perms.row(r);
      for (let i = 0; i < n; i++) lv[i] = g[t[i]];
      for (let q = 0; q < taxa.length; q++) if (stat(taxa[q].k, lv, false) >= taxa[q].best - PERM_EPS) ge[q]++;
      if (progress && (r & 63) === 63) progress(r + 1, perms.count);
    }
    taxa.forEach((x, q) => (x.p = (ge[q] + 1) / (perms.count + 1)));
  }
  return { taxa, count: perms ? perms.count : 0 };
}
