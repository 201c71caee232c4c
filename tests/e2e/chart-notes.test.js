// What the charts and cards say about what they leave out, in the browser
// against the real program: a biplot whose crowded site codes are left out
// says so in the chosen language and names every site on hover; a long site
// code shows whole on hover in the sheet's header, also after it is typed;
// without sites the alpha charts and the UPGMA card say what is missing
// instead of drawing empty axes or nothing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor, paste, cell } from './harness.js';

after(closeBrowser);

// Eight sites at 1366 px: P1 to P6 hold the same community, so their points
// fall on one spot of the biplot; P7 and P8 differ.
const SAME = { Daphnia: 10, Bosmina: 4, Cyclops: 5 };
const CODES = ['P1', 'P2', 'P3', 'P4', 'P5', 'P6', 'P7', 'P8'];
const CROWD = {
  formato: 2, unit: 'individuos', example: false,
  sites: CODES.map((code, i) => ({ id: 's' + i, code, name: `Laguna ${i + 1}`, estado: 'relevado' })),
  species: ['Daphnia', 'Bosmina', 'Cyclops', 'Keratella'].map((name) => ({
    name,
    counts: Object.fromEntries(CODES.map((_, i) => [`s${i}`, i < 6 ? SAME[name] ?? 0 : { Daphnia: 2, Bosmina: 30, Cyclops: 1, Keratella: 9 + 20 * (i - 6) }[name]]).filter(([, v]) => v > 0)),
  })),
};

test('a biplot with codes left out says so in English and names every site on hover', async () => {
  await withWorkbench({ id: 'zooplancton', state: CROWD, lang: 'en', hash: '#pca', pageOptions: { viewport: { width: 1366, height: 900 } } }, async (page) => {
    await page.waitForSelector('#pcaBiplot svg');
    const written = await page.$$eval('#pcaBiplot svg text.t-pt', (t) => t.map((x) => x.textContent));
    const missing = CODES.filter((c) => !written.includes(c));
    assert.ok(missing.length >= 1, `some code left out: ${written}`);
    const note = await page.$$eval('#pcaBiplot svg text.t-foot', (t) => t.map((x) => x.textContent));
    assert.deepEqual(note, [`Sites without a label where points overlap: ${missing.length} · hover over a point to see its name`]);
    // The note stands inside the drawing, under the axis title.
    const inside = await page.$eval('#pcaBiplot svg', (s) => {
      const box = s.getBoundingClientRect();
      const t = s.querySelector('text.t-foot').getBoundingClientRect();
      return t.bottom <= box.bottom + 1 && t.top >= box.top;
    });
    assert.ok(inside, 'the note inside the biplot');
    // The six points on one spot: the pointer reaches the top one, whose
    // tooltip names it and the five under it, those without a code among them.
    await page.hover('#pcaBiplot circle.hit[data-i="0"]', { force: true });
    await waitFor(() => page.$eval('#tip', (t) => !t.hidden), { what: 'the tooltip' });
    const tip = await page.$eval('#tip', (t) => t.innerText.split('\n'));
    const named = CODES.slice(0, 6).filter((c) => tip.some((l) => l.includes(c)));
    assert.deepEqual(named, CODES.slice(0, 6), tip.join(' / '));
    for (const c of missing) assert.ok(named.includes(c), `${c} named on hover`);
    assert.match(tip.at(-1), /^Also here: (P\d · Laguna \d, ){4}P\d · Laguna \d$/);
    const miss = await page.evaluate(() => [...window.aquor.i18n.miss]);
    assert.deepEqual(miss.filter((m) => /rótulo|cursor/.test(m)), []);
  });
});

test('a long site code shows whole on hover in the header, pasted and typed', async () => {
  const long = 'RIO-PARANA-MEDIO-AGUAS-ABAJO-DEL-PUENTE';
  await withWorkbench({ id: 'zooplancton', lang: 'en' }, async (page) => {
    await paste(page, cell(0, 0), `Taxón\t${long}\tP2\nDaphnia\t3\t4\n`);
    await page.waitForSelector(`${cell(0, 1)}[title]`);
    assert.equal(await page.getAttribute(cell(0, 1), 'title'), long, 'the whole code, left as written in English');
    // The header cuts the code: the hover is the only way to read it.
    assert.ok(await page.$eval(cell(0, 1), (i) => i.scrollWidth > i.clientWidth), 'the code is cut in its column');
    // Typed over, the hover follows; emptied, there is none.
    await page.fill(cell(0, 2), 'LAGUNA-DEL-MONTE-ORILLA-NORTE');
    assert.equal(await page.getAttribute(cell(0, 2), 'title'), 'LAGUNA-DEL-MONTE-ORILLA-NORTE');
    await page.fill(cell(0, 2), '');
    assert.equal(await page.getAttribute(cell(0, 2), 'title'), null);
  });
});

test('without sites the alpha charts and the UPGMA card say what is missing, in each language', async () => {
  const texts = {
    es: ['No hay sitios relevados.', 'Hacen falta al menos dos sitios relevados con registros.'],
    en: ['There are no surveyed sites.', 'At least two surveyed sites with records are needed.'],
  };
  for (const lang of ['es', 'en']) {
    await withWorkbench({ id: 'zooplancton', lang, hash: '#alfa' }, async (page) => {
      await page.waitForSelector('#alfa-charts-empty');
      assert.equal(await page.$$eval('#p-alfa svg', (s) => s.length), 0, `${lang}: no empty axes`);
      assert.equal(await page.$('#p-alfa [data-r]'), null, `${lang}: no r without a chart`);
      assert.equal((await page.textContent('#alfa-charts-empty')).trim(), texts[lang][0]);
      await page.click('#tab-beta');
      await page.waitForSelector('#betaDendro .empty');
      assert.equal((await page.textContent('#betaDendro')).trim(), texts[lang][1]);
      assert.ok(await page.isVisible('#betaDendro .empty'), `${lang}: the message is shown`);
    });
  }
  // One site: the tree still needs a second one, the alpha charts draw it.
  const one = { formato: 2, unit: 'individuos', example: false, sites: [{ id: 'a', code: 'P1', name: '', estado: 'relevado' }], species: [{ name: 'Daphnia', counts: { a: 3 } }] };
  await withWorkbench({ id: 'zooplancton', state: one, hash: '#beta' }, async (page) => {
    await page.waitForSelector('#betaDendro .empty');
    assert.equal((await page.textContent('#betaDendro')).trim(), texts.es[1]);
    await page.click('#tab-alfa');
    await page.waitForSelector('#alfa-charts .chart svg');
    assert.equal(await page.$('#alfa-charts-empty'), null);
  });
});
