// The beta tab's work as one job of the frame's job service, for tables
// large enough that it would hold the page: the three similarity matrices,
// the three average-linkage trees and their cophenetic correlations. Plain
// data in (the sites' entries above 0, as sparseSites gives them, in typed
// arrays that are handed over) and plain data out (each matrix as its n × n
// cells, each tree as its list of joins), so that the worker's answer and
// the page's own run of the same module are the same to the last bit.
import { sparseSites, sparseMatrices, upgma, cophenetic, INDICES } from './beta.js';

// From this many compared sites on, the tab runs its work as a job; below,
// it runs on the page as it is asked for (about 40 ms at 400 sites).
export const JOB_SITES = 500;

const KEYS = INDICES.map((x) => x.key);

// The job's input for the sites' vectors, with the buffers to hand over;
// null when the vectors hold something sparseSites refuses (such tables
// are worked on the page, through the index functions).
export function betaInput(vectors) {
  const sp = sparseSites(vectors);
  if (!sp) return null;
  // The entries' lists are views of longer buffers: copied to their length.
  const input = { ...sp, idx: sp.idx.slice(), val: sp.val.slice() };
  return { input, transfer: [input.off.buffer, input.idx.buffer, input.val.buffer, input.N.buffer, input.Q.buffer] };
}

// A tree as the list of its joins in the order a walk from the leaves
// meets them: join k puts together left[k] and right[k] at height h[k],
// where a value below n is that site and n + m is join m. r is the
// cophenetic correlation (NaN for none).
export function packTree(res, n) {
  const left = new Int32Array(Math.max(n - 1, 0));
  const right = new Int32Array(left.length);
  const h = new Float64Array(left.length);
  const id = new Map();
  let k = 0;
  const ref = (node) => (node.members ? id.get(node) : node.i);
  // Post-order without recursion: a node is written once both its sides are.
  const stack = res.root && res.root.members ? [[res.root, false]] : [];
  while (stack.length) {
    const top = stack[stack.length - 1];
    const [node, seen] = top;
    if (!seen) {
      top[1] = true;
      if (node.right.members) stack.push([node.right, false]);
      if (node.left.members) stack.push([node.left, false]);
      continue;
    }
    stack.pop();
    left[k] = ref(node.left);
    right[k] = ref(node.right);
    h[k] = node.h;
    id.set(node, n + k);
    k++;
  }
  return { n, left, right, h, r: res.r === null ? NaN : res.r };
}

// The tree back as upgma gives it: { root, r, coph }, coph worked out when
// first read.
export function unpackTree(t) {
  const { n, left, right, h } = t;
  const leaves = [];
  for (let i = 0; i < n; i++) leaves.push({ i });
  const joins = new Array(left.length);
  const node = (v) => (v < n ? leaves[v] : joins[v - n]);
  for (let k = 0; k < left.length; k++) {
    const a = node(left[k]);
    const b = node(right[k]);
    joins[k] = { left: a, right: b, members: (a.members || [a.i]).concat(b.members || [b.i]), h: h[k] };
  }
  const res = { root: n === 0 ? null : n === 1 ? leaves[0] : joins[joins.length - 1], coph: null, r: Number.isNaN(t.r) ? null : t.r };
  let coph = null;
  Object.defineProperty(res, 'coph', { enumerable: true, get: () => (coph ??= cophenetic(res.root, n)) });
  return res;
}

// The job: progress reports { done, total } after the matrices and after
// each tree. The input may name the trees to build (trees: a list of
// index keys, all three by default) and leave the matrices out of the
// answer (matrices: false): the tab asks first for the matrices with the
// tree it shows, then for the other trees alone.
export function betaJob(sp, progress = () => {}) {
  const n = sp.n;
  const treeKeys = KEYS.filter((k) => !sp.trees || sp.trees.includes(k));
  const cellsToo = sp.matrices !== false;
  const total = 1 + treeKeys.length;
  const M = sparseMatrices(sp, cellsToo ? KEYS : treeKeys);
  progress({ done: 1, total });
  const cells = {};
  const trees = {};
  let done = 1;
  for (const key of cellsToo ? KEYS : treeKeys) {
    if (cellsToo) cells[key] = n ? new Float64Array(M[key][0].buffer) : new Float64Array(0);
    if (!treeKeys.includes(key)) continue;
    trees[key] = packTree(upgma(M[key]), n);
    progress({ done: ++done, total });
  }
  return { n, cells, trees };
}

// The job's answer as the tab keeps its work: each matrix as an array of
// its rows (views of the cells), and each tree as upgma gives it.
// (Only what the answer holds: the trees asked for, the matrices when
// asked for.)
export function betaResult(out) {
  const { n } = out;
  const M = {};
  const trees = {};
  for (const key of KEYS) {
    const cells = out.cells[key];
    if (cells) {
      M[key] = [];
      for (let i = 0; i < n; i++) M[key].push(cells.subarray(i * n, (i + 1) * n));
    }
    if (out.trees[key]) trees[key] = unpackTree(out.trees[key]);
  }
  return { M, trees };
}
