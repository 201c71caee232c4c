// The frame in the browser: every tab reachable at narrow widths, the export
// button while no workbook is written, the Total row of a long alpha table in
// view, the physico-chemical card and the charts drawn when they come near,
// copies without thousands separators, and the tabs reusing what they
// computed until the next change.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor } from './harness.js';

after(closeBrowser);

// n sites, each with two taxa; the first site holds thousands.
function manySites(n) {
  const sites = Array.from({ length: n }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: '' }));
  const counts = (k) => Object.fromEntries(sites.map((s, i) => [s.id, i === 0 ? 1500 + k * 917.72 : 1 + ((i * (k + 2)) % 7)]));
  return { formato: 2, unit: 'individuos', example: false, sites, species: [{ name: 'Baetis sp.', counts: counts(0) }, { name: 'Elmidae', counts: counts(1) }] };
}

// The tab buttons and the export button, with their boxes, in the window.
const tabBoxes = (page) =>
  page.evaluate(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return { l: r.left, r: r.right, t: r.top, b: r.bottom }; };
    return { tabs: [...document.querySelectorAll('#tabs .tab')].map((t) => ({ id: t.id, ...box(t) })), exp: box(document.getElementById('exportBtn')), W: window.innerWidth };
  });

for (const width of [800, 1024, 1366]) {
  test(`at ${width} px every tab of the fish workbench is in view, clear of the export button`, async () => {
    await withWorkbench({ id: 'peces', pageOptions: { viewport: { width, height: 700 } } }, async (page) => {
      const { tabs, exp, W } = await tabBoxes(page);
      assert.deepEqual(tabs.map((t) => t.id), ['tab-datos', 'tab-alfa', 'tab-beta', 'tab-pca', 'tab-ind', 'tab-ibi', 'tab-rare']);
      for (const t of tabs) {
        assert.ok(t.l >= 0 && t.r <= W, `${t.id} inside the window`);
        assert.ok(t.r <= exp.l || t.l >= exp.r || t.b <= exp.t || t.t >= exp.b, `${t.id} clear of the export button`);
      }
      await page.click('#tab-ibi');
      assert.equal(await page.getAttribute('#tab-ibi', 'aria-selected'), 'true');
      // An empty table: the IBI tab asks for the species first.
      assert.equal(await page.textContent('#p-ibi .empty'), 'Primero carga la tabla de especies en la pestaña 1.');
      assert.deepEqual(page.errors, []);
    });
  });
}

test('the fish workbench\'s export button exports: an empty table asks for data first, in the interface language', async () => {
  for (const [lang, text] of [
    ['es', 'La tabla está vacía: pega tus datos antes de exportar'],
    ['en', 'The table is empty: paste your data before exporting'],
  ]) {
    await withWorkbench({ id: 'peces', lang }, async (page) => {
      await page.click('#exportBtn');
      await waitFor(async () => (await page.textContent('#toastMsg')) === text, { what: `the ${lang} toast` });
      assert.equal(await page.isHidden('#toast'), false);
    });
  }
});

test('a long alpha table keeps its Total row in view; the physico-chemical card is drawn when it comes near', async () => {
  const state = manySites(120);
  await withWorkbench({ id: 'zooplancton', state, hash: '#alfa', pageOptions: { viewport: { width: 1366, height: 900 }, permissions: ['clipboard-read', 'clipboard-write'] } }, async (page) => {
    const inView = () =>
      page.evaluate(() => {
        const wrap = document.querySelector('#alfa-table').closest('.table-wrap');
        const row = document.querySelector('#alfa-table tr.pooled th').getBoundingClientRect();
        const box = wrap.getBoundingClientRect();
        return { inside: row.top >= box.top && row.bottom <= box.bottom + 0.5, scrolls: wrap.scrollHeight > wrap.clientHeight, text: document.querySelector('#alfa-table tr.pooled th').textContent };
      });
    assert.deepEqual(await inView(), { inside: true, scrolls: true, text: 'Total (γ)' });
    await page.$eval('#alfa-table', (t) => { t.closest('.table-wrap').scrollTop = 1500; });
    assert.equal((await inView()).inside, true, 'after scrolling inside the box too');

    assert.equal(await page.$('#fq-grid'), null, 'the card far below is not drawn yet');
    assert.equal(await page.$$eval('#alfa-charts svg', (s) => s.length), 0, 'nor the charts');
    await page.$eval('#alfaSlot', (e) => e.scrollIntoView());
    await page.waitForSelector('#fq-grid');
    assert.equal(await page.$$eval('#fq-grid tbody tr', (r) => r.length), 120);
    await page.$eval('#alfa-charts', (e) => e.scrollIntoView());
    await waitFor(() => page.$$eval('#alfa-charts svg', (s) => s.length === 4), { what: 'the four charts' });

    // Thousands are not grouped in the copy: the first site holds 1500 and 2417.72.
    await page.click('#alfaCopy');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied.split('\n')[1], /^P1\t\t2\t3917,7200\t/);
    assert.deepEqual(page.errors, []);
  });
});

test('the beta tab copies its matrices without thousands separators and computes them once per change', async () => {
  await withWorkbench({ id: 'zooplancton', state: manySites(4), hash: '#beta', pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } }, async (page) => {
    await page.waitForSelector('[data-map="jac"] svg');
    const tree = () => page.$eval('#betaCap', (e) => e.textContent);
    const first = await tree();
    // A drawing without a change reuses the matrices: the caption stays and
    // so do the copies.
    await page.click('[data-cl="bc"]');
    await page.click('[data-cl="mh"]');
    assert.equal(await tree(), first);
    await page.click('[data-copy="bc"]');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied.split('\n')[0], '\tP1\tP2\tP3\tP4');
    assert.match(copied.split('\n')[1], /^P1\t1,0000\t0,\d{4}\t/);
    // After a change the tab follows it.
    await page.evaluate(() => {
      window.aquor.state.species[0].counts.s1 = 0;
      window.aquor.state.species[1].counts.s1 = 0;
      window.aquor.touch();
      window.aquor.drawTab('tab-beta');
    });
    assert.equal(await page.$$eval('[data-map="jac"] svg text', (t) => t.some((x) => x.textContent === 'P2')), false, 'P2 has no records now');
    assert.deepEqual(page.errors, []);
  });
});
