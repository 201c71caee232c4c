// The tab "Rarefacción y riqueza" on the real program: vegan's BCI pasted
// into the sheet, the tab drawn with its curves, tables and bootstrap
// bands; the values as vegan gives them (tests/fixtures/rarefaction_vegan.R);
// the jobs' answers from the workers equal to the same modules run on the
// page; "Cancelar" of a long bootstrap; the workbook's sheet read back by
// openpyxl with the same values and its settings; a density workbench
// shows the refusal and only what densities allow.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { withWorkbench, closeBrowser, waitFor, paste, cell, savedState } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const REF = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'rarefaction-vegan.json'), 'utf8'));
const BCI = REF.tables.BCI;
const codes = BCI.sites.map((s) => `B${s}`);
// The table as a person pastes it: taxa in rows, the 50 plots in columns.
const BCI_TEXT =
  ['Taxón', ...codes].join('\t') + '\n' +
  BCI.table[0].map((_, j) => [`Taxon ${j + 1}`, ...BCI.table.map((row) => row[j])].join('\t')).join('\n') + '\n';

const near = (got, want, what, tol = 1e-9) => assert.ok(Math.abs(got - want) <= tol * Math.max(1, Math.abs(want)), `${what}: ${got} vs ${want}`);
const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));

async function pasteBci(page, home) {
  await paste(page, cell(0, 0), BCI_TEXT);
  await savedState(home, 'zooplancton', (s) => s.species.length === 225 && s.sites.length === 50, 'the pasted table');
  await page.click('#tab-rare');
  await page.waitForSelector('#rareChart svg');
  await page.waitForSelector('#rareAccum', { timeout: 60000 });
  await page.waitForFunction(() => /Bandas del 95/.test(document.querySelector('#rareBootNote')?.textContent || ''), null, { timeout: 60000 });
}

test('BCI pasted: the tab as vegan, the jobs as on the page, the workbook read back', { timeout: 600000 }, async (t) => {
  await withWorkbench({ id: 'zooplancton', pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } }, async (page, home) => {
    await pasteBci(page, home);
    const shown = await page.evaluate(() => {
      const api = window.aquor.rarefaction;
      const m = api.compute().model;
      const rows = [...document.querySelectorAll('#rareTable tbody tr')].map((tr) => [...tr.children].map((c) => c.textContent.trim()));
      return {
        n: m.n, rarefied: m.rarefied.map((r) => r.S), est: m.est, pool: api.pool(), rows,
        labels: [...document.querySelectorAll('#rareChart text.t-pt')].map((x) => x.textContent),
        mark: [...document.querySelectorAll('#rareChart text')].some((x) => x.textContent === `n = ${m.n}`),
        hut: [...document.querySelectorAll('#rareHut td')].map((td) => td.textContent),
      };
    });
    assert.equal(shown.n, BCI.rarefy.minN);
    shown.rarefied.forEach((v, i) => near(v, BCI.rarefy.atMin[i], `E[S] of ${codes[i]}`));
    // The table shows them with two decimals in the page's locale.
    assert.equal(shown.rows[0][0].replace(/\s+/g, ''), codes[0]);
    assert.equal(shown.rows[0][3], BCI.rarefy.atMin[0].toLocaleString('es-AR', { minimumFractionDigits: 2, maximumFractionDigits: 2 }));
    shown.est.forEach((e, i) => {
      near(e.chao1, BCI.estimateR['S.chao1'][i], `Chao1 ${i}`);
      near(e.ace, BCI.estimateR['S.ACE'][i], `ACE ${i}`);
    });
    near(shown.pool.pool.chao, BCI.specpool.chao, 'Chao2');
    near(shown.pool.pool.bootSe, BCI.specpool['boot.se'], 'bootstrap s.e.');
    shown.pool.exact.sd.forEach((v, k) => near(v, BCI.specaccum.exact.sd[k], `specaccum sd ${k}`));
    assert.ok(shown.labels.length > 0 && shown.labels.every((l) => codes.includes(l)), 'site labels at the curve ends');
    assert.ok(shown.mark, 'the common n marked');
    assert.equal(shown.hut.length, 7);

    // The workers' answers are the page's own, to the last bit.
    const same = await page.evaluate(async () => {
      const api = window.aquor.rarefaction;
      const a = await api.bootRows(3);
      const b = await api.bootRows(3, { here: true });
      const p = await api.poolRows();
      const q = await api.poolRows({ here: true });
      const bands = api.boot();
      const again = await api.bootRows(0);
      return {
        boot: a.length > 0 && a.every((x, i) => Object.is(x, b[i])) && a.length === b.length,
        pool: JSON.stringify(p) === JSON.stringify(q),
        shownRows: bands.rows.length === again.length && Array.from(bands.rows).every((x, i) => Object.is(x, again[i])),
      };
    });
    assert.deepEqual(same, { boot: true, pool: true, shownRows: true });

    // The copy of the rarefied table.
    await page.click('#rareCurvesCard [data-copy="rare"]');
    await waitFor(async () => /Tabla copiada/.test(await toastText(page)), { what: 'the copy toast' });
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    const lines = copied.split('\n');
    assert.equal(lines[0].split('\t')[0], 'Sitio');
    assert.equal(lines[1].split('\t')[0], codes[0]);
    assert.equal(lines.length, 51);

    // The workbook's sheet.
    await page.click('#exportBtn');
    const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 300000, what: 'the stored workbook' });
    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(path.join(home.groupDir('zooplancton'), done.replace('Excel guardado: ', ''))));
    assert.deepEqual(wb.warnings, []);
    const sh = wb.sheets.find((s) => s.title === 'Rarefacción y riqueza');
    assert.ok(sh, 'the sheet');
    const cells = sh.cells;
    const rowOf = (text) => {
      for (const [ref, c] of Object.entries(cells)) if (/^A\d+$/.test(ref) && c.value === text) return Number(ref.slice(1));
      return -1;
    };
    const at = (col, r) => cells[`${col}${r}`]?.value ?? null;
    assert.equal(at('C', rowOf('n común (individuos)')), BCI.rarefy.minN);
    assert.equal(at('C', rowOf('Réplicas bootstrap')), 100);
    assert.equal(at('C', rowOf('Semilla')), 1);
    const first = rowOf('Riqueza rarefactada (Hurlbert)') + 2;
    BCI.rarefy.atMin.forEach((v, i) => {
      assert.equal(at('A', first + i), codes[i]);
      near(at('E', first + i), v, `sheet E[S] ${codes[i]}`);
    });
    const chao = rowOf('Chao2 (con corrección para pocas muestras)');
    near(at('B', chao), BCI.specpool.chao, 'sheet Chao2');
    // Each site's curve: its sizes, then E[Sₙ] at each, from n = 1 to its N.
    const pts = rowOf('Puntos de las curvas de rarefacción') + 1;
    assert.deepEqual([at('A', pts), at('C', pts), at('D', pts)], [codes[0], 'Individuos (n)', 1]);
    assert.deepEqual([at('A', pts + 1), at('C', pts + 1)], [codes[0], 'E[Sₙ]']);
    near(at('D', pts + 1), 1, 'E[S₁]');
    const N0 = BCI.table[0].reduce((a, b) => a + b, 0);
    const sizes = Object.entries(cells).filter(([ref]) => new RegExp(`^(?:[D-Z]|A[A-Z])${pts}$`).test(ref)).map(([, c]) => c.value);
    assert.ok(sizes.includes(N0) && sizes.includes(BCI.rarefy.minN), 'the site\'s N and the common n among its sizes');
    assert.ok(sh.images.length >= 4, 'the charts');
  });
});

test('"Cancelar" stops a long bootstrap and leaves the curves without bands', { timeout: 300000 }, async () => {
  await withWorkbench({ id: 'zooplancton' }, async (page, home) => {
    await pasteBci(page, home);
    // The pooled plots (21457 trees): 2000 replicates take a while.
    await page.selectOption('#rareHillSite', '-1');
    await page.fill('#rareB', '2000');
    await page.dispatchEvent('#rareB', 'change');
    await page.waitForSelector('#rareBootJob .job-progress:not([hidden])', { timeout: 30000 });
    assert.match(await page.textContent('#rareBootJob .job-progress'), /Calculando las bandas bootstrap… \d+ % Cancelar/);
    await page.$eval('#rareBootJob .job-progress button', (b) => b.click());
    await page.waitForSelector('#rareBootJob .job-progress', { state: 'detached' });
    assert.doesNotMatch(await page.textContent('#rareBootNote'), /Bandas/);
    assert.equal(await page.evaluate(() => window.aquor.rarefaction.boot()), null);
    const saved = await savedState(home, 'zooplancton', (s) => s.rare && s.rare.reps === 2000, 'the replicates');
    assert.equal(saved.rare.seed, 1);
  });
});

test('a density workbench says why and offers the profiles and the observed Hill numbers only', async () => {
  const state = {
    formato: 2, unit: 'ind_l', example: false,
    sites: [{ id: 'a', code: 'ZP-1', name: '' }, { id: 'b', code: 'ZP-2', name: '' }],
    species: [{ name: 'Daphnia sp.', counts: { a: 4.5, b: 1 } }, { name: 'Brachionus calyciflorus', counts: { a: 2, b: 11 } }],
  };
  await withWorkbench({ id: 'zooplancton', state, hash: '#rarefaccion' }, async (page) => {
    await page.waitForSelector('#rareRefusal');
    assert.match(await page.textContent('#rareRefusal'), /no es un conteo de individuos/);
    const got = await page.evaluate(() => ({
      curves: !!document.querySelector('#rareChart'),
      accum: !!document.querySelector('#rareAccumCard'),
      hut: !!document.querySelector('#rareHutCard'),
      profile: !!document.querySelector('#rareProfileChart svg'),
      hillHeads: [...document.querySelectorAll('#rareHill thead th')].map((th) => th.textContent),
      hill: [...document.querySelectorAll('#rareHill tbody tr')][0].children[1].textContent,
    }));
    assert.deepEqual(got.hillHeads, ['Sitio', 'q = 0 observado', 'q = 1 observado', 'q = 2 observado']);
    assert.deepEqual([got.curves, got.accum, got.hut, got.profile], [false, false, false, true]);
    assert.equal(got.hill, '2');
  });
});
