// The fish tables from files in the real program: "Cargar de Excel" of tab 5
// loads a sheet of fish through the load dialog from a LibreOffice workbook
// and from a comma CSV, "Cargar de Excel" of tab 6 loads traits from an
// openpyxl workbook and a CSV, in Spanish and in English. The values are
// read back on the tabs (a weight of 2.125 g stays 2.125 g in English); a
// file that yields no fish row and a traits table without trait columns
// keep the dialog open with the reason and change nothing. A sheet of
// more lines than the box shows loads whole, with the edits made in the box.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { ROOT, withWorkbench, closeBrowser, waitFor, savedState, sleep, loadDialogState, chooseLoadFile } from './harness.js';

after(closeBrowser);

const FIX = path.join(ROOT, 'tests/fixtures/load');

const SPECIES = ['Astyanax eigenmanniorum', 'Jenynsia multidentata', 'Oncorhynchus mykiss'];
const OLD_ROW = { sitio: 'P1', especie: 'Astyanax eigenmanniorum', L: 60, W: 3, sexo: '', anom: '' };
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: [{ id: 'a', code: 'P1', name: '', estado: 'relevado' }, { id: 'b', code: 'P2', name: '', estado: 'relevado' }],
  species: SPECIES.map((name, i) => ({ name, family: '', counts: { a: i + 1, b: 2 } })),
  ictio: { ind: { rows: [OLD_ROW], lu: 'mm', lt: 'LT' } },
};

const open = (lang, hash, body) => withWorkbench({ id: 'peces', state: STATE, lang, hash }, body);

const dialog = loadDialogState;

async function choose(page, name) {
  await chooseLoadFile(page, path.isAbsolute(name) ? name : path.join(FIX, name));
  await page.waitForFunction(() => document.querySelector('#loadBox').value !== '' || document.querySelector('#loadError').textContent !== '');
}
const toast = (page) => page.textContent('#toastMsg');
const rowsOf = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.aquor.state.ictio.ind.rows)));
const weightCell = (page, r) => page.inputValue(`#fish-grid input.fg-in[data-r="${r}"][data-c="4"]`);

// The condition table's "Todos" cell of each species' K row.
async function kAll(page) {
  await page.$eval('#fish-cond-card', (e) => e.scrollIntoView());
  await page.waitForSelector('#fish-cond');
  return page.$$eval('#fish-cond tbody tr', (trs) =>
    Object.fromEntries(trs.filter((tr) => tr.querySelector('th')).map((tr) => [tr.querySelector('th').textContent.trim(), tr.lastElementChild.textContent.trim()])));
}

// Hand-worked: K = 100·W/Lcm³ of each fish of the fixtures (85 mm 9.5 g,
// 72 mm 2.125 g; 41.5 mm 0.875 g; 312 mm 1234.5 g, 250 mm 210 g), mean,
// sample deviation and n.
const K_ALL = { es: ['1,06 ± 0,69 (2)', '1,22 (1)', '2,70 ± 1,92 (2)'], en: ['1.06 ± 0.69 (2)', '1.22 (1)', '2.70 ± 1.92 (2)'] };
const kWanted = (lang) => Object.fromEntries(SPECIES.map((s, i) => [s, K_ALL[lang][i]]));

const TRAITS = {
  'astyanax eigenmanniorum': { origen: 'nativa', tol: 'intermedia', gremio: 'omnivoro', hab: 'columna' },
  'jenynsia multidentata': { origen: 'nativa', tol: 'tolerante', gremio: 'insectivoro' },
  'oncorhynchus mykiss': { origen: 'exotica', tol: 'intolerante', gremio: 'piscivoro', hab: 'columna' },
  'especie fantasma': { origen: 'nativa' },
};
const traitSelects = (page) =>
  page.$$eval('#ibi-traits tbody tr[data-i]', (trs) => trs.map((tr) => [...tr.querySelectorAll('select')].map((s) => s.value)));
const SELECTS = [['nativa', 'intermedia', 'omnivoro', 'columna'], ['nativa', 'tolerante', 'insectivoro', ''], ['exotica', 'intolerante', 'piscivoro', 'columna']];

test('tab 5 in Spanish: the fish sheet from a LibreOffice workbook, a file without fish refused, undo', async () => {
  await open(null, '#ind', async (page, home) => {
    const disk = () => fs.readFileSync(home.dataFile('peces'), 'utf8');
    await page.waitForSelector('#fish-grid');
    await page.click('#fishLoad');
    let d = await dialog(page);
    assert.deepEqual([d.open, d.title, d.button, d.box, d.error], [true, 'Cargar la planilla de individuos', 'Cargar individuos', '', '']);
    assert.equal(
      d.text,
      'Reemplaza la planilla de individuos. Una fila por pez. Primera fila: encabezados (Sitio, Especie, Longitud, Peso, Sexo, Anomalías, en cualquier orden; sobran las que no tengas). Si el encabezado de longitud dice «mm» o «cm», se toma esa unidad. El peso en gramos.',
    );

    // A workbook whose lines have no species, length or weight: the reason
    // in the dialog, the sheet and the data file as they were.
    const before = disk();
    await choose(page, 'peces-sin-filas.xlsx');
    await page.click('#loadGo');
    await page.waitForFunction(() => document.querySelector('#loadError').textContent !== '');
    d = await dialog(page);
    assert.deepEqual([d.open, d.error], [true, 'No se reconocen las columnas: la primera fila tiene que decir Sitio, Especie, Longitud, Peso…']);
    assert.deepEqual(await rowsOf(page), [OLD_ROW]);
    await sleep(300);
    assert.equal(disk(), before);

    // LibreOffice's workbook: the fish sheet after a notes sheet.
    await choose(page, 'peces.xlsx');
    d = await dialog(page);
    assert.deepEqual([d.sheet, d.error], ['Individuos', '']);
    assert.equal(d.box.split('\n')[2], 'P1\tAstyanax eigenmanniorum\t72\t2,125\tM\t');
    await page.click('#loadGo');
    assert.equal((await dialog(page)).open, false);
    assert.equal(await toast(page), 'Se cargaron 5 individuos');
    await waitFor(async () => (await page.textContent('#fishChip')) === '5 peces · 5 con longitud · 5 con peso', { what: 'the redrawn chip' });
    assert.deepEqual(
      [await weightCell(page, 2), await weightCell(page, 3), await weightCell(page, 4)],
      ['2,125', '0,875', '1234,5'],
    );
    assert.deepEqual(await kAll(page), kWanted('es'));
    const saved = await savedState(home, 'peces', (s) => s.ictio.ind.rows.length === 5, 'the loaded fish');
    assert.deepEqual(saved.ictio.ind.rows[3], { sitio: 'P2', especie: 'Oncorhynchus mykiss', L: 312, W: 1234.5, sexo: '', anom: '' });
    assert.equal(saved.ictio.ind.rows[2].anom, 'aleta erosionada');

    // Undo brings the earlier sheet back.
    await page.click('#toastActions button');
    await savedState(home, 'peces', (s) => s.ictio.ind.rows.length === 1, 'the undone load');
    await waitFor(async () => (await page.textContent('#fishChip')).startsWith('1 pez'), { what: 'the sheet of one fish' });
  });
});

test('tab 6 in Spanish: traits from an openpyxl workbook; a table without trait columns stays in the dialog', async () => {
  await open(null, '#ibi', async (page, home) => {
    await page.waitForSelector('#ibi-traits');
    await page.click('#ibiTraitsLoad');
    let d = await dialog(page);
    assert.deepEqual([d.open, d.title, d.button], [true, 'Cargar los rasgos por especie', 'Cargar rasgos']);
    assert.equal(
      d.text,
      'Agrega o corrige los rasgos de las especies que coincidan por nombre con la tabla de la pestaña 1. Primera fila: Especie y alguna de Origen, Tolerancia, Gremio trófico, Hábitat. Valores: nativa/exótica; intolerante/intermedia/tolerante; omnívoro/insectívoro/piscívoro/herbívoro; bentónica/columna.',
    );
    await page.fill('#loadBox', 'Especie\tColor\nAstyanax eigenmanniorum\tplateado\n');
    await page.click('#loadGo');
    d = await dialog(page);
    assert.deepEqual([d.open, d.error], [true, 'No se reconocen columnas de rasgos: la primera fila tiene que decir Origen, Tolerancia, Gremio trófico o Hábitat.']);
    assert.deepEqual(await page.evaluate(() => window.aquor.state.ictio.rasgos), {});

    await choose(page, 'rasgos.xlsx');
    assert.equal((await dialog(page)).sheet, 'Rasgos');
    await page.click('#loadGo');
    assert.equal((await dialog(page)).open, false);
    assert.equal(
      await toast(page),
      'Rasgos cargados: 12 valores (origen, tolerancia, gremio trófico, hábitat) · especies que no están en la tabla: Especie fantasma',
    );
    await waitFor(async () => JSON.stringify(await traitSelects(page)) === JSON.stringify(SELECTS), { what: 'the traits on the tab' });
    const saved = await savedState(home, 'peces', (s) => Object.keys(s.ictio.rasgos).length === 4, 'the traits on disk');
    assert.deepEqual(saved.ictio.rasgos, TRAITS);
  });
});

test('in English: the fish sheet from a CSV and a workbook (2.125 g stays 2.125 g), traits from a CSV, a refusal translated', async () => {
  await open('en', '#ind', async (page, home) => {
    await page.waitForSelector('#fish-grid');
    await page.click('#fishLoad');
    let d = await dialog(page);
    assert.deepEqual([d.title, d.button], ['Load the sheet of individuals', 'Load individuals']);
    assert.match(d.text, /^Replaces the sheet of individuals\. One row per fish\. First row: headers \(Site, Species, Length, Weight/);

    await choose(page, 'peces-en.csv');
    d = await dialog(page);
    assert.equal(d.box.split('\n')[3], 'P2\tJenynsia multidentata\t41.5\t0.875\tH\tfin, eroded');
    await page.click('#loadGo');
    assert.equal(await toast(page), '5 fish loaded');
    await waitFor(async () => (await weightCell(page, 2)) === '2.125', { what: 'the weight 2.125 on the sheet' });
    assert.deepEqual(await kAll(page), kWanted('en'));

    // A file without fish: refused in English, the CSV's fish kept.
    await page.click('#fishLoad');
    await choose(page, 'peces-sin-filas.xlsx');
    await page.click('#loadGo');
    await page.waitForFunction(() => document.querySelector('#loadError').textContent !== '');
    d = await dialog(page);
    assert.deepEqual([d.open, d.error], [true, 'The columns are not recognised: the first row must say Site, Species, Length, Weight…']);
    assert.equal((await rowsOf(page)).length, 5);

    // The workbook: its numbers handed on with a decimal point.
    await choose(page, 'peces.xlsx');
    d = await dialog(page);
    assert.equal(d.box.split('\n')[2], 'P1\tAstyanax eigenmanniorum\t72\t2.125\tM\t');
    await page.click('#loadGo');
    assert.equal((await dialog(page)).open, false);
    await waitFor(async () => (await page.textContent('#fishChip')) === '5 fish · 5 with length · 5 with weight', { what: 'the chip' });
    assert.deepEqual([await weightCell(page, 2), await weightCell(page, 4)], ['2.125', '1234.5']);
    assert.deepEqual(await kAll(page), kWanted('en'));
    const saved = await savedState(home, 'peces', (s) => s.ictio.ind.rows.some((r) => r.anom === 'aleta erosionada'), 'the workbook\'s fish');
    assert.equal(saved.ictio.ind.rows[1].W, 2.125);

    // Traits from a CSV on tab 6.
    await page.click('#tab-ibi');
    await page.waitForSelector('#ibi-traits');
    await page.click('#ibiTraitsLoad');
    d = await dialog(page);
    assert.deepEqual([d.title, d.button], ['Load the traits by species', 'Load traits']);
    await choose(page, 'rasgos.csv');
    await page.click('#loadGo');
    assert.equal((await dialog(page)).open, false);
    assert.match(await toast(page), /^Traits loaded: 12 values/);
    await waitFor(async () => JSON.stringify(await traitSelects(page)) === JSON.stringify(SELECTS), { what: 'the traits on the tab' });
    const miss = await page.evaluate(() => [...window.aquor.i18n.miss]);
    assert.deepEqual(miss.filter((t) => /individuos|rasgos|pez|Cargar|planilla|encabezado|gramos|Valores|Primera fila/i.test(t)), []);
  });
});

test('a sheet longer than the box: its first lines shown, an edit in them loaded with the other lines; replacing the whole box drops them', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-fishload-'));
  const file = path.join(dir, 'largo.csv');
  const lines = ['Sitio,Especie,Longitud (mm),Peso (g)'];
  for (let i = 0; i < 1500; i++) lines.push(`P${1 + (i % 2)},${SPECIES[i % 3]},${50 + (i % 100)},${(1 + (i % 7) / 8).toFixed(3)}`);
  fs.writeFileSync(file, lines.join('\r\n') + '\r\n');
  try {
    await open(null, '#ind', async (page) => {
      await page.waitForSelector('#fish-grid');
      await page.click('#fishLoad');
      await choose(page, file);
      const d = await dialog(page);
      assert.equal(d.box.split('\n').length, 1000);
      assert.equal(d.box.split('\n')[1], 'P1\tAstyanax eigenmanniorum\t50\t1,000');
      assert.equal(await page.textContent('#loadMore'), 'Se muestran las primeras 1000 líneas; las otras 501 se cargan tal como se leyeron del archivo.');
      // The first fish's site corrected in the box.
      await page.focus('#loadBox');
      await page.keyboard.press('Control+Home');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.type('Q');
      await page.click('#loadGo');
      assert.equal(await toast(page), 'Se cargaron 1500 individuos · sin columna de: Sexo, Anomalías');
      const rows = await rowsOf(page);
      assert.equal(rows.length, 1500);
      assert.deepEqual([rows[0].sitio, rows[1].sitio, rows[999].W, rows[1499].L], ['QP1', 'P2', 1.625, 149]);

      // Everything in the box replaced: only what was typed is loaded.
      await page.click('#fishLoad');
      await choose(page, file);
      assert.equal(await page.isVisible('#loadMore'), true);
      await page.focus('#loadBox');
      await page.keyboard.press('Control+A');
      await page.keyboard.insertText('Sitio\tEspecie\tLongitud\nP2\tJenynsia multidentata\t40');
      assert.equal(await page.isVisible('#loadMore'), false);
      await page.click('#loadGo');
      assert.equal(await toast(page), 'Se cargaron 1 individuos · sin columna de: Peso (g), Sexo, Anomalías');
      assert.deepEqual(await rowsOf(page), [{ sitio: 'P2', especie: 'Jenynsia multidentata', L: 40, W: '', sexo: '', anom: '' }]);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
