// The tests on site groups against vegan 2.6-4 and labdsv 2.0-1
// (tests/fixtures/groups_vegan.R): dune with its Management and Use
// factors, and four sites in two groups of two. R was handed the page's own
// permutation matrix (seed 1, 999 permutations), so its p-values must be
// ours exactly.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as P from '../../workbench/groups/permtests.js';
import { permutationMatrix, DEFAULT_SEED, DEFAULT_PERMUTATIONS } from '../../workbench/stats/random.js';
import { simMatrices } from '../../workbench/analyses/beta.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const R = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'groups-vegan.json'), 'utf8'));
const DUNE = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'dune-beta.json'), 'utf8')).table;

const close = (a, b, what, tol = 1e-9) =>
  assert.ok(Math.abs(a - b) <= tol * Math.max(1, Math.abs(b)), `${what}: ${a} vs ${b}`);

// Bray–Curtis dissimilarity as the tab has it: 1 − the similarity matrix.
function brayD(X) {
  const n = X.length;
  const S = simMatrices(X, ['bc']).bc;
  const D = new Float64Array(n * n);
  for (let i = 0; i < n; i++) for (let j = 0; j < n; j++) D[i * n + j] = i === j ? 0 : 1 - S[i][j];
  return D;
}
const perms = (n) => permutationMatrix(n, DEFAULT_PERMUTATIONS, DEFAULT_SEED);
const levelsOf = (names) => {
  const lv = [...new Set(names)];
  return Int32Array.from(names, (x) => lv.indexOf(x));
};

const CASES = [
  { what: 'dune by Management', X: DUNE, ref: R.dune.management },
  { what: 'two groups of two sites', X: R.hand.table, ref: R.hand.tests },
];

test('the permutation matrix R was given is the one drawn from the seed', () => {
  for (const { what, X, ref } of CASES) {
    const m = perms(X.length);
    assert.deepEqual(Array.from(m.row(0), (v) => v + 1), ref.perm.first, what);
    const sums = new Array(m.n).fill(0);
    for (let r = 0; r < m.count; r++) m.row(r).forEach((v, i) => (sums[i] += v + 1));
    assert.deepEqual(sums, ref.perm.colSums, what);
  }
});

test('PERMANOVA of one factor: adonis2 terms, residual, total and p', () => {
  for (const { what, X, ref } of CASES) {
    const n = X.length;
    const res = P.permanova(n, brayD(X), [Int32Array.from(ref.group)], { perms: perms(n) });
    const t = res.terms[0];
    const a = ref.adonis.f;
    assert.equal(t.df, a.Df, what);
    close(t.ss, a.SS, what + ' SS');
    close(t.r2, a.R2, what + ' R²');
    close(t.F, a.F, what + ' F');
    assert.equal(t.p, a.p, what + ' p');
    assert.equal(res.residual.df, ref.adonis.Residual.Df);
    close(res.residual.ss, ref.adonis.Residual.SS, what + ' residual SS');
    close(res.total.ss, ref.adonis.Total.SS, what + ' total SS');
  }
  // Use is an ordered factor in R (polynomial contrasts): the same sums.
  const use = P.permanova(20, brayD(DUNE), [levelsOf(R.dune.use)], { perms: perms(20) });
  close(use.terms[0].F, R.dune.adonisUse.Use.F, 'Use F');
  assert.equal(use.terms[0].p, R.dune.adonisUse.Use.p, 'Use p');
});

test('PERMANOVA of two factors with their interaction, terms in order', () => {
  const ref = R.dune.adonisTwo;
  const res = P.permanova(20, brayD(DUNE), [Int32Array.from(R.dune.management.group), levelsOf(R.dune.use)], { perms: perms(20) });
  const names = ['Management', 'Use', 'Management:Use'];
  assert.deepEqual(res.terms.map((t) => t.term), [0, 1, 2]);
  res.terms.forEach((t, k) => {
    const a = ref[names[k]];
    assert.equal(t.df, a.Df, names[k] + ' Df (the interaction has empty cells)');
    close(t.ss, a.SS, names[k] + ' SS');
    close(t.r2, a.R2, names[k] + ' R²');
    close(t.F, a.F, names[k] + ' F');
    assert.equal(t.p, a.p, names[k] + ' p');
  });
  assert.equal(res.residual.df, ref.Residual.Df);
  close(res.residual.ss, ref.Residual.SS, 'residual SS');
  // Without the interaction its sums of squares go to the residual.
  const main = P.permanova(20, brayD(DUNE), [Int32Array.from(R.dune.management.group), levelsOf(R.dune.use)], { interaction: false });
  assert.equal(main.terms.length, 2);
  close(main.residual.ss, ref.Residual.SS + ref['Management:Use'].SS, 'residual without the interaction');
  assert.equal(main.terms[0].p, null, 'no p without permutations');
});

test('pairwise PERMANOVA with Holm-adjusted p', () => {
  const ref = R.dune.management;
  const res = P.pairwisePermanova(20, brayD(DUNE), Int32Array.from(ref.group), perms);
  assert.equal(res.length, ref.pairwise.length);
  res.forEach((x, k) => {
    const a = ref.pairwise[k];
    assert.deepEqual([x.a, x.b, x.n], [a.a, a.b, a.n]);
    close(x.F, a.F, `pair ${k} F`);
    close(x.r2, a.R2, `pair ${k} R²`);
    assert.equal(x.p, a.p, `pair ${k} p`);
    close(x.pHolm, a.pHolm, `pair ${k} Holm`, 1e-12);
  });
  // Holm by hand: 0.01, 0.04, 0.03 → 0.03, 0.06, 0.06; nulls stay out.
  const h = P.holm([0.01, 0.04, null, 0.03]);
  [0.03, 0.06, null, 0.06].forEach((v, i) => (v === null ? assert.equal(h[i], null) : close(h[i], v, 'holm ' + i, 1e-15)));
});

test('PERMDISP: eigenvalues, distances to centroids, F and p as betadisper and permutest', () => {
  for (const { what, X, ref } of CASES) {
    const n = X.length;
    const res = P.betadisper(n, brayD(X), Int32Array.from(ref.group), { perms: perms(n) });
    const b = ref.betadisper;
    assert.equal(res.eigen.length, b.eig.length, what + ' axes (negative ones included)');
    b.eig.forEach((v, i) => close(res.eigen[i], v, `${what} eigenvalue ${i}`));
    b.distances.forEach((v, i) => close(res.distances[i], v, `${what} distance ${i}`));
    b.groupDistances.forEach((v, i) => close(res.centroidDistance[i], v, `${what} level ${i}`));
    if (what.startsWith('dune')) {
      assert.ok(b.eig.some((v) => v < 0), 'dune under Bray–Curtis has negative eigenvalues');
      close(res.F, b.F, 'F');
      assert.equal(res.p, b.p, 'p');
    }
  }
});

test('ANOSIM R and p', () => {
  for (const { what, X, ref } of CASES) {
    const n = X.length;
    const res = P.anosim(n, brayD(X), Int32Array.from(ref.group), { perms: perms(n) });
    close(res.R, ref.anosim.R, what + ' R');
    assert.equal(res.p, ref.anosim.p, what + ' p');
  }
  // No level with two sites: nothing to compare within.
  assert.deepEqual(P.anosim(3, new Float64Array([0, 0.5, 0.2, 0.5, 0, 0.4, 0.2, 0.4, 0]), [0, 1, 2]), { error: 'replicates' });
});

test('SIMPER: contributions, sd, ratio, averages, order and cumulative share', () => {
  for (const { what, X, ref } of CASES) {
    const res = P.simper(X, Int32Array.from(ref.group));
    assert.equal(res.length, ref.simper.length, what);
    for (const s of ref.simper) {
      const [a, b] = s.a < s.b ? [s.a, s.b] : [s.b, s.a];
      const got = res.find((x) => x.a === a && x.b === b);
      // R names the pair in the order its levels first appear; ours is by level.
      const flip = s.a > s.b;
      close(got.overall, s.overall, what + ' overall');
      for (const t of got.taxa) {
        close(t.average, s.average[t.k], `${what} average ${t.k}`);
        if (s.sd[t.k] !== null) close(t.sd, s.sd[t.k], `${what} sd ${t.k}`);
        if (s.ratio[t.k] !== null) close(t.ratio, s.ratio[t.k], `${what} ratio ${t.k}`);
        close(flip ? t.avb : t.ava, s.ava[t.k], `${what} ava ${t.k}`);
        close(flip ? t.ava : t.avb, s.avb[t.k], `${what} avb ${t.k}`);
      }
      assert.deepEqual(got.taxa.map((t) => t.k), s.ord, what + ' order');
      got.taxa.forEach((t, i) => close(t.cusum, s.cusum[i], `${what} cusum ${i}`));
      // The 70 % mark: every taxon up to the first whose share reaches 0.7.
      const first = s.cusum.findIndex((c) => c >= 0.7);
      got.taxa.forEach((t, i) => assert.equal(t.in70, i <= first, `${what} 70 % at ${i}`));
    }
  }
});

test('IndVal: A, B, IndVal, level of the maximum and permutation p as labdsv', () => {
  for (const { what, X, ref } of CASES) {
    const n = X.length;
    const res = P.indval(X, Int32Array.from(ref.group), { perms: perms(n) });
    const iv = ref.indval;
    assert.equal(res.taxa.length, iv.A.length, what);
    res.taxa.forEach((t) => {
      t.A.forEach((v, l) => close(v, iv.A[t.k][l], `${what} A ${t.k},${l}`));
      t.B.forEach((v, l) => close(v, iv.B[t.k][l], `${what} B ${t.k},${l}`));
      t.iv.forEach((v, l) => close(v, iv.iv[t.k][l], `${what} IndVal ${t.k},${l}`));
      close(t.best, iv.indcls[t.k], `${what} max ${t.k}`);
      const ties = iv.iv[t.k].filter((v) => Math.abs(v - iv.indcls[t.k]) < 1e-12).length;
      if (ties === 1) assert.equal(t.max, iv.maxcls[t.k], `${what} level of max ${t.k}`);
      assert.equal(t.p, iv.p[t.k], `${what} p ${t.k}`);
    });
  }
});

test('the same seed gives the same p; another seed draws other permutations', () => {
  const g = Int32Array.from(R.dune.management.group);
  const D = brayD(DUNE);
  const run = (seed) => P.permanova(20, D, [g], { perms: permutationMatrix(20, 199, seed) }).terms[0].p;
  assert.equal(run(7), run(7));
  const a = P.anosim(20, D, g, { perms: permutationMatrix(20, 199, 7) }).p;
  assert.equal(a, P.anosim(20, D, g, { perms: permutationMatrix(20, 199, 7) }).p);
  assert.notDeepEqual(permutationMatrix(20, 5, 7).data, permutationMatrix(20, 5, 8).data);
});

test('the sites tested: a level of every factor chosen, levels in their order, the rest counted', async () => {
  const { groupSites, cannotTest, pDecimals, tableText, permanovaTable } = await import('../../workbench/groups/data.js');
  const sites = ['a', 'b', 'c', 'd', 'e'].map((id) => ({ id, code: id.toUpperCase() }));
  const lv1 = { a: 'x', b: 'y', c: 'x', d: null, e: 'y' };
  const lv2 = { a: 'p', b: 'p', c: null, d: 'q', e: 'q' };
  const f = (name, m, levels) => ({ k: name, name, levels, levelOf: (id) => m[id] });
  const one = groupSites({ sites, vectors: sites.map(() => [1]), factor: f('A', lv1, ['x', 'y', 'z']) });
  assert.deepEqual([one.sites.map((s) => s.id), Array.from(one.g), one.levels, one.left], [['a', 'b', 'c', 'e'], [0, 1, 0, 1], ['x', 'y'], 1]);
  assert.equal(cannotTest(one), null);
  const two = groupSites({ sites, vectors: sites.map(() => [1]), factor: f('A', lv1, ['x', 'y']), factor2: f('B', lv2, ['p', 'q']) });
  assert.deepEqual([two.sites.map((s) => s.id), Array.from(two.g2), two.left], [['a', 'b', 'e'], [0, 0, 1], 2]);
  // One level only, or no level with two sites: nothing to test.
  const lone = groupSites({ sites, vectors: sites.map(() => [1]), factor: f('A', { a: 'x', b: 'x' }, ['x']) });
  assert.match(cannotTest(lone), /dos niveles/);
  const singles = groupSites({ sites, vectors: sites.map(() => [1]), factor: f('A', { a: 'x', b: 'y', c: 'z' }, ['x', 'y', 'z']) });
  assert.match(cannotTest(singles), /dos sitios/);
  // p written with the decimals its count can tell apart.
  assert.deepEqual([pDecimals(99), pDecimals(999), pDecimals(9999), pDecimals(99999)], [3, 3, 4, 5]);
  // The copy: texts as given, data as written, numbers with the decimal mark.
  const res = P.permanova(20, brayD(DUNE), [Int32Array.from(R.dune.management.group)]);
  const text = tableText(permanovaTable(res, ['Management'], 999), { tr: (s) => s, copyNum: (v, d) => v.toFixed(d).replace('.', ',') });
  assert.equal(text.split('\n')[0], 'Término\tgl\tSC\tR²\tF\tp');
  assert.equal(text.split('\n')[1], `Management\t3\t${R.dune.management.adonis.f.SS.toFixed(4).replace('.', ',')}\t0,3416\t2,7672\t`);
  assert.equal(text.split('\n')[3].split('\t').slice(0, 4).join('\t'), 'Total\t19\t4,2990\t1,0000');
});

test('permutations drawn as they are read are the matrix\'s rows, and give the same p', async () => {
  const { permutationStream } = await import('../../workbench/groups/groups-job.js');
  const m = permutationMatrix(20, 50, 3);
  const s = permutationStream(20, 50, 3);
  for (let r = 0; r < 50; r++) assert.deepEqual(Array.from(s.row(r)), Array.from(m.row(r)), `row ${r}`);
  assert.deepEqual(Array.from(s.row(0)), Array.from(m.row(0)), 'row 0 again starts again');
  assert.throws(() => s.row(5), /in order/);
  const g = Int32Array.from(R.dune.management.group);
  const D = brayD(DUNE);
  const p = (pm) => [P.permanova(20, D, [g], { perms: pm }).terms[0].p, P.anosim(20, D, g, { perms: pm }).p, P.betadisper(20, D, g, { perms: pm }).p];
  assert.deepEqual(p(permutationStream(20, 999, 1)), p(perms(20)));
  assert.deepEqual(p(perms(20)), [R.dune.management.adonis.f.p, R.dune.management.anosim.p, R.dune.management.betadisper.p]);
});
