// Constrained ordination against vegan on varespec and varechem: RDA of the
// Hellinger table, CCA, db-RDA on Bray–Curtis and a partial RDA (eigenvalues,
// inertia, R², scores up to the sign of each axis), and their tests.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { initPCA, initCA, initDB, fitModel, scoresOf, rSquared, matrix, explanatory } from '../../workbench/constrained/fit.js';
import { permutationTests, axisTests, ccaAdjR2, vif, mantel, varpart, forwardSelect } from '../../workbench/constrained/tests.js';
import { permutationMatrix } from '../../workbench/stats/random.js';
import { constrainedJob, geoDistance, EARTH_KM } from '../../workbench/constrained/model.js';
import { analysisInput, cannotRun } from '../../workbench/constrained/input.js';
import { CONFIGS } from '../../workbench/frame/config.js';
import { createApp } from '../../workbench/frame/page.js';
import { JOBS } from '../../workbench/jobs-list.js';
import { pageFeatures } from '../../workbench/features.js';
import { exportOf } from './book-helpers.js';
import { readZip, text } from './xlsx-helpers.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const fx = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'constrained-vegan.json'), 'utf8'));
const n = fx.n;
const p = fx.taxa.length;

export const table = () => {
  const Y = matrix(n, p);
  fx.Y.forEach((col, j) => col.forEach((v, i) => { Y.a[i * p + j] = v; }));
  return Y;
};
export const hellinger = (Y) => {
  const H = matrix(Y.n, Y.p, new Float64Array(Y.a));
  for (let i = 0; i < Y.n; i++) {
    let s = 0;
    for (let j = 0; j < Y.p; j++) s += Y.a[i * Y.p + j];
    for (let j = 0; j < Y.p; j++) H.a[i * Y.p + j] = Math.sqrt(Y.a[i * Y.p + j] / s);
  }
  return H;
};
export const vars = (names) => ({ names, cols: names.map((k) => Float64Array.from(fx.X[fx.vars.indexOf(k)])) });
export const bray = (Y) => (i, j) => {
  let num = 0;
  let den = 0;
  for (let k = 0; k < Y.p; k++) {
    const a = Y.a[i * Y.p + k];
    const b = Y.a[j * Y.p + k];
    num += Math.abs(a - b);
    den += a + b;
  }
  return num / den;
};

const close = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol * Math.max(1, Math.abs(b)), `${what}: ${a} vs ${b}`);
const sameList = (got, ref, tol, what) => {
  assert.equal(got.length, ref.length, what + ' length');
  ref.forEach((v, k) => close(got[k], v, tol, `${what}[${k}]`));
};
// Axes equal up to their sign.
const sameAxes = (got, ref, tol, what) => {
  assert.equal(got.length, ref.length, what + ' axes');
  ref.forEach((col, k) => {
    const i = col.findIndex((v) => Math.abs(v) > 1e-6);
    const sign = Math.sign(got[k][i]) === Math.sign(col[i]) ? 1 : -1;
    col.forEach((v, r) => close(sign * got[k][r], v, tol, `${what} axis ${k + 1} row ${r + 1}`));
  });
};
// Biplot rows are variables, columns axes: signs follow the axes.
const sameBiplot = (got, refCols, signs, tol, what) => {
  refCols.forEach((col, k) => col.forEach((v, r) => close(signs[k] * got[r][k], v, tol, `${what} ${r + 1},${k + 1}`)));
};

const X4 = ['N', 'P', 'K', 'Al'];
// Every axis with its taxon scores (the tab asks for the first few).
const ALL = { taxaAxes: Infinity };
const cases = [
  { name: 'rda', fit: () => fitModel(initPCA(hellinger(table())), vars(X4), null, ALL) },
  { name: 'cca', fit: () => fitModel(initCA(table()), vars(X4), null, ALL) },
  { name: 'dbrda', fit: () => fitModel(initDB(n, bray(table())), vars(X4), null, ALL) },
];

test('eigenvalues, inertia and R² equal vegan for RDA, CCA and db-RDA', () => {
  for (const c of cases) {
    const ref = fx[c.name];
    const f = c.fit();
    close(f.tot, ref.tot[0], 1e-9, c.name + ' total');
    sameList(f.constrained.eig, ref.ceig, 1e-9, c.name + ' constrained');
    sameList(f.residual.eig, ref.reig, 1e-9, c.name + ' residual');
    close(rSquared(f).r2, ref.r2[0], 1e-9, c.name + ' R²');
    if (c.name !== 'cca') close(rSquared(f).adj, ref.adj[0], 1e-9, c.name + ' adjusted R²');
  }
});

test('scores at scaling 2 and 1 equal vegan up to the sign of each axis', () => {
  for (const c of cases) {
    const f = c.fit();
    for (const scaling of [2, 1]) {
      const ref = fx[c.name]['scaling' + scaling];
      const s = scoresOf(f, scaling);
      const what = `${c.name} scaling ${scaling}`;
      sameAxes(s.sites, ref.sites, 1e-9, what + ' sites');
      sameAxes(s.lc, ref.lc, 1e-9, what + ' constraints');
      if (ref.species.length) sameAxes(s.species, ref.species, 1e-9, what + ' species');
      const signs = ref.lc.slice(0, ref.biplot.length).map((col, k) => {
        const i = col.findIndex((v) => Math.abs(v) > 1e-6);
        return Math.sign(s.lc[k][i]) === Math.sign(col[i]) ? 1 : -1;
      });
      sameBiplot(s.biplot, ref.biplot, signs, 1e-9, what + ' biplot');
    }
  }
});

test('a partial RDA: the conditions removed first, R² adjusted as vegan does', () => {
  const f = fitModel(initPCA(hellinger(table())), vars(['N', 'P']), vars(['Al']));
  const ref = fx.prda;
  close(f.partial.tot, ref.ptot[0], 1e-9, 'conditioned inertia');
  sameList(f.constrained.eig, ref.ceig, 1e-9, 'constrained');
  sameList(f.residual.eig, ref.reig, 1e-9, 'residual');
  close(rSquared(f).r2, ref.r2[0], 1e-9, 'R²');
  close(rSquared(f).adj, ref.adj[0], 1e-9, 'adjusted R²');
});

test('an aliased variable is left out of the basis and named', () => {
  const v = vars(['N', 'P']);
  const sum = Float64Array.from(v.cols[0], (x, i) => x + 2 * v.cols[1][i]);
  const f = fitModel(initPCA(hellinger(table())), { names: ['N', 'P', 'N+2P'], cols: [...v.cols, sum] });
  assert.deepEqual(f.constrained.kept, ['N', 'P']);
  assert.deepEqual(f.constrained.aliased, ['N+2P']);
  assert.equal(f.constrained.qrank, 2);
});

// The fixture's permutations (R's, 0-based) as a permutation matrix.
const rPerms = () => {
  const count = fx.perm.length;
  const data = new Int32Array(count * n);
  fx.perm.forEach((row, r) => row.forEach((v, i) => { data[r * n + i] = v; }));
  return { n, count, data, row: (r) => data.subarray(r * n, r * n + n) };
};

test('permutation tests of the model and of each term: vegan\'s F, and its p from the same permutations', () => {
  for (const c of cases) {
    const ref = fx[c.name];
    const f = c.fit();
    const t = permutationTests(f, vars(X4), rPerms());
    close(t.model.F, ref.modelF[0], 1e-9, c.name + ' model F');
    assert.equal(t.model.p, ref.modelP[0], c.name + ' model p');
    t.terms.forEach((term, k) => {
      assert.equal(term.name, X4[k]);
      close(term.chi, ref.termsChi[k], 1e-9, `${c.name} ${term.name} inertia`);
      close(term.F, ref.termsF[k], 1e-9, `${c.name} ${term.name} F`);
      assert.equal(term.p, ref.termsP[k], `${c.name} ${term.name} p`);
    });
    close(t.residual.chi, ref.termsChi[X4.length], 1e-9, c.name + ' residual');
    assert.equal(t.residual.df, ref.termsDf[X4.length]);
    if (c.name === 'cca') close(ccaAdjR2(f, t), ref.adj[0], 1e-9, 'CCA adjusted R²');
  }
  const pf = fitModel(initPCA(hellinger(table())), vars(['N', 'P']), vars(['Al']));
  const pt = permutationTests(pf, vars(['N', 'P']), rPerms());
  close(pt.model.F, fx.prda.modelF[0], 1e-9, 'partial model F');
  assert.equal(pt.model.p, fx.prda.modelP[0], 'partial model p');
});

test('variance inflation factors of RDA and CCA (row-weighted) equal vif.cca', () => {
  sameList(vif(vars(X4)), fx.rda.vif, 1e-9, 'RDA VIF');
  const ca = initCA(table());
  sameList(vif(vars(X4), ca.rw), fx.cca.vif, 1e-9, 'CCA VIF');
  const v = vars(['N', 'P']);
  const twice = { names: ['N', 'P', '2N'], cols: [...v.cols, v.cols[0].map((x) => 2 * x)] };
  assert.equal(vif(twice)[2], null, 'an aliased variable has no VIF');
});

test('Mantel, Spearman\'s Mantel and the partial test equal vegan, p from the same permutations', () => {
  const sd = (names) => {
    const cols = vars(names).cols.map((c) => {
      const m = c.reduce((s, x) => s + x, 0) / n;
      const s = Math.sqrt(c.reduce((t, x) => t + (x - m) ** 2, 0) / (n - 1));
      return c.map((x) => (x - m) / s);
    });
    return (i, j) => Math.sqrt(cols.reduce((s, c) => s + (c[i] - c[j]) ** 2, 0));
  };
  const B = bray(table());
  const cases2 = [
    { ref: fx.mantel.pearson, got: mantel(n, B, sd(X4), rPerms()) },
    { ref: fx.mantel.spearman, got: mantel(n, B, sd(X4), rPerms(), { method: 'spearman' }) },
    { ref: fx.mantel.partial, got: mantel(n, B, sd(X4), rPerms(), { z: sd(['pH']) }) },
  ];
  for (const { ref, got } of cases2) {
    close(got.statistic, ref[0], 1e-9, 'Mantel r');
    assert.equal(got.p, ref[1]);
  }
});

test('variance partitioning between two and three sets equals varpart', () => {
  const init = initPCA(hellinger(table()));
  const two = varpart(init, [vars(['N', 'P', 'K']), vars(['Al', 'Fe'])]);
  sameList(Object.values(two.fractions), fx.varpart2, 1e-9, 'two sets');
  const three = varpart(init, [vars(['N', 'P']), vars(['K', 'Ca']), vars(['Al', 'Fe'])]);
  sameList(Object.values(three.fractions), fx.varpart3, 1e-9, 'three sets');
});

test('forward selection by adjusted R² chooses vegan\'s variables in its order', () => {
  const init = initPCA(hellinger(table()));
  const sel = forwardSelect(init, vars(fx.vars), permutationMatrix(n, 499, 1));
  assert.deepEqual(sel.chosen.map((c) => c.name), fx.r2step);
});

test('the test of each constrained axis in turn equals vegan\'s forward tests for axes', () => {
  for (const c of cases) {
    const ref = fx[c.name];
    if (!ref.axisF) continue;
    const init = c.name === 'rda' ? initPCA(hellinger(table())) : c.name === 'cca' ? initCA(table()) : initDB(n, bray(table()));
    const f = fitModel(init, vars(X4));
    const axes = axisTests(init, f, vars(X4), null, rPerms());
    assert.equal(axes.length, ref.axisF.length);
    axes.forEach((a, k) => {
      close(a.F, ref.axisF[k], 1e-9, `${c.name} axis ${k + 1} F`);
      assert.equal(a.p, ref.axisP[k], `${c.name} axis ${k + 1} p`);
    });
  }
});

test('factors as constraints (mite): vegan\'s eigenvalues, R², terms with their degrees of freedom, and forward selection', () => {
  const m = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'constrained-mite.json'), 'utf8'));
  const pm = m.Y.length;
  const Y = matrix(m.n, pm);
  m.Y.forEach((col, j) => col.forEach((v, i) => { Y.a[i * pm + j] = v; }));
  const init = initPCA(hellinger(Y));
  const term = (name) => (typeof m[name][0] === 'string' ? { name, levels: m[name] } : { name, values: m[name] });
  const X = explanatory(['SubsDens', 'WatrCont', 'Substrate', 'Topo'].map(term));
  const f = fitModel(init, X);
  sameList(f.constrained.eig, m.ceig, 1e-9, 'constrained');
  sameList(f.residual.eig, m.reig, 1e-9, 'residual');
  close(rSquared(f).r2, m.r2[0], 1e-9, 'R²');
  close(rSquared(f).adj, m.adj[0], 1e-9, 'adjusted R²');
  const count = m.perm.length;
  const data = new Int32Array(count * m.n);
  m.perm.forEach((row, r) => row.forEach((v, i) => { data[r * m.n + i] = v; }));
  const t = permutationTests(f, X, { n: m.n, count, data, row: (r) => data.subarray(r * m.n, r * m.n + m.n) });
  assert.deepEqual(t.terms.map((x) => x.name), ['SubsDens', 'WatrCont', 'Substrate', 'Topo']);
  assert.deepEqual([...t.terms.map((x) => x.df), t.residual.df], m.termsDf);
  t.terms.forEach((x, k) => {
    close(x.F, m.termsF[k], 1e-9, x.name + ' F');
    assert.equal(x.p, m.termsP[k], x.name + ' p');
  });
  const all = ['SubsDens', 'WatrCont', 'Substrate', 'Shrub', 'Topo'].map((name) => explanatory([term(name)]));
  const sel = forwardSelect(init, { names: all.map((x) => x.termNames[0]), sets: all }, permutationMatrix(m.n, 499, 1));
  assert.deepEqual(sel.chosen.map((c) => c.name), m.r2step);
});

test('the distance between sites on the Earth, and the Mantel tests against it as the tab runs them', () => {
  const half = geoDistance(Float64Array.of(0, 1, 0, 90), Float64Array.of(0, 0, 180, 0));
  const R = EARTH_KM;
  const known = [
    [0, 1, (R * Math.PI) / 180, 'a degree of latitude'],
    [0, 2, R * Math.PI, 'antipodes'],
    [0, 3, (R * Math.PI) / 2, 'equator to pole'],
  ];
  for (const [i, j, d, what] of known) close(half[i * 4 + j], d, 1e-9, what);
  const m = fx.mantel;
  const G = geoDistance(Float64Array.from(m.lat), Float64Array.from(m.lon));
  for (let j = 0, k = 0; j < n; j++) for (let i = j + 1; i < n; i++) close(G[i * n + j], m.geoDist[k++], 1e-9, `distance ${i},${j}`);
  const Y = table();
  const input = (against) => ({
    method: 'rda', index: 'bc', n, p, Y: Y.a.slice(), terms: X4.map((k) => ({ name: k, values: Float64Array.from(fx.X[fx.vars.indexOf(k)]) })),
    count: 99, seed: 1, mantel: 'pearson', against, lat: Float64Array.from(m.lat), lon: Float64Array.from(m.lon),
  });
  const refs = { env: m.pearson, geo: m.geo, partial: m.partialGeo };
  for (const [against, ref] of Object.entries(refs)) {
    const out = constrainedJob(input(against)).mantel;
    assert.equal(out.against, against);
    close(out.r, ref[0], 1e-9, `Mantel r against ${against}`);
  }
  // With R's permutations, the statistic's p as vegan gives it.
  const got = mantel(n, bray(Y), (i, j) => G[i * n + j], rPerms());
  assert.equal(got.p, m.geo[1]);
  const partial = mantel(n, bray(Y), (i, j) => {
    const a = vars(X4).cols.map((c) => { const mu = c.reduce((s, x) => s + x, 0) / n; const sd = Math.sqrt(c.reduce((t, x) => t + (x - mu) ** 2, 0) / (n - 1)); return (c[i] - mu) / sd - (c[j] - mu) / sd; });
    return Math.hypot(...a);
  }, rPerms(), { z: (i, j) => G[i * n + j] });
  close(partial.statistic, m.partialGeo[0], 1e-9, 'partial Mantel r');
  assert.equal(partial.p, m.partialGeo[1]);
});

test('the analysis input: sites without a value, a level or taxa left out; a factor enters as one term', () => {
  const site = (id) => ({ id, code: id.toUpperCase() });
  const rows = [
    { s: site('a'), 'fq:ph': 7 }, { s: site('b'), 'fq:ph': 7.4 }, { s: site('c'), 'fq:ph': null },
    { s: site('d'), 'fq:ph': 8 }, { s: site('e'), 'fq:ph': 6.5 }, { s: site('f'), 'fq:ph': 7.1 },
  ];
  const vec = { a: [1, 0, 2], b: [0, 0, 3], c: [1, 1, 1], d: [0, 0, 0], e: [2, 0, 1], f: [4, 0, 0] };
  const levels = { a: 'arriba', b: 'abajo', d: 'abajo', e: 'arriba', f: '' };
  const factor = { name: 'Tramo', levelOf: (id) => levels[id] ?? null };
  const inp = analysisInput(rows, (s) => vec[s.id], [{ k: 'fq:ph', label: 'pH', sym: 'pH' }], factor);
  assert.deepEqual(inp.sites.map((s) => s.id), ['a', 'b', 'e']);
  assert.equal(inp.missing, 2, 'c without pH, f without a level');
  assert.equal(inp.empty, 1, 'd without taxa');
  assert.deepEqual(inp.taxa, [0, 2], 'the second taxon is absent from the sites kept');
  assert.deepEqual(Array.from(inp.Y), [1, 2, 0, 3, 2, 1]);
  assert.deepEqual(inp.terms.map((t) => t.name), ['pH', 'Tramo']);
  assert.deepEqual(inp.terms[1].levels, ['arriba', 'abajo', 'arriba']);
  assert.match(cannotRun(inp, [{ k: 'fq:ph' }]), /Con 2 grados de libertad/);
  const X = explanatory(inp.terms);
  assert.deepEqual(X.names, ['pH', 'Tramo: abajo']);
  assert.deepEqual(X.terms, [0, 1]);
});

test('the workbook\'s "Parámetros y versión" records the constrained analysis\'s settings as the tab holds them', async () => {
  const G = CONFIGS.zooplancton;
  const store = new Map();
  const had = Object.getOwnPropertyDescriptor(globalThis, 'window');
  globalThis.window = { ...(globalThis.window || {}), sessionStorage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) } };
  const sheetOf = async () => {
    const app = createApp(G, pageFeatures(G), { lang: 'es', jobs: { modules: JOBS } });
    const zip = readZip((await exportOf(app)).bytes);
    const names = [...text(zip.entries.find((e) => e.name === 'xl/workbook.xml')).matchAll(/<sheet name="([^"]+)"/g)].map((m) => m[1]);
    return text(zip.entries.find((e) => e.name === `xl/worksheets/sheet${names.indexOf('Parámetros y versión') + 1}.xml`));
  };
  // The value in column B of the row whose column A holds the label.
  const row = (xml, label) => {
    const m = xml.match(new RegExp(`<t[^>]*>${label}</t></is></c><c r="B\\d+"[^>]*>(?:<v>([^<]*)</v>|<is><t[^>]*>([^<]*)</t>)`));
    return m ? (m[1] ?? m[2]) : null;
  };
  try {
    const first = await sheetOf();
    assert.deepEqual(['método', 'permutaciones', 'semilla'].map((k) => row(first, `Ordenación restringida: ${k}`)), ['RDA (Hellinger)', '999', '1']);
    // The settings a window keeps are the ones recorded.
    store.set(`${G.key}-restr`, JSON.stringify({ method: 'cca', count: 499, seed: 7, mantel: 'spearman' }));
    const later = await sheetOf();
    assert.deepEqual(['método', 'permutaciones', 'semilla'].map((k) => row(later, `Ordenación restringida: ${k}`)), ['CCA', '499', '7']);
    assert.match(row(later, 'Prueba de Mantel'), /^Spearman · frente a: Variables ambientales$/);
  } finally {
    if (had) Object.defineProperty(globalThis, 'window', had);
    else delete globalThis.window;
  }
});
