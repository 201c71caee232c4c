// Rarefaction, species accumulation, richness estimators, diversity
// profiles and Hutcheson's test, as R's vegan 2.6-4 computes them
// (rarefy, specaccum "exact" and "rarefaction", estimateR, specpool,
// renyi with hill = TRUE). Counts come in as one abundance vector per site
// (plain or typed arrays, one entry per taxon, zeros allowed). Everything
// here is pure.
import { lgamma, lchoose } from '../stats/lgamma.js';
import { tPValue } from '../stats/stats.js';

// ---------------------------------------------------------------------------
// What the counts are

// The entries above 0 of a vector, as a Float64Array.
export function positives(v) {
  let k = 0;
  for (let i = 0; i < v.length; i++) if (v[i] > 0) k++;
  const out = new Float64Array(k);
  k = 0;
  for (let i = 0; i < v.length; i++) if (v[i] > 0) out[k++] = v[i];
  return out;
}

// Whether every entry of every vector is a whole number ≥ 0 (the counts
// rarefaction and the estimators need).
export function allCounts(vectors) {
  for (const v of vectors) {
    for (let i = 0; i < v.length; i++) {
      const x = v[i];
      if (!(x >= 0) || !Number.isInteger(x)) return false;
    }
  }
  return true;
}

// The distinct values of a list of positive counts, ascending, with how
// many entries take each: { value, count } as two Float64Arrays.
export function distinct(x) {
  const sorted = Float64Array.from(x).sort();
  const value = [];
  const count = [];
  for (let i = 0; i < sorted.length; i++) {
    const v = sorted[i];
    if (value.length && value[value.length - 1] === v) count[count.length - 1]++;
    else {
      value.push(v);
      count.push(1);
    }
  }
  return { value: Float64Array.from(value), count: Float64Array.from(count) };
}

const sum = (x) => {
  let s = 0;
  for (let i = 0; i < x.length; i++) s += x[i];
  return s;
};

// ---------------------------------------------------------------------------
// Individual-based rarefaction (Hurlbert 1971)

// The probability that a taxon of x individuals out of J is missing from a
// sample of n drawn without replacement: C(J − x, n) / C(J, n).
const missing = (J, x, n, ldiv) => (J - x < n ? 0 : Math.exp(lchoose(J - x, n) - ldiv));

// Hurlbert's expected richness E[Sₙ] = Σ 1 − C(N − xᵢ, n) / C(N, n) of a
// sample of n individuals from a site (its counts d = distinct(positives)),
// as vegan's rarefy; n ≥ N gives the observed richness.
// The probability is at most (1 − n/N)^x: once the counts (ascending) make
// that bound fall below 2⁻⁶⁰, 1 − p is 1 in doubles, as R's sum takes it,
// and the rest of the taxa are counted whole.
const NEGLIGIBLE = -60 * Math.LN2;
export function rarefyDistinct(d, n) {
  const J = sum2(d);
  const ldiv = lchoose(J, n);
  const step = Math.log1p(-Math.min(n, J) / J);
  let s = 0;
  for (let a = 0; a < d.value.length; a++) {
    if (d.value[a] * step < NEGLIGIBLE) {
      for (let b = a; b < d.value.length; b++) s += d.count[b];
      break;
    }
    s += d.count[a] * (1 - missing(J, d.value[a], n, ldiv));
  }
  return s;
}
const sum2 = (d) => {
  let s = 0;
  for (let a = 0; a < d.value.length; a++) s += d.value[a] * d.count[a];
  return s;
};

// E[Sₙ] of one abundance vector.
export const rarefy = (v, n) => rarefyDistinct(distinct(positives(v)), n);

// E[Sₙ] with its standard error (Heck et al. 1975), as vegan's
// rarefy(se = TRUE): Var = Σ pᵢ(1 − pᵢ) + 2 Σᵢ<ⱼ [C(N − xᵢ − xⱼ, n) / C(N, n) − pᵢ pⱼ],
// pᵢ the probability that taxon i is missing. The pairs are taken over the
// distinct counts with their multiplicities. A sample of one individual, or
// of all, holds a fixed number of taxa: its s.e. is 0.
export function rarefySe(d, n) {
  const J = sum2(d);
  const lc = lchoose;
  const ldiv = lc(J, n);
  const m = d.value.length;
  const p = new Float64Array(m);
  let S = 0;
  let V = 0;
  let P = 0;
  let P2 = 0;
  for (let a = 0; a < m; a++) {
    const x = d.value[a];
    const c = d.count[a];
    p[a] = J - x < n ? 0 : Math.exp(lc(J - x, n) - ldiv);
    S += c * (1 - p[a]);
    V += c * p[a] * (1 - p[a]);
    P += c * p[a];
    P2 += c * p[a] * p[a];
  }
  // Σᵢ<ⱼ pᵢ pⱼ, and Σᵢ<ⱼ C(N − xᵢ − xⱼ, n) / C(N, n) by pairs of distinct counts.
  // The ratio falls as xᵢ + xⱼ grows, and the counts are in ascending
  // order: once its logarithm is below what exp can give (0 in doubles)
  // the rest of the row, and of the rows after it, adds nothing.
  const pp = (P * P - P2) / 2;
  const GONE = -746;
  let g = 0;
  for (let a = 0; a < m; a++) {
    const xa = d.value[a];
    const ca = d.count[a];
    const self = J - 2 * xa >= n ? lc(J - 2 * xa, n) - ldiv : -Infinity;
    if (ca > 1 && self > GONE) g += ((ca * (ca - 1)) / 2) * Math.exp(self);
    let first = true;
    for (let b = a + 1; b < m; b++) {
      const r = J - xa - d.value[b];
      if (r < n) break;
      const l = lc(r, n) - ldiv;
      if (l < GONE) break;
      first = false;
      g += ca * d.count[b] * Math.exp(l);
    }
    if (first && self < GONE) break;
  }
  V += 2 * (g - pp);
  return { S, se: n <= 1 || n >= J ? 0 : Math.sqrt(Math.max(V, 0)) };
}

// ln k! for k = 0 … N, each from lgamma (not summed), as a Float64Array.
export function logFactorials(N) {
  const out = new Float64Array(N + 1);
  for (let k = 2; k <= N; k++) out[k] = lgamma(k + 1);
  return out;
}

// The sample sizes a rarefaction curve is drawn at: about `points` sizes
// from 1 to N, whole numbers, ascending and distinct, with N and the
// extra sizes given (the common n) among them when they are within 1 … N.
export function curveSizes(N, points = 40, extra = []) {
  const set = new Set([1, N]);
  for (let k = 1; k < points - 1; k++) set.add(Math.max(1, Math.round((k * N) / (points - 1))));
  for (const e of extra) if (e >= 1 && e <= N) set.add(Math.round(e));
  return [...set].filter((n) => n >= 1 && n <= N).sort((a, b) => a - b);
}

// One site's rarefaction curve at the sizes given: [{ n, S }].
export function rareCurve(v, sizes) {
  const d = distinct(positives(v));
  return sizes.map((n) => ({ n, S: rarefyDistinct(d, n) }));
}

// ---------------------------------------------------------------------------
// Sample-based accumulation (vegan's specaccum)

// The incidence frequencies of the taxa over the sites (how many sites hold
// each taxon), and per site the taxa it holds, as lists of taxon positions.
function incidence(vectors) {
  const p = vectors.length ? vectors[0].length : 0;
  const freq = new Float64Array(p);
  const held = vectors.map((v) => {
    const out = [];
    for (let j = 0; j < p; j++) {
      if (v[j] > 0) {
        out.push(j);
        freq[j]++;
      }
    }
    return out;
  });
  return { p, freq, held };
}

// The exact expected accumulation curve (Kindt's exact formula, vegan's
// method "exact"): for k sites out of n, E[S(k)] = Σ 1 − C(n − fⱼ, k) / C(n, k),
// fⱼ the number of sites that hold taxon j; its standard deviation as
// vegan's conditioned one, √(Σⱼ,ₖ rⱼₖ sⱼ sₖ) with sⱼ² = qⱼ(1 − qⱼ), qⱼ the
// probability above and rⱼₖ the correlation of the taxa's incidences over
// the sites (rⱼⱼ = 1, and 0 for a taxon found everywhere). That sum is the
// variance over the sites of Σⱼ∈site sⱼ/σⱼ, σⱼ the incidence's own standard
// deviation, which takes one pass over the sites' taxa.
// Gives { sites, richness, sd }, one entry per k = 1 … n.
export function specaccumExact(vectors, progress = () => {}) {
  const n = vectors.length;
  const { freq, held } = incidence(vectors);
  // Taxa by frequency: what every formula depends on.
  const fs = distinct(positives(freq));
  const F = fs.value.length;
  const index = new Map();
  for (let a = 0; a < F; a++) index.set(fs.value[a], a);
  // Per site, how many of its taxa have each frequency (sparse).
  const siteF = held.map((list) => {
    const c = new Map();
    for (const j of list) {
      const a = index.get(freq[j]);
      c.set(a, (c.get(a) || 0) + 1);
    }
    return { at: Int32Array.from(c.keys()), n: Float64Array.from(c.values()) };
  });
  const sites = [];
  const richness = [];
  const sd = [];
  const q = new Float64Array(F);
  const u = new Float64Array(F);
  for (let k = 1; k <= n; k++) {
    const ldiv = lchoose(n, k);
    let S = 0;
    let c = 0;
    for (let a = 0; a < F; a++) {
      const f = fs.value[a];
      q[a] = n - f < k ? 0 : Math.exp(lchoose(n - f, k) - ldiv);
      S += fs.count[a] * (1 - q[a]);
      const m = f / n;
      const sigma = Math.sqrt(m * (1 - m));
      u[a] = sigma > 0 ? Math.sqrt(q[a] * (1 - q[a])) / sigma : 0;
      c += fs.count[a] * m * u[a];
    }
    let ss = 0;
    for (const s of siteF) {
      let t = 0;
      for (let i = 0; i < s.at.length; i++) t += s.n[i] * u[s.at[i]];
      ss += (t - c) * (t - c);
    }
    sites.push(k);
    richness.push(S);
    sd.push(Math.sqrt(ss / n));
    if (k % 16 === 0) progress({ done: k, total: n });
  }
  return { sites, richness, sd };
}

// R's round(): half-way cases to the even neighbour.
export function roundEven(x) {
  const r = Math.round(x);
  return r - x === 0.5 && r % 2 !== 0 ? r - 1 : r;
}

// R's seq(from, to, length.out = n): the ends exact, the inside from + k·by.
export function seqLength(from, to, n) {
  if (n === 1) return [from];
  const by = (to - from) / (n - 1);
  const out = [from];
  for (let k = 1; k < n - 1; k++) out.push(from + k * by);
  out.push(to);
  return out;
}

// The individual-based pooled curve (vegan's method "rarefaction"): the
// sites' counts pooled, rarefied with its standard error at n sizes
// round(seq(N/n, N, length = n)); sites = size / N · n.
// Gives { sites, individuals, richness, sd }.
export function specaccumRarefaction(vectors, progress = () => {}) {
  const n = vectors.length;
  const p = n ? vectors[0].length : 0;
  const pool = new Float64Array(p);
  for (const v of vectors) for (let j = 0; j < p; j++) pool[j] += v[j];
  const d = distinct(positives(pool));
  const tot = sum2(d);
  const individuals = seqLength(tot / n, tot, n).map(roundEven);
  const richness = [];
  const sd = [];
  individuals.forEach((m, i) => {
    const r = rarefySe(d, m);
    richness.push(r.S);
    sd.push(r.se);
    if (i % 8 === 7) progress({ done: i + 1, total: n });
  });
  return { sites: individuals.map((m) => (m / tot) * n), individuals, richness, sd };
}

// ---------------------------------------------------------------------------
// Richness estimators

// vegan's gradient of ACE in the frequency counts a = f₁ … f₁₀ (its gradF).
function gradF(a) {
  const K = a.length;
  let sia = 0;
  let sa = 0;
  let s12 = 0;
  for (let k = 0; k < K; k++) {
    const i = k + 1;
    sia += i * a[k];
    sa += a[k];
    s12 += i * (i - 1) * a[k];
  }
  const a1 = a[0];
  const e4 = sia;
  const e7 = 1 - a1 / (1 - sia);
  const e8 = 1 / e7;
  const e10 = sa;
  const e12 = s12;
  const e13 = sa * s12;
  const e14 = e7 * e4;
  const e15 = e4 - 1;
  const e16 = e14 * e15;
  const e18 = e13 / e16 - 1;
  const e20 = sa + a1 * e18;
  const e23 = (1 - sia) ** 2;
  const e25 = 1 / (1 - sia) + a1 / (1 - sia) ** 2;
  const e26 = e7 ** 2;
  const e35 = e16 ** 2;
  const grad = new Float64Array(K);
  for (let k = 0; k < K; k++) {
    const i = k + 1;
    grad[k] =
      ((a1 * i) / (e23 * e26)) * e20 +
      e8 * (1 + a1 * ((e12 + e10 * i * (i - 1)) / e16 - (e13 * ((e7 * i - ((a1 * i) / e23) * e4) * e15 + e14 * i)) / e35));
  }
  grad[0] = (e25 / e26) * e20 + e8 * (1 + (e18 + a1 * (e12 / e16 - (e13 * ((e7 - e25 * e4) * e15 + e14)) / e35)));
  return grad;
}

// Chao1 (bias-corrected) and ACE (rare taxa: 10 individuals or fewer) of
// one site's counts, each with its standard error, as vegan's estimateR:
//   Chao1 = S + f₁(f₁ − 1) / (2 (f₂ + 1))
//   ACE = S_abund + S_rare / C + γ² f₁ / C, C = 1 − f₁ / N_rare.
// Undefined values (ACE when every rare taxon is a singleton) are NaN or
// ±Infinity, as R gives them.
export function estimateR(v) {
  const X = positives(v);
  const S = X.length;
  const a = new Float64Array(10);
  let Srare = 0;
  let Nrare = 0;
  for (const x of X) {
    if (x <= 10) {
      Srare++;
      Nrare += x;
      a[x - 1]++;
    }
  }
  const Sabund = S - Srare;
  const [a1, a2] = a;
  const chao1 = S + (a1 * (a1 - 1)) / (a2 + 1) / 2;
  const varChao =
    (a1 *
      ((-(a2 ** 2) + (-2 * a2 - a1) * a1) * a1 +
        (-1 + (-4 + (-5 - 2 * a2) * a2) * a2 + (-2 + (-1 + (2 * a2 + 2) * a2) * a2 + (4 + (6 + 4 * a2) * a2 + a1 * a2) * a1) * a1) * chao1)) /
    4 /
    (a2 + 1) ** 4 /
    chao1;
  const C = 1 - a1 / Nrare;
  let thing = 0;
  for (let k = 0; k < 10; k++) thing += (k + 1) * k * a[k];
  const gam = (thing * Srare) / (C * Nrare * (Nrare - 1)) - 1;
  const ace = Sabund + Srare / C + (Math.max(gam, 0) * a1) / C;
  const D = gradF(a);
  let q1 = 0;
  let q2 = 0;
  for (let k = 0; k < 10; k++) {
    q1 += D[k] * D[k] * a[k];
    q2 += D[k] * a[k];
  }
  const varAce = q1 - (q2 * q2) / ace;
  return { S, chao1, seChao1: Math.sqrt(varChao), ace, seAce: Math.sqrt(varAce) };
}

const popcount = (x) => {
  x -= (x >>> 1) & 0x55555555;
  x = (x & 0x33333333) + ((x >>> 2) & 0x33333333);
  return (Math.imul((x + (x >>> 4)) & 0x0f0f0f0f, 0x01010101) >>> 24);
};

// The incidence-based estimators over the sites, as vegan's specpool
// (small-sample correction on: (n − 1)/n): Chao2 with its s.e., first-order
// jackknife with its s.e., second-order jackknife, bootstrap with its s.e.
// n is the number of sites. Gives { S, chao, chaoSe, jack1, jack1Se, jack2,
// boot, bootSe, n }; with no taxon at all, S = 0 and the rest NaN.
export function specpool(vectors, progress = () => {}) {
  const n = vectors.length;
  const { p, freq, held } = incidence(vectors);
  const out = { S: 0, chao: NaN, chaoSe: NaN, jack1: NaN, jack1Se: NaN, jack2: NaN, boot: NaN, bootSe: NaN, n };
  if (n === 0) return out;
  const ssc = (n - 1) / n;
  const taxa = [];
  for (let j = 0; j < p; j++) if (freq[j] > 0) taxa.push(j);
  const S = taxa.length;
  out.S = S;
  if (S === 0) return out;
  let a1 = 0;
  let a2 = 0;
  for (const j of taxa) {
    if (freq[j] === 1) a1++;
    if (n >= 2 && freq[j] === 2) a2++;
  }
  out.chao = S + (a2 > 0 ? (ssc * a1 * a1) / 2 / a2 : (ssc * a1 * (a1 - 1)) / 2);
  out.jack1 = S + (a1 * (n - 1)) / n;
  out.jack2 = n > 1 ? S + (a1 * (2 * n - 3)) / n - (a2 * (n - 2) ** 2) / n / (n - 1) : S;
  const pn = new Float64Array(S);
  let boot = 0;
  taxa.forEach((j, t) => {
    pn[t] = (1 - freq[j] / n) ** n;
    boot += pn[t];
  });
  out.boot = S + boot;
  const aa = a2 > 0 ? a1 / a2 : 0;
  const varChao =
    a2 > 0
      ? a1 * ssc * (0.5 + ssc * (1 + aa / 4) * aa) * aa
      : ssc * (ssc * ((a1 * (2 * a1 - 1) ** 2) / 4 - a1 ** 4 / out.chao / 4) + (a1 * (a1 - 1)) / 2);
  out.chaoSe = Math.sqrt(varChao);
  // First-order jackknife: the sites' numbers of taxa found there alone.
  let q2 = 0;
  if (a1 > 0) {
    for (const list of held) {
      let q = 0;
      for (const j of list) if (freq[j] === 1) q++;
      q2 += q * q;
    }
    out.jack1Se = Math.sqrt(((q2 - a1 / n) * (n - 1)) / n);
  } else out.jack1Se = 0;
  // Bootstrap: Σ pₙ(1 − pₙ) + 2 Σⱼ<ₖ [(zⱼₖ / n)ⁿ − pₙⱼ pₙₖ], zⱼₖ the sites that
  // hold neither j nor k, from bit sets of the sites each taxon is absent from.
  const W = Math.ceil(n / 32);
  const absent = new Uint32Array(S * W);
  const pos = new Int32Array(p).fill(-1);
  taxa.forEach((j, t) => {
    pos[j] = t;
    for (let w = 0; w < W; w++) absent[t * W + w] = 0xffffffff;
    const tail = n % 32;
    if (tail) absent[t * W + W - 1] = (2 ** tail - 1) >>> 0;
  });
  held.forEach((list, s) => {
    const w = s >>> 5;
    const bit = ~(1 << (s & 31));
    for (const j of list) absent[pos[j] * W + w] &= bit;
  });
  let v = 0;
  let P = 0;
  let P2 = 0;
  for (let t = 0; t < S; t++) {
    v += pn[t] * (1 - pn[t]);
    P += pn[t];
    P2 += pn[t] * pn[t];
  }
  // The powers (z/n)ⁿ for z = 0 … n.
  const pw = new Float64Array(n + 1);
  for (let z = 0; z <= n; z++) pw[z] = (z / n) ** n;
  let zsum = 0;
  for (let t = 0; t < S; t++) {
    const at = t * W;
    for (let u = t + 1; u < S; u++) {
      const bu = u * W;
      let z = 0;
      for (let w = 0; w < W; w++) z += popcount(absent[at + w] & absent[bu + w]);
      zsum += pw[z];
    }
    if (t % 64 === 63) progress({ done: t + 1, total: S });
  }
  v += 2 * (zsum - (P * P - P2) / 2);
  out.bootSe = Math.sqrt(v);
  return out;
}

// ---------------------------------------------------------------------------
// Diversity profiles and Hutcheson's test

// The scales of the Rényi / Hill profile (vegan's renyi defaults).
export const SCALES = [0, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, Infinity];

// The Hill numbers of one vector at the scales given, as
// vegan's renyi(hill = TRUE): N₀ = S, N₁ = exp H′, N₂ = 1 / Σ p², N∞ =
// 1 / max p, else (Σ p^a)^(1 / (1 − a)). Any non-negative values (counts,
// densities, covers): only the proportions count. An empty vector gives NaN.
export function hillProfile(v, scales = SCALES) {
  const x = positives(v);
  const N = sum(x);
  return scales.map((a) => {
    if (!(N > 0)) return NaN;
    if (a === 0) return x.length;
    if (a === 1) {
      let h = 0;
      for (const y of x) h -= (y / N) * Math.log(y / N);
      return Math.exp(h);
    }
    if (a === 2) {
      let s = 0;
      for (const y of x) s += (y / N) ** 2;
      return Math.exp(-Math.log(s));
    }
    if (a === Infinity) {
      let m = 0;
      for (const y of x) m = Math.max(m, y / N);
      return Math.exp(-Math.log(m));
    }
    let s = 0;
    for (const y of x) s += (y / N) ** a;
    return Math.exp(Math.log(s) / (1 - a));
  });
}

// One site's Shannon H′ and its variance (Hutcheson 1970):
//   Var(H′) = [Σ pᵢ (ln pᵢ)² − (Σ pᵢ ln pᵢ)²] / N + (S − 1) / (2 N²).
export function shannonVar(v) {
  const x = positives(v);
  const N = sum(x);
  let a = 0;
  let b = 0;
  for (const y of x) {
    const p = y / N;
    const l = Math.log(p);
    a += p * l;
    b += p * l * l;
  }
  return { H: -a, N, S: x.length, var: (b - a * a) / N + (x.length - 1) / (2 * N * N) };
}

// Hutcheson's t-test of H′ between two sites: t = (H₁ − H₂) / √(Var₁ + Var₂),
// df = (Var₁ + Var₂)² / (Var₁² / N₁ + Var₂² / N₂), two-sided p from Student's t.
export function hutcheson(v1, v2) {
  const a = shannonVar(v1);
  const b = shannonVar(v2);
  const vs = a.var + b.var;
  const t = (a.H - b.H) / Math.sqrt(vs);
  const df = (vs * vs) / ((a.var * a.var) / a.N + (b.var * b.var) / b.N);
  const p = Number.isFinite(t) && df > 0 ? tPValue(t, df) : NaN;
  return { a, b, t, df, p };
}
