// Site factors: rows of levels read by the recognition of a pasted table,
// kept beside the sites through new tables, read back from a stored file,
// written to sheet 1; and the whole road on a real page, from a pasted
// table to the tests on groups through the registry's points.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { CONFIGS, derive } from '../../workbench/frame/config.js';
import { createApp } from '../../workbench/frame/page.js';
import { JOBS } from '../../workbench/jobs-list.js';
import { pageFeatures } from '../../workbench/features.js';
import { makeIdGen, readStoredState } from '../../workbench/frame/state.js';
import { parseSimple, applySimple, pasteMessage, transposeTable, attrsOf } from '../../workbench/entry/table.js';
import { readFactors, factorRowName, setLevel } from '../../workbench/entry/factors.js';
import { exportOf, openpyxlRead, openpyxlMissing } from './book-helpers.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const G = CONFIGS.zooplancton;
const D = derive(G);
const view = D.initialView;
const opts = { G, D, attrs: attrsOf(G, D, view) };

function paste(text, state = { sites: [], species: [] }, newId = makeIdGen()) {
  const rec = parseSimple(text, opts);
  assert.equal(rec.error, undefined, rec.error);
  return { rec, state: applySimple(rec, state, { ...opts, view, newId }) };
}

const levelsOf = (state) => readFactors(state).map((f) => [f.name, state.sites.map((s) => f.levelOf(s.id))]);

test('the first cell names a row of levels: Grupo with its colon, Factor with or without one, any case', () => {
  const cases = [
    ['Grupo: tramo', 'tramo'], ['grupo : tramo', 'tramo'], ['FACTOR: Época', 'Época'], ['Factor - estación', 'estación'],
    ['factor época', 'época'], ['Grupo', 'Grupo'], ['Grupo:', 'Grupo'], ['Group: reach', 'reach'],
    // A taxon row of the phytoplankton sheet, its group column first.
    ['Grupo no identificado', null], ['Grupos', null], ['Grupillo', null], ['Daphnia', null], ['', null],
  ];
  for (const [cell, name] of cases) assert.equal(factorRowName(cell), name, cell);
});

test('a pasted row of levels is a factor, not a taxon; blank cells leave a site without level', () => {
  const { rec, state } = paste('Taxón\tP1\tP2\tP3\nGrupo: tramo\tarriba\t abajo \t\nDaphnia\t3\t1\t2\nfactor época\tseca\tseca\tlluvias\n');
  assert.deepEqual(rec.taxa.map((t) => t.name), ['Daphnia']);
  assert.deepEqual(levelsOf(state), [['tramo', ['arriba', 'abajo', null]], ['época', ['seca', 'seca', 'lluvias']]]);
  assert.deepEqual(state.factores, [{ k: 'f1', nombre: 'tramo' }, { k: 'f2', nombre: 'época' }]);
  assert.equal(state.sites[2].grupos.f1, undefined);
  assert.match(pasteMessage(rec, { ...opts, view }), /factor de sitios «tramo»: 2 niveles · factor de sitios «época»: 2 niveles/);
  // Levels written differently in case are one level, as first written.
  const again = paste('Taxón\tP1\tP2\nGrupo: zona\tLitoral\tlitoral \nDaphnia\t1\t1\n').state;
  assert.deepEqual(readFactors(again)[0].levels, ['Litoral']);
});

test('a new table keeps the levels of the sites it keeps; pasted levels replace; a factor no site has goes', () => {
  const newId = makeIdGen();
  const first = paste('Taxón\tP1\tP2\nGrupo: tramo\tarriba\tabajo\nDaphnia\t3\t1\n', undefined, newId).state;
  // Same codes, no row of levels: the levels stay with the sites.
  const second = paste('Taxón\tP2\tP1\tP9\nDaphnia\t1\t1\t1\n', first, newId).state;
  assert.deepEqual(levelsOf(second), [['tramo', ['abajo', 'arriba', null]]]);
  // The same factor again: its levels are the pasted ones, a blank clears.
  const third = paste('Taxón\tP1\tP2\nGRUPO: Tramo\t\tmedio\nDaphnia\t1\t1\n', second, newId).state;
  assert.deepEqual(levelsOf(third), [['tramo', [null, 'medio']]]);
  assert.equal(third.factores.length, 1, 'the same name is the same factor');
  // Other sites altogether: nothing is left of the factor.
  const fourth = paste('Taxón\tQ1\tQ2\nDaphnia\t1\t1\n', third, newId).state;
  assert.equal(fourth.factores, undefined);
  // A table transposed by its corner brings its factor as a column.
  const tr = paste('Sitio\tGrupo: tramo\tDaphnia\nP1\tarriba\t2\nP2\tabajo\t1\n').state;
  assert.deepEqual(levelsOf(tr), [['tramo', ['arriba', 'abajo']]]);
  // Transposing the sheet makes other sites: the factor goes.
  assert.equal(transposeTable(first, { ...opts, view, newId }).state.factores, undefined);
});

test('a level typed in the sheet, and the stored file read again as it was written', () => {
  const { state } = paste('Taxón\tP1\tP2\nGrupo: tramo\tarriba\tabajo\nDaphnia\t3\t1\n');
  setLevel(state.sites[1], 'f1', ' medio ');
  setLevel(state.sites[0], 'f1', '');
  assert.deepEqual(levelsOf(state), [['tramo', [null, 'medio']]]);
  assert.equal(state.sites[0].grupos, undefined, 'an emptied level removes its member');
  const back = readStoredState(JSON.stringify(state), G, makeIdGen()).state;
  assert.deepEqual(levelsOf(back), [['tramo', [null, 'medio']]]);
  // Members that are not what they should be are ignored, never a failure.
  const odd = { ...state, factores: [{ k: 'f1', nombre: 'tramo' }, 'x', { k: 'f1' }], sites: [{ ...state.sites[1], grupos: 'b' }] };
  assert.deepEqual(levelsOf(odd), [['tramo', [null]]]);
});

test('sheet 1 writes the row of levels under the site codes; the workbook has no groups sheet without factors', async (t) => {
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const app = createApp(G, pageFeatures(G), { lang: 'es', jobs: { modules: JOBS } });
  app.state = paste('Taxón\tP1\tP2\nGrupo: tramo\tarriba\tabajo\nDaphnia\t3\t1\nBosmina\t\t2\n').state;
  const wb = openpyxlRead((await exportOf(app)).bytes);
  const c = wb.sheets[0].cells;
  assert.deepEqual(['A6', 'B6', 'C6', 'A7', 'B7', 'C7', 'A8'].map((k) => c[k]?.value), ['Taxón', 'P1', 'P2', 'Grupo: tramo', 'arriba', 'abajo', 'Daphnia']);
  // Richness counts the taxa only, not the row of levels.
  const sRow = Object.keys(c).find((k) => /^A\d+$/.test(k) && /^Riqueza/.test(String(c[k].value)));
  assert.equal(c[sRow.replace('A', 'B')].value, '=COUNTIF(B8:B9,">0")');
  assert.ok(wb.sheets.some((sh) => sh.title === 'Grupos de sitios'), wb.sheets.map((sh) => sh.title).join(', '));
  // The same table without its row of levels: no factor, no such sheet.
  app.state = paste('Taxón\tP1\tP2\nDaphnia\t3\t1\n').state;
  const plain = openpyxlRead((await exportOf(app)).bytes);
  assert.ok(!plain.sheets.some((sh) => sh.title.startsWith('Grupos')));
});

test('on a real page: the pasted factor reaches the tests through the registry, with vegan\'s p', async () => {
  const R = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'groups-vegan.json'), 'utf8')).dune.management;
  const dune = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'dune-beta.json'), 'utf8'));
  const codes = dune.sites.map((s) => `D${s}`);
  const levels = R.group.map((g) => R.levels[g]);
  // One more site, with records and no level: left out and counted.
  const text = [
    ['Taxón', ...codes, 'X1'],
    ['Grupo: Management', ...levels, ''],
    ...dune.species.map((name, j) => [name, ...dune.table.map((row) => (row[j] ? String(row[j]) : '')), j === 0 ? '5' : '']),
  ].map((l) => l.join('\t')).join('\n');
  const app = createApp(G, pageFeatures(G), { lang: 'es', jobs: { modules: JOBS } });
  app.state = paste(text).state;
  const factors = app.registry.siteFactors.flatMap((f) => f(app));
  assert.deepEqual(factors.map((f) => [f.name, f.levels]), [['Management', R.levels]]);
  const out = await app.groups.runHere();
  assert.equal(out.permanova.terms[0].p, R.adonis.f.p);
  assert.ok(Math.abs(out.permanova.terms[0].F - R.adonis.f.F) < 1e-9);
  assert.equal(out.anosim.p, R.anosim.p);
  assert.equal(out.betadisper.p, R.betadisper.p);
  assert.deepEqual(out.pairwise.map((x) => x.p), R.pairwise.map((x) => x.p));
  assert.equal(out.n, 20, 'the site without a level is not tested');
  // A second factor pasted beside the first: its terms after Management's,
  // with their interaction, as adonis2(d ~ Management * Use).
  const two = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'groups-vegan.json'), 'utf8')).dune;
  const lines = text.split('\n');
  lines.splice(2, 0, ['Grupo: Use', ...two.use, ''].join('\t'));
  app.state = paste(lines.join('\n'), app.state).state;
  app.groups.set({ k: 'f1', k2: 'f2', interaction: true });
  const both = await app.groups.runHere();
  assert.deepEqual(both.permanova.terms.map((t) => t.p), [two.adonisTwo.Management.p, two.adonisTwo.Use.p, two.adonisTwo['Management:Use'].p]);
  assert.ok(Math.abs(both.permanova.terms[2].F - two.adonisTwo['Management:Use'].F) < 1e-9);
  app.groups.set({ k2: '' });
  // Morisita-Horn chosen: the tests run on 1 − its similarity.
  app.groups.set({ index: 'mh', count: 99, seed: 5 });
  const mh = await app.groups.runHere();
  assert.equal(mh.count, 99);
  assert.notEqual(mh.permanova.terms[0].ss, out.permanova.terms[0].ss);
});

test('phytoplankton: the group column first, a row of levels beside taxon rows of a group', () => {
  const P = CONFIGS.fitoplancton;
  const PD = derive(P);
  const rec = parseSimple('Grupo\tTaxón\tP1\tP2\nGrupo: zona\t\tlitoral\tpelágica\nGrupo no identificado\tMicrocystis sp.\t3\t1\n', {
    G: P, D: PD, attrs: attrsOf(P, PD, PD.initialView),
  });
  assert.deepEqual(rec.taxa.map((t) => [t.name, t.attrs.grupo]), [['Microcystis sp.', 'Grupo no identificado']]);
  assert.deepEqual(rec.factors, [{ name: 'zona', levels: { 2: 'litoral', 3: 'pelágica' } }]);
});
