// The Nygaard quotients tab of the phytoplankton workbench against the real
// program: quotients worked out by hand from the group counts, their
// readings and classes, the notes, the charts, the "Grupo" cells' look, the
// scale kept in the data file, and the composite in tab 4.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor, savedState } from './harness.js';

after(closeBrowser);

const SUB = 'fitoplancton';
const site = (id, code) => ({ id, code, name: '', estados: { [SUB]: 'relevado' } });
// Four sites, a to d (L1 to L4); the counts per group at each site are
// written beside the quotients below.
const STATE = {
  formato: 2, unit: 'conteo', example: false,
  sites: [site('a', 'L1'), site('b', 'L2'), site('c', 'L3'), site('d', 'L4')],
  species: [
    { name: 'Microcystis aeruginosa', grupo: 'Cianobacterias', counts: { a: 10, b: 5, c: 3 } },
    { name: 'Oscillatoria sp.', grupo: 'Oscillatoriales', counts: { a: 4 } },
    { name: 'Scenedesmus quadricauda', grupo: 'Chlorococcales', counts: { a: 1, d: 2 } },
    { name: 'Pediastrum duplex', grupo: 'clorococales', counts: { a: 2 } },
    { name: 'Oocystis sp.', grupo: 'Chlorococcales', counts: { a: 1000, d: 1 } },
    { name: 'Cosmarium sp. 1', grupo: 'Desmidiáceas', counts: { a: 3, c: 2, d: 1 } },
    { name: 'Aulacoseira granulata', grupo: 'Diatomeas centrales', counts: { a: 1, b: 1 } },
    { name: 'Navicula sp.', grupo: 'Diatomeas pennadas', counts: { a: 1, b: 1, d: 1 } },
    { name: 'Fragilaria crotonensis', grupo: 'Fragilariophyceae', counts: { a: 1 } },
    { name: 'Euglena sp.', grupo: 'Euglenofitas', counts: { a: 1 } },
    { name: 'Ceratium hirundinella', grupo: 'Dinoflagelados', counts: { a: 1 } },
    { name: 'Closterium sp.', grupo: 'Desmidiáceas', counts: { c: 1, d: 1 } },
    { name: 'Alga rara', counts: { a: 1 } },
    { name: 'Synedra sp.', grupo: 'Diatomeas', counts: { a: 1 } },
  ],
};

const withFito = (body, state = STATE) =>
  withWorkbench({ id: 'fitoplancton', state, hash: '#fito', pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } }, body);

const clean = (s) => s.replace(/\s+/g, ' ').trim();
const tableRows = (page) => page.$$eval('#ny-table tbody tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent.replace(/\s+/g, ' ').trim())));
const titleAt = (page, row, col) =>
  page.$eval(`#ny-table tbody tr:nth-child(${row}) > :nth-child(${col}) [title], #ny-table tbody tr:nth-child(${row}) > :nth-child(${col})[title]`, (e) => e.getAttribute('title'));

// Columns: site, S, seven group counts, four simple quotients, composite, its class.
//   L1: cian 2, chlo 3 (one of them 1000 cells), desm 1, cent 1, penn 2, eugl 1, otro 1, one without group,
//       one unrecognised: 2/1, 3/1, 1/2, 1/(2+3), (2+3+1+1)/1
//   L2: cian 1, cent 1, penn 1, no desmids: s/c, s/c, 1/1, 0/1, s/c
//   L3: cian 1, desm 2, no pennate: 1/2, 0/2, s/c, 0/1, 1/2
//   L4: chlo 2, desm 2, penn 1: 0/2, 2/2, 0/1, 0/2, 2/2 (exactly 1)
const EXPECTED = [
  ['L1', '13', '2', '3', '1', '1', '2', '1', '1', '2,00', '3,00', '0,50', '0,20', '7,00', 'Eutrófico'],
  ['L2', '3', '1', '0', '0', '1', '1', '0', '0', 's/c', 's/c', '1,00', '0,00', 's/c', '—'],
  ['L3', '3', '1', '0', '2', '0', '0', '0', '0', '0,50', '0,00', 's/c', '0,00', '0,50', 'Oligotrófico'],
  ['L4', '5', '0', '2', '2', '0', '1', '0', '0', '0,00', '1,00', '0,00', '0,00', '1,00', 'Eutrófico'],
];

test('quotients, readings, classes, notes and charts from the group counts', async () => {
  await withFito(async (page) => {
    await page.waitForSelector('#ny-table');
    assert.deepEqual(await tableRows(page), EXPECTED);
    // Zeros in muted type; the readings of the simple quotients as tooltips.
    assert.equal(await page.$eval('#ny-table tbody tr:nth-child(2) td:nth-child(4)', (e) => e.className), 'num muted');
    const readings = [
      [1, 10, 'Eutrófico · Dentro del rango eutrófico (0,1–3)'],
      [1, 12, 'Eutrófico · Dentro del rango eutrófico (0–1,75)'],
      [1, 13, 'Superpuesto · El valor cae en los dos rangos: no discrimina'],
      [3, 10, 'Eutrófico · Dentro del rango eutrófico (0,1–3)'],
      [3, 11, 'Oligotrófico · Dentro del rango oligotrófico (0–0,7)'],
      [4, 10, 'Oligotrófico · Dentro del rango oligotrófico (0–0,4)'],
      [2, 10, 'No se calcula: sin desmidiáceas'],
      [3, 12, 'No se calcula: sin diatomeas pennadas'],
      [2, 14, 'No se calcula: sin desmidiáceas'],
      [1, 15, '1 o más: aguas ricas en nutrientes (valores cercanos a 1 con desmidiáceas pueden indicar distrofia) · rango ≥ 1'],
    ];
    for (const [r, c, want] of readings) assert.equal(await titleAt(page, r, c), want, `row ${r} column ${c}`);
    assert.deepEqual(await page.$$eval('#nyNotes li', (li) => li.map((x) => x.textContent.replace(/\s+/g, ' ').trim())), [
      'L1: sin grupo: Alga rara · grupo no reconocido: Synedra sp.',
      'L2: no se calcula: cianofíceo (sin desmidiáceas); clorofíceo (sin desmidiáceas); compuesto (sin desmidiáceas)',
      'L3: no se calcula: diatomeas (sin diatomeas pennadas)',
    ]);
    assert.equal(await page.$('#nyNoGroups'), null);
    // Stacked bars: one segment per group present (L1 eight with the grey
    // one, L2 three, L3 two, L4 three); the composite's bars: L2 a dash.
    const segs = await page.$$eval('#nyStack rect[data-g]', (r) => r.map((x) => x.getAttribute('data-g')));
    assert.deepEqual(segs, ['cian', 'chlo', 'desm', 'cent', 'penn', 'eugl', 'otro', 'none', 'cian', 'cent', 'penn', 'cian', 'desm', 'chlo', 'desm', 'penn']);
    assert.ok(await page.$$eval('#nyStack rect', (r) => r.every((x) => Number(x.getAttribute('height')) >= 0)));
    assert.equal(await page.$$eval('#nyComp path', (p) => p.length), 3);
    assert.ok((await page.$$eval('#nyComp text', (t) => t.map((x) => x.textContent))).includes('—'));
    assert.equal(clean(await page.textContent('#nyClasses')), 'Oligotrófico < 1 · Eutrófico ≥ 1');
    // The copy for a spreadsheet.
    await page.click('#nyCopy');
    const copied = (await page.evaluate(() => navigator.clipboard.readText())).split('\n');
    assert.equal(copied[0], 'Sitio\tS\tCianobacterias\tChlorococcales\tDesmidiáceas\tDiatomeas centrales\tDiatomeas pennadas\tEuglenofitas\tOtro\tCianofíceo\tClorofíceo\tDiatomeas\tEuglenofíceo\tCompuesto\tLectura');
    assert.equal(copied[2], 'L2\t3\t1\t0\t0\t1\t1\t0\t0\ts/c\ts/c\t1,00\t0,00\ts/c\t');
  });
});

test('a typed group changes its cell and the tab', async () => {
  await withFito(async (page) => {
    await page.click('#tab-datos');
    const r = await page.$$eval('#sheet tbody input.nm', (l) => l.find((x) => x.value === 'Alga rara').dataset.r);
    const input = `#sheet input.at[data-r="${r}"][data-a="0"]`;
    const look = () => page.$eval(input, (e) => [e.closest('td').className, e.title, e.placeholder]);
    assert.deepEqual(await look(), ['attr ny-empty', 'Sin grupo: este taxón no entra en los cocientes de Nygaard', 'grupo']);
    const cases = [
      ['Diatomeas', 'attr ny-bad', 'Indica si es una diatomea central o pennada: cada una va en un cociente distinto'],
      ['Zygnematales', 'attr ny-bad', 'Indica si es Chlorococcales, Desmidiáceas u Otro'],
      ['otros', 'attr ny-otro', 'No entra en ningún cociente de Nygaard'],
      ['desmidiaceas', 'attr', 'Desmidiáceas'],
    ];
    for (const [text, cls, title] of cases) {
      await page.fill(input, text);
      assert.deepEqual((await look()).slice(0, 2), [cls, title], text);
    }
    // L1 has two desmids now: 2/2, 3/2, (2+3+1+1)/2.
    await page.click('#tab-fito');
    const l1 = (await tableRows(page))[0];
    assert.deepEqual(l1.slice(0, 15), ['L1', '13', '2', '3', '2', '1', '2', '1', '1', '1,00', '1,50', '0,50', '0,20', '3,50', 'Eutrófico']);
    assert.equal(await page.$eval('#sheet thead th.attr', (e) => e.title),
      'Grupo de Nygaard: Cianobacterias, Chlorococcales, Desmidiáceas, Diatomeas centrales, Diatomeas pennadas, Euglenofitas u Otro');
  });
});

test('the scale choice is stored and survives a reload', async () => {
  await withFito(async (page, home) => {
    await page.waitForSelector('#nyScale');
    assert.equal(await page.$eval('#nyScale', (s) => s.value), 'nygaard');
    await page.selectOption('#nyScale', 'ternaria');
    assert.equal(clean(await page.textContent('#nyClasses')), 'Oligotrófico < 2 · Mesotrófico 2–6 · Eutrófico > 6');
    // L4's composite of exactly 1: eutrophic on the first scale, oligotrophic on this one.
    assert.equal((await tableRows(page))[3][14], 'Oligotrófico');
    await savedState(home, 'fitoplancton', (s) => s.fito && s.fito.escala === 'ternaria', 'the scale on disk');
    await page.reload();
    await page.waitForFunction(() => window.aquor && window.aquor.ready === true);
    await page.click('#tab-fito');
    assert.equal(await page.$eval('#nyScale', (s) => s.value), 'ternaria');
    assert.deepEqual((await tableRows(page)).map((row) => row[14]), ['Eutrófico', '—', 'Oligotrófico', 'Oligotrófico']);
  });
});

test('no sites, and no groups at all', async () => {
  await withFito(async (page) => {
    assert.equal(await page.textContent('#nyEmpty'), 'Primero carga la tabla de fitoplancton en la pestaña 1.');
    assert.equal(await page.$('#nyStack'), null);
  }, { ...STATE, sites: [] });
  const bare = { ...STATE, species: STATE.species.map(({ grupo, ...sp }) => sp) };
  await withFito(async (page) => {
    await page.waitForSelector('#nyNoGroups');
    assert.equal((await tableRows(page))[0].slice(9, 15).join(' '), 's/c s/c s/c s/c s/c —');
  }, bare);
});

test('the composite in tab 4: a variable of its own, and the PCA leaves out the sites without desmids', async () => {
  await withWorkbench({ id: 'fitoplancton', state: STATE, hash: '#pca' }, async (page) => {
    await page.waitForSelector('#pcaVars');
    const box = page.locator('#pcaVars input[value="NyComp"]');
    assert.equal(clean(await page.$eval('#pcaVars input[value="NyComp"]', (e) => e.closest('label').textContent)), 'Cociente compuesto de Nygaard');
    await box.check();
    await waitFor(async () => (await page.textContent('#pca-warn')).startsWith('Quedan fuera'), { what: 'the PCA note' });
    assert.match(await page.textContent('#pca-warn'), /^Quedan fuera L2: /);
    // In the PCA's tables under its symbol.
    await page.waitForSelector('#pcaR', { state: 'attached' });
    assert.ok((await page.$$eval('#pcaR thead th', (l) => l.map((x) => x.textContent))).includes('Nyg'));
    assert.ok((await page.$$eval('#pcaLoad th', (l) => l.map((x) => x.textContent))).some((t) => /Nygaard Nyg$/.test(t.trim())));
  });
});
