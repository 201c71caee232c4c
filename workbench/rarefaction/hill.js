// Hill numbers of orders q = 0, 1, 2 for abundance counts, after Chao et
// al. (2014, Ecological Monographs 84: 45–67) and Chao & Jost (2012,
// Ecology 93: 2533–2547): the observed values, the size-based rarefaction
// and extrapolation curves up to twice the sample, the sample coverage of
// every size (the coverage-based curves), the asymptotic estimates, and
// bootstrap bands drawn from the estimated assemblage with the shared
// seeded generator. Everything here is pure; the counts are whole numbers.
import { lchoose, digamma } from '../stats/lgamma.js';
import { makeRandom } from '../stats/random.js';
import { positives } from './rare.js';

export const ORDERS = [0, 1, 2];
// The default number of bootstrap replicates and the normal quantile of a
// 95 % band.
export const DEFAULT_REPLICATES = 100;
export const MAX_REPLICATES = 2000;
export const Z95 = 1.959963984540054;

// The sizes of the curves: about knots sizes, half from 1 to n − 1, then n,
// then half from n + 1 to the end (2n), whole, ascending and distinct.
export function hillSizes(n, knots = 40, end = 2 * n) {
  const half = Math.floor(knots / 2);
  const set = new Set();
  if (n > 1) {
    const k = Math.max(half - 1, 1);
    for (let i = 0; i < k; i++) set.add(Math.floor(k === 1 ? 1 : 1 + (i * (n - 2)) / (k - 1)));
  }
  set.add(n);
  if (end > n) {
    for (let i = 0; i < half; i++) set.add(Math.floor(half === 1 ? end : n + 1 + (i * (end - n - 1)) / (half - 1)));
  }
  return [...set].filter((m) => m >= 1 && m <= end).sort((a, b) => a - b);
}

// What the formulas share about one sample: its counts above 0, n, S, the
// singletons and doubletons, the undetected richness f̂₀ of Chao1 with its
// (n − 1)/n, and A = n f̂₀ / (n f̂₀ + f₁) (1 without singletons), the chance
// that the next individual is of a taxon seen once.
export function sampleOf(v) {
  const x = positives(v);
  let n = 0;
  let f1 = 0;
  let f2 = 0;
  for (const y of x) {
    n += y;
    if (y === 1) f1++;
    else if (y === 2) f2++;
  }
  const f0 = f2 > 0 ? (((n - 1) / n) * f1 * f1) / (2 * f2) : (((n - 1) / n) * f1 * (f1 - 1)) / 2;
  const A = f1 > 0 ? (n * f0) / (n * f0 + f1) : 1;
  return { x, n, S: x.length, f1, f2, f0, A };
}

// Up to this n the values k ln k are kept in a table (8 bytes each).
const TABLE_MOST = 4e6;

// What depends on n alone, made once per n (a bootstrap's replicates share
// it): kl(k) = k ln k, from a table of k = 0 … n up to TABLE_MOST.
export function tablesFor(n) {
  if (n > TABLE_MOST) return { n, kl: (k) => (k > 0 ? k * Math.log(k) : 0) };
  const klnk = new Float64Array(n + 1);
  for (let k = 1; k <= n; k++) klnk[k] = k * Math.log(k);
  return { n, kl: (k) => klnk[k] };
}

// E[Y ln Y] of Y hypergeometric (a sample of m out of n holding Y of the X
// individuals of one taxon), summed from the mode outwards by the ratio of
// successive terms until what is left cannot change the sum, and divided by
// the sum of the terms (which is 1 up to rounding).
function expectYlnY(X, n, m, kl) {
  const lo = Math.max(0, m - (n - X));
  const hi = Math.min(X, m);
  if (lo === hi) return kl(lo);
  let mode = Math.floor(((m + 1) * (X + 1)) / (n + 2));
  if (mode < lo) mode = lo;
  if (mode > hi) mode = hi;
  let tot = 1;
  let acc = kl(mode);
  const stop = 1e-17;
  // Upwards: P(k + 1) / P(k) = (X − k)(m − k) / ((k + 1)(n − X − m + k + 1)).
  let w = 1;
  for (let k = mode; k < hi; k++) {
    w *= ((X - k) * (m - k)) / ((k + 1) * (n - X - m + k + 1));
    if (w < stop * tot) break;
    tot += w;
    acc += w * kl(k + 1);
  }
  w = 1;
  for (let k = mode; k > lo; k--) {
    w *= (k * (n - X - m + k)) / ((X - k + 1) * (m - k + 1));
    if (w < stop * tot) break;
    tot += w;
    acc += w * kl(k - 1);
  }
  return acc / tot;
}

// Chao, Wang & Jost's (2013) entropy estimator:
//   Ĥ = Σ_{1 ≤ Xᵢ ≤ n−1} (Xᵢ/n) Σ_{k=Xᵢ}^{n−1} 1/k + (f₁/n)(1 − A)^{1−n} [−ln A − Σ_{r=1}^{n−1} (1 − A)^r / r],
// A = 2f₂ / ((n − 1) f₁ + 2f₂), 2 / ((n − 1)(f₁ − 1) + 2) without doubletons,
// 1 without singletons; Σ_{k=X}^{n−1} 1/k is ψ(n) − ψ(X). The bracket is the tail Σ_{r ≥ n} (1 − A)^r / r, so
// the second term is (f₁/n) Σ_{j ≥ 1} (1 − A)^j / (n + j − 1), summed
// directly where it converges fast and else from the closed form.
export function entropyChao(s) {
  const { x, n, f1, f2 } = s;
  const psiN = digamma(n);
  let h = 0;
  for (const X of x) if (X <= n - 1) h += (X / n) * (psiN - digamma(X));
  if (f1 === 0) return h;
  const A = f2 > 0 ? (2 * f2) / ((n - 1) * f1 + 2 * f2) : 2 / ((n - 1) * (f1 - 1) + 2);
  if (A >= 1) return h;
  const r = 1 - A;
  let b;
  if (A > 1e-4) {
    b = 0;
    let pw = 1;
    for (let j = 1; j < 1e6; j++) {
      pw *= r;
      const t = pw / (n + j - 1);
      b += t;
      if (t < 1e-18 * b) break;
    }
  } else {
    let s2 = 0;
    let pw = 1;
    for (let k = 1; k <= n - 1; k++) {
      pw *= r;
      s2 += pw / k;
    }
    b = Math.exp((1 - n) * Math.log(r)) * (-Math.log(A) - s2);
  }
  return h + (f1 / n) * b;
}

// The asymptotic estimates: q = 0 Chao1 S + f̂₀, q = 1 exp(Ĥ), q = 2 the
// unbiased 1 / Σ Xᵢ(Xᵢ − 1) / (n(n − 1)).
export function asymptotic(s) {
  let s2 = 0;
  for (const X of s.x) s2 += X * (X - 1);
  return [s.S + s.f0, Math.exp(entropyChao(s)), (s.n * (s.n - 1)) / s2];
}

// The observed Hill numbers of orders 0, 1, 2 (any non-negative values).
export function observed(v) {
  const x = positives(v);
  let N = 0;
  for (const y of x) N += y;
  let h = 0;
  let d = 0;
  for (const y of x) {
    const p = y / N;
    h -= p * Math.log(p);
    d += p * p;
  }
  return N > 0 ? [x.length, Math.exp(h), 1 / d] : [NaN, NaN, NaN];
}

// The sample coverage of size m (Chao & Jost 2012):
//   m < n   1 − Σ (Xᵢ/n) C(n − Xᵢ, m) / C(n − 1, m)
//   m = n   1 − (f₁/n) A
//   m > n   1 − (f₁/n) A^(m − n + 1).
export function coverage(s, m) {
  const { x, n, f1, A } = s;
  if (m === n) return 1 - (f1 / n) * A;
  if (m > n) return 1 - (f1 / n) * A ** (m - n + 1);
  const ldiv = lchoose(n - 1, m);
  let c = 0;
  for (const X of x) if (n - X >= m) c += (X / n) * Math.exp(lchoose(n - X, m) - ldiv);
  return 1 - c;
}

// The Hill numbers of size m of orders 0, 1, 2 (Chao et al. 2014):
//   m < n   q = 0 Σ 1 − C(n − Xᵢ, m)/C(n, m); q = 1 exp(−Σ E[(Yᵢ/m) ln(Yᵢ/m)]),
//           Yᵢ the individuals of taxon i in a sample of m;
//   m > n   q = 0 S + f̂₀ (1 − A^(m − n)); q = 1 exp((n/m) H_obs + ((m − n)/m) Ĥ);
//   any m   q = 2 1 / (1/m + (1 − 1/m) Σ Xᵢ(Xᵢ − 1) / (n(n − 1))),
//           which for m ≤ n is 1 / Σ E[(Yᵢ/m)²].
// hObs and hEst (observed and estimated entropy) are passed in for m > n.
export function hillAt(s, m, tables, { hObs, hEst, simpson }) {
  const { x, n } = s;
  let d0;
  let d1;
  if (m <= n) {
    const ldiv = lchoose(n, m);
    d0 = 0;
    let e = 0;
    for (const X of x) {
      d0 += 1 - (n - X < m ? 0 : Math.exp(lchoose(n - X, m) - ldiv));
      e += m === n ? tables.kl(X) : expectYlnY(X, n, m, tables.kl);
    }
    d1 = Math.exp(Math.log(m) - e / m);
  } else {
    d0 = s.S + s.f0 * (1 - s.A ** (m - n));
    d1 = Math.exp((n / m) * hObs + ((m - n) / m) * hEst);
  }
  const d2 = 1 / (1 / m + (1 - 1 / m) * simpson);
  return [d0, d1, d2];
}

// Everything deterministic about one sample: n, S, f₁, f₂, the observed and
// asymptotic Hill numbers, the coverage Ĉₙ, and the curves at the sizes
// given (default hillSizes(n)): per size m its coverage and the three Hill
// numbers. { n, S, f1, f2, coverage, observed, estimate, sizes, cover,
// D: [D₀[], D₁[], D₂[]] }.
export function hillCurves(v, sizes = null, tables = null) {
  const s = sampleOf(v);
  const { n } = s;
  if (!(n > 0)) return null;
  const T = tables && tables.n === n ? tables : tablesFor(n);
  const ms = sizes || hillSizes(n);
  const obs = observed(s.x);
  const est = asymptotic(s);
  let simpson = 0;
  for (const X of s.x) simpson += X * (X - 1);
  simpson = n > 1 ? simpson / (n * (n - 1)) : 0;
  const ctx = { hObs: Math.log(obs[1]), hEst: Math.log(est[1]), simpson };
  const D = [[], [], []];
  const cover = [];
  for (const m of ms) {
    const d = hillAt(s, m, T, ctx);
    for (let q = 0; q < 3; q++) D[q].push(d[q]);
    cover.push(coverage(s, m));
  }
  return { n, S: s.S, f1: s.f1, f2: s.f2, coverage: coverage(s, n), observed: obs, estimate: est, sizes: ms, cover, D };
}

// ---------------------------------------------------------------------------
// Bootstrap

// The estimated assemblage a bootstrap draws from (Chao et al. 2014,
// appendix): the seen taxa at Xᵢ/n (1 − λ (1 − Xᵢ/n)ⁿ), λ such that they
// leave 1 − Ĉₙ to the ⌈f̂₀⌉ unseen taxa, which share it equally.
export function assemblage(s) {
  const { x, n, f1, f0, A } = s;
  const a = (f1 / n) * A;
  let b = 0;
  for (const X of x) b += (X / n) * (1 - X / n) ** n;
  const w = f0 > 0 && b > 0 ? a / b : 0;
  const unseen = f0 > 0 && a > 0 ? Math.ceil(f0) : 0;
  const p = new Float64Array(x.length + unseen);
  x.forEach((X, i) => {
    p[i] = (X / n) * (1 - w * (1 - X / n) ** n);
  });
  for (let k = 0; k < unseen; k++) p[x.length + k] = a / unseen;
  return p;
}

// Walker's alias table of the probabilities p (summing to 1).
export function aliasTable(p) {
  const K = p.length;
  const prob = new Float64Array(K);
  const alias = new Int32Array(K);
  let total = 0;
  for (let i = 0; i < K; i++) total += p[i];
  const scaled = Float64Array.from(p, (v) => (v * K) / total);
  const small = [];
  const large = [];
  scaled.forEach((v, i) => (v < 1 ? small : large).push(i));
  while (small.length && large.length) {
    const s = small.pop();
    const l = large[large.length - 1];
    prob[s] = scaled[s];
    alias[s] = l;
    scaled[l] = scaled[l] + scaled[s] - 1;
    if (scaled[l] < 1) small.push(large.pop());
  }
  for (const i of large) {
    prob[i] = 1;
    alias[i] = i;
  }
  for (const i of small) {
    prob[i] = 1;
    alias[i] = i;
  }
  return { K, prob, alias };
}

// n individuals drawn from the alias table: the counts per taxon.
export function drawCounts(table, n, rand) {
  const { K, prob, alias } = table;
  const out = new Float64Array(K);
  for (let t = 0; t < n; t++) {
    const u = rand.next() * K;
    const i = Math.floor(u);
    out[u - i < prob[i] ? i : alias[i]]++;
  }
  return out;
}

// The seed of replicate r of a site's bootstrap: a run's seed, the site's
// place and the replicate's number mixed, so that each replicate draws its
// own stream whichever worker draws it.
export function replicateSeed(seed, site, r) {
  return (Math.imul(seed >>> 0, 0x9e3779b1) ^ Math.imul(site + 1, 0x85ebca77) ^ Math.imul(r + 1, 0xc2b2ae3d)) >>> 0;
}

// The replicates from..to − 1 of one site's bootstrap: per replicate the
// three Hill numbers at every size, the coverage at every size, and the
// three asymptotic estimates, as one Float64Array of rows of
// 4·sizes + 3 values. progress(done) after each replicate.
export function bootReplicates({ counts, sizes, seed, site, from, to }, progress = () => {}) {
  const s = sampleOf(counts);
  const table = aliasTable(assemblage(s));
  const T = tablesFor(s.n);
  const L = sizes.length;
  const row = 4 * L + 3;
  const out = new Float64Array((to - from) * row);
  for (let r = from; r < to; r++) {
    const rand = makeRandom(replicateSeed(seed, site, r));
    const c = hillCurves(drawCounts(table, s.n, rand), sizes, T);
    const at = (r - from) * row;
    for (let q = 0; q < 3; q++) for (let i = 0; i < L; i++) out[at + q * L + i] = c.D[q][i];
    for (let i = 0; i < L; i++) out[at + 3 * L + i] = c.cover[i];
    for (let q = 0; q < 3; q++) out[at + 4 * L + q] = c.estimate[q];
    progress(r - from + 1);
  }
  return out;
}

// The bands from the replicates' rows (in replicate order) around the
// curves c: value ± z·sd (sd with B − 1), the lower ends held at 0 and the
// coverage within 0 … 1. { lo: [q][i], hi: [q][i], coverLo, coverHi,
// estimateSe, estimateLo, estimateHi }.
export function bands(c, rows, B, z = Z95) {
  const L = c.sizes.length;
  const row = 4 * L + 3;
  const sdOf = (k) => {
    let m = 0;
    let ok = 0;
    for (let r = 0; r < B; r++) {
      const v = rows[r * row + k];
      if (Number.isFinite(v)) {
        m += v;
        ok++;
      }
    }
    if (ok < 2) return NaN;
    m /= ok;
    let ss = 0;
    for (let r = 0; r < B; r++) {
      const v = rows[r * row + k];
      if (Number.isFinite(v)) ss += (v - m) ** 2;
    }
    return Math.sqrt(ss / (ok - 1));
  };
  const lo = [[], [], []];
  const hi = [[], [], []];
  for (let q = 0; q < 3; q++) {
    for (let i = 0; i < L; i++) {
      const sd = sdOf(q * L + i);
      lo[q].push(Math.max(0, c.D[q][i] - z * sd));
      hi[q].push(c.D[q][i] + z * sd);
    }
  }
  const coverLo = [];
  const coverHi = [];
  for (let i = 0; i < L; i++) {
    const sd = sdOf(3 * L + i);
    coverLo.push(Math.max(0, c.cover[i] - z * sd));
    coverHi.push(Math.min(1, c.cover[i] + z * sd));
  }
  const estimateSe = [0, 1, 2].map((q) => sdOf(4 * L + q));
  return {
    lo, hi, coverLo, coverHi, estimateSe,
    estimateLo: estimateSe.map((sd, q) => Math.max(0, c.estimate[q] - z * sd)),
    estimateHi: estimateSe.map((sd, q) => c.estimate[q] + z * sd),
  };
}
