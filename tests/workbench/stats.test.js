// Statistics of the correlation and PCA tab: Student's t against published
// tables and R, the regression and its texts, the Jacobi eigen decomposition,
// the PCA's rules (signs, constant variables, dropped rows, high correlations)
// and the regressions and the PCA against R and vegan on vegan's real tables.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  regression, tPValue, tCrit, betaInc, lnGamma, fmtSig, equation, fmtP, jacobiEigen, pcaCompute,
} from '../../workbench/stats/stats.js';
import { makeFormat } from '../../workbench/frame/format.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIXTURES, name), 'utf8'));

// The page's Spanish formatter, and a bare one without thousands separators.
const fmt = makeFormat('es').fmt;
const plain = (v, d) => v.toFixed(d).replace('.', ',');

// |got − want| ≤ tol, relative once |want| is above 1.
function near(got, want, tol, what) {
  assert.equal(typeof got, 'number', what);
  assert.ok(Math.abs(got - want) <= tol * Math.max(1, Math.abs(want)), `${what}: ${got} vs ${want}`);
}
const relNear = (got, want, tol, what) =>
  assert.ok(Math.abs(got - want) <= tol * Math.abs(want), `${what}: ${got} vs ${want}`);

// Small deterministic generator for the random cases.
function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// ---------------------------------------------------------------------------
// Student's t

test('critical t and p agree with the published Student t table', () => {
  // Two-sided 5 % critical t, as printed to three decimals.
  for (const [df, t] of [[1, 12.706], [2, 4.303], [3, 3.182], [5, 2.571], [8, 2.306], [10, 2.228], [30, 2.042], [120, 1.980]]) {
    assert.ok(Math.abs(tCrit(0.05, df) - t) < 5e-4, `tCrit(0.05, ${df}) = ${tCrit(0.05, df)}, table ${t}`);
  }
  // Two-sided 1 % critical t.
  for (const [df, t] of [[1, 63.657], [4, 4.604], [20, 2.845]]) {
    assert.ok(Math.abs(tCrit(0.01, df) - t) < 5e-4, `tCrit(0.01, ${df}) = ${tCrit(0.01, df)}, table ${t}`);
  }
  // The table's entries read back as their p.
  for (const [t, df, p] of [[2.228, 10, 0.05], [12.706, 1, 0.05], [2.042, 30, 0.05], [3.169, 10, 0.01], [1.812, 10, 0.1]]) {
    assert.ok(Math.abs(tPValue(t, df) - p) < 1e-4, `p(${t}, ${df}) = ${tPValue(t, df)}`);
  }
  // t = 0 gives p = 1 and the sign of t does not matter.
  assert.equal(tPValue(0, 7), 1);
  assert.equal(tPValue(-2.5, 7), tPValue(2.5, 7));
});

test('Student t p and critical t agree with R (pt, qt)', () => {
  const fx = fixture('varechem-stats.json');
  assert.ok(fx.tP.length > 50);
  for (const { t, df, p } of fx.tP) relNear(tPValue(t, df), p, 1e-8, `p(${t}, ${df})`);
  for (const { df, t } of fx.tCrit) relNear(tCrit(0.05, df), t, 1e-9, `tCrit(0.05, ${df})`);
});

test('incomplete beta and ln Γ on closed forms, both sides of the symmetry switch', () => {
  near(lnGamma(1), 0, 1e-9, 'lnΓ(1)');
  near(lnGamma(2), 0, 1e-9, 'lnΓ(2)');
  near(lnGamma(0.5), Math.log(Math.sqrt(Math.PI)), 1e-9, 'lnΓ(1/2)');
  near(lnGamma(10), Math.log(362880), 1e-9, 'lnΓ(10)');
  near(lnGamma(30.5), 72.9534711841694, 1e-9, 'lnΓ(30.5)'); // R: lgamma(30.5)
  assert.equal(betaInc(2, 3, 0), 0);
  assert.equal(betaInc(2, 3, 1), 1);
  // I_x(a, 1) = x^a and I_x(1, b) = 1 − (1 − x)^b; x small takes the fraction
  // directly, x near 1 through the symmetry.
  for (const x of [0.01, 0.2, 0.5, 0.8, 0.97]) {
    for (const a of [0.5, 1, 3, 12.5]) {
      near(betaInc(a, 1, x), x ** a, 1e-9, `I_${x}(${a}, 1)`);
      near(betaInc(1, a, x), 1 - (1 - x) ** a, 1e-9, `I_${x}(1, ${a})`);
    }
    near(betaInc(2.5, 4, x), 1 - betaInc(4, 2.5, 1 - x), 1e-12, `symmetry at ${x}`);
  }
});

// ---------------------------------------------------------------------------
// Regression

test('critical r for p < 0.05 by number of sites', () => {
  const rng = mulberry32(7);
  // [sites, critical r to 3 decimals, as written with 2]
  const cases = [[10, 0.632, '0,63'], [5, 0.878, '0,88'], [4, 0.95, '0,95'], [3, 0.997, '1,00']];
  for (const [n, rc, text] of cases) {
    const X = Array.from({ length: n }, (_, i) => i);
    const Y = X.map(() => rng());
    const reg = regression(X, Y);
    assert.equal(reg.ok, true);
    assert.equal(reg.n, n);
    assert.equal(reg.df, n - 2);
    assert.ok(Math.abs(reg.rCrit - rc) < 5e-4, `rCrit with ${n} sites: ${reg.rCrit}`);
    assert.equal(fmt(reg.rCrit, 2), text);
    // At |r| = rCrit the p of r is exactly 0.05.
    const t = reg.rCrit * Math.sqrt(reg.df / (1 - reg.rCrit ** 2));
    near(tPValue(t, reg.df), 0.05, 1e-9, `p at rCrit, ${n} sites`);
  }
});

test('a worked regression: sums, fit, p and the confidence band', () => {
  const reg = regression([1, 2, 3, 4, 5], [2, 4, 5, 4, 5]);
  assert.equal(reg.ok, true);
  // x̄ 3, ȳ 4, sxx 10, syy 6, sxy 6.
  for (const [k, v] of Object.entries({ n: 5, mx: 3, my: 4, sxx: 10, syy: 6, sxy: 6, df: 3 })) near(reg[k], v, 1e-12, k);
  near(reg.b1, 0.6, 1e-12, 'b1');
  near(reg.b0, 2.2, 1e-12, 'b0');
  near(reg.r, 6 / Math.sqrt(60), 1e-12, 'r');
  near(reg.r2, 0.6, 1e-12, 'r2');
  near(reg.sse, 2.4, 1e-12, 'sse');
  near(reg.s, Math.sqrt(0.8), 1e-12, 's');
  // R: cor.test(1:5, c(2, 4, 5, 4, 5))$p.value, qt(0.975, 3).
  relNear(reg.p, 0.12402706265755, 1e-8, 'p');
  relNear(reg.tc, 3.18244630528371, 1e-9, 'tc');
  for (const x0 of [1, 3, 4.5, 8]) {
    near(reg.ci(x0), reg.tc * Math.sqrt(0.8) * Math.sqrt(1 / 5 + (x0 - 3) ** 2 / 10), 1e-12, `ci(${x0})`);
  }
  assert.ok(reg.ci(3) < reg.ci(1) && reg.ci(1) < reg.ci(8), 'the band is narrowest at the mean');
});

test('points on a straight line: r = ±1, p = 0, no residual, a band of zero width', () => {
  // [X, Y, slope, intercept, r]
  const cases = [
    [[1, 2, 3], [3, 5, 7], 2, 1, 1],
    [[0.1, 0.2, 0.3], [1.7, 1.4, 1.1], -3, 2, -1],
    [[-2, 0, 2, 4], [7, 6, 5, 4], -0.5, 6, -1],
    [[10, 20, 30, 40, 50], [0.25, 0.5, 0.75, 1, 1.25], 0.025, 0, 1],
    // y = 1.2·x + 0.3 in floating point: sxy / √(sxx·syy) rounds to 1 + 2e-16
    // and syy − b1·sxy to −6e-17.
    [[0.1, 0.2, 0.3, 0.7], [0.42000000000000004, 0.54, 0.66, 1.1400000000000001], 1.2, 0.3, 1],
  ];
  for (const [X, Y, b1, b0, r] of cases) {
    const reg = regression(X, Y);
    assert.equal(reg.ok, true);
    assert.equal(reg.r, r, `r of ${Y}`);
    assert.equal(reg.r2, 1);
    assert.equal(reg.p, 0);
    assert.equal(fmtP(reg.p, fmt), '< 0,001');
    assert.equal(reg.sse, 0);
    assert.equal(reg.s, 0);
    near(reg.b1, b1, 1e-12, 'b1');
    near(reg.b0, b0, 1e-12, 'b0');
    for (const x of [X[0], X[1], 100]) assert.equal(reg.ci(x), 0, `ci(${x})`);
  }
});

test('regression skips missing values and gives its reasons when it cannot fit', () => {
  const FEW = 'Hacen falta al menos 3 sitios con valores.';
  const FLAT = 'Una de las variables no cambia entre sitios.';
  // [X, Y, pairs used, reason]
  const cases = [
    [[], [], 0, FEW],
    [[1, 2], [3, 4], 2, FEW],
    [[1, 2, null, 4, undefined], [1, NaN, 3, 5, 6], 2, FEW],
    [[1, 2, 3, Infinity], [4, 5, 6, 7], 3, null],
    [[1, 2, 3, '4'], [4, 5, 6, 7], 3, null],
    [[2, 2, 2, 2], [1, 2, 3, 4], 4, FLAT],
    [[1, 2, 3, 4], [5, 5, 5, 5], 4, FLAT],
    [[1, 2, 3, null], [5, 5, 5, 7], 3, FLAT],
  ];
  for (const [X, Y, n, why] of cases) {
    const reg = regression(X, Y);
    if (why) {
      assert.deepEqual(reg, { ok: false, n, why }, `${X} / ${Y}`);
      assert.equal(equation(reg, 'S', 'H′', fmt), why);
    } else {
      assert.equal(reg.ok, true);
      assert.equal(reg.n, n);
    }
  }
  // Missing values anywhere give the same fit as the complete pairs alone.
  const a = regression([1, null, 2, 3, 4, NaN, 6], [2, 9, 3, undefined, 7, 1, 8]);
  const b = regression([1, 2, 4, 6], [2, 3, 7, 8]);
  for (const k of ['n', 'mx', 'my', 'sxx', 'syy', 'sxy', 'b0', 'b1', 'r', 'p', 'sse', 'tc', 'rCrit']) assert.equal(a[k], b[k], k);
  assert.equal(a.ci(5), b.ci(5));
});

// ---------------------------------------------------------------------------
// Texts

test('three significant digits, the equation and the p text', () => {
  // [value, page formatter, bare formatter]
  const sig = [
    [0, '0', '0'],
    [1, '1,00', '1,00'],
    [-2.5, '-2,50', '-2,50'],
    [0.061667985, '0,0617', '0,0617'],
    [-0.5, '-0,500', '-0,500'],
    [123.456, '123', '123'],
    [12345.678, '12.346', '12346'],
    [0.000123456, '0,000123', '0,000123'],
    [1.2345e-7, '0,000000', '0,000000'],
    [9.996, '10,00', '10,00'],
  ];
  for (const [v, es, bare] of sig) {
    assert.equal(fmtSig(v, fmt), es, `fmtSig(${v})`);
    assert.equal(fmtSig(v, plain), bare, `fmtSig(${v}), bare`);
  }

  // [regression, x symbol, y symbol, text]
  const eq = [
    [{ ok: true, b0: 0.176021, b1: 0.061668, r2: 0.2619555 }, 'S', 'H′', 'H′ = 0,176 + 0,0617 · S   ·   R² = 0,26'],
    [{ ok: true, b0: 3.14028, b1: -0.0137642, r2: 0.355153 }, 'N', 'H′', 'H′ = 3,14 − 0,0138 · N   ·   R² = 0,36'],
    [{ ok: true, b0: -12.5, b1: 0, r2: 0 }, 'pH', '1 − D', '1 − D = -12,5 + 0 · pH   ·   R² = 0,00'],
    [{ ok: true, b0: 0, b1: 2450.3, r2: 0.999 }, 'Ca', 'N', 'N = 0 + 2.450 · Ca   ·   R² = 1,00'],
    [{ ok: true, b0: 0.000012345, b1: -1234567, r2: 0.5 }, 'x', 'y', 'y = 0,000012 − 1.234.567 · x   ·   R² = 0,50'],
  ];
  for (const [reg, xs, ys, text] of eq) assert.equal(equation(reg, xs, ys, fmt), text);
  // From a fitted line: y ≈ 12 − 1.96·x, R² 0.998.
  const fitted = regression([1, 2, 3, 4], [10, 8.1, 5.9, 4.2]);
  assert.equal(equation(fitted, 'x', 'y', fmt), 'y = 12,0 − 1,96 · x   ·   R² = 1,00');

  // [p, text]
  const ps = [
    [null, '—'], [undefined, '—'], [NaN, '—'], [Infinity, '—'],
    [0, '< 0,001'], [0.000999, '< 0,001'], [0.001, '= 0,001'], [0.04999, '= 0,050'], [0.5, '= 0,500'], [1, '= 1,000'],
  ];
  for (const [p, text] of ps) assert.equal(fmtP(p, fmt), text, `fmtP(${p})`);
  assert.equal(fmtP(0.0001, makeFormat('en').fmt), '< 0.001');
});

// ---------------------------------------------------------------------------
// Eigen decomposition

// ‖A·v − λ·v‖∞ and the orthonormality of the vectors.
function checkEigen(A, { values, vectors }, tol) {
  const n = A.length;
  assert.equal(values.length, n);
  assert.equal(vectors.length, n);
  for (let j = 0; j < n; j++) {
    assert.ok(Array.isArray(vectors[j]) && vectors[j].length === n);
    if (j > 0) assert.ok(values[j] <= values[j - 1], 'decreasing');
    for (let i = 0; i < n; i++) {
      const Av = A[i].reduce((s, a, k) => s + a * vectors[j][k], 0);
      near(Av, values[j] * vectors[j][i], tol, `(A·v − λ·v)[${i}] of vector ${j}`);
    }
    for (let k = 0; k < n; k++) {
      const dot = vectors[j].reduce((s, v, i) => s + v * vectors[k][i], 0);
      near(dot, j === k ? 1 : 0, tol, `v${j}·v${k}`);
    }
  }
}

test('Jacobi eigen decomposition of small known matrices', () => {
  const s = Math.SQRT1_2;
  const two = jacobiEigen([[2, 1], [1, 2]]);
  near(two.values[0], 3, 1e-12, 'λ1');
  near(two.values[1], 1, 1e-12, 'λ2');
  near(Math.abs(two.vectors[0][0]), s, 1e-12, 'v1');
  near(two.vectors[0][0] * two.vectors[0][1], 0.5, 1e-12, 'v1 along (1, 1)');
  near(two.vectors[1][0] * two.vectors[1][1], -0.5, 1e-12, 'v2 along (1, −1)');

  // The second difference matrix: 2 + √2, 2, 2 − √2.
  const A = [[2, -1, 0], [-1, 2, -1], [0, -1, 2]];
  const copy = A.map((r) => r.slice());
  const three = jacobiEigen(A);
  assert.deepEqual(A, copy, 'the input is left alone');
  [2 + Math.SQRT2, 2, 2 - Math.SQRT2].forEach((v, j) => near(three.values[j], v, 1e-12, `λ${j + 1}`));
  checkEigen(A, three, 1e-12);

  // Already diagonal, with a tie: equal eigenvalues keep their index order.
  const diag = jacobiEigen([[1, 0, 0, 0], [0, 3, 0, 0], [0, 0, 1, 0], [0, 0, 0, 2]]);
  assert.deepEqual(diag.values, [3, 2, 1, 1]);
  assert.deepEqual(diag.vectors, [[0, 1, 0, 0], [0, 0, 0, 1], [1, 0, 0, 0], [0, 0, 1, 0]]);
});

test('Jacobi: R·v = λ·v on random 6 × 6 correlation matrices', () => {
  for (const seed of [1, 2, 3]) {
    const rng = mulberry32(seed);
    // 9 observations of 6 variables, two of them nearly collinear.
    const cols = Array.from({ length: 6 }, () => Array.from({ length: 9 }, () => rng() * 10));
    cols[5] = cols[0].map((v) => 2 * v + rng() * 0.1);
    const z = cols.map((c) => {
      const m = c.reduce((a, b) => a + b, 0) / c.length;
      const d = c.map((v) => v - m);
      const norm = Math.sqrt(d.reduce((a, b) => a + b * b, 0));
      return d.map((v) => v / norm);
    });
    const R = z.map((a) => z.map((b) => a.reduce((s, v, i) => s + v * b[i], 0)));
    const res = jacobiEigen(R);
    checkEigen(R, res, 1e-12);
    near(res.values.reduce((a, b) => a + b, 0), 6, 1e-12, 'Σλ = trace');
  }
});

// ---------------------------------------------------------------------------
// PCA

const DEF = {
  S: { k: 'S', label: 'Riqueza', sym: 'S', d: 0 },
  N: { k: 'N', label: 'Individuos', sym: 'N', d: 0 },
  H: { k: 'H', label: 'Shannon', sym: 'H′', d: 3 },
  J: { k: 'J', label: 'Equitatividad de Pielou', sym: 'J′', d: 3 },
  ph: { k: 'fq:ph', label: 'pH', sym: 'pH', d: 2 },
  cond: { k: 'fq:cond', label: 'Conductividad (µS/cm)', sym: 'Cond', d: 2 },
};
// Site rows: one per entry of values, { s: site, ...values }.
const siteRows = (values) => values.map((v, i) => ({ s: { id: i + 1, code: `P${i + 1}`, name: '' }, ...v }));

// Sample mean and deviation, and z-scores.
const meanOf = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
const sdOf = (xs) => Math.sqrt(xs.reduce((a, b) => a + (b - meanOf(xs)) ** 2, 0) / (xs.length - 1));

const SIX = siteRows([
  { S: 12, N: 340, H: 1.9, J: 0.76, 'fq:ph': 7.1, 'fq:cond': 210 },
  { S: 8, N: 120, H: 1.4, J: 0.67, 'fq:ph': 6.8, 'fq:cond': 340 },
  { S: 15, N: 510, H: 2.3, J: 0.85, 'fq:ph': 7.6, 'fq:cond': 150 },
  { S: 5, N: 60, H: 0.9, J: 0.56, 'fq:ph': 6.5, 'fq:cond': 420 },
  { S: 11, N: 200, H: 2.0, J: 0.83, 'fq:ph': 7.3, 'fq:cond': 260 },
  { S: 9, N: 410, H: 1.2, J: 0.55, 'fq:ph': 7.0, 'fq:cond': 300 },
]);

test('PCA with S and N alone on four sites: two components, 100 % between them', () => {
  const rows = siteRows([{ S: 4, N: 30 }, { S: 7, N: 52 }, { S: 5, N: 61 }, { S: 10, N: 70 }]);
  const res = pcaCompute(rows, [DEF.S, DEF.N]);
  assert.equal(res.error, undefined);
  assert.equal(res.n, 4);
  assert.equal(res.p, 2);
  assert.equal(res.comps.length, 2);
  near(res.comps[0].pct + res.comps[1].pct, 100, 1e-12, 'Σ %');
  near(res.comps[1].cum, 100, 1e-12, 'cumulative');
  assert.equal(res.comps[0].cum, res.comps[0].pct);
  // Two standardised variables: λ = 1 ± |r|.
  const r = regression(rows.map((x) => x.S), rows.map((x) => x.N)).r;
  near(res.R[0][1], r, 1e-12, 'R');
  near(res.comps[0].lam, 1 + Math.abs(r), 1e-12, 'λ1');
  near(res.comps[1].lam, 1 - Math.abs(r), 1e-12, 'λ2');
  // The variables carry their mean and sample deviation.
  assert.deepEqual(res.vars.map((v) => v.k), ['S', 'N']);
  near(res.vars[0].mean, 6.5, 1e-12, 'mean S');
  near(res.vars[0].sd, sdOf([4, 7, 5, 10]), 1e-12, 'sd S');
  assert.equal(res.vars[1].label, 'Individuos');
  assert.equal(DEF.S.mean, undefined, 'the descriptions are left alone');
});

test('PCA components: signs, determinism, loadings and scores', () => {
  const defs = [DEF.S, DEF.N, DEF.H, DEF.J, DEF.ph, DEF.cond];
  const res = pcaCompute(SIX, defs);
  // Six variables, six sites: at most five components.
  assert.equal(res.comps.length, 5);
  assert.deepEqual(pcaCompute(SIX, defs), res, 'a second run gives the same result');

  const raw = jacobiEigen(res.R);
  let flipped = 0;
  res.comps.forEach((c, j) => {
    // The element of largest absolute value is positive, and the vector is
    // the eigenvector of λ up to that sign.
    const big = c.vec.reduce((b, v, a) => (Math.abs(v) > Math.abs(c.vec[b]) ? a : b), 0);
    assert.ok(c.vec[big] > 0, `largest element of CP ${j + 1} positive`);
    const sign = Math.sign(c.vec[big] * raw.vectors[j][big]);
    if (sign < 0) flipped++;
    c.vec.forEach((v, a) => near(v, sign * raw.vectors[j][a], 1e-12, `vec ${j}`));
    near(c.lam, raw.values[j], 1e-12, `λ${j + 1}`);
    c.loadings.forEach((l, a) => near(l, c.vec[a] * Math.sqrt(c.lam), 1e-12, 'loading'));
    // Scores from the z-scores; their sample variance is λ.
    const scores = SIX.map((row) => res.vars.reduce((s, v, a) => s + ((row[v.k] - v.mean) / v.sd) * c.vec[a], 0));
    scores.forEach((s, i) => near(c.scores[i], s, 1e-12, `score ${i}`));
    near(c.scores.reduce((a, b) => a + b * b, 0) / (res.n - 1), c.lam, 1e-10, `variance of scores ${j + 1}`);
  });
  assert.ok(flipped > 0, 'these data exercise the flip');
  near(res.comps.reduce((a, c) => a + c.pct, 0), 100, 1e-10, 'Σ %');
  // Loadings are the correlations of each variable with the component.
  const s1 = res.comps[0].scores;
  res.vars.forEach((v, a) => {
    const r = regression(SIX.map((row) => row[v.k]), s1).r;
    near(res.comps[0].loadings[a], r, 1e-10, `loading of ${v.k} = r with CP 1`);
  });
});

test('PCA sign rule takes the first element on a tie', () => {
  // Two variables: the eigenvectors are (1, 1)/√2 and (1, −1)/√2, equal in size.
  for (const N of [[1, 3, 2, 5], [5, 2, 3, 1]]) {
    const res = pcaCompute(siteRows([1, 2, 3, 4].map((S, i) => ({ S, N: N[i] }))), [DEF.S, DEF.N]);
    for (const c of res.comps) {
      near(Math.abs(c.vec[0]), Math.abs(c.vec[1]), 1e-12, 'tie');
      assert.ok(c.vec[0] > 0, `first element positive in [${c.vec}]`);
    }
  }
});

test('PCA keeps at most n − 1 components', () => {
  const rows = siteRows([{ S: 3, N: 10, H: 1 }, { S: 5, N: 30, H: 0.5 }, { S: 9, N: 20, H: 2 }]);
  const res = pcaCompute(rows, [DEF.S, DEF.N, DEF.H]);
  assert.equal(res.comps.length, 2);
  near(res.comps[1].cum, 100, 1e-10, 'three sites span two axes');
});

test('PCA leaves out constant variables and drops rows with a missing value', () => {
  const rows = siteRows([
    { S: 4, N: 30, 'fq:ph': 7, 'fq:cond': 100 },
    { S: 6, N: 20, 'fq:ph': 7, 'fq:cond': null },
    { S: 7, N: 52, 'fq:ph': 7, 'fq:cond': 180 },
    { S: 5, N: 61, 'fq:ph': 7 },
    { S: NaN, N: 61, 'fq:ph': 7, 'fq:cond': 90 },
    { S: 10, N: 70, 'fq:ph': 7, 'fq:cond': 240 },
    { S: 2, N: Infinity, 'fq:ph': 7, 'fq:cond': 90 },
    { S: 8, N: 41, 'fq:ph': 7, 'fq:cond': 120 },
  ]);
  const res = pcaCompute(rows, [DEF.S, DEF.ph, DEF.N, DEF.cond]);
  assert.deepEqual(res.constant, [DEF.ph]);
  assert.deepEqual(res.vars.map((v) => v.k), ['S', 'N', 'fq:cond']);
  assert.equal(res.p, 3);
  assert.ok(res.used.every((r, i) => r === [rows[0], rows[2], rows[5], rows[7]][i]), 'used rows, same objects');
  assert.equal(res.used.length, 4);
  assert.ok(res.dropped.every((r, i) => r === [rows[1], rows[3], rows[4], rows[6]][i]), 'dropped rows, same objects');
  assert.equal(res.dropped.length, 4);
  assert.equal(res.n, 4);
  assert.equal(res.R.length, 3);
  near(res.vars[2].mean, 160, 1e-12, 'mean over the used rows');
  for (const c of res.comps) assert.equal(c.scores.length, 4);

  // Without the missing column every row is used.
  assert.equal(pcaCompute(rows.slice(0, 4), [DEF.S, DEF.N]).dropped.length, 0);
  // A value that does not vary only on the used rows is constant too.
  const ph = pcaCompute(siteRows([{ S: 1, 'fq:ph': 7 }, { S: 2, 'fq:ph': 7 }, { S: 3, 'fq:ph': 7 }, { S: null, 'fq:ph': 8 }]),
    [DEF.S, DEF.ph, DEF.N]);
  assert.equal(ph.error, 'Hacen falta al menos 3 sitios con valores en todas las variables elegidas.');
});

test('PCA errors, checked in order', () => {
  const FEW_VARS = 'Elige al menos dos variables.';
  const FEW_ROWS = 'Hacen falta al menos 3 sitios con valores en todas las variables elegidas.';
  const FLAT = 'Hacen falta al menos dos variables que cambien entre sitios.';
  const three = siteRows([{ S: 1, N: 5, 'fq:ph': 7 }, { S: 2, N: 5, 'fq:ph': 7 }, { S: 3, N: 5, 'fq:ph': 7 }]);
  // [rows, defs, error]
  const cases = [
    [three, [DEF.S], FEW_VARS],
    [[], [], FEW_VARS],
    [[], [DEF.S, DEF.N], FEW_ROWS],
    [three.slice(0, 2), [DEF.S, DEF.N], FEW_ROWS],
    [three, [DEF.S, DEF.H], FEW_ROWS],
    [three, [DEF.S, DEF.N], FLAT],
    [three, [DEF.N, DEF.ph], FLAT],
  ];
  for (const [rows, defs, error] of cases) {
    assert.deepEqual(pcaCompute(rows, defs), { error }, `${defs.map((d) => d.k)} on ${rows.length} rows`);
  }
});

test('PCA reports highly correlated pairs', () => {
  // Centred orthogonal columns of equal length: y = 0.95·x + √(1 − 0.95²)·w
  // has r = 0.95 with x, v = −0.92·x + … has r = −0.92, u = 0.89·w + … has 0.89.
  const x = [1, 1, -1, -1];
  const w = [1, -1, 1, -1];
  const o = [1, -1, -1, 1];
  const mix = (r, a, b) => a.map((v, i) => r * v + Math.sqrt(1 - r * r) * b[i]);
  const y = mix(0.95, x, w);
  const v = mix(-0.92, x, o);
  const rows = siteRows(x.map((_, i) => ({ S: x[i] + 10, H: y[i] + 2, 'fq:ph': v[i] + 7, 'fq:cond': w[i] })));
  const res = pcaCompute(rows, [DEF.S, DEF.H, DEF.ph, DEF.cond]);
  const pairs = res.high.map((h) => [h.a.k, h.b.k]);
  assert.deepEqual(pairs, [['S', 'H'], ['S', 'fq:ph']]);
  near(res.high[0].r, 0.95, 1e-12, 'r S–H');
  near(res.high[1].r, -0.92, 1e-12, 'r S–pH');
  assert.equal(fmt(res.high[0].r, 2), '0,95');
  assert.equal(res.high[0].a, res.vars[0], 'the pair names the var objects');
  assert.equal(res.high[0].b, res.vars[1]);
  // H against Cond: 0.312 — not reported.
  near(res.R[1][3], Math.sqrt(1 - 0.95 ** 2), 1e-12, 'r H–Cond');

  const low = pcaCompute(siteRows(x.map((_, i) => ({ S: x[i], H: mix(0.89, x, w)[i] }))), [DEF.S, DEF.H]);
  assert.deepEqual(low.high, []);
});

// ---------------------------------------------------------------------------
// Against R and vegan on vegan's varespec and varechem

const VARECHEM = fixture('varechem-stats.json');
const valuesOf = (v) => VARECHEM[v.table][v.key];

test('regressions agree with R on varespec and varechem', () => {
  const fx = VARECHEM;
  assert.match(fx.source, /^R \d+\.\d+\.\d+, vegan \d/);
  assert.equal(fx.sites.length, 24);
  assert.equal(fx.regressions.length, 22);
  for (const e of fx.regressions) {
    const what = `${e.x.key} → ${e.y.key}`;
    const X = valuesOf(e.x);
    assert.equal(X.length, 24);
    const reg = regression(X, valuesOf(e.y));
    assert.equal(reg.ok, true, what);
    assert.equal(reg.n, 24);
    near(reg.r, e.r, 1e-9, `r ${what}`);
    near(reg.b1, e.slope, 1e-9, `slope ${what}`);
    near(reg.b0, e.intercept, 1e-9, `intercept ${what}`);
    near(reg.r2, e.r2, 1e-9, `R² ${what}`);
    relNear(reg.p, e.p, 1e-6, `p ${what}`);
    e.band.x.forEach((x0, i) => near(reg.ci(x0), e.band.halfWidth[i], 1e-9, `band at ${x0}, ${what}`));
  }
});

test('PCA agrees with prcomp(scale. = TRUE) on varespec and varechem', () => {
  const { variables, eigenvalues, percentages, loadings } = VARECHEM.pca;
  const defs = variables.map((v) => ({
    k: v.table === 'chemistry' ? `fq:${v.key}` : v.key, label: v.key, sym: v.key, d: 2,
  }));
  const rows = VARECHEM.sites.map((code, i) => {
    const row = { s: { id: i + 1, code, name: '' } };
    variables.forEach((v, a) => { row[defs[a].k] = valuesOf(v)[i]; });
    return row;
  });
  const res = pcaCompute(rows, defs);
  assert.equal(res.error, undefined);
  assert.equal(res.n, 24);
  assert.equal(res.p, 7);
  assert.equal(res.comps.length, eigenvalues.length);
  res.comps.forEach((c, j) => {
    near(c.lam, eigenvalues[j], 1e-9, `λ${j + 1}`);
    near(c.pct, percentages[j], 1e-9, `% CP ${j + 1}`);
    // prcomp's signs are arbitrary: the absolute loadings agree, and so do the
    // loadings themselves once a whole column is turned.
    const sign = Math.sign(c.loadings.reduce((s, l, a) => s + l * loadings[a][j], 0));
    c.loadings.forEach((l, a) => {
      near(Math.abs(l), Math.abs(loadings[a][j]), 1e-9, `|loading| ${defs[a].k} CP ${j + 1}`);
      near(l, sign * loadings[a][j], 1e-9, `loading ${defs[a].k} CP ${j + 1}`);
    });
  });
});
