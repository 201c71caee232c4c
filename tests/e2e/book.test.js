// "Exportar a Excel" on the real program in Debian's Chromium: the workbook
// stored in the group's folder and read back by openpyxl, a second export of
// the same minute stored under its own number, "Abrir" with the stored name,
// a refused upload, the empty table, and outside the program the browser's
// download and a viewer's downloads.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor, newPage, openWorkbench, Home, Program, VERSION } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

const site = (id, code, name) => ({ id, code, name, estado: 'relevado' });
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: [site('a', 'P1', 'Puente'), site('b', 'P2', ''), site('c', 'P3', 'Río'), site('d', 'P4', '')],
  species: [
    { name: 'Daphnia', counts: { a: 10, b: 3, c: 1, d: 6 } },
    { name: 'Cyclops', counts: { a: 2, c: 7, d: 1 } },
    { name: 'Bosmina', counts: { b: 4, c: 2, d: 2 } },
  ],
  fq: { values: { a: { ph: '7,1' }, b: { ph: '7,5' }, c: { ph: '8' }, d: { ph: '<6' } } },
};

const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));
const waitToast = (page, re) => waitFor(async () => re.test(await toastText(page)) && toastText(page), { timeout: 240000, what: String(re) });
const button = (page) => page.$eval('#exportBtn', (b) => ({ text: b.textContent, disabled: b.disabled }));

// Clicks the button and gives what it showed at once.
async function clickExport(page) {
  return page.evaluate(() => {
    const b = document.getElementById('exportBtn');
    b.click();
    return { text: b.textContent, disabled: b.disabled };
  });
}

test('in the program: stored in the group folder, a second one numbered, "Abrir" with the stored name', { timeout: 900000 }, async (t) => {
  await withWorkbench({ id: 'zooplancton', state: STATE }, async (page, home) => {
    const busy = await clickExport(page);
    assert.deepEqual(busy, { text: 'Preparando…', disabled: true });
    const first = await waitToast(page, /^Excel guardado: /);
    assert.deepEqual(await button(page), { text: 'Exportar a Excel', disabled: false });
    const name = first.replace('Excel guardado: ', '');
    assert.match(name, /^Aquor Zooplancton \d{4}-\d\d-\d\d \d\d\.\d\d\.xlsx$/);
    const file = path.join(home.groupDir('zooplancton'), name);
    assert.ok(fs.existsSync(file), 'the workbook is in the group folder');

    // The same minute gives the same proposed name: the program stores the
    // second one under its number. (Tried twice in case a minute turns.)
    let prev = name;
    let second = null;
    for (let k = 0; k < 2 && !second; k++) {
      await page.evaluate(() => document.getElementById('toast').setAttribute('hidden', ''));
      await clickExport(page);
      const text = (await waitToast(page, /^Excel guardado: /)).replace('Excel guardado: ', '');
      if (text === prev.replace(/\.xlsx$/, ' (2).xlsx')) second = text;
      else prev = text;
    }
    assert.match(second, / \(2\)\.xlsx$/);
    assert.ok(fs.existsSync(path.join(home.groupDir('zooplancton'), second)));

    const posted = page.waitForRequest((r) => r.url().endsWith('/api/abrir-exportacion'));
    await page.click('#toastActions button:first-child');
    const req = await posted;
    assert.deepEqual(req.postDataJSON(), { nombre: second, modo: 'abrir' });
    assert.equal(req.headers()['x-aquor'], '1');

    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(file));
    assert.deepEqual(wb.sheets.map((s) => s.title), ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', 'Rarefacción y riqueza']);
    assert.deepEqual(wb.warnings, []);
    const [s1, s2, s3, s4, s5] = wb.sheets;
    assert.match(s1.cells.A3.value, new RegExp(`^Exportado el \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d con Aquor Zooplancton v${VERSION.replace(/\./g, '\\.')} · medida: individuos$`));
    assert.equal(s1.cells.F7.value, '=SUM(B7:E7)');
    assert.equal(s2.cells.A7.value, 'P1');
    assert.deepEqual(s3.images.map((im) => [im.row, im.col, im.px[0]]), [[5, 0, 1368], [5, 12, 1368], [25, 0, 1368], [25, 12, 1368]]);
    assert.equal(s4.images.length, 6);
    assert.equal(s5.images.length, 5);
  });
});

test('a refused upload shows the program\'s text; an empty table is not exported', { timeout: 900000 }, async () => {
  await withWorkbench({ id: 'zooplancton', state: STATE }, async (page) => {
    await page.route('**/api/exportar?*', (route) =>
      route.fulfill({ status: 413, contentType: 'text/plain', body: 'el libro supera los 256 MiB y no se guardó\n' }));
    await clickExport(page);
    assert.equal(await waitToast(page, /^No se pudo/), 'No se pudo exportar el Excel: el libro supera los 256 MiB y no se guardó');
    assert.deepEqual(await button(page), { text: 'Exportar a Excel', disabled: false });
  });
  await withWorkbench({ id: 'zooplancton', state: { ...STATE, species: [] } }, async (page) => {
    const seen = [];
    page.on('request', (r) => seen.push(r.url()));
    await clickExport(page);
    assert.equal(await waitToast(page, /vacía/), 'La tabla está vacía: pega tus datos antes de exportar');
    assert.deepEqual(seen.filter((u) => u.includes('exportar')), []);
  });
});

// A workbench page that does not find the program (its identity refused),
// with the state in the browser's storage.
async function outside(body, init = null) {
  const home = new Home();
  const program = await Program.start(home);
  const page = await newPage({ acceptDownloads: true });
  try {
    await page.route('**/api/info', (route) => route.fulfill({ status: 404, body: '' }));
    await page.addInitScript((s) => window.localStorage.setItem('aquor-zooplancton-v1', s), JSON.stringify(STATE));
    if (init) await page.addInitScript(init);
    await openWorkbench(page, program.base, 'zooplancton');
    await body(page);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
    await program.stop();
    home.remove();
  }
}

test('outside the program: the browser downloads the workbook; a viewer\'s downloads are used when offered', { timeout: 900000 }, async (t) => {
  await outside(async (page) => {
    const dl = page.waitForEvent('download', { timeout: 240000 });
    await clickExport(page);
    const d = await dl;
    assert.match(d.suggestedFilename(), /^Aquor Zooplancton \d{4}-\d\d-\d\d \d\d\.\d\d\.xlsx$/);
    assert.match(await waitToast(page, /^Libro de Excel generado/), /usa la aplicación de escritorio de Aquor\.$/);
    const file = await d.path();
    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(file));
    assert.equal(wb.sheets.length, 6);
    assert.equal(wb.sheets[2].images.length, 4);
  });
  // [the viewer's answer, the message]
  for (const [code, want] of [[null, 'Libro de Excel descargado'], ['declined', 'Descarga cancelada'],
    ['rate_limited', 'Ya hay una descarga esperando confirmación'], ['other', 'Esta vista no permite descargar el Excel. Usa la aplicación de escritorio de Aquor.']]) {
    await outside(async (page) => {
      await clickExport(page);
      assert.equal(await waitToast(page, /./), want);
      const saved = await page.evaluate(() => window.__saved);
      assert.equal(saved.length, 1);
      assert.match(saved[0].filename, /^Aquor Zooplancton .*\.xlsx$/);
      assert.ok(saved[0].size > 10000, 'the workbook itself');
    }, `window.__saved = []; window.AQUOR_VIEWER = { capability: async (name) => name !== 'downloads' ? null : {
        save: async ({ blob, filename }) => { window.__saved.push({ filename, size: blob.size });
          ${code ? `throw Object.assign(new Error('no'), { code: ${JSON.stringify(code)} });` : ''} } } };`);
  }
});

test('in English: sheet names and headers translated, number formats as they are', { timeout: 900000 }, async (t) => {
  await withWorkbench({ id: 'zooplancton', state: STATE, lang: 'en' }, async (page, home) => {
    await clickExport(page);
    const name = (await waitToast(page, /^Excel saved: /)).replace('Excel saved: ', '');
    assert.deepEqual(await button(page), { text: 'Export to Excel', disabled: false });
    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(path.join(home.groupDir('zooplancton'), name)));
    assert.deepEqual(wb.sheets.map((s) => s.title), ['1 Data table', '2 Alpha indices', '3 Alpha charts', '4 Beta diversity', '5 Correlation and PCA', 'Rarefaction and richness']);
    const s2 = wb.sheets[1].cells;
    assert.deepEqual([s2.A6.value, s2.E6.value, s2.E7.format, s2.D7.format], ['Site', 'Shannon (H′)', '0.000', 'General']);
  });
});
