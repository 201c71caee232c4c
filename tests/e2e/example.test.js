// "Cargar ejemplo" on the data tab of each workbench: the example table
// comes in with undo, and every tab of the workbench draws its tables and
// charts from it, with no message that data are missing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor, GROUPS } from './harness.js';

after(closeBrowser);

// Every panel drawn whole (cards far below the window are drawn as they
// come near it): scrolled to its foot in steps, then the texts of the
// empty-state messages it shows.
async function emptyMessages(page, tabId) {
  await page.click(`#${tabId}`);
  const panel = await page.$eval(`#${tabId}`, (b) => b.getAttribute('aria-controls'));
  for (let i = 0; i < 40; i++) {
    const more = await page.evaluate((id) => {
      const p = document.getElementById(id);
      const before = window.scrollY;
      window.scrollBy(0, window.innerHeight * 0.8);
      return window.scrollY !== before && window.scrollY + window.innerHeight < p.getBoundingClientRect().bottom + window.scrollY + 10;
    }, panel);
    await page.waitForTimeout(60);
    if (!more) break;
  }
  await page.waitForTimeout(200);
  return page.$$eval(`#${panel} .empty, #${panel} [data-waiting]`, (els) =>
    els.filter((e) => e.getClientRects().length > 0).map((e) => e.textContent.trim() || e.className));
}

for (const id of Object.keys(GROUPS)) {
  test(`${id}: the example table makes every tab work`, { timeout: 300000 }, async () => {
    await withWorkbench({ id }, async (page, home) => {
      await page.click('#btnExample');
      await waitFor(async () => /^Se cargó la tabla de ejemplo/.test(await page.textContent('#toastMsg')), { what: 'the toast' });
      const state = await waitFor(() => {
        try {
          const s = home.readState(id);
          return s.sites.length >= 4 && s.species.length >= 8 ? s : false;
        } catch {
          return false;
        }
      }, { what: 'the example saved' });
      assert.equal(state.example, false, 'an ordinary table once loaded');
      const tabs = await page.$$eval('#tabs [role="tab"], .tabs button[aria-controls]', (b) => b.map((x) => x.id));
      assert.ok(tabs.length >= 4, tabs.join());
      for (const tab of tabs) {
        assert.deepEqual(await emptyMessages(page, tab), [], `${id} ${tab}: nothing missing`);
      }
      // Undo gives the empty table back.
      await page.click('#tab-datos');
      await page.keyboard.press('Control+z');
      await waitFor(() => {
        try {
          return home.readState(id).sites.length === 0;
        } catch {
          return false;
        }
      }, { what: 'the undo saved' });
    });
  });
}
