// Reading a big CSV through the load dialog of a workbench served by the
// real program, in Debian's Chromium: a 200 MB file (refused: its table is
// over what the data file holds), the same with each name padded by 60
// blanks (the blanks take it under the quick bound, so the whole table is
// made before it is refused: the slowest refusal) and a 60 MB one
// (previewed). For each
// reading: the time from the choice to the refusal or the preview, how late
// a timer of 50 ms came at worst, how long a key press (one every 100 ms)
// waited at worst in the page before its handler ran, and the worst round
// trip of such a press from here. Then a workbook of 1,000,000 cells
// (5000 taxa × 200 sites, written by the program's own workbook writer):
// the same figures up to its preview, then from "Cargar tabla" until the
// sheet shows the table (the longest task the page's observer saw, and the
// longest key-press wait). The files are written to a temporary folder and
// removed; the program runs over a temporary home.
//
//   node bench/big_file_read.mjs [runs] [csv|xlsx|all]   default 3 all; AQUOR_EXE defaults to build/release/aquor
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { machine, openTab } from './tab-timing.mjs';
import { readWatched, watch, watched } from '../tests/e2e/responsive.js';
import { sleep } from '../tests/e2e/harness.js';
import { XSheet } from '../workbench/workbook/sheet.js';
import { XStyles } from '../workbench/workbook/styles.js';
import { workbookBlob } from '../workbench/workbook/workbook.js';

const runs = Number(process.argv[2] || 3);
const which = process.argv[3] || 'all';
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-bench-'));

// `lines` lines of a taxon and three counts (26 bytes a line, and `pad`
// blanks after the name).
function csv(name, lines, pad = 0) {
  const blanks = ' '.repeat(pad);
  const file = path.join(tmp, name);
  const fd = fs.openSync(file, 'w');
  fs.writeSync(fd, 'Taxón;S1;S2;S3\n');
  let chunk = [];
  for (let i = 1; i <= lines; i++) {
    chunk.push(`Taxon ${String(i).padStart(7, '0')}${blanks};12;345;6789\n`);
    if (chunk.length === 40000) {
      fs.writeSync(fd, chunk.join(''));
      chunk = [];
    }
  }
  fs.writeSync(fd, chunk.join(''));
  fs.closeSync(fd);
  return file;
}

// A workbook of `taxa` rows × `sites` counts (a third of them empty) under
// a header row: taxa × sites cells of the table.
async function xlsx(name, taxa, sites) {
  const sh = new XSheet('Datos');
  sh.raw(0, 0, 'Taxón');
  for (let j = 0; j < sites; j++) sh.raw(0, 1 + j, `S${j + 1}`);
  let s = 5;
  const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  for (let i = 0; i < taxa; i++) {
    sh.raw(1 + i, 0, `Taxón ${i + 1}`);
    for (let j = 0; j < sites; j++) if (rnd() < 2 / 3) sh.set(1 + i, 1 + j, Math.ceil(rnd() * 500));
  }
  const blob = await workbookBlob([sh], new XStyles(), 'Datos');
  const file = path.join(tmp, name);
  fs.writeFileSync(file, new Uint8Array(await blob.arrayBuffer()));
  return file;
}

console.log(machine());
const files = [];
if (which !== 'xlsx') {
  files.push(
    ['200 MB CSV', csv('grande.csv', 7700000)],
    ['200 MB CSV of padded names', csv('relleno.csv', 2330000, 60)],
    ['60 MB CSV', csv('mediano.csv', 2300000)],
  );
}
if (which !== 'csv') files.push(['1,000,000-cell workbook', await xlsx('millon.xlsx', 5000, 200), 'apply']);
const state = { formato: 2, unit: 'individuos', example: false, sites: [{ id: 'a', code: 'P1', name: '' }], species: [{ name: 'Daphnia', counts: { a: 1 } }] };
const { page, close } = await openTab('zooplancton', state, '');
// "Cargar tabla" pressed, with a key press every 100 ms until the sheet
// shows the loaded table and its save is done: how long, the longest task
// and the longest key-press wait.
async function applyWatched(tab) {
  await watch(tab);
  await tab.evaluate(() => {
    window.__tasks = [];
    window.__probe?.disconnect();
    window.__probe = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__tasks.push(e.duration);
    });
    window.__probe.observe({ type: 'longtask' });
    window.__version = window.aquor.version();
  });
  const t0 = Date.now();
  await tab.click('#loadGo');
  for (;;) {
    const done = await tab.evaluate(() => !document.querySelector('#loadDialog').open && window.aquor.version() !== window.__version && !!document.querySelector('#sheet input'));
    if (done) break;
    await tab.keyboard.press('Shift');
    await sleep(100);
  }
  const ms = Date.now() - t0;
  await sleep(1000);
  const w = await watched(tab);
  const tasks = await tab.evaluate(() => {
    window.__probe.disconnect();
    return { most: Math.max(0, ...window.__tasks), sum: window.__tasks.reduce((a, b) => a + b, 0), n: window.__tasks.length };
  });
  const sp = await tab.evaluate(() => [window.aquor.state.species.length, window.aquor.state.sites.length]);
  return `applied (${sp[0]} taxa × ${sp[1]} sites) in ${ms} ms: longest task ${Math.round(tasks.most)} ms (${tasks.n} over 50 ms, ${Math.round(tasks.sum)} ms in all); ` +
    `key press waited at most ${w.key.toFixed(0)} ms (${w.keys} presses); timer late at most ${w.lag.toFixed(0)} ms`;
}

try {
  console.log(`workers in the pool: at most ${await page.evaluate(() => window.aquor.jobs.size)}`);
  await page.click('#btnLoadFile');
  for (const [label, file, apply] of files) {
    const size = (fs.statSync(file).size / 1e6).toFixed(apply ? 1 : 0);
    for (let i = 0; i < runs; i++) {
      // The dialog opened afresh: nothing of the last reading stays.
      await page.evaluate(() => window.aquor.openLoadDialog('main'));
      const r = await readWatched(page, file);
      const what = r.d.error ? `refused: ${r.d.error}` : `previewed: ${r.d.box.split('\n').length} lines in the box`;
      console.log(`${label} (${size} MB) run ${i + 1}: ${r.ms} ms to ${what}`);
      console.log(`  timer late at most ${r.lag.toFixed(0)} ms over ${r.ticks} ticks; key press waited at most ${r.key.toFixed(0)} ms ` +
        `(${r.keys} presses), round trip at most ${r.roundTrip} ms; load ${os.loadavg()[0].toFixed(2)}`);
      if (apply && !r.d.error) console.log(`  ${await applyWatched(page)}; load ${os.loadavg()[0].toFixed(2)}`);
    }
  }
} finally {
  await close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
