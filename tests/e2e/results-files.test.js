// Results as files, the way researchers take them: every chart from its
// "Descargar" menu as SVG (parsed back, its texts and size those shown) and
// as PNG (decoded, the pixel size and resolution chosen), and every result
// table as CSV beside its copy button, read back by Python's csv module in
// the three languages' conventions and equal to what the button copies.
// Files go through the real program into the group's folder on disk.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

import { withWorkbench, closeBrowser, waitFor, Home, Program, newPage, openWorkbench } from './harness.js';
import { pngPixel } from '../workbench/xlsx-helpers.js';

after(closeBrowser);

// Five sites, five taxa and two water variables: every chart of the alpha,
// beta and PCA tabs has something to draw.
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: [
    { id: 'a', code: 'R1', name: 'Naciente' }, { id: 'b', code: 'R2', name: 'Puente' },
    { id: 'c', code: 'R3', name: '' }, { id: 'd', code: 'R4', name: 'Vado' }, { id: 'e', code: 'R5', name: '' },
  ],
  species: [
    { name: 'Daphnia', counts: { a: 12, b: 4, c: 30, d: 2, e: 7 } },
    { name: 'Bosmina', counts: { a: 3, b: 9, d: 14, e: 1 } },
    { name: 'Cyclops', counts: { a: 5, b: 5, c: 2, d: 8 } },
    { name: 'Keratella', counts: { b: 21, c: 6, e: 13 } },
    { name: 'Brachionus', counts: { a: 1, c: 9, d: 3, e: 4 } },
  ],
  fq: { values: { a: { ph: 7.1, cond: 120 }, b: { ph: 7.6, cond: 310 }, c: { ph: 6.8, cond: 95 }, d: { ph: 8.0, cond: 480 }, e: { ph: 7.3, cond: 205 } } },
};

const ID = 'zooplancton';
const savedName = async (page, before) => {
  const msg = await waitFor(async () => {
    const t = await page.textContent('#toastMsg');
    return t !== before && /(guardado|saved|salvo): /.test(t) ? t : false;
  }, { what: 'the file saved' });
  return msg.slice(msg.indexOf(': ') + 2).trim();
};

// Chooses item k of a chart's menu; gives the bytes stored and the name.
async function fromMenu(page, home, selector, k) {
  const before = await page.textContent('#toastMsg');
  await inView(page, selector);
  await page.hover(selector);
  await page.click('#chartMenuBtn');
  await page.click(`#chartMenu button:nth-child(${k + 1})`);
  const name = await savedName(page, before);
  return { name, bytes: fs.readFileSync(path.join(home.groupDir(ID), name)) };
}

// A chart brought into the window and drawn (cards far below it wait).
async function inView(page, selector) {
  await page.$eval(selector, (el) => el.scrollIntoView({ block: 'center' }));
  await page.waitForSelector(`${selector}:not([data-waiting]) svg`);
  await page.waitForFunction((sel) => !document.querySelector(sel).closest('[data-waiting]'), selector);
}

// What the page shows of a chart: its size on screen and its texts.
const shown = async (page, selector) => {
  await inView(page, selector);
  return page.$eval(selector, (host) => {
    const svg = host.querySelector('svg');
    const r = svg.getBoundingClientRect();
    return { w: r.width, h: r.height, texts: [...svg.querySelectorAll('text')].map((t) => t.textContent).filter((t) => t.trim() !== '') };
  });
};

// The SVG file read by the browser's XML parser: no parse error, its size,
// its texts, whether any element still names a class or a variable.
const parsed = (page, text) =>
  page.evaluate((t) => {
    const doc = new DOMParser().parseFromString(t, 'image/svg+xml');
    const root = doc.documentElement;
    return {
      error: doc.querySelector('parsererror') ? doc.querySelector('parsererror').textContent : null,
      ns: root.namespaceURI,
      w: Number(root.getAttribute('width')),
      h: Number(root.getAttribute('height')),
      texts: [...root.querySelectorAll('text')].map((x) => x.textContent).filter((x) => x.trim() !== ''),
      classes: root.querySelectorAll('[class]').length,
      hits: root.querySelectorAll('rect[fill="transparent"]').length,
      vars: /var\(--/.test(t),
      family: root.getAttribute('style') || '',
    };
  }, text);

const pngInfo = (bytes) => {
  const b = Buffer.from(bytes);
  assert.equal(b.toString('hex', 0, 8), '89504e470d0a1a0a', 'a PNG signature');
  let at = 8;
  const out = {};
  while (at < b.length) {
    const len = b.readUInt32BE(at);
    const t = b.toString('ascii', at + 4, at + 8);
    if (t === 'IHDR') Object.assign(out, { w: b.readUInt32BE(at + 8), h: b.readUInt32BE(at + 12) });
    if (t === 'pHYs') Object.assign(out, { ppmX: b.readUInt32BE(at + 8), ppmY: b.readUInt32BE(at + 12), unit: b[at + 16] });
    at += 12 + len;
  }
  return out;
};

// Every chart kind of the three tabs: tab fragment, host selector.
const CHARTS = [
  ['alfa', '#chart-sn', 'line'],
  ['beta', '[data-map="bc"]', 'heat map'],
  ['beta', '#betaDendro', 'dendrogram'],
  ['pca', '#pcaS', 'scatter'],
  ['pca', '#pcaBiplot', 'biplot'],
  ['pca', '#pcaVar', 'variance bars'],
];

test('every chart kind as SVG and PNG from its menu, stored in the group folder', async () => {
  await withWorkbench({ id: ID, state: STATE, lang: 'en' }, async (page, home) => {
    for (const [frag, sel, kind] of CHARTS) {
      await page.click(`#tab-${frag}`);
      await page.waitForSelector(`${sel} svg`);
      const seen = await shown(page, sel);

      const svg = await fromMenu(page, home, sel, 0);
      assert.match(svg.name, /^Aquor Zooplancton - .+\.svg$/, kind);
      const got = await parsed(page, svg.bytes.toString('utf8'));
      assert.equal(got.error, null, `${kind}: the SVG parses`);
      assert.equal(got.ns, 'http://www.w3.org/2000/svg');
      assert.ok(Math.abs(got.w - seen.w) < 0.6 && Math.abs(got.h - seen.h) < 0.6, `${kind}: ${got.w}×${got.h} is the ${seen.w}×${seen.h} shown`);
      assert.deepEqual(got.texts, seen.texts, `${kind}: the texts shown, as texts`);
      assert.ok(got.texts.length > 3, kind);
      assert.equal(got.classes, 0, `${kind}: looks written on the elements, no class left`);
      assert.equal(got.vars, false, `${kind}: no style variable left`);
      assert.match(got.family, /font-family:[^;]*Public Sans/, `${kind}: the font named`);

      const png = await fromMenu(page, home, sel, 2);
      assert.match(png.name, /\.png$/);
      const info = pngInfo(png.bytes);
      assert.deepEqual([info.w, info.h], [Math.floor((got.w * 300) / 96), Math.floor((got.h * 300) / 96)], `${kind}: 300 ppp at the chart's size`);
      assert.deepEqual([info.ppmX, info.ppmY, info.unit], [11811, 11811, 1], `${kind}: the resolution written`);
      const corner = pngPixel(png.bytes, 1, 1);
      assert.deepEqual(corner.rgba.slice(0, 3), [255, 255, 255], `${kind}: white ground`);
    }
    // The English page's words in the file (the site codes are the user's).
    await page.click('#tab-alfa');
    const line = await fromMenu(page, home, '#chart-sn', 0);
    assert.match(line.bytes.toString('utf8'), /Richness/);

    // From the keyboard: the chart takes the focus, Enter opens its menu
    // with its first item focused, Escape gives the focus back to the chart.
    await page.focus('#chart-sn');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.closest('#chartMenu') !== null), true, 'the first item has the focus');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'chart-sn');
    assert.equal(await page.$eval('#chartMenu', (m) => m.hidden), true);

    // Screen resolution: the chart's own pixels, 96 ppp.
    const seen = await shown(page, '#chart-sn');
    const screen = pngInfo((await fromMenu(page, home, '#chart-sn', 1)).bytes);
    assert.deepEqual([screen.w, screen.h], [Math.floor(seen.w + 0.05), Math.floor(seen.h + 0.05)]);
    assert.equal(screen.ppmX, 3780);
  });
});

// The chart kinds of the groups' own tabs, drawn from the example tables:
// [group, tab fragment, host, kind].
const GROUP_CHARTS = [
  ['macro', 'bio', '#bio-chart-bmwp', 'class bars'],
  ['fitoplancton', 'fito', '#nyStack', 'stacked group bars'],
  ['peces', 'ind', '#fish-scatter', 'length–weight scatter'],
  ['peces', 'ind', '#fish-kbars', 'condition bars'],
  // (a card drawn when it comes near the window: brought there first)
  ['peces', 'ind', '.fish-hist [data-p="0"]', 'length histogram', '#fish-len-card'],
  ['peces', 'ibi', '#ibi-bars', 'IBI bars', '#ibi-res-body'],
];

for (const group of [...new Set(GROUP_CHARTS.map((c) => c[0]))]) {
  test(`${group}: its own charts as SVG and PNG, from the example table`, { timeout: 300000 }, async () => {
    await withWorkbench({ id: group }, async (page, home) => {
      await page.click('#btnExample');
      for (const [, frag, sel, kind, near] of GROUP_CHARTS.filter((c) => c[0] === group)) {
        await page.click(`#tab-${frag}`);
        if (near) {
          await page.$eval(near, (el) => el.scrollIntoView({ block: 'center' }));
          await page.waitForSelector(sel, { state: 'attached' });
        }
        const seen = await shown(page, sel);
        const before = await page.textContent('#toastMsg');
        await page.hover(sel);
        await page.click('#chartMenuBtn');
        await page.click('#chartMenu button:nth-child(1)');
        const svgName = await savedName(page, before);
        const got = await parsed(page, fs.readFileSync(path.join(home.groupDir(group), svgName), 'utf8'));
        assert.equal(got.error, null, kind);
        assert.ok(Math.abs(got.w - seen.w) < 0.6 && Math.abs(got.h - seen.h) < 0.6, `${kind}: ${got.w}×${got.h} is the ${seen.w}×${seen.h} shown`);
        assert.deepEqual(got.texts, seen.texts, `${kind}: the texts shown`);
        assert.equal(got.classes, 0, kind);
        const before2 = await page.textContent('#toastMsg');
        await page.hover(sel);
        await page.click('#chartMenuBtn');
        await page.click('#chartMenu button:nth-child(3)');
        const pngName = await savedName(page, before2);
        const info = pngInfo(fs.readFileSync(path.join(home.groupDir(group), pngName)));
        assert.deepEqual([info.w, info.h], [Math.floor((got.w * 300) / 96), Math.floor((got.h * 300) / 96)], kind);
      }
    });
  });
}

// Python's csv module, in the convention of the language; gives the rows.
const readCsv = (file, lang) =>
  JSON.parse(
    execFileSync('python3', ['-c', `
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))
`, file, lang === 'en' ? ',' : ';'], { encoding: 'utf8' }),
  );

for (const lang of ['es', 'en', 'pt']) {
  test(`result tables as CSV in ${lang}: what the copy button copies, cell by cell`, async () => {
    await withWorkbench(
      { id: ID, state: STATE, lang, hash: '#alfa', pageOptions: { permissions: ['clipboard-read', 'clipboard-write'] } },
      async (page, home) => {
        const cases = [['alfa', '#alfaCopy'], ['beta', '[data-copy="mh"]']];
        for (const [frag, copySel] of cases) {
          await page.click(`#tab-${frag}`);
          await page.waitForSelector(`${copySel} + .csv-btn`);
          await page.click(copySel);
          const copied = await waitFor(async () => (await page.evaluate(() => navigator.clipboard.readText())) || false);
          const before = await page.textContent('#toastMsg');
          await page.click(`${copySel} + .csv-btn`);
          const name = await savedName(page, before);
          assert.match(name, /\.csv$/);
          const file = path.join(home.groupDir(ID), name);
          const bytes = fs.readFileSync(file);
          assert.equal(bytes.toString('hex', 0, 3), 'efbbbf', 'UTF-8 with a byte-order mark');
          const want = copied.replace(/\n$/, '').split('\n').map((l) => l.split('\t'));
          assert.deepEqual(readCsv(file, lang), want, `${frag}: the copy's cells`);
          // The decimal mark of the language, in the cells themselves.
          const numbers = want.flat().filter((c) => /^-?\d+[.,]\d+$/.test(c));
          assert.ok(numbers.length > 3);
          assert.ok(numbers.every((c) => c.includes(lang === 'en' ? '.' : ',')), numbers.join(' '));
        }
      },
    );
  });
}

test('outside the program: the chart and the CSV are downloaded by the browser under the same names', { timeout: 300000 }, async () => {
  const home = new Home();
  const program = await Program.start(home);
  const page = await newPage({ acceptDownloads: true });
  try {
    // The page does not find the program: it keeps its state in the browser.
    await page.route('**/api/info', (route) => route.fulfill({ status: 404, body: '' }));
    await page.addInitScript((st) => window.localStorage.setItem('aquor-zooplancton-v1', st), JSON.stringify(STATE));
    await openWorkbench(page, program.base, ID, '#alfa');
    await inView(page, '#chart-sn');
    const svgDl = page.waitForEvent('download');
    await page.hover('#chart-sn');
    await page.click('#chartMenuBtn');
    await page.click('#chartMenu button:nth-child(1)');
    const d = await svgDl;
    assert.match(d.suggestedFilename(), /^Aquor Zooplancton - Riqueza \(S\) y Abundancia \(N\) por sitio\.svg$/);
    const text = fs.readFileSync(await d.path(), 'utf8');
    assert.equal((await parsed(page, text)).error, null);
    const csvDl = page.waitForEvent('download');
    await page.click('#alfaCopy + .csv-btn');
    const c = await csvDl;
    assert.match(c.suggestedFilename(), /^Aquor Zooplancton - Índices por sitio\.csv$/);
    assert.equal(fs.readFileSync(await c.path()).toString('hex', 0, 3), 'efbbbf');
    // Nothing was written into the group's folder.
    assert.deepEqual(fs.existsSync(home.groupDir(ID)) ? fs.readdirSync(home.groupDir(ID)).filter((f) => /\.(svg|png|csv)$/.test(f)) : [], []);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
    await program.stop();
    home.remove();
  }
});
