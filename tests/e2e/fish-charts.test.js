// Tab 5's charts as they are laid out, and its lower cards, which are drawn
// as they come near the window, against the real program: every chart is
// shown at the size it was drawn for at 800, 1366 and 1920 px (the window
// resized in between), the K bars stand beside the scatter where there is
// room, and a copy made the moment a stale card scrolls in is the copy of
// the data pasted just before.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor, paste, sleep, ROOT } from './harness.js';

after(closeBrowser);

const R = JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/fixtures/fish-lw.json'), 'utf8'));
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: R.sites.map((code, i) => ({ id: 's' + i, code, name: '', estado: 'relevado' })),
  species: R.species.map((s, i) => ({ name: s.name, family: '', counts: { s0: i + 1 } })),
};
const FISH = [
  'Estación\tEspecie\tLT (mm)\tPeso',
  ...R.fish.L.map((L, i) => `${R.fish.sitio[i]}\t${R.fish.especie[i]}\t${L}\t${String(R.fish.W[i]).replace('.', ',')}`),
].join('\n') + '\n';

const open = (viewport, body) =>
  withWorkbench({ id: 'peces', state: STATE, hash: '#ind', pageOptions: { viewport, permissions: ['clipboard-read', 'clipboard-write'] } }, body);

// Every chart of the tab: its drawn size (the SVG's width and height) and
// the box it takes on the page.
const charts = (page) =>
  page.$$eval('#fish-scatter svg, #fish-kbars svg, .fish-hist .chart svg', (svgs) =>
    svgs.map((s) => {
      const r = s.getBoundingClientRect();
      const host = s.parentElement;
      return {
        name: host.id || `histograma ${host.dataset.p}`,
        W: Number(s.getAttribute('width')), H: Number(s.getAttribute('height')),
        left: r.left, right: r.right, top: r.top + window.scrollY, w: r.width, h: r.height,
        // The largest text as seen: its size times the drawing's scale.
        font: Math.max(...[...s.querySelectorAll('text')].map((t) => parseFloat(getComputedStyle(t).fontSize))) * (r.width / Number(s.getAttribute('width'))),
      };
    }));

// Draws the six histograms by bringing each near the window.
async function drawHistograms(page) {
  await page.locator('#fish-len-card').scrollIntoViewIfNeeded();
  await page.waitForSelector('#fish-hists .fish-hist');
  for (const chart of await page.$$('.fish-hist .chart')) await chart.scrollIntoViewIfNeeded();
  await waitFor(async () => (await page.$$('.fish-hist .chart svg')).length === 6, { what: 'six histograms' });
}

test('tab 5 charts are shown at the size they are drawn for, from 800 to 1920 px', async () => {
  await open({ width: 1366, height: 900 }, async (page) => {
    await page.waitForSelector('#fish-grid input.fg-corner');
    await paste(page, '#fish-grid input.fg-corner', FISH);
    for (const width of [1366, 1920, 800]) {
      if (width !== 1366) {
        // The window resized: the tab is drawn again for its new width.
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.setViewportSize({ width, height: 900 });
        await waitFor(async () => {
          const w = await page.$eval('#fish-scatter svg', (s) => Number(s.getAttribute('width'))).catch(() => 0);
          const host = await page.$eval('#fish-scatter', (h) => h.clientWidth).catch(() => -1);
          return w > 0 && Math.abs(w - host) < 2;
        }, { what: `the scatter redrawn at ${width} px` });
      }
      await page.waitForSelector('#fish-kbars svg');
      await drawHistograms(page);
      const all = await charts(page);
      assert.equal(all.length, 8, `${width} px: scatter, K bars and six histograms`);
      for (const c of all) {
        const at = `${width} px, ${c.name}: drawn ${c.W} × ${c.H}, shown ${Math.round(c.w)} × ${Math.round(c.h)}`;
        assert.ok(Math.abs(c.w / c.W - 1) <= 0.1 && Math.abs(c.h / c.H - 1) <= 0.1, at);
        // Text at the size the drawing gives it (11 to 13 px), not scaled up.
        assert.ok(c.font < 20, `${at}: text ${c.font} px high`);
      }
      const [sc, kb] = all;
      if (width >= 1366) {
        assert.ok(kb.left >= sc.right, `${width} px: the K bars beside the scatter`);
        assert.ok(Math.abs(kb.top - sc.top) < 60, `${width} px: the K bars level with the scatter`);
      } else {
        // 800 px leaves no room for two charts of 360 px: one under the other.
        assert.ok(kb.top >= sc.top + sc.h, '800 px: the K bars under the scatter');
      }
      // The histograms fill their row without running past the card.
      const card = await page.$eval('#fish-len-card', (c) => c.getBoundingClientRect().right);
      for (const c of all.slice(2)) assert.ok(c.right <= card, `${width} px, ${c.name} inside its card`);
    }
  });
});

const clip = (page) => page.evaluate(() => navigator.clipboard.readText());

test('a copy clicked the moment a stale card scrolls in is the copy of the data pasted before it', async () => {
  await open({ width: 1366, height: 900 }, async (page) => {
    await page.waitForSelector('#fish-grid input.fg-corner');
    // The condition card is drawn empty while there are no fish, then the
    // window goes back to the sheet.
    await page.locator('#fish-cond-card').scrollIntoViewIfNeeded();
    await waitFor(async () => (await page.textContent('#fish-cond-card')).includes('Hacen falta peces con longitud y peso.'), { what: 'the empty card' });
    await page.evaluate(() => window.scrollTo(0, 0));
    await sleep(200);

    await paste(page, '#fish-grid input.fg-corner', FISH);
    await page.waitForSelector('#fish-scatter svg');
    // In one go, before the page can draw again: the card scrolled into
    // view, what it shows, and its copy button clicked.
    const seen = await page.evaluate(() => {
      const card = document.querySelector('#fish-cond-card');
      card.scrollIntoView();
      const shown = getComputedStyle(card).visibility !== 'hidden';
      const text = card.textContent;
      document.querySelector('#fishCondCopy').click();
      return { shown, stale: text.includes('Hacen falta peces') };
    });
    assert.ok(!(seen.shown && seen.stale), 'the card never shows the figures of before the paste');
    await waitFor(async () => (await page.textContent('#toastMsg')) === 'Tabla copiada: pégala en Excel', { what: 'the first copy' });
    const first = await clip(page);

    await page.evaluate(() => navigator.clipboard.writeText(''));
    await sleep(5000);
    await page.click('#fishCondCopy');
    await waitFor(async () => (await clip(page)) !== '', { what: 'the second copy' });
    const later = await clip(page);
    assert.equal(first, later);
    // K for the four species, Kn for the three with a fit, under the header.
    const lines = later.split('\n');
    assert.equal(lines.length, 8, later);
    assert.match(lines[0], /^Especie\t/);
    assert.ok(await page.isVisible('#fish-cond'), 'the card drawn with the fish');
  });
});
