// Undo and redo from the keyboard against the real program: outside a cell
// being typed in, Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z) walk the workbench's
// changes and the data file on disk comes back byte for byte; inside a
// cell the browser undoes the keystrokes. A value typed where «+ taxón»
// meets «+ sitio» is refused. A name lookup that fails after a paste
// leaves the paste's summary readable.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { withWorkbench, closeBrowser, waitFor, paste, cell, sleep, toastLines } from './harness.js';

after(closeBrowser);

const site = (id, code) => ({ id, code, name: '', estado: 'relevado' });
const START = {
  formato: 2, unit: 'individuos', example: false, corner: 'Taxón',
  sites: [site('a', 'P1'), site('b', 'P2')],
  species: [
    { name: 'Daphnia sp.', family: '', counts: { a: 3, b: 1 } },
    { name: 'Bosmina sp.', family: '', counts: { b: 7 } },
  ],
};
const TABLE = 'Taxón\tZ1\tZ2\tZ3\nDaphnia sp.\t4\t\t2\nMoina sp.\t1\t5\t\nCyclops sp.\t\t3\t9\n';

test('Ctrl+Z and Ctrl+Y after a paste, a typed value and a block paste give back the data file byte for byte', async () => {
  await withWorkbench({ id: 'zooplancton', state: START }, async (page, home) => {
    const file = home.dataFile('zooplancton');
    const bytes = () => fs.readFileSync(file);
    // The file once the page has saved everything it holds.
    const saved = async () => {
      await page.evaluate(() => window.aquor.flushSave());
      return bytes();
    };
    const untilFile = (want, what) =>
      waitFor(async () => {
        await page.evaluate(() => window.aquor.flushSave());
        return bytes().equals(want);
      }, { what, timeout: 5000 });
    const key = (k) => page.keyboard.press(k);

    await page.evaluate(() => window.aquor.touch());
    const b0 = await saved();
    // 1: a whole table pasted at A1.
    await paste(page, cell(0, 0), TABLE);
    const b1 = await saved();
    assert.notDeepEqual(b1, b0);
    // 2: a value typed, and Enter to the next row.
    await page.click(cell(1, 2));
    await page.keyboard.type('12');
    await key('Enter');
    const b2 = await saved();
    assert.equal(JSON.parse(b2).species[0].counts[JSON.parse(b2).sites[1].id], 12);
    // 3: a block pasted over cells, growing the sheet by a row.
    await paste(page, cell(3, 1), '8\t0\n6\t1,5\n');
    const b3 = await saved();
    assert.equal(JSON.parse(b3).species.length, 4);

    // The focus is in a cell nobody typed in: the workbench's undo.
    for (const [k, want, what] of [
      ['Control+z', b2, 'the block paste undone'],
      ['Control+z', b1, 'the typed value undone'],
      ['Control+z', b0, 'the table paste undone'],
      ['Control+y', b1, 'the table paste redone'],
      ['Control+Shift+Z', b2, 'the typed value redone'],
      ['Control+y', b3, 'the block paste redone'],
    ]) {
      await key(k);
      await untilFile(want, what);
    }
    assert.equal(await page.inputValue(cell(4, 2)), '1,5');

    // Inside a cell being typed in, Ctrl+Z is the browser's: the keystrokes
    // go, the workbench's last change stays.
    await page.click(cell(2, 3));
    await page.keyboard.type('77');
    await key('Control+z');
    assert.notEqual(await page.inputValue(cell(2, 3)), '77');
    // (the browser may take the keystrokes back one by one)
    if ((await page.inputValue(cell(2, 3))) !== '') await key('Control+z');
    assert.equal(await page.inputValue(cell(2, 3)), '');
    await key('Enter');
    await sleep(50);
    await untilFile(b3, 'the block paste still there');
    // The toast's "Deshacer" is the same undo, and Ctrl+Y takes it back.
    await paste(page, cell(1, 1), '9\n3\n');
    assert.equal(await page.textContent('#toastMsg'), 'Se pegaron 2 celdas');
    await page.click('#toastActions button');
    await untilFile(b3, 'the toast undid the last paste');
    await key('Control+y');
    await waitFor(async () => (await page.inputValue(cell(1, 1))) === '9', { what: 'the paste redone' });
    const b4 = await saved();
    await key('Control+z');
    await untilFile(b3, 'and undone again');
    // Redone once more; then nothing is left to redo, which is said and
    // changes nothing.
    await key('Control+y');
    await untilFile(b4, 'redone once more');
    await key('Control+y');
    assert.equal(await page.textContent('#toastMsg'), 'No hay nada para rehacer');
    await untilFile(b4, 'nothing more to redo');

    // A value typed in another card (the physico-chemical grid of tab 2)
    // is a step too, once the field is left.
    await page.click('#tab-alfa');
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    const fqCell = '#fq-grid input.fq-in[data-r="1"][data-c="1"]';
    await page.click(fqCell);
    await page.keyboard.type('7,5');
    await page.click('#tab-alfa');
    const b5 = await saved();
    assert.equal(JSON.parse(b5).fq.values[JSON.parse(b5).sites[0].id].ph, 7.5);
    await key('Control+z');
    await untilFile(b4, 'the typed pH undone');
    assert.equal(await page.inputValue(fqCell), '');
    await key('Control+y');
    await untilFile(b5, 'the typed pH redone');
  });
});

test('a value typed where «+ taxón» meets «+ sitio» is refused; one under a named taxon or a coded site is kept', async () => {
  await withWorkbench({ id: 'zooplancton', state: START }, async (page) => {
    const counts = () => page.evaluate(() => [window.aquor.state.sites.length, window.aquor.state.species.length]);
    await page.click(cell(3, 3));
    await page.keyboard.type('5');
    assert.equal(await page.inputValue(cell(3, 3)), '');
    assert.deepEqual(await counts(), [2, 2]);
    assert.equal(await page.textContent('#toastMsg'), 'Un valor necesita su taxón y su sitio: escribe primero el nombre en «+ taxón» y el código en «+ sitio».');
    assert.match(await page.textContent('#sheetSummary'), /^2 taxones · 2 sitios/);
    // The ghost row under a coded site, and the ghost column of a named row.
    await page.fill(cell(3, 1), '4');
    assert.deepEqual(await counts(), [2, 3]);
    await page.fill(cell(1, 3), '2');
    assert.deepEqual(await counts(), [3, 3]);
  });
});

test('a paste in phytoplankton without internet: the summary and the failed lookup both in the toast', async () => {
  const state = { formato: 2, unit: 'cel_ml', example: false, sites: [], species: [] };
  await withWorkbench({ id: 'fitoplancton', state }, async (page) => {
    await paste(page, cell(0, 0), 'Taxón\tL1\tL2\nMicrocystis aeruginosa\t40\t2\nEuglena viridis\t\t5\n');
    const text = () => page.textContent('#toastMsg');
    await waitFor(async () => /No se pudo consultar la clasificación/.test(await text()), { what: 'the lookup to fail', timeout: 8000 });
    const lines = await toastLines(page);
    assert.equal(lines.length, 2);
    assert.match(lines[0], /^Tabla pegada en la tabla de fitoplancton: 2 taxones y 2 sitios/);
    assert.match(lines[1], /^No se pudo consultar la clasificación: /);
    // The paste's undo is still offered.
    assert.equal(await page.textContent('#toastActions button'), 'Deshacer');
    await page.click('#toastActions button');
    assert.equal(await page.evaluate(() => window.aquor.state.species.length), 0);
  });
});
