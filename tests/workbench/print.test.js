// How sheets print: orientation, scale, the repeated header row and the
// page breaks that keep every picture on one page. Page sizes worked by
// hand: an upright A4 page holds 595.28 − 72 = 523.28 pt across and
// 841.89 − 86.4 = 755.49 pt down within the margins; lying down 769.89 pt
// across and 508.88 pt down; 0.88 of the height is used, 0.75 pt a pixel,
// 20 px a row. A column counts as the wider of Excel's width (its pixels)
// and LibreOffice's with a wide stand-in face: 7 pt a character, 64 pt for
// a column of the default width; a picture reaches 2 pt further.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { XSheet } from '../../workbench/workbook/sheet.js';
import { printSetup, printXml, sheetExtent } from '../../workbench/workbook/print.js';
import { workbookXml } from '../../workbench/workbook/parts.js';

// A sheet with cells in columns 0..cols-1 on rows 0..rows-1 (one per row,
// the last column on the first row), widths in character units, pictures
// [row, col, w, h] and frozen panes.
function sheet({ rows = 1, cols = 1, widths = {}, pics = [], freeze = null }) {
  const sh = new XSheet('s');
  for (let r = 0; r < rows; r++) sh.set(r, 0, r);
  sh.set(0, cols - 1, 'x');
  Object.assign(sh.widths, widths);
  for (const [row, col, w, h] of pics) sh.img(row, col, { png: null, w, h });
  if (freeze) sh.setFreeze(...freeze);
  return sh;
}

test('upright where the sheet fits an upright page, lying down and scaled to the width where not', () => {
  const cases = [
    // 3 columns of 64 pt: 192 pt. An upright page holds
    // floor(0.88 × 755.49 / 0.75 / 20) = 44 rows.
    ['narrow, 100 rows', { rows: 100, cols: 3 }, { orientation: 'portrait', scale: 100, breaks: [44, 88] }],
    // 20 columns 20 characters wide: 140 pt each (Excel's 140 px are
    // 105 pt), 2800 pt: 769.89 / 2800 = 27.5 %.
    ['wide', { rows: 5, cols: 20, widths: Object.fromEntries(Array.from({ length: 20 }, (_, c) => [c, 20])) },
      { orientation: 'landscape', scale: 27, breaks: [] }],
    // 12 columns of 64 pt = 768 pt: lying down, at full size (769.89 pt
    // across), 508.88 × 0.88 / 0.75 = 597 px = 29 rows a page.
    ['just too wide for upright', { rows: 60, cols: 12 }, { orientation: 'landscape', scale: 100, breaks: [29, 58] }],
    // A picture 2000 px tall on a narrow sheet: 0.88 × 755.49 / ((2000 + 20) × 0.75) = 43.9 %.
    ['a tall picture', { rows: 2, cols: 2, pics: [[0, 0, 300, 2000]] }, { orientation: 'portrait', scale: 43, breaks: [] }],
  ];
  for (const [what, spec, want] of cases) {
    const got = printSetup(sheet(spec));
    assert.deepEqual({ orientation: got.orientation, scale: got.scale, breaks: got.breaks }, want, what);
  }
});

test('a picture that would not end on its page starts the next one; the header row is repeated', () => {
  // Upright, 44 rows a page. A picture of 400 px (20 rows) at row 30 would
  // end at row 50: the page breaks before it, the next page runs from row 30
  // to 74.
  assert.deepEqual(printSetup(sheet({ rows: 100, cols: 3, pics: [[30, 0, 200, 400]] })).breaks, [30, 74]);
  // Beside it on the same row, a taller one (30 rows, to 60): both go.
  assert.deepEqual(printSetup(sheet({ rows: 100, cols: 3, pics: [[30, 0, 100, 400], [30, 1, 100, 600]] })).breaks, [30, 74]);
  // One that fits where it is needs no break there.
  assert.deepEqual(printSetup(sheet({ rows: 100, cols: 3, pics: [[10, 0, 200, 400]] })).breaks, [44, 88]);
  // Frozen below row 6: that row (index 5) is repeated, and takes its room on
  // every page after the first: 43 rows there.
  const fz = printSetup(sheet({ rows: 100, cols: 3, freeze: [6, 1] }));
  assert.deepEqual(fz.titles, [5, 5]);
  assert.deepEqual(fz.breaks, [44, 87]);
  // No page holds a picture across a break, on any layout of pictures.
  for (let seed = 1; seed <= 50; seed++) {
    let x = seed;
    const rnd = (n) => {
      x = (x * 1103515245 + 12345) % 2147483648;
      return x % n;
    };
    const pics = Array.from({ length: 6 }, () => [rnd(200), rnd(4), 100, 20 * (1 + rnd(40))]);
    const setup = printSetup(sheet({ rows: 250, cols: 4, pics }));
    const starts = [0, ...setup.breaks];
    for (const [row, , , h] of pics) {
      const end = row + h / 20;
      const page = starts.filter((s) => s <= row).length - 1;
      const next = starts[page + 1] ?? Infinity;
      assert.ok(end <= next || starts[page] === row, `seed ${seed}: picture ${row}..${end} crosses ${next}`);
    }
  }
});

test('the print parts: the extent, pageSetup and breaks, the print titles in the workbook', () => {
  const sh = sheet({ rows: 3, cols: 2, pics: [[1, 3, 100, 50]] });
  // Columns 0..2 are 64 pt, the picture from column 3 is 100 px = 75 pt
  // wide: it ends in column 4, which prints whole (up to 320 pt); it covers
  // rows 1 to 3.
  assert.deepEqual(sheetExtent(sh), { width: 320, rows: 4 });
  assert.equal(printXml({ orientation: 'portrait', scale: 80, breaks: [] }), '<pageSetup paperSize="9" orientation="portrait" scale="80"/>');
  assert.equal(
    printXml({ orientation: 'landscape', scale: 55, breaks: [30, 61] }),
    '<pageSetup paperSize="9" orientation="landscape" scale="55"/><rowBreaks count="2" manualBreakCount="2"><brk id="30" max="16383" man="1"/><brk id="61" max="16383" man="1"/></rowBreaks>',
  );
  const wb = workbookXml(['1 Tabla de datos', "Don't"], [[5, 5], [0, 1]]);
  assert.match(wb, /<definedNames><definedName name="_xlnm.Print_Titles" localSheetId="0">'1 Tabla de datos'!\$6:\$6<\/definedName><definedName name="_xlnm.Print_Titles" localSheetId="1">'Don''t'!\$1:\$2<\/definedName><\/definedNames><calcPr/);
  assert.doesNotMatch(workbookXml(['a'], [null]), /definedNames/);
});
