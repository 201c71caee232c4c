// The biotic indices tab in the browser against the real program: a pasted
// macroinvertebrate table scored as worked out by hand from the published
// tables, the complement switch, loading and removing a score table with
// undo, the ABI reference field, and the copy for a spreadsheet.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor, paste, cell, savedState as saved } from './harness.js';
import { BIO_TABLE as TABLE } from './bio-table.js';

after(closeBrowser);


// By hand, with the built-in tables:
//   P1  BMWP' 4 + 10 = 14 (IV), n 2, ASPT' 7 (Muy limpia); ABI 4 + 10 = 14 (Mala).
//   P2  BMWP' 4 + 4 (Bol Amphipoda) + 8 + 8 = 24 (III), n 4, ASPT' 6 (Muy limpia);
//       ABI 4 + 6 + 6 + 8 = 24 (Mala).
//   P3  BMWP' 2 + 1 + 1 (Oligochaeta once) = 4 (V), n 3, ASPT' 1,33 (Muy crítica);
//       ABI 2 (both chironomids once) + 1 = 3 (Muy mala).
// Altitudes: P1 2000 (no mark), P2 1999 (below), P3 none.
const RESULTS = [
  ['P1', '2.000', '2', '14', 'IV', '2', '7,00', 'Muy limpia', '14', 'Mala'],
  ['P2', '1.999', '4', '24', 'III', '4', '6,00', 'Muy limpia', '24 ⚠ <2000 m', 'Mala'],
  ['P3', '—', '4', '4', 'V', '3', '1,33', 'Muy crítica', '3 ? altitud', 'Muy mala'],
];

const results = (page) =>
  page.$$eval('#bio-table tbody tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent.replace(/\s+/g, ' ').trim())));
const notes = (page) => page.$$eval('#bio-notes li', (l) => l.map((x) => x.textContent.replace(/\s+/g, ' ').trim()));
const toast = (page) => page.textContent('#toastMsg');
const undo = (page) => page.click('#toastActions button');
const act = (page, what, id) => page.click(`#bio-tables [data-act="${what}"][data-id="${id}"]`);

// Pastes the table, types the altitudes in tab 2 and opens the tab.
async function prepare(page, home) {
  await paste(page, cell(0, 0), TABLE);
  await saved(home, 'macro', (s) => s.species.length === 9, 'the pasted table');
  await page.click('#tab-alfa');
  await page.fill('#alfa-table input.sf-in[data-i="0"]', '2000');
  await page.fill('#alfa-table input.sf-in[data-i="1"]', '1999');
  await saved(home, 'macro', (s) => s.sites[1].altitud === 1999, 'the altitudes');
  await page.click('#tab-bio');
  await page.waitForSelector('#bio-table');
}

const withBio = (body) =>
  withWorkbench({ id: 'macro', pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } }, body);

test('a pasted table is scored as worked out by hand, with notes, charts and the copy', async () => {
  await withBio(async (page, home) => {
    await prepare(page, home);
    assert.deepEqual(await results(page), RESULTS);
    // A class chip tells its meaning and range.
    assert.equal(await page.getAttribute('#bio-table tr[data-site="P3"] td[data-cls="aspt"] .chip', 'title'),
      'Agua fuertemente contaminada · rango < 3,00');
    assert.deepEqual(await notes(page), [
      "P2 BMWP' completadas con la tabla boliviana (+4; sólo NOA: 20): Hyalellidae → Amphipoda (4) · " +
        "por grupo superior o nombre equivalente: BMWP': Aeshnidae → Odonata (varias fam.); BMWP': Gomphidae → Odonata (varias fam.)",
      "P3 por grupo superior o nombre equivalente: BMWP': Tubificidae → Oligochaeta; BMWP': Naididae → Oligochaeta; " +
        'ABI: Tubificidae → Oligochaeta; ABI: Naididae → Oligochaeta',
    ]);
    assert.equal(await page.$$eval('#bio-charts .chart svg', (s) => s.length), 3);
    // The ABI chart's limit lines are those of the default reference.
    const abiLabels = await page.$$eval('#bio-chart-abi svg text.t-tick', (t) => t.map((x) => x.textContent));
    for (const l of ['96', '59', '35', '14']) assert.ok(abiLabels.includes(l), `ABI limit ${l}`);

    await page.click('#bio-copy');
    // The toast follows the clipboard's answer.
    await waitFor(async () => (await toast(page)) === 'Tabla copiada: pégala en Excel', { what: 'the copy toast' });
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), [
      "Sitio\tNombre\tAltitud (m s.n.m.)\tFamilias\tBMWP'\tClase BMWP'\tFamilias con puntaje\tASPT'\tClase ASPT'\tABI\tClase ABI\tAviso ABI",
      'P1\t\t2000\t2\t14\tIV · Aguas muy contaminadas\t2\t7\tMuy limpia · Agua muy limpia (de calidad no alterada)\t14\tMala\t',
      'P2\t\t1999\t4\t24\tIII · Aguas contaminadas\t4\t6\tMuy limpia · Agua muy limpia (de calidad no alterada)\t24\tMala\tbajo 2000 m s.n.m.',
      'P3\t\t\t4\t4\tV · Aguas fuertemente contaminadas\t3\t1,33\tMuy crítica · Agua fuertemente contaminada\t3\tMuy mala\tsin altitud',
    ].join('\n'));
  });
});

test('the complement switch, a loaded table and its removal, each undone from the toast', async () => {
  await withBio(async (page, home) => {
    await prepare(page, home);
    const p2 = async () => (await results(page))[1];

    // Off: Hyalellidae goes unscored in BMWP' at P2 (20, n 3, ASPT' 6,67).
    await act(page, 'switch', 'bmwpc');
    assert.equal(await toast(page), "Complemento boliviano desactivado: el BMWP' usa sólo la tabla del NOA");
    await saved(home, 'macro', (s) => s.bio && s.bio.sinComplemento === true, 'the switch');
    assert.deepEqual((await p2()).slice(3, 8), ['20', 'III', '3', '6,67', 'Muy limpia']);
    assert.match((await notes(page))[0], /^P2 BMWP' sin puntaje: Hyalellidae · /);
    assert.match(await page.textContent('#bio-tables [data-tab="bmwpc"] .bio-status'), /^Desactivado: /);
    assert.equal(await page.textContent('#bio-tables [data-act="load"][data-id="bmwpc"]'), 'Cargar tabla');
    await undo(page);
    await saved(home, 'macro', (s) => !s.bio || s.bio.sinComplemento === undefined, 'the switch undone');
    assert.deepEqual(await results(page), RESULTS);

    // Loading an ABI table through the load dialog: a text without entries is
    // refused and the dialog stays open; then three entries and one rejected row.
    await act(page, 'load', 'abi');
    await page.fill('#loadBox', 'nada que leer\n');
    await page.click('#loadGo');
    assert.equal(await page.textContent('#loadError'),
      'No se encontraron filas con una familia y un puntaje de 0 a 10. Revisa que haya una columna de familias y otra de puntajes.');
    assert.equal(await page.inputValue('#loadBox'), 'nada que leer\n');
    await page.fill('#loadBox', 'Familia\tPuntaje\nBeatidae\t9\nLeptophlebiidae\t10\nHydrophilidae\t3\nChironomidae\t8a\n');
    await page.click('#loadGo');
    assert.equal(await toast(page), 'ABI · Andean Biotic Index: 3 entradas cargadas · 1 filas sin puntaje válido: Chironomidae');
    const s = await saved(home, 'macro', (x) => x.bio && x.bio.tablas && x.bio.tablas.abi, 'the loaded table');
    assert.deepEqual(s.bio.tablas.abi.rows, [
      { name: 'Beatidae', score: 9, orden: '' }, { name: 'Leptophlebiidae', score: 10, orden: '' }, { name: 'Hydrophilidae', score: 3, orden: '' },
    ]);
    assert.equal(s.bio.tablas.abi.archivo, 'tabla pegada');
    assert.equal(await page.isVisible('#loadBox'), false, 'the dialog closes');
    assert.match(await page.textContent('#bio-tables [data-tab="abi"] .bio-status'), /^Cargada: 3 entradas · tabla pegada$/);
    // P1: Baetidae through the misspelt entry (9) and Leptophlebiidae (10).
    const rows = await results(page);
    assert.deepEqual(rows.map((r) => r[8].split(' ')[0]), ['19', '9', '0']);
    assert.equal((await notes(page))[0], 'P1 por grupo superior o nombre equivalente: ABI: Baetidae → Beatidae');
    await undo(page);
    await saved(home, 'macro', (x) => !x.bio || !x.bio.tablas, 'the load undone');
    assert.deepEqual(await results(page), RESULTS);

    // Loaded again, then back to the built-in table, and that undone too.
    await act(page, 'load', 'abi');
    await page.fill('#loadBox', 'Familia\tPuntaje\nBaetidae\t1\n');
    await page.click('#loadGo');
    await saved(home, 'macro', (x) => x.bio && x.bio.tablas && x.bio.tablas.abi, 'the second load');
    await act(page, 'remove', 'abi');
    assert.equal(await toast(page), 'Se quitó la tabla de ABI');
    await saved(home, 'macro', (x) => !x.bio.tablas, 'the removal');
    assert.equal(await page.$('#bio-tables [data-act="remove"][data-id="abi"]'), null);
    await undo(page);
    await saved(home, 'macro', (x) => x.bio.tablas && x.bio.tablas.abi.rows.length === 1, 'the removal undone');
    assert.equal((await results(page))[0][8], '1');

    // "Ver" lists the entries of the table in force.
    await act(page, 'view', 'bmwp');
    assert.equal(await page.textContent('[data-entries="bmwp"] p.hint'), "BMWP': 53 entradas");
    assert.equal(await page.$$eval('[data-entries="bmwp"] tbody tr', (r) => r.length), 53);
  });
});

test('the ABI reference field reclassifies, keeps the focus and survives a reload', async () => {
  await withBio(async (page, home) => {
    await prepare(page, home);
    const abiClasses = async () => (await results(page)).map((r) => r[9]);
    assert.equal(await page.inputValue('#bio-abiref'), '96');

    // 50: limits 50, 31, 18 and 8.
    await page.fill('#bio-abiref', '');
    await page.type('#bio-abiref', '50');
    await saved(home, 'macro', (s) => s.bio && s.bio.abiRef === 50, 'the reference');
    await waitFor(async () => (await abiClasses(page)).join() === 'Mala,Regular,Muy mala', { what: 'the redraw' });
    assert.deepEqual(await page.evaluate(() => {
      const el = document.activeElement;
      return [el.id, el.value, el.selectionStart, el.selectionEnd];
    }), ['bio-abiref', '50', 2, 2]);
    assert.match(await page.textContent('.bio-ref-classes'), /≥ 50 · .*31–49 · .*18–30 · .*8–17 · .*< 8/);

    // A decimal comma; the value stays after a reload and shows in the field.
    await page.fill('#bio-abiref', '7,5');
    await saved(home, 'macro', (s) => s.bio && s.bio.abiRef === 7.5, 'a decimal reference');
    await page.evaluate(() => window.aquor.flushSave());
    await page.reload();
    await page.waitForFunction(() => window.aquor && window.aquor.ready === true);
    await page.waitForSelector('#bio-table');
    assert.equal(await page.inputValue('#bio-abiref'), '7,5');
    assert.equal(await page.textContent('#bio-class-tables .bio-classes:last-child h3'), 'ABI · referencia de la cuenca 7,5');

    // Zero or an empty field removes the value: 96 again once the field is left.
    await page.fill('#bio-abiref', '0');
    await saved(home, 'macro', (s) => !s.bio || s.bio.abiRef === undefined, 'the reference removed');
    await page.click('#bio-results h2');
    assert.equal(await page.inputValue('#bio-abiref'), '96');
  });
});
