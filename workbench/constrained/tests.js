// The tests of a constrained ordination, as R's vegan computes them: the
// permutation tests of the whole model and of each term added in turn
// (anova.cca, reduced model), CCA's adjusted R² from permutations, the
// variance inflation factors, the variance partitioning between two or three
// sets of variables, forward selection by adjusted R², and the Mantel and
// partial Mantel tests. Every permutation comes from a matrix drawn once per
// run (stats/random.js), so that a seed gives the same p and R given the
// same matrix gives the same p. Pure.
import { fitModel, rSquared, centreColumns, orthoBasis } from './fit.js';
import { permP, PERM_EPS } from '../stats/random.js';
import { symEigen } from '../stats/eigen.js';

// ---- permutation tests of the model and its terms

// The quadratic forms qᵀ S q of the permuted basis vectors: q'[m] = q[π⁻¹(m)]
// for the rows permuted by π (π[i] the row that takes the place of row i).
// With `cross` (a k × k Float64Array), also every q'ₐᵀ S q'ᵦ.
function permutedForms(S, n, Q, perm, out, cross = null) {
  const k = Q.length;
  const qs = Q.map((q) => {
    if (!perm) return q;
    const t = new Float64Array(n);
    for (let i = 0; i < n; i++) t[perm[i]] = q[i];
    return t;
  });
  const sq = new Float64Array(n);
  for (let a = 0; a < k; a++) {
    const qa = qs[a];
    for (let i = 0; i < n; i++) {
      let r = 0;
      const row = i * n;
      for (let j = 0; j < n; j++) r += S[row + j] * qa[j];
      sq[i] = r;
    }
    for (let b = cross ? 0 : a; b <= a; b++) {
      const qb = qs[b];
      let s = 0;
      for (let i = 0; i < n; i++) s += qb[i] * sq[i];
      if (b === a) out[a] = s;
      if (cross) {
        cross[a * k + b] = s;
        cross[b * k + a] = s;
      }
    }
  }
  return out;
}

// The cross-product the tests work on: Y Yᵀ of the community after the
// conditions (or Gower's matrix itself in db-RDA), as the fit kept it.
const crossProduct = (fit) => ({ S: fit.basis.cross.a, n: fit.basis.cross.n });

// The groups of basis columns of each term: `terms` gives the term of each
// explanatory column (one term a column when absent); aliased columns drop
// out of their term.
function termGroups(fit, X) {
  const termOf = X.terms || X.names.map((_, j) => j);
  const kept = fit.constrained.kept.map((name) => X.names.indexOf(name));
  const groups = [];
  kept.forEach((j, a) => {
    const t = termOf[j];
    const last = groups[groups.length - 1];
    if (last && last.term === t) last.cols.push(a);
    else groups.push({ term: t, cols: [a] });
  });
  return groups;
}

// The permutation tests of a fitted model: the whole model, and each term
// in the order given, each term's sums of squares taken after the terms
// before it (sequential). `perms` is a permutation matrix (random.js),
// `onProgress(done, total)` is called now and then. Gives
//   model: { df, chi, F, p, permuted: Float64Array (F), num: Float64Array }
//   terms: [{ name, df, chi, F, p }], residual: { df, chi }
// With `first`, the model's statistic is that of its first axis alone.
export function permutationTests(fit, X, perms, { onProgress = null, still = null, first = false } = {}) {
  const { S, n } = crossProduct(fit);
  const xQ = fit.basis.xQ;
  const zQ = fit.basis.zQ;
  const r = fit.n - fit.basis.rank - 1;
  const groups = termGroups(fit, X);
  const termOf = X.terms || X.names.map((_, j) => j);
  const termName = (t) => (X.termNames ? X.termNames[t] : X.names[termOf.indexOf(t)]);
  let total = 0;
  for (let i = 0; i < n; i++) total += S[i * n + i];
  const xf = new Float64Array(xQ.length);
  const zf = new Float64Array(zQ.length);
  const cross = first ? new Float64Array(xQ.length * xQ.length) : null;
  const stats = (perm) => {
    permutedForms(S, n, xQ, perm, xf, cross);
    permutedForms(S, n, zQ, perm, zf);
    let zsum = 0;
    for (const v of zf) zsum += v;
    let num = 0;
    const byTerm = groups.map((g) => {
      let s = 0;
      for (const a of g.cols) s += xf[a];
      num += s;
      return s;
    });
    const den = total - zsum - num;
    // The first axis alone: the largest eigenvalue of the fitted values.
    if (first) num = symEigen(cross, xQ.length).values[0];
    return { num, den, byTerm };
  };
  const q = first ? 1 : xQ.length;
  const obs = stats(null);
  const F0 = (obs.num / q) / (obs.den / r);
  const termF0 = groups.map((g, k) => (obs.byTerm[k] / g.cols.length) / (obs.den / r));
  const count = perms.count;
  const Fp = new Float64Array(count);
  const numP = new Float64Array(count);
  const termFp = groups.map(() => new Float64Array(count));
  for (let k = 0; k < count; k++) {
    if (still && !still()) return null;
    const s = stats(perms.row(k));
    Fp[k] = (s.num / q) / (s.den / r);
    numP[k] = s.num;
    groups.forEach((g, t) => { termFp[t][k] = (s.byTerm[t] / g.cols.length) / (s.den / r); });
    if (onProgress && (k & 63) === 63) onProgress(k + 1, count);
  }
  return {
    model: { df: q, chi: obs.num, F: F0, p: permP(F0, Fp), permuted: Fp, num: numP },
    terms: groups.map((g, t) => ({ name: termName(g.term), df: g.cols.length, chi: obs.byTerm[t], F: termF0[t], p: permP(termF0[t], termFp[t]) })),
    residual: { df: r, chi: obs.den },
  };
}

// The test of each constrained axis in turn (vegan's forward tests for axes):
// axis k is the first axis of the model once the axes before it (their
// constrained site scores) are added to the conditions. `init`, X and Z as
// for fitModel. Gives [{ eig, F, p }] for the constrained axes, and the
// residual degrees of freedom.
// With `cutoff`, the tests stop after the first axis whose p passes it.
export function axisTests(init, fit, X, Z, perms, { still = null, cutoff = 1, onAxis = null } = {}) {
  const c = fit.constrained;
  const out = [];
  const zBase = Z ? Z.cols : [];
  const zNames = Z ? Z.names : [];
  for (let k = 0; k < c.eig.length; k++) {
    const lc = c.u.slice(0, k);
    const cond = { names: [...zNames, ...lc.map((_, j) => 'LC' + (j + 1))], cols: [...zBase, ...lc] };
    const f = k === 0 ? fit : fitModel(init, X, cond.cols.length ? cond : null);
    const t = permutationTests(f, X, perms, { still, first: k < c.eig.length - 1 });
    if (!t) return null;
    out.push({ eig: c.eig[k], F: t.model.F, p: t.model.p });
    if (onAxis) onAxis(k);
    if (t.model.p > cutoff) break;
  }
  return out;
}

// CCA's adjusted R², from the permutations of the model test: 1 − (1 − R²) /
// (1 − mean of the permuted R²), as vegan estimates it (the formula of
// Ezekiel holds only for linear methods).
export function ccaAdjR2(fit, tests) {
  const r2 = rSquared(fit).r2;
  let m = 0;
  for (const v of tests.model.num) m += v / fit.tot;
  m /= tests.model.num.length;
  return 1 - (1 - r2) / (1 - m);
}

// ---- variance inflation

// The variance inflation factor of each explanatory column (row-weighted in
// CCA), null for an aliased one: the diagonal of the inverse cross-product
// of the centred columns times their own cross-product.
export function vif(X, rw = null) {
  const xc = centreColumns(X.cols, rw);
  const { kept } = orthoBasis(xc);
  const k = kept.length;
  const C = new Float64Array(k * k);
  for (let a = 0; a < k; a++) {
    for (let b = 0; b < k; b++) {
      let s = 0;
      const xa = xc[kept[a]];
      const xb = xc[kept[b]];
      for (let i = 0; i < xa.length; i++) s += xa[i] * xb[i];
      C[a * k + b] = s;
    }
  }
  const inv = invertSPD(C, k);
  const out = X.names.map(() => null);
  kept.forEach((j, a) => { out[j] = inv[a * k + a] * C[a * k + a]; });
  return out;
}

// The inverse of a symmetric positive definite matrix (Cholesky).
function invertSPD(A, k) {
  const L = new Float64Array(k * k);
  for (let i = 0; i < k; i++) {
    for (let j = 0; j <= i; j++) {
      let s = A[i * k + j];
      for (let m = 0; m < j; m++) s -= L[i * k + m] * L[j * k + m];
      L[i * k + j] = i === j ? Math.sqrt(s) : s / L[j * k + j];
    }
  }
  // L⁻¹, then (L⁻¹)ᵀ L⁻¹.
  const Li = new Float64Array(k * k);
  for (let i = 0; i < k; i++) {
    Li[i * k + i] = 1 / L[i * k + i];
    for (let j = 0; j < i; j++) {
      let s = 0;
      for (let m = j; m < i; m++) s -= L[i * k + m] * Li[m * k + j];
      Li[i * k + j] = s / L[i * k + i];
    }
  }
  const inv = new Float64Array(k * k);
  for (let i = 0; i < k; i++) {
    for (let j = 0; j < k; j++) {
      let s = 0;
      for (let m = Math.max(i, j); m < k; m++) s += Li[m * k + i] * Li[m * k + j];
      inv[i * k + j] = s;
    }
  }
  return inv;
}

// ---- variance partitioning

const joinSets = (sets) => ({
  names: sets.flatMap((s) => s.names),
  cols: sets.flatMap((s) => s.cols),
});

// The fractions of the community's variation explained by two or three sets
// of variables, each the adjusted R² of RDA (or db-RDA) fits, as vegan's
// varpart: for two sets [a] = X1 | X2, [b] = X2 | X1, [c] shared, [d]
// residuals; for three sets [a] [b] [c] each alone, [d] X1 and X2 only, [e]
// X2 and X3 only, [f] X1 and X3 only, [g] all three, [h] residuals.
//   { fractions: { a, b, … }, unions: { '1': adj R², '12': …, … } }
export function varpart(init, sets) {
  const adj = (idx) => rSquared(fitModel(init, joinSets(idx.map((i) => sets[i])))).adj;
  if (sets.length === 2) {
    const U1 = adj([0]);
    const U2 = adj([1]);
    const U12 = adj([0, 1]);
    return {
      unions: { 1: U1, 2: U2, 12: U12 },
      fractions: { a: U12 - U2, b: U12 - U1, c: U1 + U2 - U12, d: 1 - U12 },
    };
  }
  if (sets.length !== 3) throw new RangeError('varpart: two or three sets');
  const U = {
    1: adj([0]), 2: adj([1]), 3: adj([2]), 12: adj([0, 1]), 13: adj([0, 2]), 23: adj([1, 2]), 123: adj([0, 1, 2]),
  };
  return {
    unions: U,
    fractions: {
      a: U[123] - U[23],
      b: U[123] - U[13],
      c: U[123] - U[12],
      d: U[13] + U[23] - U[3] - U[123],
      e: U[12] + U[13] - U[1] - U[123],
      f: U[12] + U[23] - U[2] - U[123],
      g: U[1] + U[2] + U[3] - U[12] - U[13] - U[23] + U[123],
      h: 1 - U[123],
    },
  };
}

// ---- forward selection

// Forward selection of variables by adjusted R² with the double stopping
// rule of Blanchet, Legendre & Borcard (2008), as vegan's ordiR2step: at each
// step the candidate that raises the adjusted R² most enters, unless that R²
// would pass the full model's or the candidate's permutation p (given those
// already in) is above `alpha`. `candidates` is { names, cols } (a column a
// candidate) or { names, sets } (an explanatory table a candidate, e.g. a
// factor's columns).
//   { chosen: [{ name, adj, F, p }], full: adj R² of all }
export function forwardSelect(init, candidates, perms, alpha = 0.05) {
  const sets = candidates.sets || candidates.cols.map((c, j) => ({ names: [candidates.names[j]], cols: [c] }));
  const union = (idx) => joinSets(idx.map((j) => sets[j]));
  const all = rSquared(fitModel(init, union(sets.map((_, j) => j)))).adj;
  const chosen = [];
  const inModel = [];
  let previous = 0;
  for (;;) {
    let best = null;
    sets.forEach((_, j) => {
      if (inModel.includes(j)) return;
      const adj = rSquared(fitModel(init, union([...inModel, j]))).adj;
      if (!best || adj > best.adj) best = { j, name: candidates.names[j], adj };
    });
    if (!best || !(best.adj > previous) || best.adj > all) break;
    const fit = fitModel(init, sets[best.j], inModel.length ? union(inModel) : null);
    if (!fit.constrained) break;
    const t = permutationTests(fit, sets[best.j], perms);
    if (t.model.p > alpha) break;
    inModel.push(best.j);
    chosen.push({ name: best.name, adj: best.adj, F: t.model.F, p: t.model.p });
    previous = best.adj;
  }
  return { chosen, full: all };
}

// ---- Mantel tests

// Ranks with ties given their mean rank.
function ranks(x) {
  const order = Array.from(x.keys()).sort((a, b) => x[a] - x[b]);
  const r = new Float64Array(x.length);
  for (let i = 0; i < order.length;) {
    let j = i;
    while (j + 1 < order.length && x[order[j + 1]] === x[order[i]]) j++;
    const mid = (i + j) / 2 + 1;
    for (let k = i; k <= j; k++) r[order[k]] = mid;
    i = j + 1;
  }
  return r;
}

// The lower triangle of an n × n dissimilarity (dist(i, j)), column by
// column as R's dist keeps it.
export function lowerTriangle(n, dist) {
  const out = new Float64Array((n * (n - 1)) / 2);
  let k = 0;
  for (let j = 0; j < n; j++) for (let i = j + 1; i < n; i++) out[k++] = dist(i, j);
  return out;
}

// Pearson's r of two vectors of one length, each centred and scaled.
function standardise(v) {
  let m = 0;
  for (const x of v) m += x;
  m /= v.length;
  let s = 0;
  for (const x of v) s += (x - m) * (x - m);
  const sd = Math.sqrt(s);
  return Float64Array.from(v, (x) => (sd > 0 ? (x - m) / sd : 0));
}

// The Mantel test of the correlation between two dissimilarities of n sites
// (functions dist(i, j)), Pearson's or Spearman's, and the partial test
// given a third (z, or null): the statistic, its permutation p (x's sites
// permuted) and the permuted statistics.
export function mantel(n, x, y, perms, { method = 'pearson', z = null, still = null } = {}) {
  let xv = lowerTriangle(n, x);
  let yv = lowerTriangle(n, y);
  let zv = z ? lowerTriangle(n, z) : null;
  if (method === 'spearman') {
    xv = ranks(xv);
    yv = ranks(yv);
    if (zv) zv = ranks(zv);
  }
  const xs = standardise(xv);
  const ys = standardise(yv);
  const zs = zv ? standardise(zv) : null;
  // The standardised x as a full matrix, so that permuting its sites is
  // reading it through π.
  const X = new Float64Array(n * n);
  let k = 0;
  for (let j = 0; j < n; j++) for (let i = j + 1; i < n; i++) { X[i * n + j] = xs[k]; X[j * n + i] = xs[k]; k++; }
  const corWith = (perm, w) => {
    let s = 0;
    let t = 0;
    for (let j = 0; j < n; j++) {
      const pj = perm ? perm[j] : j;
      for (let i = j + 1; i < n; i++) {
        const pi = perm ? perm[i] : i;
        s += X[pi * n + pj] * w[t++];
      }
    }
    return s;
  };
  const ryz = zs ? dotOf(ys, zs) : 0;
  const statOf = (perm) => {
    const rxy = corWith(perm, ys);
    if (!zs) return rxy;
    const rxz = corWith(perm, zs);
    return (rxy - rxz * ryz) / Math.sqrt(1 - rxz * rxz) / Math.sqrt(1 - ryz * ryz);
  };
  const statistic = statOf(null);
  const permuted = new Float64Array(perms.count);
  for (let r = 0; r < perms.count; r++) {
    if (still && !still()) return null;
    permuted[r] = statOf(perms.row(r));
  }
  return { statistic, p: permP(statistic, permuted), permuted, eps: PERM_EPS };
}

const dotOf = (a, b) => {
  let s = 0;
  for (let i = 0; i < a.length; i++) s += a[i] * b[i];
  return s;
};
