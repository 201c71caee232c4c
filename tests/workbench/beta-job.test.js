// The beta tab's job: what comes back across the worker's boundary (a
// structured clone with the input's and the result's buffers handed over,
// as the job service does) is, to the last bit, what the same module gives
// on the page, and it is the earlier implementations' matrices and trees.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { betaInput, betaJob, betaResult, packTree, unpackTree } from '../../workbench/analyses/beta-job.js';
import { buffersOf } from '../../workbench/frame/job-worker.js';
import { JOBS } from '../../workbench/jobs-list.js';
import { earlierSimMatrices } from './sim-earlier.js';
import { earlierUpgma } from './upgma-earlier.js';

const lcg = (seed) => () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;

// n sites × taxa, fill of the cells above 0; `dups` sites repeat earlier
// ones (ties everywhere in the trees), and counts are small integers or,
// with `fractions`, decimals.
function table(n, taxa, fill, seed, { dups = 0, fractions = false } = {}) {
  const rnd = lcg(seed);
  const out = [];
  for (let i = 0; i < n; i++) {
    if (i >= 2 && i < 2 + dups) {
      out.push([...out[Math.floor(rnd() * out.length)]]);
      continue;
    }
    const v = new Array(taxa).fill(0);
    for (let t = 0; t < taxa; t++) if (rnd() < fill) v[t] = fractions ? Math.round(rnd() * 1e4) / 100 : 1 + Math.floor(rnd() * 9);
    if (!v.some((x) => x > 0)) v[Math.floor(rnd() * taxa)] = 1;
    out.push(v);
  }
  return out;
}

// The job through the worker's boundary, as the job service runs it.
function acrossWorker(vectors) {
  const { input, transfer } = betaInput(vectors);
  const sent = structuredClone(input, { transfer });
  // The page keeps nothing of what it handed over.
  assert.equal(input.val.byteLength, 0, 'the input buffers are handed over');
  const reports = [];
  const out = betaJob(sent, (p) => reports.push(structuredClone(p)));
  return { out: structuredClone(out, { transfer: [...buffersOf(out)] }), reports };
}

const bytes = (a) => Buffer.from(a.buffer, a.byteOffset, a.byteLength);

const CASES = [
  ['scattered counts', table(40, 30, 0.2, 3)],
  ['many identical sites (ties in every tree)', table(36, 12, 0.3, 7, { dups: 20 })],
  ['decimal abundances', table(25, 40, 0.15, 11, { fractions: true })],
  ['two sites', [[1, 0, 3], [0, 2, 3]]],
  ['sites sharing nothing', [[1, 0, 0], [0, 1, 0], [0, 0, 1]]],
];

test('the job across the worker\'s boundary equals its run on the page, bit for bit, and the earlier matrices and trees', () => {
  for (const [what, vectors] of CASES) {
    const n = vectors.length;
    const { out, reports } = acrossWorker(vectors);
    const here = JOBS.beta(betaInput(vectors).input);
    const got = betaResult(out);
    const mine = betaResult(here);
    const want = earlierSimMatrices(vectors);
    for (const key of ['jac', 'mh', 'bc']) {
      assert.equal(out.cells[key].length, n * n, `${what} ${key}: cells`);
      assert.ok(bytes(out.cells[key]).equals(bytes(here.cells[key])), `${what} ${key}: the matrix's bytes`);
      for (const part of ['left', 'right', 'h']) assert.ok(bytes(out.trees[key][part]).equals(bytes(here.trees[key][part])), `${what} ${key}: tree ${part}`);
      assert.ok(Object.is(out.trees[key].r, here.trees[key].r), `${what} ${key}: r`);
      // Against the earlier implementations, which the job never calls.
      assert.deepEqual(got.M[key].map((r) => [...r]), want[key].map((r) => [...r]), `${what} ${key}: matrix`);
      const tree = earlierUpgma(want[key]);
      assert.deepEqual(got.trees[key].root, tree.root, `${what} ${key}: tree`);
      assert.deepEqual(mine.trees[key].root, tree.root, `${what} ${key}: tree on the page`);
      assert.deepEqual(got.trees[key].coph.map((r) => [...r]), tree.coph.map((r) => [...r]), `${what} ${key}: cophenetic matrix`);
      if (tree.r === null) assert.equal(got.trees[key].r, null, `${what} ${key}: no r`);
      else assert.ok(Math.abs(got.trees[key].r - tree.r) <= 1e-12, `${what} ${key}: r ${got.trees[key].r} against ${tree.r}`);
    }
    assert.deepEqual(reports, [1, 2, 3, 4].map((done) => ({ done, total: 4 })), `${what}: progress`);
  }
});

test('the shown tree first with the matrices, the other trees alone after: the bytes of the whole job', () => {
  for (const [what, vectors] of CASES) {
    const whole = JOBS.beta(betaInput(vectors).input);
    for (const first of ['jac', 'mh', 'bc']) {
      const reports = [];
      const one = JOBS.beta({ ...betaInput(vectors).input, trees: [first] }, (p) => reports.push(p));
      const others = ['jac', 'mh', 'bc'].filter((k) => k !== first);
      const rest = JOBS.beta({ ...betaInput(vectors).input, trees: others, matrices: false });
      assert.deepEqual(Object.keys(one.trees), [first], `${what}: one tree`);
      assert.deepEqual(Object.keys(one.cells), ['jac', 'mh', 'bc'], `${what}: the three matrices`);
      assert.deepEqual(reports, [{ done: 1, total: 2 }, { done: 2, total: 2 }], `${what}: progress`);
      assert.deepEqual(Object.keys(rest.cells), [], `${what}: no matrices the second time`);
      assert.deepEqual(Object.keys(rest.trees).sort(), [...others].sort(), `${what}: the other trees`);
      for (const key of ['jac', 'mh', 'bc']) {
        assert.ok(bytes(one.cells[key]).equals(bytes(whole.cells[key])), `${what} ${key}: the matrix's bytes`);
        const tree = (key === first ? one : rest).trees[key];
        for (const part of ['left', 'right', 'h']) assert.ok(bytes(tree[part]).equals(bytes(whole.trees[key][part])), `${what} ${key}: tree ${part}`);
        assert.ok(Object.is(tree.r, whole.trees[key].r), `${what} ${key}: r`);
      }
      // As the tab keeps them: the matrices and the one tree, then the rest.
      const r = betaResult(one);
      assert.deepEqual(Object.keys(r.trees), [first]);
      assert.equal(r.M.bc.length, vectors.length);
      assert.deepEqual(Object.keys(betaResult(rest).M), []);
    }
  }
});

test('a tree packed as its joins comes back whole: leaves, joins, heights, r', () => {
  // Sites 0..3: (0 1) at 0.9, (2 3) at 0.7, the two at 0.25; r none.
  const a = { left: { i: 0 }, right: { i: 1 }, members: [0, 1], h: 0.9 };
  const b = { left: { i: 2 }, right: { i: 3 }, members: [2, 3], h: 0.7 };
  const root = { left: a, right: b, members: [0, 1, 2, 3], h: 0.25 };
  const packed = packTree({ root, r: null }, 4);
  assert.deepEqual([...packed.left], [0, 2, 4]);
  assert.deepEqual([...packed.right], [1, 3, 5]);
  assert.deepEqual([...packed.h], [0.9, 0.7, 0.25]);
  const back = unpackTree(structuredClone(packed));
  assert.deepEqual(back.root, root);
  assert.equal(back.r, null);
  assert.deepEqual(back.coph.map((r) => [...r]), [[1, 0.9, 0.25, 0.25], [0.9, 1, 0.25, 0.25], [0.25, 0.25, 1, 0.7], [0.25, 0.25, 0.7, 1]]);
});

test('tables the sparse reading refuses are not sent as a job', () => {
  for (const bad of [[[1, -2], [1, 1]], [[1, NaN], [0, 1]], [[1, 'x'], [1, 1]], [[1, 2], [1]]]) assert.equal(betaInput(bad), null, JSON.stringify(bad));
});
