// The workbook writer: escaping, references, cells, sheets, styles, the
// package parts and the ZIP container, read back with Node's zlib and
// Python's XML parser rather than with the writer's own code.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';

import { XE, colName, cref } from '../../workbench/workbook/xml.js';
import { XSheet, raw, joined } from '../../workbench/workbook/sheet.js';
import { XStyles, NAMED } from '../../workbench/workbook/styles.js';
import { workbookBlob, workbookFiles, sheetNames, XLSX_MIME } from '../../workbench/workbook/workbook.js';
import { zipFiles, dosDateTime } from '../../workbench/workbook/zip.js';
import {
  frameLayout, frameSvg, fontFaceCss, rasterSize, rampTicks, MAX_AREA, MAX_SIDE, unicodeRanges, facesFor, pictureGroups, sheetGrid, sheetSvg,
} from '../../workbench/workbook/frame.js';
import { makeTranslator } from '../../workbench/frame/i18n.js';
import { readZip, parseXml, text, local, kids, kid, find, solidPng } from './xlsx-helpers.js';

const bytesOf = async (blob) => new Uint8Array(await blob.arrayBuffer());

// Writes a workbook and gives its archive read back plus every XML part parsed.
async function writeAndRead(sheets, styles = new XStyles(), options = {}) {
  const blob = await workbookBlob(sheets, styles, options.title ?? 'Libro', { creator: 'Aquor Zooplancton', ...options });
  const zip = readZip(await bytesOf(blob));
  const xml = {};
  for (const e of zip.entries) if (!e.name.endsWith('.png')) xml[e.name] = text(e);
  const parsed = parseXml(xml);
  for (const [name, tree] of Object.entries(parsed)) assert.ok(!tree.error, `${name} is not well-formed: ${tree.error}`);
  return { blob, zip, xml, parsed };
}

// The cells of a parsed worksheet: ref → { s, t, v, f, text }.
function cellsOf(tree) {
  const out = new Map();
  for (const c of find(tree, 'c')) {
    const v = kid(c, 'v');
    const f = kid(c, 'f');
    const is = kid(c, 'is');
    out.set(c.attrs.r, {
      s: c.attrs.s, t: c.attrs.t, v: v ? v.text : undefined, f: f ? f.text : undefined,
      text: is ? kid(is, 't').text : undefined, children: c.children.length,
    });
  }
  return out;
}

test('XE escapes markup and drops what XML cannot carry', () => {
  const cases = [
    ['a\tb', 'a\tb'],
    ['Tom & Jerry', 'Tom &amp; Jerry'],
    ['a<b>c', 'a&lt;b&gt;c'],
    ['say "hi"', 'say &quot;hi&quot;'],
    ["it's", "it's"],
    ['x\u0001y\u0008z\u000Bw\u000Cv\u001F', 'xyzwv'],
    ['line\nnext\r', 'line\nnext\r'],
    ['a\uFFFEb\uFFFFc', 'abc'],
    ['Índice · ñ 🦐', 'Índice · ñ 🦐'],
    [null, ''],
    [12.5, '12.5'],
  ];
  for (const [input, want] of cases) assert.equal(XE(input), want, JSON.stringify(input));
});

test('column letters and A1 references', () => {
  const cases = [[0, 'A'], [25, 'Z'], [26, 'AA'], [27, 'AB'], [51, 'AZ'], [52, 'BA'], [701, 'ZZ'], [702, 'AAA'], [16383, 'XFD']];
  for (const [c, want] of cases) assert.equal(colName(c), want, `column ${c}`);
  assert.equal(cref(0, 0), 'A1');
  assert.equal(cref(9, 27), 'AB10');
  assert.equal(cref(1048575, 702), 'AAA1048576');
  assert.throws(() => colName(-1));
});

test('column pixels, columns for a width and picture rows', () => {
  const sh = new XSheet('s');
  sh.setWidths(0, [12, 22, 9.140625, 34, 3]);
  // Hand-worked: floor(((256w + 18) / 256) · 7).
  assert.deepEqual([0, 1, 2, 3, 4, 5, 40].map((c) => sh.colPx(c)), [84, 154, 64, 238, 21, 64, 64]);
  const cases = [
    [1, 0, 1], [84, 0, 1], [85, 0, 2], [238, 0, 2], [239, 0, 3],
    [640, 5, 10], // 64 px each: 10 columns reach 640 exactly
    [641, 5, 11],
    [300, 3, 3], // 238 + 21 = 259 < 300, + 64 = 323
  ];
  for (const [px, from, want] of cases) assert.equal(sh.colsFor(px, from), want, `${px} px from column ${from}`);
  assert.equal(sh.img(6, 10, { png: new Uint8Array([1]), w: 684, h: 356 }, 'a'), 18);
  assert.equal(sh.img(6, 11, { png: new Uint8Array([1]), w: 100, h: 40 }, 'b'), 2);
  assert.deepEqual(sh.images.map((i) => [i.row, i.col, i.w, i.h, i.descr]), [[6, 10, 684, 356, 'a'], [6, 11, 100, 40, 'b']]);
});

test('cells: numbers, texts, blanks, formulas and their cached values', async () => {
  const st = new XStyles();
  const d3 = st.s.d3;
  const sh = new XSheet('Celdas');
  const long = 'a'.repeat(40000);
  const longPair = 'b'.repeat(32765) + '🦐🦐';
  sh.set(0, 0, 1.5)
    .set(0, 1, 0.1 + 0.2, d3)
    .set(0, 2, 1e21)
    .set(0, 3, -0)
    .set(0, 4, NaN, d3)
    .set(0, 5, Infinity)
    .set(0, 6, '', st.s.totBlank)
    .set(0, 7, '')
    .set(0, 8, null, st.s.head)
    .set(0, 9, 'x', 0)
    .set(0, 9, undefined, d3) // undefined keeps the cell
    .fx(1, 0, '=SUM(A1:C1)', 1.5e-7, d3)
    .fx(1, 1, 'AVERAGE(A1:A1)', NaN, d3)
    .fx(1, 2, 'A1/0', Infinity)
    .fx(1, 3, 'A1&"<"', 'texto')
    .set(2, 0, 'tab\there & <b> "q"')
    .set(2, 1, 'ctl\u0001x\uFFFF')
    .set(2, 2, long)
    .set(2, 3, longPair)
    .set(2, 4, '\u0001', st.s.note);
  const { parsed } = await writeAndRead([sh], st);
  const cells = cellsOf(parsed['xl/worksheets/sheet1.xml']);
  const sd3 = String(d3);
  const want = {
    A1: { s: undefined, v: '1.5' },
    B1: { s: sd3, v: '0.30000000000000004' },
    C1: { v: '1e+21' },
    D1: { v: '0' },
    E1: { s: sd3, v: undefined, children: 0 },
    G1: { s: String(st.s.totBlank), v: undefined, children: 0 },
    I1: { s: String(st.s.head), children: 0 },
    J1: { t: 'inlineStr', text: 'x' },
    A2: { f: 'SUM(A1:C1)', v: '1.5e-7', s: sd3 },
    B2: { f: 'AVERAGE(A1:A1)', v: undefined },
    C2: { f: 'A1/0', v: undefined },
    D2: { f: 'A1&"<"', v: undefined },
    A3: { t: 'inlineStr', text: 'tab\there & <b> "q"' },
    B3: { text: 'ctlx' },
    E3: { s: String(st.s.note), text: undefined, children: 0 },
  };
  for (const [ref, w] of Object.entries(want)) {
    const c = cells.get(ref);
    assert.ok(c, `${ref} is written`);
    for (const [k, v] of Object.entries(w)) assert.equal(c[k], v, `${ref}.${k}`);
  }
  for (const ref of ['F1', 'H1']) assert.ok(!cells.has(ref), `${ref}: nothing written for an unstyled blank`);
  const cut = cells.get('C3').text;
  assert.equal(cut.length, 32767);
  assert.ok(cut.endsWith('a…'));
  const cutPair = cells.get('D3').text;
  assert.ok(cutPair.length <= 32767 && cutPair.endsWith('…'));
  assert.ok(!/[\uD800-\uDBFF]…$/.test(cutPair), 'a surrogate pair is not split');
});

test('texts are translated, raw texts are not', async () => {
  const T = makeTranslator('en', { 'Grupo': 'Group', 'Desmidiáceas': 'Desmids', 'Resultados': 'Results', 'Figura de prueba': 'Test figure' });
  const sh = new XSheet('Resultados');
  sh.row(0, 0, ['Grupo', raw('Desmidiáceas'), 'Desmidiáceas']);
  sh.raw(1, 0, 'Grupo');
  // Parts translated one by one, a part made of parts in turn: the head
  // of each is translated, the typed names after it are not.
  sh.set(2, 0, joined([joined(['Grupo', raw('Desmidiáceas')], ': '), 'Resultados', raw('Resultados')], ' · '));
  sh.img(3, 0, { png: solidPng(4, 4, [1, 2, 3]), w: 4, h: 4 }, 'Figura de prueba');
  const { parsed } = await writeAndRead([sh], new XStyles(), { tr: T.tr });
  const cells = cellsOf(parsed['xl/worksheets/sheet1.xml']);
  assert.deepEqual(['A1', 'B1', 'C1', 'A2'].map((r) => cells.get(r).text), ['Group', 'Desmidiáceas', 'Desmids', 'Grupo']);
  assert.equal(cells.get('A3').text, 'Group: Desmidiáceas · Results · Resultados');
  assert.equal(find(parsed['xl/workbook.xml'], 'sheet')[0].attrs.name, 'Results');
  assert.equal(find(parsed['xl/drawings/drawing1.xml'], 'cNvPr')[0].attrs.descr, 'Test figure');
});

test('sheet names: translated, cut to 31, and refused when Excel would refuse them', () => {
  const sheets = (...names) => names.map((n) => new XSheet(n));
  const T = makeTranslator('en', { 'Datos': 'Data' });
  assert.deepEqual(sheetNames(sheets('1 Datos', 'Datos', raw('Datos')), T.tr), ['1 Datos', 'Data', 'Datos']);
  const long = 'Diversidad beta y agrupamiento de sitios';
  assert.deepEqual(sheetNames(sheets(long)), [long.slice(0, 31)]);
  assert.equal(sheetNames(sheets('x'.repeat(30) + '🦐'))[0].length, 30, 'a pair that does not fit is left out whole');
  const bad = [
    [['', 'b'], /sin nombre/],
    [['\u0001'], /sin nombre/],
    [['   '], /sin nombre/],
    [['Índices', 'ÍNDICES'], /Dos hojas con el mismo nombre: «Índices» y «ÍNDICES»/],
    [['a'.repeat(31) + '1', 'a'.repeat(31) + '2'], /mismo nombre/],
    [["'citado"], /apóstrofo/],
    ...[':', '\\', '/', '?', '*', '[', ']'].map((ch) => [[`a${ch}b`], /no permitido/]),
  ];
  for (const [names, re] of bad) assert.throws(() => sheetNames(sheets(...names)), re, JSON.stringify(names));
  // After translation: two names that meet in English.
  const T2 = makeTranslator('en', { 'Índices': 'Indices', 'Indices': 'Indices' });
  assert.throws(() => sheetNames(sheets('Índices', 'indices'), T2.tr), /mismo nombre/);
});

test('styles: named formats, fragments kept once, counts equal to the children', async () => {
  const st = new XStyles();
  for (const name of Object.keys(NAMED)) assert.ok(Number.isInteger(st.named(name)), name);
  assert.throws(() => st.named('nada'));
  assert.equal(st.s.txt, 0);
  assert.equal(st.s.gen, 0, 'General with nothing else is the default format');
  const chip = (fill, color) => st.xf({ font: { b: true, sz: 10, color }, fill, align: 'center' });
  const a = chip('FFE3B505', 'FF18200F');
  const b = chip('FFE3B505', 'FF18200F');
  const c = chip('FF2E964A', 'FFFFFFFF');
  assert.equal(a, b);
  assert.notEqual(a, c);
  for (let i = 0; i < 50; i++) st.xf({ fill: 'FF2E964A', font: { color: 'FFFFFFFF', sz: 10, b: true }, align: 'center' });
  const heat = st.xf({ num: '0.00', fill: 'ffde4a42' });
  assert.equal(st.xf({ num: '0.00', fill: 'FFDE4A42' }), heat, 'colour case does not make a new format');

  const sh = new XSheet('s').set(0, 0, 1, a);
  const { parsed } = await writeAndRead([sh], st);
  const ss = parsed['xl/styles.xml'];
  assert.deepEqual(ss.children.map((n) => local(n.tag)), ['numFmts', 'fonts', 'fills', 'borders', 'cellStyleXfs', 'cellXfs', 'cellStyles']);
  for (const node of ss.children) assert.equal(Number(node.attrs.count), node.children.length, `${local(node.tag)} count`);
  const xfs = kid(ss, 'cellXfs').children;
  assert.equal(xfs.length, st.xfs.length);
  // Custom formats from 164, in order of first use; built-in ids for the others.
  assert.deepEqual(kid(ss, 'numFmts').children.map((n) => [n.attrs.numFmtId, n.attrs.formatCode]), [['164', '0.000'], ['165', '0.0000'], ['166', '0.0']]);
  assert.equal(xfs[st.s.int].attrs.numFmtId, '1');
  assert.equal(xfs[st.s.d2].attrs.numFmtId, '2');
  assert.equal(xfs[st.s.d3].attrs.numFmtId, '164');
  assert.equal(xfs[st.s.p1].attrs.numFmtId, '166');
  const fills = kid(ss, 'fills').children.map((f) => kid(f, 'patternFill'));
  assert.deepEqual(fills.slice(0, 2).map((p) => p.attrs.patternType), ['none', 'gray125']);
  // Every fragment list is free of repeats.
  for (const list of ['fonts', 'fills', 'borders']) {
    const frags = kid(ss, list).children.map((n) => JSON.stringify(n));
    assert.equal(new Set(frags).size, frags.length, `${list} repeat`);
  }
  const fonts = kid(ss, 'fonts').children;
  const fontOf = (i) => fonts[Number(xfs[i].attrs.fontId)];
  const fontInfo = (f) => ({
    b: !!kid(f, 'b'), i: !!kid(f, 'i'), sz: kid(f, 'sz').attrs.val, color: kid(f, 'color').attrs.rgb,
    name: kid(f, 'name').attrs.val, family: kid(f, 'family').attrs.val,
  });
  assert.deepEqual(fontInfo(fonts[0]), { b: false, i: false, sz: '11', color: 'FF18200F', name: 'Calibri', family: '2' });
  assert.deepEqual(fontInfo(fontOf(st.s.codeB)), { b: true, i: false, sz: '10', color: 'FF18200F', name: 'Consolas', family: '3' });
  assert.deepEqual(fontInfo(fontOf(st.s.note)), { b: false, i: true, sz: '10', color: 'FF768070', name: 'Calibri', family: '2' });
  // The header style: fill, bottom border, alignment and every apply flag.
  const head = xfs[st.s.head];
  assert.deepEqual(
    [head.attrs.applyNumberFormat, head.attrs.applyFont, head.attrs.applyFill, head.attrs.applyBorder, head.attrs.applyAlignment, head.attrs.xfId],
    ['1', '1', '1', '1', '1', '0'],
  );
  assert.deepEqual(kid(head, 'alignment').attrs, { vertical: 'bottom', wrapText: '1' });
  const headFill = kid(kid(ss, 'fills').children[Number(head.attrs.fillId)], 'patternFill');
  assert.deepEqual([headFill.attrs.patternType, kid(headFill, 'fgColor').attrs.rgb, kid(headFill, 'bgColor').attrs.indexed], ['solid', 'FFEAEEE5', '64']);
  const border = kid(ss, 'borders').children[Number(head.attrs.borderId)];
  assert.deepEqual(border.children.map((n) => [local(n.tag), n.attrs.style ?? null]), [['left', null], ['right', null], ['top', null], ['bottom', 'thin'], ['diagonal', null]]);
  assert.equal(kid(kid(border, 'bottom'), 'color').attrs.rgb, 'FFC3CAB9');
  assert.equal(kid(xfs[st.s.d3], 'alignment'), undefined, 'no alignment element without alignment options');
  assert.equal(xfs[st.s.d3].attrs.applyAlignment, undefined);
  const cellStyle = kid(kid(ss, 'cellStyles'), 'cellStyle');
  assert.deepEqual(cellStyle.attrs, { name: 'Normal', xfId: '0', builtinId: '0' });
});

test('a workbook without custom number formats has no numFmts element', () => {
  const st = new XStyles();
  st.xfs.length = 1; // only the default format in use
  st.customFmts.list.length = 0;
  assert.ok(!st.xml().includes('numFmts'));
});

test('worksheet: element order, selection, frozen panes, sorted rows and cells', async () => {
  const mk = (name, freeze) => {
    const sh = new XSheet(name);
    // Inserted out of order: string order would give 1, 10, 2.
    sh.set(9, 0, 'r10').set(1, 10, 'K2').set(1, 2, 'C2').set(0, 0, 'A1').set(1, 0, 'A2');
    sh.widths[10] = 14;
    sh.widths[2] = 9.140625;
    if (freeze) sh.setFreeze(...freeze);
    return sh;
  };
  const { parsed } = await writeAndRead([mk('uno', [1, 0]), mk('dos', [0, 2]), mk('tres', [8, 1]), mk('cuatro', null)]);
  const panes = [];
  for (let n = 1; n <= 4; n++) {
    const ws = parsed[`xl/worksheets/sheet${n}.xml`];
    const order = ws.children.map((c) => local(c.tag));
    assert.deepEqual(order, ['sheetPr', 'sheetViews', 'sheetFormatPr', 'cols', 'sheetData', 'pageMargins', 'pageSetup']);
    // The scale is the sheet's own (print.test.js), not Excel's fitting.
    assert.equal(kid(kid(ws, 'sheetPr'), 'pageSetUpPr').attrs.fitToPage, '0');
    const view = kid(kid(ws, 'sheetViews'), 'sheetView');
    assert.equal(view.attrs.tabSelected, n === 1 ? '1' : undefined, `sheet ${n} selection`);
    assert.equal(view.attrs.showGridLines, '0');
    const pane = kid(view, 'pane');
    panes.push(pane ? pane.attrs : null);
    const rows = kids(kid(ws, 'sheetData'), 'row');
    assert.deepEqual(rows.map((r) => r.attrs.r), ['1', '2', '10']);
    assert.deepEqual(rows[1].children.map((c) => c.attrs.r), ['A2', 'C2', 'K2']);
    assert.deepEqual(kid(ws, 'cols').children.map((c) => c.attrs), [
      { min: '3', max: '3', width: '9.140625', customWidth: '1' },
      { min: '11', max: '11', width: '14', customWidth: '1' },
    ]);
    // Columns A to K: 10 × 64 + 7 × 14 = 738 pt
    // (print.test.js), wider than an upright A4 page's 523 pt within its
    // margins: lying down, at full size, ten rows on one page.
    assert.deepEqual(kid(ws, 'pageSetup').attrs, { paperSize: '9', orientation: 'landscape', scale: '100' });
    assert.deepEqual(kid(ws, 'pageMargins').attrs, { left: '0.5', right: '0.5', top: '0.6', bottom: '0.6', header: '0.3', footer: '0.3' });
  }
  assert.deepEqual(panes, [
    { ySplit: '1', topLeftCell: 'A2', activePane: 'bottomLeft', state: 'frozen' },
    { xSplit: '2', topLeftCell: 'C1', activePane: 'topRight', state: 'frozen' },
    { xSplit: '1', ySplit: '8', topLeftCell: 'B9', activePane: 'bottomRight', state: 'frozen' },
    null,
  ]);
});

test('without pictures: the seven package parts and the worksheets, no relationships of sheets', async () => {
  const sh = new XSheet('solo').set(0, 0, 1);
  const { zip, parsed } = await writeAndRead([sh, new XSheet('otra')]);
  assert.deepEqual(zip.entries.map((e) => e.name), [
    '[Content_Types].xml', '_rels/.rels', 'docProps/core.xml', 'docProps/app.xml', 'xl/workbook.xml',
    'xl/_rels/workbook.xml.rels', 'xl/styles.xml', 'xl/worksheets/sheet1.xml', 'xl/worksheets/sheet2.xml',
  ]);
  assert.equal(find(parsed['xl/worksheets/sheet1.xml'], 'drawing').length, 0);
  const ct = parsed['[Content_Types].xml'];
  assert.deepEqual(kids(ct, 'Default').map((d) => [d.attrs.Extension, d.attrs.ContentType]), [
    ['rels', 'application/vnd.openxmlformats-package.relationships+xml'], ['xml', 'application/xml'], ['png', 'image/png'],
  ]);
  assert.deepEqual(kids(ct, 'Override').map((o) => o.attrs.PartName), [
    '/xl/workbook.xml', '/xl/styles.xml', '/docProps/core.xml', '/docProps/app.xml', '/xl/worksheets/sheet1.xml', '/xl/worksheets/sheet2.xml',
  ]);
});

test('pictures: numbered over the workbook, stored, anchored with their size in EMU', async () => {
  const png = (w, h, c) => ({ png: solidPng(w * 2, h * 2, c), w, h });
  const s1 = new XSheet('uno');
  s1.img(5, 10, png(100, 50, [200, 0, 0]), 'Primera & <figura>');
  s1.img(5, 12, png(30, 20, [0, 200, 0]), 'Segunda');
  const s2 = new XSheet('dos').set(0, 0, 'sin figuras');
  const s3 = new XSheet('tres');
  s3.img(0, 0, png(64.5, 33, [0, 0, 200]), 'Tercera');
  const { zip, parsed } = await writeAndRead([s1, s2, s3]);
  assert.deepEqual(zip.entries.map((e) => e.name), [
    '[Content_Types].xml', '_rels/.rels', 'docProps/core.xml', 'docProps/app.xml', 'xl/workbook.xml',
    'xl/_rels/workbook.xml.rels', 'xl/styles.xml',
    'xl/media/image1.png', 'xl/media/image2.png', 'xl/drawings/drawing1.xml', 'xl/drawings/_rels/drawing1.xml.rels',
    'xl/worksheets/_rels/sheet1.xml.rels', 'xl/worksheets/sheet1.xml',
    'xl/worksheets/sheet2.xml',
    'xl/media/image3.png', 'xl/drawings/drawing2.xml', 'xl/drawings/_rels/drawing2.xml.rels',
    'xl/worksheets/_rels/sheet3.xml.rels', 'xl/worksheets/sheet3.xml',
  ]);
  for (const i of [1, 2, 3]) {
    const e = zip.byName.get(`xl/media/image${i}.png`);
    assert.equal(e.method, 0, 'pictures are stored');
    assert.deepEqual(e.data, [s1.images[0].png, s1.images[1].png, s3.images[0].png][i - 1]);
  }
  assert.deepEqual(kids(parsed['[Content_Types].xml'], 'Override').map((o) => [o.attrs.PartName, o.attrs.ContentType.split('.').pop()]).slice(4), [
    ['/xl/drawings/drawing1.xml', 'drawing+xml'], ['/xl/worksheets/sheet1.xml', 'worksheet+xml'],
    ['/xl/worksheets/sheet2.xml', 'worksheet+xml'],
    ['/xl/drawings/drawing2.xml', 'drawing+xml'], ['/xl/worksheets/sheet3.xml', 'worksheet+xml'],
  ]);
  const rel = (name) => kids(parsed[name], 'Relationship').map((r) => [r.attrs.Id, r.attrs.Type.split('/').pop(), r.attrs.Target]);
  assert.deepEqual(rel('xl/worksheets/_rels/sheet1.xml.rels'), [['rId1', 'drawing', '../drawings/drawing1.xml']]);
  assert.deepEqual(rel('xl/worksheets/_rels/sheet3.xml.rels'), [['rId1', 'drawing', '../drawings/drawing2.xml']]);
  assert.deepEqual(rel('xl/drawings/_rels/drawing1.xml.rels'), [['rId1', 'image', '../media/image1.png'], ['rId2', 'image', '../media/image2.png']]);
  assert.deepEqual(rel('xl/drawings/_rels/drawing2.xml.rels'), [['rId1', 'image', '../media/image3.png']]);
  const ws1 = parsed['xl/worksheets/sheet1.xml'];
  assert.equal(local(ws1.children.at(-1).tag), 'drawing');
  assert.equal(ws1.children.at(-1).attrs['{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id'], 'rId1');
  assert.equal(find(parsed['xl/worksheets/sheet2.xml'], 'drawing').length, 0);

  const anchors = kids(parsed['xl/drawings/drawing1.xml'], 'oneCellAnchor');
  const info = anchors.map((a) => {
    const from = kid(a, 'from');
    const pic = kid(a, 'pic');
    const nv = kid(kid(pic, 'nvPicPr'), 'cNvPr');
    const blip = kid(kid(pic, 'blipFill'), 'blip');
    const xfrm = kid(kid(pic, 'spPr'), 'xfrm');
    return {
      from: from.children.map((n) => `${local(n.tag)}=${n.text}`).join(' '),
      ext: [kid(a, 'ext').attrs.cx, kid(a, 'ext').attrs.cy],
      shape: [kid(xfrm, 'ext').attrs.cx, kid(xfrm, 'ext').attrs.cy, kid(xfrm, 'off').attrs.x, kid(xfrm, 'off').attrs.y],
      nv: [nv.attrs.id, nv.attrs.name, nv.attrs.descr],
      embed: blip.attrs['{http://schemas.openxmlformats.org/officeDocument/2006/relationships}embed'],
      lock: kid(kid(kid(pic, 'nvPicPr'), 'cNvPicPr'), 'picLocks').attrs.noChangeAspect,
      geom: kid(kid(pic, 'spPr'), 'prstGeom').attrs.prst,
      tail: local(a.children.at(-1).tag),
    };
  });
  assert.deepEqual(info, [
    {
      from: 'col=10 colOff=0 row=5 rowOff=0', ext: ['952500', '476250'], shape: ['952500', '476250', '0', '0'],
      nv: ['2', 'Figura 1', 'Primera & <figura>'], embed: 'rId1', lock: '1', geom: 'rect', tail: 'clientData',
    },
    {
      from: 'col=12 colOff=0 row=5 rowOff=0', ext: ['285750', '190500'], shape: ['285750', '190500', '0', '0'],
      nv: ['3', 'Figura 2', 'Segunda'], embed: 'rId2', lock: '1', geom: 'rect', tail: 'clientData',
    },
  ]);
  const third = kid(kids(parsed['xl/drawings/drawing2.xml'], 'oneCellAnchor')[0], 'ext').attrs;
  assert.deepEqual([third.cx, third.cy], [String(Math.round(64.5 * 9525)), '314325']);
});

test('package parts: relationships, workbook, properties', async () => {
  const when = new Date(Date.UTC(2026, 9, 13, 9, 41, 7, 654));
  const { parsed, blob, xml } = await writeAndRead(
    [new XSheet('1 Datos'), new XSheet('2 Diversidad alfa & "más"')],
    new XStyles(),
    { title: 'Aquor Zooplancton · resultados', date: when },
  );
  assert.equal(blob.type, XLSX_MIME);
  for (const [name, body] of Object.entries(xml)) {
    assert.ok(body.startsWith('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<'), `${name} declaration`);
  }
  const rels = (name) => kids(parsed[name], 'Relationship').map((r) => [r.attrs.Id, r.attrs.Type, r.attrs.Target]);
  const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';
  assert.deepEqual(rels('_rels/.rels'), [
    ['rId1', R + 'officeDocument', 'xl/workbook.xml'],
    ['rId2', 'http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties', 'docProps/core.xml'],
    ['rId3', R + 'extended-properties', 'docProps/app.xml'],
  ]);
  assert.deepEqual(rels('xl/_rels/workbook.xml.rels'), [
    ['rId1', R + 'worksheet', 'worksheets/sheet1.xml'],
    ['rId2', R + 'worksheet', 'worksheets/sheet2.xml'],
    ['rId3', R + 'styles', 'styles.xml'],
  ]);
  const wb = parsed['xl/workbook.xml'];
  assert.equal(wb.tag, '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}workbook');
  assert.deepEqual(kid(kid(wb, 'bookViews'), 'workbookView').attrs, {
    xWindow: '0', yWindow: '0', windowWidth: '28800', windowHeight: '15000', activeTab: '0',
  });
  assert.deepEqual(find(wb, 'sheet').map((s) => [s.attrs.name, s.attrs.sheetId, s.attrs[`{${R.slice(0, -1)}}id`]]), [
    ['1 Datos', '1', 'rId1'], ['2 Diversidad alfa & "más"', '2', 'rId2'],
  ]);
  assert.deepEqual(kid(wb, 'calcPr').attrs, { calcId: '191029', fullCalcOnLoad: '1' });
  const core = parsed['docProps/core.xml'];
  const XSI = '{http://www.w3.org/2001/XMLSchema-instance}type';
  assert.equal(kid(core, 'title').text, 'Aquor Zooplancton · resultados');
  assert.equal(kid(core, 'creator').text, 'Aquor Zooplancton');
  for (const n of ['created', 'modified']) {
    assert.equal(kid(core, n).text, '2026-10-13T09:41:07Z');
    assert.equal(kid(core, n).attrs[XSI], 'dcterms:W3CDTF');
  }
  assert.equal(kid(parsed['docProps/app.xml'], 'Application').text, 'Aquor');
});

test('the ZIP container, field by field', async () => {
  const when = new Date(2031, 11, 31, 23, 59, 58); // local time
  const big = 'fila;'.repeat(5000);
  const files = [
    { name: '[Content_Types].xml', data: big },
    { name: 'ñandú/año.txt', data: 'x' }, // too short to gain from compression
    { name: 'empty.bin', data: new Uint8Array(0) },
    { name: 'pic.png', data: new Uint8Array(3000), stored: true },
    { name: 'pieces.xml', data: ['<a>', 'b'.repeat(2 << 20), 'ñ'.repeat(300000), '🦐'.repeat(100000), '</a>'] },
  ];
  const bytes = await zipFiles(files, { date: when });
  const zip = readZip(bytes);
  assert.deepEqual([zip.end.disk, zip.end.cdDisk, zip.end.onDisk, zip.end.total, zip.end.commentLen], [0, 0, 5, 5, 0]);
  const dos = { time: 23 * 2048 + 59 * 32 + 29, date: (2031 - 1980) * 512 + 12 * 32 + 31 };
  assert.deepEqual(dosDateTime(when), dos);
  const expect = [
    [Buffer.from(big), 8],
    [Buffer.from('x'), 0],
    [Buffer.alloc(0), 0],
    [Buffer.alloc(3000), 0],
    [Buffer.from('<a>' + 'b'.repeat(2 << 20) + 'ñ'.repeat(300000) + '🦐'.repeat(100000) + '</a>'), 8],
  ];
  let offset = 0;
  zip.entries.forEach((e, i) => {
    const [data, method] = expect[i];
    assert.equal(e.name, files[i].name);
    assert.equal(e.local.name, files[i].name);
    assert.deepEqual(Buffer.from(e.data), data, `${e.name} data`);
    assert.equal(e.crc, zlib.crc32(data), `${e.name} CRC-32`);
    assert.equal(e.method, method, `${e.name} method`);
    if (method === 8) assert.ok(e.csize < e.usize);
    assert.equal(e.usize, data.length);
    assert.deepEqual(
      [e.madeBy, e.needed, e.flags, e.time, e.date, e.extraLen, e.commentLen, e.diskStart, e.internal, e.external],
      [20, 20, 0x0800, dos.time, dos.date, 0, 0, 0, 0, 0],
    );
    const l = e.local;
    assert.deepEqual(
      [l.needed, l.flags, l.method, l.time, l.date, l.crc, l.csize, l.usize, l.extraLen],
      [20, 0x0800, e.method, dos.time, dos.date, e.crc, e.csize, e.usize, 0],
      `${e.name}: the local header agrees with the central one and has no data descriptor`,
    );
    assert.equal(e.offset, offset, 'entries follow each other with nothing between');
    offset = e.nextLocal;
  });
  assert.equal(zip.end.cdOffset, offset);
});

test('compression only when strictly shorter, and none without a compressor', async () => {
  const data = 'abcabcabcabc'.repeat(100);
  const cases = [
    ['fails', async () => null, 0],
    ['equal', async (b) => b.slice(), 0],
    ['longer', async (b) => new Uint8Array(b.length + 1), 0],
    ['shorter', async (b) => new Uint8Array(zlib.deflateRawSync(b)), 8],
  ];
  for (const [what, deflate, method] of cases) {
    const zip = readZip(await zipFiles([{ name: 'a.xml', data }], { deflate }));
    assert.equal(zip.entries[0].method, method, what);
    assert.equal(Buffer.from(zip.entries[0].data).toString(), data, what);
  }
  // A workbook written without any compressor is still a valid archive.
  const sh = new XSheet('s').set(0, 0, 'hola');
  const blob = await workbookBlob([sh], new XStyles(), 't', { deflate: async () => null });
  const zip = readZip(await bytesOf(blob));
  assert.ok(zip.entries.every((e) => e.method === 0));
  assert.match(text(zip.byName.get('xl/worksheets/sheet1.xml')), /hola/);
});

test('a picture without PNG bytes and a workbook without sheets are refused', () => {
  const sh = new XSheet('s');
  sh.images.push({ row: 0, col: 0, png: null, w: 10, h: 10, descr: '' });
  assert.throws(() => workbookFiles([sh], new XStyles(), 't'), /Figura sin imagen en la hoja «s»/);
  assert.throws(() => workbookFiles([], new XStyles(), 't'), /no tiene hojas/);
});

test('figure frame sizes, raster budget and ramp labels', () => {
  const cases = [
    [{ title: 'T', subtitle: 'S' }, 640, 250, { header: 62, w: 684, h: 334 }],
    [{ title: 'T' }, 640, 250, { header: 44, w: 684, h: 316 }],
    [{}, 640, 250, { header: 22, w: 684, h: 294 }],
    [{ title: 'T', subtitle: 'S', ramp: [[0, '#fff'], [1, '#000']], note: 'n' }, 520.4, 300.2, { header: 62, w: 565, h: 461 }],
    // A narrow map: the frame widens to hold the legend and its word
    // (72 + 240 + 12 + word + 22), measured or estimated at 0.62 em a letter.
    [{ ramp: [[0, '#fff'], [1, '#000']], wordW: 100 }, 200, 200, { header: 22, w: 446, h: 294 }],
    [{ ramp: [[0, '#fff'], [1, '#000']] }, 200, 200, { header: 22, w: 411, h: 294 }],
    [{ subtitle: 'S' }, 100, 100, { header: 22, w: 144, h: 144 }],
  ];
  for (const [opts, cw, ch, want] of cases) {
    const L = frameLayout(cw, ch, opts);
    assert.deepEqual({ header: L.header, w: L.w, h: L.h }, want, JSON.stringify(opts));
  }
  assert.deepEqual(rasterSize(684, 334), { scale: 2, width: 1368, height: 668 });
  // A heat map of about 160 sites: 2× would pass the area budget.
  const big = rasterSize(5700, 5900);
  assert.ok(big.scale < 2 && big.width * big.height <= MAX_AREA && big.width <= MAX_SIDE && big.height <= MAX_SIDE);
  assert.ok((big.width + 1) * (big.height + 1) > MAX_AREA * 0.999, 'the largest scale that fits is used');
  const tall = rasterSize(700, 12000);
  assert.equal(tall.height, MAX_SIDE);
  assert.ok(Math.abs(tall.scale - MAX_SIDE / 12000) < 1e-12);
  assert.deepEqual(rampTicks('es-AR').map((t) => t.text), ['0', '0,25', '0,5', '0,75', '1']);
  assert.deepEqual(rampTicks('en-US').map((t) => t.text), ['0', '0.25', '0.5', '0.75', '1']);
});

test('the frame of a picture: translated title, subtitle and note, ramp legend, embedded fonts', () => {
  const T = makeTranslator('en', {
    'Jaccard entre sitios': 'Jaccard between sites', 'Similitud': 'Similarity', 'Nota al pie': 'Footnote', 'Subtítulo': 'Subtitle',
  });
  const fontCss = fontFaceCss([{ family: 'Public Sans', weight: '600', style: 'normal', unicodeRange: 'U+0000-00FF', base64: 'AAEC' }]);
  const chart = '<svg xmlns="http://www.w3.org/2000/svg" x="22" y="62" width="400" height="300"><rect width="400" height="300" fill="#abcdef"/></svg>';
  const stops = [[0, [253, 241, 239]], [0.5, [222, 74, 66]], [1, [112, 18, 18]]];
  const f = frameSvg(chart, 400, 300, { title: 'Jaccard entre sitios', subtitle: 'Subtítulo', note: 'Nota al pie', ramp: stops, tr: T.tr, locale: 'en-US', fontCss });
  assert.deepEqual([f.w, f.h], [444, 62 + 300 + 50 + 26 + 22]);
  const tree = parseXml({ f: f.svg }).f;
  assert.ok(!tree.error, tree.error);
  assert.deepEqual([tree.attrs.width, tree.attrs.height, tree.attrs.viewBox], ['444', '460', '0 0 444 460']);
  const texts = find(tree, 'text').map((t) => [t.text, t.attrs.x, t.attrs.y, t.attrs['font-size'], t.attrs.fill]);
  assert.deepEqual(texts, [
    ['Jaccard between sites', '22', '32', '17', '#18200f'],
    ['Subtitle', '22', '51', '12.5', '#465040'],
    ['0', '72', String(62 + 300 + 14 + 24), '11', '#768070'],
    ['0.25', '132', '400', '11', '#768070'],
    ['0.5', '192', '400', '11', '#768070'],
    ['0.75', '252', '400', '11', '#768070'],
    ['1', '312', '400', '11', '#768070'],
    ['Similarity', '324', String(376 + 9), '11.5', '#465040'],
    ['Footnote', '22', String(460 - 18), '11.5', '#768070'],
  ]);
  assert.equal(find(tree, 'text')[0].attrs['font-weight'], '600');
  const bar = find(tree, 'rect').find((r) => r.attrs.width === '240');
  assert.deepEqual([bar.attrs.x, bar.attrs.y, bar.attrs.height, bar.attrs.rx, bar.attrs.stroke], ['72', '376', '10', '2', '#c3cab9']);
  const grad = find(tree, 'linearGradient')[0];
  assert.equal(bar.attrs.fill, `url(#${grad.attrs.id})`);
  assert.deepEqual(grad.children.map((s) => [s.attrs.offset, s.attrs['stop-color']]), [
    ['0', 'rgb(253,241,239)'], ['0.5', 'rgb(222,74,66)'], ['1', 'rgb(112,18,18)'],
  ]);
  const style = find(tree, 'style')[0].text;
  assert.match(style, /@font-face\{font-family:"Public Sans";font-style:normal;font-weight:600;src:url\(data:font\/woff2;base64,AAEC\) format\("woff2"\);unicode-range:U\+0000-00FF;\}/);
  // The background first, the chart above it at its place.
  const kinds = tree.children.map((c) => local(c.tag));
  assert.ok(kinds.indexOf('rect') < kinds.indexOf('svg'));
  assert.equal(find(tree, 'svg')[1].attrs.y, '62');
  // No title: the chart starts 22 px down and nothing but the chart is written.
  const bare = parseXml({ f: frameSvg(chart, 400, 300, {}).svg }).f;
  assert.equal(find(bare, 'text').length, 0);
  assert.equal(find(bare, 'style').length, 0);
});

test('the font faces a picture embeds: its families, its weights (400 always), the ranges its characters fall in', () => {
  assert.deepEqual(unicodeRanges('U+0000-00FF, U+0131, U+0152-0153, U+02??'), [[0, 0xff], [0x131, 0x131], [0x152, 0x153], [0x200, 0x2ff]]);
  const LATIN = 'U+0000-00FF, U+0131, U+2000-206F';
  const EXT = 'U+0100-02BA, U+1E00-1E9F';
  const face = (family, weight, unicodeRange) => ({ family, weight, style: 'normal', unicodeRange, base64: 'AA' });
  const faces = [
    face('Public Sans', '400', EXT), face('Public Sans', '400', LATIN), face('Public Sans', '600', LATIN), face('Public Sans', '700', LATIN),
    face('IBM Plex Mono', '400', LATIN),
  ];
  const pick = (markup) => facesFor(faces, markup).map((f) => `${f.family} ${f.weight}${f.unicodeRange === EXT ? ' ext' : ''}`);
  const cases = [
    // Text without a weight is 400; the family is named in the markup.
    ['<text style="font-family:&quot;Public Sans&quot;">Río</text>', ['Public Sans 400']],
    ['<text font-family="\'Public Sans\',Arial" font-weight="600">Título – 2</text>', ['Public Sans 400', 'Public Sans 600']],
    ['<g style="font-family:Public Sans;font-weight:bold"><text>Łódź</text></g>', ['Public Sans 400 ext', 'Public Sans 400', 'Public Sans 700']],
    ['<text style="font-family:IBM Plex Mono;font-weight:500">P1</text>', ['IBM Plex Mono 400']],
    ['<text>sin familia</text>', []],
  ];
  for (const [markup, want] of cases) assert.deepEqual(pick(markup), want, markup);
});

test('pictures drawn together: same size and no ids, within the canvas budget; the grid; one sheet with each face once', () => {
  const fig = (w, h, svg = '<svg></svg>') => ({ w, h, svg });
  const figs = [
    fig(344, 274), fig(604, 384), fig(344, 274), fig(344, 274, '<svg><linearGradient id="ramp"/></svg>'), fig(344, 274), fig(9000, 100),
  ];
  assert.deepEqual(pictureGroups(figs), [[0, 2, 4], [1], [3], [5]]);
  // At most `max` a group, and no more than the area budget at scale 2.
  const many = Array.from({ length: 7 }, () => fig(344, 274));
  assert.deepEqual(pictureGroups(many, 3), [[0, 1, 2], [3, 4, 5], [6]]);
  const big = Array.from({ length: 3 }, () => fig(2000, 2000));
  assert.deepEqual(pictureGroups(big), [[0, 1], [2]], '4 × 2000² × 2 = 32 Mpx is the budget');
  assert.ok(2 * 4 * 2000 * 2000 <= MAX_AREA && 3 * 4 * 2000 * 2000 > MAX_AREA);

  // Near-square sheets, each side within MAX_SIDE at scale 2.
  assert.deepEqual(sheetGrid(16, 344, 274), { cols: 4, rows: 4 });
  assert.deepEqual(sheetGrid(1, 344, 274), { cols: 1, rows: 1 });
  assert.deepEqual(sheetGrid(32, 344, 274), { cols: 6, rows: 6 });
  const tall = sheetGrid(20, 100, 1000);
  assert.ok(tall.rows * 2000 <= MAX_SIDE && tall.cols * tall.rows >= 20, JSON.stringify(tall));

  const css = (faces) => `<defs><style>${faces.join('')}</style></defs>`;
  const A = '@font-face{font-family:"Public Sans";font-weight:400;src:url(data:font/woff2;base64,AA)}';
  const B = '@font-face{font-family:"Public Sans";font-weight:600;src:url(data:font/woff2;base64,BB)}';
  const one = (t, faces) => `<svg xmlns="http://www.w3.org/2000/svg" width="10" height="8" viewBox="0 0 10 8">${css(faces)}<text>${t}</text></svg>`;
  const sheet = sheetSvg([one('a', [A, B]), one('b', [A]), one('c', [B, A])], 10, 8);
  assert.deepEqual([sheet.cols, sheet.rows], [2, 2]);
  assert.match(sheet.svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="20" height="16" viewBox="0 0 20 16"><defs><style>/);
  assert.equal(sheet.svg.split('@font-face').length - 1, 2, 'each face once');
  const placed = [...sheet.svg.matchAll(/<svg x="(\d+)" y="(\d+)" xmlns[^>]*><text>(\w)<\/text><\/svg>/g)].map((m) => [m[3], +m[1], +m[2]]);
  assert.deepEqual(placed, [['a', 0, 0], ['b', 10, 0], ['c', 0, 8]]);
});

