// The similarity matrices worked from the sites' entries above 0 into typed
// storage hold, cell for cell and to the last bit, what the plain-array
// matrices held before (tests/workbench/sim-earlier.js), with NaN where those
// held null: on the vegan fixtures and on seeded sparse tables. Their users
// (the tree and its cophenetic correlation, the copy) give the same results
// on both.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { simMatrices, simMatrix, pairwise, sparseSites, upgma, matrixText, INDICES } from '../../workbench/analyses/beta.js';
import { heatmapSvg, heatmapDrawing } from '../../workbench/charts/heatmap.js';
import { earlierSimMatrices, earlierPairwise } from './sim-earlier.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIXTURES, name), 'utf8'));
const lcg = (seed) => () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;

// A table of `sites` × `taxa` with about `fill` of the cells above 0, from
// `value(rnd)`; every fifth site left empty when `empties` is set.
function sparseTable(seed, sites, taxa, fill, value, empties = true) {
  const rnd = lcg(seed);
  return Array.from({ length: sites }, (_r, i) =>
    Array.from({ length: taxa }, () => (empties && i % 5 === 3 ? 0 : rnd() < fill ? value(rnd) : 0)),
  );
}

const TABLES = {
  'dune (vegan)': fixture('dune-beta.json').table,
  'dune alpha (vegan)': fixture('dune-alpha.json').table,
  'BCI (vegan)': fixture('bci-alpha.json').table,
  'counts, 15 % filled': sparseTable(3, 60, 200, 0.15, (r) => Math.ceil(r() * 300)),
  'densities, 15 % filled': sparseTable(7, 45, 120, 0.15, (r) => Math.round(r() * 1e5) / 1e3 + 0.001),
  'tiny and huge values': sparseTable(9, 30, 50, 0.2, (r) => (r() < 0.5 ? r() * 1e-300 : r() * 1e300)),
  'one taxon per site at most': sparseTable(13, 40, 400, 0.0025, () => 1, false),
  'typed rows, 10 % filled': sparseTable(17, 35, 90, 0.1, (r) => Math.ceil(r() * 9) / 4).map((v) => Float64Array.from(v)),
  'all empty': [[0, 0, 0], [0, 0, 0], [0, 0, 0]],
  'negative zero': [[-0, 2, 0], [1, -0, 0], [0, 0, -0]],
  // Values the shortcut leaves to the functions.
  'negative, NaN, text': [[1, -2, 3], [0, 4, 0], [2, 0, NaN], [1, 1, 1], ['2', 1, 0]],
  'unequal lengths': [[1, 2, 3], [0, 4], [2, 0, 1]],
};

// Every cell of the typed matrix M is the earlier one's, null read as NaN.
function sameCells(M, earlier, what) {
  assert.equal(M.length, earlier.length, `${what}: rows`);
  const cells = M.length ? M[0].buffer : null;
  for (let i = 0; i < M.length; i++) {
    assert.ok(M[i] instanceof Float64Array, `${what}: row ${i} typed`);
    assert.equal(M[i].buffer, cells, `${what}: row ${i} in the one buffer`);
    assert.equal(M[i].length, earlier[i].length, `${what}: row ${i} length`);
    for (let j = 0; j < M[i].length; j++) {
      const want = earlier[i][j] === null ? NaN : earlier[i][j];
      if (!Object.is(M[i][j], want)) assert.fail(`${what}: cell ${i},${j} is ${M[i][j]}, was ${earlier[i][j]}`);
    }
  }
}

test('typed matrices hold the earlier matrices cell for cell, NaN for null', () => {
  let nulls = 0;
  for (const [what, vecs] of Object.entries(TABLES)) {
    const all = simMatrices(vecs);
    const before = earlierSimMatrices(vecs);
    for (const x of INDICES) {
      sameCells(all[x.key], before[x.key], `${what}, ${x.name}`);
      // One index alone and the functions pair by pair give the same.
      sameCells(simMatrix(vecs, x.f), before[x.key], `${what}, ${x.name} alone`);
      sameCells(pairwise(vecs, x.f), earlierPairwise(vecs, x.f), `${what}, ${x.name} pair by pair`);
      for (const row of before[x.key]) nulls += row.filter((v) => v === null).length;
    }
  }
  // The empty sites do leave undefined cells to compare.
  assert.ok(nulls > 100, `${nulls} undefined cells`);
  assert.deepEqual(simMatrices([]), { jac: [], mh: [], bc: [] });
  const one = simMatrices([[0, 0]], ['bc']).bc;
  assert.deepEqual([...one[0]], [1]);
});

test('sparse sites: the entries above 0 in taxon order, totals and squares as the functions sum them', () => {
  const sp = sparseSites([[0, 2.5, 0, 1], [0, 0, 0, 0], [3, 0, 0.5, 0]]);
  assert.deepEqual([...sp.off], [0, 2, 2, 4]);
  assert.deepEqual([...sp.idx], [1, 3, 0, 2]);
  assert.deepEqual([...sp.val], [2.5, 1, 3, 0.5]);
  assert.deepEqual([...sp.N], [3.5, 0, 3.5]);
  assert.deepEqual([...sp.Q], [7.25, 0, 9.25]);
  for (const odd of [[[1, -1]], [[1, NaN]], [[Infinity, 0]], [[null, 1]], [[1, 2], [1]]]) assert.equal(sparseSites(odd), null, JSON.stringify(odd));
});

test('the tree, its cophenetic correlation and the copy are the same from typed matrices', () => {
  const fmt = (v, d) => v.toFixed(d).replace('.', ',');
  for (const what of ['dune (vegan)', 'BCI (vegan)', 'counts, 15 % filled', 'densities, 15 % filled']) {
    const vecs = TABLES[what];
    const all = simMatrices(vecs);
    const before = earlierSimMatrices(vecs);
    const sites = vecs.map((_, i) => ({ code: `S${i + 1}` }));
    for (const x of INDICES) {
      const got = upgma(all[x.key]);
      const want = upgma(before[x.key]);
      assert.deepEqual(got.root, want.root, `${what}, ${x.name}: tree`);
      assert.ok(Object.is(got.r, want.r), `${what}, ${x.name}: r ${got.r} vs ${want.r}`);
      assert.equal(matrixText(sites, all[x.key], fmt), matrixText(sites, before[x.key], fmt), `${what}, ${x.name}: copy`);
    }
  }
  // An undefined cell is an empty cell of the copy.
  const M = simMatrices([[1, 0], [0, 0], [2, 1]], ['mh']).mh;
  assert.equal(matrixText([{ code: 'A' }, { code: 'B' }, { code: 'C' }], M, fmt).split('\n')[2], 'B\t\t1,0000\t');
});

test('the heat maps draw a typed matrix as they drew the plain one, NaN as an undefined cell', () => {
  const fmt = (v, d) => v.toFixed(d).replace('.', ',');
  // The second site has no records: its Morisita-Horn cells are undefined.
  const vecs = [[3, 0, 1], [0, 0, 0], [1, 2, 0], [0, 5, 5]];
  const sites = vecs.map((_, i) => ({ code: `S${i + 1}` }));
  const M = simMatrices(vecs, ['mh']).mh;
  const before = earlierSimMatrices(vecs, ['mh']).mh;
  const svg = heatmapSvg({ W: 400, sites, M, key: 'mh', name: 'Morisita-Horn', fmt });
  assert.equal(svg.svg, heatmapSvg({ W: 400, sites, M: before, key: 'mh', name: 'Morisita-Horn', fmt }).svg);
  assert.equal(svg.svg.split('class="hm-null"').length - 1, 6);
  assert.equal(svg.tip(0, 1), heatmapSvg({ W: 400, sites, M: before, key: 'mh', name: 'Morisita-Horn', fmt }).tip(0, 1));
  assert.ok(svg.tip(0, 1).endsWith('Similitud: —'));
  const drawn = heatmapDrawing({ W: 400, sites, M, key: 'mh', fmt });
  assert.deepEqual(drawn.data.values, heatmapDrawing({ W: 400, sites, M: before, key: 'mh', fmt }).data.values);
  assert.equal(drawn.data.values.filter((v) => v === null).length, 4 + 6);
});
