// Data that must not be lost: a data file the program cannot read is never
// saved over, changes kept in the browser are offered back, and a text cut
// in half never blocks the saves.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { Program, Home, newPage, openWorkbench, closeBrowser, waitFor, withWorkbench, paste, cell, sleep, savedState } from './harness.js';
import { SAVE_CONFLICT, SAVE_HELD } from '../../workbench/frame/save.js';
import { UNREAD_NOTICE, UNREAD_STATUS } from '../../workbench/frame/page.js';

after(closeBrowser);

const status = (page) => page.textContent('#saveStatus');
const ready = (page) => page.waitForFunction(() => window.aquor && window.aquor.ready === true);
// The table as taxon → site code → value.
const table = (s) => Object.fromEntries(s.species.map((t) => [t.name, Object.fromEntries(
  Object.entries(t.counts || {}).map(([id, v]) => [s.sites.find((x) => x.id === id).code, v]))]));

const REAL = {
  formato: 2, unit: 'individuos', example: false, corner: 'Taxón',
  sites: [{ id: 'a', code: 'R1', name: '', estado: 'relevado' }, { id: 'b', code: 'R2', name: '', estado: 'relevado' }],
  species: [{ name: 'Baetis sp.', family: '', counts: { a: 5, b: 2 } }, { name: 'Elmidae', family: '', counts: { b: 9 } }],
};
const REAL_TEXT = JSON.stringify(REAL, null, 2);

// Ways the server fails to read a data file that is there. A folder in its
// place also stops any write; a link that leads to itself would be replaced
// by a save, so only the page stands between it and the loss.
const UNREADABLE = [
  { what: 'a folder in the file’s place', make: (f) => fs.mkdirSync(f), reason: 'es una carpeta',
    still: (f) => fs.lstatSync(f).isDirectory() },
  { what: 'a link that leads to itself', make: (f) => fs.symlinkSync(f, f), reason: 'es un enlace que no lleva a ningún archivo',
    still: (f) => fs.lstatSync(f).isSymbolicLink() },
];

test('a data file that cannot be read is never saved over, and its changes are offered once it reads', async () => {
  for (const [i, c] of UNREADABLE.entries()) {
    const home = new Home();
    const file = home.dataFile('macro');
    fs.mkdirSync(home.groupDir('macro'), { recursive: true });
    c.make(file);
    const program = await Program.start(home);
    const page = await newPage();
    const puts = [];
    page.on('request', (r) => { if (r.method() === 'PUT' && r.url().endsWith('/api/datos')) puts.push(r.url()); });
    try {
      await openWorkbench(page, program.base, 'macro');
      assert.equal(await page.isVisible('#notice'), true, c.what);
      assert.equal(await page.textContent('#noticeText'), UNREAD_NOTICE.replace('{0}', `${file}: ${c.reason}`), c.what);
      assert.equal(await page.textContent('#noticeOk'), 'Reintentar', c.what);
      assert.equal(await status(page), UNREAD_STATUS, c.what);

      await paste(page, cell(0, 0), 'Taxón\tP1\nHydra\t4\n');
      await waitFor(async () => (await status(page)) === SAVE_HELD, { what: 'the held save: ' + c.what });
      await sleep(600);
      assert.deepEqual(puts, [], 'nothing is sent to the file: ' + c.what);
      assert.equal(c.still(file), true, c.what);
      const kept = await page.evaluate(() => window.localStorage.getItem(window.aquor.G.key + '-sin-leer'));
      assert.deepEqual(table(JSON.parse(kept)), { Hydra: { P1: 4 } }, c.what);

      // Retrying while it still cannot be read: the changes are still there.
      await Promise.all([page.waitForNavigation(), page.click('#noticeOk')]);
      await ready(page);
      assert.equal(await page.inputValue(cell(1, 0)), 'Hydra', c.what);
      assert.equal(await page.textContent('#noticeOk'), 'Reintentar', c.what);

      // The file can be read again: it is shown, and the changes are offered.
      fs.rmSync(file, { recursive: true });
      fs.writeFileSync(file, REAL_TEXT);
      await Promise.all([page.waitForNavigation(), page.click('#noticeOk')]);
      await ready(page);
      assert.equal(await page.inputValue(cell(1, 0)), 'Baetis sp.', c.what);
      assert.equal(await page.isVisible('#kept'), true, c.what);
      assert.equal(await page.textContent('#keptText'),
        'Mientras el archivo de datos no se podía leer, lo que cambiaste quedó en este navegador. Frente al archivo: ' +
        'Sitios que se agregan: P1 · Sitios que se quitan: R1, R2 · Taxones que se agregan: Hydra · Taxones que se quitan: Baetis sp., Elmidae.', c.what);
      assert.deepEqual(puts, [], c.what);
      if (i === 0) {
        await page.click('#keptApply');
        const s = await savedState(home, 'macro', (x) => x.species[0].name === 'Hydra', 'the kept changes applied');
        assert.deepEqual(table(s), { Hydra: { P1: 4 } });
        assert.equal(await page.inputValue(cell(1, 0)), 'Hydra');
      } else {
        await page.click('#keptDrop');
        await sleep(600);
        assert.equal(fs.readFileSync(file, 'utf8'), REAL_TEXT, 'the file is left as it was');
        assert.deepEqual(puts, []);
      }
      assert.equal(await page.isVisible('#kept'), false, c.what);
      assert.equal(await page.evaluate(() => window.localStorage.getItem(window.aquor.G.key + '-sin-leer')), null, c.what);
      // A later edit saves to the file as usual.
      await page.fill(cell(1, 1), '8');
      await savedState(home, 'macro', (x) => Object.values(x.species[0].counts).includes(8), 'a later edit: ' + c.what);
      assert.deepEqual(page.errors, [], c.what);
    } finally {
      await page.context().close();
      await program.stop();
      home.remove();
    }
  }
}, { timeout: 90000 });

test('refused changes of a second window are offered after reloading, and a second refusal keeps the first', async () => {
  const home = new Home();
  home.writeState('zooplancton', REAL);
  const program = await Program.start(home);
  const a = await newPage();
  const b = await a.context().newPage();
  b.errors = [];
  b.on('pageerror', (e) => b.errors.push(String(e)));
  try {
    await openWorkbench(a, program.base, 'zooplancton');
    await openWorkbench(b, program.base, 'zooplancton');
    await a.fill(cell(1, 1), '6');
    await savedState(home, 'zooplancton', (s) => s.species[0].counts.a === 6, 'the first window');
    // The second window adds a site over the older file: refused and kept.
    await b.fill(cell(0, 3), 'B3');
    await waitFor(async () => (await status(b)) === SAVE_CONFLICT, { what: 'the refused save' });
    await Promise.all([b.waitForNavigation(), b.click('#noticeOk')]);
    await ready(b);
    assert.equal(await b.isVisible('#kept'), true);
    assert.equal(await b.textContent('#keptText'),
      'Hay cambios de otra ventana que no se guardaron porque el archivo había cambiado. Frente al archivo: Sitios que se agregan: B3 · 1 valor distinto.');
    assert.equal(await b.textContent('#keptApply'), 'Aplicarlos sobre el archivo');

    // Left undecided, it survives a second refusal of the same window.
    await a.fill(cell(2, 2), '11');
    await savedState(home, 'zooplancton', (s) => s.species[1].counts.b === 11, 'the first window again');
    await b.fill(cell(2, 1), '3');
    await waitFor(async () => (await status(b)) === SAVE_CONFLICT, { what: 'the second refusal' });
    const keys = await b.evaluate(() => Object.keys(window.localStorage).filter((k) => k.includes('-otra-ventana')).sort());
    const key = await b.evaluate(() => window.aquor.G.key);
    assert.deepEqual(keys, [key + '-otra-ventana', key + '-otra-ventana-2']);

    // Reloading offers the first, then the second; applying one puts it over the file.
    await Promise.all([b.waitForNavigation(), b.click('#noticeOk')]);
    await ready(b);
    assert.match(await b.textContent('#keptText'), /Sitios que se agregan: B3 · 2 valores distintos\.$/);
    await b.click('#keptDrop');
    assert.equal(await b.isVisible('#kept'), true, 'the second one follows');
    assert.match(await b.textContent('#keptText'), /Frente al archivo: 2 valores distintos\.$/);
    await b.click('#keptApply');
    const s = await savedState(home, 'zooplancton', (x) => x.species[1].counts.a === 3, 'the second refused change applied');
    assert.deepEqual(table(s), { 'Baetis sp.': { R1: 6, R2: 2 }, Elmidae: { R1: 3, R2: 9 } });
    assert.equal(await b.isVisible('#kept'), false);
    assert.deepEqual(await b.evaluate(() => Object.keys(window.localStorage).filter((k) => k.includes('-otra-ventana'))), []);
    // Undo brings back the file as the first window left it.
    await b.click('#toastActions button');
    const back = await savedState(home, 'zooplancton', (x) => x.species[1].counts.b === 11, 'the undone apply');
    assert.deepEqual(table(back), { 'Baetis sp.': { R1: 6, R2: 2 }, Elmidae: { R2: 11 } });
    assert.deepEqual([...a.errors, ...b.errors], []);
  } finally {
    await a.context().close();
    await program.stop();
    home.remove();
  }
}, { timeout: 60000 });

test('a name with half an emoji, pasted or typed, is stored whole and never stops the saves', async () => {
  await withWorkbench({ id: 'macro' }, async (page, home) => {
    // Built in the page: a lone half must not be repaired on its way there.
    await page.evaluate(() => {
      const el = document.querySelector('#sheet input[data-r="0"][data-c="0"]');
      el.focus();
      const dt = new DataTransfer();
      dt.setData('text/plain', 'Taxón\tP1\nDaphnia ' + String.fromCharCode(0xd83d) + '\t3\nBosmina\t1\n');
      el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
    });
    let s = await savedState(home, 'macro', (x) => x.species.length === 2, 'the pasted table');
    assert.deepEqual(s.species.map((t) => t.name), ['Daphnia \ufffd', 'Bosmina']);
    // A typed character that arrives as half a pair.
    await page.evaluate(() => {
      const el = document.querySelector('#sheet input[data-r="2"][data-c="0"]');
      el.focus();
      el.value = 'Bosmina ' + String.fromCharCode(0xdca9);
      el.dispatchEvent(new Event('input', { bubbles: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
    });
    s = await savedState(home, 'macro', (x) => x.species[1].name !== 'Bosmina', 'the typed name');
    assert.equal(s.species[1].name, 'Bosmina \ufffd');
    // A paste of one text into a cell, which the browser itself puts in.
    await page.evaluate(() => {
      const el = document.querySelector('#sheet input[data-r="2"][data-c="0"]');
      el.focus();
      el.select();
      const dt = new DataTransfer();
      dt.setData('text/plain', 'Moina ' + String.fromCharCode(0xd83d));
      el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
    });
    s = await savedState(home, 'macro', (x) => x.species[1].name.startsWith('Moina'), 'the pasted name');
    assert.equal(s.species[1].name, 'Moina \ufffd');
    await waitFor(async () => /^Guardado a las/.test(await status(page)), { what: 'the saved status' });

    // Should half a character reach the state another way, the save says which text.
    await page.evaluate(() => {
      window.aquor.state.species[0].name = 'Daphnia ' + String.fromCharCode(0xd83d);
      window.aquor.touch();
    });
    await waitFor(async () => (await status(page)).startsWith('No se pudo guardar: el texto'), { what: 'the refused save' });
    assert.equal(await status(page),
      'No se pudo guardar: el texto «Daphnia \ufffd» tiene medio carácter (la mitad de un emoji o de un símbolo). Corrígelo y se guardará.');
    assert.equal(home.readState('macro').species[0].name, 'Daphnia \ufffd', 'the file keeps the last good save');
  });
});
