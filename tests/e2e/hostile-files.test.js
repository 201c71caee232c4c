// Hostile and unlucky files in the load dialog of the real program: each is
// refused in the program's words (or, for UTF-16 without a byte-order mark,
// read right), the page keeps answering while it is read off its thread,
// and the data file stays byte for byte as it was. A read can be cancelled,
// and the job in the worker gives what the same module gives on the page.
// The big files are made at run time in a temporary folder.
import { test, after, before as setUp } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { ROOT, withWorkbench, closeBrowser, sleep, savedState as saved, loadDialogState, chooseLoadFile } from './harness.js';
import { readWatched } from './responsive.js';
import { NOT_TEXT, HAS_DTD, BOOK_TOO_BIG, TABLE_TOO_BIG, readFailure } from '../../workbench/entry/load.js';
import { STATE_TOO_BIG } from '../../workbench/frame/save.js';
import { buildBook } from '../workbench/zip-build.js';

after(closeBrowser);

const ID = 'zooplancton';
const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: [{ id: 'a', code: 'RN1', name: '', estado: 'relevado' }, { id: 'b', code: 'RN2', name: 'Puente', estado: 'relevado' }],
  species: [{ name: 'Daphnia', counts: { a: 3, b: 1 } }],
};

let dir;
const file = (name) => path.join(dir, name);
setUp(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-hostile-'));
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

// A text file of `lines` lines of a taxon and three counts, about 26 bytes a
// line, written a megabyte at a time.
function bigCsv(name, lines) {
  const fd = fs.openSync(file(name), 'w');
  fs.writeSync(fd, 'Taxón;S1;S2;S3\n');
  let chunk = [];
  for (let i = 1; i <= lines; i++) {
    chunk.push(`Taxon ${String(i).padStart(7, '0')};12;345;6789\n`);
    if (chunk.length === 40000) {
      fs.writeSync(fd, chunk.join(''));
      chunk = [];
    }
  }
  fs.writeSync(fd, chunk.join(''));
  fs.closeSync(fd);
  return file(name);
}

// A workbook whose central directory says a sheet inflates to 2 GB.
function declared(bytes, name, size) {
  const b = new Uint8Array(bytes);
  const dv = new DataView(b.buffer);
  for (let at = 0; at + 46 <= b.length; at++) {
    if (dv.getUint32(at, true) !== 0x02014b50) continue;
    const n = dv.getUint16(at + 28, true);
    if (Buffer.from(b.subarray(at + 46, at + 46 + n)).toString() === name) dv.setUint32(at + 24, size, true);
  }
  return b;
}

const NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const LAUGHS =
  '<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">' +
  Array.from({ length: 9 }, (_, k) => `<!ENTITY lol${k + 1} "${`&lol${k || ''};`.repeat(10)}">`).join('') + ']>';

test('hostile files: each refused in the program\'s words, the page answering, the data file untouched', async () => {
  const utf16 = Buffer.from('Taxón;RN1;RN2\r\nBosmina;4;0\r\nKeratella;12;3\r\n', 'utf16le');
  fs.writeFileSync(file('unicode.csv'), utf16);
  const junk = Buffer.alloc(1 << 20);
  for (let i = 0, x = 7; i < junk.length; i++) junk[i] = (x = (x * 1103515245 + 12345) >>> 0) >>> 24;
  fs.writeFileSync(file('basura.csv'), junk);
  const three = buildBook([{ name: 'A', data: '<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row>' }]);
  fs.writeFileSync(file('bomba.xlsx'), declared(three, 'xl/worksheets/sheet1.xml', 2 ** 31));
  fs.writeFileSync(file('risas.xlsx'), buildBook([{
    name: 'A',
    xml: `${LAUGHS}<worksheet xmlns="${NS}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol9;</t></is></c></row></sheetData></worksheet>`,
  }]));
  const big = bigCsv('grande.csv', 7700000);
  assert.ok(fs.statSync(big).size > 200e6);

  await withWorkbench({ id: ID, state: STATE }, async (page, home) => {
    const disk = () => fs.readFileSync(home.dataFile(ID));
    const was = disk();
    await page.click('#btnLoadFile');

    const cases = [
      ['basura.csv', readFailure(NOT_TEXT)],
      ['bomba.xlsx', readFailure(BOOK_TOO_BIG)],
      ['risas.xlsx', readFailure(HAS_DTD)],
      ['grande.csv', readFailure(TABLE_TOO_BIG)],
    ];
    for (const [name, message] of cases) {
      const r = await readWatched(page, file(name));
      assert.equal(r.d.error, message, name);
      assert.equal(r.d.box, '', name);
      assert.ok(r.lag < 100, `${name}: a timer tick came ${r.lag} ms late`);
      assert.ok(r.key < 100, `${name}: a key press waited ${r.key} ms`);
      if (name === 'grande.csv') {
        assert.ok(r.ms < 10000, `the 200 MB file took ${r.ms} ms`);
        assert.ok(r.keys >= 3, 'keys were pressed during the read');
      }
      assert.ok(disk().equals(was), name);
    }

    // UTF-16 without a byte-order mark: names without NULs, loaded as taxa.
    await chooseLoadFile(page, file('unicode.csv'));
    await page.waitForFunction(() => document.querySelector('#loadBox').value !== '');
    assert.equal((await loadDialogState(page)).box, 'Taxón\tRN1\tRN2\nBosmina\t4\t0\nKeratella\t12\t3\n');
    await page.click('#loadGo');
    const s = await saved(home, ID, (x) => x.species.length === 2, 'the UTF-16 table');
    assert.deepEqual(s.species.map((sp) => sp.name), ['Bosmina', 'Keratella']);
  });
});

test('cancelling a read leaves the dialog and the data as they were; the next file reads', async () => {
  // 60 MB: a table that fits, so its whole conversion runs (seconds).
  const big = bigCsv('cancelar.csv', 2300000);
  fs.writeFileSync(file('chica.csv'), 'Taxón;RN1\nBosmina;4\n');
  await withWorkbench({ id: ID, state: STATE }, async (page, home) => {
    const was = fs.readFileSync(home.dataFile(ID));
    await page.click('#btnLoadFile');
    const empty = await loadDialogState(page);
    await chooseLoadFile(page, big);
    // The progress line comes after 300 ms, in the program's words.
    await page.waitForSelector('#loadProgress:not([hidden])', { timeout: 5000 });
    assert.match(await page.textContent('#loadProgressText'), /^(Leyendo el archivo… \d+ %|Preparando la tabla…)$/);
    assert.equal(await page.textContent('#loadStop'), 'Cancelar');
    assert.equal(await page.evaluate(() => window.aquor.jobs.workers()), 1);
    await page.click('#loadStop');
    // Its worker was ended.
    assert.equal(await page.evaluate(() => window.aquor.jobs.workers()), 0);
    assert.equal(await page.isHidden('#loadProgress'), true);
    assert.deepEqual(await loadDialogState(page), empty);
    // Whatever the stopped job would have given never comes.
    await sleep(8000);
    assert.deepEqual(await loadDialogState(page), empty);
    assert.ok(fs.readFileSync(home.dataFile(ID)).equals(was));
    await chooseLoadFile(page, file('chica.csv'));
    await page.waitForFunction(() => document.querySelector('#loadBox').value !== '');
    assert.equal((await loadDialogState(page)).box, 'Taxón\tRN1\nBosmina\t4\n');
  });
});

test('a sheet of 1,000,001 rows: previewed, then refused before anything changes, as too big to save', async () => {
  // Taxa with three counts each: over 64 MB once they are the workbench's data.
  const rows = [];
  for (let i = 1; i <= 1000001; i++) {
    rows.push(i === 1
      ? '<row><c t="inlineStr"><is><t>Taxón</t></is></c><c t="inlineStr"><is><t>S1</t></is></c><c t="inlineStr"><is><t>S2</t></is></c><c t="inlineStr"><is><t>S3</t></is></c></row>'
      : `<row><c t="inlineStr"><is><t>Taxon ${i}</t></is></c><c><v>${i % 97 + 1}</v></c><c><v>${i % 89 + 1}</v></c><c><v>${i % 83 + 1}</v></c></row>`);
  }
  fs.writeFileSync(file('filas.xlsx'), buildBook([{ name: 'Datos', data: rows.join('') }]));
  await withWorkbench({ id: ID, state: STATE }, async (page, home) => {
    const disk = () => fs.readFileSync(home.dataFile(ID));
    const was = disk();
    await page.click('#btnLoadFile');
    const r = await readWatched(page, file('filas.xlsx'));
    assert.equal(r.d.error, '');
    assert.match(r.d.box, /^Taxón\tS1\tS2\tS3\nTaxon 2\t3\t3\t3\n/);
    assert.ok(r.lag < 100 && r.key < 100, `the page answered late: a tick ${r.lag} ms, a key ${r.key} ms`);
    await page.click('#loadGo');
    await page.waitForFunction(() => document.querySelector('#loadError').textContent !== '', null, { timeout: 120000 });
    assert.equal((await loadDialogState(page)).error, STATE_TOO_BIG);
    // The sheet is the one it was, and no save follows.
    assert.deepEqual(await page.evaluate(() => window.aquor.state.species.map((sp) => sp.name)), ['Daphnia']);
    await sleep(1500);
    assert.ok(disk().equals(was));
  });
});

test('the reading job in the page\'s worker gives what the same module gives on the page', async () => {
  const FIX = path.join(ROOT, 'tests/fixtures/load');
  const inputs = fs.readdirSync(FIX).filter((n) => /\.(xlsx|csv|txt)$/.test(n)).map((n) => [n, fs.readFileSync(path.join(FIX, n))]);
  inputs.push(['unicode.csv', Buffer.from('Taxón;RN1\r\nÑandú;4\r\n', 'utf16le')]);
  inputs.push(['basura.csv', Buffer.from([1, 2, 0, 3, 255, 0, 7])]);
  inputs.push(['roto.xlsx', Buffer.from(buildBook([{ name: 'H', xml: '<worksheet><sheetData><row></sheetData></worksheet>' }]))]);
  inputs.push(['risas.xlsx', Buffer.from(buildBook([{ name: 'H', xml: `${LAUGHS}<worksheet xmlns="${NS}"><sheetData/></worksheet>` }]))]);
  inputs.push(['viejo.xls', Buffer.from('x')]);
  assert.ok(inputs.length >= 14);
  await withWorkbench({ id: ID, state: STATE }, async (page) => {
    for (const [name, bytes] of inputs) {
      for (const [lang, hint] of [['es', undefined], ['en', ['fisico', 'fq']]]) {
        const [inWorker, onPage] = await page.evaluate(async ([n, b64, l, h]) => {
          const chosen = new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], n);
          const one = (run) => run('readTable', { name: n, file: chosen, lang: l, hint: h }).then(
            (r) => ({ r }), (e) => ({ failed: e.name, reason: e.reason, detail: e.detail ?? null }));
          return [await one(window.aquor.jobs.run), await one(window.aquor.jobs.here)];
        }, [name, bytes.toString('base64'), lang, hint]);
        assert.deepEqual(inWorker, onPage, `${name} ${lang}`);
        assert.ok(inWorker.r || inWorker.reason, `${name}: a result or a reason`);
      }
    }
    // The jobs ran in workers, not on the page.
    assert.ok(await page.evaluate(() => window.aquor.jobs.workers() >= 1));
  });
});
