import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  makeRandom, randomFromState, permutationMatrix, permutationText, permP, PERM_EPS, readCount, readSeed,
} from '../../workbench/stats/random.js';

test('the generator is xoshiro128** (its authors\' reference code from state 1, 2, 3, 4)', () => {
  const r = randomFromState([1, 2, 3, 4]);
  assert.deepEqual(Array.from({ length: 6 }, () => r.u32()), [11520, 0, 5927040, 70819200, 2031721883, 1637235492]);
});

test('a seed gives the same numbers every time, and near seeds differ', () => {
  const draw = (seed) => { const r = makeRandom(seed); return Array.from({ length: 50 }, () => r.next()); };
  assert.deepEqual(draw(42), draw(42));
  assert.notDeepEqual(draw(1), draw(2));
  for (const x of draw(7)) assert.ok(x >= 0 && x < 1);
});

test('below(n) is uniform: a chi-square over 10 cells stays under its 0.999 quantile', () => {
  const r = makeRandom(123);
  const counts = new Array(10).fill(0);
  const draws = 100000;
  for (let i = 0; i < draws; i++) counts[r.below(10)]++;
  const e = draws / 10;
  const chi = counts.reduce((s, c) => s + (c - e) ** 2 / e, 0);
  assert.ok(chi < 27.88, 'chi-square ' + chi); // qchisq(0.999, 9)
  assert.throws(() => r.below(0), RangeError);
});

test('permutation matrices: each row a permutation, the same from the same seed, strata kept', () => {
  const m = permutationMatrix(7, 200, 5);
  for (let r = 0; r < m.count; r++) assert.deepEqual([...m.row(r)].sort((a, b) => a - b), [0, 1, 2, 3, 4, 5, 6]);
  assert.deepEqual(permutationMatrix(7, 200, 5).data, m.data);
  assert.notDeepEqual(permutationMatrix(7, 200, 6).data, m.data);
  // Every ordering of 3 elements turns up among many draws.
  const seen = new Set();
  const m3 = permutationMatrix(3, 300, 9);
  for (let r = 0; r < m3.count; r++) seen.add(m3.row(r).join());
  assert.equal(seen.size, 6);
  const strata = [0, 1, 0, 1, 0, 1];
  const ms = permutationMatrix(6, 100, 3, strata);
  for (let r = 0; r < ms.count; r++) ms.row(r).forEach((src, i) => assert.equal(strata[src], strata[i]));
  assert.equal(permutationText(permutationMatrix(3, 2, 1)).split('\n').length, 2);
  assert.match(permutationText(permutationMatrix(3, 1, 1)), /^[123]\t[123]\t[123]$/);
  assert.throws(() => permutationMatrix(3, 100000, 1), RangeError);
});

test('the permutation p counts the observed statistic and ties within the tolerance', () => {
  const cases = [
    { obs: 5, perm: [1, 2, 3, 4], lower: false, p: 1 / 5 },
    { obs: 2, perm: [1, 2, 3, 4], lower: false, p: 4 / 5 },
    { obs: 2, perm: [1, 2 - PERM_EPS / 2, 3, 4], lower: false, p: 4 / 5 },
    { obs: 2, perm: [1, 2, 3, 4], lower: true, p: 3 / 5 },
    { obs: 0, perm: [], lower: false, p: 1 },
  ];
  for (const c of cases) assert.equal(permP(c.obs, c.perm, c.lower), c.p, JSON.stringify(c));
});

test('counts and seeds typed by the user', () => {
  const cases = [['999', 999, 999], [' 1 ', 1, 1], ['0', null, 0], ['100000', null, 100000], ['4294967296', null, null], ['9.5', null, null], ['-3', null, null], ['', null, null]];
  for (const [t, c, s] of cases) { assert.equal(readCount(t), c, t); assert.equal(readSeed(t), s, t); }
});
