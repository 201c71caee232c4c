// The Nygaard quotients tab of the phytoplankton workbench against the real
// program: quotients worked out by hand from the group counts, their
// readings and classes, the notes, the charts, the "Grupo" cells' look, the
// scale kept in the data file, and the composite in tab 4.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import fs from 'node:fs';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor, savedState } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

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

const ONLINE = 'Deja la celda vacía y la clasificación en línea (bajo la tabla) propone el grupo por el género, o escribe el grupo a mano';

const withFito = (body, state = STATE) =>
  withWorkbench({ id: 'fitoplancton', state, hash: '#fito', pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } }, body);

const clean = (s) => s.replace(/\s+/g, ' ').trim();
const tableRows = (page) => page.$$eval('#ny-table tbody tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent.replace(/\s+/g, ' ').trim())));
const titleAt = (page, row, col) =>
  page.$eval(`#ny-table tbody tr:nth-child(${row}) > :nth-child(${col}) [title], #ny-table tbody tr:nth-child(${row}) > :nth-child(${col})[title]`, (e) => e.getAttribute('title'));

// Columns: site, S, seven group counts, four simple quotients, composite, its class.
//   L1: cian 2, chlo 3 (one of them 1000 cells), desm 1, cent 1, penn 2, eugl 1, otro 1, one without group,
//       one unrecognised: 2/1, 3/1, 1/2, 1/(2+3), (2+3+1+1)/1; partial, as Alga rara (no group) may
//       enter any quotient and Synedra ("Diatomeas") the diatom quotient and the composite: *1, *1,
//       *2, *1, *2
//   L2: cian 1, cent 1, penn 1, no desmids: s/c, s/c, 1/1, 0/1, s/c
//   L3: cian 1, desm 2, no pennate: 1/2, 0/2, s/c, 0/1, 1/2
//   L4: chlo 2, desm 2, penn 1: 0/2, 2/2, 0/1, 0/2, 2/2 (exactly 1)
const EXPECTED = [
  ['L1', '13', '2', '3', '1', '1', '2', '1', '1', '2,00*1', '3,00*1', '0,50*2', '0,20*1', '7,00*2', 'Eutrófico*2'],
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
    const PART1 = 'Cociente parcial: quedó fuera 1 taxón del sitio sin grupo reconocido que podría entrar en él';
    const PART2 = 'Cociente parcial: quedaron fuera 2 taxones del sitio sin grupo reconocido que podrían entrar en él';
    const readings = [
      [1, 10, `Eutrófico · Dentro del rango eutrófico (0,1–3) · ${PART1}`],
      [1, 12, `Eutrófico · Dentro del rango eutrófico (0–1,75) · ${PART2}`],
      [1, 13, `Superpuesto · El valor cae en los dos rangos: no discrimina · ${PART1}`],
      [1, 14, PART2],
      [3, 10, 'Eutrófico · Dentro del rango eutrófico (0,1–3)'],
      [3, 11, 'Oligotrófico · Dentro del rango oligotrófico (0–0,7)'],
      [4, 10, 'Oligotrófico · Dentro del rango oligotrófico (0–0,4)'],
      [2, 10, 'No se calcula: sin desmidiáceas'],
      [3, 12, 'No se calcula: sin diatomeas pennadas'],
      [2, 14, 'No se calcula: sin desmidiáceas'],
      [1, 15, `1 o más: aguas ricas en nutrientes (valores cercanos a 1 con desmidiáceas pueden indicar distrofia) · rango ≥ 1 · ${PART2}`],
    ];
    for (const [r, c, want] of readings) assert.equal(await titleAt(page, r, c), want, `row ${r} column ${c}`);
    assert.deepEqual(await page.$$eval('#nyNotes li', (li) => li.map((x) => x.textContent.replace(/\s+/g, ' ').trim())), [
      'L1: sin grupo: Alga rara · grupo no reconocido: Synedra sp.',
      'L2: no se calcula: cianofíceo (sin desmidiáceas); clorofíceo (sin desmidiáceas); compuesto (sin desmidiáceas)',
      'L3: no se calcula: diatomeas (sin diatomeas pennadas)',
    ]);
    assert.equal(await page.$('#nyNoGroups'), null);
    assert.equal(clean(await page.textContent('#nyPartialNote')),
      '*n: cociente parcial: n taxones del sitio sin grupo reconocido que podrían entrar en él quedaron fuera; el valor puede cambiar cuando tengan grupo.');
    // The rows that need a group: the undecided name first, then the empty cell.
    assert.deepEqual(await page.$$eval('#nyNeed li', (li) => li.map((x) => x.textContent.replace(/\s+/g, ' ').trim())), [
      'Diatomeas (1): Diatomeas, sin más, no decide el grupo · Synedra sp.',
      'sin grupo (1) · Alga rara',
    ]);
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
    assert.equal(copied[0], 'Sitio\tS\tCianobacterias\tChlorococcales\tDesmidiáceas\tDiatomeas centrales\tDiatomeas pennadas\tEuglenofitas\tOtro\tCianofíceo\tClorofíceo\tDiatomeas\tEuglenofíceo\tCompuesto\tLectura\tSin grupo reconocido');
    assert.equal(copied[1], 'L1\t13\t2\t3\t1\t1\t2\t1\t1\t2,00\t3,00\t0,50\t0,20\t7,00\tEutrófico\t2');
    assert.equal(copied[2], 'L2\t3\t1\t0\t0\t1\t1\t0\t0\ts/c\ts/c\t1,00\t0,00\ts/c\t\t0');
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
      ['Diatomeas', 'attr ny-bad', `Diatomeas, sin más, no decide el grupo · Indica si es una diatomea central o pennada: cada una va en un cociente distinto · ${ONLINE}`],
      ['Zygnematales', 'attr ny-bad', `Zygnematophyceae no decide el grupo: es más amplia que las desmidiáceas (Zygnema, Spirogyra, Mougeotia) · Indica si es Chlorococcales, Desmidiáceas u Otro · ${ONLINE}`],
      ['otros', 'attr ny-otro', 'No entra en ningún cociente de Nygaard'],
      ['desmidiaceas', 'attr', 'Desmidiáceas'],
    ];
    for (const [text, cls, title] of cases) {
      await page.fill(input, text);
      assert.deepEqual((await look()).slice(0, 2), [cls, title], text);
    }
    // L1 has two desmids now: 2/2, 3/2, (2+3+1+1)/2; only Synedra
    // ("Diatomeas") is left out, of the diatom quotient and the composite.
    await page.click('#tab-fito');
    const l1 = (await tableRows(page))[0];
    assert.deepEqual(l1.slice(0, 15), ['L1', '13', '2', '3', '2', '1', '2', '1', '1', '1,00', '1,50', '0,50*1', '0,20', '3,50*1', 'Eutrófico*1']);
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
    assert.deepEqual((await tableRows(page)).map((row) => row[14]), ['Eutrófico*2', '—', 'Oligotrófico', 'Oligotrófico']);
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

// A "Grupo" column of class names. Counted by hand:
//   L1: Cyanophyceae, Desmidiaceae, Coscinodiscophyceae and Euglenophyceae
//       read (cian 1, desm 1, cent 1, eugl 1); Scenedesmus "Chlorophyceae"
//       (Chlorococcales, desmid or other) and Navicula "Bacillariophyceae"
//       (centric or pennate) left out; S = 6. Cianofíceo 1/1, Clorofíceo
//       0/1 and Euglenofíceo 1/(1 + 0) may lack Scenedesmus (*1); no
//       pennate: Diatomeas s/c; Compuesto (1 + 0 + 1 + 1)/1 may lack both (*2).
//   L2: cian 1, eugl 1; Staurastrum "Zygnematophyceae" (desmid or other)
//       and Navicula left out; S = 4. No desmid: s/c but for Euglenofíceo
//       1/(1 + 0), which neither can enter: whole.
const CLASSES = {
  formato: 2, unit: 'conteo', example: false,
  sites: [site('a', 'L1'), site('b', 'L2')],
  species: [
    { name: 'Microcystis sp.', grupo: 'Cyanophyceae', counts: { a: 5, b: 2 } },
    { name: 'Scenedesmus sp.', grupo: 'Chlorophyceae', counts: { a: 3 } },
    { name: 'Cosmarium sp.', grupo: 'Desmidiaceae', counts: { a: 1 } },
    { name: 'Staurastrum sp.', grupo: 'Zygnematophyceae', counts: { b: 1 } },
    { name: 'Navicula sp.', grupo: 'Bacillariophyceae', counts: { a: 1, b: 1 } },
    { name: 'Aulacoseira sp.', grupo: 'Coscinodiscophyceae', counts: { a: 1 } },
    { name: 'Euglena sp.', grupo: 'Euglenophyceae', counts: { a: 1, b: 1 } },
  ],
};
const CLASS_ROWS = [
  ['L1', '6', '1', '0', '1', '1', '0', '1', '0', '1,00*1', '0,00*1', 's/c', '1,00*1', '3,00*2', 'Eutrófico*2'],
  ['L2', '4', '1', '0', '0', '0', '0', '1', '0', 's/c', 's/c', 's/c', '1,00', 's/c', '—'],
];
const BACIL = 'Bacillariophyceae no decide el grupo: en el uso antiguo reúne todas las diatomeas y en el actual sólo las pennadas rafídeas';
const CHLORO = 'Chlorophyceae no decide el grupo: es más amplia que las Chlorococcales (y en claves antiguas incluye las desmidiáceas)';
const ZYG = 'Zygnematophyceae no decide el grupo: es más amplia que las desmidiáceas (Zygnema, Spirogyra, Mougeotia)';

test('class names as groups: read where they decide, explained where not, partial quotients marked', async () => {
  await withFito(async (page) => {
    await page.waitForSelector('#ny-table');
    assert.deepEqual(await tableRows(page), CLASS_ROWS);
    assert.equal(await page.$eval('#ny-table tbody tr:nth-child(2) td:nth-child(13)', (e) => e.className), 'num', 'a whole quotient has no mark');
    assert.deepEqual(await page.$$eval('#nyNeed li', (li) => li.map((x) => x.textContent.replace(/\s+/g, ' ').trim())), [
      `Bacillariophyceae (1): ${BACIL} · Navicula sp.`,
      `Chlorophyceae (1): ${CHLORO} · Scenedesmus sp.`,
      `Zygnematophyceae (1): ${ZYG} · Staurastrum sp.`,
    ]);
    assert.match(clean(await page.textContent('#nyNeed')), /Deja la celda vacía y la clasificación en línea/);
    // The composite's bar carries the mark; L2 has no composite.
    assert.deepEqual(await page.$$eval('#nyComp text.t-bar', (t) => t.map((x) => x.textContent)), ['3,00*2']);
    // The guide names what is read and what is not.
    const guide = clean(await page.textContent('#nyClassNames'));
    assert.match(guide, /Cyanophyceae, Cyanobacteria → Cianobacterias; Euglenophyceae → Euglenofitas; Desmidiales, Desmidiaceae → Desmidiáceas; Coscinodiscophyceae, Mediophyceae → Diatomeas centrales; Fragilariophyceae → Diatomeas pennadas\./);
    assert.ok(guide.includes(BACIL) && guide.includes(CHLORO) && guide.includes(ZYG), guide);
    // The "Grupo" cells of tab 1 say how each name was read.
    await page.click('#tab-datos');
    const tip = (name) => page.$$eval('#sheet tbody input.nm', (l, n) => {
      const r = l.find((x) => x.value === n).dataset.r;
      const at = document.querySelector(`#sheet input.at[data-r="${r}"][data-a="0"]`);
      return [at.closest('td').className.trim(), at.title];
    }, name);
    assert.deepEqual(await tip('Microcystis sp.'), ['attr', 'Cyanophyceae se lee como Cianobacterias']);
    assert.deepEqual(await tip('Aulacoseira sp.'), ['attr', 'Coscinodiscophyceae se lee como Diatomeas centrales']);
    assert.deepEqual(await tip('Navicula sp.'), ['attr ny-bad', `${BACIL} · Indica si es una diatomea central o pennada: cada una va en un cociente distinto · ${ONLINE}`]);
    assert.deepEqual(await tip('Scenedesmus sp.'), ['attr ny-bad', `${CHLORO} · Indica si es Chlorococcales, Desmidiáceas u Otro · ${ONLINE}`]);
  }, CLASSES);
});

test('in English the marks, tooltips and the rows that need a group are translated', async () => {
  await withWorkbench({ id: 'fitoplancton', state: CLASSES, hash: '#fito', lang: 'en' }, async (page) => {
    await page.waitForSelector('#ny-table');
    const rows = await tableRows(page);
    assert.deepEqual(rows[0].slice(9), ['1.00*1', '0.00*1', 's/c', '1.00*1', '3.00*2', 'Eutrophic*2']);
    assert.equal(await titleAt(page, 1, 14), 'Partial quotient: 2 taxa of the site without a recognised group that could enter it were left out');
    assert.equal(clean(await page.textContent('#nyNeed li')),
      'Bacillariophyceae (1): Bacillariophyceae does not decide the group: in older usage it holds all diatoms, in current usage only the raphid pennates · Navicula sp.');
    assert.match(clean(await page.textContent('#nyPartialNote')), /^\*n: partial quotient: n taxa of the site/);
    const miss = await page.evaluate(() => [...window.aquor.i18n.miss]);
    const ours = miss.filter((m) => /cociente|grupo|decide|clase|taxones|Cianobacterias|lee/i.test(m));
    assert.deepEqual(ours, []);
  });
});

test('the phytoplankton workbook: sheet 6 after the shared five, values and marks as on the tab', { timeout: 300000 }, async (t) => {
  const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));
  for (const [lang, names] of [
    ['es', ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', '6 Cocientes de Nygaard', 'Rarefacción y riqueza']],
    ['en', ['1 Data table', '2 Alpha indices', '3 Alpha charts', '4 Beta diversity', '5 Correlation and PCA', '6 Nygaard quotients', 'Rarefaction and richness']],
  ]) {
    await withWorkbench({ id: 'fitoplancton', state: CLASSES, hash: '#fito', lang }, async (page, home) => {
      await page.waitForSelector('#ny-table');
      await page.click('#exportBtn');
      const saved = lang === 'es' ? /^Excel guardado: / : /^Excel saved: /;
      const done = await waitFor(async () => saved.test(await toastText(page)) && toastText(page), { timeout: 120000, what: 'the stored workbook' });
      const name = done.replace(saved, '');
      if (openpyxlMissing()) return t.skip(openpyxlMissing());
      const wb = openpyxlRead(fs.readFileSync(path.join(home.groupDir('fitoplancton'), name)));
      assert.deepEqual(wb.warnings, []);
      assert.deepEqual(wb.sheets.map((s) => s.title), names, lang);
      const s6 = wb.sheets[5];
      const c = s6.cells;
      assert.equal(s6.freeze, 'B9');
      assert.deepEqual(s6.images.map((im) => [im.row, im.col]).slice(0, 1), [[6, 17]]);
      assert.equal(s6.images.length, 2);
      // L1 as the tab shows it: numbers, the marks in their formats.
      assert.deepEqual(['A', 'C', 'D', 'F', 'G', 'I'].map((x) => c[`${x}9`].value), ['L1', 6, 1, 1, 1, 1]);
      assert.deepEqual(['K', 'L', 'M', 'N', 'O'].map((x) => [c[`${x}9`].value, c[`${x}9`].format]), [
        [1, '0.000" *1"'], [0, '0.000" *1"'], ['s/c', 'General'], [1, '0.000" *1"'], [3, '0.000" *2"'],
      ]);
      assert.deepEqual([c.N10.value, c.N10.format], [1, '0.000']);
      assert.deepEqual([c.P9.value, c.P9.fill, c.P9.color], [lang === 'es' ? 'Eutrófico *2' : 'Eutrophic *2', 'FFEB6834', 'FFFFFFFF']);
      if (lang === 'es') {
        assert.equal(c.A4.value, 'Calculados con el número de taxones de cada grupo presente en el sitio (no con la abundancia). «s/c»: no se calcula porque el denominador es cero.');
        const undecided = Object.values(c).filter((x) => typeof x.value === 'string' && /no decide el grupo/.test(x.value)).map((x) => x.value.split(' · ')[0]);
        assert.deepEqual(undecided, ['«Bacillariophyceae» (1)', '«Chlorophyceae» (1)', '«Zygnematophyceae» (1)']);
      } else {
        assert.equal(c.A1.value, 'Nygaard quotients · phytoplankton');
        assert.equal(c.P8.value, 'Reading of the compound');
      }
    });
  }
});
