// The pure parts of results as files: a copied table as CSV in the three
// languages' conventions, the proposed file names, and a PNG's resolution
// written into it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';

import { csvOfCopy, csvSeparator } from '../../workbench/frame/copy.js';
import { fileStem } from '../../workbench/frame/files.js';
import { pngWithDpi, pngSize } from '../../workbench/workbook/chart-file.js';

test('a copied table as CSV: the separator of the language, quoted where needed, a BOM, CR LF', () => {
  const copy = 'Sitio\tNombre\tShannon (H′)\nP1\tArroyo "Negro"; alto\t1,234\nP2\tVado, bajo\t0,5\n';
  assert.equal(csvSeparator('es'), ';');
  assert.equal(csvSeparator('pt'), ';');
  assert.equal(csvSeparator('en'), ',');
  assert.equal(
    csvOfCopy(copy, 'es'),
    '\ufeffSitio;Nombre;Shannon (H′)\r\nP1;"Arroyo ""Negro""; alto";1,234\r\nP2;Vado, bajo;0,5\r\n',
  );
  const en = 'Site\tName\tShannon (H′)\nP1\tVado, bajo\t1.234\n';
  assert.equal(csvOfCopy(en, 'en'), '\ufeffSite,Name,Shannon (H′)\r\nP1,"Vado, bajo",1.234\r\n');
  // Empty cells and lines stay where they are.
  assert.equal(csvOfCopy('a\t\tb\n\nc', 'pt'), '\ufeffa;;b\r\n\r\nc\r\n');
  // Python's csv module reads the cells back, one for one.
  for (const lang of ['es', 'en']) {
    const text = csvOfCopy(lang === 'en' ? en : copy, lang);
    const rows = JSON.parse(execFileSync('python3', ['-c', `
import csv, io, json, sys
t = sys.stdin.read()
assert t.startswith('\\ufeff')
print(json.dumps(list(csv.reader(io.StringIO(t[1:], newline=''), delimiter=sys.argv[1]))))
`, csvSeparator(lang)], { input: text, encoding: 'utf8' }));
    assert.deepEqual(rows, (lang === 'en' ? en : copy).replace(/\n$/, '').split('\n').map((l) => l.split('\t')), lang);
  }
});

test('file names: the parts that are not empty, on one line, without what file systems refuse', () => {
  assert.equal(fileStem(['Aquor Fitoplancton', 'Fitoplancton', 'Matriz de Jaccard']), 'Aquor Fitoplancton - Fitoplancton - Matriz de Jaccard');
  assert.equal(fileStem(['Aquor Zooplancton', '', 'Riqueza (S) y\nAbundancia']), 'Aquor Zooplancton - Riqueza (S) y Abundancia');
  assert.equal(fileStem(['A', 'Relación: peso/longitud <b>']), 'A - Relación peso longitud b');
});

// A PNG of one white pixel: signature, IHDR, IDAT, IEND, CRCs from zlib.
function onePixelPng() {
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const ihdr = Buffer.from([0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0]);
  return Buffer.concat([
    Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', ihdr), chunk('pHYs', Buffer.alloc(9)),
    chunk('IDAT', zlib.deflateSync(Buffer.from([0, 255, 255, 255]))), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The chunks of a PNG: [type, data, whether its CRC is right].
function chunks(png) {
  const b = Buffer.from(png);
  const out = [];
  for (let at = 8; at < b.length; ) {
    const len = b.readUInt32BE(at);
    const type = b.toString('ascii', at + 4, at + 8);
    out.push([type, b.subarray(at + 8, at + 8 + len), zlib.crc32(b.subarray(at + 4, at + 8 + len)) === b.readUInt32BE(at + 8 + len)]);
    at += 12 + len;
  }
  return out;
}

test('a PNG says its resolution: one pHYs chunk after IHDR, in pixels per metre', () => {
  const got = chunks(pngWithDpi(new Uint8Array(onePixelPng()), 300));
  assert.deepEqual(got.map(([t]) => t), ['IHDR', 'pHYs', 'IDAT', 'IEND'], 'the old pHYs replaced');
  assert.ok(got.every(([, , ok]) => ok), 'every CRC right');
  const phys = got[1][1];
  // 300 / 0.0254 = 11811.02 px/m; unit 1 (metre).
  assert.deepEqual([phys.readUInt32BE(0), phys.readUInt32BE(4), phys[8]], [11811, 11811, 1]);
  assert.equal(chunks(pngWithDpi(new Uint8Array(onePixelPng()), 96))[1][1].readUInt32BE(0), 3780);
  // 300 ppp at the chart's size: 640 × 290 CSS px are 2000 × 906 px;
  // 96 ppp, its own pixels.
  assert.deepEqual(pngSize(640, 290, 300), { width: 2000, height: 906, scale: 3.125 });
  assert.deepEqual(pngSize(640, 290, 96), { width: 640, height: 290, scale: 1 });
  // Over the canvas budget (32 Mpx), the budget's scale.
  const big = pngSize(8000, 8000, 300);
  assert.ok(big.width * big.height <= 32 * 1024 * 1024 && big.width === big.height && big.width > 5700, `${big.width}`);
});
