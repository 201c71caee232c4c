// The workbook's sheet "Parámetros y versión", read back by openpyxl from
// the workbook the real program stored: the data file's SHA-256 (worked out
// here from the file on disk, not by the program), the version, what was
// counted, and the choices made on screen in this test.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { withWorkbench, closeBrowser, waitFor, VERSION } from './harness.js';
import { openpyxlRead, openpyxlMissing } from '../workbench/book-helpers.js';

after(closeBrowser);

const site = (id, code, name, more = {}) => ({ id, code, name, estado: 'relevado', ...more });
// Three sites of four (P4 has no code, no name and no records); four taxa,
// one of them (Hydra) without records.
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: [site('a', 'P1', 'Arroyo Negro', { altitud: 2500 }), site('b', 'P2', '', { altitud: 1200 }), site('c', 'P3', 'Vado'), site('d', '', '')],
  species: [
    { name: 'Baetis', familia: 'Baetidae', counts: { a: 12, c: 4 } },
    { name: 'Thraulodes', familia: 'Leptophlebiidae', counts: { a: 3 } },
    { name: 'Chironomus', familia: 'Chironomidae', counts: { a: 40, b: 22, c: 9 } },
    { name: 'Hydra', familia: 'Hydridae', counts: {} },
  ],
};

const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));

test('the reproducibility sheet: the data hash, the version and the choices made', { timeout: 600000 }, async (t) => {
  await withWorkbench({ id: 'macro', state: STATE, hash: '#alfa' }, async (page, home) => {
    // Choices on screen: the dominance axis inverted, Jaccard for the
    // dendrogram, Simpson on the correlation plots.
    await page.waitForSelector('#invD');
    await page.check('#invD');
    await page.click('#tab-beta');
    await page.click('[data-cl="jac"]');
    await page.click('#tab-pca');
    await page.click('[data-div="Simp"]');
    // One more variable for the PCA: ABI.
    await page.check('#pcaVars input[value="ABI"]');
    const pcaVars = await page.$$eval('#pcaVars input:checked', (b) => b.map((x) => x.value));
    assert.ok(pcaVars.includes('ABI') && pcaVars.length >= 3, pcaVars.join());

    await page.click('#exportBtn');
    const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 300000, what: 'the stored workbook' });
    const file = path.join(home.groupDir('macro'), done.replace('Excel guardado: ', ''));
    const data = fs.readFileSync(home.dataFile('macro'));
    const sha = crypto.createHash('sha256').update(data).digest('hex');
    if (openpyxlMissing()) return t.skip(openpyxlMissing());
    const wb = openpyxlRead(fs.readFileSync(file));
    assert.deepEqual(wb.warnings, []);
    const sh = wb.sheets.at(-1);
    assert.equal(sh.title, 'Parámetros y versión');
    // Label in column A, value in column B.
    const rows = new Map();
    for (const [ref, c] of Object.entries(sh.cells)) {
      const m = /^A(\d+)$/.exec(ref);
      if (m && sh.cells[`B${m[1]}`]) rows.set(c.value, sh.cells[`B${m[1]}`].value);
    }
    assert.equal(rows.get('SHA-256 del archivo de datos'), sha);
    assert.equal(rows.get('Tamaño del archivo de datos (bytes)'), data.length);
    assert.equal(rows.get('Archivo de datos'), 'datos-macroinvertebrados.json');
    assert.equal(rows.get('Programa'), `Aquor Macroinvertebrados v${VERSION}`);
    assert.match(rows.get('Exportado el'), /^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d \(UTC[+−]\d\d:\d\d\)$/);
    assert.equal(rows.get('Configuración'), 'aquor-macroinvertebrados');
    assert.deepEqual(
      ['Sitios en la tabla', 'Sitios en el análisis', 'Taxones en la tabla', 'Taxones con registros en el análisis'].map((k) => rows.get(k)),
      [4, 3, 4, 3],
    );
    assert.equal(rows.get('Eje de dominancia de los gráficos alfa'), 'invertido');
    assert.equal(rows.get('Similitud del dendrograma en pantalla'), 'Jaccard');
    assert.equal(rows.get('Diversidad de los gráficos de correlación'), 'Simpson (1 − D)');
    const chosen = rows.get('Variables del PCA').split(', ');
    assert.equal(chosen.length, pcaVars.length);
    assert.ok(chosen.includes('ABI') && chosen.includes('Riqueza'), chosen.join(' | '));
    assert.match(rows.get("Tabla de puntaje · BMWP' del NOA"), /^BMWP': \d+ entradas · Fernández et al\. \(2002\)/);
    assert.equal(rows.get('Valor de referencia del ABI para la cuenca'), 96);
    assert.match(rows.get('Números comprobados con'), /vegan 2\.6-4/);
    const texts = Object.values(sh.cells).map((c) => String(c.value ?? ''));
    assert.ok(texts.some((x) => x.startsWith('Shannon, C. E. (1948)')), 'the references');
    assert.ok(texts.some((x) => /Ríos-Touma|Fernández/.test(x)), "the indices' citations");
  });
});
