// The workbook written by the job service in Debian's Chromium, on a
// workbench page served by the real program: the worksheets written and
// compressed and the heat maps painted in workers give the same workbook,
// byte for byte, as the same jobs run on the page; a long export shows its
// progress line with "Cancelar", and cancelling leaves the state as it was
// and writes no file; the page answers key presses while a big one runs.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { withWorkbench, closeBrowser, waitFor, sleep } from './harness.js';
import { probedExport } from './responsive.js';

after(closeBrowser);

// n sites × taxa taxa, a third of the cells filled, from a fixed seed.
function table(n, taxa) {
  let s = 11;
  const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  const sites = Array.from({ length: n }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: `Estación ${i + 1}`, estado: 'relevado' }));
  const species = Array.from({ length: taxa }, (_, j) => {
    const counts = {};
    for (const site of sites) if (rnd() < 0.3) counts[site.id] = Math.ceil(rnd() * 200);
    return { name: `Taxón ${j + 1}`, counts };
  });
  return { formato: 2, unit: 'individuos', example: false, sites, species };
}

// Counts the jobs the page hands to its workers, by name.
const countJobs = () => {
  window.__jobsSent = {};
  const W = window.Worker;
  window.Worker = class extends W {
    postMessage(m, transfer) {
      if (m && m.name) window.__jobsSent[m.name] = (window.__jobsSent[m.name] || 0) + 1;
      return super.postMessage(m, transfer);
    }
  };
};

test('the workbook from the workers equals the one from the page, heat maps included', { timeout: 900000 }, async () => {
  await withWorkbench({ id: 'zooplancton', state: table(40, 200) }, async (page) => {
    await page.evaluate(countJobs);
    const got = await page.evaluate(async () => {
      const date = new Date(2026, 0, 2, 3, 4, 5);
      const a = await window.aquor.export.buildExport({ date });
      const sent = { ...window.__jobsSent };
      const b = await window.aquor.export.buildExport({ date, here: true });
      let first = -1;
      const n = Math.min(a.bytes.length, b.bytes.length);
      for (let i = 0; i < n && first < 0; i++) if (a.bytes[i] !== b.bytes[i]) first = i;
      return { sizes: [a.bytes.length, b.bytes.length], first, sent, after: window.__jobsSent, sheets: a.book.sheets.length };
    });
    assert.equal(got.first, -1, `the workbooks part at byte ${got.first}`);
    assert.equal(got.sizes[0], got.sizes[1]);
    assert.ok(got.sizes[0] > 100000);
    // Every worksheet and the three heat maps went to workers, and so did
    // the ordination's and the rarefaction's sheet work; here() none.
    assert.ok(got.sent.ordination > 0, 'the ordinations of its sheet');
    assert.deepEqual(got.sent, { bookSheet: got.sheets, paintFigure: 3, ordination: got.sent.ordination, rarePool: 1 });
    assert.deepEqual(got.after, got.sent);
  });
});

test('a long export: its progress line, and "Cancelar" writes nothing and changes nothing', { timeout: 900000 }, async () => {
  const cases = [
    ['es', /^Exportando el libro… \d+ %$/, 'Cancelar'],
    ['en', /^Exporting the workbook… \d+ %$/, 'Cancel'],
  ];
  for (const [lang, line, stop] of cases) {
    await withWorkbench({ id: 'zooplancton', state: table(150, 750), lang }, async (page, home) => {
      const posted = [];
      page.on('request', (r) => { if (r.url().includes('/api/exportar')) posted.push(r.url()); });
      const before = await page.evaluate(() => JSON.stringify(window.aquor.state));
      const label = await page.$eval('#exportBtn', (b) => b.textContent);
      await page.click('#exportBtn');
      const shown = await waitFor(
        () => page.evaluate(() => {
          const el = document.querySelector('.export-progress');
          return el && { text: el.querySelector('span').textContent, stop: el.querySelector('button').textContent };
        }),
        { timeout: 120000, what: 'the progress line' },
      );
      assert.match(shown.text, line, lang);
      assert.equal(shown.stop, stop);
      await page.click('.export-progress button');
      await waitFor(() => page.evaluate(() => !document.querySelector('.export-progress') && !document.getElementById('exportBtn').disabled), { what: 'the export ended' });
      await sleep(1000);
      assert.equal(await page.$eval('#exportBtn', (b) => b.textContent), label);
      assert.deepEqual(posted, [], 'nothing is sent to be stored');
      assert.deepEqual(fs.readdirSync(home.groupDir('zooplancton')).filter((f) => f.endsWith('.xlsx')), []);
      assert.equal(await page.evaluate(() => JSON.stringify(window.aquor.state)), before);
      assert.equal(await page.evaluate(() => document.getElementById('toast').hidden), true, 'no toast');
    });
  }
});

test('an export of 800 sites: the workers take the package off the page, which answers key presses meanwhile, no task long', { timeout: 1800000 }, async (t) => {
  await withWorkbench({ id: 'zooplancton', state: table(800, 200) }, async (page) => {
    await page.evaluate(() => window.aquor.export.buildExport({ bytes: false }));
    // Three of each, in turn, and the least blocked of each kept: one run
    // alone also times whatever else the machine is doing.
    const runs = { jobs: [], here: [] };
    for (let i = 0; i < 3; i++) {
      runs.jobs.push(await probedExport(page, false));
      runs.here.push(await probedExport(page, true));
    }
    const least = (list) => list.reduce((a, b) => (b.sum < a.sum ? b : a));
    const jobs = least(runs.jobs);
    const here = least(runs.here);
    t.diagnostic(`workers: long tasks ${Math.round(jobs.sum)} ms in all, the longest ${Math.round(jobs.task)} ms; key presses ${jobs.keys}, the longest wait ${Math.round(jobs.key)} ms`);
    t.diagnostic(`on the page: long tasks ${Math.round(here.sum)} ms in all, the longest ${Math.round(here.task)} ms; key presses ${here.keys}, the longest wait ${Math.round(here.key)} ms`);
    assert.equal(jobs.done, 'ok');
    assert.equal(here.done, 'ok');
    assert.ok(jobs.keys >= 5, 'key presses were answered while it ran');
    // The sheets' cells and their SVG charts are still made on the page,
    // in pieces: what leaves it is the package and the heat maps.
    assert.ok(jobs.sum < 0.9 * here.sum, `the page is blocked ${Math.round(jobs.sum)} ms with workers, ${Math.round(here.sum)} ms without`);
    // No task of the page near the second the beta sheet took in one pass
    // (what is left: a chart drawn, a picture rasterised).
    assert.ok(jobs.task < 300, `the longest task ${Math.round(jobs.task)} ms`);
  });
});
