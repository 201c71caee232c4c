// The workbook printed: LibreOffice, headless, turns a workbook the real
// program stored into a PDF, and every picture of the workbook is drawn
// once, whole, inside the page it is on (its box within the page's media
// box): none is cut across two pages.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';

import { withWorkbench, closeBrowser, waitFor } from './harness.js';
import { readZip } from '../workbench/xlsx-helpers.js';

after(closeBrowser);

const HERE = path.dirname(new URL(import.meta.url).pathname);
const office = ['/usr/bin/soffice', '/usr/bin/libreoffice'].find((p) => fs.existsSync(p));

// 24 sites and 18 taxa with counts from a fixed rule, pH and conductivity
// for the PCA: the alpha charts two by two, three heat maps with their
// dendrograms one under the other, the scatter plots and the biplot.
function table() {
  const sites = Array.from({ length: 24 }, (_, i) => ({ id: `s${i}`, code: `Z${String(i + 1).padStart(2, '0')}`, name: i % 3 ? '' : `Sitio ${i + 1}` }));
  const species = Array.from({ length: 18 }, (_, j) => ({
    name: `Taxon ${String.fromCharCode(65 + j)}`,
    counts: Object.fromEntries(sites.map((s, i) => [s.id, (i * 7 + j * 11) % 13 > 5 ? ((i + 3) * (j + 2)) % 41 : 0]).filter(([, v]) => v > 0)),
  }));
  const values = Object.fromEntries(sites.map((s, i) => [s.id, { ph: 6.5 + (i % 7) * 0.25, cond: 80 + ((i * 37) % 400) }]));
  return { formato: 2, unit: 'individuos', example: false, sites, species, fq: { values } };
}

const toastText = (page) => page.$eval('#toastMsg', (el) => (el.closest('#toast').hidden ? '' : el.textContent));

test('a workbook converted to PDF by LibreOffice: every picture whole on one page', { timeout: 900000 }, async (t) => {
  if (!office) return t.skip('LibreOffice is not installed');
  await withWorkbench({ id: 'zooplancton', state: table() }, async (page, home) => {
    await page.click('#exportBtn');
    const done = await waitFor(async () => /^Excel guardado: /.test(await toastText(page)) && toastText(page), { timeout: 300000, what: 'the stored workbook' });
    const file = path.join(home.groupDir('zooplancton'), done.replace('Excel guardado: ', ''));
    const pictures = readZip(fs.readFileSync(file)).entries.filter((e) => /^xl\/media\/image\d+\.png$/.test(e.name)).length;
    assert.ok(pictures >= 10, `${pictures} pictures`);

    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-print-'));
    try {
      const book = path.join(dir, 'libro.xlsx');
      fs.copyFileSync(file, book);
      const r = spawnSync(office, [`-env:UserInstallation=file://${dir}/perfil`, '--headless', '--convert-to', 'pdf', '--outdir', dir, book], {
        encoding: 'utf8', timeout: 600000, env: { ...process.env, HOME: dir },
      });
      assert.equal(r.status, 0, r.stderr);
      const pdf = path.join(dir, 'libro.pdf');
      if (process.env.AQUOR_KEEP_PRINT) for (const f of [book, pdf]) fs.copyFileSync(f, path.join(process.env.AQUOR_KEEP_PRINT, path.basename(f)));
      const out = spawnSync('/usr/bin/python3', [path.join(HERE, 'pdf_pictures.py'), pdf], { encoding: 'utf8', maxBuffer: 1 << 26 });
      assert.equal(out.status, 0, out.stderr);
      const { pages } = JSON.parse(out.stdout);
      // What each page shows of each picture, through its clip: all of it
      // or nothing (a clip that meets a picture's edge leaves a band under
      // a point wide, which shows nothing).
      const shows = (im) => im.visible[2] - im.visible[0] > 1 && im.visible[3] - im.visible[1] > 1;
      const shownParts = pages.flatMap((p, i) => p.images.filter(shows).map((im) => ({ ...im, page: i + 1, media: p.media })));
      const where = shownParts.map((im) => `p${im.page} #${im.object} [${im.box.map((v) => v.toFixed(0))}] ${(im.area / im.whole).toFixed(3)}`).join('\n');
      for (const im of shownParts) {
        assert.ok(im.area / im.whole > 0.995, `page ${im.page}: a picture cut, ${(100 * im.area / im.whole).toFixed(1)} % shown:\n${where}`);
        const [x0, y0, x1, y1] = im.box;
        const [m0, n0, m1, n1] = im.media;
        assert.ok(x0 >= m0 - 0.5 && y0 >= n0 - 0.5 && x1 <= m1 + 0.5 && y1 <= n1 + 0.5, `page ${im.page}: picture ${im.box.map((v) => v.toFixed(1))} within ${im.media}`);
      }
      assert.equal(shownParts.length, pictures, `each of the ${pictures} pictures shown once, on ${pages.length} pages:\n${where}`);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
