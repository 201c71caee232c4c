// Statistics of the correlation and PCA tab: least-squares regression with
// Pearson's r and its two-sided p, Student's t, the texts of the equation and
// of p, the eigen decomposition of a symmetric matrix and the principal
// component analysis on standardised variables. Everything here is pure: the
// page passes in the values and the number formatter it uses.
// A value takes part only when it is a finite number (present); null,
// undefined, NaN, ±Infinity and anything that is not a number count as
// missing.
import { mean, isNum as present } from '../frame/numeric.js';

// ---------------------------------------------------------------------------
// Student's t

// Coefficients of the six-term Lanczos series for ln Γ (γ = 5, N = 6), as
// published (more digits than a double holds).
/* eslint-disable no-loss-of-precision */
const LANCZOS = [
  76.18009172947146, -86.50532032941677, 24.01409824083091,
  -1.231739572450155, 0.1208650973866179e-2, -0.5395239384953e-5,
];
const SQRT_2PI = 2.5066282746310005;
/* eslint-enable no-loss-of-precision */

// ln Γ(x) for x > 0, relative error below about 2e-10:
// Γ(x) ≈ √(2π) · (c0 + Σ cj / (x + j)) / x · (x + 5.5)^(x + 0.5) · e^−(x + 5.5).
export function lnGamma(x) {
  let y = x;
  let tmp = x + 5.5;
  tmp -= (x + 0.5) * Math.log(tmp);
  let ser = 1.000000000190015;
  for (const c of LANCZOS) ser += c / ++y;
  return -tmp + Math.log((SQRT_2PI * ser) / x);
}

const CF_MAX_ITER = 300;
const CF_EPS = 3e-14;
const CF_FLOOR = 1e-300;

// Continued fraction of the incomplete beta function, evaluated by the
// modified Lentz method. Each iteration applies one even and one odd term;
// C and D are kept away from 0 so that no step divides by zero. It converges
// fast for x < (a + 1) / (a + b + 2).
function betaCf(a, b, x) {
  const qab = a + b;
  const qap = a + 1;
  const qam = a - 1;
  let c = 1;
  let d = 1 - (qab * x) / qap;
  if (Math.abs(d) < CF_FLOOR) d = CF_FLOOR;
  d = 1 / d;
  let h = d;
  for (let m = 1; m <= CF_MAX_ITER; m++) {
    const m2 = 2 * m;
    // Even term d_2m.
    let aa = (m * (b - m) * x) / ((qam + m2) * (a + m2));
    d = 1 + aa * d;
    if (Math.abs(d) < CF_FLOOR) d = CF_FLOOR;
    c = 1 + aa / c;
    if (Math.abs(c) < CF_FLOOR) c = CF_FLOOR;
    d = 1 / d;
    h *= d * c;
    // Odd term d_2m+1.
    aa = (-(a + m) * (qab + m) * x) / ((a + m2) * (qap + m2));
    d = 1 + aa * d;
    if (Math.abs(d) < CF_FLOOR) d = CF_FLOOR;
    c = 1 + aa / c;
    if (Math.abs(c) < CF_FLOOR) c = CF_FLOOR;
    d = 1 / d;
    const del = d * c;
    h *= del;
    if (Math.abs(del - 1) < CF_EPS) break;
  }
  return h;
}

// Regularised incomplete beta function I_x(a, b), a, b > 0, 0 ≤ x ≤ 1.
// The prefactor x^a (1 − x)^b / B(a, b) is taken through logarithms; where
// the fraction would converge slowly the symmetry I_x(a, b) = 1 − I_{1−x}(b, a)
// is used instead.
export function betaInc(a, b, x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const front = Math.exp(lnGamma(a + b) - lnGamma(a) - lnGamma(b) + a * Math.log(x) + b * Math.log(1 - x));
  if (x < (a + 1) / (a + b + 2)) return (front * betaCf(a, b, x)) / a;
  return 1 - (front * betaCf(b, a, 1 - x)) / b;
}

// Two-sided p of Student's t with df degrees of freedom:
// P(|T| ≥ |t|) = I_x(df / 2, 1 / 2) with x = df / (df + t²).
export function tPValue(t, df) {
  return betaInc(df / 2, 0.5, df / (df + t * t));
}

// Two-sided critical t: the t whose p is alpha, found by bisection on
// [0, 1000] (p falls as t grows, so the lower end moves up while p is still
// above alpha). 100 halvings take the interval far below double precision.
export function tCrit(alpha, df) {
  let lo = 0;
  let hi = 1000;
  for (let i = 0; i < 100; i++) {
    const mid = (lo + hi) / 2;
    if (tPValue(mid, df) > alpha) lo = mid;
    else hi = mid;
  }
  return (lo + hi) / 2;
}

// ---------------------------------------------------------------------------
// Regression

const WHY_FEW = 'Hacen falta al menos 3 sitios con valores.';
const WHY_FLAT = 'Una de las variables no cambia entre sitios.';

// The sums a straight-line fit is made of, over paired values xs[i], ys[i]
// (finite numbers, as many of each): n, the means mx and my, and the sums of
// squares and products about them, sxx, syy and sxy.
export function pairSums(xs, ys) {
  const n = xs.length;
  let mx = 0;
  let my = 0;
  for (let i = 0; i < n; i++) {
    mx += xs[i];
    my += ys[i];
  }
  mx /= n;
  my /= n;
  let sxx = 0;
  let syy = 0;
  let sxy = 0;
  for (let i = 0; i < n; i++) {
    const dx = xs[i] - mx;
    const dy = ys[i] - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  return { n, mx, my, sxx, syy, sxy };
}

// Least squares of Y on X over the indices where both are present. When it
// can be fitted: the means, the sums of squares and products, intercept b0,
// slope b1, Pearson's r and r², the two-sided p of r, df, the residual
// sum of squares and standard error, the critical t and r at 5 % and ci(x0),
// the half-width of the 95 % confidence band of the line at x0.
export function regression(X, Y) {
  const xs = [];
  const ys = [];
  const len = Math.min(X.length, Y.length);
  for (let i = 0; i < len; i++) {
    if (present(X[i]) && present(Y[i])) {
      xs.push(X[i]);
      ys.push(Y[i]);
    }
  }
  if (xs.length < 3) return { ok: false, n: xs.length, why: WHY_FEW };

  const { n, mx, my, sxx, syy, sxy } = pairSums(xs, ys);
  if (sxx < 1e-12 || syy < 1e-12) return { ok: false, n, why: WHY_FLAT };

  const b1 = sxy / sxx;
  const b0 = my - b1 * mx;
  // Rounding can push |r| a hair past 1 for points on a line.
  const r = Math.max(-1, Math.min(1, sxy / Math.sqrt(sxx * syy)));
  const r2 = r * r;
  const df = n - 2;
  // SSE = syy − b1·sxy; it can come out slightly negative when the fit is exact.
  const sse = Math.max(0, syy - b1 * sxy);
  const s = Math.sqrt(sse / df);
  const p = Math.abs(r) >= 1 ? 0 : tPValue(r * Math.sqrt(df / (1 - r2)), df);
  const tc = tCrit(0.05, df);
  // Inverting t = r·√(df / (1 − r²)) at t = tc gives the smallest |r| with p < 0.05.
  const rCrit = tc / Math.sqrt(tc * tc + df);
  const ci = (x0) => tc * s * Math.sqrt(1 / n + ((x0 - mx) * (x0 - mx)) / sxx);
  return { ok: true, n, mx, my, sxx, syy, sxy, b0, b1, r, r2, p, df, sse, s, tc, rCrit, ci };
}

// ---------------------------------------------------------------------------
// Texts

// v with three significant digits (as many decimals as that takes, 0 to 6),
// written by fmt(v, decimals), the page's number formatter.
export function fmtSig(v, fmt) {
  if (v === 0) return '0';
  if (!present(v)) return fmt(v, 0);
  const d = Math.max(0, Math.min(6, 3 - 1 - Math.floor(Math.log10(Math.abs(v)))));
  return fmt(v, d);
}

// "y = b0 ± |b1| · x   ·   R² = r²", or the reason when there is no fit.
export function equation(reg, xSym, ySym, fmt) {
  if (!reg.ok) return reg.why;
  const sign = reg.b1 < 0 ? '−' : '+';
  return `${ySym} = ${fmtSig(reg.b0, fmt)} ${sign} ${fmtSig(Math.abs(reg.b1), fmt)} · ${xSym}   ·   R² = ${fmt(reg.r2, 2)}`;
}

// "= 0,123", "< 0,001", or "—" when there is no p.
export function fmtP(p, fmt) {
  if (!present(p)) return '—';
  if (p < 0.001) return `< ${fmt(0.001, 3)}`;
  return `= ${fmt(p, 3)}`;
}

// ---------------------------------------------------------------------------
// Eigen decomposition

// Eigenvalues and eigenvectors of a symmetric matrix (array of rows) by the
// cyclic Jacobi method. Each rotation J in the (p, q) plane is chosen to zero
// a_pq in Jᵀ·A·J; with θ = cot 2φ = (a_qq − a_pp) / (2·a_pq), t = tan φ is the
// smaller root of t² + 2θt − 1 = 0. The rotations are multiplied into V, so
// that A = V·diag·Vᵀ at the end. Eigenvalues come back in decreasing order
// (ties keep their index order), vectors[j] being the eigenvector of values[j].
export function jacobiEigen(S) {
  const n = S.length;
  const a = S.map((row) => Array.from(row, Number));
  const V = Array.from({ length: n }, (_r, i) => Array.from({ length: n }, (_c, j) => (i === j ? 1 : 0)));

  for (let sweep = 0; sweep < 100; sweep++) {
    let off = 0;
    for (let p = 0; p < n; p++) {
      for (let q = p + 1; q < n; q++) off += a[p][q] * a[p][q];
    }
    if (off < 1e-22) break;

    for (let p = 0; p < n - 1; p++) {
      for (let q = p + 1; q < n; q++) {
        const apq = a[p][q];
        if (Math.abs(apq) < 1e-18) continue;
        const theta = (a[q][q] - a[p][p]) / (2 * apq);
        const t = (theta >= 0 ? 1 : -1) / (Math.abs(theta) + Math.sqrt(theta * theta + 1));
        const c = 1 / Math.sqrt(t * t + 1);
        const s = t * c;
        // A·J: columns p and q.
        for (let k = 0; k < n; k++) {
          const akp = a[k][p];
          const akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        // Jᵀ·(A·J): rows p and q.
        for (let k = 0; k < n; k++) {
          const apk = a[p][k];
          const aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        // V·J: the eigenvectors are the columns of V.
        for (let k = 0; k < n; k++) {
          const vkp = V[k][p];
          const vkq = V[k][q];
          V[k][p] = c * vkp - s * vkq;
          V[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }

  // Array.prototype.sort is stable, so equal eigenvalues keep index order.
  const order = Array.from({ length: n }, (_, i) => i).sort((i, j) => a[j][j] - a[i][i]);
  return {
    values: order.map((i) => a[i][i]),
    vectors: order.map((i) => V.map((row) => row[i])),
  };
}

// ---------------------------------------------------------------------------
// Principal component analysis

const PCA_FEW_VARS = 'Elige al menos dos variables.';
const PCA_FEW_ROWS = 'Hacen falta al menos 3 sitios con valores en todas las variables elegidas.';
const PCA_FLAT = 'Hacen falta al menos dos variables que cambien entre sitios.';

// PCA of the site rows on the chosen variables (defs, each { k, label, sym, d },
// in list order), standardised so that it works on the correlation matrix.
// Rows missing any chosen variable are dropped; variables that do not vary
// over the rows used are left out. Returns { error } or
// { vars, used, dropped, constant, n, p, R, comps, high } (see the body).
export function pcaCompute(rows, defs) {
  if (defs.length < 2) return { error: PCA_FEW_VARS };

  const used = [];
  const dropped = [];
  for (const row of rows) {
    if (defs.every((d) => present(row[d.k]))) used.push(row);
    else dropped.push(row);
  }
  const n = used.length;
  if (n < 3) return { error: PCA_FEW_ROWS };

  // Mean and sample standard deviation (divisor n − 1) of each variable.
  const vars = [];
  const constant = [];
  for (const d of defs) {
    const m = mean(used.map((row) => row[d.k]));
    let ss = 0;
    for (const row of used) ss += (row[d.k] - m) ** 2;
    const sd = Math.sqrt(ss / (n - 1));
    if (sd > 1e-12) vars.push({ ...d, mean: m, sd });
    else constant.push(d);
  }
  const p = vars.length;
  if (p < 2) return { error: PCA_FLAT };

  // z-scores, one row per site used, and the correlation matrix Σ z_a·z_b / (n − 1).
  const Z = used.map((row) => vars.map((v) => (row[v.k] - v.mean) / v.sd));
  const R = Array.from({ length: p }, () => new Array(p).fill(0));
  for (let a = 0; a < p; a++) {
    R[a][a] = 1;
    for (let b = a + 1; b < p; b++) {
      let sum = 0;
      for (const z of Z) sum += z[a] * z[b];
      R[a][b] = R[b][a] = sum / (n - 1);
    }
  }

  // With n sites at most n − 1 components carry variance.
  const { values, vectors } = jacobiEigen(R);
  const kept = Math.min(p, n - 1);
  const comps = [];
  let cum = 0;
  for (let j = 0; j < kept; j++) {
    // An eigenvector's sign is arbitrary: make its largest element (the first
    // one on a tie) positive so that the same data always give the same axes.
    let big = 0;
    for (let a = 1; a < p; a++) if (Math.abs(vectors[j][a]) > Math.abs(vectors[j][big])) big = a;
    const vec = vectors[j][big] < 0 ? vectors[j].map((x) => (x === 0 ? 0 : -x)) : vectors[j].slice();
    // Rounding can leave a null eigenvalue slightly negative.
    const lam = Math.max(0, values[j]);
    const pct = (lam / p) * 100;
    cum += pct;
    const root = Math.sqrt(lam);
    comps.push({
      lam,
      pct,
      cum,
      vec,
      // Correlation of each variable with the component.
      loadings: vec.map((x) => x * root),
      scores: Z.map((z) => z.reduce((sum, za, a) => sum + za * vec[a], 0)),
    });
  }

  const high = [];
  for (let a = 0; a < p; a++) {
    for (let b = a + 1; b < p; b++) {
      if (Math.abs(R[a][b]) >= 0.9) high.push({ a: vars[a], b: vars[b], r: R[a][b] });
    }
  }

  return { vars, used, dropped, constant, n, p, R, comps, high };
}
