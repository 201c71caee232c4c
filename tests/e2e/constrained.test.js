// The constrained ordination in the browser, on vegan's varespec with four
// of varechem's variables typed into the physico-chemical sheet: the tab
// worked off the page gives vegan's eigenvalues, R² and p (the same seed,
// the same p on every run), draws its triplot with an arrow per variable,
// copies its tables, and the workbook's sheet, read back by openpyxl, holds
// the same numbers and the settings.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { withWorkbench, closeBrowser, waitFor } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const fx = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'constrained-vegan.json'), 'utf8'));

// N, P, K and Al in the first four slots of the physico-chemical sheet.
const SLOTS = { N: 'ph', P: 'temp', K: 'cond', Al: 'od' };
function state() {
  const sites = Array.from({ length: fx.n }, (_, i) => ({ id: 's' + i, code: 'V' + (i + 1), name: '' }));
  const species = fx.taxa.map((name, j) => {
    const counts = {};
    fx.Y[j].forEach((v, i) => { if (v > 0) counts['s' + i] = v; });
    return { name, counts };
  });
  const values = {};
  sites.forEach((s, i) => {
    values[s.id] = Object.fromEntries(Object.entries(SLOTS).map(([k, slot]) => [slot, fx.X[fx.vars.indexOf(k)][i]]));
  });
  return { formato: 2, unit: 'ind_l', example: false, sites, species, fq: { values } };
}

const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));
const num = (t) => Number(String(t).replace(/\s/g, '').replace(',', '.'));

test('varespec on four soil variables: vegan\'s RDA, its tests, the triplot, the copy and the sheet', { timeout: 300000 }, async (t) => {
  await withWorkbench({ id: 'zooplancton', state: state(), hash: '#restringida' }, async (page, home) => {
    await page.waitForSelector('#restrEig');
    const eig = await page.$$eval('#restrEig tbody tr', (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent)));
    fx.rda.ceig.forEach((v, k) => {
      assert.equal(eig[k][0], 'RDA' + (k + 1));
      assert.ok(Math.abs(num(eig[k][1]) - v) < 5e-5, `${eig[k][1]} vs ${v}`);
    });
    const inertia = await page.$$eval('#restrInertia tbody tr td:first-of-type', (tds) => tds.map((td) => td.textContent));
    assert.ok(Math.abs(num(inertia[3]) - fx.rda.r2[0]) < 5e-5, 'R²');
    assert.ok(Math.abs(num(inertia[4]) - fx.rda.adj[0]) < 5e-5, 'adjusted R²');
    const tests = await page.$$eval('#restrTests tbody tr', (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent)));
    assert.equal(tests[0][0], 'Modelo');
    assert.ok(Math.abs(num(tests[0][3]) - fx.rda.modelF[0]) < 5e-4, 'model F');
    assert.ok(num(tests[0][4]) <= 0.01, 'the model is significant');
    const arrows = await page.$$eval('#restrPlot .arw-h', (els) => els.length);
    assert.equal(arrows, 4, 'an arrow per variable');
    assert.ok((await page.$$eval('#restrPlot .mk-tax', (els) => els.length)) === fx.taxa.filter((_, j) => fx.Y[j].some((v) => v > 0)).length);

    // The copy: the tables as tab-separated lines, the model's F among them.
    await page.evaluate(() => {
      window.__copied = null;
      navigator.clipboard.writeText = async (s) => { window.__copied = s; };
    });
    await page.click('#restrCopy');
    const copied = await waitFor(() => page.evaluate(() => window.__copied), { what: 'the copy' });
    assert.match(copied, /^RDA \(Hellinger\) · 24 sitios · 44 taxones/);
    assert.match(copied, /\nModelo\t4\t/);

    // The same seed gives the same p; another seed its own.
    const pOf = async () => page.$$eval('#restrTests tbody tr', (trs) => trs.map((tr) => tr.children[4].textContent).join('|'));
    const first = await pOf();
    await page.fill('#restrSeed', '7');
    await page.dispatchEvent('#restrSeed', 'change');
    await waitFor(async () => (await page.$('#restrTests')) && (await page.$eval('#restrTests', (el) => el.closest('.card').querySelector('h3').textContent)).includes('semilla 7'), { what: 'the tests with seed 7' });
    await page.fill('#restrSeed', '1');
    await page.dispatchEvent('#restrSeed', 'change');
    await waitFor(async () => (await page.$('#restrTests')) && (await page.$eval('#restrTests', (el) => el.closest('.card').querySelector('h3').textContent)).includes('semilla 1'), { what: 'the tests with seed 1' });
    assert.equal(await pOf(), first);

    await page.click('#exportBtn');
    const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 200000, what: 'the stored workbook' });
    const file = path.join(home.groupDir('zooplancton'), done.replace('Excel guardado: ', ''));
    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(file));
    const sh = wb.sheets.find((s) => s.title === 'Restringida y Mantel');
    assert.ok(sh, wb.sheets.map((s) => s.title).join(', '));
    const cells = Object.values(sh.cells);
    const where = (label) => {
      const keys = Object.keys(sh.cells).filter((k) => sh.cells[k].value === label);
      return keys.map((k) => {
        const [, col, row] = k.match(/^([A-Z]+)(\d+)$/);
        return { col, row: Number(row) };
      });
    };
    const seedAt = where('Semilla')[0];
    assert.equal(sh.cells[`B${seedAt.row}`].value, 1);
    assert.equal(sh.cells[`B${where('Permutaciones')[0].row}`].value, 999);
    const rda1 = where('RDA1')[0];
    assert.ok(Math.abs(sh.cells[`B${rda1.row}`].value - fx.rda.ceig[0]) < 1e-12, 'RDA1 written as its full value');
    assert.ok(cells.some((c) => c.value === 'Modelo'));
    assert.ok(sh.images.length >= 2, 'the triplot and the distance-decay plot');
  });
});
