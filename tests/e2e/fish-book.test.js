// "Exportar a Excel" from the fish workbench on the real program: the 200
// fish of the R fixture with an effort per site, traits and IBI limits,
// the class width chosen on tab 5; the workbook stored in the group folder
// is read by openpyxl: seven sheets, the header rows with the gear and
// v0.2, values that agree with what tabs 1, 5 and 6 show, and the pictures.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor, ROOT } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

const R = JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/fixtures/fish-lw.json'), 'utf8'));
const SITES = R.sites.map((code, i) => ({ id: 's' + i, code, name: i === 0 ? 'Puente' : '', estado: 'relevado' }));
const idOf = Object.fromEntries(SITES.map((s) => [s.code, s.id]));

// The table counts the fish of each species at each site.
function state() {
  const counts = R.species.map(() => ({}));
  R.fish.especie.forEach((sp, i) => {
    const at = idOf[R.fish.sitio[i]];
    if (!at) return;
    const c = counts[R.species.findIndex((s) => s.name === sp)];
    c[at] = (c[at] || 0) + 1;
  });
  return {
    formato: 2, unit: 'individuos', example: false, unidad: 'Atarraya',
    sites: SITES.map((s) => ({ ...s })),
    species: R.species.map((s, i) => ({ name: s.name, family: '', counts: counts[i] })),
    ictio: {
      esf: { values: { s0: '2,5', s1: '4', s3: 'abc', s4: '10' }, unidad: 'horas-red' },
      ind: {
        lu: 'mm', lt: 'LT', madurez: {},
        rows: R.fish.sitio.map((s, i) => ({ sitio: s, especie: R.fish.especie[i], L: String(R.fish.L[i]), W: String(R.fish.W[i]).replace('.', ','), sexo: '', anom: i % 7 === 0 ? 'aleta erosionada' : '' })),
      },
      rasgos: Object.fromEntries(R.species.map((s, i) => [s.name.toLowerCase(), { origen: i < 2 ? 'nativa' : 'exotica' }])),
      ibi: { metrics: { S: { on: true, t5: 3, t3: 2 }, pExo: { on: true, t5: 5, t3: 20 } }, cortes: [90, 75, 60, 45] },
    },
  };
}

const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));
const es = (v, d) => v.toFixed(d).replace('.', ',');
const colNum = (ref) => ref.replace(/\d+$/, '').split('').reduce((n, ch) => 26 * n + ch.charCodeAt(0) - 64, 0) - 1;
const rowNum = (ref) => Number(ref.replace(/^[A-Z]+/, ''));
// A sheet's cells as [row (1-based), column (0-based)] → value.
const grid = (sh) => {
  const m = new Map();
  for (const [ref, c] of Object.entries(sh.cells)) m.set(`${rowNum(ref)},${colNum(ref)}`, c);
  return { at: (r, c) => m.get(`${r},${c}`)?.value ?? null, find: (v, c = 0) => [...m.entries()].filter(([k, x]) => x.value === v && Number(k.split(',')[1]) === c).map(([k]) => Number(k.split(',')[0])) };
};

test('the fish workbook: seven sheets, the gear and v0.2, values as on the tabs, the pictures', { timeout: 600000 }, async (t) => {
  await withWorkbench({ id: 'peces', state: state(), hash: '#ind' }, async (page, home) => {
    // Tab 5: the fit table, and the class width of 10 mm chosen on screen.
    await page.waitForSelector('#fish-fits');
    const fits = await page.$$eval('#fish-fits tbody tr', (rows) => rows.map((r) => [r.querySelector('th i').textContent, [...r.querySelectorAll('td')].map((td) => td.textContent)]));
    await page.$eval('#fish-len-card', (e) => e.scrollIntoView());
    await page.waitForSelector('#fishWidth');
    await page.selectOption('#fishWidth', '10');
    // Tab 6: the percentage of each site.
    await page.click('#tab-ibi');
    await page.$eval('#ibi-res-body', (e) => e.scrollIntoView());
    await page.waitForSelector('#ibi-res');
    const pcts = await page.$$eval('#ibi-res tbody tr', (rows) => rows.map((r) => [r.querySelector('th b').textContent, r.querySelectorAll('td')[r.querySelectorAll('td').length - 2].textContent]));
    // Tab 1: the CPUE of each site in the effort card.
    await page.click('#tab-datos');
    await page.waitForSelector('#effortCard td[data-cpue]');
    const cpue = await page.$$eval('#effortCard tbody tr', (rows) => rows.map((r) => [r.querySelector('td.site').textContent, r.querySelector('td[data-cpue]').textContent]));

    assert.deepEqual([fits.length, pcts.length, cpue.length], [4, 5, 5]);
    // N is the number of fish of each site (47, 54, 37, 33, 20) over its effort.
    assert.deepEqual(cpue.map((c) => c[1].trim()), ['18,80', '13,50', '—', '—', '2,000']);

    await page.click('#exportBtn');
    const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 300000, what: 'the stored workbook' });
    const name = done.replace('Excel guardado: ', '');
    assert.match(name, /^Aquor Ictiológico \d{4}-\d\d-\d\d \d\d\.\d\d\.xlsx$/);
    assert.deepEqual(page.errors, []);
    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(path.join(home.groupDir('peces'), name)));
    assert.deepEqual(wb.warnings, []);
    assert.deepEqual(wb.sheets.map((s) => s.title), [
      '1 Tabla de datos', '2 Índices alfa', '3 Gráficos alfa', '4 Diversidad beta', '5 Correlación y PCA', '6 Peces · CPUE y tallas', '7 IBI', 'Rarefacción y riqueza',
    ]);
    for (const sh of wb.sheets) {
      assert.match(sh.cells.A3.value, /^Exportado el \d\d\/\d\d\/\d{4} \d\d:\d\d con Aquor Ictiológico v0\.2 · medida: individuos · arte de muestreo: Atarraya$/, sh.title);
    }
    const s6 = grid(wb.sheets[5]);
    const s7 = grid(wb.sheets[6]);

    // The effort section: the CPUE of each site as tab 1 shows it.
    assert.equal(s6.at(4, 0), 'Esfuerzo de muestreo y CPUE por sitio');
    assert.equal(s6.at(5, 0), 'Unidad de esfuerzo: horas-red. CPUE = abundancia del sitio ÷ esfuerzo. La CPUE por especie está más abajo.');
    cpue.forEach(([label, text], i) => {
      assert.equal(s6.at(7 + i, 0), label);
      const v = s6.at(7 + i, 3);
      if (text === '—') assert.equal(v, null, label);
      else assert.equal(es(v, v >= 100 ? 1 : v >= 10 ? 2 : 3), text.trim(), label);
    });
    assert.equal(s6.at(10, 1), 'abc', 'P4\'s effort as typed');

    // The fits: n, b and r² as tab 5 shows them; a species not fitted writes its reason.
    const [fitHead] = s6.find('Relación longitud–peso por especie');
    for (const [sp, cells] of fits) {
      const r = Math.min(...s6.find(sp).filter((x) => x > fitHead));
      assert.equal(String(s6.at(r, 1)), cells[0], sp);
      if (/^No se ajusta/.test(cells[1])) {
        assert.equal(`${s6.at(r, 2)}.`, cells[1], sp);
        continue;
      }
      assert.equal(es(s6.at(r, 3), 3), cells[2], `${sp} b`);
      assert.equal(es(s6.at(r, 7), 3), cells[4], `${sp} r²`);
    }
    // The classes of 10 mm chosen on screen, "Todos" as R counts them.
    const ref = R.species[0];
    const [head] = s6.find(ref.name).filter((x) => s6.at(x, 1) === 'clase de 10 mm');
    assert.ok(head, 'the first species with classes of 10 mm');
    const todos = [1, 2, 3, 4, 5, 6, 7].find((c) => s6.at(head + 1, c) === 'Todos');
    ref.classes10.all.forEach((n, i) => assert.equal(s6.at(head + 2 + i, todos), n, `class ${i}`));

    // Sheet 7: the percentages as tab 6 shows them (0 decimals), frozen panes.
    pcts.forEach(([code, text], i) => {
      assert.equal(s7.at(9 + i, 0), code);
      const col = [...Array(30).keys()].find((c) => s7.at(8, c) === '% del máximo');
      const v = s7.at(9 + i, col);
      assert.equal(v === null ? '—' : `${es(v, 0)} %`, text, code);
    });
    assert.equal(wb.sheets[6].freeze, 'B9');
    assert.equal(s7.at(5, 0), 'Métricas que entran: S, % exót (máximo 10 puntos). % = IBI sobre el máximo posible con las métricas calculables en cada sitio.');

    // Pictures: per fitted species its scatter and K bars, per species a
    // histogram for each site with lengths and one for all; the IBI chart.
    const fitted = R.species.filter((s) => s.fit).length;
    const hists = R.species.reduce((n, s) => n + 1 + Object.values(s.classes10.sites).filter((c) => c.some((x) => x > 0)).length, 0);
    const im6 = wb.sheets[5].images;
    assert.equal(im6.length, 2 * fitted + hists);
    assert.deepEqual([im6[0].col, im6[0].row], [13, 3]);
    assert.ok(im6.every((im) => im.format === 'png' && im.col >= 13));
    assert.deepEqual(wb.sheets[6].images.map((im) => [im.row, im.col, im.px[0]]), [[6, 17, 2 * 684]]);
    // The correlation sheet offers CPUE, IBI and % of exotic fish per site.
    const s5 = grid(wb.sheets[4]);
    const [vals] = s5.find('Valores por sitio');
    const heads = [...Array(20).keys()].map((c) => s5.at(vals + 1, c));
    for (const h of ['CPUE (abundancia por horas-red)', 'IBI (% del máximo)', '% de individuos exóticos']) assert.ok(heads.includes(h), h);
  });
});
