// Constrained ordination: redundancy analysis (RDA) of a community table,
// canonical correspondence analysis (CCA) and distance-based RDA (db-RDA) on
// a dissimilarity, each with its unconstrained residual axes, its scores and
// its R², as R's vegan computes them. Pure: numbers and typed arrays in and
// out.
//
// Matrices are row-major Float64Arrays with their sizes: { n, p, a } for n
// rows (sites) by p columns, element (i, j) at a[i·p + j]. An explanatory
// table is a list of columns (Float64Array n each) with their names.
import { symEigen, gowerCentred } from '../stats/eigen.js';

const ZERO = Math.sqrt(2.220446049250313e-16);
// R's qr() takes a column as aliased when what is left of it is below this
// share of its length.
const QR_TOL = 1e-7;

export const matrix = (n, p, a = new Float64Array(n * p)) => ({ n, p, a });

// ---- the community table as each method sees it

// RDA: each column centred, divided by √(n − 1) so that the total inertia is
// the total variance.
export function initPCA(Y) {
  const { n, p } = Y;
  const a = new Float64Array(Y.a);
  const s = Math.sqrt(n - 1);
  const means = new Float64Array(p);
  for (let j = 0; j < p; j++) {
    let m = 0;
    for (let i = 0; i < n; i++) m += a[i * p + j];
    m /= n;
    means[j] = m;
    for (let i = 0; i < n; i++) a[i * p + j] = (a[i * p + j] - m) / s;
  }
  // Y Yᵀ from the table before centring, whose zeros cost nothing:
  // (A Aᵀ − (A m) 1ᵀ − 1 (A m)ᵀ + mᵀm) / (n − 1).
  const cross = () => {
    const S = sparseCross(Y, null);
    const Am = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      let t = 0;
      for (let j = 0; j < p; j++) t += Y.a[i * p + j] * means[j];
      Am[i] = t;
    }
    let mm = 0;
    for (let j = 0; j < p; j++) mm += means[j] * means[j];
    for (let i = 0; i < n; i++) for (let k = 0; k < n; k++) S[i * n + k] = (S[i * n + k] - Am[i] - Am[k] + mm) / (n - 1);
    return S;
  };
  return { method: 'rda', Y: matrix(n, p, a), tot: sumSq(a), cross };
}

// Σₖ wₖ aᵢₖ aⱼₖ for every pair of rows of A (n × p), column by column over
// the rows where the column is not 0: the work is the sum over the columns
// of their filled cells squared, not n² p.
function sparseCross(A, w) {
  const { n, p } = A;
  const S = new Float64Array(n * n);
  const rows = new Int32Array(n);
  const vals = new Float64Array(n);
  for (let j = 0; j < p; j++) {
    let m = 0;
    for (let i = 0; i < n; i++) {
      const v = A.a[i * p + j];
      if (v !== 0) {
        rows[m] = i;
        vals[m++] = v;
      }
    }
    const wj = w ? w[j] : 1;
    for (let x = 0; x < m; x++) {
      const vx = vals[x] * wj;
      const rx = rows[x] * n;
      for (let y = x; y < m; y++) S[rx + rows[y]] += vx * vals[y];
    }
  }
  for (let i = 0; i < n; i++) for (let k = i + 1; k < n; k++) S[k * n + i] = S[i * n + k];
  return S;
}

// CCA: the table of Pearson's chi-square residuals, (pᵢⱼ − rᵢcⱼ)/√(rᵢcⱼ),
// with the row and column weights.
export function initCA(Y) {
  const { n, p } = Y;
  let total = 0;
  for (let k = 0; k < Y.a.length; k++) total += Y.a[k];
  const rw = new Float64Array(n);
  const cw = new Float64Array(p);
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < p; j++) {
      const v = Y.a[i * p + j] / total;
      rw[i] += v;
      cw[j] += v;
    }
  }
  const a = new Float64Array(n * p);
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < p; j++) {
      const rc = rw[i] * cw[j];
      a[i * p + j] = rc > 0 ? (Y.a[i * p + j] / total - rc) / Math.sqrt(rc) : 0;
    }
  }
  // Y Yᵀ from the table itself: (Σⱼ pᵢⱼ pₗⱼ / cⱼ − rᵢ rₗ) / √(rᵢ rₗ).
  const cross = () => {
    const w = Float64Array.from(cw, (c) => (c > 0 ? 1 / (c * total * total) : 0));
    const S = sparseCross(Y, w);
    for (let i = 0; i < n; i++) {
      for (let k = 0; k < n; k++) {
        const rr = rw[i] * rw[k];
        S[i * n + k] = rr > 0 ? (S[i * n + k] - rr) / Math.sqrt(rr) : 0;
      }
    }
    return S;
  };
  return { method: 'cca', Y: matrix(n, p, a), tot: sumSq(a), rw, cw, grand: total, cross };
}

// db-RDA: Gower's centred matrix of the dissimilarities (n × n); the total
// inertia is its trace.
export function initDB(n, dist) {
  const G = gowerCentred(n, dist);
  let tot = 0;
  for (let i = 0; i < n; i++) tot += G[i * n + i];
  return { method: 'dbrda', Y: matrix(n, n, G), tot };
}

const sumSq = (a) => {
  let s = 0;
  for (let k = 0; k < a.length; k++) s += a[k] * a[k];
  return s;
};

// ---- explanatory tables

// The explanatory table of a model from its terms, in order: a numeric
// variable is one column, a factor one indicator column per level but its
// first (any coding of the levels spans the same space, so the fit is the
// same). Each term: { name, values } with numbers, or { name, levels: a
// level per site }. Gives { names, cols, terms (the term of each column),
// termNames }.
export function explanatory(terms) {
  const names = [];
  const cols = [];
  const termOf = [];
  terms.forEach((t, k) => {
    if (t.levels) {
      const seen = [...new Set(t.levels)];
      for (const level of seen.slice(1)) {
        names.push(`${t.name}: ${level}`);
        cols.push(Float64Array.from(t.levels, (x) => (x === level ? 1 : 0)));
        termOf.push(k);
      }
    } else {
      names.push(t.name);
      cols.push(Float64Array.from(t.values));
      termOf.push(k);
    }
  });
  return { names, cols, terms: termOf, termNames: terms.map((t) => t.name) };
}

// The columns centred (on the row weights' mean in CCA, then multiplied by
// √weight), as the fit uses them.
export function centreColumns(cols, rw = null) {
  return cols.map((c) => {
    const n = c.length;
    let m = 0;
    if (rw) for (let i = 0; i < n; i++) m += rw[i] * c[i];
    else {
      for (let i = 0; i < n; i++) m += c[i];
      m /= n;
    }
    const out = new Float64Array(n);
    for (let i = 0; i < n; i++) out[i] = rw ? (c[i] - m) * Math.sqrt(rw[i]) : c[i] - m;
    return out;
  });
}

// An orthonormal basis of the columns, taken in order (Gram–Schmidt, twice
// for accuracy); a column whose remainder is below QR_TOL of its length is
// aliased and left out, as R's qr() moves it to the end. Gives { Q (columns),
// kept (indices of the columns in the basis, in order), aliased }.
export function orthoBasis(cols) {
  const Q = [];
  const kept = [];
  const aliased = [];
  cols.forEach((c, j) => {
    const norm0 = Math.sqrt(dot(c, c));
    const r = new Float64Array(c);
    for (let pass = 0; pass < 2; pass++) {
      for (const q of Q) {
        const h = dot(q, r);
        for (let i = 0; i < r.length; i++) r[i] -= h * q[i];
      }
    }
    const norm = Math.sqrt(dot(r, r));
    if (!(norm0 > 0) || norm < QR_TOL * norm0) {
      aliased.push(j);
      return;
    }
    for (let i = 0; i < r.length; i++) r[i] /= norm;
    Q.push(r);
    kept.push(j);
  });
  return { Q, kept, aliased };
}

function dot(x, y) {
  let s = 0;
  for (let i = 0; i < x.length; i++) s += x[i] * y[i];
  return s;
}

// ---- projections

// Qᵀ Y for a basis Q (k columns) and Y (n × p): k × p.
function project(Q, Y) {
  const { n, p } = Y;
  const B = matrix(Q.length, p);
  for (let k = 0; k < Q.length; k++) {
    const q = Q[k];
    const row = B.a.subarray(k * p, k * p + p);
    for (let i = 0; i < n; i++) {
      const w = q[i];
      if (w === 0) continue;
      const yi = Y.a.subarray(i * p, i * p + p);
      for (let j = 0; j < p; j++) row[j] += w * yi[j];
    }
  }
  return B;
}

// out + sign · Q B for a basis Q (k columns of n) and B (k × p), in place.
function addProduct(out, Q, B, sign) {
  const { n, p } = out;
  for (let k = 0; k < Q.length; k++) {
    const q = Q[k];
    const bk = B.a.subarray(k * p, k * p + p);
    for (let i = 0; i < n; i++) {
      const w = sign * q[i];
      if (w === 0) continue;
      const oi = out.a.subarray(i * p, i * p + p);
      for (let j = 0; j < p; j++) oi[j] += w * bk[j];
    }
  }
  return out;
}

// Y − Q (Qᵀ Y).
const residual = (Q, Y) => addProduct(matrix(Y.n, Y.p, new Float64Array(Y.a)), Q, project(Q, Y), -1);

// H Y = Q (Qᵀ Y), given B = Qᵀ Y.
const projectRows = (Q, Y, B = project(Q, Y)) => addProduct(matrix(Y.n, Y.p), Q, B, 1);

// H S H for the projector H = Q Qᵀ and a symmetric n × n matrix S: Q C Qᵀ
// with C = Qᵀ S Q, in n² k steps; B = Qᵀ S (k × n) when already worked.
function projectBoth(Q, S, B = project(Q, S)) {
  const n = S.n;
  const k = Q.length;
  const C = new Float64Array(k * k);
  for (let a = 0; a < k; a++) {
    for (let b = 0; b < k; b++) {
      let t = 0;
      const qb = Q[b];
      for (let i = 0; i < n; i++) t += B.a[a * n + i] * qb[i];
      C[a * k + b] = t;
    }
  }
  // T = Q C (n × k), then T Qᵀ.
  const T = new Float64Array(n * k);
  for (let i = 0; i < n; i++) {
    for (let b = 0; b < k; b++) {
      let t = 0;
      for (let a = 0; a < k; a++) t += Q[a][i] * C[a * k + b];
      T[i * k + b] = t;
    }
  }
  const out = matrix(n, n);
  for (let b = 0; b < k; b++) {
    const qb = Q[b];
    for (let i = 0; i < n; i++) {
      const t = T[i * k + b];
      if (t === 0) continue;
      const row = i * n;
      for (let j = 0; j < n; j++) out.a[row + j] += t * qb[j];
    }
  }
  return out;
}

// (I − H) S (I − H).
function residualBoth(Q, S) {
  const B = project(Q, S);
  const HS = projectRows(Q, S, B);
  const n = S.n;
  const R = matrix(n, n);
  // (I − H) S (I − H) = S − HS − SH + HSH, S symmetric so SH = (HS)ᵀ.
  const HSH = projectBoth(Q, S, B);
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < n; j++) {
      R.a[i * n + j] = S.a[i * n + j] - HS.a[i * n + j] - HS.a[j * n + i] + HSH.a[i * n + j];
    }
  }
  return R;
}

// ---- axes

// The singular value decomposition of Q B (n × p, B = Qᵀ Y on an orthonormal
// basis Q of k columns) through the k × k eigen problem of B Bᵀ: the squared
// singular values (the axes' eigenvalues) above the null level, u (n × r,
// unit columns) and v (p × r, unit columns). Without a basis (Q null) B is Y
// itself and the eigen problem is Y Yᵀ.
function svdOf(Q, B) {
  const { n: k, p } = B;
  const M = new Float64Array(k * k);
  for (let a = 0; a < k; a++) {
    const ra = B.a.subarray(a * p, a * p + p);
    for (let b = a; b < k; b++) {
      const rb = B.a.subarray(b * p, b * p + p);
      let s = 0;
      for (let j = 0; j < p; j++) s += ra[j] * rb[j];
      M[a * k + b] = s;
      M[b * k + a] = s;
    }
  }
  const { values, vectors } = symEigen(M, k);
  const limit = Math.max(ZERO, ZERO * values[0]);
  const eig = [];
  const us = [];
  const vs = [];
  const n = Q ? Q[0].length : k;
  for (let c = 0; c < k; c++) {
    const lam = values[c];
    if (!(Math.abs(lam) >= limit) || lam <= 0) continue;
    const w = new Float64Array(k);
    for (let a = 0; a < k; a++) w[a] = vectors[a * k + c];
    const u = new Float64Array(n);
    if (Q) for (let a = 0; a < k; a++) for (let i = 0; i < n; i++) u[i] += Q[a][i] * w[a];
    else u.set(w);
    const s = Math.sqrt(lam);
    const v = new Float64Array(p);
    for (let a = 0; a < k; a++) {
      const wa = w[a] / s;
      const ra = B.a.subarray(a * p, a * p + p);
      for (let j = 0; j < p; j++) v[j] += ra[j] * wa;
    }
    eig.push(lam);
    us.push(u);
    vs.push(v);
  }
  return { eig, u: us, v: vs };
}

// The eigen axes of a symmetric n × n matrix (db-RDA): every eigenvalue above
// the null level in absolute value, negative ones included, and their unit
// vectors.
function eigOf(S) {
  const n = S.n;
  const { values, vectors } = symEigen(S.a, n);
  let top = 0;
  for (const v of values) top = Math.max(top, v);
  const limit = Math.max(ZERO, ZERO * top);
  const eig = [];
  const us = [];
  for (let c = 0; c < n; c++) {
    if (!(Math.abs(values[c]) >= limit)) continue;
    const u = new Float64Array(n);
    for (let i = 0; i < n; i++) u[i] = vectors[i * n + c];
    eig.push(values[c]);
    us.push(u);
  }
  // Positive eigenvalues first, in decreasing order, then the negative ones
  // in decreasing order.
  return { eig, u: us };
}

// Y v / √λ for each axis: the site scores as weighted averages of the taxa.
function weightedAverages(Y, v, eig) {
  const { n, p } = Y;
  return v.map((vk, c) => {
    const s = Math.sqrt(eig[c]);
    const out = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      const yi = Y.a.subarray(i * p, i * p + p);
      let t = 0;
      for (let j = 0; j < p; j++) t += yi[j] * vk[j];
      out[i] = t / s;
    }
    return out;
  });
}

// ---- the model

// Fits the community `init` (from initPCA, initCA or initDB) to the
// explanatory columns `X` ({ names, cols }), optionally after removing the
// conditioning columns `Z` (partial analysis). Gives:
//   method, n, tot (total inertia)
//   partial: { rank, tot } or null
//   constrained: { eig, u (LC), wa, v, biplot (rows per kept variable),
//                  rank, qrank, tot, kept (names), aliased (names) } or null
//   residual: { eig, u, v, tot }
//   basis: what the permutation tests reuse
// `taxaAxes` is how many residual axes get their taxon scores (all of them
// cost as much as the rest of the fit together; the tab shows two axes).
export function fitModel(init, X = null, Z = null, { taxaAxes = 8 } = {}) {
  const { method, tot } = init;
  const db = method === 'dbrda';
  const rw = init.rw || null;
  const n = init.Y.n;
  let Y = init.Y;
  // The sites' cross-product, on which the residual axes and the tests work.
  let S = matrix(n, n, db ? Y.a : init.cross ? init.cross() : crossDense(Y));
  const zc = Z && Z.cols.length ? centreColumns(Z.cols, rw) : [];
  const xc = X && X.cols.length ? centreColumns(X.cols, rw) : [];
  const zBasis = orthoBasis(zc);
  let partial = null;
  if (zBasis.Q.length) {
    const ptot = db ? trace(projectBoth(zBasis.Q, Y)) : sumSq(project(zBasis.Q, Y).a);
    Y = db ? residualBoth(zBasis.Q, Y) : residual(zBasis.Q, Y);
    S = db ? Y : residualBoth(zBasis.Q, S);
    partial = { rank: zBasis.Q.length, tot: ptot < ZERO ? 0 : ptot };
  }
  // The basis of Z and X together; the constraint's part is the columns of X.
  const all = orthoBasis([...zc, ...xc]);
  const zRank = all.kept.filter((j) => j < zc.length).length;
  const xQ = all.Q.slice(zRank);
  const xKept = all.kept.slice(zRank).map((j) => j - zc.length);
  let constrained = null;
  let Sres = S;
  if (xQ.length) {
    const fit = db ? fitDB(Y, xQ) : fitLinear(Y, xQ);
    const names = X.names;
    const biplot = xKept.map((j) => {
      const x = xc[j];
      const len = Math.sqrt(dot(x, x));
      return fit.u.slice(0, fit.posCount).map((u) => dot(x, u) / len);
    });
    constrained = {
      eig: fit.eig, u: fit.u, v: fit.v, wa: fit.wa, biplot, rank: fit.eig.length, qrank: xQ.length,
      tot: fit.eig.reduce((s, x) => s + x, 0), kept: xKept.map((j) => names[j]),
      aliased: X.names.filter((_, j) => !xKept.includes(j)),
    };
    Sres = residualBoth(xQ, S);
  }
  const residualAxes = db ? residualDB(Sres) : residualLinear(Sres, Y, taxaAxes);
  const out = { method, n, tot, partial, constrained, residual: residualAxes };
  if (rw) unweight(out, rw, init.cw);
  out.basis = { xQ, zQ: zBasis.Q, allQ: all.Q, rank: all.Q.length, cross: S };
  return out;
}

function trace(S) {
  let t = 0;
  for (let i = 0; i < S.n; i++) t += S.a[i * S.n + i];
  return t;
}

// The constrained axes of RDA and CCA: the SVD of the fitted values.
function fitLinear(Y, Q) {
  const B = project(Q, Y);
  const { eig, u, v } = svdOf(Q, B);
  const wa = weightedAverages(Y, v, eig);
  return { eig, u, v, wa, posCount: eig.length };
}

// The constrained axes of db-RDA: the eigen axes of H G H; the site scores
// from the centred matrix, G u / λ, on the positive axes.
function fitDB(G, Q) {
  const F = projectBoth(Q, G);
  const { eig, u } = eigOf(F);
  const n = G.n;
  const wa = [];
  let posCount = 0;
  eig.forEach((lam, c) => {
    if (lam <= 0) return;
    posCount++;
    const out = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      let s = 0;
      for (let j = 0; j < n; j++) s += G.a[i * n + j] * u[c][j];
      out[i] = s / lam;
    }
    wa.push(out);
  });
  return { eig, u, v: [], wa, posCount };
}

// The unconstrained axes of what the constraints leave, from its sites'
// cross-product Sres = (I − H) Y Yᵀ (I − H): its eigenvalues and unit
// vectors u; the taxon scores v = Yᵀ u / √λ of the first `taxaAxes` (u
// lies outside the constraints' space, so (I − H) Y and Y give the same).
function residualLinear(Sres, Y, taxaAxes) {
  const { eig: all, u: us } = eigOf(Sres);
  const eig = [];
  const u = [];
  all.forEach((lam, k) => {
    if (lam > 0) {
      eig.push(lam);
      u.push(us[k]);
    }
  });
  const { n, p } = Y;
  const v = u.slice(0, Math.min(u.length, taxaAxes)).map((uk, k) => {
    const out = new Float64Array(p);
    const s = Math.sqrt(eig[k]);
    for (let i = 0; i < n; i++) {
      const w = uk[i] / s;
      if (w === 0) continue;
      const yi = Y.a.subarray(i * p, i * p + p);
      for (let j = 0; j < p; j++) out[j] += w * yi[j];
    }
    return out;
  });
  return { eig, u, v, tot: eig.reduce((t, x) => t + x, 0) };
}

// Y Yᵀ of a dense table.
function crossDense(Y) {
  const { n, p } = Y;
  const S = new Float64Array(n * n);
  for (let i = 0; i < n; i++) {
    const yi = Y.a.subarray(i * p, i * p + p);
    for (let k = i; k < n; k++) {
      const yk = Y.a.subarray(k * p, k * p + p);
      let t = 0;
      for (let j = 0; j < p; j++) t += yi[j] * yk[j];
      S[i * n + k] = t;
      S[k * n + i] = t;
    }
  }
  return S;
}

function residualDB(R) {
  const { eig, u } = eigOf(R);
  return { eig, u, v: [], tot: eig.reduce((s, x) => s + x, 0) };
}

// CCA's scores back from the weighted space: sites divided by √(row
// weight), taxa by √(column weight).
function unweight(out, rw, cw) {
  const rows = (list) => list.map((x) => x.map((v, i) => v / Math.sqrt(rw[i])));
  const cols = (list) => list.map((x) => x.map((v, j) => v / Math.sqrt(cw[j])));
  if (out.constrained) {
    out.constrained.u = rows(out.constrained.u);
    out.constrained.wa = rows(out.constrained.wa);
    out.constrained.v = cols(out.constrained.v);
  }
  out.residual.u = rows(out.residual.u);
  out.residual.v = cols(out.residual.v);
}

// ---- scores

// The scores of the axes, constrained first then unconstrained, at scaling
// 1 (sites) or 2 (taxa; vegan's default), as vegan's scores() gives them:
//   { eig, sites (WA; the residual axes' own site scores), lc, species,
//     biplot }, each a list of axes (arrays over sites, taxa or variables).
export function scoresOf(fit, scaling = 2) {
  const c = fit.constrained;
  const r = fit.residual;
  const pos = (list, eig) => list.filter((_, k) => eig[k] > 0);
  const cEig = c ? c.eig.filter((x) => x > 0) : [];
  const rEig = r.eig.filter((x) => x > 0);
  const eig = [...cEig, ...rEig];
  const wa = [...(c ? c.wa : []), ...pos(r.u, r.eig)];
  const lc = [...(c ? pos(c.u, c.eig) : []), ...pos(r.u, r.eig)];
  const v = [...(c ? c.v : []), ...(fit.method === 'dbrda' ? [] : r.v)];
  const linear = fit.method !== 'cca';
  const tot = fit.tot;
  const slam = eig.map((x) => (linear ? Math.sqrt(x / tot) : Math.sqrt(x)));
  const konst = linear ? Math.sqrt(Math.sqrt((fit.n - 1) * tot)) : 1;
  const siteScale = (k) => (scaling === 1 ? slam[k] : 1) * konst;
  const taxScale = (k) => (scaling === 1 ? 1 : slam[k]) * konst;
  const bpScale = (k) => (scaling === 1 ? slam[k] : 1);
  const mul = (x, s) => Array.from(x, (y) => y * s);
  const rank = c ? cEig.length : 0;
  return {
    eig,
    sites: wa.map((x, k) => mul(x, siteScale(k))),
    lc: lc.map((x, k) => mul(x, siteScale(k))),
    species: v.map((x, k) => mul(x, taxScale(k))),
    biplot: c ? c.biplot.map((row) => row.slice(0, rank).map((b, k) => b * bpScale(k))) : [],
  };
}

// R² of the constraints and its adjusted value for RDA and db-RDA (Ezekiel's
// formula, as vegan's RsquareAdj; with conditions, the adjusted R² of the
// whole model minus that of the conditions alone).
export const adjR2 = (r2, n, m) => 1 - ((1 - r2) * (n - 1)) / (n - m - 1);

export function rSquared(fit) {
  const cTot = fit.constrained ? fit.constrained.tot : 0;
  const r2 = cTot / fit.tot;
  const m = fit.constrained ? fit.constrained.qrank : 0;
  if (!fit.partial) return { r2, adj: adjR2(r2, fit.n, m) };
  const r2p = fit.partial.tot / fit.tot;
  const p = fit.partial.rank;
  return { r2, adj: adjR2(r2 + r2p, fit.n, m + p) - adjR2(r2p, fit.n, p) };
}
