// The macroinvertebrate metrics beyond BMWP' in the browser against the real
// program: a 12-site table with the metrics on tab 5, two score tables of
// the user's region loaded side by side (and the refusals on the way), a
// tolerance table loaded from a CSV file for Hilsenhoff's index, the new
// variables among the PCA's chips, and all of it in the exported workbook's
// sheets 5 and 6 read back by openpyxl.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor, savedState as saved, chooseLoadFile } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

// Site k (P1 to P12): Baetis (Baetidae) k, Anacroneuria (Perlidae) 1 at odd
// k, Smicridea (Hydropsychidae) 2 where k is a multiple of 3, Chironomus 10,
// Tubifex (Tubificidae) 12 − k, Hyalella 1 from k = 7 on, and at P12 one
// Foo of a family the list does not know (Xyzidae).
const sites = Array.from({ length: 12 }, (_, i) => ({ id: `s${i + 1}`, code: `P${i + 1}`, name: '', estado: 'relevado' }));
const per = (f) => Object.fromEntries(sites.map((s, i) => [s.id, f(i + 1)]).filter(([, v]) => v > 0));
const STATE = {
  formato: 2, unit: 'individuos', example: false, sites,
  species: [
    { name: 'Baetis', familia: 'Baetidae', counts: per((k) => k) },
    { name: 'Anacroneuria', familia: 'Perlidae', counts: per((k) => k % 2) },
    { name: 'Smicridea', familia: 'Hydropsychidae', counts: per((k) => (k % 3 === 0 ? 2 : 0)) },
    { name: 'Chironomus', familia: 'Chironomidae', counts: per(() => 10) },
    { name: 'Tubifex', familia: 'Tubificidae', counts: per((k) => 12 - k) },
    { name: 'Hyalella', familia: 'Hyalellidae', counts: per((k) => (k > 6 ? 1 : 0)) },
    { name: 'Foo', familia: 'Xyzidae', counts: per((k) => (k === 12 ? 1 : 0)) },
  ],
};

// Worked out apart from the program (a separate script over the same
// counts): site, taxa, families, EPT families, % EPT, % Chironomidae,
// % Oligochaeta, % dominant, EPT/Chironomidae. P1: N = 1+1+10+11 = 23;
// EPT 2 families with 2 individuals (8,7 %); Chironomidae 10/23 (43,5 %);
// Tubifex 11/23 (47,8 %), also the dominant; EPT/Chir 2/10.
const METRICS = [
  ['P1', '4', '4', '2', '8,7', '43,5', '47,8', '47,8', '0,20'],
  ['P2', '3', '3', '1', '9,1', '45,5', '45,5', '45,5', '0,20'],
  ['P3', '5', '5', '3', '24,0', '40,0', '36,0', '40,0', '0,60'],
  ['P4', '3', '3', '1', '18,2', '45,5', '36,4', '45,5', '0,40'],
  ['P5', '4', '4', '2', '26,1', '43,5', '30,4', '43,5', '0,60'],
  ['P6', '4', '4', '2', '33,3', '41,7', '25,0', '41,7', '0,80'],
  ['P7', '5', '5', '2', '33,3', '41,7', '20,8', '41,7', '0,80'],
  ['P8', '4', '4', '1', '34,8', '43,5', '17,4', '43,5', '0,80'],
  ['P9', '6', '6', '3', '46,2', '38,5', '11,5', '38,5', '1,20'],
  ['P10', '4', '4', '1', '43,5', '43,5', '8,7', '43,5', '1,00'],
  ['P11', '5', '5', '2', '50,0', '41,7', '4,2', '45,8', '1,20'],
  ['P12', '5', '5', '2', '53,8', '38,5', '0,0', '46,2', '1,40'],
];
const EPT = [2, 1, 3, 1, 2, 2, 2, 1, 3, 1, 2, 2];

// Two tables typed for this test (not published ones). IBMWP: classes from
// 101 (I), 61, 36, 16, the rest V; BMWP-CR: 20 and more "Buena", else "Mala".
const IBMWP = 'Familia\tIBMWP\nBaetidae\t4\nPerlidae\t10\nHydropsychidae\t5\nChironomidae\t2\nOligochaeta\t1\nHyalellidae\t6';
const CR = 'Familia\tPuntaje\nBaetidae\t5\nPerlidae; Hydropsychidae\t9\nChironomidae\t2';
// Per site: IBMWP score, n, ASPT, class; BMWP-CR the same (Tubificidae
// scores 1 through Oligochaeta in IBMWP; Hyalellidae and the worms are not
// in BMWP-CR). P1: IBMWP 4 + 10 + 2 + 1 = 17, n 4; CR 5 + 9 + 2 = 16, n 3.
const SCORES = [
  ['17', '4', '4,25', 'IV', '16', '3', '5,33', 'Mala'],
  ['7', '3', '2,33', 'V', '7', '2', '3,50', 'Mala'],
  ['22', '5', '4,40', 'IV', '25', '4', '6,25', 'Buena'],
  ['7', '3', '2,33', 'V', '7', '2', '3,50', 'Mala'],
  ['17', '4', '4,25', 'IV', '16', '3', '5,33', 'Mala'],
  ['12', '4', '3,00', 'V', '16', '3', '5,33', 'Mala'],
  ['23', '5', '4,60', 'IV', '16', '3', '5,33', 'Mala'],
  ['13', '4', '3,25', 'V', '7', '2', '3,50', 'Mala'],
  ['28', '6', '4,67', 'IV', '25', '4', '6,25', 'Buena'],
  ['13', '4', '3,25', 'V', '7', '2', '3,50', 'Mala'],
  ['23', '5', '4,60', 'IV', '16', '3', '5,33', 'Mala'],
  ['17', '4', '4,25', 'IV', '16', '3', '5,33', 'Mala'],
];

// Tolerance values (typed for this test); Hyalellidae and Xyzidae have
// none. P1: (1·4 + 1·1 + 10·8 + 11·8) / 23 = 7,52; classes up to 5
// "Buena", up to 6,5 "Regular", the rest "Pobre".
const TOL_CSV = 'Familia;Tolerancia\nBaetidae;4\nPerlidae;1\nHydropsychidae;4\nChironomidae;8\nOligochaeta;8\nCaenidae;11\n';
const FBI = [7.521739, 7.636364, 6.92, 7.272727, 6.826087, 6.666667, 6.478261, 6.545455, 5.96, 6.181818, 5.782609, 5.666667];
const FBI_CLASS = ['Pobre', 'Pobre', 'Pobre', 'Pobre', 'Pobre', 'Pobre', 'Regular', 'Pobre', 'Regular', 'Regular', 'Regular', 'Regular'];
const es2 = (v) => v.toFixed(2).replace('.', ',');

const cells = (page, sel) =>
  page.$$eval(`${sel} tbody tr`, (rows) => rows.map((r) => [...r.children].map((c) => c.textContent.replace(/\s+/g, ' ').trim())));
const toast = (page) => page.textContent('#toastMsg');
const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));

async function loadScoreTable(page, home, { nombre, cita, clases, text, count }) {
  await page.fill('#macro-t-nombre', nombre);
  await page.fill('#macro-t-cita', cita);
  await page.fill('#macro-t-clases', clases);
  await page.click('#macro-t-load');
  await page.waitForSelector('#loadDialog[open]');
  assert.equal(await page.textContent('#loadTitle'), `Cargar los puntajes de ${nombre}`);
  await page.fill('#loadBox', text);
  await page.click('#loadGo');
  await saved(home, 'macro', (s) => s.bio?.puntajes?.length === count, `the table ${nombre}`);
}

test('12 sites: metrics, two score tables side by side and a tolerance table, on tab 5 and in sheets 5 and 6', { timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-tol-'));
  const csv = path.join(dir, 'tolerancia.csv');
  fs.writeFileSync(csv, TOL_CSV);
  try {
    await withWorkbench({ id: 'macro', state: STATE, hash: '#bio' }, async (page, home) => {
      await page.waitForSelector('#macro-table');
      assert.deepEqual(await cells(page, '#macro-table'), METRICS);
      // Xyzidae is named, not placed; the guide cites Hilsenhoff.
      assert.deepEqual(await page.$$eval('#macro-notes li', (l) => l.map((x) => x.textContent.replace(/\s+/g, ' ').trim())),
        ['P12 Sin orden ni clase en la lista de familias: Xyzidae']);
      assert.match(await page.textContent('#macro-guide-list'), /IBF de Hilsenhoff · .* Hilsenhoff \(1988\), J\. N\. Am\. Benthol\. Soc\. 7: 65-68/);
      // P3 (N 25): Insecta 4 families (Baetidae, Perlidae, Hydropsychidae,
      // Chironomidae) with 16 individuals; Clitellata Tubificidae with 9.
      const classes = await page.$$eval('#macro-classes thead th', (h) => h.map((x) => x.textContent.trim()));
      assert.deepEqual(classes, ['Sitio', 'Insecta', 'Clitellata', 'Malacostraca']);
      assert.deepEqual((await cells(page, '#macro-classes'))[2], ['P3', '4 · 64,0 %', '1 · 36,0 %', '—']);
      // The orders open on demand, in the order the taxa bring them: at P3
      // Ephemeroptera 3 of 25 (12,0 %), Trichoptera 2 (8,0 %), Diptera 10.
      await page.click('#macro-orders-box summary');
      await page.waitForSelector('#macro-orders');
      const orders = await page.$$eval('#macro-orders thead th', (h) => h.map((x) => x.textContent.trim()));
      assert.deepEqual(orders, ['Sitio', 'Ephemeroptera', 'Plecoptera', 'Trichoptera', 'Diptera', 'Tubificida', 'Amphipoda']);
      assert.deepEqual((await cells(page, '#macro-orders'))[2], ['P3', '1 · 12,0 %', '1 · 4,0 %', '1 · 8,0 %', '1 · 40,0 %', '1 · 36,0 %', '—']);

      // Refusals: no name, then a built-in name; a text without scores in the dialog.
      await page.click('#macro-t-load');
      assert.equal(await page.textContent('#macro-t-error'), 'Escribe el nombre de la tabla antes de cargar sus puntajes.');
      await page.fill('#macro-t-nombre', 'ABI');
      await page.click('#macro-t-load');
      assert.equal(await page.textContent('#macro-t-error'), '«ABI» es el nombre de un índice de Aquor: elige otro.');
      await page.fill('#macro-t-nombre', 'IBMWP');
      await page.fill('#macro-t-clases', '101\tI\nmucho\tII');
      await page.click('#macro-t-load');
      assert.equal(await page.textContent('#macro-t-error'), 'Clases, línea 2: el límite «mucho» no es un número');
      await page.fill('#macro-t-clases', '101\tI');
      await page.click('#macro-t-load');
      await page.fill('#loadBox', 'Familia\tPuntaje\nBaetidae\t12\n');
      await page.click('#loadGo');
      assert.equal(await page.textContent('#loadError'),
        'No se encontraron filas con una familia y un puntaje de 0 a 10. Revisa que haya una columna de familias y otra de puntajes.');
      await page.click('#loadCancel');

      await loadScoreTable(page, home, {
        nombre: 'IBMWP', cita: 'Tabla de prueba 1', clases: '101\tI\tAguas muy limpias\n61\tII\n36\tIII\n16\tIV\n\tV', text: IBMWP, count: 1,
      });
      assert.equal(await toast(page), 'IBMWP: 6 entradas cargadas');
      await loadScoreTable(page, home, { nombre: 'BMWP-CR', cita: 'Tabla de prueba 2', clases: '20;Buena\n;Mala', text: CR, count: 2 });
      await page.waitForSelector('#macro-scores-table');
      assert.deepEqual(await page.$$eval('#macro-scores-table thead tr:first-child th', (h) => h.map((x) => x.textContent.trim())), ['', 'IBMWP', 'BMWP-CR']);
      assert.deepEqual((await cells(page, '#macro-scores-table')).map((r) => r.slice(1)), SCORES);
      assert.equal(await page.getAttribute('#macro-scores-table tr[data-site="P1"] td[data-cls="ibmwp"] .chip', 'title'), '≥ 16 · < 36');

      // A score table of the built-in indices read from a file too.
      await page.click('#bio-tables [data-act="load"][data-id="abi"]');
      await chooseLoadFile(page, csv);
      await waitFor(async () => (await page.inputValue('#loadBox')).includes('Baetidae'), { what: 'a file for the ABI table' });
      await page.click('#loadCancel');

      // The tolerance table from a CSV file, with one value out of range.
      await page.fill('#macro-tol-cita', 'Valores de prueba, marzo de 2026');
      await page.fill('#macro-tol-clases', '5\tBuena\n6,5\tRegular\n\tPobre');
      await page.click('#macro-tol-load');
      await page.waitForSelector('#loadDialog[open]');
      await chooseLoadFile(page, csv);
      await waitFor(async () => (await page.inputValue('#loadBox')).includes('Baetidae'), { what: 'the CSV in the box' });
      await page.click('#loadGo');
      const s = await saved(home, 'macro', (x) => x.bio?.tolerancia, 'the tolerance table');
      assert.equal(await toast(page), 'Tabla de tolerancia: 5 entradas cargadas · 1 filas sin valor válido: Caenidae');
      assert.equal(s.bio.tolerancia.archivo, 'tolerancia.csv');
      const day = new Date(s.bio.tolerancia.cargada).toLocaleDateString('es-AR');
      assert.equal(await page.textContent('#macro-tol-status'), `Cargada: 5 entradas · archivo «tolerancia.csv» · cargada el ${day}`);
      const rows = await cells(page, '#macro-table');
      assert.deepEqual(rows.map((r) => r.slice(9)), FBI.map((v, i) => [es2(v), FBI_CLASS[i]]));
      const notes = await page.$$eval('#macro-notes li', (l) => l.map((x) => x.textContent.replace(/\s+/g, ' ').trim()));
      // P7: one Hyalella of 24 individuals (4,2 %) without a tolerance value.
      assert.equal(notes.find((n) => n.startsWith('P7 ')), 'P7 IBF: sin valor de tolerancia (4,2 % de la abundancia): Hyalellidae · BMWP-CR sin puntaje: Tubificidae, Hyalellidae');

      // The variables among the PCA's chips.
      await page.click('#tab-pca');
      const chips = await page.$$eval('.chip-check', (c) => c.map((x) => x.textContent.trim()));
      for (const c of ['Riqueza EPT (familias)', '% EPT (abundancia)', 'IBF de Hilsenhoff', 'Puntaje IBMWP', 'ASPT BMWP-CR', '% de abundancia de Insecta']) {
        assert.ok(chips.includes(c), c);
      }

      // The workbook.
      await page.click('#exportBtn');
      const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 300000, what: 'the stored workbook' });
      const file = path.join(home.groupDir('macro'), done.replace('Excel guardado: ', ''));
      if (openpyxlMissing()) return t.skip(openpyxlMissing());
      const wb = openpyxlRead(fs.readFileSync(file));
      assert.deepEqual(wb.warnings, []);
      const [s5, s6] = [wb.sheets[4].cells, wb.sheets[5].cells];
      const findRow = (sh, col, text) => {
        for (const [ref, c] of Object.entries(sh)) if (c.value === text && ref.replace(/\d+/, '') === col) return Number(ref.replace(/\D+/, ''));
        return -1;
      };
      const colOf = (sh, r, text) => Object.entries(sh).find(([ref, c]) => c.value === text && Number(ref.replace(/\D+/, '')) === r)?.[0].replace(/\d+/, '');

      // Sheet 5: each new variable a column of the values per site.
      const v5 = findRow(s5, 'A', 'Valores por sitio') + 1;
      assert.ok(v5 > 0, 'the values per site');
      const col = (name) => {
        const c = colOf(s5, v5, name);
        assert.ok(c, name);
        return sites.map((_, i) => s5[`${c}${v5 + 1 + i}`]?.value ?? null);
      };
      assert.deepEqual(col('Riqueza EPT (familias)'), EPT);
      col('IBF de Hilsenhoff').forEach((v, i) => assert.ok(Math.abs(v - FBI[i]) < 1e-6, `FBI P${i + 1}`));
      assert.deepEqual(col('Puntaje IBMWP'), SCORES.map((r) => Number(r[0])));
      col('% EPT (abundancia)').forEach((v, i) => assert.equal(v.toFixed(1).replace('.', ','), METRICS[i][4]));

      // Sheet 6: the metrics below the indices, the two tables side by side,
      // the tolerance table's source and date.
      const m6 = findRow(s6, 'A', 'Otras métricas por sitio');
      assert.ok(m6 > 0, 'the metrics in sheet 6');
      const heads = ['C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M'].map((c) => s6[`${c}${m6 + 2}`]?.value);
      assert.deepEqual(heads, ['Taxones', 'Riqueza de familias', 'Riqueza EPT (familias)', '% EPT (abundancia)', '% Chironomidae', '% Oligochaeta',
        '% del taxón dominante', 'EPT / Chironomidae', 'IBF de Hilsenhoff', 'Clase IBF', undefined]);
      const p1 = ['A', 'C', 'D', 'E', 'F', 'K', 'L'].map((c) => s6[`${c}${m6 + 3}`]?.value);
      assert.equal(p1[0], 'P1');
      assert.deepEqual(p1.slice(1, 4), [4, 4, 2]);
      assert.ok(Math.abs(p1[4] - 200 / 23) < 1e-9);
      assert.ok(Math.abs(p1[5] - FBI[0]) < 1e-6);
      assert.equal(p1[6], 'Pobre');
      assert.equal(s6[`A${m6 + 3 + 11}`].value, 'P12');
      const sc = findRow(s6, 'A', 'Índices con las tablas de tu región');
      assert.deepEqual([s6[`C${sc + 1}`].value, s6[`G${sc + 1}`].value], ['IBMWP', 'BMWP-CR']);
      assert.deepEqual(['C', 'D', 'F', 'G', 'H', 'J'].map((c) => s6[`${c}${sc + 3}`]?.value), [17, 4, 'IV', 16, 3, 'Mala']);
      const tol = findRow(s6, 'A', 'Tabla de tolerancia (IBF de Hilsenhoff)');
      assert.equal(s6[`C${tol}`].value, `5 entradas · archivo «tolerancia.csv» · cargada el ${day}`);
      assert.equal(s6[`C${tol + 1}`].value, 'Valores de prueba, marzo de 2026');
      assert.ok(Object.values(s6).some((c) => /^Hilsenhoff, W\. L\. \(1988\)/.test(String(c.value))), 'the citation');
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
