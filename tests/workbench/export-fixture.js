// A small workbook that uses every named style, a frozen pane, widths,
// formulas with cached values, accented texts, "&", "<", tabs and two
// pictures, for the independent readers. The values and totals below are
// worked by hand.
import { XSheet } from '../../workbench/workbook/sheet.js';
import { XStyles } from '../../workbench/workbook/styles.js';
import { solidPng } from './xlsx-helpers.js';

export const SHEET1 = '1 Datos de campo';
export const SHEET2_LONG = 'Una hoja con un nombre bastante largo';
export const SHEET2 = 'Una hoja con un nombre bastante'; // its first 31 characters

export const TAXA = [
  ['P-01', 'Desmidiáceas', 12, 3],
  ['P-02', 'Cyclops & Co.', 0, 7],
  ['P-03', 'Daphnia <pulex>', 25, 1],
  ['P-04', 'Ñandú\tcolumna', 4, 4],
];
// Row totals 15, 7, 26, 8; means 7.5, 3.5, 13, 4; column totals 41 and 15,
// grand total 56; pooled mean of P1 41 / 4 = 10.25; sheet 2: 56 · 2 = 112.

export const PICTURES = [
  { row: 15, col: 0, w: 100, h: 60, rgb: [198, 40, 40], descr: 'Figura roja: BMWP\' por sitio' },
  { row: 15, col: 3, w: 80, h: 50, rgb: [42, 120, 214], descr: 'Figura azul & <otra>' },
];

export function fixtureWorkbook() {
  const st = new XStyles();
  const S = st.s;
  const a = new XSheet(SHEET1);
  a.setWidths(0, [12, 26, 10, 10, 10, 10, 3]);
  a.setFreeze(4, 2);
  a.set(0, 0, 'Datos de campo · Río Paraná', S.title);
  a.set(1, 0, 'Muestreo de otoño & primavera <2026>', S.sub);
  a.set(2, 0, 'Nota:\tvalores en individuos por litro', S.note);
  a.row(3, 0, ['Sitio', 'Taxón'], S.head);
  a.row(3, 2, ['P1', 'P2'], S.headC);
  a.row(3, 4, ['Total', 'Media'], S.headR);
  TAXA.forEach(([code, name, p1, p2], i) => {
    const r = 4 + i;
    a.raw(r, 0, code, S.codeB);
    a.raw(r, 1, name, S.sp);
    a.row(r, 2, [p1, p2], S.int);
    a.fx(r, 4, `SUM(C${r + 1}:D${r + 1})`, p1 + p2, S.int);
    a.fx(r, 5, `AVERAGE(C${r + 1}:D${r + 1})`, (p1 + p2) / 2, S.d2);
  });
  a.set(8, 0, 'Total', S.totL);
  a.set(8, 1, '', S.totBlank);
  a.fx(8, 2, 'SUM(C5:C8)', 41, S.totI);
  a.fx(8, 3, 'SUM(D5:D8)', 15, S.totI);
  a.fx(8, 4, 'SUM(E5:E8)', 56, S.totI);
  a.set(8, 5, '—', S.totNA);
  a.set(9, 0, 'Conjunto', S.poolL);
  a.set(9, 1, 'todos los sitios', S.txt2);
  a.fx(9, 2, 'C9/4', 10.25, S.poolG);
  a.set(9, 3, 0.123456, S.pool3);
  a.set(11, 0, 'Índices', S.h2);
  a.row(12, 0, ['Shannon', 1.23456, 0.98765, 0.123456, 45.678, 2.345], [S.colB, S.d3, S.d3B, S.d4, S.p1, S.d2B]);
  a.row(13, 0, ['Sin dato', 'NA', 7, 3.14159, 41.6, 'fin'], [S.txt, S.na, S.gen, S.d2, S.int, S.note]);
  for (const p of PICTURES) {
    a.img(p.row, p.col, { png: solidPng(2 * p.w, 2 * p.h, p.rgb), w: p.w, h: p.h }, p.descr);
  }

  const b = new XSheet(SHEET2_LONG);
  b.set(0, 0, 'Índice de prueba', S.h2);
  b.fx(1, 0, `'${SHEET1}'!E9*2`, 112, S.int);
  b.set(1, 1, 'el doble del total', S.note);
  return { sheets: [a, b], styles: st };
}

// A workbook whose one formula carries a wrong cached value: shows whether
// a reader recomputes or shows what was stored.
export function staleWorkbook() {
  const st = new XStyles();
  const sh = new XSheet('Control');
  sh.set(0, 0, 2).set(1, 0, 3).fx(2, 0, 'A1*A2', 999);
  return { sheets: [sh], styles: st };
}
