// Rarefaction, accumulation, the richness estimators and the Hill profiles
// against vegan 2.6-4 on data(BCI), data(mite) and hand-made edge cases
// (tests/fixtures/rarefaction_vegan.R), the precise log-gamma against R's,
// and Hutcheson's test worked by hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { lgamma, lchoose, digamma } from '../../workbench/stats/lgamma.js';
import {
  rarefy, rarefySe, distinct, positives, specaccumExact, specaccumRarefaction, estimateR, specpool, hillProfile,
  hutcheson, allCounts, curveSizes, roundEven,
} from '../../workbench/rarefaction/rare.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const REF = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'rarefaction-vegan.json'), 'utf8'));
const TABLES = Object.entries(REF.tables);

// Relative 1e-9 (absolute near 0); null in the fixture is R's NaN or Inf.
function close(got, want, what, tol = 1e-9) {
  if (want === null) {
    assert.ok(!Number.isFinite(got), `${what}: ${got} where R has no value`);
    return;
  }
  assert.ok(Math.abs(got - want) <= tol * Math.max(1, Math.abs(want)), `${what}: ${got} vs ${want}`);
}

test('lgamma and digamma agree with R to about 1e-15, lchoose at its ends', () => {
  REF.lgamma.x.forEach((x, i) => close(lgamma(x), REF.lgamma.value[i], `lgamma(${x})`, 5e-15));
  REF.digamma.x.forEach((x, i) => close(digamma(x), REF.digamma.value[i], `digamma(${x})`, 5e-15));
  assert.equal(lgamma(1), 0);
  assert.equal(lgamma(2), 0);
  assert.equal(lgamma(0), Infinity);
  assert.equal(lchoose(5, 0), 0);
  assert.equal(lchoose(5, 5), 0);
  assert.equal(lchoose(5, 6), -Infinity);
  close(Math.exp(lchoose(50, 25)), 126410606437752, 'C(50, 25)', 1e-14);
  close(lchoose(2000, 700), 1290.9140493430773, 'lchoose(2000, 700)', 1e-15);
});

test('rarefy at every listed size and at the smallest N, with its s.e., as vegan', () => {
  for (const [name, t] of TABLES) {
    t.table.forEach((v, i) => {
      const d = distinct(positives(v));
      t.sizes.forEach((n, k) => {
        close(rarefy(v, n), t.rarefy.S[i][k], `${name} site ${t.sites[i]} n = ${n}`);
        const r = rarefySe(d, n);
        close(r.S, t.rarefy.S[i][k], `${name} site ${t.sites[i]} n = ${n} (with s.e.)`);
        // Compared as variances: where the variance is 0 (one individual;
        // a site of singletons) both sides keep the rounding of a sum of
        // pairs, which the square root would magnify. One individual always
        // holds one taxon: its s.e. is 0 here.
        close(r.se ** 2, t.rarefy.se[i][k] ** 2, `${name} site ${t.sites[i]} variance n = ${n}`);
        if (n === 1) assert.equal(r.se, 0);
      });
      close(rarefy(v, t.rarefy.minN), t.rarefy.atMin[i], `${name} site ${t.sites[i]} at the smallest N`);
    });
  }
});

test('specaccum exact and rarefaction as vegan', () => {
  for (const [name, t] of TABLES) {
    const ex = specaccumExact(t.table);
    ex.richness.forEach((v, k) => close(v, t.specaccum.exact.richness[k], `${name} exact S(${k + 1})`));
    ex.sd.forEach((v, k) => close(v, t.specaccum.exact.sd[k], `${name} exact sd(${k + 1})`));
    const ra = specaccumRarefaction(t.table);
    assert.deepEqual(ra.individuals, t.specaccum.rarefaction.individuals, `${name} rarefaction sizes`);
    ra.sites.forEach((v, k) => close(v, t.specaccum.rarefaction.sites[k], `${name} rarefaction sites ${k}`));
    ra.richness.forEach((v, k) => close(v, t.specaccum.rarefaction.richness[k], `${name} rarefaction S ${k}`));
    ra.sd.forEach((v, k) => close(v, t.specaccum.rarefaction.sd[k], `${name} rarefaction sd ${k}`));
  }
});

test('estimateR per site as vegan, undefined ACE included', () => {
  const keys = { S: 'S.obs', chao1: 'S.chao1', seChao1: 'se.chao1', ace: 'S.ACE', seAce: 'se.ACE' };
  for (const [name, t] of TABLES) {
    t.table.forEach((v, i) => {
      const e = estimateR(v);
      for (const [k, r] of Object.entries(keys)) close(e[k], t.estimateR[r][i], `${name} site ${t.sites[i]} ${r}`);
    });
  }
});

test('specpool over the sites as vegan (small-sample correction)', () => {
  const keys = { S: 'Species', chao: 'chao', chaoSe: 'chao.se', jack1: 'jack1', jack1Se: 'jack1.se', jack2: 'jack2', boot: 'boot', bootSe: 'boot.se', n: 'n' };
  for (const [name, t] of TABLES) {
    const p = specpool(t.table);
    for (const [k, r] of Object.entries(keys)) close(p[k], t.specpool[r], `${name} ${r}`);
  }
  // One site alone: no doubletons are possible, jack2 is S.
  const one = specpool([[3, 1, 0, 1]]);
  assert.deepEqual([one.S, one.chao, one.jack1, one.jack2], [3, 3, 3, 3]);
});

test('renyi(hill = TRUE) profiles as vegan', () => {
  for (const [name, t] of TABLES) {
    t.table.forEach((v, i) => hillProfile(v).forEach((h, k) => close(h, t.renyi[i][k], `${name} site ${t.sites[i]} scale ${k}`)));
  }
  // Only the proportions count: a density profile is the count's.
  assert.deepEqual(hillProfile([0.5, 0.25, 0.25]), hillProfile([2, 1, 1]));
});

test('Hutcheson t-test worked by hand', () => {
  // (4, 2, 2) and (5, 5): N = 8, p = ½, ¼, ¼: H = 1.5 ln 2, Σ p ln²p = 0.5 ln²2 + 0.5 (2 ln 2)² = 2.5 ln²2,
  // Var = (2.5 − 2.25) ln²2 / 8 + 2 / 128; (5, 5): H = ln 2, Var = (ln²2 − ln²2)/10 + 1/200.
  const L = Math.log(2);
  const v1 = (0.25 * L * L) / 8 + 2 / 128;
  const v2 = 1 / 200;
  const r = hutcheson([4, 2, 2], [5, 5, 0]);
  close(r.a.var, v1, 'Var 1', 1e-14);
  close(r.b.var, v2, 'Var 2', 1e-14);
  close(r.t, (0.5 * L) / Math.sqrt(v1 + v2), 't', 1e-14);
  close(r.df, (v1 + v2) ** 2 / (v1 ** 2 / 8 + v2 ** 2 / 10), 'df', 1e-14);
  assert.ok(r.p > 0 && r.p < 1);
});

test('counts, sizes and R rounding', () => {
  assert.equal(allCounts([[1, 0, 3], [2, 2, 0]]), true);
  assert.equal(allCounts([[1, 0.5, 3]]), false);
  assert.equal(allCounts([[1, -1]]), false);
  const s = curveSizes(100, 10, [37]);
  assert.equal(s[0], 1);
  assert.equal(s[s.length - 1], 100);
  assert.ok(s.includes(37));
  assert.deepEqual([roundEven(0.5), roundEven(1.5), roundEven(2.5), roundEven(2.4), roundEven(3.6)], [0, 2, 2, 2, 4]);
});
