// Numbers that must not change meaning with the language: fish weights and
// physico-chemical values typed or pasted in one language read the same
// after switching to another, and files that kept them as typed are
// converted once, with the file as it was kept aside.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor, paste, savedState } from './harness.js';
import { measuresNotice } from '../../workbench/fish/store.js';
import { fqNumbersNotice } from '../../workbench/entry/fq.js';

after(closeBrowser);

const ready = (page) => page.waitForFunction(() => window.aquor && window.aquor.ready === true);
async function switchTo(page, lang) {
  await Promise.all([page.waitForNavigation(), page.click(`#langs [data-lang="${lang}"]`)]);
  await ready(page);
}
const weight = (r) => `#fish-grid input.fg-in[data-r="${r}"][data-c="4"]`;
const weights = (page) => page.evaluate(() => window.aquor.fish.irows().map((r) => r.W));

const FISH = {
  formato: 2, unit: 'individuos', example: false,
  sites: [{ id: 'a', code: 'P1', name: '', estado: 'relevado' }],
  species: [{ name: 'Astyanax fasciatus', family: '', counts: { a: 2 } }],
};

test('a fish weight typed in English reads the same in Spanish, and one typed in Spanish the same in English', async () => {
  await withWorkbench({ id: 'peces', state: FISH, lang: 'en', hash: '#ind' }, async (page, home) => {
    await page.waitForSelector('#fish-grid');
    await page.click(weight(1));
    await page.keyboard.type('2.125');
    await savedState(home, 'peces', (s) => s.ictio?.ind?.rows?.[0]?.W === 2.125, 'the weight typed in English');

    await switchTo(page, 'es');
    await page.waitForSelector('#fish-grid');
    assert.equal(await page.inputValue(weight(1)), '2,125');
    assert.deepEqual(await weights(page), [2.125]);
    await page.click(weight(2));
    await page.keyboard.type('2,125');
    await savedState(home, 'peces', (s) => s.ictio.ind.rows[1]?.W === 2.125, 'the weight typed in Spanish');

    await switchTo(page, 'en');
    await page.waitForSelector('#fish-grid');
    assert.deepEqual([await page.inputValue(weight(1)), await page.inputValue(weight(2))], ['2.125', '2.125']);
    assert.deepEqual(await weights(page), [2.125, 2.125]);
    assert.equal(await page.isVisible('#notice'), false, 'nothing to convert in a file this edition wrote');
  });
});

const ZOO = {
  formato: 2, unit: 'individuos', example: false,
  sites: [{ id: 's1', code: 'P1', name: '', estado: 'relevado' }, { id: 's2', code: 'P2', name: '', estado: 'relevado' }],
  species: [{ name: 'Daphnia', counts: { s1: 3, s2: 1 } }],
};
const ph = (r) => `#fq-grid input.fq-in[data-r="${r}"][data-c="1"]`;

test('physico-chemical values pasted in Spanish with decimal points are read as decimals, and keep their value in English', async () => {
  await withWorkbench({ id: 'zooplancton', state: ZOO, hash: '#alfa' }, async (page, home) => {
    await page.waitForSelector('#fq-grid');
    await paste(page, '#fq-grid input.fq-corner', 'Sitio\tpH\tT (°C)\nP1\t7.125\t18.5\nP2\t6.8\t17\n');
    assert.equal(await page.textContent('#toastMsg'), 'Fisicoquímicos cargados: 4 valores de 2 variables · los puntos se leyeron como decimales');
    assert.deepEqual([await page.inputValue(ph(1)), await page.inputValue(ph(2))], ['7,125', '6,8']);
    const s = await savedState(home, 'zooplancton', (x) => x.fq?.values?.s1?.ph !== undefined, 'the pasted values');
    assert.deepEqual(s.fq.values, { s1: { ph: 7.125, temp: 18.5 }, s2: { ph: 6.8, temp: 17 } });

    await switchTo(page, 'en');
    await page.waitForSelector('#fq-grid');
    assert.deepEqual([await page.inputValue(ph(1)), await page.inputValue(ph(2))], ['7.125', '6.8']);
    // A value typed in English stays that value back in Spanish.
    await page.fill(ph(2), '6.75');
    await savedState(home, 'zooplancton', (x) => x.fq.values.s2.ph === 6.75, 'the typed value');
    await switchTo(page, 'es');
    await page.waitForSelector('#fq-grid');
    assert.deepEqual([await page.inputValue(ph(1)), await page.inputValue(ph(2))], ['7,125', '6,75']);
  });
});

test('lengths, weights and physico-chemical values kept as typed are converted once, the file as it was kept aside', async () => {
  const cases = [
    {
      what: 'fish typed in English, opened in Spanish', id: 'peces', lang: null,
      state: { ...FISH, ictio: { ind: { rows: [
        { sitio: 'P1', especie: 'Astyanax fasciatus', L: '52', W: '2.125', sexo: '', anom: '' },
        { sitio: 'P1', especie: 'Astyanax fasciatus', L: '48.5', W: '0.5', sexo: '', anom: '' },
      ], lu: 'mm', lt: 'LT' } } },
      notice: measuresNotice('.'), anterior: 'datos-ictiologia.anterior.json',
      saved: (s) => s.ictio.ind.rows.map((r) => [r.L, r.W]), want: [[52, 2.125], [48.5, 0.5]],
    },
    {
      what: 'physico-chemical values typed in Spanish, opened in English', id: 'zooplancton', lang: 'en',
      state: { ...ZOO, fq: { values: { s1: { ph: '7,2', temp: '18,5' }, s2: { ph: '6,8', od: '<5' } }, units: {} } },
      notice: fqNumbersNotice(','), anterior: 'datos-zooplancton.anterior.json',
      saved: (s) => s.fq.values, want: { s1: { ph: 7.2, temp: 18.5 }, s2: { ph: 6.8, od: '<5' } },
    },
  ];
  for (const c of cases) {
    const text = JSON.stringify(c.state);
    await withWorkbench({ id: c.id, state: text, lang: c.lang }, async (page, home) => {
      const kept = path.join(home.groupDir(c.id), c.anterior);
      await waitFor(() => fs.existsSync(kept), { what: 'the copy: ' + c.what });
      assert.equal(fs.readFileSync(kept, 'utf8'), text, c.what);
      const s = await savedState(home, c.id, (x) => JSON.stringify(c.saved(x)) === JSON.stringify(c.want), 'the converted file: ' + c.what);
      assert.deepEqual(c.saved(s), c.want, c.what);
      if (!c.lang) assert.equal(await page.textContent('#noticeText'), c.notice.replace('{0}', `${c.anterior}, en la carpeta de datos`), c.what);
      else assert.match(await page.textContent('#noticeText'), /^Physico-chemical values are now stored as numbers.*read with a decimal comma\. The file as it was has been copied to datos-zooplancton\.anterior\.json/, c.what);
    });
  }
});
