// The water variables of the user's own in the browser against the real
// program: a table of ten variables with the altitude pasted into the
// macroinvertebrate workbench, the ABI reading that altitude, the altitude
// one value in the sheet and in the alpha table, every variable in the
// workbook's sheets 2 and 5; renaming, removing, moving and adding with
// undo; and twenty variables that stay readable in the correlation tab.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor, paste, cell, savedState as saved } from './harness.js';
import { BIO_TABLE } from './bio-table.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

// Ten variables for the three sites of the biotic table: four of the five,
// five of the user's own (the substrate in words) and the altitude, P3
// without one.
const WATER = [
  'Estación\tpH\tTemperatura (°C)\tConductividad (µS/cm)\tOD (mg/L)\tPT (µg/L)\tNO3 (mg/L)\tTurbidez [NTU]\tProf. (m)\tSustrato\tAltitud (m s.n.m.)',
  'P1\t7,2\t12,5\t180\t8,1\t15\t0,4\t3\t0,3\tgrava\t2000',
  'P2\t7,6\t14\t240\t7,7\t<5\t0,9\t12\t0,5\tarena\t1999',
  'P3\t8,1\t17,5\t410\t6,2\t80\t2,1\t35\t0,8\tlimo\t',
].join('\n');
const LABELS = [
  'pH', 'Temperatura (°C)', 'Conductividad (µS/cm)', 'OD (mg/L)', 'TDS (mg/L)',
  'PT (µg/L)', 'NO3 (mg/L)', 'Turbidez (NTU)', 'Prof. (m)', 'Sustrato', 'Altitud (m s.n.m.)',
];

const toast = (page) => page.textContent('#toastMsg');
const undo = (page) => page.click('#toastActions button');
const altInputs = (page) => page.$$eval('#alfa-table input.sf-in', (l) => l.map((x) => x.value));
const heads = (page) => page.$$eval('#fq-grid thead th.fq-var', (l) => l.map((th) => {
  const name = th.querySelector('.fq-vname');
  return name ? `${name.value}|${th.querySelector('.fq-vunit').value}` : th.querySelector('.fq-name').textContent;
}));
// Each site's altitude and ABI as the biotic tab shows them.
const abi = (page) =>
  page.$$eval('#bio-table tbody tr', (rows) => rows.map((r) => [1, 8].map((i) => r.children[i].textContent.replace(/\s+/g, ' ').trim())));
const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));

async function openSheet(page) {
  await page.click('#tab-alfa');
  await page.$eval('#alfaSlot', (e) => e.scrollIntoView());
  await page.waitForSelector('#fq-grid');
}

test('ten variables with the altitude: the ABI reads it, one value in both places, every variable in the workbook', { timeout: 600000 }, async (t) => {
  await withWorkbench({ id: 'macro' }, async (page, home) => {
    await paste(page, cell(0, 0), BIO_TABLE);
    await saved(home, 'macro', (s) => s.species.length === 9, 'the taxa table');
    await openSheet(page);
    await paste(page, '#fq-grid input.fq-corner', WATER);
    assert.equal(await toast(page), 'Fisicoquímicos cargados: 29 valores de 10 variables · variables nuevas: PT, NO3, Turbidez, Prof., Sustrato, Altitud');
    const s = await saved(home, 'macro', (x) => x.fq && x.fq.vars, 'the sheet');
    assert.deepEqual(s.fq.vars.map((v) => [v.id, v.name, v.unit]), [
      ['tp', 'PT', 'µg/L'], ['no3', 'NO3', 'mg/L'], ['turb', 'Turbidez', 'NTU'], ['depth', 'Prof.', 'm'], ['subst', 'Sustrato', ''], ['alt', 'Altitud', 'm s.n.m.'],
    ]);
    // The altitude is the sites' own field, which the alpha table shows.
    assert.deepEqual(s.sites.map((x) => x.altitud), [2000, 1999, undefined]);
    assert.equal(Object.values(s.fq.values).some((m) => 'alt' in m), false);
    await page.waitForSelector('#alfa-table input.sf-in');
    assert.deepEqual(await altInputs(page), ['2000', '1999', '']);
    assert.deepEqual(await heads(page), ['pH', 'Temperatura', 'Conductividad', 'OD', 'TDS', 'PT|µg/L', 'NO3|mg/L', 'Turbidez|NTU', 'Prof.|m', 'Sustrato|', 'Altitud|m s.n.m.']);
    assert.equal(await page.locator('#fq-grid th.fq-own[data-v="subst"] .fq-words').count(), 1, 'the substrate is words');

    // The ABI of P1 at 2000 m is unmarked, P2 at 1999 m is below the
    // calibration, P3 has no altitude.
    await page.click('#tab-bio');
    await page.waitForSelector('#bio-table');
    assert.deepEqual(await abi(page), [['2.000', '14'], ['1.999', '24 ⚠ <2000 m'], ['—', '3 ? altitud']]);

    // Typed in the alpha table, the sheet shows it; typed in the sheet, the
    // alpha table does.
    await openSheet(page);
    await page.fill('#alfa-table input.sf-in[data-i="2"]', '2100');
    await page.press('#alfa-table input.sf-in[data-i="2"]', 'Tab');
    const altCell = (r) => `#fq-grid input.fq-in[data-r="${r}"][data-c="11"]`;
    await waitFor(async () => (await page.inputValue(altCell(3))) === '2100', { what: 'the sheet shows the typed altitude' });
    await page.fill(altCell(2), '1800');
    await page.press(altCell(2), 'Enter');
    await waitFor(async () => (await altInputs(page))[1] === '1800', { what: 'the alpha table shows the altitude typed in the sheet' });
    await waitFor(async () => page.evaluate(() => document.activeElement?.dataset?.r === '3' && document.activeElement?.dataset?.c === '11'), { what: 'the focus kept' });
    await saved(home, 'macro', (x) => x.sites[1].altitud === 1800 && x.sites[2].altitud === 2100, 'both altitudes');
    await page.click('#tab-bio');
    await page.waitForSelector('#bio-table');
    assert.deepEqual(await abi(page), [['2.000', '14'], ['1.800', '24 ⚠ <2000 m'], ['2.100', '3']]);

    // The workbook: every variable in sheet 2's block, every numeric one
    // with values at three sites in sheet 5's tables.
    await page.click('#exportBtn');
    const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 300000, what: 'the stored workbook' });
    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(path.join(home.groupDir('macro'), done.replace('Excel guardado: ', ''))));
    const [, s2, , , s5] = wb.sheets;
    const at = (sh, ref) => sh.cells[ref]?.value ?? null;
    const rowOf = (sh, text) => Number(Object.keys(sh.cells).find((k) => /^A\d+$/.test(k) && sh.cells[k].value === text).slice(1));
    const cols = (n) => Array.from({ length: n }, (_, i) => String.fromCharCode(67 + i));
    const b = rowOf(s2, 'Variables fisicoquímicas');
    assert.deepEqual(cols(LABELS.length).map((c) => at(s2, `${c}${b + 1}`)), LABELS);
    assert.deepEqual(cols(LABELS.length).map((c) => at(s2, `${c}${b + 3}`)), [7.6, 14, 240, 7.7, null, '<5', 0.9, 12, 0.5, 'arena', 1800]);
    assert.equal(at(s2, `A${b + 4}`), 'P3');
    const c = rowOf(s5, 'Correlación con variables fisicoquímicas (r de Pearson)');
    const envRows = [];
    for (let r = c + 3; at(s5, `A${r}`); r++) envRows.push(at(s5, `A${r}`));
    assert.deepEqual(envRows, ['pH', 'Temperatura (°C)', 'Conductividad (µS/cm)', 'OD (mg/L)', 'NO3 (mg/L)', 'Turbidez (NTU)', 'Prof. (m)', 'Altitud (m s.n.m.)']);
  });
});

// Five sites of the zooplankton workbench.
const SITES = ['P1', 'P2', 'P3', 'P4', 'P5'];
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: SITES.map((code, i) => ({ id: 's' + i, code, name: '' })),
  species: [
    { name: 'Daphnia', counts: { s0: 10, s1: 3, s2: 8, s3: 1, s4: 20 } },
    { name: 'Bosmina', counts: { s0: 4, s2: 2, s3: 6, s4: 1 } },
    { name: 'Cyclops', counts: { s1: 5, s2: 1, s4: 7 } },
  ],
};
const fq = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.aquor.state.fq ?? null)));

test('renaming, a unit, moving, removing and adding a variable of one\'s own, each with undo', async () => {
  await withWorkbench({ id: 'zooplancton', state: STATE, hash: '#alfa' }, async (page) => {
    await page.$eval('#alfaSlot', (e) => e.scrollIntoView());
    await page.waitForSelector('#fq-grid');
    await paste(page, '#fq-grid input.fq-corner', [
      'Sitio\tpH\tPT\tTurbidez (NTU)',
      ...SITES.map((s, i) => `${s}\t7,${i}\t${10 + i * 5}\t${i + 1}`),
    ].join('\n'));
    const name = '#fq-grid input.fq-vname[data-v="tp"]';
    await page.fill(name, 'Fósforo total');
    await page.press(name, 'Enter');
    await waitFor(async () => (await toast(page)) === 'Se cambió el nombre de PT a Fósforo total', { what: 'the rename' });
    assert.equal((await fq(page)).vars[0].name, 'Fósforo total');
    await undo(page);
    await waitFor(async () => (await fq(page)).vars[0].name === 'PT', { what: 'the rename undone' });
    assert.equal(await page.inputValue(name), 'PT');

    await page.fill('#fq-grid input.fq-vunit[data-v="tp"]', 'µg/L');
    await page.press('#fq-grid input.fq-vunit[data-v="tp"]', 'Enter');
    await waitFor(async () => (await fq(page)).vars[0].unit === 'µg/L', { what: 'the unit' });

    await page.click('#fq-grid button.fq-rm[data-v="turb"]');
    assert.equal(await toast(page), 'Se quitó la variable Turbidez');
    assert.deepEqual((await fq(page)).vars.map((v) => v.id), ['tp']);
    assert.equal(Object.values((await fq(page)).values).some((m) => 'turb' in m), false);
    assert.deepEqual(await heads(page), ['pH', 'Temperatura', 'Conductividad', 'OD', 'TDS', 'PT|µg/L']);
    await undo(page);
    await waitFor(async () => (await heads(page)).length === 7, { what: 'the column back' });
    assert.equal((await fq(page)).values.s4.turb, 5);
    assert.equal(await page.inputValue('#fq-grid input.fq-in[data-r="5"][data-c="7"]'), '5');

    await page.click('#fq-grid button.fq-mv[data-v="turb"][data-by="-1"]');
    assert.deepEqual((await fq(page)).vars.map((v) => v.id), ['turb', 'tp']);
    await undo(page);
    await waitFor(async () => (await fq(page)).vars[0].id === 'tp', { what: 'the move undone' });

    // A header typed in the last column adds the variable; its first cell
    // takes the focus.
    await page.fill('#fq-grid input.fq-addin', 'Profundidad (m)');
    await page.press('#fq-grid input.fq-addin', 'Enter');
    assert.equal(await toast(page), 'Se agregó la variable Profundidad');
    await waitFor(async () => page.evaluate(() => document.activeElement?.dataset?.c === '8' && document.activeElement?.dataset?.r === '1'), { what: 'the new column\'s first cell' });
    await page.keyboard.type('1,5');
    await waitFor(async () => (await fq(page)).values.s0.depth === 1.5, { what: 'the typed depth' });

    // In the correlation tab: the own variables in the matrix and the chips.
    await page.click('#tab-pca');
    await page.waitForSelector('#fqc-matrix');
    assert.deepEqual(await page.$$eval('#fqc-matrix tbody th', (l) => l.map((x) => x.textContent)), ['pH', 'PT (µg/L)', 'Turbidez (NTU)']);
    assert.ok(await page.locator('#pcaVars input[value="fq:tp"]').count());
  }, undefined);
});

test('twenty variables stay readable: the matrix scrolls under its pinned headers, the chips wrap', async () => {
  const names = Array.from({ length: 20 }, (_, i) => `Var ${i + 1} (mg/L)`);
  await withWorkbench({ id: 'zooplancton', state: STATE, hash: '#alfa' }, async (page) => {
    await page.$eval('#alfaSlot', (e) => e.scrollIntoView());
    await page.waitForSelector('#fq-grid');
    await paste(page, '#fq-grid input.fq-corner', [
      ['Sitio', ...names].join('\t'),
      ...SITES.map((s, i) => [s, ...names.map((_, j) => String(((i + 1) * (j + 3)) % 17 + i))].join('\t')),
    ].join('\n'));
    await page.click('#tab-pca');
    await page.waitForSelector('#fqc-matrix');
    assert.equal(await page.locator('#fqc-matrix tbody tr').count(), 20);
    const look = await page.evaluate(() => {
      const wrap = document.querySelector('#fqc-matrix').closest('.table-wrap');
      const before = wrap.querySelector('thead th').getBoundingClientRect().top - wrap.getBoundingClientRect().top;
      wrap.scrollTop = 200;
      wrap.scrollLeft = 100;
      const head = wrap.querySelector('thead th:nth-child(3)').getBoundingClientRect().top - wrap.getBoundingClientRect().top;
      const row = wrap.querySelector('tbody tr:nth-child(15) th').getBoundingClientRect().left - wrap.getBoundingClientRect().left;
      const chips = [...document.querySelectorAll('#pcaVars .chip-check')];
      const set = document.querySelector('#pcaVars');
      return {
        scrolls: wrap.scrollHeight > wrap.clientHeight,
        scrolled: wrap.scrollTop,
        before, head, row,
        lines: new Set(chips.map((c) => c.offsetTop)).size,
        fits: set.scrollWidth <= set.clientWidth,
        chips: chips.length,
      };
    });
    assert.equal(look.scrolls, true, 'twenty rows are taller than the box');
    assert.ok(look.scrolled > 0);
    assert.ok(Math.abs(look.head - look.before) <= 1, `the header stays at the top (${look.before} → ${look.head})`);
    assert.ok(Math.abs(look.row) <= 2, `the row heads stay at the left (${look.row})`);
    assert.equal(look.chips, 5 + 20, 'the five base chips and twenty variables');
    assert.ok(look.lines >= 2 && look.fits, 'the chips wrap within their box');
  });
});

test('a long sheet draws its first rows at once and the others as they are reached', async () => {
  const many = {
    ...STATE,
    sites: Array.from({ length: 75 }, (_, i) => ({ id: 's' + i, code: `S${i + 1}`, name: '' })),
    species: [{ name: 'Daphnia', counts: Object.fromEntries(Array.from({ length: 75 }, (_, i) => ['s' + i, i + 1])) }],
  };
  await withWorkbench({ id: 'zooplancton', state: many, hash: '#alfa' }, async (page) => {
    await page.$eval('#alfaSlot', (e) => e.scrollIntoView());
    await page.waitForSelector('#fq-grid');
    await paste(page, '#fq-grid input.fq-corner', ['Sitio\tPT', ...many.sites.map((s, i) => `${s.code}\t${i}`)].join('\n'));
    const rows = () => page.$$eval('#fq-grid tbody th.rowhead', (l) => l.length);
    assert.equal(await rows(), 30);
    // Down from the last drawn row draws the next block and moves there.
    await page.click('#fq-grid input.fq-in[data-r="30"][data-c="6"]');
    await page.keyboard.press('ArrowDown');
    await waitFor(async () => page.evaluate(() => document.activeElement?.dataset?.r === '31'), { what: 'row 31 focused' });
    assert.equal(await page.evaluate(() => document.activeElement.value), '30');
    assert.equal(await rows(), 60);
    // Scrolled to its foot, the rest is drawn.
    await page.$eval('#fq-grid', (t) => { t.closest('.table-wrap').scrollTop = 1e6; });
    await waitFor(async () => (await rows()) === 75, { what: 'the last block' });
    assert.equal(await page.inputValue('#fq-grid input.fq-in[data-r="75"][data-c="6"]'), '74');
  });
});

test('in English and Portuguese: the sheet\'s own headers, messages and the correlation tab are translated', async () => {
  for (const [lang, mark, message] of [
    ['en', '.', 'Physico-chemistry loaded: 15 values of 3 variables · new variables: PT, Sustrato'],
    ['pt', ',', 'Físico-químicos carregados: 15 valores de 3 variáveis · variáveis novas: PT, Sustrato'],
  ]) {
    await withWorkbench({ id: 'zooplancton', state: STATE, hash: '#alfa', lang }, async (page) => {
      await page.$eval('#alfaSlot', (e) => e.scrollIntoView());
      await page.waitForSelector('#fq-grid');
      await paste(page, '#fq-grid input.fq-corner', [
        'Sitio\tpH\tPT (µg/L)\tSustrato',
        ...SITES.map((s, i) => `${s}\t7${mark}${i}\t${10 + i}\t${['arena', 'grava'][i % 2]}`),
      ].join('\n'));
      assert.equal(await toast(page), message);
      await page.click('#fq-grid button.fq-rm[data-v="tp"]');
      await undo(page);
      await page.click('#tab-pca');
      await page.waitForSelector('#fqc-matrix');
      const misses = await page.evaluate(() => [...window.aquor.i18n.miss]);
      const data = new Set([...SITES, 'PT', 'Sustrato', 'arena', 'grava', 'Daphnia', 'Bosmina', 'Cyclops', 'PT (µg/L)']);
      assert.deepEqual(misses.filter((m) => !data.has(m)), [], lang);
    });
  }
});
