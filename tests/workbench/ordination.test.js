// The community ordination against vegan 2.6-4 on dune and on varespec with
// varechem (tests/fixtures/ordination_vegan.R): principal coordinates on
// the three similarities, cca, rda on the Hellinger table, envfit, and the
// NMDS started where vegan's monoMDS was started; the job's answer across
// the worker's boundary against the page's own run; the settings kept in
// the state; the workbook sheet read back by openpyxl.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { simMatrices } from '../../workbench/analyses/beta.js';
import { permutationMatrix } from '../../workbench/stats/random.js';
import * as O from '../../workbench/analyses/ordination/ordination.js';
import * as N from '../../workbench/analyses/ordination/nmds.js';
import * as Mo from '../../workbench/analyses/ordination/model.js';
import { groupsOf } from '../../workbench/analyses/ordination/ord-tab.js';
import { NMDS_LATER, ordinationSheet } from '../../workbench/analyses/ordination/book-ord.js';
import { groupLook } from '../../workbench/charts/palette.js';
import { ordinationJob } from '../../workbench/analyses/ordination/ord-job.js';
import { convexHull, ordinationSvg } from '../../workbench/analyses/ordination/ord-chart.js';
import { ordinationFeature } from '../../workbench/analyses/ordination/feature.js';
import { buffersOf } from '../../workbench/frame/job-worker.js';
import { JOBS } from '../../workbench/jobs-list.js';
import { fakeApp, exportOf, openpyxlRead, openpyxlMissing } from './book-helpers.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const F = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'ordination-vegan.json'), 'utf8'));
const STARTS = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'ordination-starts.json'), 'utf8'));
const SETS = ['dune', 'varespec'];

const close = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);
// Column `got` equal to `ref` up to its sign.
function sameUpToSign(got, ref, tol, what) {
  assert.equal(got.length, ref.length, what + ' length');
  let k = 0;
  while (k < ref.length && Math.abs(ref[k]) < 1e-6) k++;
  const s = Math.sign(got[k]) === Math.sign(ref[k]) ? 1 : -1;
  for (let i = 0; i < ref.length; i++) close(s * got[i], ref[i], tol, `${what}[${i}]`);
  return s;
}

test('principal coordinates on the three similarities equal cmdscale(eig = TRUE)', () => {
  for (const name of SETS) {
    const f = F[name];
    const M = simMatrices(f.x);
    for (const key of ['jac', 'mh', 'bc']) {
      const ref = F[name].pcoa[key];
      const r = O.pcoaOfSimilarity(M[key]);
      ref.eig.forEach((v, k) => close(r.values[k], v, 1e-9, `${name} ${key} eigenvalue ${k + 1}`));
      // R keeps every positive eigenvalue; an axis under √ε of the first is
      // null for vegan and for us.
      ref.scores.forEach((col, k) => {
        if (k < r.axes.length) sameUpToSign(r.axes[k].scores, col, 1e-9, `${name} ${key} axis ${k + 1}`);
        else assert.ok(ref.eig[k] < 1.5e-8 * ref.eig[0], `${name} ${key}: axis ${k + 1} of R is null`);
      });
      // Negative eigenvalues are counted and the shares are |λ| / Σλ.
      const neg = ref.eig.filter((v) => v < -1.5e-8 * ref.eig[0]);
      assert.equal(r.negatives, neg.length, `${name} ${key} negatives`);
      const sum = ref.eig.reduce((a, b) => a + b, 0);
      close(r.axes[0].share, ref.eig[0] / sum, 1e-12, `${name} ${key} share 1`);
    }
  }
  // Jaccard and Bray-Curtis on dune are not Euclidean: the note says so.
  const res = Mo.ordinate('pcoa', F.dune.x, { index: 'bc' });
  assert.ok(res.negatives > 0);
  assert.match(Mo.noteParts(res, { fmt: (v, d) => v.toFixed(d), sites: 20 }).join(' '), /autovalores negativos/);
  assert.equal(Mo.eigenRows(res).every((e) => e.cum === null), true, 'no cumulative share once an eigenvalue is negative');
});

test('correspondence analysis and the Hellinger PCA equal cca and rda, scalings 2 and 1', () => {
  for (const name of SETS) {
    const tab = O.taxaTable(F[name].x);
    for (const [meth, fn] of [['ca', O.correspondence], ['pca', O.hellingerPca]]) {
      const ref = F[name][meth];
      for (const scaling of [2, 1]) {
        const r = fn(tab, { scaling });
        assert.equal(r.axes.length, ref.eig.length, `${name} ${meth} axes`);
        ref.eig.forEach((v, k) => close(r.values[k], v, 1e-9, `${name} ${meth} eigenvalue ${k + 1}`));
        ref[`s${scaling}`].sites.forEach((col, k) => {
          const s = sameUpToSign(r.axes[k].sites, col, 1e-9, `${name} ${meth} s${scaling} sites ${k + 1}`);
          // The taxa turn with their axis.
          ref[`s${scaling}`].taxa[k].forEach((v, j) => close(s * r.axes[k].taxa[j], v, 1e-9, `${name} ${meth} s${scaling} taxon ${j} axis ${k + 1}`));
        });
      }
    }
  }
});

test('fitted vectors equal envfit: r², direction cosines and p from the same permutations', () => {
  for (const name of SETS) {
    const f = F[name];
    const M = simMatrices(f.x);
    const tab = O.taxaTable(f.x);
    const ords = {
      pcoa: O.pcoaOfSimilarity(M.bc).axes.map((a) => a.scores),
      ca: O.correspondence(tab).axes.map((a) => a.sites),
      pca: O.hellingerPca(tab).axes.map((a) => a.sites),
    };
    const weights = { ca: O.correspondence(tab).rowWeights };
    const perms = f.n === STARTS.perm.n ? permutationMatrix(f.n, STARTS.perm.count, STARTS.perm.seed) : null;
    for (const [meth, cols] of Object.entries(ords)) {
      for (const [v, ref] of Object.entries(f.envfit[meth])) {
        const fit = O.fitVector(cols.slice(0, 2), f.env[v], { weights: weights[meth] || null, perms });
        close(fit.r2, ref.r2[0], 1e-9, `${name} ${meth} ${v} r²`);
        // Our axes may be turned against R's: compare with R's signs.
        const signs = [0, 1].map((k) => {
          const rcol = meth === 'pcoa' ? f.pcoa.bc.scores[k] : f[meth].s2.sites[k];
          return Math.sign(rcol[0]) === Math.sign(cols[k][0]) ? 1 : -1;
        });
        ref.heads.forEach((h, k) => close(signs[k] * fit.heads[k], h, 1e-9, `${name} ${meth} ${v} cosine ${k + 1}`));
        if (ref.p) assert.equal(fit.p, ref.p[0], `${name} ${meth} ${v} p`);
      }
    }
  }
});

test('the permutations R read are those of our generator', () => {
  const m = permutationMatrix(STARTS.perm.n, STARTS.perm.count, STARTS.perm.seed);
  STARTS.perm.rows.forEach((row, r) => assert.deepEqual(Array.from(m.row(r), (i) => i + 1), row, `row ${r}`));
  for (const key of Object.keys(STARTS.starts)) {
    const n = key.startsWith('dune') ? 20 : 24;
    const k = Number(key.at(-1));
    for (const s of STARTS.starts[key]) assert.deepEqual(Array.from(N.randomStart(n, k, STARTS.seed, s.s)), s.x, `${key} start ${s.s}`);
  }
});

// The starts of the fixture, in its order: principal coordinates, then our
// random starts 1 and 2.
function startsOf(name, k, M) {
  const n = F[name].n;
  return [Mo.firstStart(M, k), ...STARTS.starts[`${name}${k}`].map((s) => Float64Array.from(s.x))].map((x) => ({ x, n }));
}

// From its third start, varespec in three dimensions falls into a lower
// minimum with our steps than with monoMDS's (0.0727 against 0.0746): a
// start is equal to vegan's only where both reach the same minimum.
const OTHER_MINIMUM = new Set(['varespec 3 2']);

test('NMDS from the starts vegan used: the same stress, the same configuration after postMDS', () => {
  for (const name of SETS) {
    const M = simMatrices(F[name].x).bc;
    const n = F[name].n;
    const P = N.pairsOf(n, (i, j) => 1 - M[i][j]);
    for (const k of [2, 3]) {
      const runs = F[name].nmds[k].runs;
      startsOf(name, k, M).forEach(({ x }, q) => {
        const what = `${name} ${k} ${q}`;
        const fit = N.fitFrom(P, x, k);
        const ref = runs[q].stress[0];
        if (OTHER_MINIMUM.has(what)) {
          assert.ok(fit.stress < ref - 1e-3, `${what}: ${fit.stress} below ${ref}`);
          return;
        }
        close(fit.stress, ref, 1e-6, `${what} stress`);
        // vegan's default stopping rules stop near the same minimum, above it.
        assert.ok(fit.stress <= runs[q].stressDefault[0] + 1e-9, `${what} no worse than monoMDS's defaults`);
        const post = N.postMDS(fit.x, n, k, P);
        for (let c = 0; c < k; c++) {
          sameUpToSign(Float64Array.from({ length: n }, (_, i) => post.x[i * k + c]), runs[q].points[c], 1e-4, `${what} axis ${c + 1}`);
        }
      });
    }
  }
});

test('the best of 20 starts is no worse than metaMDS(trymax = 20), and repeats', () => {
  for (const name of SETS) {
    const M = simMatrices(F[name].x).bc;
    const n = F[name].n;
    for (const k of [2, 3]) {
      const res = N.nmds(n, (i, j) => 1 - M[i][j], { k, starts: 20, seed: 1, first: Mo.firstStart(M, k) });
      assert.ok(res.best.stress <= F[name].nmds[k].metaStress[0] + 1e-4, `${name} ${k}: ${res.best.stress} vs ${F[name].nmds[k].metaStress[0]}`);
      assert.ok(res.same >= 1, `${name} ${k}: the best solution was reached twice`);
      assert.equal(res.stresses.length, 20);
      assert.equal(Math.min(...res.stresses), res.best.stress);
    }
  }
});

test('Procrustes: a turned, scaled and moved copy is the same solution; another one is not', () => {
  const n = 12;
  const a = N.randomStart(n, 2, 5, 0);
  const b = new Float64Array(n * 2);
  const [c, s] = [Math.cos(0.7), Math.sin(0.7)];
  for (let i = 0; i < n; i++) {
    b[i * 2] = 3 * (c * a[i * 2] - s * a[i * 2 + 1]) + 5;
    b[i * 2 + 1] = 3 * (s * a[i * 2] + c * a[i * 2 + 1]) - 2;
  }
  const same = N.procrustes(a, b, n, 2);
  assert.ok(same.rmse < 1e-12 && same.maxResid < 1e-12);
  const other = N.procrustes(a, N.randomStart(n, 2, 5, 1), n, 2);
  assert.ok(other.rmse > N.RMSELIM, `rmse ${other.rmse}`);
});

// The job through the worker's boundary, as the job service runs it.
const acrossWorker = (input) => {
  const sent = structuredClone(input);
  const out = ordinationJob(sent, () => {});
  return structuredClone(out, { transfer: [...buffersOf(out)] });
};
const bits = (a) => Buffer.from(new Float64Array(a).buffer).toString('hex');

test('the job across the worker boundary gives the page\'s run to the bit, in any number of parts', () => {
  assert.equal(JOBS.ordination, ordinationJob);
  const f = F.varespec;
  const rows = f.x.map((_, i) => ({ s: { id: `s${i}` }, pH: f.env.pH[i], N: f.env.N[i] }));
  const fit = Mo.fittable([{ k: 'pH', label: 'pH', sym: 'pH', d: 2 }, { k: 'N', label: 'N', sym: 'N', d: 2 }], rows);
  const settings = { seed: 7, starts: 7, permutations: 99 };
  const opts = { index: 'bc', k: 2, transform: 'wisconsin', settings };
  // The page's own run of every start, as the workbook does it.
  const M = simMatrices(Mo.transformVectors(f.x, 'wisconsin'), ['bc']).bc;
  const here = N.nmds(24, (i, j) => 1 - M[i][j], { k: 2, starts: 7, seed: 7, first: Mo.firstStart(M, 2) });
  for (const parts of [1, 3, 7]) {
    const { M: M2, inputs } = Mo.nmdsJobInputs(f.x, { ...opts, parts });
    assert.equal(inputs.length, parts);
    const reports = [];
    const outs = inputs.map((input) => {
      const sent = structuredClone(input);
      const out = ordinationJob(sent, (p) => reports.push(p));
      return structuredClone(out, { transfer: [...buffersOf(out)] });
    });
    assert.equal(reports.length, 7, 'one report per start');
    // In whatever order the parts come back.
    const res = Mo.nmdsCombine(outs.reverse(), M2, f.x, { index: 'bc', transform: 'wisconsin', k: 2, seed: 7 });
    assert.equal(bits(res.x), bits(here.best.x), `${parts} parts`);
    assert.equal(res.stress, here.best.stress);
    assert.equal(res.same, here.same);
    assert.deepEqual(Array.from(res.stresses), here.stresses);
    // The fit on its result, across the boundary and here.
    const fin = Mo.fitJobInput(res, fit, settings);
    assert.deepEqual(acrossWorker(fin).fits, ordinationJob(fin).fits);
  }
  // The permutations' p: the same seed, the same p.
  const res = Mo.ordinate('ca', f.x);
  const fin = Mo.fitJobInput(res, fit, settings);
  const a = ordinationJob(fin).fits;
  assert.ok(a.every((x) => x.fit.permutations === 99 && x.fit.p > 0 && x.fit.p <= 1));
  assert.deepEqual(acrossWorker(fin).fits, a);
  // What the page draws before the p comes has the job's r².
  Mo.fitsNow(res, fit).forEach((x, i) => assert.equal(x.fit.r2, a[i].fit.r2));
});

test('small pieces: transformations, settings, a variable with gaps, hulls, arrows shown', () => {
  // Square root, then each taxon over its largest value, then each site
  // over its total: (4, 0, 9), (1, 16, 0) → √: (2, 0, 3), (1, 4, 0) → by
  // taxon: (1, 0, 1), (0.5, 1, 0) → by site: (0.5, 0, 0.5), (1/3, 2/3, 0).
  const w = Mo.transformVectors([[4, 0, 9], [1, 16, 0]], 'wisconsin');
  [[0.5, 0, 0.5], [1 / 3, 2 / 3, 0]].forEach((row, i) => row.forEach((v, j) => close(w[i][j], v, 1e-15, `wisconsin ${i} ${j}`)));
  assert.deepEqual(Mo.transformVectors([[4, 0, 9]], 'sqrt'), [[2, 0, 3]]);

  const state = {};
  assert.deepEqual(Mo.settingsOf(state), { seed: 1, starts: 20, permutations: 999 });
  assert.deepEqual(Mo.setSetting(state, 'semilla', ' 42 '), { key: 'semilla', value: 42 });
  assert.equal(Mo.setSetting(state, 'inicios', '0').invalid, true);
  assert.equal(Mo.setSetting(state, 'inicios', '1001').invalid, true);
  assert.equal(Mo.setSetting(state, 'permutaciones', '999').unchanged, true);
  assert.deepEqual(state.ord, { semilla: 42 });
  assert.deepEqual(Mo.settingsOf({ ord: { semilla: 'x', inicios: 5 } }), { seed: 1, starts: 5, permutations: 999 });

  // A site without the variable is left out of its fit; two sites are too few.
  const scores = [[1, 2, 3, 4, 5], [2, 1, 4, 3, 5]];
  const full = O.fitVector(scores.map((c) => c.slice(1)), [2, 2.9, 4.2, 5]);
  const gap = O.fitVector(scores, [null, 2, 2.9, 4.2, 5]);
  assert.equal(gap.n, 4);
  assert.equal(gap.r2, full.r2);
  assert.equal(O.fitVector(scores, [null, null, null, 1, 2]), null);
  assert.equal(O.fitVector(scores, [3, 3, 3, 3, 3]), null);

  // Sites that do not differ give no axis; the copies are plain tab-separated tables.
  assert.equal(Mo.ordinate('pcoa', [[1, 2], [1, 2], [1, 2]]).axes.length, 0);
  const small = Mo.ordinate('pcoa', [[4, 0, 1], [0, 3, 1], [2, 2, 0]], { index: 'bc' });
  const num = (v, d) => v.toFixed(d).replace('.', ',');
  const eig = Mo.eigenText(small, num).split('\n');
  assert.equal(eig[0], 'Eje\tAutovalor\t% explicado\t% acumulado');
  assert.equal(eig.length, 1 + Mo.eigenRows(small).length);
  assert.match(eig[1], /^PCoA 1\t\d+,\d{6}\t\d+,\d{2}\t/);
  const sc = Mo.scoresText(small, [{ s: { code: 'A' } }, { s: { code: 'B' } }, { s: { name: 'Río' } }], num).split('\n');
  assert.deepEqual(sc.map((l) => l.split('\t')[0]), ['Sitio', 'A', 'B', 'Río']);
  assert.equal(Number(sc[1].split('\t')[1].replace(',', '.')), Number(small.axes[0].sites[0].toFixed(6)));

  assert.deepEqual(convexHull([[0, 0], [2, 0], [1, 1], [2, 2], [0, 2]]), [[0, 0], [2, 0], [2, 2], [0, 2]]);

  const fits = [
    { v: { k: 'a', label: 'A', sym: 'A' }, fit: { heads: [1, 0], r: 0.9, r2: 0.81, p: 0.01 } },
    { v: { k: 'b', label: 'B', sym: 'B' }, fit: { heads: [0, 1], r: 0.3, r2: 0.09, p: 0.4 } },
    { v: { k: 'c', label: 'C', sym: 'C' }, fit: { heads: [0, 1], r: 0.5, r2: 0.25, p: null } },
  ];
  assert.deepEqual(Mo.arrowsOf(fits).map((a) => a.sym), ['A']);
  assert.deepEqual(Mo.arrowsOf(fits, { all: true }).map((a) => a.sym), ['A', 'B', 'C']);
});

test('the chart: one scale on both axes, arrows by r, site colours and hulls', () => {
  const data = {
    sites: [{ code: 'A', label: 'A' }, { code: 'B', label: 'B' }, { code: 'C', label: 'C' }, { code: 'D', label: 'D' }],
    x: [-2, 2, 0, 0], y: [0, 0, -1, 1], titles: ['PCoA 1 · 60 %', 'PCoA 2 · 20 %'], axisNames: ['PCoA 1', 'PCoA 2'],
    arrows: [{ sym: 'pH', heads: [1, 0], r: 1 }, { sym: 'N', heads: [0, 1], r: 0.5 }],
    colours: ['#c00', '#c00', '#00c', '#00c'], hulls: [{ members: [0, 1, 2], colour: '#c00' }], aria: 'x',
  };
  const d = ordinationSvg(600, data, (v, k) => v.toFixed(k));
  // Site A at (−2, 0) and C at (0, −1): pixels per unit equal across and up.
  const [ox, oy] = d.origin;
  const circles = [...d.svg.matchAll(/<circle class="mk1" cx="([-\d.]+)" cy="([-\d.]+)"/g)].map((m) => [Number(m[1]), Number(m[2])]);
  close((ox - circles[0][0]) / 2, (circles[2][1] - oy) / 1, 0.2, 'one scale');
  // The longest arrow reaches 90 % of the farthest site; the other is r-scaled.
  close(d.tips[0][0] - ox, 0.9 * 2 * d.u, 0.2, 'pH arrow');
  close(oy - d.tips[1][1], 0.5 * 0.9 * 2 * d.u, 0.2, 'N arrow');
  assert.match(d.svg, /<circle class="mk1"[^>]*style="fill:#c00"/);
  assert.equal((d.svg.match(/class="ord-hull"/g) || []).length, 1);
  assert.match(d.svg, />PCoA 1 · 60 %</);

  // Taxa: faint marks, the first `labelled` named, every one named on hover.
  const taxa = [{ name: 'Daphnia magna', x: 1, y: 0.5 }, { name: 'Bosmina', x: -1, y: -0.5 }, { name: 'Keratella', x: 0.5, y: -0.8 }];
  const t = ordinationSvg(600, { ...data, arrows: [], taxa, labelled: 2 }, (v, k) => v.toFixed(k), { hover: true });
  assert.equal((t.svg.match(/class="tx-mk"/g) || []).length, 3);
  assert.deepEqual([...t.svg.matchAll(/<text class="t-tx"[^>]*>([^<]*)</g)].map((m) => m[1]), ['Daphnia magna', 'Bosmina']);
  assert.deepEqual(t.hits.slice(4).map((h) => h.html), ['<i data-notr>Daphnia magna</i>', '<i data-notr>Bosmina</i>', '<i data-notr>Keratella</i>']);
});

const skipBook = openpyxlMissing();

test('the workbook sheet "Ordenación": the ordinations, the NMDS and the fitted variables, as R has them', { skip: skipBook }, async () => {
  const f = F.varespec;
  const sites = f.x.map((_, i) => ({ id: `s${i}`, code: `V${i + 1}`, name: '', estado: 'relevado' }));
  const species = f.x[0].map((_, j) => {
    const counts = {};
    f.x.forEach((row, i) => {
      if (row[j] > 0) counts[`s${i}`] = row[j];
    });
    return { name: `Taxon ${j + 1}`, counts };
  });
  const values = Object.fromEntries(sites.map((s, i) => [s.id, { ph: f.env.pH[i] }]));
  const state = { formato: 2, unit: 'individuos', example: false, sites, species, fq: { values } };
  // A variable added to the catalogue by another feature is fitted too.
  const extra = (ctx) => ({
    envVars: [{ k: 'x:N', label: 'Nitrógeno', sym: 'N', d: 1 }],
    rowAdditions: [(row, site) => { row['x:N'] = f.env.N[sites.findIndex((s) => s.id === site.id)]; }],
    name: 'extra', api: { ctx },
  });
  const ctx = fakeApp('zooplancton', state, { features: [extra, ordinationFeature] });
  const { bytes } = await exportOf(ctx);
  const book = openpyxlRead(bytes);
  // The work done beforehand as jobs (the export's way) and done while the
  // sheet is written (without a job service) give the same sheet.
  const alone = fakeApp('zooplancton', state, { features: [extra, ordinationFeature] });
  alone.jobs = null;
  const plain = openpyxlRead((await exportOf(alone)).bytes).sheets.find((x) => x.title.startsWith('Ordenación'));
  assert.deepEqual(Object.fromEntries(Object.entries(plain.cells).map(([k, c]) => [k, c.value])), Object.fromEntries(Object.entries(book.sheets.find((x) => x.title.startsWith('Ordenación')).cells).map(([k, c]) => [k, c.value])));
  const sh = book.sheets.find((s) => s.title.startsWith('Ordenación'));
  assert.ok(sh, book.sheets.map((s) => s.title).join(', '));
  const cells = Object.fromEntries(Object.entries(sh.cells).map(([k, c]) => [k, c.value]));
  const find = (text, from = 0) => {
    for (let r = from; r < 2000; r++) if (cells[`A${r}`] === text) return r;
    return -1;
  };
  const bc = find('PCoA · Bray-Curtis');
  assert.ok(bc > 0);
  const eigRow = find('PCoA 1', bc);
  close(cells[`B${eigRow}`], f.pcoa.bc.eig[0], 1e-9, 'eigenvalue 1 of the Bray-Curtis PCoA');
  const fitRow = find('pH', eigRow);
  close(cells[`D${fitRow}`], f.envfit.pcoa.pH.r2[0], 1e-9, 'pH r² on the Bray-Curtis PCoA');
  const nRow = find('Nitrógeno', eigRow);
  close(cells[`D${nRow}`], f.envfit.pcoa.N.r2[0], 1e-9, 'N r² from the catalogue');
  const ca = find('Análisis de correspondencias (CA)');
  close(cells[`B${find('CA 1', ca)}`], f.ca.eig[0], 1e-9, 'CA eigenvalue 1');
  const pca = find('PCA de los taxones tras la transformación de Hellinger');
  close(cells[`B${find('CP 1', pca)}`], f.pca.eig[0], 1e-9, 'Hellinger PCA eigenvalue 1');
  const stress = find('Estrés 1', find('Ajustes del NMDS'));
  assert.ok(cells[`B${stress}`] <= f.nmds[2].metaStress[0] + 1e-4, `NMDS stress ${cells[`B${stress}`]}`);
  assert.equal(cells[`B${find('Semilla', find('Ajustes del NMDS'))}`], 1);
  assert.equal(cells[`B${find('Inicios', find('Ajustes del NMDS'))}`], 20);
  // The site scores beside each block, and the charts (the ordination and the Shepard diagram).
  assert.equal(cells[`H${eigRow - 1}`], 'Sitio');
  assert.equal(cells[`H${eigRow}`], 'V1');
  assert.ok(sh.images.length >= 2, `${sh.images.length} pictures`);
});

test('a site factor colours the ordination\'s sites and draws a hull per level of three sites or more', () => {
  const levels = { a: 'arriba', b: 'arriba', c: 'arriba', d: 'abajo', e: 'abajo', f: null };
  const f = { k: 'g1', name: 'Tramo', levels: ['arriba', 'abajo'], levelOf: (id) => levels[id] };
  const rows = ['a', 'd', 'b', 'f', 'c', 'e'].map((id) => ({ s: { id } }));
  const g = groupsOf(f, rows);
  assert.deepEqual(g.colours, [groupLook(0).color, groupLook(1).color, groupLook(0).color, null, groupLook(0).color, groupLook(1).color]);
  assert.deepEqual(g.hulls, [{ members: [0, 2, 4], colour: groupLook(0).color }], 'the two sites downstream make no hull');
});

test('above its limit of sites the workbook leaves the NMDS to the tab and says so; the PCoA stands in its chart', () => {
  const f = F.varespec;
  const sites = f.x.map((_, i) => ({ id: `s${i}`, code: `V${i + 1}` }));
  const table = { rows: sites.map((s) => ({ s })), vecOf: (s) => f.x[Number(s.id.slice(1))], species: f.x[0].map((_, j) => ({ name: `Taxon ${j + 1}` })) };
  // A book that keeps what is written.
  const cells = new Map();
  const images = [];
  const sh = { widths: [], set: (r, c, v) => cells.set(`${r},${c}`, v), raw: (r, c, v) => cells.set(`${r},${c}`, v) };
  sh.row = (r, c, values) => values.forEach((v, i) => sh.set(r, c + i, v));
  const book = { S: new Proxy({}, { get: () => 0 }), sheet: () => sh, chart: (w, draw, opts) => ({ w, draw, opts }), img: (s, r, c, fig) => { images.push(fig); return 20; } };
  const opts = { table, vars: [], settings: Mo.settingsOf({}), choice: { method: 'nmds', index: 'bc', k: 2, transform: 'none', scaling: 2, all: false, labelled: 0 }, fmt: (v) => String(v) };
  ordinationSheet(book, { ...opts, nmdsSites: sites.length - 1 });
  const written = [...cells.values()];
  assert.ok(written.includes(NMDS_LATER), 'the note');
  assert.ok(!written.includes('Ajustes del NMDS'), 'no NMDS block');
  assert.equal(images.length, 1, 'the chart only, no Shepard diagram');
  assert.match(images[0].opts.title, /PCoA/, 'the PCoA of the tab\'s similarity stands in for the NMDS');
  cells.clear();
  images.length = 0;
  ordinationSheet(book, { ...opts, nmdsSites: sites.length });
  assert.ok([...cells.values()].includes('Ajustes del NMDS'), 'at the limit the sheet works the NMDS');
  assert.equal(images.length, 2);
});
