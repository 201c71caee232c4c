// How a sheet prints: on A4, upright when it fits the width of an upright
// page at full size and lying down otherwise, at the scale that fits its
// width, its header row repeated on every page, and a page break before
// every picture that would not end on the page where it starts. Every page
// break is written (none left to the spreadsheet program, whose own would
// fall where it measures rows), each page a little shorter than the paper's,
// so that a picture is never cut across two pages in Excel or LibreOffice.
// Pure: from the sheet's cells, widths, pictures and frozen panes.

// Points of an A4 page and of the margins the worksheet part writes
// (inches: left and right 0.5, top and bottom 0.6).
const A4 = { w: 595.28, h: 841.89 };
const MARGIN_X = 72;
const MARGIN_Y = 86.4;
// Points per pixel (96 px to the inch) and the rows' height.
const PT = 0.75;
export const ROW_PX = 20;
// The share of a page a run of rows takes at most: room for rows that a
// spreadsheet program makes taller (wrapped headers) and its own rounding.
export const PAGE_USE = 0.88;
// Excel's smallest and largest print scale.
const MIN_SCALE = 10;
const MAX_SCALE = 100;

// The rows repeated at the top of each page: the sheet's own choice
// (printTitles [first, last], or null for none), else the row above the
// frozen panes (a table's header row).
export function titleRows(sheet) {
  if (sheet.printTitles !== undefined) return sheet.printTitles;
  const fz = sheet.freeze;
  return fz && fz[0] > 0 ? [fz[0] - 1, fz[0] - 1] : null;
}

// A column's printed width in points, the wider of two programs' readings:
// Excel's (its pixels, 7 to a character of Calibri 11) and LibreOffice's
// where it lacks Calibri and its stand-ins and measures with a wider face
// (7 pt to a character, and 64 pt for a column of the default width).
// A picture that ends within EDGE_PT of a column's edge counts as reaching
// into the next column (the programs round positions differently).
const EDGE_PT = 2;

export function colPt(sheet, c) {
  const w = sheet.widths[c];
  const excel = sheet.colPx(c) * PT;
  return Math.max(excel, w === undefined || w === null ? 64 : 7 * Number(w));
}

// The sheet's extent: its width in points (the right edge of its last
// column with a cell or under a picture, pictures keeping their size in
// pixels) and the first row below everything.
export function sheetExtent(sheet) {
  const x = [0];
  const colX = (c) => {
    while (x.length <= c) x.push(x[x.length - 1] + colPt(sheet, x.length - 1));
    return x[c];
  };
  let width = 0;
  let rows = 0;
  for (const [r, row] of sheet.rowsInOrder()) {
    if (row.n === 0) continue;
    rows = Math.max(rows, r + 1);
    width = Math.max(width, colX(row.col[row.n - 1] + 1));
  }
  // A picture takes the whole of the column its right edge falls in: a
  // program lays pages out by whole columns.
  for (const im of sheet.images) {
    const right = colX(im.col) + im.w * PT;
    let c = im.col + 1;
    while (colX(c) < right + EDGE_PT) c++;
    width = Math.max(width, colX(c));
    rows = Math.max(rows, im.row + Math.ceil(im.h / ROW_PX));
  }
  return { width, rows };
}

// { orientation, scale (percent), breaks (the rows that start a page,
// ascending), titles ([first, last] or null) }.
export function printSetup(sheet) {
  const ext = sheetExtent(sheet);
  const titles = titleRows(sheet);
  const titleH = titles ? (titles[1] - titles[0] + 1) * ROW_PX : 0;
  const upright = ext.width <= A4.w - MARGIN_X;
  const pageW = (upright ? A4.w : A4.h) - MARGIN_X;
  const pageH = (upright ? A4.h : A4.w) - MARGIN_Y;
  const tallest = sheet.images.reduce((m, im) => Math.max(m, im.h), 0);
  let s = ext.width > 0 ? Math.min(1, pageW / ext.width) : 1;
  // The tallest picture, under the repeated rows, on one page.
  if (tallest > 0) s = Math.min(s, (PAGE_USE * pageH) / ((tallest + titleH + ROW_PX) * PT));
  const scale = Math.max(MIN_SCALE, Math.min(MAX_SCALE, Math.floor(100 * s + 1e-9)));
  // A page's height in the sheet's pixels at that scale.
  const page = (PAGE_USE * pageH) / PT / (scale / 100);
  const pics = sheet.images.map((im) => ({ from: im.row, to: im.row + Math.ceil(im.h / ROW_PX) }));
  const breaks = [];
  // Rows that fit on the page starting at row `at` (the repeated rows take
  // their room on every page after the first).
  const fits = (at) => Math.max(1, Math.floor((page - (at > 0 && titles && at > titles[1] ? titleH : 0)) / ROW_PX));
  let start = 0;
  while (start < ext.rows) {
    let end = start + fits(start);
    // Pictures that start on the page and would not end on it go to the
    // next page whole, the page ending where the first of them starts
    // (which may leave others crossing it: again). One that starts the page
    // and is taller than a page keeps it, with what starts beside it.
    let grown = false;
    for (;;) {
      const crossing = pics.filter((p) => p.from >= start && p.from < end && p.to > end);
      if (crossing.length === 0) break;
      const first = Math.min(...crossing.map((p) => p.from));
      if (first > start && !grown) end = first;
      else {
        end = Math.max(...crossing.map((p) => p.to));
        grown = true;
      }
    }
    if (end >= ext.rows) break;
    breaks.push(end);
    start = end;
  }
  return { orientation: upright ? 'portrait' : 'landscape', scale, breaks, titles };
}

// The worksheet's print elements after the margins: pageSetup and the row
// breaks (each break's id is the first row of its page).
export function printXml(setup) {
  const brk = setup.breaks.map((r) => `<brk id="${r}" max="16383" man="1"/>`).join('');
  return (
    `<pageSetup paperSize="9" orientation="${setup.orientation}" scale="${setup.scale}"/>` +
    (setup.breaks.length ? `<rowBreaks count="${setup.breaks.length}" manualBreakCount="${setup.breaks.length}">${brk}</rowBreaks>` : '')
  );
}
