// Every column of a real table kept and used: vegan's varechem (14
// variables, one of them pH) pasted as the physico-chemical sheet of the
// phytobenthos workbench, varespec as its taxa table. The variables reach
// the correlations and the PCA through the sheet's registration (its site
// rows and envVars), and their r, p and PCA equal R's cor.test and
// prcomp(scale. = TRUE) (tests/fixtures/varechem_water.R).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { CONFIGS, derive } from '../../workbench/frame/config.js';
import { siteRowBase } from '../../workbench/frame/rows.js';
import { writeNumber } from '../../workbench/frame/numeric.js';
import { fqPaste, fqVars } from '../../workbench/entry/fq.js';
import { fqFeature } from '../../workbench/entry/fq-sheet.js';
import { varLists } from '../../workbench/analyses/pca.js';
import { regression, pcaCompute } from '../../workbench/stats/stats.js';

const fx = JSON.parse(fs.readFileSync(new URL('../fixtures/varechem-water.json', import.meta.url), 'utf8'));

// |got − want| ≤ tol, relative once |want| is above 1.
function near(got, want, tol, what) {
  assert.ok(Number.isFinite(got), `${what}: ${got}`);
  assert.ok(Math.abs(got - want) <= tol * Math.max(1, Math.abs(want)), `${what}: ${got} vs ${want}`);
}

// The workbench as a limnologist fills it: varespec as the taxa table, then
// varechem pasted at the sheet's corner in Spanish (decimal commas).
function filled() {
  const G = CONFIGS.fitobentos;
  const sites = fx.sites.map((code, i) => ({ id: 's' + i, code, name: '', estado: 'relevado' }));
  const species = fx.species.map((name, j) => ({
    name,
    counts: Object.fromEntries(sites.flatMap((s, i) => (fx.cover[i][j] > 0 ? [[s.id, fx.cover[i][j]]] : []))),
  }));
  const state = { sites, species, unit: G.units[0].id, formato: 2 };
  const text = [
    ['Sitio', ...fx.variables.map((v) => v.name)],
    ...fx.sites.map((code, i) => [code, ...fx.variables.map((v) => writeNumber(v.values[i], ','))]),
  ].map((l) => l.join('\t')).join('\n');
  const res = fqPaste(state, text, 0, 0, { sites, G, lang: 'es' });
  return { G, state, sites, res };
}

// The sheet's registration over that state, and the analysis rows as the
// frame builds them: each site's alpha record, then the sheet's additions.
function analysed() {
  const { G, state, sites, res } = filled();
  const ctx = { G, D: derive(G), state, lang: 'es', version: () => 1, esc: (t) => t };
  const feature = fqFeature(ctx);
  const species = state.species;
  const rows = sites.map((s) => {
    const row = siteRowBase(s, species.map((sp) => sp.counts[s.id] || 0), null);
    for (const add of feature.rowAdditions) add(row, s, ctx);
    return row;
  });
  const env = feature.envVars.flatMap((v) => (typeof v === 'function' ? v(ctx) : v));
  return { state, rows, env, res, G };
}

test('varechem pasted: all 14 variables kept, named as the header, with their values', () => {
  const { state, res, G } = filled();
  assert.equal(res.message.startsWith('Fisicoquímicos cargados: 336 valores de 14 variables'), true, res.message);
  const vars = fqVars(state, G.fq);
  const withValues = vars.filter((v) => Object.values(state.fq.values).some((m) => v.id in m));
  assert.deepEqual(withValues.map((v) => v.name).sort(), fx.variables.map((v) => v.name).sort());
  for (const v of fx.variables) {
    const id = withValues.find((x) => x.name === v.name).id;
    assert.deepEqual(fx.sites.map((_, i) => state.fq.values['s' + i][id]), v.values, v.name);
  }
  // pH is the configured one; the other thirteen are the user's own.
  assert.equal(withValues.find((v) => v.name === 'pH').id, 'ph');
  assert.equal(state.fq.vars.length, 13);
});

test('the correlation of H′, S, N and J with every variable equals cor.test', () => {
  const { rows, env } = analysed();
  const L = varLists({ unit: CONFIGS.fitobentos.units[0], env, rows });
  assert.equal(L.env.length, 14, 'every variable enters the matrix');
  const byName = new Map(L.env.map((v) => [v.sym, v]));
  const col = (k) => rows.map((r) => (typeof r[k] === 'number' && Number.isFinite(r[k]) ? r[k] : null));
  for (const c of ['H', 'S', 'N', 'J']) {
    const want = fx.community[c];
    rows.forEach((r, i) => near(r[c], want[i], 1e-12, `${c} at ${fx.sites[i]}`));
  }
  assert.equal(fx.correlations.length, 56);
  for (const want of fx.correlations) {
    const v = byName.get(want.variable);
    assert.ok(v, want.variable);
    assert.ok(L.community.some((b) => b.k === want.index), want.index);
    const reg = regression(col(v.k), col(want.index));
    assert.equal(reg.ok, true, `${want.variable} × ${want.index}`);
    assert.equal(reg.n, want.n);
    near(reg.r, want.r, 1e-9, `r ${want.variable} × ${want.index}`);
    near(reg.p, want.p, 1e-9, `p ${want.variable} × ${want.index}`);
  }
});

test('the PCA of chosen variables equals prcomp(scale. = TRUE)', () => {
  const { rows, env } = analysed();
  const L = varLists({ unit: CONFIGS.fitobentos.units[0], env, rows });
  const defs = fx.pca.variables.map((name) => L.pca.list.find((v) => v.env && v.sym === name));
  assert.ok(defs.every(Boolean), 'every chosen variable is a chip');
  const res = pcaCompute(rows, defs);
  assert.equal(res.error, undefined);
  assert.equal(res.n, fx.sites.length);
  const k = fx.pca.variables.length;
  assert.equal(res.comps.length, Math.min(k, fx.sites.length - 1));
  res.comps.forEach((c, j) => {
    near(c.lam, fx.pca.eigenvalues[j], 1e-9, `eigenvalue ${j + 1}`);
    near(c.pct, fx.pca.percentages[j], 1e-9, `percentage ${j + 1}`);
    // The sign of an axis is arbitrary: R's is turned to ours.
    const sign = Math.sign(c.loadings.reduce((a, x, i) => a + x * fx.pca.loadings[i][j], 0));
    c.loadings.forEach((x, i) => near(x, sign * fx.pca.loadings[i][j], 1e-9, `loading ${fx.pca.variables[i]} on ${j + 1}`));
    c.scores.forEach((x, i) => near(x, sign * fx.pca.scores[i][j], 1e-9, `score of ${fx.sites[i]} on ${j + 1}`));
  });
});
