// Files that are no table, or too big, or built to exhaust the reader: each
// is refused in the program's words before it becomes a table, and a table
// too big for the data file is refused before anything changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';

import { readTableFile, LoadError, OLD_XLS, NOT_TEXT, NO_TABLE, HAS_DTD, PART_TOO_BIG, BOOK_TOO_BIG, BAD_ZIP, guessUtf16 } from '../../workbench/entry/load.js';
import { readTableJob, StrictParser, TABLE_TOO_BIG, FILE_TOO_BIG, MAX_FILE, UNREADABLE, sheetTooBig } from '../../workbench/entry/read-job.js';
import { STATE_LIMIT, utf8Length, fitsSaving } from '../../workbench/frame/save.js';
import { buildBook, buildZip } from './zip-build.js';

const TABLE = 'Taxón;S1;S2\r\nBaetidae;12;4\r\nChironomidae;30;18\r\nHyalella;5;0\r\n';
const TSV = 'Taxón\tS1\tS2\nBaetidae\t12\t4\nChironomidae\t30\t18\nHyalella\t5\t0\n';

// UTF-16 written by hand, code unit by code unit, in either byte order.
function utf16(text, order) {
  const b = Buffer.alloc(text.length * 2);
  for (let i = 0; i < text.length; i++) {
    const u = text.charCodeAt(i);
    b[2 * i + (order === 'le' ? 0 : 1)] = u & 0xff;
    b[2 * i + (order === 'le' ? 1 : 0)] = u >> 8;
  }
  return new Uint8Array(b);
}
// Bytes that look like nothing (a fixed linear congruential sequence).
function junk(n) {
  const b = new Uint8Array(n);
  let x = 12345;
  for (let i = 0; i < n; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    b[i] = x >>> 24;
  }
  return b;
}
const dec = new TextDecoder();
const latin1 = (s) => new Uint8Array(Buffer.from(s, 'latin1'));
const utf8 = (s) => new Uint8Array(Buffer.from(s, 'utf8'));

async function outcome(name, bytes) {
  try {
    return { text: (await readTableFile(name, bytes, { DOMParser: StrictParser })).text };
  } catch (e) {
    assert.ok(e instanceof LoadError, `${name}: a LoadError, not ${e && e.message}`);
    return { reason: e.reason };
  }
}

test('text files: UTF-16 without a byte-order mark is read, what is no table is refused', async () => {
  const cases = [
    ['UTF-16LE without BOM', utf16(TABLE, 'le'), { text: TSV }],
    ['UTF-16BE without BOM', utf16(TABLE, 'be'), { text: TSV }],
    ['UTF-16LE with BOM', new Uint8Array([0xff, 0xfe, ...utf16(TABLE, 'le')]), { text: TSV }],
    ['UTF-16BE, accented names only', utf16('Ñandú;Élite\r\nÁcaro;3\r\n', 'be'), { text: 'Ñandú\tÉlite\nÁcaro\t3\n' }],
    ['UTF-8', utf8(TABLE), { text: TSV }],
    ['windows-1252', latin1(TABLE), { text: TSV }],
    ['a NUL inside a name', utf8('Taxón;S1\nBae\0tidae;3\n'), { reason: NOT_TEXT }],
    ['binary junk', junk(65536), { reason: NOT_TEXT }],
    ['control characters', utf8('Taxón;S1\nBae\x01ti\x02dae;3\n'), { reason: NOT_TEXT }],
    ['one control character in a long table', utf8(TABLE.repeat(40) + 'Gammarus\x07;1\n'), { text: (TSV.repeat(40) + 'Gammarus\x07\t1\n').replace(/\n$/, '\n') }],
    ['form feeds, tabs, carriage returns', utf8('Taxón\tS1\f\r\nBaetidae\t1\n'), { text: 'Taxón\tS1\f\nBaetidae\t1\n' }],
    ['lines without any separator', utf8('Lorem ipsum dolor\nsit amet\nconsectetur\n'), { reason: NO_TABLE }],
    ['a separator only after 1,000 lines', utf8('palabra\n'.repeat(1000) + 'a;b\n'), { reason: NO_TABLE }],
    ['a separator on line 1,000 (the delimiter is still decided on line 1)', utf8('palabra\n'.repeat(999) + 'a;b\n'), { text: 'palabra\n'.repeat(999) + 'a;b\n' }],
    ['blank file', utf8('  \n\n'), { text: '  \n\n' }],
  ];
  for (const [what, bytes, want] of cases) {
    assert.deepEqual(await outcome('t.csv', bytes), want, what);
  }
});

test('the UTF-16 guess looks at the zero bytes of each position', () => {
  const cases = [
    [[0x41, 0, 0x42, 0, 0x43, 0], 'utf-16le'],
    [[0, 0x41, 0, 0x42, 0, 0x43], 'utf-16be'],
    [[0x41, 0x42, 0x43, 0x44], null],
    [[0, 0, 0, 0, 0, 0], null], // zeros everywhere: no byte order
    [[0x41], null],
    [[], null],
  ];
  for (const [bytes, want] of cases) assert.equal(guessUtf16(new Uint8Array(bytes)), want, JSON.stringify(bytes));
  // Chinese text (no zero bytes) is no guess either way.
  assert.equal(guessUtf16(utf16('水生昆虫;样点\n', 'le')), null);
});

// A workbook whose central directory declares other sizes for some parts
// than they have: what a zip bomb's directory says.
function declare(bytes, sizes) {
  const b = new Uint8Array(bytes);
  const dv = new DataView(b.buffer);
  for (let at = 0; at + 46 <= b.length; at++) {
    if (dv.getUint32(at, true) !== 0x02014b50) continue;
    const n = dv.getUint16(at + 28, true);
    const name = dec.decode(b.subarray(at + 46, at + 46 + n));
    if (name in sizes) dv.setUint32(at + 24, sizes[name], true);
  }
  return b;
}

test('workbooks: declared sizes over the limits, DTDs and entities are refused before any inflating', async () => {
  const MB = 1024 * 1024;
  const three = buildBook([{ name: 'A', data: '<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row>' }, { name: 'B', data: '' }, { name: 'C', data: '' }]);
  const laughs =
    '<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">' +
    '<!ENTITY lol2 "&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;">]>';
  const NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
  const inflated = [];
  const spy = async (data, size) => {
    inflated.push(size);
    return zlib.inflateRawSync(data);
  };
  const cases = [
    ['one sheet declares 2 GB', declare(three, { 'xl/worksheets/sheet1.xml': 2 * 1024 * MB }), BOOK_TOO_BIG],
    ['one sheet declares 4 GB − 1 (ZIP64 marker)', declare(three, { 'xl/worksheets/sheet2.xml': 0xffffffff }), BOOK_TOO_BIG],
    ['one sheet declares 300 MB', declare(three, { 'xl/worksheets/sheet3.xml': 300 * MB }), PART_TOO_BIG],
    ['the workbook part declares 2 GB', declare(three, { 'xl/workbook.xml': 2 * 1024 * MB }), PART_TOO_BIG],
    ['three sheets declare 200 MB each', declare(three, { 'xl/worksheets/sheet1.xml': 200 * MB, 'xl/worksheets/sheet2.xml': 200 * MB, 'xl/worksheets/sheet3.xml': 200 * MB }), BOOK_TOO_BIG],
    ['a sheet declares less than it inflates to', declare(three, { 'xl/worksheets/sheet1.xml': 10 }), BAD_ZIP],
    ['billion laughs in a sheet', buildBook([{ name: 'A', xml: `${laughs}<worksheet xmlns="${NS}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>` }]), HAS_DTD],
    ['billion laughs in the shared strings', buildZipWithShared(laughs), HAS_DTD],
  ];
  for (const [what, bytes, reason] of cases) {
    inflated.length = 0;
    await assert.rejects(readTableFile('libro.xlsx', bytes, { DOMParser: StrictParser, inflate: spy }), (e) => e instanceof LoadError && e.reason === reason, what);
    // Nothing near the declared sizes was ever inflated.
    assert.ok(inflated.every((n) => n < MB), `${what}: inflated ${inflated}`);
  }
  // Just under the limit per part and in all is read.
  const r = await readTableFile('libro.xlsx', three, { DOMParser: StrictParser, inflate: spy });
  assert.equal(r.text, 'x');
});

function buildZipWithShared(prolog) {
  const book = buildBook([{ name: 'A', data: '<row r="1"><c r="A1" t="s"><v>0</v></c></row>' }], { shared: ['<t>x</t>'] });
  // The shared strings part again, with a DTD before its root.
  const entries = [];
  const dv = new DataView(book.buffer, book.byteOffset, book.byteLength);
  for (let at = 0; at + 46 <= book.length; at++) {
    if (dv.getUint32(at, true) !== 0x02014b50) continue;
    const n = dv.getUint16(at + 28, true);
    const name = dec.decode(book.subarray(at + 46, at + 46 + n));
    const local = dv.getUint32(at + 42, true);
    const start = local + 30 + dv.getUint16(local + 26, true) + dv.getUint16(local + 28, true);
    const packed = book.subarray(start, start + dv.getUint32(at + 20, true));
    let data = dv.getUint16(at + 10, true) === 8 ? zlib.inflateRawSync(packed) : packed;
    if (name === 'xl/sharedStrings.xml') data = Buffer.from(prolog + dec.decode(data).replace(/^<\?xml[^>]*\?>/, ''));
    entries.push({ name, data });
  }
  return buildZip(entries);
}

test('a table too big for the data file is refused by the reader; one that fits is read', async () => {
  // A line of a taxon and three counts: 34 bytes in UTF-8 (32 characters).
  const line = 'Taxón número 000001;12;345;6789\n';
  assert.equal(Buffer.byteLength(line), 34);
  const over = Math.floor(STATE_LIMIT / 34) + 1;
  const big = utf8('Taxón;S1;S2;S3\n' + line.repeat(over));
  await assert.rejects(readTableJob({ name: 'grande.csv', bytes: big }), (e) => e instanceof LoadError && e.reason === TABLE_TOO_BIG);
  // 1.7 MB under the limit: read whole.
  const fits = utf8('Taxón;S1;S2;S3\n' + line.repeat(over - 50000));
  const r = await readTableJob({ name: 'cabe.csv', bytes: fits });
  const text = r.box.shown + '\n' + dec.decode(r.box.rest);
  assert.ok(text.startsWith('Taxón\tS1\tS2\tS3\nTaxón número 000001\t12\t345\t6789\n'));
  assert.equal(text.split('\n').length, over - 50000 + 2);

  // Longer than the limit as a file, shorter as a table (the quotes and
  // carriage returns go): read whole, not refused on its length.
  const quoted = '"Baetidae";"12"\r\n';
  const many = Math.floor(STATE_LIMIT / 12) - 10;
  assert.ok(quoted.length * many > STATE_LIMIT);
  const q = await readTableJob({ name: 'comillas.csv', bytes: utf8('"Taxón";"S1"\r\n' + quoted.repeat(many)) });
  assert.equal(q.box.more, many - 999);
  assert.equal(q.box.shown + '\n' + dec.decode(q.box.rest), 'Taxón\tS1\n' + 'Baetidae\t12\n'.repeat(many));

  // A workbook: the sheet over the limit says so, the other one reads.
  const rowXml = '<row><c t="inlineStr"><is><t>' + 'ñ'.repeat(600) + '</t></is></c><c><v>1</v></c></row>';
  const rows = Math.ceil(STATE_LIMIT / (2 * 600 + 2)) + 10;
  const book = buildBook([{ name: 'Grande', data: rowXml.repeat(rows) }, { name: 'Chica', data: '<row><c t="inlineStr"><is><t>Baetidae</t></is></c><c><v>3</v></c></row>' }]);
  const w = await readTableJob({ name: 'libro.xlsx', bytes: book });
  assert.deepEqual(w.sheets.map((s) => [s.name, s.box, s.error]), [
    ['Grande', { shown: '', rest: null, more: 0 }, sheetTooBig('Grande')],
    ['Chica', { shown: 'Baetidae\t3', rest: null, more: 0 }, null],
  ]);
  assert.equal(w.pick, 0);
  assert.equal(w.error, sheetTooBig('Grande'));
});

test('a file over the reading limit is refused on its size alone; a Blob is read with progress', async () => {
  const huge = { size: MAX_FILE + 1, stream() { throw new Error('read'); } };
  await assert.rejects(readTableJob({ name: 'x.csv', file: huge }), (e) => e.reason === FILE_TOO_BIG);
  await assert.rejects(readTableJob({ name: 'viejo.XLS', file: huge }), (e) => e.reason === OLD_XLS);
  // A file the system stops giving (held by another program, removed), or
  // one that changed length while it was read.
  const failing = { size: 10, stream: () => new ReadableStream({ pull(c) { c.error(new Error('NotReadableError')); } }) };
  const longer = { size: 3, stream: () => new Blob([utf8('a;b\n1;2\n')]).stream() };
  const shorter = { size: 30, stream: () => new Blob([utf8('a;b\n1;2\n')]).stream() };
  for (const file of [failing, longer, shorter]) {
    await assert.rejects(readTableJob({ name: 'x.csv', file }), (e) => e instanceof LoadError && e.reason === UNREADABLE);
  }
  const bytes = utf8(TABLE.repeat(200000)); // 14 MB: several reports
  const seen = [];
  const r = await readTableJob({ name: 'x.csv', file: new Blob([bytes]) }, (p) => seen.push(p));
  assert.equal(r.box.shown + '\n' + dec.decode(r.box.rest), TSV.repeat(200000));
  const reads = seen.filter((p) => p.step === 'read');
  assert.ok(reads.length >= 3);
  assert.deepEqual(reads.at(-1), { step: 'read', done: bytes.length, total: bytes.length });
  for (let i = 1; i < reads.length; i++) assert.ok(reads[i].done >= reads[i - 1].done);
  assert.deepEqual(seen.at(-1), { step: 'table' });
});

test('the length in UTF-8 and the save limit', () => {
  const cases = ['', 'abc', 'ñandú', '€', '😀', 'a\ud83d', '\udc00', 'x\ud83d\ude00y', '水生'];
  for (const s of cases) assert.equal(utf8Length(s), Buffer.byteLength(s, 'utf8'), JSON.stringify(s));
  assert.equal(fitsSaving('a'.repeat(STATE_LIMIT)), true);
  assert.equal(fitsSaving('a'.repeat(STATE_LIMIT + 1)), false);
  // Two bytes a character: the limit falls at half as many characters.
  assert.equal(fitsSaving('ñ'.repeat(STATE_LIMIT / 2)), true);
  assert.equal(fitsSaving('ñ'.repeat(STATE_LIMIT / 2) + 'a'), false);
});

test('every refusal is translated whole into English and Portuguese', async () => {
  const fs = await import('node:fs');
  const { makeTranslator } = await import('../../workbench/frame/i18n.js');
  const L = await import('../../workbench/entry/load.js');
  const J = await import('../../workbench/entry/read-job.js');
  const S = await import('../../workbench/frame/save.js');
  const { readingText } = await import('../../workbench/entry/load-dialog.js');
  const texts = [
    ...[L.NOT_TEXT, L.NO_TABLE, L.BAD_XML, L.HAS_DTD, L.PART_TOO_BIG, L.BOOK_TOO_BIG, L.TABLE_TOO_BIG, J.FILE_TOO_BIG, J.UNREADABLE, J.UNEXPECTED].map(L.readFailure),
    J.sheetTooBig('Hoja de campo 2'), S.STATE_TOO_BIG, readingText('45'), 'Preparando la tabla…',
  ];
  for (const lang of ['en', 'pt']) {
    const dict = JSON.parse(fs.readFileSync(new URL(`../../workbench/frame/i18n/${lang}.json`, import.meta.url), 'utf8'));
    const T = makeTranslator(lang, dict);
    for (const t of texts) {
      const out = T.tr(t);
      assert.notEqual(out, t, `${lang}: ${t}`);
      // Nothing Spanish is left but the sheet's name.
      assert.doesNotMatch(out.replace('Hoja de campo 2', ''), /\b(archivo|hoja|tabla|libro|puede|leer|guardar|más)\b/i, `${lang}: ${out}`);
    }
    assert.deepEqual([...T.miss], [], lang);
  }
});
