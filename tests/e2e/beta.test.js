// The beta tab in the browser: the three heat maps and the dendrogram of a
// loaded state, the copied matrices, the cluster toggle, the tooltips, and
// the message when fewer than two sites have records.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor, cell } from './harness.js';

after(closeBrowser);

// P1 (10, 0, 3), P2 (0, 4, 3), P3 (10, 0, 0); P4 is surveyed but empty and
// stays out. Worked by hand:
//   Jaccard        P1–P2 1/3, P1–P3 1/2, P2–P3 0
//   Morisita-Horn  P1–P2 0,1712, P1–P3 0,9353, P2–P3 0
//   Bray-Curtis    P1–P2 0,3, P1–P3 20/23 = 0,8696, P2–P3 0
// Every tree joins P1 and P3 first, then P2 at half the P1–P2 value; the
// cophenetic correlations are 0,985 (Morisita-Horn) and 0,941 (Bray-Curtis).
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: [
    { id: 'a', code: 'P1', name: 'Puente' }, { id: 'b', code: 'P2', name: 'Vado' },
    { id: 'c', code: 'P3', name: '' }, { id: 'd', code: 'P4', name: '' },
  ],
  species: [
    { name: 'Daphnia', counts: { a: 10, c: 10 } },
    { name: 'Bosmina', counts: { b: 4 } },
    { name: 'Cyclops', counts: { a: 3, b: 3 } },
  ],
};

const withBeta = (lang, body, state = STATE) =>
  withWorkbench(
    { id: 'zooplancton', state, lang, hash: '#beta', pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } },
    body,
  );

const mapValues = (page, key) =>
  page.$$eval(`[data-map="${key}"] svg g.hm-vals text`, (t) => t.map((x) => x.textContent));
const caption = (page) => page.$eval('#betaCap', (p) => p.textContent.replace(/\s+/g, ' ').trim());
const copyOf = async (page, key) => {
  await page.click(`[data-copy="${key}"]`);
  await waitFor(async () => (await page.textContent('#toastMsg')).includes('copiada') || (await page.textContent('#toastMsg')).includes('copied'));
  return page.evaluate(() => navigator.clipboard.readText());
};

test('three heat maps, the dendrogram, the copies and the cluster toggle', async () => {
  await withBeta('es', async (page) => {
    await page.waitForSelector('[data-map="bc"] svg');
    assert.deepEqual(await page.$$eval('.hm-card h3', (h) => h.map((x) => x.textContent)), ['Jaccard', 'Morisita-Horn', 'Bray-Curtis']);
    // Off-diagonal cells row by row, two decimals.
    assert.deepEqual(await mapValues(page, 'jac'), ['0,33', '0,50', '0,33', '0,00', '0,50', '0,00']);
    assert.deepEqual(await mapValues(page, 'mh'), ['0,17', '0,94', '0,17', '0,00', '0,94', '0,00']);
    assert.deepEqual(await mapValues(page, 'bc'), ['0,30', '0,87', '0,30', '0,00', '0,87', '0,00']);
    assert.equal(await page.$$eval('[data-map="jac"] .hm-diag', (d) => d.length), 3, 'P4 has no records and is left out');
    assert.equal(await page.$$eval('.hm-scale svg', (s) => s.length), 3);

    // Dendrogram of Morisita-Horn at start: P1 and P3 side by side, P2 last.
    assert.equal(await page.getAttribute('[data-cl="mh"]', 'aria-pressed'), 'true');
    assert.deepEqual(await page.$$eval('#betaDendro text.dg-code', (t) => t.map((x) => x.textContent)), ['P1', 'P3', 'P2']);
    assert.equal(await page.$$eval('#betaDendro circle.dg-node', (c) => c.length), 2);
    assert.equal(await caption(page), 'Morisita-Horn · ligamiento promedio · correlación cofenética 0,985');

    await page.click('[data-cl="bc"]');
    assert.equal(await page.getAttribute('[data-cl="bc"]', 'aria-pressed'), 'true');
    assert.equal(await page.getAttribute('[data-cl="mh"]', 'aria-pressed'), 'false');
    assert.equal(await caption(page), 'Bray-Curtis · ligamiento promedio · correlación cofenética 0,941');
    assert.match(await page.$eval('#betaDendro svg', (s) => s.getAttribute('aria-label')), /Bray-Curtis/);

    // Copies: four decimals, the diagonal as 1.
    assert.equal(await copyOf(page, 'jac'), [
      '\tP1\tP2\tP3',
      'P1\t1,0000\t0,3333\t0,5000',
      'P2\t0,3333\t1,0000\t0,0000',
      'P3\t0,5000\t0,0000\t1,0000',
    ].join('\n'));
    assert.equal(await page.textContent('#toastMsg'), 'Matriz de Jaccard copiada');
    assert.equal((await copyOf(page, 'mh')).split('\n')[1], 'P1\t1,0000\t0,1712\t0,9353');
    assert.equal((await copyOf(page, 'bc')).split('\n')[1], 'P1\t1,0000\t0,3000\t0,8696');

    // A cell's tooltip: index, the two sites, similarity with 3 decimals.
    // Three sites in a wide card: 60 px cells from x 50, y 22; cell (0, 2)
    // is centred at (200, 52).
    await page.hover('[data-map="bc"] svg', { position: { x: 200, y: 52 } });
    await waitFor(() => page.$eval('#tip', (t) => !t.hidden));
    assert.equal(await page.$eval('#tip', (t) => t.innerText.replace(/\s+/g, ' ').trim()), 'Bray-Curtis P1 · Puente × P3 Similitud: 0,870');
    // On the diagonal there is none.
    await page.hover('[data-map="bc"] svg', { position: { x: 140, y: 112 } });
    await waitFor(() => page.$eval('#tip', (t) => t.hidden));

    // The chosen index survives a redraw of the tab.
    await page.click('#tab-alfa');
    await page.click('#tab-beta');
    assert.equal(await page.getAttribute('[data-cl="bc"]', 'aria-pressed'), 'true');
    assert.match(await caption(page), /^Bray-Curtis/);
  });
});

test('fewer than two sites with records: the message, then the maps once a second site has one', async () => {
  const one = structuredClone(STATE);
  one.species = [{ name: 'Daphnia', counts: { a: 10 } }];
  await withBeta('es', async (page) => {
    await page.waitForSelector('#betaMaps .empty');
    assert.equal(await page.textContent('#betaMaps .empty'), 'Hacen falta al menos dos sitios relevados con registros.');
    assert.equal(await page.$$eval('#betaDendro svg', (s) => s.length), 0);
    assert.equal(await caption(page), '');
    assert.equal(await page.$$eval('.hm-card', (c) => c.length), 0);

    // A count typed for P2 brings the maps and the tree.
    await page.click('#tab-datos');
    await page.fill(cell(1, 2), '5');
    await page.click('#tab-beta');
    await page.waitForSelector('[data-map="jac"] svg');
    assert.equal(await page.$$eval('#betaMaps .empty', (e) => e.length), 0);
    assert.deepEqual(await mapValues(page, 'bc'), ['0,67', '0,67']);
    // Two sites: the tree is drawn, the correlation is undefined.
    assert.equal(await caption(page), 'Morisita-Horn · ligamiento promedio · correlación cofenética —');
    assert.equal(await page.$$eval('#betaDendro circle.dg-node', (c) => c.length), 1);
  }, one);
});

test('in English the captions are translated and the copy uses the decimal point', async () => {
  await withBeta('en', async (page) => {
    await page.waitForSelector('[data-map="jac"] svg');
    await waitFor(async () => (await caption(page)) === 'Morisita-Horn · average linkage · cophenetic correlation 0.985', { what: 'English caption' });
    assert.equal(await page.textContent('#p-beta h2'), 'Similarity between sites');
    assert.equal((await copyOf(page, 'jac')).split('\n')[1], 'P1\t1.0000\t0.3333\t0.5000');
    assert.equal(await page.textContent('#toastMsg'), 'Jaccard matrix copied');
    assert.deepEqual(await page.evaluate(() => [...window.aquor.i18n.miss].filter((m) => !/^P\d|^Puente$|^Vado$/.test(m))), []);
  });
});

test('with many sites the maps below the window are drawn when scrolled to, never out of date', async () => {
  // 40 sites: each card is wider than the window, so the three stack and
  // only the first is near the window. Site k has taxa k and k + 1 (of 41),
  // one individual each: neighbours share one taxon of three.
  const sites = Array.from({ length: 40 }, (_, k) => ({ id: 's' + k, code: 'S' + (k + 1), name: '' }));
  const species = Array.from({ length: 41 }, (_, t) => {
    const counts = {};
    if (t < 40) counts['s' + t] = 1;
    if (t > 0) counts['s' + (t - 1)] = 1;
    return { name: 'Taxón ' + (t + 1), counts };
  });
  await withBeta('es', async (page) => {
    await page.waitForSelector('[data-map="jac"] svg');
    assert.equal(await page.$$eval('[data-map="bc"] svg', (s) => s.length), 0, 'the third map waits');
    // Its copy needs no drawing.
    assert.equal((await copyOf(page, 'bc')).split('\n')[1].split('\t').slice(0, 4).join(' '), 'S1 1,0000 0,5000 0,0000');

    await page.$eval('[data-map="bc"]', (e) => e.scrollIntoView());
    await page.waitForSelector('[data-map="bc"] svg');
    assert.deepEqual((await mapValues(page, 'bc')).slice(0, 2), ['0,50', '0,00']);

    // S2 takes the taxa of S1 (a change, announced as every change is): back
    // at the top the tab is drawn again for as many sites, the third map is
    // out of view, so what it showed goes, and comes back up to date.
    await page.evaluate(() => {
      const sp = window.aquor.state.species;
      delete sp[2].counts.s1;
      sp[0].counts.s1 = 1;
      window.aquor.touch();
    });
    await page.$eval('#tab-beta', (e) => e.scrollIntoView());
    await page.click('#tab-alfa');
    await page.click('#tab-beta');
    assert.equal(await page.$$eval('[data-map="bc"] svg', (s) => s.length), 0);
    await page.$eval('[data-map="bc"]', (e) => e.scrollIntoView());
    await page.waitForSelector('[data-map="bc"] svg');
    assert.deepEqual((await mapValues(page, 'bc')).slice(0, 2), ['1,00', '0,00']);
  }, { formato: 2, unit: 'individuos', example: false, sites, species });
});

test('a map of many sites shows the cells in view, and those scrolled to, each with its value', async () => {
  // 60 sites, neighbours share one taxon of three (Jaccard 1/3), the others
  // none: 3540 cells, more than a map draws at once.
  const n = 60;
  const sites = Array.from({ length: n }, (_, k) => ({ id: 's' + k, code: 'S' + (k + 1), name: '' }));
  const species = Array.from({ length: n + 1 }, (_, t) => {
    const counts = {};
    if (t < n) counts['s' + t] = 1;
    if (t > 0) counts['s' + (t - 1)] = 1;
    return { name: 'Taxón ' + (t + 1), counts };
  });
  // The drawn values of the first map by cell, "i,j" → text (34 px cells
  // after a label column of 50 px and a top of 22 px).
  const drawn = (page) =>
    page.$$eval('[data-map="jac"] svg g.hm-vals > g', (rows) => {
      const out = {};
      for (const g of rows) {
        const y = Number(/translate\(0 ([-\d.]+)\)/.exec(g.getAttribute('transform'))[1]);
        for (const t of g.children) out[`${Math.floor((y - 23) / 34)},${Math.floor((Number(t.getAttribute('x')) - 51) / 34)}`] = t.textContent;
      }
      return out;
    });
  const check = (cells, what) => {
    for (const [at, v] of Object.entries(cells)) {
      const [i, j] = at.split(',').map(Number);
      assert.equal(v, Math.abs(i - j) === 1 ? '0,33' : '0,00', `${what}: cell ${at}`);
    }
  };
  await withBeta('es', async (page) => {
    await page.waitForSelector('[data-map="jac"] svg');
    const first = await drawn(page);
    const count = Object.keys(first).length;
    assert.ok(count > 100 && count < n * (n - 1) / 2, `${count} values drawn at first`);
    assert.equal(first['0,1'], '0,33');
    assert.equal(first['50,49'], undefined);
    check(first, 'at first');
    // The whole drawing keeps its size: the page and the map scroll over it.
    assert.equal(await page.$eval('[data-map="jac"] svg', (s) => s.getAttribute('width')), String(50 + n * 34 + 2));

    // Down the page to row 50, across the map to column 49.
    await page.$eval('[data-map="jac"]', (host) => {
      const box = host.getBoundingClientRect();
      window.scrollTo(0, window.scrollY + box.top + 22 + 50 * 34 - 200);
      host.scrollLeft = 50 + 49 * 34 - 300;
    });
    await waitFor(async () => (await drawn(page))['50,49'] !== undefined, { what: 'the cell scrolled to' });
    const later = await drawn(page);
    assert.equal(later['50,49'], '0,33');
    assert.equal(later['50,51'], '0,33');
    assert.equal(later['0,1'], undefined, 'the cells left behind go');
    check(later, 'after scrolling');
    // The tooltip of a cell under the pointer.
    const box = await page.$eval('[data-map="jac"] svg', (s) => {
      const r = s.getBoundingClientRect();
      return { x: r.left, y: r.top };
    });
    await page.mouse.move(box.x + 50 + 49 * 34 + 17, box.y + 22 + 50 * 34 + 17);
    await waitFor(async () => (await page.textContent('#tip')).includes('S51'), { what: 'the tooltip' });
    assert.match(await page.textContent('#tip'), /S51.*S50.*0,333/);
  }, { formato: 2, unit: 'individuos', example: false, sites, species });
});
