// The average-linkage tree on one packed triangle: the same trees as the
// earlier implementation (every join, its height to the last bit, the leaf
// order, the cophenetic matrix) on the fixtures and on tables full of ties
// and near-ties; the trees and cophenetic correlations of R's hclust; the
// packed input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { simMatrices, upgma, packUpper, cophenetic } from '../../workbench/analyses/beta.js';
import { earlierUpgma } from './upgma-earlier.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIXTURES, name), 'utf8'));

const lcg = (seed) => () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;

// The current tree against the earlier one: the whole tree (joins, heights
// compared as doubles, members and so the leaf order), the cophenetic
// matrix, and r (formed from the joins instead of the matrix, so within
// rounding).
function sameAsEarlier(M, what) {
  const got = upgma(M);
  const want = earlierUpgma(M);
  assert.deepEqual(got.root, want.root, `${what}: tree`);
  assert.deepEqual(got.coph.map((r) => [...r]), want.coph.map((r) => [...r]), `${what}: cophenetic matrix`);
  if (want.r === null) assert.equal(got.r, null, `${what}: r`);
  else assert.ok(Math.abs(got.r - want.r) <= 1e-12, `${what}: r ${got.r} against ${want.r}`);
  return got;
}

// The small matrices of the hand-worked tree tests, with their ties.
const HAND = {
  'three sites': [[1, 0.8, 0.2], [0.8, 1, 0.4], [0.2, 0.4, 1]],
  'pairs of pairs': [[1, 0.9, 0.1, 0.3], [0.9, 1, 0.5, 0.7], [0.1, 0.5, 1, 0.7], [0.3, 0.7, 0.7, 1]],
  'a joined cluster in the earlier place': [[1, 0.6, 0.1, 0.6], [0.6, 1, 0.2, 0.9], [0.1, 0.2, 1, 0.2], [0.6, 0.9, 0.2, 1]],
  'four alike': [[1, 0.5, 0.5, 0.5], [0.5, 1, 0.5, 0.5], [0.5, 0.5, 1, 0.5], [0.5, 0.5, 0.5, 1]],
  'a hair above, within the margin': [[1, 0.5, 0], [0.5, 1, 0.5 + 5e-13], [0, 0.5 + 5e-13, 1]],
  'a hair above, beyond the margin': [[1, 0.5, 0], [0.5, 1, 0.5 + 1e-9], [0, 0.5 + 1e-9, 1]],
  'i outer, j inner': [[1, 0, 0.7], [0, 1, 0.7], [0.7, 0.7, 1]],
  'null cells': [[1, 0.6, null], [0.6, 1, 0.2], [null, 0.2, 1]],
  'one height': [[1, 0.3, 0.3], [0.3, 1, 0.3], [0.3, 0.3, 1]],
  'two sites': [[1, 0.4], [0.4, 1]],
  'one site': [[1]],
  'no site': [],
};

test('the same trees as the earlier implementation on every fixture', () => {
  for (const [what, M] of Object.entries(HAND)) sameAsEarlier(M, what);
  const dune = fixture('dune-beta.json');
  for (const [key, M] of Object.entries(dune.matrices)) sameAsEarlier(M, `vegan's ${key} on data(dune)`);
  const tables = {
    'dune-beta': dune.table,
    'dune-alpha': fixture('dune-alpha.json').table,
    'bci-alpha': fixture('bci-alpha.json').table,
  };
  for (const [name, table] of Object.entries(tables)) {
    const all = simMatrices(table);
    for (const [key, M] of Object.entries(all)) sameAsEarlier(M, `${key} of ${name}`);
  }
  for (const m of fixture('upgma-hclust.json').matrices) sameAsEarlier(m.S, `R's ${m.name}`);
});

// Similarities from a few levels, so that many pairs tie exactly, and
// offsets a hair apart: within 1e-12 of each other, exactly at it, just
// beyond, and stairs of several steps, so that which pair wins depends on
// the scan order. Joined clusters' means tie and near-tie again. Some cells
// are undefined, some tables hold identical sites, and a few have no other
// value than a tie.
const HAIRS = [0, 0, 0, 3e-13, 6e-13, 9e-13, 1e-12, 1.1e-12, 1.6e-12, 2e-12, 2.2e-12, 3e-12, -4e-13, -1.5e-12];
function tieTable(rnd, round) {
  const n = 2 + (round % 23);
  const levels = 1 + Math.floor(rnd() * 5);
  const M = Array.from({ length: n }, () => new Array(n).fill(1));
  const twinOf = Array.from({ length: n }, (_, i) => (i > 0 && rnd() < 0.15 ? Math.floor(rnd() * i) : i));
  for (let i = 0; i < n; i++) {
    for (let j = i + 1; j < n; j++) {
      let v;
      if (twinOf[j] === i || twinOf[i] === j) v = 1;
      else if (rnd() < 0.06) v = null;
      else {
        v = Math.floor(rnd() * levels) / levels;
        if (rnd() < 0.5) v += HAIRS[Math.floor(rnd() * HAIRS.length)];
        if (rnd() < 0.1) v += Math.floor(rnd() * 4) * 1.05e-12;
      }
      M[i][j] = v;
      M[j][i] = v;
    }
  }
  return M;
}

test('the same trees as the earlier implementation on 400 tables of ties and near-ties', () => {
  const rnd = lcg(2027);
  let nearTieRounds = 0;
  for (let round = 0; round < 400; round++) {
    const M = tieTable(rnd, round);
    sameAsEarlier(M, `round ${round}`);
    const cells = packUpper(M);
    const sorted = [...cells].sort((a, b) => a - b);
    if (sorted.some((v, k) => k > 0 && v !== sorted[k - 1] && v - sorted[k - 1] <= 2e-12)) nearTieRounds++;
  }
  // Most tables hold values apart by less than the margin, not only exact ties.
  assert.ok(nearTieRounds > 200, `near ties in ${nearTieRounds} tables`);
});

test('the same trees as the earlier implementation on larger random and tied tables', () => {
  const rnd = lcg(77);
  for (const n of [70, 150, 260]) {
    // Counts, as the tab compares them; whole counts in few taxa tie often.
    const table = Array.from({ length: n }, () => Array.from({ length: 12 }, () => (rnd() < 0.4 ? Math.ceil(rnd() * 6) : 0)));
    table.forEach((v) => v[Math.floor(rnd() * 12)] ||= 1);
    for (const [key, M] of Object.entries(simMatrices(table))) sameAsEarlier(M, `${key}, ${n} sites`);
  }
});

// R's merge matrix as the member sets of the clusters it makes, in order.
function rClusters(merge) {
  const sets = [];
  for (const [a, b] of merge) {
    const side = (x) => (x < 0 ? [-x - 1] : sets[x - 1]);
    sets.push([...side(a), ...side(b)]);
  }
  return sets;
}
const key = (members) => [...members].sort((a, b) => a - b).join(',');

test("R's hclust: the same clusters at the same heights, and its cophenetic correlation", () => {
  const ref = fixture('upgma-hclust.json');
  assert.match(ref.source, /^R \d+\.\d+\.\d+, stats::hclust$/);
  assert.equal(ref.matrices.length, 4);
  for (const m of ref.matrices) {
    const n = m.S.length;
    // No two joins of R's tree come near each other, so the tree does not
    // depend on the tie rule.
    for (let k = 1; k < m.height.length; k++) assert.ok(m.height[k] - m.height[k - 1] > 1e-9, `${m.name}: joins ${k - 1} and ${k} apart`);
    const { root, r } = upgma(m.S);
    const ours = new Map();
    const stack = [root];
    while (stack.length) {
      const x = stack.pop();
      if (!x.members) continue;
      ours.set(key(x.members), x.h);
      stack.push(x.left, x.right);
    }
    assert.equal(ours.size, n - 1, m.name);
    rClusters(m.merge).forEach((members, k) => {
      const h = ours.get(key(members));
      assert.equal(typeof h, 'number', `${m.name}: join ${k + 1} of R (${key(members)}) is in our tree`);
      assert.ok(Math.abs(h - (1 - m.height[k])) <= 1e-9, `${m.name}: join ${k + 1} at ${h} against ${1 - m.height[k]}`);
    });
    assert.ok(Math.abs(r - m.cophenetic) <= 1e-9, `${m.name}: r ${r} against ${m.cophenetic}`);
  }
});

test('a packed triangle gives the tree of its matrix and is left unchanged', () => {
  const { S } = fixture('upgma-hclust.json').matrices[1];
  const packed = packUpper(S);
  const copy = Float64Array.from(packed);
  const a = upgma(packed);
  const b = upgma(S);
  assert.deepEqual(a.root, b.root);
  assert.equal(a.r, b.r);
  assert.deepEqual(packed, copy);
  // The pairs row by row; cells that are not finite numbers count as 0.
  assert.deepEqual([...packUpper([[1, 0.2, null], [0.2, 1, NaN], [null, NaN, 1]])], [0.2, 0, 0]);
  assert.deepEqual(upgma(Float64Array.of(0.2, Infinity, 0.5)).root, upgma([[1, 0.2, 0], [0.2, 1, 0.5], [0, 0.5, 1]]).root);
  // No cell is one site (an empty matrix has no triangle to pack).
  assert.deepEqual(upgma(new Float64Array(0)).root, { i: 0 });
  assert.equal(upgma(new Float64Array(1)).root.h, 0);
  assert.throws(() => upgma(new Float64Array(4)), RangeError);
});

test('the cophenetic matrix of a tree: each pair at the height of the node that first holds both', () => {
  const { root } = upgma(HAND['pairs of pairs']);
  const want = [
    [1, 0.9, 0.4, 0.4],
    [0.9, 1, 0.4, 0.4],
    [0.4, 0.4, 1, 0.7],
    [0.4, 0.4, 0.7, 1],
  ];
  const got = cophenetic(root, 4);
  for (let i = 0; i < 4; i++) for (let j = 0; j < 4; j++) assert.ok(Math.abs(got[i][j] - want[i][j]) <= 1e-12, `${i}, ${j}`);
  assert.deepEqual(cophenetic(null, 0), []);
  assert.deepEqual(cophenetic({ i: 0 }, 1), [Float64Array.of(1)]);
});
