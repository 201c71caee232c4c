// The ordination tab in the browser on vegan's varespec, with varechem's pH
// pasted as the physico-chemical variable (the sheet keeps pH, temperature,
// conductivity, OD and TDS; varechem's other columns are dropped by the
// paste): the principal coordinates equal to R's, the arrows drawn as the
// table of fitted variables says, the NMDS as a job with its "Cancelar",
// and the workbook's sheet read back by openpyxl.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { withWorkbench, closeBrowser, waitFor, paste, cell, savedState as saved } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const F = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'ordination-vegan.json'), 'utf8')).varespec;

const comma = (v) => String(v).replace('.', ',');
const CODES = F.x.map((_, i) => `V${i + 1}`);
const TAXA = F.x[0].map((_, j) => `Taxon ${j + 1}`);
const TABLE = [
  ['Taxón', ...CODES].join('\t'),
  ...TAXA.map((name, j) => [name, ...F.x.map((row) => (row[j] > 0 ? comma(row[j]) : ''))].join('\t')),
].join('\n') + '\n';
const CHEM = [['Sitio', 'pH'].join('\t'), ...CODES.map((c, i) => [c, comma(F.env.pH[i])].join('\t'))].join('\n');

const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));
const num = (t) => Number(String(t).replace(/\./g, '').replace(',', '.'));

// Pastes both tables and opens the ordination tab.
async function prepare(page, home) {
  await paste(page, cell(0, 0), TABLE);
  await saved(home, 'zooplancton', (s) => s.species.length === TAXA.length && s.sites.length === CODES.length, 'the pasted table');
  await page.click('#tab-alfa');
  // The card lies below the alpha table: drawn when it comes near.
  await page.waitForSelector('#alfaSlot', { state: 'attached' });
  await page.$eval('#alfaSlot', (e) => e.scrollIntoView());
  await page.waitForSelector('#fq-grid');
  await paste(page, '#fq-grid input.fq-corner', CHEM);
  await saved(home, 'zooplancton', (s) => s.fq && Object.keys(s.fq.values).length === CODES.length, 'the pasted pH');
  await page.click('#tab-ord');
  await page.waitForSelector('#ordPlot svg');
}

const arrows = (page) => page.$$eval('#ordPlot path.arw-h', (l) => l.length);
const fitted = (page) => page.$$eval('#ordFit tbody tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent.trim())));

test('varespec and its pH: PCoA as R has it, arrows as fitted, the NMDS as a job that can be cancelled, the sheet', { timeout: 600000 }, async (t) => {
  await withWorkbench({ id: 'zooplancton' }, async (page, home) => {
    await prepare(page, home);
    // The Bray-Curtis PCoA: R's first eigenvalue, share and sign of the note.
    const eig = await page.$$eval('#ordEig tbody tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent.trim())));
    assert.equal(eig[0][0], 'PCoA 1');
    assert.equal(num(eig[0][1]), Number(F.pcoa.bc.eig[0].toFixed(4)));
    const axisTitle = await page.$$eval('#ordPlot text.t-ax', (l) => l.map((x) => x.textContent));
    assert.match(axisTitle[0], /^PCoA 1 · \d+,\d %$/);
    assert.match(await page.textContent('#ordNote'), /autovalores negativos/);

    // The fitted pH once its permutations are in: its r² as envfit's; the
    // arrows drawn are the significant ones, then all.
    await waitFor(async () => (await fitted(page)).length === 1 && !(await fitted(page))[0][4].includes('…'), { what: 'the permutations', timeout: 60000 });
    const [row] = await fitted(page);
    assert.equal(row[0], 'pH');
    assert.equal(num(row[3]), Number(F.envfit.pcoa.pH.r2[0].toFixed(3)));
    const significant = num(row[4]) < 0.05 ? 1 : 0;
    assert.equal(await arrows(page), significant);
    await page.check('#ordAll');
    await waitFor(async () => (await arrows(page)) === 1, { what: 'every arrow' });
    const label = await page.$$eval('#ordPlot text.t-var', (l) => l.map((x) => x.textContent));
    assert.deepEqual(label, ['pH']);
    // The taxa: a faint mark each, the five most abundant named where there is room.
    assert.equal(await page.$$eval('#ordPlot path.tx-mk', (l) => l.length) > 30, true);
    await page.selectOption('#ordTx', '5');
    await waitFor(async () => (await page.$$eval('#ordPlot text.t-tx', (l) => l.length)) > 0, { what: 'taxon names' });
    const names = await page.$$eval('#ordPlot text.t-tx', (l) => l.map((x) => x.textContent));
    assert.ok(names.length <= 5 && names.every((x) => TAXA.includes(x)), names.join());
    // One scale on both axes: the chart's grid steps are as wide as tall.
    const steps = await page.evaluate(() => {
      const xs = [...document.querySelectorAll('#ordPlot .g-grid line')].map((l) => [Number(l.getAttribute('x1')), Number(l.getAttribute('x2')), Number(l.getAttribute('y1')), Number(l.getAttribute('y2'))]);
      const v = xs.filter((l) => l[0] === l[1]).map((l) => l[0]).sort((a, b) => a - b);
      const h = xs.filter((l) => l[2] === l[3]).map((l) => l[2]).sort((a, b) => a - b);
      return [v[1] - v[0], h[1] - h[0]];
    });
    assert.ok(Math.abs(steps[0] - steps[1]) < 0.25, `grid ${steps}`);

    // The NMDS with many starts runs as a job: its line with "Cancelar".
    await page.click('[data-ord-m="nmds"]');
    // In three dimensions, so that a thousand starts outlast the click on an
    // idle machine too.
    await page.selectOption('#ordK', '3');
    await page.fill('#ordStarts', '1000');
    await page.press('#ordStarts', 'Tab');
    await page.waitForSelector('#ordJob .job-progress:not([hidden])', { timeout: 30000 });
    assert.match(await page.textContent('#ordJob .job-progress'), /Calculando el NMDS… \d+ %/);
    await page.$eval('#ordJob .job-progress button', (b) => b.click());
    await waitFor(async () => /Cálculo cancelado\./.test(await page.textContent('#ordSub')), { what: 'the cancel' });

    // Twenty starts, the stored default, come to metaMDS's stress.
    await page.selectOption('#ordK', '2');
    await page.fill('#ordStarts', '20');
    await page.press('#ordStarts', 'Tab');
    await saved(home, 'zooplancton', (s) => s.ord && s.ord.inicios === 20, 'the starts kept');
    await page.waitForSelector('#ordStress', { timeout: 120000 });
    const stress = await page.evaluate(() => window.aquor.ordination.result().res.stress);
    assert.ok(stress <= F.nmds[2].metaStress[0] + 1e-4, `stress ${stress}`);
    assert.equal(await page.$$eval('#ordShepard svg', (l) => l.length), 1);
    assert.match(await page.textContent('#ordNote'), /Sin transformar los datos\./);

    await page.click('#exportBtn');
    const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 300000, what: 'the stored workbook' });
    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(path.join(home.groupDir('zooplancton'), done.replace('Excel guardado: ', ''))));
    assert.deepEqual(wb.warnings, []);
    const sh = wb.sheets.find((x) => x.title === 'Ordenación');
    assert.ok(sh, wb.sheets.map((x) => x.title).join(', '));
    const cells = Object.fromEntries(Object.entries(sh.cells).map(([k, c]) => [k, c.value]));
    const find = (text, from = 1) => {
      for (let r = from; r < 3000; r++) if (cells[`A${r}`] === text) return r;
      return -1;
    };
    const bc = find('PCoA · Bray-Curtis');
    const e1 = find('PCoA 1', bc);
    assert.ok(Math.abs(cells[`B${e1}`] - F.pcoa.bc.eig[0]) < 1e-9);
    assert.ok(Math.abs(cells[`D${find('pH', e1)}`] - F.envfit.pcoa.pH.r2[0]) < 1e-9);
    const nm = find('Ajustes del NMDS');
    assert.ok(cells[`B${find('Estrés 1', nm)}`] <= F.nmds[2].metaStress[0] + 1e-4);
    assert.equal(cells[`B${find('Inicios', nm)}`], 20);
    // The chart on the tab (the NMDS) and its Shepard diagram.
    assert.equal(sh.images.length, 2);
  });
});
