// The fish tabs in the browser against the real program: tab 5 takes a
// pasted sheet of fish at its corner, stores it as typed and fits the
// length–weight relation as R does; the results and histograms are drawn;
// the rows are edited, removed and restored; tab 1 is built from the fish
// and restored. Tab 6 reads traits, proposes limits and scores a small
// hand-worked case.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor, paste, savedState, ROOT } from './harness.js';

after(closeBrowser);

const R = JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/fixtures/fish-lw.json'), 'utf8'));
const SITES = R.sites.map((code, i) => ({ id: 's' + i, code, name: '', estado: 'relevado' }));
const NAMES = R.species.map((s) => s.name);

const baseState = (extra = {}) => ({
  formato: 2, unit: 'individuos', example: false,
  sites: SITES.map((s) => ({ ...s })),
  species: NAMES.map((name, i) => ({ name, family: '', counts: { s0: i + 1 } })),
  ...extra,
});

const open = (hash, state, body) =>
  withWorkbench({ id: 'peces', state, hash, pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } }, body);

// The fixture's fish as a sheet with the header of the rules' example; the
// first row padded with blanks, which are not stored.
function sheet() {
  const f = R.fish;
  const lines = ['Estación\tEspecie\tLT (mm)\tPeso'];
  for (let i = 0; i < f.L.length; i++) {
    const L = String(f.L[i]);
    const W = String(f.W[i]).replace('.', ',');
    lines.push(i === 0 ? ` ${f.sitio[i]} \t ${f.especie[i]}\t${L} \t${W}` : `${f.sitio[i]}\t${f.especie[i]}\t${L}\t${W}`);
  }
  return lines.join('\n') + '\n';
}

const toast = (page) => page.textContent('#toastMsg');
const undo = (page) => page.click('#toastActions button');
const rowsOf = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.aquor.state.ictio.ind.rows)));

test('tab 5: a sheet pasted at the corner is stored as numbers and fitted as R fits it; histograms, copy', async () => {
  await open('#ind', baseState(), async (page, home) => {
    await page.waitForSelector('#fish-grid input.fg-corner');
    await paste(page, '#fish-grid input.fg-corner', sheet());
    assert.equal(await toast(page), 'Se cargaron 200 individuos · sin columna de: Sexo, Anomalías');
    const disk = await savedState(home, 'peces', (s) => s.ictio && s.ictio.ind && s.ictio.ind.rows.length === 200, 'the fish on disk');
    assert.deepEqual(disk.ictio.ind.rows[0], { sitio: R.fish.sitio[0], especie: R.fish.especie[0], L: R.fish.L[0], W: R.fish.W[0], sexo: '', anom: '' });
    assert.equal(disk.ictio.ind.lu, 'mm');
    assert.equal(disk.ictio.ind.lt, 'LT');
    assert.equal(await page.textContent('#fishChip'), '200 peces · 200 con longitud · 200 con peso');
    assert.match(await page.textContent('#fish-grid thead'), /Longitud \(mm\)/);

    // The fit table against R, to the decimals it shows.
    await page.waitForSelector('#fish-fits');
    const cells = await page.$$eval('#fish-fits tbody tr', (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));
    const fmt = (v, d) => v.toFixed(d).replace('.', ',');
    for (const sp of R.species) {
      const row = cells.find((c) => c[0] === sp.name);
      assert.ok(row, sp.name);
      if (!sp.fit) {
        assert.equal(row[2], `No se ajusta: sólo ${sp.n} peces con longitud y peso (hacen falta 5).`);
        continue;
      }
      assert.equal(row[1], String(sp.n));
      assert.equal(row[3], fmt(sp.fit.b, 3));
      assert.equal(row[4], `${fmt(sp.fit.lo, 2)}–${fmt(sp.fit.hi, 2)}`);
      assert.equal(row[5], fmt(sp.fit.r2, 3));
      assert.equal(row[6], sp.fit.p < 0.001 ? '< 0,001' : fmt(sp.fit.p, 3));
    }
    // The copied table carries four decimals of b and its limits.
    await page.click('#fishFitCopy');
    const copied = (await page.evaluate(() => navigator.clipboard.readText())).split('\n').map((l) => l.split('\t'));
    assert.deepEqual(copied[0].slice(0, 4), ['Especie', 'n', 'a', 'b']);
    for (const sp of R.species.filter((s) => s.fit)) {
      const line = copied.find((l) => l[0] === sp.name);
      const n = (s) => Number(s.replace(',', '.'));
      assert.ok(Math.abs(n(line[3]) - sp.fit.b) <= 5e-5, `${sp.name} b`);
      assert.ok(Math.abs(n(line[4]) - sp.fit.lo) <= 5e-5 && Math.abs(n(line[5]) - sp.fit.hi) <= 5e-5, `${sp.name} limits`);
      assert.ok(Math.abs(n(line[6]) - sp.fit.se) <= 5e-5, `${sp.name} SE`);
    }

    // The scatter of the first fitted species, its K bars, and the histograms as they come near.
    await page.waitForSelector('#fish-scatter svg');
    assert.match(await page.textContent('#fish-scatter svg'), /W = .* · n = 80/);
    await page.waitForSelector('#fish-kbars svg');
    await page.locator('#fish-len-card').scrollIntoViewIfNeeded();
    await page.waitForSelector('#fish-hists .fish-hist');
    // Each panel is drawn as it comes near the window: brought into view one
    // after the other.
    for (const chart of await page.$$('.fish-hist .chart')) await chart.scrollIntoViewIfNeeded();
    await waitFor(async () => (await page.$$('.fish-hist .chart svg')).length === 6, { what: 'six histograms' });
    // The class table of the automatic width, over all sites, as R counts it.
    const astyanax = R.species[0];
    const todos = await page.$$eval('#fish-classes tbody tr', (trs) => trs.map((tr) => tr.lastElementChild.textContent.trim()));
    assert.deepEqual(todos.slice(0, -1), astyanax.classesAuto.all.map((c) => (c === 0 ? '·' : String(c))));
    // A size at maturity of 60 mm: the share under it in each caption and the line, 500 ms after typing.
    await page.fill('#fishMat', '60');
    const below = (100 * R.fish.L.filter((L, i) => R.fish.especie[i] === astyanax.name && L < 60).length) / astyanax.n;
    await waitFor(async () => (await page.textContent('#fish-hists')).includes(`Todos los sitios · n = 80 · ${Math.round(below)} % bajo la talla de madurez`), { what: 'the share under maturity' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'fishMat');
    assert.equal(await page.evaluate(() => window.aquor.state.ictio.ind.madurez['astyanax eigenmanniorum']), 60);
    assert.deepEqual(page.errors, []);
  });
});

test('tab 5: with 401 rows the sheet draws 400 and says so; every row is counted', async () => {
  const rows = Array.from({ length: 401 }, (_, i) => ({ sitio: 'P1', especie: NAMES[0], L: String(50 + (i % 40)), W: '', sexo: '', anom: '' }));
  await open('#ind', baseState({ ictio: { ind: { rows, lu: 'mm', lt: 'LT', madurez: {} } } }), async (page) => {
    await page.waitForSelector('#fish-grid');
    assert.equal(await page.textContent('#fishChip'), '401 peces · 401 con longitud · 0 con peso');
    // Only the rows near view are in the document; scrolled to the end, the last drawn row and the line.
    assert.ok((await page.$$('#fish-grid tbody tr[data-row]')).length < 100);
    await page.$eval('.fish-grid-wrap', (w) => { w.scrollTop = w.scrollHeight; });
    await page.waitForSelector('#fish-grid input[data-r="400"][data-c="1"]');
    assert.equal(
      await page.textContent('#fish-grid tr.fg-more'),
      '… y 1 filas más (se usan todas en los cálculos; para editarlas, corrige el Excel y vuelve a cargarlo)',
    );
    assert.equal(await page.$('#fish-grid tr.ghost'), null);
    // Enter from row 1 reaches row 2; the keys also bring a far row into the document.
    await page.$eval('.fish-grid-wrap', (w) => { w.scrollTop = 0; });
    await page.waitForSelector('#fish-grid input[data-r="1"][data-c="3"]');
    await page.click('#fish-grid input[data-r="1"][data-c="3"]');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.r), '2');
  });
});

test('tab 5: typing appends a fish, removing a row and "Armar la tabla" are undone', async () => {
  await open('#ind', baseState(), async (page) => {
    await page.waitForSelector('#fish-grid');
    // The "+ pez" row appends, and the caret stays where it was.
    await page.click('#fish-grid input[data-r="1"][data-c="1"]');
    await page.keyboard.type('P1');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.type(NAMES[0]);
    // Enter goes down to the empty row, Shift+Enter back up.
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.r), '2');
    await page.keyboard.press('Shift+Enter');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.r), '1');
    await page.click('#fish-grid input[data-r="1"][data-c="3"]');
    await page.keyboard.type('100');
    assert.deepEqual(await rowsOf(page), [{ sitio: 'P1', especie: NAMES[0], L: 100, W: '', sexo: '', anom: '' }]);
    assert.ok(await page.$('#fish-grid tr.ghost input[data-r="2"]'), 'a new empty row');
    // Three more fish, pasted as a block under the first.
    await paste(page, '#fish-grid input[data-r="2"][data-c="1"]', `P2\t${NAMES[0]}\t80\t6\nP2\t${NAMES[1]}\t40\t1\nX9\t${NAMES[1]}\t45\t1,2\n`);
    assert.equal(await toast(page), 'Se pegaron 12 celdas');
    assert.equal((await rowsOf(page)).length, 4);

    // Removing the first row, then undoing it.
    await page.click('#fish-grid button.fg-x[data-r="1"]');
    assert.equal(await toast(page), 'Se quitó la fila');
    assert.equal((await rowsOf(page))[0].sitio, 'P2');
    await undo(page);
    assert.equal((await rowsOf(page))[0].sitio, 'P1');
    assert.equal(await page.inputValue('#fish-grid input[data-r="1"][data-c="3"]'), '100');

    // Tab 1 built from the fish: counts per species and site, a new site for X9.
    const before = await page.evaluate(() => JSON.stringify({ sites: window.aquor.state.sites, species: window.aquor.state.species }));
    await page.click('#fishBuild');
    assert.equal(await toast(page), 'Tabla de la pestaña 1 armada con 4 individuos (individuos por especie y sitio) · 1 sitios nuevos');
    const built = await page.evaluate(() => window.aquor.state.species.map((s) => s.counts));
    assert.deepEqual(built[0], { s0: 1, s1: 1 });
    assert.equal(Object.values(built[1]).reduce((a, b) => a + b, 0), 2);
    await undo(page);
    const restored = await page.evaluate(() => JSON.stringify({ sites: window.aquor.state.sites, species: window.aquor.state.species }));
    assert.equal(restored, before);

    // "Vaciar" and its undo.
    await page.click('#fishClear');
    assert.equal(await toast(page), 'Se vació la planilla de individuos');
    assert.equal((await rowsOf(page)).length, 0);
    assert.equal(await page.textContent('#fishChip'), 'sin individuos');
    await undo(page);
    assert.equal((await rowsOf(page)).length, 4);
  });
});

// Three sites and four species; Bryconamericus gets no trait and
// Corydoras paleatus is not in the table.
const IBI_STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: ['P1', 'P2', 'P3'].map((code, i) => ({ id: 's' + i, code, name: '', estado: 'relevado' })),
  species: [
    { name: 'Astyanax fasciatus', family: '', counts: { s0: 10, s1: 5, s2: 2 } },
    { name: 'Oncorhynchus mykiss', family: '', counts: { s1: 5, s2: 8 } },
    { name: 'Jenynsia lineata', family: '', counts: { s0: 5 } },
    { name: 'Bryconamericus', family: '', counts: { s0: 5 } },
  ],
};
const TRAITS = [
  'Especie\tOrigen\tTolerancia\tGremio trófico\tHábitat',
  'Astyanax fasciatus\tNative\tintermedia\tOmnivore\twater column',
  'Oncorhynchus mykiss\texotic\ttolerante\tpiscívoro\tbenthic',
  'Jenynsia lineata\tnativa\t?\tinsectívoro\tcolumna',
  'Corydoras paleatus\tnativa\t\t\tbentónica',
].join('\n');

// The results table: per site, the text of each metric's cell by short
// name, with the sum, the percentage and the class.
async function results(page) {
  await page.locator('#ibi-res-card').scrollIntoViewIfNeeded();
  await page.waitForSelector('#ibi-res');
  return page.$eval('#ibi-res', (t) => {
    const heads = [...t.tHead.rows[0].cells].map((th) => (th.querySelector('.nm') ? th.querySelector('.nm').textContent : th.textContent.trim()));
    const out = {};
    for (const tr of t.tBodies[0].rows) {
      const row = {};
      [...tr.cells].forEach((td, i) => { row[heads[i]] = td.innerText.replace(/\s+/g, ' ').trim(); });
      row.tips = Object.fromEntries([...tr.cells].map((td, i) => [heads[i], td.title]));
      out[tr.cells[0].innerText.trim()] = row;
    }
    return out;
  });
}

test('tab 6: traits pasted, limits typed, scores and classes of a hand-worked case; cuts; proposal and undo', async () => {
  await open('#ibi', IBI_STATE, async (page, home) => {
    await page.waitForSelector('#ibi-traits select');
    await paste(page, '#ibi-traits select', TRAITS);
    assert.equal(
      await toast(page),
      'Rasgos cargados: 13 valores (origen, tolerancia, gremio trófico, hábitat) · especies que no están en la tabla: Corydoras paleatus · valores no reconocidos: Jenynsia lineata: ?',
    );
    assert.equal(await page.inputValue('#ibi-traits select[data-i="0"][data-t="gremio"]'), 'omnivoro');
    assert.equal(await page.inputValue('#ibi-traits select[data-i="2"][data-t="tol"]'), '');

    // S (3 and 2 by hand) and % exót (5 and 20, falling) enter.
    await page.check('input.ibi-on[data-m="S"]');
    await page.fill('#ibi-t5-S', '3');
    await page.fill('#ibi-t3-S', '2');
    await page.check('input.ibi-on[data-m="pExo"]');
    await page.fill('#ibi-t5-pExo', '5');
    await page.fill('#ibi-t3-pExo', '20');
    await waitFor(async () => (await page.textContent('#ibi-set-foot')).startsWith('2 métricas entran en el IBI (máximo 10 puntos).'), { what: 'two metrics' });
    // The redraw gave the focus back to the field being typed in.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'ibi-t3-pExo');

    // P1: S = 3 → 5; % exót = 0 of the 75 % with an origin → 5; 10 of 10, 100 %.
    // P2: S = 2 → 3; % exót = 50 → 1; 4 of 10, 40 %. P3: S = 2 → 3; 80 % → 1.
    let r = await results(page);
    assert.equal(r.P1.S, '3 5');
    assert.equal(r.P1['% exót'], '0,0 %* 5');
    assert.equal(r.P1.tips['% exót'], 'Calculada sobre el 75 % de los individuos (el resto son especies sin origen)');
    assert.equal(r.P1.Suma, '10 de 10');
    assert.equal(r.P1['% máx.'], '100 %');
    assert.equal(r.P1.Clase, 'Excelente');
    assert.equal(r.P2['% exót'], '50,0 % 1');
    assert.equal(r.P2.Suma, '4 de 10');
    assert.equal(r.P2.Clase, 'Muy pobre');
    assert.equal(r.P3['% exót'], '80,0 % 1');
    assert.match(await page.textContent('#ibi-notes'), /P1 especies sin rasgo que quedan fuera de alguna métrica: Bryconamericus/);
    assert.ok(await page.$('#ibi-bars svg'), 'the class-coloured bars');

    // A cut of 40 for "Pobre": 40 % lies on it and goes to the upper class.
    await page.fill('#ibi-cut-3', '40');
    // The results card is drawn again 700 ms after the typing: a reading
    // that meets the old card as it is replaced is simply tried again.
    await waitFor(async () => (await results(page).catch(() => null))?.P2.Clase === 'Pobre', { what: 'P2 in "Pobre"', timeout: 30000 });

    // On disk: limits and cuts as numbers, traits by species key (also for a
    // species that is not in the table).
    const disk = await savedState(home, 'peces', (s) => s.ictio && s.ictio.ibi.cortes[3] === 40, 'the settings on disk');
    assert.deepEqual(disk.ictio.ibi.metrics.S, { on: true, t5: 3, t3: 2 });
    assert.deepEqual(disk.ictio.rasgos['astyanax fasciatus'], { origen: 'nativa', tol: 'intermedia', gremio: 'omnivoro', hab: 'columna' });
    assert.deepEqual(disk.ictio.rasgos['corydoras paleatus'], { origen: 'nativa', hab: 'bentonica' });

    // The proposal: S (largest 3: 2 and 1), S nat (2: 2 and 1), S bent (1:
    // 1 and 1), N (20: 13.3 and 6.67) and the fixed pairs of the six
    // percentages with values; S intol (no intolerant species) and % DELT
    // (no fish) have nothing to propose from.
    await page.click('#ibiPropose');
    assert.equal(await toast(page), 'Límites propuestos para 10 métricas: revísalos y ajústalos a tu cuenca');
    const metrics = await page.evaluate(() => JSON.parse(JSON.stringify(window.aquor.state.ictio.ibi.metrics)));
    assert.deepEqual(metrics.S, { on: true, t5: 2, t3: 1 });
    assert.deepEqual(metrics.N, { on: true, t5: 13.3, t3: 6.67 });
    assert.deepEqual(metrics.pOmn, { on: true, t5: 20, t3: 45 });
    assert.equal(metrics.Sint, undefined);
    assert.equal(await page.inputValue('#ibi-t5-N'), '13,3');
    await undo(page);
    assert.deepEqual(await page.evaluate(() => window.aquor.state.ictio.ibi.metrics.S), { on: true, t5: 3, t3: 2 });

    // "Vaciar rasgos" and its undo.
    await page.click('#ibiTraitsClear');
    assert.equal(await toast(page), 'Se vaciaron los rasgos');
    assert.equal(await page.inputValue('#ibi-traits select[data-i="0"][data-t="origen"]'), '');
    await undo(page);
    assert.equal(await page.inputValue('#ibi-traits select[data-i="0"][data-t="origen"]'), 'nativa');
  });
});
