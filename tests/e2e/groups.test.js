// Site groups end to end: vegan's dune pasted into the sheet with a row
// "Grupo: Management" under the site codes; the factor kept in the data,
// the tab "Grupos de sitios" with vegan's numbers (R was given the same
// permutations, tests/fixtures/groups_vegan.R), the job's answer the same
// as the page's own run, the copies, the group colours of the dendrogram
// and the biplot, and the workbook sheet read back by openpyxl.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { withWorkbench, closeBrowser, waitFor, paste, cell, savedState, newestToast } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';
import { GROUP_COLORS } from '../../workbench/charts/palette.js';

after(closeBrowser);

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const R = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'groups-vegan.json'), 'utf8')).dune.management;
const DUNE = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'dune-beta.json'), 'utf8'));

const codes = DUNE.sites.map((s) => `D${s}`);
const levels = R.group.map((g) => R.levels[g]);
const TEXT = [
  ['Taxón', ...codes],
  ['Grupo: Management', ...levels],
  ...DUNE.species.map((name, j) => [name, ...DUNE.table.map((row) => (row[j] ? String(row[j]) : ''))]),
].map((l) => l.join('\t')).join('\n');

const es = (v, d) => v.toFixed(d).replace('.', ',');
const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());
const toastSays = (page, re) => waitFor(async () => re.test(await page.textContent('#toastMsg')), { what: String(re) });

test('dune with a Management row: factor, tests as vegan, copies, colours and the workbook', { timeout: 300000 }, async (t) => {
  await withWorkbench({ id: 'zooplancton', pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } }, async (page, home) => {
    await paste(page, cell(0, 0), TEXT);
    assert.match(await newestToast(page), /factor de sitios «Management»: 4 niveles/);
    // The row of levels under the site codes, the taxa below it.
    assert.equal(await page.textContent('#sheet tr.factor-row th'), 'Grupo: Management');
    // The sheet draws the columns near the view: each drawn level under its site.
    const drawn = await page.$$eval('#sheet tr.factor-row input.fc', (els) => els.map((e) => [Number(e.dataset.c), e.value]));
    assert.ok(drawn.length >= 10);
    for (const [c, v] of drawn) assert.equal(v, levels[c - 1], `level of column ${c}`);
    assert.equal(await page.inputValue(cell(1, 0)), DUNE.species[0]);
    const saved = await savedState(home, 'zooplancton', (s) => Array.isArray(s.factores), 'the factor saved');
    assert.deepEqual(saved.factores, [{ k: 'f1', nombre: 'Management' }]);
    assert.deepEqual(saved.sites.map((s) => s.grupos.f1), levels);

    // A level typed in the sheet is a step of the history; undo brings it back.
    await page.fill('#sheet tr.factor-row input.fc[data-c="1"]', 'XX');
    await page.press('#sheet tr.factor-row input.fc[data-c="1"]', 'Enter');
    await savedState(home, 'zooplancton', (s) => s.sites[0].grupos.f1 === 'XX', 'the typed level');
    await page.click('#tab-datos');
    await page.keyboard.press('Control+z');
    await savedState(home, 'zooplancton', (s) => s.sites[0].grupos.f1 === levels[0], 'the level undone');

    // The tab: vegan's statistics and p-values from seed 1, 999 permutations.
    await page.click('#tab-grupos');
    await page.waitForSelector('#grp-permanova table', { timeout: 60000 });
    const first = await page.$$eval('#grp-permanova tbody tr:first-child td', (tds) => tds.map((x) => x.textContent));
    assert.deepEqual(first, ['Management', '3', es(R.adonis.f.SS, 4), es(R.adonis.f.R2, 4), es(R.adonis.f.F, 4), es(R.adonis.f.p, 3)]);
    assert.equal(await page.textContent('#grp-anosim .grp-stat'), `R = ${es(R.anosim.R, 4)} · p = ${es(R.anosim.p, 3)}`);
    assert.match(await page.textContent('#grp-permdisp .grp-stat'), new RegExp(`F = ${es(R.betadisper.F, 4)} .* p = ${es(R.betadisper.p, 3)}`));
    const holm = await page.$$eval('#grp-pairwise tbody tr', (trs) => trs.map((tr) => tr.lastElementChild.textContent));
    assert.deepEqual(holm, R.pairwise.map((x) => es(x.pHolm, 3)));
    assert.equal(await page.$$eval('.grp-pair', (x) => x.length), 6, 'SIMPER for every pair of levels');
    assert.ok(await page.$('.grp-caution'), 'the caution beside SIMPER');
    assert.equal(await page.$$eval('#grp-indval tbody tr', (x) => x.length), DUNE.species.length);
    assert.match(await page.textContent('#grpPerms'), /999 permutaciones con la semilla 1/);
    // The worker's answer is the page's own run of the same job.
    const same = await page.evaluate(async () => {
      const shown = window.aquor.groups.result().out;
      const here = await window.aquor.groups.runHere();
      return JSON.stringify(shown) === JSON.stringify(here);
    });
    assert.ok(same, 'job answer equals the in-page run');

    // Copies: a table for a spreadsheet, and the permutations R reads.
    await page.click('[data-copy="permanova"]');
    await toastSays(page, /copiada/);
    const copied = (await clipboard(page)).split('\n');
    assert.equal(copied[0], 'Término\tgl\tSC\tR²\tF\tp');
    assert.equal(copied[1].split('\t')[4], es(R.adonis.f.F, 4));
    await page.click('#grpCopyPerm');
    await toastSays(page, /Permutaciones copiadas/);
    const perms = (await clipboard(page)).split('\n');
    assert.equal(perms.length, 999);
    assert.equal(perms[0], R.perm.first.join('\t'));

    // Another seed draws other permutations: the p changes with it.
    await page.fill('#grpSeed', '2');
    await page.dispatchEvent('#grpSeed', 'change');
    await page.waitForFunction(() => /semilla 2/.test(document.querySelector('#grpPerms').textContent) && document.querySelector('#grp-permanova table'));

    // Colours by group: the dendrogram's leaves and the biplot's sites.
    await page.click('#tab-beta');
    await page.waitForSelector('#betaDendro svg');
    await page.selectOption('#betaGroups', 'f1');
    await page.waitForSelector('#betaDendro .g-mk');
    const leaf = await page.$$eval('#betaDendro .g-mk:not(.g-legend .g-mk)', (m) => m.map((x) => x.getAttribute('fill')));
    assert.equal(leaf.length, 20);
    assert.deepEqual([...new Set(leaf)].sort(), GROUP_COLORS.slice(0, 4).sort());
    assert.match(await page.textContent('#betaDendro .g-legend'), /Management:.*SF.*BF.*HF.*NM/);
    await page.click('#tab-pca');
    await page.waitForSelector('#pcaGroups');
    await page.selectOption('#pcaGroups', 'f1');
    await page.waitForSelector('#pcaBiplot .g-mk');
    assert.ok((await page.$$eval('#pcaBiplot .g-mk', (m) => m.length)) > 0);

    // The workbook: sheet 1 with the row of levels, and "Grupos de sitios".
    await page.click('#tab-grupos');
    await page.fill('#grpSeed', '1');
    await page.dispatchEvent('#grpSeed', 'change');
    await page.waitForFunction(() => /semilla 1/.test(document.querySelector('#grpPerms').textContent) && document.querySelector('#grp-permanova table'));
    await page.click('#exportBtn');
    const done = await waitFor(async () => {
      const m = await page.textContent('#toastMsg');
      return /^Excel guardado: /.test(m) && m;
    }, { timeout: 240000, what: 'the stored workbook' });
    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(path.join(home.groupDir('zooplancton'), done.replace('Excel guardado: ', ''))));
    assert.ok(wb.sheets.some((s) => s.title === 'Grupos de sitios'));
    const s1 = wb.sheets[0].cells;
    const rowOf = (cells, text) => Object.entries(cells).find(([, c]) => c.value === text)?.[0];
    const at = rowOf(s1, 'Grupo: Management');
    assert.ok(at, 'sheet 1 has the row of levels');
    const r1 = at.replace(/^[A-Z]+/, '');
    assert.equal(s1[`B${r1}`].value, levels[0]);
    const g = wb.sheets.find((s) => s.title === 'Grupos de sitios').cells;
    const cellOf = (text) => rowOf(g, text);
    const seedRow = cellOf('Semilla').slice(1);
    assert.equal(g[`B${seedRow}`].value, 1);
    assert.equal(g[`B${cellOf('Permutaciones').slice(1)}`].value, 999);
    const permRow = Number(cellOf('Management').slice(1));
    assert.ok(Math.abs(g[`E${permRow}`].value - R.adonis.f.F) < 1e-12, 'F in the workbook');
    assert.equal(g[`F${permRow}`].value, R.adonis.f.p);
  });
});

test('the load dialog reads a row of levels; a long run shows its progress and "Cancelar" stops it', { timeout: 300000 }, async () => {
  // 120 sites × 200 taxa in 3 levels, stored as an earlier run left them.
  let seed = 7;
  const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const sites = Array.from({ length: 120 }, (_, i) => ({ id: `s${i}`, code: `S${i + 1}`, name: '', grupos: { f1: ['alto', 'medio', 'bajo'][i % 3] } }));
  const species = Array.from({ length: 200 }, (_, j) => {
    const counts = {};
    for (const s of sites) if (rnd() < 0.2) counts[s.id] = 1 + Math.floor(rnd() * 50);
    return { name: `Taxón ${j + 1}`, counts };
  });
  const state = { formato: 2, unit: 'individuos', example: false, sites, species, factores: [{ k: 'f1', nombre: 'tramo' }] };
  await withWorkbench({ id: 'zooplancton', state, hash: '#grupos' }, async (page, home) => {
    await page.waitForSelector('#grp-permanova table', { timeout: 60000 });
    assert.match(await page.textContent('#grp-permanova tbody tr:first-child td'), /^tramo$/);
    await page.fill('#grpCount', '99999');
    await page.dispatchEvent('#grpCount', 'change');
    const line = '#grpJob .job-progress:not([hidden])';
    await page.waitForSelector(line, { timeout: 10000 });
    assert.match(await page.textContent(line), /^Permutando… \d+ % Cancelar$/);
    await page.click(`${line} button`);
    await page.waitForFunction(() => !document.querySelector('#grpJob .job-progress'));
    assert.match(await page.textContent('#grpOut'), /Cálculo cancelado/);
    assert.equal(await page.evaluate(() => window.aquor.groups.busy()), false);

    // The load dialog's box with a row "Factor: época": the new factor, the
    // old one's levels kept for the sites that stay.
    await page.click('#tab-datos');
    await page.click('#btnLoadFile');
    await page.fill('#loadBox', 'Taxón\tS1\tS2\tS3\nFactor: época\tseca\tlluvias\tseca\nTaxón 1\t3\t1\t4\n');
    await page.click('#loadGo');
    const saved = await savedState(home, 'zooplancton', (s) => s.sites.length === 3, 'the loaded table');
    assert.deepEqual(saved.factores, [{ k: 'f1', nombre: 'tramo' }, { k: 'f2', nombre: 'época' }]);
    assert.deepEqual(saved.sites.map((s) => [s.grupos.f1, s.grupos.f2]), [['alto', 'seca'], ['medio', 'lluvias'], ['bajo', 'seca']]);
    assert.deepEqual(await page.$$eval('#sheet tr.factor-row th', (th) => th.map((x) => x.textContent)), ['Grupo: tramo', 'Grupo: época']);
  });
});
