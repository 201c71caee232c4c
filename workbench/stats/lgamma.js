// The logarithm of the gamma function and of binomial coefficients to
// double precision, for the exact rarefaction and accumulation formulas,
// where ratios of binomial coefficients of large counts are taken as
// differences of their logarithms. (stats.js keeps its shorter series for
// the t and beta distributions, where 1e-10 is more than enough.)
// Everything here is pure.

const HALF_LN_2PI = 0.9189385332046728;
// Stirling's series for ln Γ(x) − (x − ½) ln x + x − ½ ln 2π, in powers of
// 1/x² after the first 1/x: B₂ₖ / (2k (2k − 1)), k = 1 … 7. From x = 10 on,
// the first term left out (3617/122400 x⁻¹⁵) is below 3e-17.
const STIRLING = [1 / 12, -1 / 360, 1 / 1260, -1 / 1680, 1 / 1188, -691 / 360360, 1 / 156];
const FROM = 10;

// ln Γ(x) for x > 0 (Infinity at 0, NaN below or for NaN): Stirling's
// series from x = 10, and below it the series at x + k divided by
// x (x + 1) … (x + k − 1). ln Γ(1) = ln Γ(2) = 0 exactly.
export function lgamma(x) {
  if (!(x >= 0)) return NaN;
  if (x === 0) return Infinity;
  if (x === 1 || x === 2) return 0;
  if (x === Infinity) return Infinity;
  let shift = 1;
  let y = x;
  while (y < FROM) {
    shift *= y;
    y += 1;
  }
  const v = (y - 0.5) * Math.log(y) - y + HALF_LN_2PI + stirlingRest(y);
  return shift === 1 ? v : v - Math.log(shift);
}

// The remainder of Stirling's formula, ln Γ(x) − ((x − ½) ln x − x + ½ ln 2π),
// for x ≥ 10.
function stirlingRest(x) {
  const r = 1 / x;
  const r2 = r * r;
  let s = STIRLING[STIRLING.length - 1];
  for (let k = STIRLING.length - 2; k >= 0; k--) s = s * r2 + STIRLING[k];
  return s * r;
}

// ln B(a, b) = ln Γ(a) + ln Γ(b) − ln Γ(a + b) for a, b > 0, written so that
// the large terms cancel before they are rounded (the form R's lbeta uses):
// with p ≤ q, the remainders of Stirling's formula and p ln(p/(p+q)),
// q ln(1 − p/(p+q)) in place of the three logarithms of Γ.
export function lbeta(a, b) {
  const p = Math.min(a, b);
  const q = Math.max(a, b);
  if (!(p > 0)) return p === 0 ? Infinity : NaN;
  if (p >= FROM) {
    const corr = stirlingRest(p) + stirlingRest(q) - stirlingRest(p + q);
    return -0.5 * Math.log(q) + HALF_LN_2PI + corr + (p - 0.5) * Math.log(p / (p + q)) + q * Math.log1p(-p / (p + q));
  }
  if (q >= FROM) {
    const corr = stirlingRest(q) - stirlingRest(p + q);
    return lgamma(p) + corr + p - p * Math.log(p + q) + (q - 0.5) * Math.log1p(-p / (p + q));
  }
  return lgamma(p) + lgamma(q) - lgamma(p + q);
}

// The digamma function ψ(x) = d ln Γ(x) / dx for x > 0: the asymptotic
// series from x = 10 (ln x − 1/(2x) − Σ B₂ₖ / (2k x²ᵏ), k = 1 … 6), and below
// it ψ(x) = ψ(x + 1) − 1/x.
const DIGAMMA = [1 / 12, -1 / 120, 1 / 252, -1 / 240, 1 / 132, -691 / 32760];
export function digamma(x) {
  if (!(x > 0)) return NaN;
  let acc = 0;
  let y = x;
  while (y < FROM) {
    acc -= 1 / y;
    y += 1;
  }
  const r2 = 1 / (y * y);
  let s = DIGAMMA[DIGAMMA.length - 1];
  for (let k = DIGAMMA.length - 2; k >= 0; k--) s = s * r2 + DIGAMMA[k];
  return acc + Math.log(y) - 0.5 / y - s * r2;
}

// Below this many, C(n, k) is the product n/1 · (n − 1)/2 · …, taken whole.
const SMALL_K = 30;

// ln of the binomial coefficient C(n, k) for whole n ≥ 0 and k: −Infinity
// when k < 0 or k > n (the coefficient is 0), 0 at k = 0 and k = n; for a
// small k (or n − k) the logarithm of the product, else −ln(n + 1) −
// ln B(n − k + 1, k + 1).
export function lchoose(n, k) {
  if (k < 0 || k > n) return -Infinity;
  const j = Math.min(k, n - k);
  if (j === 0) return 0;
  if (j < SMALL_K) {
    let r = n;
    for (let i = 2; i <= j; i++) r *= (n - i + 1) / i;
    return Math.log(Number.isInteger(n) ? Math.round(r) : r);
  }
  return -Math.log(n + 1) - lbeta(n - k + 1, k + 1);
}
