// The fish workbench in the browser: the sampling gear, the effort card
// under the sheet (pasting by code and by position, typing, the unit,
// clearing, undo), the CPUE it gives in tabs 2 and 4, and the fish record
// kept through a new table, checked against the data file on disk.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, paste, cell, savedState as saved, sleep } from './harness.js';

after(closeBrowser);

const toast = (page) => page.textContent('#toastMsg');
const undo = (page) => page.click('#toastActions button');
const effortIn = (i) => `#effortCard input.effort-in[data-i="${i}"]`;
const column = (page, attr) => page.$$eval(`#effortCard td[${attr}]`, (tds) => tds.map((td) => td.textContent));
const values = (s) => s.ictio.esf.values;

// Three sites; N is 10 at P1, 5 at P2 and 250 at P3.
const SITES = [
  { id: 'a', code: 'P1', name: 'Arroyo Negro', estado: 'relevado' },
  { id: 'b', code: 'P2', name: '', estado: 'relevado' },
  { id: 'c', code: 'P3', name: 'Laguna', estado: 'relevado' },
];
const SPECIES = [
  { name: 'Astyanax fasciatus', family: '', counts: { a: 8, b: 5, c: 200 } },
  { name: 'Hoplias malabaricus', family: '', counts: { a: 2, c: 50 } },
];
// A fish record in its repaired form: opening the page changes nothing in it.
const ICTIO = {
  esf: { values: { b: 3 }, unidad: 'horas-red' },
  ind: { rows: [{ sitio: 'P1', especie: 'Astyanax fasciatus', L: 52, W: 2.1, sexo: 'M', anom: '' }], lu: 'mm', lt: 'LT', madurez: { 'astyanax fasciatus': 40 } },
  rasgos: { 'astyanax fasciatus': { origen: 'nativa' } },
  ibi: { metrics: { S: { on: true, t5: 2, t3: 1 } }, cortes: [90, 75, 60, 45] },
};
const state = (extra = {}) => ({ formato: 2, unit: 'individuos', example: false, sites: SITES, species: SPECIES, ...extra });
const FQ = { values: { a: { ph: '7' }, b: { ph: '7,4' }, c: { ph: '8,1' } } };

const FOOT_NONE =
  'Escribe el esfuerzo de cada sitio o pega una columna de valores. Si el esfuerzo fue distinto entre sitios, la CPUE es la forma de compararlos.';
const FOOT_TWO =
  'CPUE calculada en 2 de 3 sitios. Dividir por el esfuerzo no cambia Shannon, Simpson ni Pielou (son proporciones dentro del sitio): cambia la comparación de abundancias entre sitios, Margalef y Bray-Curtis. La CPUE por sitio queda disponible en las pestañas 2 y 4 y en el Excel.';

test('the gear is stored and named in the summary; a new table and "Vaciar tabla" keep it and the fish record', async () => {
  await withWorkbench({ id: 'peces', state: state({ ictio: ICTIO }) }, async (page, home) => {
    // A file without a gear shows the first one.
    assert.equal(await page.inputValue('#gearSel'), 'Red de espera');
    assert.equal(await page.textContent('#sheetSummary'), '2 especies · 3 sitios en el análisis · en individuos por red de espera');
    assert.equal(await page.textContent('#gearSel >> xpath=..'), 'Arte de muestreo Red de esperaRed de arrastrePesca eléctricaAtarrayaTrampaObservación directa');

    await page.selectOption('#gearSel', 'Pesca eléctrica');
    assert.equal(await toast(page), 'Arte de muestreo: pesca eléctrica');
    await saved(home, 'peces', (s) => s.unidad === 'Pesca eléctrica', 'the gear');
    assert.equal(await page.textContent('#sheetSummary'), '2 especies · 3 sitios en el análisis · en individuos por pesca eléctrica');
    await page.selectOption('#unitSel', 'biomasa');
    assert.match(await page.textContent('#sheetSummary'), / · en gramos por pesca eléctrica$/);

    // A new table: P2 keeps its id (and so its effort), P9 is new.
    await paste(page, cell(0, 0), 'Especie\tP2\tP9\nAstyanax fasciatus\t3\t4\n');
    const s = await saved(home, 'peces', (x) => x.sites.length === 2, 'the pasted table');
    assert.deepEqual([s.unidad, s.unit], ['Pesca eléctrica', 'biomasa']);
    assert.deepEqual(s.ictio, ICTIO);
    assert.equal(s.sites[0].id, 'b');
    assert.deepEqual(await page.$$eval('#effortCard input.effort-in', (l) => l.map((i) => i.value)), ['3', '']);
    assert.equal(await page.inputValue('#gearSel'), 'Pesca eléctrica');

    await page.click('#btnClear');
    const c = await saved(home, 'peces', (x) => x.sites.length === 0, 'the cleared table');
    assert.deepEqual([c.unidad, c.unit, c.ictio], ['Pesca eléctrica', 'biomasa', ICTIO]);
    assert.equal(await page.textContent('#effortCard .effort-body'), 'Primero carga la tabla de especies: los sitios salen de ahí.');
    assert.equal(await page.textContent('#effortFoot'), '');
  });
});

test('effort pasted by code and by position, typed, cleared and undone; the CPUE in the card and in tabs 2 and 4', async () => {
  await withWorkbench({ id: 'peces', state: state({ unidad: 'Atarraya', fq: FQ }) }, async (page, home) => {
    assert.equal(await page.textContent('#effortCard h2'), 'Esfuerzo de muestreo por sitio opcional');
    assert.deepEqual(await column(page, 'data-n'), ['10', '5', '250']);
    assert.deepEqual(await column(page, 'data-cpue'), ['—', '—', '—']);
    assert.equal(await page.textContent('#effortFoot'), FOOT_NONE);
    assert.equal(await page.getAttribute(effortIn(2), 'aria-label'), 'Esfuerzo en P3');

    // Two columns whose codes come in another order, pasted into the first cell.
    await paste(page, effortIn(0), 'P3\t2\nP1\t2,5\n');
    assert.equal(await toast(page), 'Se pegaron 2 valores de esfuerzo');
    await saved(home, 'peces', (s) => s.ictio && Object.keys(values(s)).length === 2, 'the pasted effort');
    assert.deepEqual(values(home.readState('peces')), { c: 2, a: 2.5 });
    // 10 / 2.5 and 250 / 2.
    assert.deepEqual(await column(page, 'data-cpue'), ['4,000', '—', '125,0']);
    assert.equal(await page.textContent('#effortFoot'), FOOT_TWO);

    // Tab 4 offers the CPUE as a correlation column and a PCA variable, tab 2 shows it.
    await page.click('#tab-pca');
    const chips = () => page.$$eval('#p-pca label.chip-check', (l) => l.map((x) => x.textContent.trim()));
    assert.ok((await chips()).includes('CPUE (abundancia por unidad de esfuerzo)'), 'the PCA chip');
    assert.ok((await page.textContent('#fqc-matrix thead')).includes('CPUE'), 'the correlation column');
    await page.click('#tab-alfa');
    // The card is drawn when it comes near the window.
    await page.$eval('#alfaSlot', (el) => el.scrollIntoView());
    await page.waitForSelector('.cpue-card');
    assert.deepEqual(await page.$$eval('.cpue-card tbody td:last-child', (l) => l.map((x) => x.textContent)), ['4,000', '—', '125,0']);
    await page.click('#tab-datos');

    // With CPUE as the measure the card goes and so does the variable; the
    // stored effort stays, and comes back with another measure.
    await page.selectOption('#unitSel', 'cpue');
    assert.equal(await page.$('#effortCard'), null);
    await page.click('#tab-pca');
    assert.ok(!(await chips()).some((t) => t.startsWith('CPUE (')), 'no CPUE chip under the CPUE measure');
    await page.click('#tab-datos');
    await page.selectOption('#unitSel', 'individuos');
    assert.deepEqual(await column(page, 'data-cpue'), ['4,000', '—', '125,0']);
    await page.click('#tab-pca');
    assert.ok((await chips()).includes('CPUE (abundancia por unidad de esfuerzo)'));
    await page.click('#tab-datos');
    assert.deepEqual(values(home.readState('peces')), { c: 2, a: 2.5 });

    // Typing: marked at once, stored trimmed, the focus kept over the redraw.
    await page.click(effortIn(1));
    await page.keyboard.type('abc');
    assert.equal(await page.getAttribute(effortIn(1), 'class'), 'effort-in censored');
    assert.equal(await page.getAttribute(effortIn(1), 'title'), 'No es un número mayor que cero');
    await sleep(750);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.i), '1');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('0,5 ');
    await saved(home, 'peces', (s) => values(s).b === 0.5, 'the typed effort');
    assert.equal(await page.getAttribute(effortIn(1), 'class'), 'effort-in');
    await sleep(750);
    assert.deepEqual(await column(page, 'data-cpue'), ['4,000', '10,00', '125,0']);
    // Enter and Up move between the sites.
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.i), '2');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.i), '0');

    // A column pasted from P2 down: empty cells are skipped, lines beyond the last site dropped.
    await paste(page, effortIn(1), '4\n\n7\n9\n');
    assert.equal(await toast(page), 'Se pegaron 1 valores de esfuerzo');
    await saved(home, 'peces', (s) => values(s).b === 4, 'the positional paste');
    assert.deepEqual(values(home.readState('peces')), { c: 2, a: 2.5, b: 4 });
    await undo(page);
    await saved(home, 'peces', (s) => values(s).b === 0.5, 'the undone paste');
    assert.deepEqual(await page.$$eval('#effortCard input.effort-in', (l) => l.map((i) => i.value)), ['2,5', '0,5', '2']);

    // The unit: stored trimmed, never overwritten while it has the focus.
    await page.click('#effortUnit');
    await page.keyboard.type('horas-red ');
    await sleep(900);
    assert.equal(await page.inputValue('#effortUnit'), 'horas-red ');
    assert.equal(await page.textContent('#effortCard thead th:nth-child(2) .nm'), 'Esfuerzo (horas-red)');
    await saved(home, 'peces', (s) => s.ictio.esf.unidad === 'horas-red', 'the unit');

    // "Vaciar esfuerzo" keeps the unit; undo brings the values back.
    await page.click('#effortClear');
    assert.equal(await toast(page), 'Se vació el esfuerzo');
    await saved(home, 'peces', (s) => Object.keys(values(s)).length === 0, 'the cleared effort');
    assert.equal(home.readState('peces').ictio.esf.unidad, 'horas-red');
    assert.equal(await page.textContent('#effortFoot'), FOOT_NONE);
    await undo(page);
    await saved(home, 'peces', (s) => Object.keys(values(s)).length === 3, 'the undone clearing');
    assert.deepEqual(await column(page, 'data-cpue'), ['4,000', '10,00', '125,0']);
    // After an undo the sheet edits the restored state.
    await page.fill(cell(1, 2), '7');
    await saved(home, 'peces', (s) => s.species[0].counts.b === 7, 'a cell typed after the undo');
    assert.deepEqual(await column(page, 'data-cpue'), ['4,000', '14,00', '125,0']);
  });
});
