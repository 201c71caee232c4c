// Reading a big CSV through the load dialog of a workbench served by the
// real program, in Debian's Chromium: a 200 MB file (refused: its table is
// over what the data file holds), the same with each name padded by 60
// blanks (the blanks take it under the quick bound, so the whole table is
// made before it is refused: the slowest refusal) and a 60 MB one
// (previewed). For each
// reading: the time from the choice to the refusal or the preview, how late
// a timer of 50 ms came at worst, how long a key press (one every 100 ms)
// waited at worst in the page before its handler ran, and the worst round
// trip of such a press from here. The files are written to a temporary
// folder and removed; the program runs over a temporary home.
//
//   node bench/big_file_read.mjs [runs]   default 3; AQUOR_EXE defaults to build/release/aquor
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { machine, openTab } from './tab-timing.mjs';
import { readWatched } from '../tests/e2e/responsive.js';

const runs = Number(process.argv[2] || 3);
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

console.log(machine());
const files = [
  ['200 MB CSV', csv('grande.csv', 7700000)],
  ['200 MB CSV of padded names', csv('relleno.csv', 2330000, 60)],
  ['60 MB CSV', csv('mediano.csv', 2300000)],
];
const state = { formato: 2, unit: 'individuos', example: false, sites: [{ id: 'a', code: 'P1', name: '' }], species: [{ name: 'Daphnia', counts: { a: 1 } }] };
const { page, close } = await openTab('zooplancton', state, '');
try {
  console.log(`workers in the pool: at most ${await page.evaluate(() => window.aquor.jobs.size)}`);
  await page.click('#btnLoadFile');
  for (const [label, file] of files) {
    const size = (fs.statSync(file).size / 1e6).toFixed(0);
    for (let i = 0; i < runs; i++) {
      // The dialog opened afresh: nothing of the last reading stays.
      await page.evaluate(() => window.aquor.openLoadDialog('main'));
      const r = await readWatched(page, file);
      const what = r.d.error ? `refused: ${r.d.error}` : `previewed: ${r.d.box.split('\n').length} lines in the box`;
      console.log(`${label} (${size} MB) run ${i + 1}: ${r.ms} ms to ${what}`);
      console.log(`  timer late at most ${r.lag.toFixed(0)} ms over ${r.ticks} ticks; key press waited at most ${r.key.toFixed(0)} ms ` +
        `(${r.keys} presses), round trip at most ${r.roundTrip} ms; load ${os.loadavg()[0].toFixed(2)}`);
    }
  }
} finally {
  await close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
