// Reading workbooks: the ZIP container on hand-built archives, the
// workbook's parts on hand-written XML, and real workbooks saved by
// openpyxl, xlsxwriter, gnumeric and LibreOffice, compared cell by cell
// with what openpyxl reads from them (tests/fixtures/load/oracle.json, made
// by tests/fixtures/load/make_fixtures.py).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { DOMParser as XmlDomParser } from '@xmldom/xmldom';

import { unzipEntries, readXlsx, LoadError, BAD_ZIP, BAD_METHOD, BAD_XML, columnOf } from '../../workbench/entry/xlsx.js';
import { buildZip, buildBook, extraField } from './zip-build.js';

const FIX = path.join(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/load');
const ORACLE = JSON.parse(fs.readFileSync(path.join(FIX, 'oracle.json'), 'utf8'));

// An XML parser for node that fails on every error, as the page's parser
// reports them.
class DOMParser extends XmlDomParser {
  constructor() {
    super({
      onError: (level, msg) => {
        if (level !== 'warning') throw new Error(msg);
      },
    });
  }
}
const read = (bytes, opts = {}) => readXlsx(bytes, { DOMParser, ...opts });

async function rejectsWith(p, reason) {
  await assert.rejects(p, (e) => {
    assert.ok(e instanceof LoadError, `a LoadError, not ${e && e.name}: ${e && e.message}`);
    if (reason !== undefined) assert.equal(e.reason, reason);
    return true;
  });
}

// ---- the container

const TEXT = 'Taxón\tP1\nBaetis\t12,5\n'.repeat(40);

test('entries: stored, deflated, data descriptors, extra fields of different lengths, a comment', async () => {
  const layouts = {
    stored: [{ name: 'a.xml', data: TEXT, method: 0 }],
    deflated: [{ name: 'a.xml', data: TEXT }],
    'data descriptor, zero local sizes': [{ name: 'a.xml', data: TEXT, descriptor: true }],
    'stored with a data descriptor': [{ name: 'a.xml', data: TEXT, method: 0, descriptor: true }],
    'local extra longer than central': [{ name: 'a.xml', data: TEXT, localExtra: extraField(29), centralExtra: extraField(9) }],
    'central extra longer than local': [{ name: 'a.xml', data: TEXT, localExtra: extraField(4), centralExtra: extraField(24) }],
  };
  for (const [what, entries] of Object.entries(layouts)) {
    for (const comment of ['', 'hecho a mano; PK al final']) {
      const zip = unzipEntries(
        buildZip([{ name: 'primero.bin', data: 'x'.repeat(100), descriptor: true }, ...entries, { name: 'hoja ñ.xml', data: 'ñandú' }], { comment }),
      );
      assert.deepEqual(zip.names, ['primero.bin', 'a.xml', 'hoja ñ.xml'], what);
      assert.equal(await zip.read('a.xml'), TEXT, what);
      assert.equal(await zip.read('hoja ñ.xml'), 'ñandú', what);
      assert.equal(await zip.read('falta.xml'), null, what);
    }
  }
});

test('an injected inflater is used; without one and without the platform, deflated entries are unsupported', async () => {
  const bytes = buildZip([{ name: 'a.xml', data: TEXT }, { name: 'b.xml', data: 'guardado', method: 0 }]);
  const seen = [];
  const inflate = async (data, size) => {
    seen.push(size);
    return zlib.inflateRawSync(data);
  };
  assert.equal(await unzipEntries(bytes, { inflate }).read('a.xml'), TEXT);
  assert.deepEqual(seen, [new TextEncoder().encode(TEXT).length]);

  const platform = globalThis.DecompressionStream;
  delete globalThis.DecompressionStream;
  try {
    const zip = unzipEntries(bytes);
    await rejectsWith(zip.read('a.xml'), BAD_METHOD);
    assert.equal(await zip.read('b.xml'), 'guardado');
  } finally {
    globalThis.DecompressionStream = platform;
  }
});

test('refused archives: other methods, damaged data, more output than declared, not an archive', async () => {
  const cases = [
    ['bzip2 (method 12)', buildZip([{ name: 'a.xml', data: TEXT, method: 12 }]), BAD_METHOD],
    ['damaged deflate data', (() => {
      const b = buildZip([{ name: 'a.xml', data: TEXT }]);
      b.fill(0xff, 40, 60);
      return b;
    })(), BAD_ZIP],
  ];
  // A deflated entry whose central directory declares less than it holds.
  const small = buildZip([{ name: 'a.xml', data: 'a'.repeat(200000) }]);
  const cd = small.length - 22 - 46 - 5;
  new DataView(small.buffer).setUint32(cd + 24, 1000, true);
  cases.push(['output past the declared size', small, BAD_ZIP]);
  for (const [what, bytes, reason] of cases) {
    await rejectsWith(unzipEntries(bytes).read('a.xml'), reason, what);
  }
  for (const bytes of [new Uint8Array(0), new Uint8Array(21), new TextEncoder().encode('Taxón;P1\nBaetis;3\n'.repeat(50))]) {
    assert.throws(() => unzipEntries(bytes), (e) => e instanceof LoadError && e.reason === BAD_ZIP);
  }
});

test('a cut or damaged archive fails as an invalid file, never reads outside it', async () => {
  const bytes = buildZip([
    { name: 'xl/workbook.xml', data: TEXT, descriptor: true },
    { name: 'b.xml', data: TEXT, method: 0, localExtra: extraField(12) },
  ], { comment: 'nota' });
  const readAll = async (b) => {
    const zip = unzipEntries(b);
    const texts = [];
    for (const n of zip.names) texts.push(await zip.read(n));
    return texts;
  };
  // Every truncation.
  for (let cut = 0; cut < bytes.length; cut++) {
    try {
      const texts = await readAll(bytes.subarray(0, cut));
      // Only a cut inside the comment can leave a readable archive.
      for (const t of texts) assert.equal(t, TEXT, `cut at ${cut}`);
    } catch (e) {
      assert.ok(e instanceof LoadError && e.reason === BAD_ZIP, `cut at ${cut}: ${e}`);
    }
  }
  // Every 16- and 32-bit field of the central directory and the end record
  // set to its largest value.
  const cdStart = new DataView(bytes.buffer).getUint32(bytes.length - 4 - 22 + 16, true);
  for (let at = cdStart; at < bytes.length - 4; at++) {
    for (const width of [2, 4]) {
      const b = bytes.slice();
      b.fill(0xff, at, at + width);
      try {
        await readAll(b);
      } catch (e) {
        assert.ok(e instanceof LoadError, `field at ${at}: ${e}`);
      }
    }
  }
});

// ---- the workbook's parts

const row = (r, cells) => `<row r="${r}">${cells}</row>`;

test('cell types, rich text from t elements only, references, rows and cells without them', async () => {
  const shared = [
    '<t>Chironomidae</t>',
    // Runs with white space between elements and a phonetic run.
    '\n  <r><rPr><b/></rPr><t>Baetis</t></r>\n  <r><t xml:space="preserve"> sp.</t></r>\n  <rPh sb="0" eb="1"><t>ベ</t></rPh>\n',
    '<t/>',
  ];
  const data = [
    row(1, '<c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>0</v></c><c r="C1" t="s"><v>7</v></c><c r="D1" t="s"><v/></c>'),
    row(2, '<c r="A2" t="inlineStr"><is>\n <r><t>Hyalella</t></r> <r><t> curvispina</t></r>\n</is></c>' +
      '<c r="B2" t="str"><f>A1&amp;""</f><v>texto de fórmula</v></c><c r="C2" t="e"><f>1/0</f><v>#DIV/0!</v></c>' +
      '<c r="D2" t="b"><v>1</v></c><c r="E2" t="b"><v>0</v></c>'),
    row(3, '<c r="A3"><v>12.5</v></c><c r="B3" t="n"><v>1.5E-7</v></c><c r="C3"><f>SUM(A3:B3)</f></c><c r="D3"><v></v></c>' +
      '<c r="E3"><v>-0</v></c><c r="F3"><v> 7 </v></c>'),
    // No row number: the row after the previous one; no reference: the
    // column after the previous cell; lower-case letters are no reference.
    '<row><c><v>1</v></c><c r="C4"><v>3</v></c><c><v>4</v></c><c r="f4"><v>5</v></c></row>',
    row(6, '<c r="B6" t="s"><v>2</v></c><c r="C6" s="3"/><c r="AA6" t="inlineStr"><is><t>   </t></is></c>'),
    row(7, '<c r="AB7" t="inlineStr"><is><t>lejos</t></is></c>'),
  ].join('');
  const [sheet] = await read(buildBook([{ name: 'Hoja 1', data }], { shared }));
  assert.deepEqual(sheet.rows.slice(0, 5), [
    ['Baetis sp.', 'Chironomidae'],
    ['Hyalella curvispina', 'texto de fórmula', '', '1', '0'],
    [12.5, 1.5e-7, '', '', 0, 7],
    [1, '', 3, 4, 5],
    [],
  ]);
  // Row 6 holds only empty cells: nothing; row 7 reaches column AB.
  assert.deepEqual(sheet.rows[5], []);
  assert.equal(sheet.rows[6].length, 28);
  assert.equal(sheet.rows[6][27], 'lejos');
  assert.equal(sheet.rows.length, 7);
  assert.deepEqual(['A', 'Z', 'AA', 'AZ', 'BA', 'ZZ', 'AAA', 'XFD', 'a1', '1'].map(columnOf), [0, 25, 26, 51, 52, 701, 702, 16383, -1, -1]);
});

test('styled empty cells and a stray XFD1048576 add no rows and no width', async () => {
  const data =
    row(1, '<c r="A1" t="inlineStr"><is><t>Taxón</t></is></c><c r="B1" t="inlineStr"><is><t>P1</t></is></c><c r="Z1" s="2"/>') +
    row(2, '<c r="A2" t="inlineStr"><is><t>Baetis</t></is></c><c r="B2"><v>3</v></c><c r="XFD2" s="2"><v></v></c>') +
    '<row r="5000" s="2" customFormat="1"/>' +
    row(1048576, '<c r="XFC1048576" s="1"/><c r="XFD1048576" s="1" t="inlineStr"><is><t> </t></is></c>');
  const [sheet] = await read(buildBook([{ name: 'Datos', data }]));
  assert.deepEqual(sheet.rows, [['Taxón', 'P1'], ['Baetis', 3]]);
});

test('part names: absolute and relative targets, "./", a missing part, workbook order, prefixed elements', async () => {
  const cell = (t) => row(1, `<c r="A1" t="inlineStr"><is><t>${t}</t></is></c><c r="B1"><v>1</v></c>`);
  const targets = ['/xl/worksheets/uno.xml', './worksheets/dos.xml', 'hojas/tres.xml', 'worksheets/cuatro.xml'];
  const sheets = [
    { name: 'Uno', data: cell('uno') },
    { name: 'Dos', data: cell('dos') },
    { name: 'Tres', xml: `<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>tres</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>` },
    { name: 'Cuatro', missing: true },
  ];
  const got = await read(buildBook(sheets, { target: (i) => targets[i] }));
  assert.deepEqual(got.map((s) => [s.name, s.path, s.rows]), [
    ['Uno', 'xl/worksheets/uno.xml', [['uno', 1]]],
    ['Dos', 'xl/worksheets/dos.xml', [['dos', 1]]],
    ['Tres', 'xl/hojas/tres.xml', [['tres']]],
    ['Cuatro', 'xl/worksheets/cuatro.xml', []],
  ]);
});

test('malformed parts fail in the program\'s words, the parser\'s kept as detail; a zip without a workbook is no workbook', async () => {
  const bad = buildBook([{ name: 'Hoja', xml: '<worksheet><sheetData><row></sheetData></worksheet>' }]);
  await assert.rejects(read(bad), (e) => e instanceof LoadError && e.reason === BAD_XML && /row|sheetData|mismatch/i.test(e.detail));
  // A parser that answers with an error document instead of throwing, as
  // the page's does.
  class ErrorDocument {
    parseFromString(text, type) {
      if (!text.includes('<sheetData><row></sheetData>')) return new DOMParser().parseFromString(text, type);
      return new DOMParser().parseFromString(
        '<worksheet><parsererror xmlns="http://www.w3.org/1999/xhtml"><h3>This page contains the following errors:</h3>' +
          '<div>error on line 1 at column 29: Opening and ending tag mismatch: row line 1 and sheetData</div></parsererror></worksheet>',
        type,
      );
    }
  }
  await assert.rejects(readXlsx(bad, { DOMParser: ErrorDocument }), (e) =>
    e instanceof LoadError && e.reason === BAD_XML &&
    e.detail === 'error on line 1 at column 29: Opening and ending tag mismatch: row line 1 and sheetData');
  await rejectsWith(read(buildZip([{ name: 'word/document.xml', data: '<w/>' }])), BAD_ZIP);
});

// ---- real workbooks

const BOOKS = Object.keys(ORACLE.workbooks);

// Which layouts the real files exercise, read from their bytes, so the
// fixtures keep showing what they are here for.
function localLayout(bytes) {
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const seen = { descriptor: false, zeroLocalSize: false, extraDiffers: false };
  const zip = unzipEntries(bytes);
  assert.ok(zip.names.length > 0);
  const eocd = bytes.length - 22 - dv.getUint16(bytes.length - 2, true);
  let at = dv.getUint32(eocd + 16, true);
  while (dv.getUint32(at, true) === 0x02014b50) {
    const local = dv.getUint32(at + 42, true);
    if (dv.getUint16(local + 6, true) & 8) seen.descriptor = true;
    if (dv.getUint32(local + 18, true) === 0) seen.zeroLocalSize = true;
    if (dv.getUint16(local + 28, true) !== dv.getUint16(at + 30, true)) seen.extraDiffers = true;
    at += 46 + dv.getUint16(at + 28, true) + dv.getUint16(at + 30, true) + dv.getUint16(at + 32, true);
  }
  return seen;
}

test('the fixtures hold the layouts they stand for', () => {
  const bytes = (n) => fs.readFileSync(path.join(FIX, n));
  assert.deepEqual(localLayout(bytes('libreoffice.xlsx')), { descriptor: true, zeroLocalSize: true, extraDiffers: false });
  assert.deepEqual(localLayout(bytes('repiped.xlsx')), { descriptor: true, zeroLocalSize: true, extraDiffers: false });
  assert.equal(localLayout(bytes('gnumeric.xlsx')).extraDiffers, true);
  const text = (n, part) => unzipEntries(bytes(n)).read(part);
  return Promise.all([
    text('openpyxl-1904.xlsx', 'xl/workbook.xml').then((t) => assert.match(t, /date1904="1"/)),
    text('openpyxl-1904.xlsx', 'xl/_rels/workbook.xml.rels').then((t) => assert.match(t, /Target="\/xl\/worksheets/)),
    text('openpyxl-1904.xlsx', 'xl/worksheets/sheet1.xml').then((t) => {
      assert.match(t, /t="inlineStr"/);
      assert.match(t, /<f>SUM\(B2:B4\)<\/f><v\s*\/?>(<\/v>)?/);
      assert.match(t, /r="XFD1048576"/);
    }),
    text('xlsxwriter.xlsx', 'xl/sharedStrings.xml').then((t) => assert.match(t, /<r><rPr>/)),
    text('gnumeric.xlsx', 'xl/worksheets/sheet1.xml').then((t) => assert.match(t, /<is>\s+<t>/)),
    text('libreoffice.xlsx', 'xl/worksheets/sheet1.xml').then((t) => {
      for (const type of ['str', 'e', 'b']) assert.match(t, new RegExp(`t="${type}"`));
    }),
  ]);
});

test('real workbooks read cell by cell as openpyxl reads them', async () => {
  for (const name of BOOKS) {
    const sheets = await read(fs.readFileSync(path.join(FIX, name)));
    const want = ORACLE.workbooks[name];
    assert.deepEqual(sheets.map((s) => s.name), want.map((s) => s.name), name);
    sheets.forEach((sheet, k) => {
      const cells = want[k].cells;
      const seen = new Set();
      sheet.rows.forEach((r, i) =>
        r.forEach((v, j) => {
          if (v === '') return;
          let ref = '';
          for (let c = j + 1; c > 0; c = Math.floor((c - 1) / 26)) ref = String.fromCharCode(65 + ((c - 1) % 26)) + ref;
          ref += i + 1;
          seen.add(ref);
          assert.ok(ref in cells, `${name} ${sheet.name} ${ref}: ${v} is not in the oracle`);
          assert.equal(v, cells[ref], `${name} ${sheet.name} ${ref}`);
        }),
      );
      for (const ref of Object.keys(cells)) assert.ok(seen.has(ref), `${name} ${sheet.name} ${ref} missing`);
    });
  }
});

// ---- the sheet scanner against the XML parser

// A parser that notes which parts it was given.
function spyParser() {
  const parsed = [];
  class Spy extends DOMParser {
    parseFromString(text, type) {
      parsed.push(/<(\w+:)?worksheet/.test(text) ? 'sheet' : 'other');
      return super.parseFromString(text, type);
    }
  }
  return { Spy, parsed };
}

async function bothWays(bytes) {
  const settle = (p) => p.then((v) => ({ v }), (e) => ({ e: e instanceof LoadError ? e.reason : String(e) }));
  const { Spy, parsed } = spyParser();
  const scanned = await settle(readXlsx(bytes, { DOMParser: Spy }));
  const parser = await settle(read(bytes, { scan: false }));
  assert.deepEqual(scanned, parser);
  return { scanned, byParser: parsed.filter((p) => p === 'sheet').length };
}

test('sheets read by the scanner give what the XML parser gives; what it does not know goes to the parser', async () => {
  for (const name of BOOKS) {
    const { scanned, byParser } = await bothWays(fs.readFileSync(path.join(FIX, name)));
    assert.ok(scanned.v.length > 0, name);
    assert.equal(byParser, 0, `${name}: every sheet scanned`);
  }
  const simple = [
    // Entities, character references, line ends, attributes in single
    // quotes and with blanks, prefixes, self-closed elements.
    `<row r='1'><c r = "A1" t="inlineStr"><is><t>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#233;&#xF1;&#x1F41F;</t></is></c><c r="B1"><v>1</v><v>2</v></c></row>`,
    `<row r="2"><c r="A2" t="inlineStr"><is><t>uno\r\ndos\rtres</t></is></c><c r="B2" t="str"><f>x</f><v>  a  b  </v></c><c r="C2"/><c r="D2"><v/></c></row>`,
    `<row r="3" spans="1:2"><c r="A3" t="inlineStr"><is><r><t>x</t></r><rPh><t>y</t></rPh><t>z</t></is></c><c t="b"><v>1</v></c></row><row/>`,
    `<row r="4"><c r="A4"><v>1</v></c><extLst><row r="9"><c r="B9"><v>2</v></c></row></extLst></row><row r="5">hola<c r="A5"><f>SUM(A1:A2)</f><v>3</v></c></row><row><c><v>5</v></c><c r="C6" t="s"><v>0</v></c><c r="D6" t="e"><v>#N/A</v></c><c r="E6" t="n"><v>abc</v></c></row>`,
  ];
  const tricky = [
    ['CDATA', `<row r="1"><c r="A1" t="str"><v><![CDATA[<b>]]></v></c></row>`],
    ['comment', `<row r="1"><!-- nota --><c r="A1"><v>1</v></c></row>`],
  ];
  const broken = [
    ['unknown entity', `<row r="1"><c r="A1" t="str"><v>&nbsp;</v></c></row>`],
    ['tags that do not nest', `<row r="1"><c r="A1"><v>1</c></v></row>`],
    ['raw ampersand', `<row r="1"><c r="A1" t="str"><v>a & b</v></c></row>`],
  ];
  const book = (data) => buildBook([{ name: 'H', xml: `<x:worksheet xmlns:x="${'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}"><x:sheetData>${data.replace(/<(\/?)(?=[a-zA-Z])(?!!)/g, '<$1x:')}</x:sheetData></x:worksheet>` }], { shared: ['<t>compartida</t>'] });
  const plain = (data) => buildBook([{ name: 'H', data }], { shared: ['<t>compartida</t>'] });
  for (const data of simple) {
    for (const make of [plain, book]) {
      const { scanned, byParser } = await bothWays(make(data));
      assert.equal(byParser, 0, data);
      assert.ok(scanned.v[0].rows.length > 0, data);
    }
  }
  for (const [what, data] of [...tricky, ...broken.filter(([w]) => w !== 'raw ampersand')]) {
    const { scanned, byParser } = await bothWays(plain(data));
    assert.equal(byParser, 1, what);
    assert.ok(tricky.some(([w]) => w === what) ? scanned.v : scanned.e, what);
  }
  // Malformed text goes to the parser, which decides (node's parser lets
  // a raw "&" pass; the page's does not).
  for (const [what, data] of broken) {
    const { byParser } = await bothWays(plain(data));
    assert.equal(byParser, 1, what);
  }
});
