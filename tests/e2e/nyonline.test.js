// The online classification into Nygaard groups against the real program
// and a species-match service on the loopback interface: one lookup per
// name, the groups written, the card's counters and table, undo, the file on
// disk, a service that fails or is unreachable, and the run after a paste.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { Home, Program, newPage, openWorkbench, closeBrowser, waitFor, savedState, paste, cell, sleep, newestToast, toastLines } from './harness.js';
import { startFakeGbif, match } from './fake-gbif.js';

after(closeBrowser);

const SUB = 'fitoplancton';
const TABLE = {
  Cosmarium: match('Cosmarium', ['Plantae', 'Charophyta', 'Zygnematophyceae', 'Desmidiales', 'Desmidiaceae']),
  Navicula: match('Navicula', ['Chromista', 'Ochrophyta', 'Bacillariophyceae', 'Naviculales', 'Naviculaceae'], 'SYNONYM'),
  Trebouxia: match('Trebouxia', ['Plantae', 'Chlorophyta', 'Trebouxiophyceae', 'Trebouxiales', 'Trebouxiaceae']),
  Microcystis: match('Microcystis', ['Bacteria', 'Cyanobacteria', 'Cyanophyceae', 'Chroococcales', 'Microcystaceae']),
  Euglena: match('Euglena', ['Protozoa', 'Euglenozoa', 'Euglenoidea', 'Euglenales', 'Euglenaceae']),
  Ceratium: match('Ceratium', ['Chromista', 'Myzozoa', 'Dinophyceae', 'Gonyaulacales', 'Ceratiaceae']),
};

const state = (names) => ({
  formato: 2, unit: 'conteo', example: false,
  sites: [{ id: 'a', code: 'L1', name: '', estados: { [SUB]: 'relevado' } }],
  species: names.map(([name, grupo]) => ({ name, ...(grupo ? { grupo } : {}), counts: { a: 1 } })),
});

// A program over `st` whose lookups go to a fake service; the page on the data tab.
async function withFake({ st, fake: opts = {}, gbif = null }, body) {
  const fake = await startFakeGbif({ table: TABLE, ...opts });
  const home = new Home();
  home.writeState('fitoplancton', st);
  const program = await Program.start(home, null, { gbif: gbif || fake.url });
  const page = await newPage();
  const asked = [];
  page.on('request', (r) => {
    const u = new URL(r.url());
    if (u.pathname.endsWith('/api/taxon')) asked.push(u.searchParams.get('nombre'));
  });
  try {
    await openWorkbench(page, program.base, 'fitoplancton', '#datos');
    await body({ page, home, fake, asked });
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
    await program.stop();
    await fake.close();
    home.remove();
  }
}

const groups = (page) => page.$$eval('#sheet tbody tr[data-row]:not(.ghost)', (rows) =>
  rows.map((r) => [r.querySelector('input.nm').value, r.querySelector('input.at').value]));
const status = (page) => page.$eval('#taxStatus', (e) => [...e.children].map((s) => s.textContent));
// The newest message: a lookup after a paste writes under the paste's.
const toastText = (page) => newestToast(page);
const waitToast = (page, re, what) => waitFor(async () => re.test(await toastText(page)), { what, timeout: 15000 });

test('a run: one lookup per name, groups written, the card, undo and the file on disk', async () => {
  const st = state([
    ['Cosmarium sp. 1'], ['Cosmarium sp. 2'], ['Navicula cf. radiosa'], ['Synedra sp.', 'Diatomea'], ['Trebouxia sp.'], ['Nadaquever'],
  ]);
  await withFake({ st }, async ({ page, home, fake, asked }) => {
    assert.equal(await page.textContent('#taxRun'), 'Completar 5 taxones');
    assert.deepEqual(await status(page), ['0 de 6 con grupo.']);
    assert.equal(await page.$('#taxTable'), null);
    await page.click('#taxRun');
    await waitToast(page, /^Clasificación desde GBIF/, 'the end of the run');
    assert.equal(await toastText(page), 'Clasificación desde GBIF: 3 grupos completados · 1 para revisar · 1 sin resultado');
    // Cosmarium once for both rows; the unrecognised "Diatomea" is not asked.
    assert.deepEqual(asked.sort(), ['Cosmarium', 'Nadaquever', 'Navicula radiosa', 'Trebouxia']);
    assert.equal(fake.names().filter((n) => n === 'Cosmarium').length, 1);
    assert.deepEqual(await groups(page), [
      ['Cosmarium sp. 1', 'Desmidiáceas'], ['Cosmarium sp. 2', 'Desmidiáceas'], ['Navicula cf. radiosa', 'Diatomeas pennadas'],
      ['Synedra sp.', 'Diatomea'], ['Trebouxia sp.', ''], ['Nadaquever', ''],
    ]);
    assert.deepEqual(await status(page), ['Última consulta: 4 taxones · 3 completados · 1 para revisar · 1 sin resultado', '3 de 6 con grupo.']);
    assert.equal(await page.textContent('#taxRun'), 'Completar 2 taxones');
    const table = await page.$$eval('#taxTable tbody tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent.replace(/\s+/g, ' ').trim())));
    assert.deepEqual(table, [
      ['Cosmarium sp. 1', 'Cosmarium (género)', 'Plantae · Charophyta · Zygnematophyceae · Desmidiales · Desmidiaceae', 'Desmidiáceas'],
      ['Cosmarium sp. 2', 'Cosmarium (género)', 'Plantae · Charophyta · Zygnematophyceae · Desmidiales · Desmidiaceae', 'Desmidiáceas'],
      ['Navicula cf. radiosa', 'Navicula radiosa (género) synonym', 'Chromista · Ochrophyta · Bacillariophyceae · Naviculales · Naviculaceae', 'Diatomeas pennadas'],
      ['Trebouxia sp.', 'Trebouxia (género)', 'Plantae · Chlorophyta · Trebouxiophyceae · Trebouxiales · Trebouxiaceae', 'sin grupo revisar'],
      ['Nadaquever', 'Nadaquever', '—', 'sin grupo sin resultado'],
    ]);
    assert.equal(await page.$eval('#taxTable .chip.warn', (e) => e.title), 'Alga verde (Trebouxiales): indica si va como Chlorococcales, Desmidiáceas u Otro');
    // On disk: the groups and the answers with their groups.
    const saved = await savedState(home, 'fitoplancton', (s) => s.species[0].grupo === 'Desmidiáceas', 'the groups on disk');
    assert.equal(saved.taxref.cosmarium.grupo, 'desm');
    assert.equal(saved.taxref.trebouxia.grupo, '');
    assert.match(saved.taxref.trebouxia.revisar, /^Alga verde/);
    assert.equal(saved.taxref.nadaquever.match, 'ninguna');
    assert.match(saved.taxref.cosmarium.fecha, /^\d{4}-\d\d-\d\dT/);
    // A second run asks nothing and counts the undecided rows again.
    await page.click('#taxRun');
    await waitToast(page, /para revisar · 1 sin resultado$/, 'the second run');
    assert.equal(await toastText(page), 'Clasificación desde GBIF: 1 para revisar · 1 sin resultado');
    assert.equal(asked.length, 4);
  });
});

test('undo brings back the rows as they were before the writing', async () => {
  await withFake({ st: state([['Microcystis aeruginosa'], ['Euglena sp.']]) }, async ({ page, home }) => {
    await page.click('#taxRun');
    await waitToast(page, /^Clasificación desde GBIF: 2 grupos completados$/, 'the run');
    assert.deepEqual((await groups(page)).map((r) => r[1]), ['Cianobacterias', 'Euglenofitas']);
    await page.click('#toastActions button');
    await waitFor(async () => (await groups(page)).every((r) => r[1] === ''), { what: 'the undo' });
    await savedState(home, 'fitoplancton', (s) => s.species.every((sp) => !sp.grupo), 'the undone file');
    assert.equal(await page.textContent('#taxRun'), 'Completar 2 taxones');
  });
});

test('a failing service ends the run at its first failure; a later run asks only what is missing', async () => {
  const names = ['Microcystis sp.', 'Euglena sp.', 'Ceratium sp.', 'Cosmarium sp.', 'Navicula sp.'];
  await withFake({ st: state(names.map((n) => [n])), fake: { delay: 300, fail: new Set(['Ceratium']) } }, async ({ page, fake, asked }) => {
    await page.click('#taxRun');
    assert.equal(await page.textContent('#taxRun'), 'Consultando…');
    assert.equal(await page.$eval('#taxRun', (b) => b.disabled), true);
    await waitToast(page, /^No se pudo consultar la clasificación/, 'the failure');
    assert.match(await toastText(page), /^No se pudo consultar la clasificación: GBIF respondió Internal Server Error\. Escribe los grupos a mano o reintenta cuando haya internet\.$/);
    assert.deepEqual((await status(page))[0], 'Sin conexión con GBIF: GBIF respondió Internal Server Error');
    // Three at once: the first three names, nothing after the failure.
    assert.deepEqual([...asked].sort(), ['Ceratium', 'Euglena', 'Microcystis']);
    assert.ok(fake.maxInFlight <= 3);
    // What answered before the failure is written.
    assert.deepEqual((await groups(page)).map((r) => r[1]), ['Cianobacterias', 'Euglenofitas', '', '', '']);
    fake.fail.clear();
    await page.click('#taxRun');
    await waitToast(page, /^Clasificación desde GBIF: 3 grupos completados$/, 'the second run');
    assert.deepEqual(asked.slice(3).sort(), ['Ceratium', 'Cosmarium', 'Navicula']);
    assert.deepEqual((await groups(page)).map((r) => r[1]), ['Cianobacterias', 'Euglenofitas', 'Otro', 'Desmidiáceas', 'Diatomeas pennadas']);
  });
});

test('an unreachable service: the message and the card say so', async () => {
  await withFake({ st: state([['Microcystis sp.'], ['Euglena sp.']]), gbif: 'http://127.0.0.1:9' }, async ({ page }) => {
    await page.click('#taxRun');
    await waitToast(page, /^No se pudo consultar la clasificación: /, 'the failure');
    assert.match((await status(page))[0], /^Sin conexión con GBIF: .*no se pudo conectar$/);
    assert.deepEqual((await groups(page)).map((r) => r[1]), ['', '']);
  });
});

test('after a paste the groups are looked up, unless switched off', async () => {
  await withFake({ st: state([]) }, async ({ page, home, asked }) => {
    assert.deepEqual(await status(page), ['Primero carga la tabla.']);
    await paste(page, cell(0, 0), 'Taxón\tGrupo\tL1\nMicrocystis sp.\t\t3\nCeratium sp.\tDinoflagelados\t1\n');
    await waitToast(page, /^Clasificación desde GBIF: 1 grupo completado$/, 'the run after the paste');
    assert.match((await toastLines(page))[0], /^Tabla pegada en la tabla de fitoplancton: 2 taxones y 1 sitios/, 'the paste\'s summary above');
    assert.deepEqual(asked, ['Microcystis']);
    assert.deepEqual(await groups(page), [['Microcystis sp.', 'Cianobacterias'], ['Ceratium sp.', 'Dinoflagelados']]);
    // Switched off: kept in the file, and a paste asks nothing.
    await page.click('#taxAuto');
    assert.equal(await toastText(page), 'Ya no se consulta al pegar: usa el botón cuando quieras');
    await savedState(home, 'fitoplancton', (s) => s.tax && s.tax.auto === false, 'the switch on disk');
    await paste(page, cell(0, 0), 'Taxón\tGrupo\tL1\nEuglena sp.\t\t3\n');
    await sleep(600);
    assert.deepEqual(asked, ['Microcystis']);
    assert.equal(await page.textContent('#taxRun'), 'Completar 1 taxón');
    assert.equal(await page.$eval('#taxAuto', (b) => b.checked), false);
  });
});
