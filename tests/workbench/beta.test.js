// Beta diversity: the three similarity indices worked by hand, the matrix,
// the UPGMA tree (join order, heights, ties, null cells, cophenetic
// correlation) and all of it against vegan on data(dune).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  jaccard, morisitaHorn, brayCurtis, simMatrix, simMatrices, pairwise, upgma, comparedSites, matrixText, INDICES,
} from '../../workbench/analyses/beta.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIXTURES, name), 'utf8'));

function close(got, want, tol, what) {
  if (want === null) {
    assert.equal(got, null, what);
    return;
  }
  assert.equal(typeof got, 'number', what);
  assert.ok(Math.abs(got - want) <= tol, `${what}: ${got} vs ${want}`);
}

const INDEX_FNS = { jac: jaccard, mh: morisitaHorn, bc: brayCurtis };

// Worked by hand from the definitions:
// (10, 0) / (5, 5): Jaccard 1 shared of 2 present; MH Na = Nb = 10, Σab = 50,
//   da = 1, db = 0,5, 100 / (1,5 · 100) = 2/3; BC 2·5 / 20.
// (10, 0, 3) / (0, 4, 3): Jaccard 1 of 3; MH Σab = 9, da + db = 109/169 + 25/49
//   = 9566/8281, times 13·7 = 9566/91, so 18·91/9566 = 819/4783; BC 2·3 / 20.
// A site with no taxon: Jaccard is 0 against a site with taxa, MH has no
// abundance to share, BC is 0; two such sites leave all three undefined.
const CASES = [
  { what: '(10, 0) against (5, 5)', a: [10, 0], b: [5, 5], jac: 1 / 2, mh: 2 / 3, bc: 1 / 2, shown: ['0.50', '0.67', '0.50'] },
  { what: '(10, 0, 3) against (0, 4, 3)', a: [10, 0, 3], b: [0, 4, 3], jac: 1 / 3, mh: 819 / 4783, bc: 0.3, shown: ['0.33', '0.17', '0.30'] },
  { what: 'identical sites', a: [3, 1, 0, 2, 7], b: [3, 1, 0, 2, 7], jac: 1, mh: 1, bc: 1 },
  { what: 'identical presence, other abundances', a: [1, 2, 0], b: [2, 1, 0], jac: 1, mh: 4 / 5, bc: 4 / 6 },
  { what: 'no shared taxon', a: [4, 0, 1, 0], b: [0, 3, 0, 2], jac: 0, mh: 0, bc: 0 },
  { what: 'one site without records', a: [0, 0, 0], b: [1, 2, 0], jac: 0, mh: null, bc: 0 },
  { what: 'two sites without records', a: [0, 0], b: [0, 0], jac: null, mh: null, bc: null },
];

for (const c of CASES) {
  test(`indices by hand: ${c.what}`, () => {
    for (const [key, fn] of Object.entries(INDEX_FNS)) {
      close(fn(c.a, c.b), c[key], 1e-12, `${key}(a, b)`);
      // The indices are symmetric and take typed arrays as well.
      close(fn(c.b, c.a), c[key], 1e-12, `${key}(b, a)`);
      close(fn(Float64Array.from(c.a), Float64Array.from(c.b)), c[key], 1e-12, `${key} typed`);
    }
    if (c.shown) {
      assert.deepEqual([jaccard(c.a, c.b), morisitaHorn(c.a, c.b), brayCurtis(c.a, c.b)].map((v) => v.toFixed(2)), c.shown);
    }
  });
}

test('the matrix: 1 on the diagonal, symmetric, NaN where an index is undefined', () => {
  const vecs = [[10, 0, 3], [0, 4, 3], [0, 0, 0], [10, 0, 3]];
  const M = simMatrix(vecs, morisitaHorn);
  assert.equal(M.length, 4);
  for (let i = 0; i < 4; i++) {
    assert.equal(M[i].length, 4);
    assert.equal(M[i][i], 1, `diagonal ${i}`);
    for (let j = 0; j < 4; j++) assert.ok(Object.is(M[i][j], M[j][i]), `symmetry ${i},${j}`);
  }
  close(M[0][1], 819 / 4783, 1e-12, '0-1');
  close(M[0][3], 1, 1e-12, '0-3');
  assert.ok(Number.isNaN(M[0][2]));
  assert.ok(Number.isNaN(M[1][2]));
  assert.ok(Number.isNaN(M[2][3]));
  // The diagonal is 1 by definition, even for the empty site.
  assert.equal(simMatrix([[0, 0], [0, 0]], jaccard)[0][0], 1);
  assert.ok(Number.isNaN(simMatrix([[0, 0], [0, 0]], jaccard)[0][1]));
  assert.deepEqual(simMatrix([], jaccard), []);
});

// Pearson's r written out here, to check the tree's correlation against.
function pearsonRef(x, y) {
  const n = x.length;
  const mx = x.reduce((s, v) => s + v, 0) / n;
  const my = y.reduce((s, v) => s + v, 0) / n;
  let sxy = 0;
  let sxx = 0;
  let syy = 0;
  for (let i = 0; i < n; i++) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) ** 2;
    syy += (y[i] - my) ** 2;
  }
  return sxy / Math.sqrt(sxx * syy);
}
const upper = (M) => {
  const out = [];
  for (let i = 0; i < M.length; i++) for (let j = i + 1; j < M.length; j++) out.push(M[i][j]);
  return out;
};

test('three sites: 1 and 2 join at 0,8, site 3 at 0,3, cophenetic correlation 0,945', () => {
  const M = [
    [1, 0.8, 0.2],
    [0.8, 1, 0.4],
    [0.2, 0.4, 1],
  ];
  const { root, coph, r } = upgma(M);
  assert.deepEqual(root.members, [0, 1, 2]);
  close(root.h, 0.3, 1e-12, 'root height');
  assert.deepEqual(root.right, { i: 2 });
  assert.deepEqual(root.left.members, [0, 1]);
  close(root.left.h, 0.8, 1e-12, 'first join');
  assert.deepEqual(root.left.left, { i: 0 });
  assert.deepEqual(root.left.right, { i: 1 });
  close(coph[0][1], 0.8, 1e-12, 'coph 0-1');
  close(coph[0][2], 0.3, 1e-12, 'coph 0-2');
  close(coph[1][2], 0.3, 1e-12, 'coph 1-2');
  // Pairs (0,8; 0,2; 0,4) against (0,8; 0,3; 0,3): Sxy = 1/6, Sxx = 14/75,
  // Syy = 1/6, so r = 5 / (2·√7).
  close(r, 5 / (2 * Math.sqrt(7)), 1e-12, 'r');
  assert.equal(r.toFixed(3), '0.945');
});

test('the size-weighted mean: a pair joins the pair, not the mean of the two', () => {
  // 0 and 1 join at 0,9; 2 and 3 at 0,7; the two pairs at the mean of the
  // four cross cells (0,1 + 0,3 + 0,5 + 0,7) / 4 = 0,4.
  const M = [
    [1, 0.9, 0.1, 0.3],
    [0.9, 1, 0.5, 0.7],
    [0.1, 0.5, 1, 0.7],
    [0.3, 0.7, 0.7, 1],
  ];
  const { root, coph } = upgma(M);
  assert.deepEqual(root.members, [0, 1, 2, 3]);
  close(root.h, 0.4, 1e-12, 'root');
  close(root.left.h, 0.9, 1e-12, 'left');
  close(root.right.h, 0.7, 1e-12, 'right');
  assert.deepEqual(root.right.members, [2, 3]);
  close(coph[1][3], 0.4, 1e-12, 'coph 1-3');
});

test('a joined cluster takes the place of the earlier one: members left then right', () => {
  // 1 and 3 join first (0,9); the cluster {1, 3} sits where 1 was, so it is
  // scanned before 2 and is the left child when 0 joins it.
  const M = [
    [1, 0.6, 0.1, 0.6],
    [0.6, 1, 0.2, 0.9],
    [0.1, 0.2, 1, 0.2],
    [0.6, 0.9, 0.2, 1],
  ];
  const { root } = upgma(M);
  assert.deepEqual(root.members, [0, 1, 3, 2]);
  assert.deepEqual(root.left.members, [0, 1, 3]);
  assert.deepEqual(root.left.right.members, [1, 3]);
  close(root.left.h, 0.6, 1e-12, '0 joins {1, 3}');
  close(root.h, (0.1 + 0.2 + 0.2) / 3, 1e-12, 'root');
});

const ALIKE = [[1, 0.5, 0.5, 0.5], [0.5, 1, 0.5, 0.5], [0.5, 0.5, 1, 0.5], [0.5, 0.5, 0.5, 1]];

// Three sites: the tree has one join of two leaves, the first one made.
const e = (x) => [[1, 0.5, 0], [0.5, 1, 0.5 + x], [0, 0.5 + x, 1]];
const TIES = [
  { what: 'all equal: the earliest pair', M: [[1, 0.5, 0.5], [0.5, 1, 0.5], [0.5, 0.5, 1]], first: [0, 1], members: [0, 1, 2] },
  { what: 'a later pair higher by less than 1e-12 does not win', M: e(5e-13), first: [0, 1], members: [0, 1, 2] },
  { what: 'a later pair higher by more than 1e-12 wins', M: e(1e-9), first: [1, 2], members: [0, 1, 2] },
  { what: 'i outer, j inner: (0, 2) comes before (1, 2)', M: [[1, 0, 0.7], [0, 1, 0.7], [0.7, 0.7, 1]], first: [0, 2], members: [0, 2, 1] },
];

// The inner nodes of a tree, children before parents.
function joins(node, out = []) {
  if (!node.members) return out;
  joins(node.left, out);
  joins(node.right, out);
  out.push(node);
  return out;
}

for (const c of TIES) {
  test(`ties: ${c.what}`, () => {
    const { root } = upgma(c.M);
    assert.deepEqual(root.members, c.members);
    const pairs = joins(root).filter((n) => !n.left.members && !n.right.members);
    assert.equal(pairs.length, 1);
    assert.deepEqual(pairs[0].members, c.first);
  });
}

test('ties: four sites all alike join one after the other, earliest first', () => {
  const { root } = upgma(ALIKE);
  assert.deepEqual(root.members, [0, 1, 2, 3]);
  assert.deepEqual(root.right, { i: 3 });
  assert.deepEqual(root.left.right, { i: 2 });
  assert.deepEqual(root.left.left.members, [0, 1]);
});

test('null cells count as 0 in the tree and in the correlation', () => {
  const withNull = [[1, 0.6, null], [0.6, 1, 0.2], [null, 0.2, 1]];
  const withZero = [[1, 0.6, 0], [0.6, 1, 0.2], [0, 0.2, 1]];
  const a = upgma(withNull);
  const b = upgma(withZero);
  close(a.root.h, 0.1, 1e-12, 'root');
  assert.deepEqual(a.coph, b.coph);
  close(a.r, b.r, 0, 'r');
  close(a.r, pearsonRef([0.6, 0, 0.2], [0.6, 0.1, 0.1]), 1e-12, 'r by hand');
});

test('the cophenetic correlation is undefined below three pairs or without variation', () => {
  assert.deepEqual(upgma([]), { root: null, coph: [], r: null });
  const one = upgma([[1]]);
  assert.deepEqual(one.root, { i: 0 });
  assert.equal(one.r, null);
  const two = upgma([[1, 0.4], [0.4, 1]]);
  assert.deepEqual(two.root.members, [0, 1]);
  close(two.root.h, 0.4, 1e-12, 'two sites');
  assert.equal(two.r, null);
  // Every pair at 0,5: neither list varies.
  assert.equal(upgma(ALIKE).r, null);
  // Three sites joined at one height: the matrix varies, the tree does not.
  assert.equal(upgma([[1, 0.3, 0.3], [0.3, 1, 0.3], [0.3, 0.3, 1]]).r, null);
});

test('the correlation on similarities is the correlation on dissimilarities', () => {
  const M = [
    [1, 0.8, 0.2, 0.1],
    [0.8, 1, 0.4, 0.35],
    [0.2, 0.4, 1, 0.55],
    [0.1, 0.35, 0.55, 1],
  ];
  const { coph, r } = upgma(M);
  const s = upper(M);
  const c = upper(coph);
  close(r, pearsonRef(s, c), 1e-12, 'r(S, coph S)');
  close(r, pearsonRef(s.map((v) => 1 - v), c.map((v) => 1 - v)), 1e-12, 'r(1 − S, 1 − coph S)');
});

const DUNE = fixture('dune-beta.json');

test('the vegan fixture is the 20 sites of data(dune)', () => {
  assert.match(DUNE.source, /^R \d+\.\d+\.\d+, vegan \d[\d.-]*, data\(dune\)$/);
  assert.equal(DUNE.table.length, 20);
  assert.equal(DUNE.sites.length, 20);
  for (const key of Object.keys(INDEX_FNS)) {
    assert.equal(DUNE.matrices[key].length, 20, key);
    assert.equal(typeof DUNE.cophenetic[key], 'number', key);
  }
});

for (const [key, fn] of Object.entries(INDEX_FNS)) {
  test(`${key} on data(dune) agrees with vegan: matrix and cophenetic correlation`, () => {
    const M = simMatrix(DUNE.table, fn);
    const want = DUNE.matrices[key];
    for (let i = 0; i < 20; i++) {
      for (let j = 0; j < 20; j++) close(M[i][j], want[i][j], 1e-9, `${key} ${DUNE.sites[i]}×${DUNE.sites[j]}`);
    }
    const { root, coph, r } = upgma(M);
    close(r, DUNE.cophenetic[key], 1e-6, `${key} cophenetic correlation`);
    // Every site once in the tree, and heights never rise from a node to its
    // parent (average linkage has no inversions).
    assert.deepEqual([...root.members].sort((a, b) => a - b), [...Array(20).keys()]);
    for (const node of joins(root)) {
      for (const child of [node.left, node.right]) {
        if (child.members) assert.ok(child.h >= node.h - 1e-12, `${key} inversion at ${node.members}`);
      }
      assert.deepEqual(node.members, [...(node.left.members || [node.left.i]), ...(node.right.members || [node.right.i])]);
    }
    for (let i = 0; i < 20; i++) for (let j = 0; j < 20; j++) assert.equal(coph[i][j], coph[j][i]);
  });
}

test('compared sites: those with a value above 0, in table order, with their vectors', () => {
  const vec = { a: [0, 0], b: [0, 2], c: [0, 0], d: [1, 0] };
  const sites = ['a', 'b', 'c', 'd'].map((id) => ({ id, code: id.toUpperCase() }));
  const c = comparedSites(sites, (s) => vec[s.id]);
  assert.deepEqual(c.sites.map((s) => s.code), ['B', 'D']);
  assert.deepEqual(c.vectors, [[0, 2], [1, 0]]);
  assert.deepEqual(comparedSites([], () => []), { sites: [], vectors: [] });
});

test('the copied matrix: codes, four decimals, the diagonal as 1, an empty cell where undefined', () => {
  const fmt = (v, d) => v.toFixed(d).replace('.', ',');
  const sites = [{ code: 'A1' }, { code: 'B-2' }, { code: 'C' }];
  const M = [[1, 1 / 3, null], [1 / 3, 1, 0], [null, 0, 1]];
  assert.equal(matrixText(sites, M, fmt), '\tA1\tB-2\tC\nA1\t1,0000\t0,3333\t\nB-2\t0,3333\t1,0000\t0,0000\nC\t\t0,0000\t1,0000');
  assert.deepEqual(INDICES.map((x) => [x.key, x.name, x.f]), [['jac', 'Jaccard', jaccard], ['mh', 'Morisita-Horn', morisitaHorn], ['bc', 'Bray-Curtis', brayCurtis]]);
});

// A small fixed-seed generator for the tables below.
const lcg = (seed) => () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;

test('the three matrices at once are those of the functions, to the last bit', () => {
  const rnd = lcg(5);
  // Whole counts, decimal densities (whose sums round differently in another
  // order), empty sites, a site with one taxon, and typed arrays.
  const tables = {
    counts: Array.from({ length: 25 }, () => Array.from({ length: 40 }, () => (rnd() < 0.35 ? Math.ceil(rnd() * 50) : 0))),
    densities: Array.from({ length: 18 }, () => Array.from({ length: 30 }, () => (rnd() < 0.5 ? Math.round(rnd() * 1e4) / 1e3 + 0.1 : 0))),
    sparse: [[0, 0, 0, 0], [0, 2.5, 0, 0], [0, 0, 0, 0], [1, 0, 0, 0.3], [0, 2.5, 0, 0]],
    typed: Array.from({ length: 6 }, (_r, i) => Float64Array.from({ length: 12 }, (_c, t) => ((i + t) % 3 === 0 ? 0.7 * (t + 1) : 0))),
    // A negative or missing value leaves the shortcut; the functions decide.
    odd: [[1, -2, 3], [0, 4, 0], [2, 0, NaN], [1, 1, 1]],
  };
  for (const [what, vecs] of Object.entries(tables)) {
    const all = simMatrices(vecs);
    for (const x of INDICES) {
      const want = pairwise(vecs, x.f);
      assert.deepEqual(all[x.key], want, `${what}: ${x.name}`);
      assert.deepEqual(simMatrix(vecs, x.f), want, `${what}: ${x.name} alone`);
    }
  }
  assert.deepEqual(Object.keys(simMatrices([[1], [2]], ['bc'])), ['bc']);
});

// The joining rule stated plainly: every pair scanned at every step.
function upgmaRef(M) {
  const W = M.map((r) => r.map((v) => (typeof v === 'number' ? v : 0)));
  const coph = M.map((r, i) => r.map((_, j) => (i === j ? 1 : 0)));
  let cl = M.map((_, i) => ({ node: { i }, members: [i], slot: i }));
  while (cl.length > 1) {
    let best = -Infinity;
    let bi = -1;
    let bj = -1;
    for (let p = 0; p < cl.length; p++) {
      for (let q = p + 1; q < cl.length; q++) {
        const s = W[cl[p].slot][cl[q].slot];
        if (s > best + 1e-12) [best, bi, bj] = [s, p, q];
      }
    }
    const a = cl[bi];
    const b = cl[bj];
    for (const x of a.members) for (const y of b.members) coph[x][y] = coph[y][x] = best;
    for (const k of cl) {
      if (k === a || k === b) continue;
      const s = (W[a.slot][k.slot] * a.members.length + W[b.slot][k.slot] * b.members.length) / (a.members.length + b.members.length);
      W[a.slot][k.slot] = W[k.slot][a.slot] = s;
    }
    const members = a.members.concat(b.members);
    cl[bi] = { node: { left: a.node, right: b.node, members, h: best }, members, slot: a.slot };
    cl = cl.filter((_, k) => k !== bj);
  }
  return { root: cl[0].node, coph };
}

test('the tree follows the joining rule on tables full of ties and near-ties', () => {
  const rnd = lcg(23);
  for (let round = 0; round < 40; round++) {
    const n = 3 + (round % 17);
    const M = Array.from({ length: n }, () => new Array(n).fill(1));
    for (let i = 0; i < n; i++) {
      for (let j = i + 1; j < n; j++) {
        // Few distinct values, some a hair apart (within and beyond 1e-12),
        // and undefined cells.
        const u = rnd();
        const v = u < 0.1 ? null : Math.floor(rnd() * 5) / 4 + [0, 0, 4e-13, 9e-13, 1.5e-12][Math.floor(rnd() * 5)];
        M[i][j] = M[j][i] = v;
      }
    }
    const got = upgma(M);
    const want = upgmaRef(M);
    assert.deepEqual(got.root, want.root, `round ${round}: tree`);
    assert.deepEqual(got.coph.map((r) => [...r]), want.coph, `round ${round}: cophenetic matrix`);
  }
});
