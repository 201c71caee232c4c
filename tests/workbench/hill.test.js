// The Hill numbers of orders 0, 1, 2 against an R script written from the
// papers' formulas (tests/fixtures/hill_numbers.R): the rarefied and
// extrapolated points, the coverage of every size, the sample coverage
// and the asymptotic estimates; Hutcheson's test against the same script;
// the bootstrap: same seed, same band, whichever way its replicates are split.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { hillCurves, hillSizes, bootReplicates, bands, assemblage, sampleOf, aliasTable, drawCounts } from '../../workbench/rarefaction/hill.js';
import { hutcheson } from '../../workbench/rarefaction/rare.js';
import { makeRandom } from '../../workbench/stats/random.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const REF = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'hill-numbers.json'), 'utf8'));

function close(got, want, what, tol = 1e-9) {
  if (want === null) {
    assert.ok(!Number.isFinite(got), `${what}: ${got} where R has no value`);
    return;
  }
  assert.ok(Math.abs(got - want) <= tol * Math.max(1, Math.abs(want)), `${what}: ${got} vs ${want}`);
}

test('Hill-number curves, coverage and estimates as the papers\' formulas', () => {
  for (const [name, s] of Object.entries(REF.samples)) {
    assert.deepEqual(hillSizes(s.n), s.sizes, `${name} sizes`);
    const c = hillCurves(s.counts);
    assert.equal(c.n, s.n);
    c.sizes.forEach((m, i) => {
      close(c.D[0][i], s.D0[i], `${name} q = 0 at m = ${m}`);
      close(c.D[1][i], s.D1[i], `${name} q = 1 at m = ${m}`);
      close(c.D[2][i], s.D2[i], `${name} q = 2 at m = ${m}`);
      close(c.cover[i], s.coverage[i], `${name} coverage at m = ${m}`);
    });
    s.observed.forEach((v, q) => close(c.observed[q], v, `${name} observed q = ${q}`));
    s.estimate.forEach((v, q) => close(c.estimate[q], v, `${name} estimate q = ${q}`));
    close(c.coverage, s.sampleCoverage, `${name} sample coverage`);
  }
});

test('Hutcheson t, df and p as the formula in R', () => {
  for (const h of REF.hutcheson) {
    const r = hutcheson(h.a, h.b);
    close(r.a.H, h.H1, 'H1');
    close(r.b.H, h.H2, 'H2');
    close(r.a.var, h.var1, 'Var1');
    close(r.b.var, h.var2, 'Var2');
    close(r.t, h.t, 't');
    close(r.df, h.df, 'df');
    // The t distribution of the stats layer is good to about 1e-10.
    close(r.p, h.p, 'p', 1e-8);
  }
});

test('the estimated assemblage sums to 1 and leaves 1 − Ĉ to the unseen', () => {
  const s = sampleOf(REF.samples.no_doubles.counts);
  const p = assemblage(s);
  const total = p.reduce((a, b) => a + b, 0);
  close(total, 1, 'sum', 1e-14);
  const unseen = p.slice(s.S).reduce((a, b) => a + b, 0);
  close(unseen, 1 - REF.samples.no_doubles.sampleCoverage, 'unseen share', 1e-14);
  assert.equal(p.length - s.S, Math.ceil(s.f0));
  // The alias table draws each category at its rate.
  const t = aliasTable([0.5, 0.3, 0.2]);
  const c = drawCounts(t, 100000, makeRandom(7));
  [0.5, 0.3, 0.2].forEach((q, i) => assert.ok(Math.abs(c[i] / 100000 - q) < 0.01, `category ${i}: ${c[i]}`));
});

test('bootstrap: same seed same band, split or whole; another seed another band', () => {
  const counts = REF.samples.BCI_17.counts;
  const c = hillCurves(counts);
  const B = 20;
  const job = (from, to, seed = 5) => bootReplicates({ counts, sizes: c.sizes, seed, site: 2, from, to });
  const whole = job(0, B);
  const split = new Float64Array(whole.length);
  const first = job(0, 7);
  split.set(first, 0);
  split.set(job(7, B), first.length);
  assert.deepEqual(split, whole);
  const b1 = bands(c, whole, B);
  const b2 = bands(c, job(0, B), B);
  assert.deepEqual(b1, b2);
  const other = bands(c, job(0, B, 6), B);
  assert.notDeepEqual(other.hi, b1.hi);
  // The band holds its curve, is no band at all at m = 1 for q = 0, and
  // widens beyond the sample.
  for (let q = 0; q < 3; q++) {
    c.sizes.forEach((m, i) => assert.ok(b1.lo[q][i] <= c.D[q][i] + 1e-12 && c.D[q][i] <= b1.hi[q][i] + 1e-12, `q ${q} m ${m}`));
  }
  close(b1.hi[0][0] - b1.lo[0][0], 0, 'q = 0 at m = 1', 1e-9);
  const last = c.sizes.length - 1;
  const atN = c.sizes.indexOf(c.n);
  assert.ok(b1.hi[0][last] - b1.lo[0][last] > b1.hi[0][atN] - b1.lo[0][atN]);
});
