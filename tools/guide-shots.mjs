// Makes the screenshots of the user's guide (docs/img/*.png) from the real
// program on the example tables: each workbench started over an empty data
// folder of its own (a temporary home folder), "Cargar ejemplo" clicked,
// then the tabs the guide shows. Run it again whenever the pages change;
// the pictures are never edited by hand.
//
//   node tools/guide-shots.mjs            (AQUOR_EXE defaults to build/release/aquor)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Home, Program, newPage, closeBrowser, openWorkbench } from '../tests/e2e/harness.js';

const OUT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'docs', 'img');
const VIEW = { width: 1280, height: 820 };

// [group, file, what to do before the picture]
const SHOTS = [
  ['macro', 'datos-ejemplo', async () => {}],
  ['macro', 'alfa', (p) => tab(p, 'alfa')],
  ['macro', 'menu-grafico', async (p) => {
    await tab(p, 'alfa');
    const chart = '#chart-sn';
    await p.$eval(chart, (el) => el.scrollIntoView({ block: 'center' }));
    await p.waitForSelector(`${chart} svg`);
    await p.hover(chart);
    await p.click('#chartMenuBtn');
  }],
  ['macro', 'csv', async (p) => {
    await tab(p, 'alfa');
    await p.waitForSelector('#alfaCopy + .csv-btn');
    await p.$eval('#alfaCopy', (el) => el.scrollIntoView({ block: 'center' }));
  }],
  ['macro', 'beta', (p) => tab(p, 'beta')],
  ['macro', 'pca', (p) => tab(p, 'pca')],
  ['macro', 'bioticos', (p) => tab(p, 'bio')],
  ['fitoplancton', 'nygaard', (p) => tab(p, 'fito')],
  ['peces', 'peces-ibi', (p) => tab(p, 'ibi')],
];

async function tab(page, frag) {
  await page.click(`[aria-controls="p-${frag}"]`);
  await page.waitForTimeout(400);
}

fs.mkdirSync(OUT, { recursive: true });
const byGroup = new Map();
for (const s of SHOTS) byGroup.set(s[0], [...(byGroup.get(s[0]) || []), s]);
for (const [id, shots] of byGroup) {
  const home = new Home();
  const program = await Program.start(home);
  try {
    for (const [, file, before] of shots) {
      const page = await newPage({ viewport: VIEW, deviceScaleFactor: 1 });
      await openWorkbench(page, program.base, id);
      if (file === shots[0][1]) {
        await page.click('#btnExample');
        await page.waitForTimeout(300);
      }
      await page.evaluate(() => window.scrollTo(0, 0));
      await before(page);
      await page.mouse.move(0, 0, { steps: 1 }).catch(() => {});
      if (file === 'menu-grafico') await page.hover('#chartMenu button');
      await page.waitForTimeout(500);
      await page.screenshot({ path: path.join(OUT, `${file}.png`) });
      console.log('docs/img/' + file + '.png');
      await page.context().close();
    }
  } finally {
    await program.stop();
    home.remove();
  }
}
await closeBrowser();
