// The alpha tab in the browser: values in the language's format, the copy for
// a spreadsheet, and the altitude column of the macroinvertebrate workbench.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor, paste } from './harness.js';

after(closeBrowser);

// Four sites: P1 two taxa, P2 one taxon (J undefined), P3 a single individual
// (Mg and J undefined), P4 surveyed but empty (every index undefined).
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: [{ id: 'a', code: 'P1', name: 'Puente' }, { id: 'b', code: 'P2', name: '' }, { id: 'c', code: 'P3', name: '' }, { id: 'd', code: 'P4', name: '' }],
  species: [{ name: 'Baetis sp.', counts: { a: 1, b: 5, c: 1 } }, { name: 'Elmidae', counts: { a: 1 } }],
};

const withAlpha = (id, lang, body, state = STATE) =>
  withWorkbench({ id, state, lang, hash: '#alfa', pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } }, body);

const tableRows = (page) =>
  page.$$eval('#alfa-table tbody tr', (rows) =>
    rows.map((r) => [...r.children].map((c) => { const i = c.querySelector('input'); return i ? i.value : c.textContent.trim(); })));

test('values per site and pooled, in the language’s format, with a dash where undefined', async () => {
  await withAlpha('zooplancton', 'es', async (page) => {
    // Columns: site, S, N, H′, 1 − D, D, DMg, J′. Two taxa 1 and 1: H = ln 2,
    // D 0,5, Mg 1/ln 2, J 1. One taxon of 5: H 0, D 1, Mg 0. Pooled: 7 and 1.
    assert.deepEqual(await tableRows(page), [
      ['P1 Puente', '2', '2', '0,69', '0,50', '0,50', '1,44', '1,00'],
      ['P2', '1', '5', '0,00', '0,00', '1,00', '0,00', '—'],
      ['P3', '1', '1', '0,00', '0,00', '1,00', '—', '—'],
      ['P4', '0', '0', '—', '—', '—', '—', '—'],
      ['Total (γ)', '2', '8', '0,38', '0,22', '0,78', '0,48', '0,54'],
    ]);
    assert.deepEqual(await page.$$eval('.stat-v', (s) => s.map((x) => x.textContent.replace(/\s+/g, ' ').trim())),
      ['2 taxones', '8 individuos', '0,23 H′ gamma 0,38', '4 de 4']);
    // The copy: names, not symbols; S whole, every other index with four decimals.
    await page.click('#alfaCopy');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, [
      'Sitio\tNombre\tRiqueza\tAbundancia\tShannon\tSimpson\tDominancia\tMargalef\tPielou',
      'P1\tPuente\t2\t2,0000\t0,6931\t0,5000\t0,5000\t1,4427\t1,0000',
      'P2\t\t1\t5,0000\t0,0000\t0,0000\t1,0000\t0,0000\t',
      'P3\t\t1\t1,0000\t0,0000\t0,0000\t1,0000\t\t',
      'P4\t\t0\t0,0000\t\t\t\t\t',
      'Total (γ)\t\t2\t8,0000\t0,3768\t0,2188\t0,7813\t0,4809\t0,5436',
    ].join('\n'));
    assert.equal(await page.textContent('#toastMsg'), 'Tabla copiada: pégala en Excel');
    assert.equal(await page.$('.sf-in'), null, 'no altitude column outside the macroinvertebrate workbench');
    assert.equal(await page.$$eval('#alfa-charts .chart svg', (s) => s.length), 4);
  });
});

test('in English the copy and the table use the decimal point', async () => {
  await withAlpha('zooplancton', 'en', async (page) => {
    const rows = await tableRows(page);
    assert.deepEqual(rows[0], ['P1 Puente', '2', '2', '0.69', '0.50', '0.50', '1.44', '1.00']);
    await page.click('#alfaCopy');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied.split('\n')[0], 'Site\tName\tRichness\tAbundance\tShannon\tSimpson\tDominance\tMargalef\tPielou');
    assert.equal(copied.split('\n')[5], 'Total (γ)\t\t2\t8.0000\t0.3768\t0.2188\t0.7813\t0.4809\t0.5436');
  });
});

test('the altitude column stores typed and pasted values', async () => {
  await withAlpha('macro', 'es', async (page, home) => {
    const inputs = '#alfa-table input.sf-in';
    assert.equal(await page.$$eval(inputs, (i) => i.length), 4);
    await page.fill(`${inputs}[data-i="0"]`, '2.450');
    await waitFor(() => home.readState('macro').sites[0].altitud === 2450, { what: 'the typed altitude' });
    assert.equal(await page.textContent('#sf-mean'), '2.450 prom.');
    // Six values pasted into the third of four inputs fill the third and the fourth.
    await paste(page, `${inputs}[data-i="2"]`, '3100\r\n3200,5\r\n9\r\n9\r\n9\r\n9\r\n');
    assert.equal(await page.textContent('#toastMsg'), 'Se pegaron 2 valores de altitud');
    const s = await waitFor(() => { const x = home.readState('macro'); return x.sites[3].altitud === 3200.5 ? x : false; }, { what: 'the pasted altitudes' });
    assert.deepEqual(s.sites.map((x) => x.altitud), [2450, undefined, 3100, 3200.5]);
    await page.click('#toastActions button');
    await waitFor(() => home.readState('macro').sites[2].altitud === undefined, { what: 'undo' });
    await page.fill(`${inputs}[data-i="0"]`, '');
    await waitFor(() => !('altitud' in home.readState('macro').sites[0]), { what: 'the emptied altitude' });
  });
});
