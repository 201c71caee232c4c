// Class chips as a person sees them, against the real program: on the
// biotic indices tab (BMWP', ASPT' and ABI, per site and in the class
// tables), on the Nygaard tab (both scales) and on the IBI tab, every chip
// is filled with its class colour and written in white, or in the dark ink
// on yellow and light blue. The colours are read from the browser's
// computed style.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, paste, cell, savedState } from './harness.js';
import { BIO_TABLE as TABLE } from './bio-table.js';

after(closeBrowser);

// The class colours in the browser's notation, and the two inks.
const RGB = {
  azul: 'rgb(42, 120, 214)', // #2a78d6
  celeste: 'rgb(95, 180, 232)', // #5fb4e8
  verde: 'rgb(46, 150, 74)', // #2e964a
  amarillo: 'rgb(227, 181, 5)', // #e3b505
  naranja: 'rgb(235, 104, 52)', // #eb6834
  rojo: 'rgb(198, 40, 40)', // #c62828
};
const WHITE = 'rgb(255, 255, 255)';
const DARK = 'rgb(24, 32, 15)'; // #18200f
const ink = (col) => (col === 'amarillo' || col === 'celeste' ? DARK : WHITE);

// What each chip should look like: [name, colour] in scale order.
const BMWP = [['I', 'azul'], ['I', 'azul'], ['II', 'verde'], ['III', 'amarillo'], ['IV', 'naranja'], ['V', 'rojo']];
const ASPT = [['Muy limpia', 'azul'], ['Buena', 'celeste'], ['Aceptable', 'verde'], ['Dudosa', 'amarillo'], ['Crítica', 'naranja'], ['Muy crítica', 'rojo']];
const ABI = [['Muy buena', 'azul'], ['Buena', 'verde'], ['Regular', 'amarillo'], ['Mala', 'naranja'], ['Muy mala', 'rojo']];
const expect = (list) => list.map(([name, col]) => [name, RGB[col], ink(col)]);

// The chips under a selector: [text, fill, ink] each.
const chips = (page, sel) =>
  page.$$eval(sel, (els) => els.map((e) => {
    const s = getComputedStyle(e);
    return [e.textContent.trim(), s.backgroundColor, s.color];
  }));

// The biotic indices' table (bio-table.js) gives P1 BMWP' 14 (IV), ASPT' 7
// (Muy limpia), ABI 14 (Mala); P2 24 (III), 6 (Muy limpia), 24 (Mala); P3
// 4 (V), 1,33 (Muy crítica), 3 (Muy mala).
test("biotic indices: BMWP', ASPT' and ABI chips in their class colours, per site and in the class tables", async () => {
  await withWorkbench({ id: 'macro' }, async (page, home) => {
    await paste(page, cell(0, 0), TABLE);
    await savedState(home, 'macro', (s) => s.species.length === 9, 'the pasted table');
    await page.click('#tab-bio');
    await page.waitForSelector('#bio-table');
    const perSite = await chips(page, '#bio-table tbody td[data-cls] .chip');
    assert.deepEqual(perSite, expect([
      ['IV', 'naranja'], ['Muy limpia', 'azul'], ['Mala', 'naranja'],
      ['III', 'amarillo'], ['Muy limpia', 'azul'], ['Mala', 'naranja'],
      ['V', 'rojo'], ['Muy crítica', 'rojo'], ['Muy mala', 'rojo'],
    ]));
    // The ABI classes beside the reference field, and the three class tables.
    assert.deepEqual(await chips(page, '.bio-ref-classes .chip'), expect(ABI));
    await page.click('#bio-class-tables summary');
    const tables = await page.$$eval('#bio-class-tables .bio-classes', (ts) => ts.length);
    assert.equal(tables, 3);
    assert.deepEqual(await chips(page, '#bio-class-tables .bio-classes:nth-child(1) tbody .chip'), expect(BMWP));
    assert.deepEqual(await chips(page, '#bio-class-tables .bio-classes:nth-child(2) tbody .chip'), expect(ASPT));
    assert.deepEqual(await chips(page, '#bio-class-tables .bio-classes:nth-child(3) tbody .chip'), expect(ABI));
  });
});

// Two lakes: L1 with a composite quotient of 7 (eutrophic on both scales),
// L2 of 0,5 (oligotrophic).
const SUB = 'fitoplancton';
const FITO = {
  formato: 2, unit: 'conteo', example: false,
  sites: ['L1', 'L2'].map((code, i) => ({ id: 's' + i, code, name: '', estados: { [SUB]: 'relevado' } })),
  species: [
    { name: 'Microcystis aeruginosa', grupo: 'Cianobacterias', counts: { s0: 1, s1: 1 } },
    { name: 'Oscillatoria sp.', grupo: 'Cianobacterias', counts: { s0: 1 } },
    { name: 'Scenedesmus quadricauda', grupo: 'Chlorococcales', counts: { s0: 1 } },
    { name: 'Pediastrum duplex', grupo: 'Chlorococcales', counts: { s0: 1 } },
    { name: 'Oocystis sp.', grupo: 'Chlorococcales', counts: { s0: 1 } },
    { name: 'Cosmarium sp.', grupo: 'Desmidiáceas', counts: { s0: 1, s1: 1 } },
    { name: 'Closterium sp.', grupo: 'Desmidiáceas', counts: { s1: 1 } },
    { name: 'Aulacoseira granulata', grupo: 'Diatomeas centrales', counts: { s0: 1 } },
    { name: 'Euglena sp.', grupo: 'Euglenofitas', counts: { s0: 1 } },
  ],
};
// L1: (2 cian + 3 chlo + 1 cent + 1 eugl) / 1 desm = 7; L2: 1 / 2 = 0,5.

test('Nygaard: the chips of both scales and of the results in their class colours', async () => {
  await withWorkbench({ id: 'fitoplancton', state: FITO, hash: '#fito' }, async (page) => {
    await page.waitForSelector('#ny-table');
    assert.deepEqual(await chips(page, '#nyClasses .chip'), expect([['Oligotrófico', 'azul'], ['Eutrófico', 'naranja']]));
    assert.deepEqual(await chips(page, '#ny-table tbody .chip'), expect([['Eutrófico', 'naranja'], ['Oligotrófico', 'azul']]));
    await page.selectOption('#nyScale', 'ternaria');
    await page.waitForFunction(() => document.querySelectorAll('#nyClasses .chip').length === 3);
    assert.deepEqual(await chips(page, '#nyClasses .chip'), expect([['Oligotrófico', 'azul'], ['Mesotrófico', 'amarillo'], ['Eutrófico', 'naranja']]));
    assert.deepEqual(await chips(page, '#ny-table tbody .chip'), expect([['Eutrófico', 'naranja'], ['Oligotrófico', 'azul']]));
  });
});

const FISH = {
  formato: 2, unit: 'individuos', example: false,
  sites: ['P1', 'P2'].map((code, i) => ({ id: 's' + i, code, name: '', estado: 'relevado' })),
  species: [
    { name: 'Astyanax fasciatus', family: '', counts: { s0: 10, s1: 5 } },
    { name: 'Jenynsia lineata', family: '', counts: { s0: 5 } },
  ],
};

test('IBI: the class chips in their class colours', async () => {
  await withWorkbench({ id: 'peces', state: FISH, hash: '#ibi' }, async (page) => {
    await page.waitForSelector('#ibi-classes');
    assert.deepEqual(await chips(page, '#ibi-classes tbody .ibi-chip'),
      expect([['Excelente', 'azul'], ['Buena', 'verde'], ['Regular', 'amarillo'], ['Pobre', 'naranja'], ['Muy pobre', 'rojo']]));
  });
});
