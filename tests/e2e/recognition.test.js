// The recognition cases pasted at A1 in the page: each stores the table and
// gives the message expected, and undo brings back the table that was there.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, paste, cell, savedState as stored } from './harness.js';
import { CASES, readable } from '../workbench/recognition-cases.js';

after(closeBrowser);

// The table each workbench holds before the paste.
const before = (id) => {
  const site = { id: 'old', code: 'X1', name: '' };
  if (id === 'fitoplancton' || id === 'fitobentos') site.estados = { [id]: 'relevado' };
  else site.estado = 'relevado';
  const sp = { name: 'Anterior', family: '', counts: { old: 5 } };
  if (site.estados) sp.clase = id;
  return { formato: 2, unit: id === 'macro' ? 'individuos' : 'ind_l', example: false, corner: 'Viejo', sites: [site], species: [sp] };
};

// A stored table without the families the macroinvertebrate page proposes by
// itself (rows with a famAuto marker), which the page adds at its first
// drawing and which undo keeps.
const withoutProposals = (s) => ({
  ...s,
  species: s.species.map((sp) => {
    if (!sp.famAuto) return sp;
    const { famAuto, familia, ...rest } = sp;
    return rest;
  }),
});


// The cases by workbench and language, one page for each.
const groups = new Map();
for (const c of CASES) {
  const key = `${c[1]} ${c[2]}`;
  if (!groups.has(key)) groups.set(key, []);
  groups.get(key).push(c);
}

for (const [key, cases] of groups) {
  const [id, lang] = key.split(' ');
  test(`recognition cases in the page: ${key}`, async () => {
    await withWorkbench({ id, lang, state: before(id) }, async (page, home) => {
      const original = home.readState(id);
      for (const [what, , , text, want] of cases) {
        await paste(page, cell(0, 0), text);
        const message = await page.textContent('#toastMsg');
        // The message reaches the page in its language, through its translator.
        const expected = await page.evaluate((m) => window.aquor.tr(m), want.error ?? want.message);
        assert.equal(message, expected, what);
        if (lang !== 'es') assert.notEqual(message, want.error ?? want.message, `${what}: translated`);
        if (want.error) {
          await page.waitForTimeout(500);
          assert.deepEqual(readable(home.readState(id)), readable(original), `${what}: unchanged`);
          continue;
        }
        const s = await stored(home, id, (x) => x.species.length === want.species.length && x.species[0].name === want.species[0][0], what);
        const table = { ...want };
        delete table.message;
        assert.deepEqual(readable(s), table, what);
        // What the sheet shows: the first row's name and its first value.
        assert.equal(await page.inputValue(cell(1, 0)), want.species[0][0], what);
        await page.click('#toastActions button');
        const back = await stored(home, id, (x) => x.species.length === 1 && x.species[0].name === 'Anterior', `${what}: undo`);
        assert.deepEqual(withoutProposals(back), original, `${what}: undo restores the file`);
      }
    });
  });
}

test('a physico-chemical header with a temperature in its unit is conductivity, in the page', async () => {
  const state = { ...before('zooplancton'), sites: [{ id: 'old', code: 'P1', name: '', estado: 'relevado' }] };
  await withWorkbench({ id: 'zooplancton', state, hash: '#alfa' }, async (page, home) => {
    await page.waitForSelector('#fq-grid');
    await paste(page, '#fq-grid input.fq-corner', 'Sitio\tConductividad (µS/cm a 25 °C)\tT (°C)\nP1\t250\t12\n');
    assert.equal(await page.textContent('#toastMsg'), 'Fisicoquímicos cargados: 2 valores de 2 variables');
    const s = await stored(home, 'zooplancton', (x) => x.fq && x.fq.values && x.fq.values.old, 'the values');
    assert.deepEqual(s.fq.values, { old: { cond: 250, temp: 12 } });
    assert.equal(s.fq.units.cond, 'µS/cm');
    await page.click('#toastActions button');
    await stored(home, 'zooplancton', (x) => !x.fq, 'undo');
  });
});

test('"Transponer tabla" swaps sites and taxa; undo brings the table back', async () => {
  const state = {
    formato: 2, unit: 'ind_l', example: false, corner: 'Sitio',
    sites: [{ id: 'a', code: 'Daphnia', name: '', estado: 'relevado' }, { id: 'b', code: 'Bosmina', name: '', estado: 'relevado' }],
    species: [{ name: 'P1', family: '', counts: { a: 3, b: 1 } }, { name: 'P2', family: '', counts: { b: 4 } }],
  };
  await withWorkbench({ id: 'zooplancton', state }, async (page, home) => {
    const original = home.readState('zooplancton');
    await page.click('#btnTranspose');
    assert.equal(await page.textContent('#toastMsg'), 'Tabla transpuesta: 2 taxones y 2 sitios');
    const s = await stored(home, 'zooplancton', (x) => x.species[0].name === 'Daphnia', 'the transposed table');
    assert.deepEqual(readable(s), { corner: undefined, sites: ['P1', 'P2'], species: [['Daphnia', { P1: 3 }], ['Bosmina', { P1: 1, P2: 4 }]] });
    assert.deepEqual([await page.inputValue(cell(0, 1)), await page.inputValue(cell(1, 0)), await page.inputValue(cell(2, 2))], ['P1', 'Daphnia', '4']);
    await page.click('#toastActions button');
    const back = await stored(home, 'zooplancton', (x) => x.species[0].name === 'P1', 'undo');
    assert.deepEqual(back, original);
  });
});
