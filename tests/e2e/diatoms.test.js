// The diatom indices of the phytobenthos workbench on the real program: the
// ten sites of the fixture, the stored IBD table and code dictionary in the
// data folder, a weighted-average table loaded through the load dialog; the
// tab's values as R computes them, the dictionary's names beside the codes
// of the sheet, a choice made and undone, and the workbook stored by the
// program read back by openpyxl (sheets 5 and 6).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { withProgram, newPage, openWorkbench, closeBrowser, waitFor, ROOT, savedState, LAST_SHEETS } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

const FIX = JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/fixtures/diatom-sites.json'), 'utf8'));
const R = JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/fixtures/diatom-indices.json'), 'utf8'));

const SITES = FIX.sites.map((code, i) => ({ id: 's' + i, code, name: '', estados: { fitobentos: 'relevado' } }));
const state = () => ({
  formato: 2, unit: 'conteo', example: false,
  sites: SITES,
  species: FIX.taxa.map((name, j) => ({
    name, counts: Object.fromEntries(FIX.counts[j].map((v, i) => [SITES[i].id, v]).filter(([, v]) => v > 0)),
  })),
});
// The weighted-average table as a person pastes it into the dialog, with
// the decimal comma of the Spanish interface.
const WA_TEXT = [
  `Índice\t${FIX.wa.nombre}`,
  `Escala\t${String(FIX.wa.escala[0]).replace('.', ',')}\t${FIX.wa.escala[1].toString().replace('.', ',')}`,
  ...FIX.wa.clases.map(([lim, name]) => `Clase\t${lim}\t${name}`),
  'Taxón\tCódigo\ts\tv',
  ...FIX.wa.filas.map((r) => r.map((x) => String(x).replace('.', ',')).join('\t')),
].join('\n');

const es = (v, d) => v.toFixed(d).replace('.', ',');
const classOf = (clases, v) => (clases.find((k) => v >= (k.lim ?? k[0])) || null);
const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));
const results = (page) => page.$$eval('#diat-table tbody tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent.replace(/\s+/g, ' ').trim())));

test('ten sites with a loaded table and the stored IBD table: the tab, sheet 5 and sheet 6', { timeout: 300000 }, async (t) => {
  await withProgram(async (program, home) => {
    const page = await newPage();
    try {
      await openWorkbench(page, program.base, 'fitobentos');
      // The dictionary's name beside a code in the sheet.
      assert.equal(await page.textContent('#sheet tr[data-row="1"] .nm-note'), 'Achnanthidium minutissimum');
      assert.equal(await page.$('#sheet tr[data-row="11"] .nm-note'), null, 'NPAL is not in the dictionary');

      await page.click('#tab-diat');
      await page.waitForSelector('#diat-table');
      await page.click('#diat-tables [data-act="load-media"]');
      await page.fill('#loadBox', WA_TEXT);
      await page.click('#loadGo');
      await waitFor(async () => (await toastText(page)).startsWith('IPS de prueba: 9 entradas cargadas'), { what: 'the load toast' });
      await savedState(home, 'fitobentos', (s) => s.diat && s.diat.tablas && s.diat.tablas.length === 1, 'the loaded table');

      // The stored table first, then the loaded one: value, class, coverage.
      const want = R.sitios.map((r) => {
        const kI = classOf(FIX.ibd.clases, r.perfil.valor);
        const kW = classOf(FIX.wa.clases, r.media.valor);
        return [r.sitio, es(r.perfil.valor, 2), kI ? kI.nombre : '—', `${es(100 * r.perfil.cobertura, 1)} %`,
          es(r.media.valor, 2), kW ? kW[1] : '—', `${es(100 * r.media.cobertura, 1)} %`];
      });
      assert.deepEqual(await results(page), want);
      // The charts are drawn as they come near the window.
      await page.$eval('#diat-charts', (el) => el.scrollIntoView());
      await waitFor(async () => (await page.$$eval('#diat-charts .chart svg', (s) => s.length)) === 2, { what: 'one bar chart per table' });
      // The profile's class fills of the first site.
      const fills = await page.$$eval('table.diat-fills[data-id="ibd"] tbody tr:first-child td', (c) => c.map((x) => x.textContent));
      assert.deepEqual(fills, R.sitios[0].perfil.fills.map((f) => `${es(100 * f, 1)} %`));
      // Taxa without entry are listed per site.
      const d1 = await page.textContent('#diat-missing li[data-site="D1"]');
      assert.match(d1, /IBD guardado: Ulnaria ulna, Surirella sp\., Planothidium lanceolatum/);
      assert.match(d1, /IPS de prueba: Fragilaria capucina, Surirella sp\./);

      // A choice above the proposal, then undone.
      await page.click('details.diat-match[data-id="t1"] summary');
      const sel = 'details.diat-match[data-id="t1"] input.diat-choice[data-key="fragilaria capucina"]';
      await page.fill(sel, 'Ulnaria ulna');
      await page.press(sel, 'Tab');
      await savedState(home, 'fitobentos', (s) => s.diat.asig && s.diat.asig.t1 && s.diat.asig.t1['fragilaria capucina'] === 'Ulnaria ulna', 'the choice');
      const d1cover = () => page.textContent('#diat-table tr[data-site="D1"] td[data-cover="t1"]');
      // D1: Fragilaria capucina 20 of 117 now counts.
      const r0 = R.sitios[0].media;
      assert.equal(await d1cover(), `${es(100 * (r0.cobertura + 20 / 117), 1)} %`);
      await page.click('#toastActions button');
      await waitFor(async () => (await d1cover()) === `${es(100 * r0.cobertura, 1)} %`, { what: 'the undone choice' });

      await page.click('#exportBtn');
      const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 120000, what: 'the stored workbook' });
      assert.deepEqual(page.errors, []);
      if (openpyxlMissing()) return t.skip(openpyxlMissing());
      const wb = openpyxlRead(fs.readFileSync(path.join(home.groupDir('fitobentos'), done.replace('Excel guardado: ', ''))));
      assert.deepEqual(wb.warnings, []);
      assert.deepEqual(wb.sheets.map((s) => s.title), ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', '6 Índices de diatomeas', ...LAST_SHEETS.es]);
      const cells = (sh) => Object.entries(sh.cells);
      const at = (sh, ref) => sh.cells[ref]?.value;
      const six = wb.sheets[5];
      assert.deepEqual(['A7', 'B7', 'C7', 'D7', 'E7'].map((r) => at(six, r)), ['Índice', 'Tipo', 'Archivo', 'Fecha', 'Entradas']);
      assert.deepEqual(['A8', 'B8', 'C8', 'E8'].map((r) => at(six, r)), ['IBD guardado', 'perfiles de 7 clases', 'referencia-ibd.json (tabla IBD guardada)', 7]);
      assert.deepEqual(['A9', 'B9', 'C9', 'E9'].map((r) => at(six, r)), ['IPS de prueba', 'promedio ponderado', 'tabla pegada', 9]);
      assert.equal(at(six, 'A11'), 'Resultados por sitio');
      assert.equal(six.images.length, 2, 'one bar chart per table');
      R.sitios.forEach((r, i) => {
        const row = 13 + i;
        assert.equal(at(six, `A${row}`), r.sitio);
        assert.ok(Math.abs(at(six, `C${row}`) - r.perfil.valor) < 1e-9, `${r.sitio} profile`);
        assert.ok(Math.abs(at(six, `F${row}`) - r.media.valor) < 1e-9, `${r.sitio} weighted average`);
        assert.ok(Math.abs(at(six, `H${row}`) - 100 * r.media.cobertura) < 1e-9, `${r.sitio} coverage`);
        const k = classOf(FIX.wa.clases, r.media.valor);
        assert.equal(at(six, `G${row}`), k ? k[1] : null);
      });
      // A class cell carries its class's fill.
      const fillOf = { 'Muy buena': 'FF2A78D6', Buena: 'FF2E964A', Moderada: 'FFE3B505', Mala: 'FFEB6834', 'Muy mala': 'FFC62828' };
      for (let row = 13; row < 23; row++) {
        const c = six.cells[`G${row}`];
        if (c && c.value) assert.equal(c.fill, fillOf[c.value], `G${row}`);
      }
      // Sheet 5: both indices among the values per site.
      const five = wb.sheets[4];
      for (const [name, key] of [['IBD guardado', 'perfil'], ['IPS de prueba', 'media']]) {
        const head = cells(five).find(([, c]) => c.value === name);
        assert.ok(head, `${name} is a column of sheet 5`);
        const col = head[0].replace(/\d+/g, '');
        const row = Number(head[0].replace(/\D+/g, ''));
        R.sitios.forEach((r, i) => assert.ok(Math.abs(at(five, `${col}${row + 1 + i}`) - r[key].valor) < 1e-9, `${name} ${r.sitio} in sheet 5`));
      }
    } finally {
      await page.context().close();
    }
  }, (home) => {
    home.writeState('fitobentos', state());
    home.write('referencia-ibd.json', JSON.stringify(FIX.ibd));
    home.write('referencia-omnidia.json', JSON.stringify(FIX.dic));
  });
});

test('a dictionary loaded from the tab is stored in the shared file and undone from the toast; the tab in English misses no text', { timeout: 120000 }, async () => {
  await withProgram(async (program, home) => {
    const page = await newPage();
    try {
      await openWorkbench(page, program.base, 'fitobentos', '#diatomeas');
      await page.waitForSelector('#diat-tables');
      assert.match(await page.textContent('#diat-dic'), /^Diccionario de códigos: 3 códigos$/);
      await page.click('#diat-tables [data-act="load-dic"]');
      await page.fill('#loadBox', 'Código\tTaxón\nnpal\tNitzschia palea\nULUL\tUlnaria ulna');
      await page.click('#loadGo');
      await waitFor(async () => (await toastText(page)) === 'Diccionario de códigos guardado: 2 códigos', { what: 'the dictionary toast' });
      const stored = () => JSON.parse(fs.readFileSync(path.join(home.data, 'referencia-omnidia.json'), 'utf8'));
      assert.deepEqual(stored(), { rows: [['NPAL', 'Nitzschia palea'], ['ULUL', 'Ulnaria ulna']] });
      await page.click('#tab-datos');
      // NPAL now has its name beside it in the sheet; ADMI no longer.
      await waitFor(async () => (await page.$eval('#sheet tr[data-row="11"]', (r) => r.querySelector('.nm-note')?.textContent)) === 'Nitzschia palea', { what: 'the new name beside NPAL' });
      assert.equal(await page.$('#sheet tr[data-row="1"] .nm-note'), null);
      await page.click('#tab-diat');
      await page.click('#diat-tables [data-act="load-dic"]');
      await page.fill('#loadBox', 'nada que leer');
      await page.click('#loadGo');
      assert.match(await page.textContent('#loadError'), /^No se encontraron filas con un código y un nombre/);
      await page.click('#loadCancel');
      await page.evaluate(() => window.aquor.undo());
      await waitFor(() => JSON.stringify(stored()) === JSON.stringify(FIX.dic), { what: 'the previous dictionary written back' });
      assert.deepEqual(page.errors, []);
    } finally {
      await page.context().close();
    }
    // In English (the browser's language: no language stored): the tab with both tables and the dictionary leaves no
    // text of its own untranslated (the tables' and taxa's names are data).
    const en = await newPage({ locale: 'en-US' });
    try {
      await openWorkbench(en, program.base, 'fitobentos', '#diatomeas');
      await en.waitForSelector('#diat-table');
      await en.click('details.diat-match[data-id="ibd"] summary');
      await en.waitForSelector('details.diat-match[data-id="ibd"] table.diat-rows');
      assert.match(await en.textContent('#tab-diat'), /Diatom indices$/);
      const miss = (await en.evaluate(() => Array.from(window.aquor.i18n.miss))).filter((t) => !/^(IBD guardado|IPS de prueba|D\d+)$/.test(t));
      assert.deepEqual(miss, []);
      assert.deepEqual(en.errors, []);
    } finally {
      await en.context().close();
    }
  }, (home) => {
    home.writeState('fitobentos', state());
    home.write('referencia-ibd.json', JSON.stringify(FIX.ibd));
    home.write('referencia-omnidia.json', JSON.stringify(FIX.dic));
  });
});
