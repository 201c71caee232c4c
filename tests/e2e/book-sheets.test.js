// "Exportar a Excel" in each of the five workbenches on the real program,
// with a small table each: the stored workbook read back by openpyxl lists
// its sheets, the shared five and each group's own; in the
// macroinvertebrate workbook the biotic indices of its two sites, worked by
// hand from the built-in tables, with their class-coloured cells.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

const site = (id, code, name, more = {}) => ({ id, code, name, estado: 'relevado', ...more });
const sub = (id) => ({ estados: { [id]: 'relevado' } });
const SHARED = ['1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA'];
// After each group's own sheets.
const RARE = 'Rarefacción y riqueza';

// P1 (2500 m): Baetidae, Leptophlebiidae and Chironomidae: BMWP'
// 4 + 10 + 2 = 16 (IV), n 3, ASPT' 5.333 (Aceptable); ABI 4 + 10 + 2 = 16
// (Mala with the reference 96).
// P2 (1200 m): Chironomidae alone: BMWP' 2 (V), ASPT' 2 (Muy crítica);
// ABI 2 (Muy mala), below 2000 m.
const CASES = [
  {
    id: 'macro',
    state: {
      formato: 2, unit: 'individuos', example: false,
      sites: [site('a', 'P1', 'Arroyo Negro', { altitud: 2500 }), site('b', 'P2', '', { altitud: 1200 })],
      species: [
        { name: 'Baetis', familia: 'Baetidae', counts: { a: 12 } },
        { name: 'Thraulodes', familia: 'Leptophlebiidae', counts: { a: 3 } },
        { name: 'Chironomus', familia: 'Chironomidae', counts: { a: 40, b: 22 } },
      ],
    },
    sheets: [...SHARED, '6 Índices bióticos', RARE],
  },
  {
    id: 'fitoplancton',
    state: {
      formato: 2, unit: 'cel_ml', example: false,
      sites: [site('a', 'FI-1', 'Laguna', sub('fitoplancton')), site('b', 'FI-2', '', sub('fitoplancton'))],
      species: [
        { name: 'Aulacoseira granulata', grupo: 'Diatomeas centrales', counts: { a: 1200, b: 340 } },
        { name: 'Microcystis aeruginosa', grupo: 'Cianobacterias', counts: { a: 5400 } },
      ],
    },
    sheets: [...SHARED, '6 Cocientes de Nygaard', RARE],
  },
  {
    id: 'fitobentos',
    state: {
      formato: 2, unit: 'conteo', example: false,
      sites: [site('a', 'FB-1', 'Arroyo', sub('fitobentos')), site('b', 'FB-2', '', sub('fitobentos'))],
      species: [{ name: 'Navicula sp.', counts: { a: 30, b: 12 } }, { name: 'Gomphonema parvulum', counts: { a: 8 } }],
    },
    sheets: [...SHARED, RARE],
  },
  {
    id: 'zooplancton',
    state: {
      formato: 2, unit: 'ind_l', example: false,
      sites: [site('a', 'ZP-1', 'Arroyo'), site('b', 'ZP-2', '')],
      species: [{ name: 'Daphnia sp.', counts: { a: 4.5, b: 1 } }, { name: 'Brachionus calyciflorus', counts: { b: 11 } }],
    },
    sheets: [...SHARED, RARE],
  },
  {
    id: 'peces',
    state: {
      formato: 2, unit: 'individuos', unidad: 'Red de espera', example: false,
      sites: [site('a', 'IC-1', 'Arroyo'), site('b', 'IC-2', '')],
      species: [{ name: 'Astyanax fasciatus', counts: { a: 14, b: 6 } }, { name: 'Hoplias malabaricus', counts: { a: 1 } }],
    },
    sheets: [...SHARED, '6 Peces · CPUE y tallas', '7 IBI', RARE],
  },
];

const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));

for (const c of CASES) {
  test(`${c.id}: the exported workbook's sheets`, { timeout: 600000 }, async (t) => {
    await withWorkbench({ id: c.id, state: c.state }, async (page, home) => {
      await page.click('#exportBtn');
      const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 300000, what: 'the stored workbook' });
      const file = path.join(home.groupDir(c.id), done.replace('Excel guardado: ', ''));
      assert.ok(fs.existsSync(file), file);
      if (openpyxlMissing()) return t.skip(openpyxlMissing());
      const wb = openpyxlRead(fs.readFileSync(file));
      assert.deepEqual(wb.warnings, []);
      assert.deepEqual(wb.sheets.map((s) => s.title), c.sheets);
      if (c.id !== 'macro') return;
      const s6 = wb.sheets[5].cells;
      const row = (r) => ['A', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'].map((col) => s6[`${col}${r}`]?.value ?? null);
      assert.deepEqual(row(9), ['P1', 2500, 3, 16, 'IV · Aguas muy contaminadas', 3, 16 / 3, 'Aceptable · Agua con algún grado de contaminación', 16, 'Mala', null]);
      assert.deepEqual(row(10), ['P2', 1200, 1, 2, 'V · Aguas fuertemente contaminadas', 1, 2, 'Muy crítica · Agua fuertemente contaminada', 2, 'Muy mala', 'bajo 2000 m s.n.m.']);
      assert.deepEqual([s6.F9.fill, s6.F9.color, s6.I9.fill, s6.K9.fill, s6.K10.fill], ['FFEB6834', 'FFFFFFFF', 'FF2E964A', 'FFEB6834', 'FFC62828']);
      assert.equal(wb.sheets[5].freeze, 'B9');
      assert.deepEqual(wb.sheets[5].images.map((im) => [im.row, im.col, im.format]), [[6, 13, 'png'], [25, 13, 'png'], [44, 13, 'png']]);
    });
  });
}
