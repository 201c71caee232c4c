// The load dialog in the real program: workbooks written by xlsxwriter,
// LibreOffice and openpyxl and a Spanish Excel CSV chosen through the file
// button, the "Hoja" selector, loading into the taxa table (the same as
// pasting the text at A1) and into the physico-chemical table, and every
// failure keeping the dialog open and the data file as it was.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { DOMParser } from '@xmldom/xmldom';

import {
  ROOT, withWorkbench, closeBrowser, paste, cell, sleep, savedState as saved, loadDialogState, chooseLoadFile,
} from './harness.js';
import { readTableFile, FQ_HINT } from '../../workbench/entry/load.js';

after(closeBrowser);

const FIX = path.join(ROOT, 'tests/fixtures/load');
const fixture = (name) => path.join(FIX, name);
// What the reader gives for a fixture under node (checked there against
// openpyxl and Python's csv module).
const read = (name, opts = {}) => readTableFile(name, new Uint8Array(fs.readFileSync(fixture(name))), { DOMParser, lang: 'es', ...opts });

const EMPTY = { formato: 2, unit: 'individuos', example: false, sites: [], species: [] };
const THREE = {
  formato: 2, unit: 'individuos', example: false,
  sites: [{ id: 'a', code: 'RN1', name: '', estado: 'relevado' }, { id: 'b', code: 'RN2', name: 'Puente', estado: 'relevado' }, { id: 'c', code: 'RN3', name: '', estado: 'relevado' }],
  species: [{ name: 'Baetis', counts: { a: 3, b: 1 } }],
};

const dialog = loadDialogState;
const choose = (page, file) => chooseLoadFile(page, typeof file === 'string' ? fixture(file) : file);
// Waits until the chosen file gave the box a text or the error line a message.
const boxFilled = (page) => page.waitForFunction(() => {
  const d = document.querySelector('#loadDialog');
  return d.querySelector('#loadBox').value !== '' || d.querySelector('#loadError').textContent !== '';
});
const errorShown = (page) => page.waitForFunction(() => document.querySelector('#loadError').textContent !== '');

// The data file's content, with the site ids replaced by the sites' codes
// (a load and a paste give new sites ids of their own).
function byCodes(s) {
  const code = Object.fromEntries(s.sites.map((x) => [x.id, x.code]));
  const counts = (c) => Object.fromEntries(Object.entries(c).map(([id, v]) => [code[id], v]));
  return { ...s, sites: s.sites.map(({ id, ...rest }) => rest), species: s.species.map((sp) => ({ ...sp, counts: counts(sp.counts) })) };
}

test('the taxa table from workbooks: the probable sheet, "Hoja", recognition errors in the dialog, the load equal to the paste', async () => {
  await withWorkbench({ id: 'zooplancton', state: EMPTY }, async (page, home) => {
    const disk = () => fs.readFileSync(home.dataFile('zooplancton'), 'utf8');
    const before = disk();
    await page.click('#btnLoadFile');
    assert.deepEqual(await dialog(page), {
      open: true,
      title: 'Cargar tabla de Excel',
      text: 'La tabla que cargues reemplaza la actual. Primera fila: los sitios. Primera columna: taxones. La celda A1 puede tener cualquier cosa o estar vacía.',
      name: 'Excel (.xlsx) o CSV',
      sheets: null, sheet: null, box: '', error: '',
      button: 'Cargar tabla',
    });
    assert.equal(await page.getAttribute('#loadBox', 'placeholder'), 'Taxón\tGrupo\tP1\tP2\nMicrocystis sp.\tCianobacterias\t120\t35\nCosmarium sp.\tDesmidiáceas\t8\t14');
    await page.click('#loadGo');
    assert.equal((await dialog(page)).error, 'Elige un archivo o pega una tabla.');

    // xlsxwriter's book: a notes sheet first, the table second.
    const book = await read('xlsxwriter.xlsx');
    await choose(page, 'xlsxwriter.xlsx');
    await boxFilled(page);
    let d = await dialog(page);
    assert.deepEqual([d.name, d.sheets, d.sheet, d.error], ['xlsxwriter.xlsx', ['Notas', 'Datos', 'Físico-químicos'], 'Datos', '']);
    assert.equal(d.box, book.text);
    assert.match(d.box, /^\tRío Negro\t\t\nTaxón\tRN1\tRN2\tRN3\nBaetis sp. \(ninfas\)\t12,5\t1,125\t12,345\n/);

    // The notes sheet is no table: the recognition's message, nothing stored.
    await page.selectOption('#loadSheet', { label: 'Notas' });
    d = await dialog(page);
    assert.notEqual(d.box, book.text, 'choosing another sheet replaces the text');
    await page.click('#loadGo');
    d = await dialog(page);
    assert.equal(d.open, true);
    assert.equal(d.error, 'No se reconocen columnas. Copia las celdas directamente desde Excel (van separadas por tabulaciones).');
    await sleep(300);
    assert.equal(disk(), before, 'the data file is unchanged');

    await page.selectOption('#loadSheet', { label: 'Datos' });
    assert.equal((await dialog(page)).box, book.text);

    // openpyxl's book has one sheet: the selector goes.
    const one = await read('openpyxl-1904.xlsx');
    await choose(page, 'openpyxl-1904.xlsx');
    await page.waitForFunction((t) => document.querySelector('#loadBox').value === t, one.text);
    d = await dialog(page);
    assert.deepEqual([d.name, d.sheets, d.error], ['openpyxl-1904.xlsx', null, '']);
    await page.click('#loadGo');
    assert.equal((await dialog(page)).open, false);
    const message = await page.textContent('#toastMsg');
    assert.match(message, /^Tabla pegada: \d+ taxones y 3 sitios/);
    const loaded = await saved(home, 'zooplancton', (s) => s.species.length > 0, 'the loaded table');
    assert.deepEqual(loaded.sites.map((x) => x.code), ['P1', 'P2', 'P3']);
    // Numbers read back exactly.
    const count = (name, i) => loaded.species.find((sp) => sp.name === name).counts[loaded.sites[i].id];
    assert.deepEqual(
      [count('Baetis sp.', 0), count('Baetis sp.', 1), count('Baetis sp.', 2), count('Chironomidae', 1), count('Hyalella', 0), count('Hyalella', 1), count('Hyalella', 2)],
      [12.5, 1.125, 12.345, 0.001, 1.5e-7, 1e21, 0.1],
    );

    // Undo, then the same text pasted at A1: the same table and message.
    await page.click('#toastActions button');
    await saved(home, 'zooplancton', (s) => s.species.length === 0, 'the undone load');
    await paste(page, cell(0, 0), one.text);
    assert.equal(await page.textContent('#toastMsg'), message);
    const pasted = await saved(home, 'zooplancton', (s) => s.species.length === loaded.species.length, 'the pasted table');
    assert.deepEqual(byCodes(pasted), byCodes(loaded));
  });
});

test('files that cannot be read, a LibreOffice book, a Spanish Excel CSV and a box typed with semicolons', async () => {
  await withWorkbench({ id: 'zooplancton', state: EMPTY }, async (page, home) => {
    const disk = () => fs.readFileSync(home.dataFile('zooplancton'), 'utf8');
    const before = disk();
    await page.click('#btnLoadFile');
    // A readable file first, so that the failures are seen to empty the box.
    await choose(page, 'libreoffice.xlsx');
    await boxFilled(page);
    let d = await dialog(page);
    assert.deepEqual([d.sheets, d.box], [null, (await read('libreoffice.xlsx')).text], 'one sheet: no selector');
    const cases = [
      [{ name: 'Libro1.XLS', buffer: fs.readFileSync(fixture('xlsxwriter.xlsx')) },
        'No se pudo leer el archivo: los archivos .xls antiguos no se pueden leer: en Excel usa «Guardar como» → Libro de Excel (.xlsx)'],
      [{ name: 'roto.xlsx', buffer: Buffer.from('Taxón\tP1\nBaetis\t3\n') }, 'No se pudo leer el archivo: no es un archivo .xlsx válido'],
    ];
    for (const [file, error] of cases) {
      await choose(page, file);
      await errorShown(page);
      d = await dialog(page);
      assert.deepEqual([d.open, d.name, d.box, d.error, d.sheets], [true, file.name, '', error, null], file.name);
    }
    await page.click('#loadCancel');
    assert.equal((await dialog(page)).open, false);
    await sleep(300);
    assert.equal(disk(), before, 'the data file is unchanged');

    // Opening again starts clean; a cp1252 CSV with semicolons reads as the
    // table it is.
    await page.click('#btnLoadFile');
    d = await dialog(page);
    assert.deepEqual([d.name, d.box, d.error, d.sheets], ['Excel (.xlsx) o CSV', '', '', null]);
    await choose(page, 'excel-es.csv');
    await boxFilled(page);
    d = await dialog(page);
    assert.equal(d.box, (await read('excel-es.csv')).text);
    assert.match(d.box, /^Taxón\tRío Negro – 1\tRío Negro – 2 \(€\)\n/);
    await page.click('#loadGo');
    assert.equal((await dialog(page)).open, false);
    let s = await saved(home, 'zooplancton', (x) => x.species.length === 3, 'the CSV table');
    assert.deepEqual(s.species.map((sp) => sp.name), ['Hidrobiidae', 'Baetis; sp.', 'Ñandú']);
    assert.deepEqual(s.species[1].counts, { [s.sites[0].id]: 1234.5, [s.sites[1].id]: 0.001 });

    // Text typed into the box with semicolons instead of tabs.
    await page.click('#btnLoadFile');
    await page.fill('#loadBox', 'Taxón;S1;S2\nDaphnia;3;4,5\nBosmina;;7\n');
    await page.click('#loadGo');
    s = await saved(home, 'zooplancton', (x) => x.species.length === 2, 'the typed table');
    assert.deepEqual(s.sites.map((x) => x.code), ['S1', 'S2']);
    assert.deepEqual(s.species.map((sp) => [sp.name, Object.values(sp.counts)]), [['Daphnia', [3, 4.5]], ['Bosmina', [7]]]);
  });
});

test('the physico-chemical table from a workbook: its sheet by name, an unrecognised table kept in the dialog, undo', async () => {
  await withWorkbench({ id: 'zooplancton', state: THREE, hash: '#alfa' }, async (page, home) => {
    await page.$eval('#alfaSlot', (e) => e.scrollIntoView());
    await page.waitForSelector('#fq-grid');
    await page.click('#fqLoad');
    let d = await dialog(page);
    assert.deepEqual([d.title, d.text, d.button], [
      'Cargar fisicoquímicos de Excel',
      'Los fisicoquímicos que cargues reemplazan los actuales. Primera fila: las variables (pH, Temperatura, Conductividad, OD, TDS, en cualquier orden). Primera columna: los sitios, con el mismo nombre que en la tabla de la pestaña 1.',
      'Cargar fisicoquímicos',
    ]);
    // A table whose header names no variable (numbers only) stays in the dialog.
    await page.fill('#loadBox', 'Sitio\t2023\nRN1\t3\n');
    await page.click('#loadGo');
    d = await dialog(page);
    assert.deepEqual([d.open, d.error], [true, 'No se reconocen las columnas: la primera fila tiene que traer pH, Temperatura, Conductividad, OD, TDS']);

    const want = await read('xlsxwriter.xlsx', { hint: FQ_HINT });
    await choose(page, 'xlsxwriter.xlsx');
    await boxFilled(page);
    d = await dialog(page);
    assert.deepEqual([d.sheet, d.box, d.error], ['Físico-químicos', want.text, '']);
    assert.equal(d.box, 'Sitio\tpH\tT (°C)\nRN1\t7,2\t18,5\nRN2\t6,9\t17');
    await page.click('#loadGo');
    assert.equal((await dialog(page)).open, false);
    assert.equal(await page.textContent('#toastMsg'), 'Fisicoquímicos cargados: 4 valores de 2 variables');
    const s = await saved(home, 'zooplancton', (x) => x.fq && x.fq.corner === 'Sitio', 'the loaded values');
    assert.deepEqual(s.fq.values, { a: { ph: 7.2, temp: 18.5 }, b: { ph: 6.9, temp: 17 } });
    assert.equal(await page.inputValue('#fq-grid input[data-r="2"][data-c="1"]'), '6,9', 'the card shows them');
    await page.click('#toastActions button');
    await saved(home, 'zooplancton', (x) => !x.fq || !x.fq.corner, 'the undone load');
  });
});

test('the dialog in English and Portuguese: every text translated, the file\'s name and sheets as written', async () => {
  const cases = [
    ['en', 'Load table from Excel', 'Choose file…', 'Load table', 'Taxon\tS1\tS2\nBaetidae\t12\t4\nChironomidae\t30\t18\nHyalella\t5\t0'],
    ['pt', 'Carregar tabela do Excel', 'Escolher arquivo…', 'Carregar tabela', 'Táxon\tS1\tS2\nBaetidae\t12\t4\nChironomidae\t30\t18\nHyalella\t5\t0'],
  ];
  for (const [lang, title, pick, button, example] of cases) {
    await withWorkbench({ id: 'macro', state: EMPTY, lang }, async (page) => {
      await page.click('#btnLoadFile');
      await choose(page, 'xlsxwriter.xlsx');
      await boxFilled(page);
      await page.selectOption('#loadSheet', { label: 'Notas' });
      await page.click('#loadGo');
      await errorShown(page);
      await sleep(200);
      const d = await dialog(page);
      assert.deepEqual([d.title, d.button, d.name, d.sheets], [title, button, 'xlsxwriter.xlsx', ['Notas', 'Datos', 'Físico-químicos']], lang);
      assert.equal(await page.textContent('#loadPick'), pick);
      assert.equal(await page.getAttribute('#loadBox', 'placeholder'), example);
      const miss = await page.evaluate(() => [...window.aquor.i18n.miss]);
      const ours = miss.filter((t) => /archivo|Excel|Hoja|tabla|pega|cargues|Cancelar|Cargar|columnas|Taxón S1/i.test(t));
      assert.deepEqual(ours, [], `${lang}: texts without a translation`);
    });
  }
});
