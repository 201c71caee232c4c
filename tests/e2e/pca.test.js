// The physico-chemical card of the alpha tab and the correlation and PCA tab
// in the browser: a pasted table of values with its units and undo, values
// below the detection limit kept as typed and out of the numbers, the matrix
// cell that picks its plot, and the PCA's refusal to go below two variables.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor, paste } from './harness.js';

after(closeBrowser);

// Five sites whose richness and abundance differ.
const SITES = ['P1', 'P2', 'P3', 'P4', 'P5'];
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: SITES.map((code, i) => ({ id: 's' + i, code, name: i === 2 ? 'Puente viejo' : '' })),
  species: [
    { name: 'Daphnia', counts: { s0: 10, s1: 3, s2: 8, s3: 1, s4: 20 } },
    { name: 'Bosmina', counts: { s0: 4, s2: 2, s3: 6, s4: 1 } },
    { name: 'Cyclops', counts: { s1: 5, s2: 1, s4: 7 } },
    { name: 'Keratella', counts: { s2: 9, s3: 2 } },
  ],
};

// The header of the rules' example, a column of words (a variable of the
// user's own, not correlated), an unknown site, a site named by its long
// name and a value below the detection limit.
const TABLE = [
  'Sitio\tpH\tT (°C)\tConductividad (mS/cm)\tOD (%)\tSTD\tColor',
  'P1\t7,1\t18,5\t0,21\t85\t120\tverde',
  'P2\t7,4\t19\t0,35\t92\t<0,01\tpardo',
  'Puente viejo\t6,9\t17,2\t0,18\t70\t140\t',
  'P4\t8,0\t21\t0,52\t101\t210\t',
  'P5\t7,7\t20,4\t0,44\t96\t180\t',
  'Lago X\t7\t15\t0,1\t80\t90\t',
].join('\n');

const withPca = (body, state = STATE, lang = 'es') => withWorkbench({ id: 'zooplancton', state, lang, hash: '#alfa' }, body);

const fq = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.aquor.state.fq ?? null)));

test('a physico-chemical table pasted at the corner: numbers as numbers, other values as typed, units from the headers, the message, undo', async () => {
  await withPca(async (page) => {
    await page.waitForSelector('#fq-grid');
    await paste(page, '#fq-grid input.fq-corner', TABLE);
    assert.equal(
      await page.textContent('#toastMsg'),
      'Fisicoquímicos cargados: 27 valores de 6 variables · sitios que no están en la tabla: Lago X · variables nuevas: Color',
    );
    const stored = await fq(page);
    assert.equal(stored.corner, 'Sitio');
    assert.deepEqual(stored.units, { cond: 'mS/cm', od: '% sat.' });
    assert.deepEqual(stored.values.s1, { ph: 7.4, temp: 19, cond: 0.35, od: 92, tds: '<0,01', v1: 'pardo' });
    assert.deepEqual(stored.vars, [{ id: 'v1', name: 'Color', unit: '' }]);
    // A column of words: marked so, not as values below a limit.
    assert.equal(await page.locator('#fq-grid th.fq-own[data-v="v1"] .fq-words').count(), 1);
    assert.doesNotMatch(await page.locator('#fq-grid input.fq-in[data-r="2"][data-c="6"]').getAttribute('class'), /censored/);
    assert.equal(stored.values.s2.temp, 17.2, 'a site found by its name');
    // The sheet shows them; the value below the detection limit as typed, marked.
    const tds = page.locator('#fq-grid input.fq-in[data-r="2"][data-c="5"]');
    assert.equal(await tds.inputValue(), '<0,01');
    assert.match(await tds.getAttribute('class'), /censored/);
    assert.equal(await page.inputValue('#fq-grid select.fq-unit[data-v="cond"]'), 'mS/cm');
    // It is saved.
    await waitFor(async () => (await page.textContent('#saveStatus')).startsWith('Guardado'), { what: 'saved' });

    await page.click('#toastActions button');
    assert.equal(await fq(page), null);
    assert.equal(await page.inputValue('#fq-grid input.fq-corner'), '');

    // Typing and moving: Enter goes down, Up comes back, Right at the end of
    // the text goes one cell right.
    const at = (r, c) => `#fq-grid input.fq-in[data-r="${r}"][data-c="${c}"]`;
    const focused = () => page.evaluate(() => [document.activeElement.dataset.r, document.activeElement.dataset.c].join(','));
    await page.click(at(1, 1));
    await page.keyboard.type('7,5');
    await page.keyboard.press('Enter');
    assert.equal(await focused(), '2,1');
    await page.keyboard.press('ArrowUp');
    assert.equal(await focused(), '1,1');
    await page.keyboard.press('ArrowRight'); // the whole text was selected: the caret goes to its end
    assert.equal(await focused(), '1,1');
    await page.keyboard.press('ArrowRight');
    assert.equal(await focused(), '1,2');
    assert.deepEqual((await fq(page)).values, { s0: { ph: 7.5 } });
  });
});

test('the correlation tab: "<0,01" out of the numbers, a matrix cell picks its plot, the PCA keeps two variables', async () => {
  await withPca(async (page) => {
    await page.waitForSelector('#fq-grid');
    await paste(page, '#fq-grid input.fq-corner', TABLE);
    await page.click('#tab-pca');
    await page.waitForSelector('#fqc-matrix');
    // Rows: the five variables with numbers at 3 sites or more.
    assert.deepEqual(await page.$$eval('#fqc-matrix tbody th', (t) => t.map((x) => x.textContent)), [
      'pH', 'Temperatura (°C)', 'Conductividad (mS/cm)', 'OD (% sat.)', 'TDS (mg/L)',
    ]);
    // TDS has four numbers: "<0,01" is not one.
    const tdsS = page.locator('#fqc-matrix td[data-f="fq:tds"][data-b="S"]');
    assert.match(await tdsS.getAttribute('title'), /· n = 4$/);
    assert.match(await page.locator('#fqc-matrix td[data-f="fq:ph"][data-b="S"]').getAttribute('title'), /· n = 5$/);

    // The pair starts as the first variable and H′; a click on a cell picks its pair.
    assert.equal(await page.inputValue('#fqcF'), 'fq:ph');
    assert.equal(await page.inputValue('#fqcB'), 'H');
    await page.click('#fqc-matrix td[data-f="fq:cond"][data-b="N"]');
    assert.equal(await page.inputValue('#fqcF'), 'fq:cond');
    assert.equal(await page.inputValue('#fqcB'), 'N');
    assert.match(await page.getAttribute('#fqc-matrix td[data-f="fq:cond"][data-b="N"]', 'class'), /\bsel\b/);
    assert.match(await page.$eval('#fqcPlot svg', (s) => s.textContent), /Conductividad \(mS\/cm\)/);

    // PCA: S, N, J and H at start; down to two, then no further.
    const box = (k) => page.locator(`#pcaVars input[value="${k}"]`);
    assert.deepEqual(await page.$$eval('#pcaVars input:checked', (b) => b.map((x) => x.value)), ['S', 'N', 'J', 'H']);
    await box('S').uncheck();
    await box('N').uncheck();
    assert.deepEqual(await page.$$eval('#pcaVars input:checked', (b) => b.map((x) => x.value)), ['J', 'H']);
    await box('J').click();
    assert.equal(await box('J').isChecked(), true);
    assert.equal(await page.textContent('#toastMsg'), 'El PCA necesita al menos dos variables');
    assert.match(await page.textContent('#pcaSub'), /^5 sitios · 2 variables estandarizadas · CP 1 y CP 2 explican 100,0 % de la varianza$/);
    // The choice is kept for the tab's session.
    assert.equal(await page.evaluate(() => sessionStorage.getItem('aquor-zooplancton-v1-pca')), 'J,H');
  });
});

test('in English: the paste message, the matrix, the PCA note and its tables are translated', async () => {
  await withPca(async (page, home) => {
    await page.waitForSelector('#fq-grid');
    await paste(page, '#fq-grid input.fq-corner', TABLE.replace('7,1\t', '7.1\t'));
    assert.equal(
      await page.textContent('#toastMsg'),
      'Physico-chemistry loaded: 27 values of 6 variables · sites not in the table: Lago X · new variables: Color',
    );
    await page.click('#tab-pca');
    await page.waitForSelector('#fqc-matrix');
    // TDS leaves P2 out of a PCA that takes it.
    await page.locator('#pcaVars input[value="fq:tds"]').check();
    await waitFor(async () => (await page.textContent('#pca-warn')).startsWith('Left out'), { what: 'the note' });
    assert.match(await page.textContent('#pca-warn'), /^Left out: P2; they lack a value in the chosen variables \(for instance, an empty physico-chemical value or one below the detection limit\)/);
    assert.match(await page.textContent('#pcaSub'), /^4 sites · 5 standardised variables · PC 1 and PC 2 explain \d+\.\d % of the variance$/);
    const misses = await page.evaluate(() => [...window.aquor.i18n.miss]);
    const data = new Set([...SITES, 'Puente viejo', 'P3 · Puente viejo', 'Lago X', 'Color', 'Daphnia', 'Bosmina', 'Cyclops', 'Keratella']);
    assert.deepEqual(misses.filter((m) => !data.has(m)), []);
  }, STATE, 'en');
});
