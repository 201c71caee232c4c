// The workbook's sheet "Grupos de sitios": the similarity, the factors, the
// seed and the count of the permutations, then each test's table with its
// note, as the tab shows them.
import { FIRST } from '../workbook/book.js';
import { raw, joined } from '../workbook/sheet.js';
import { NOTES } from './data.js';

export const SHEET_NAME = 'Grupos de sitios';

// Writes table t from row r; gives the row after it.
function writeTable(sh, r, t, { S, styles }) {
  const looks = new Map();
  const numStyle = (d, bold) => {
    const k = `${d}${bold ? 'b' : ''}`;
    if (!looks.has(k)) looks.set(k, styles.xf({ num: d > 0 ? '0.' + '0'.repeat(d) : '0', font: bold ? { b: true } : undefined }));
    return looks.get(k);
  };
  t.head.forEach((h, j) => sh.set(r, j, h, j ? S.headR : S.head));
  r++;
  for (const row of t.rows) {
    row.cells.forEach((c, j) => {
      if (typeof c === 'string') sh.set(r, j, c, row.mark ? S.colB : S.txt);
      else if (c.raw !== undefined) sh.raw(r, j, c.raw, row.mark ? S.colB : S.txt);
      else if (c.v === null) sh.set(r, j, '', S.txt);
      else sh.set(r, j, c.v, numStyle(c.d, row.mark));
    });
    r++;
  }
  return r;
}

// The sheet. run: { plan, out, tables } of the tests, or { message } when
// they cannot be made.
export function groupsSheet(book, run) {
  const S = book.S;
  const sh = book.sheet(SHEET_NAME, 'Grupos de sitios · pruebas de diferencias entre grupos', null);
  sh.widths[0] = 30;
  for (let c = 1; c < 8; c++) sh.widths[c] = 16;
  let r = FIRST;
  if (run.message) {
    sh.set(r, 0, run.message, S.sub);
    return sh;
  }
  const { plan, out, tables } = run;
  const ctxLine = joined([
    joined(['Similitud', raw(plan.sim.name)], ': '),
    joined(['Factor', raw(plan.f.name)], ': '),
    ...(plan.f2 ? [joined(['Segundo factor', raw(plan.f2.name)], ': ')] : []),
  ]);
  sh.set(r++, 0, ctxLine, S.txt2);
  sh.set(r, 0, 'Permutaciones', S.colB);
  sh.set(r++, 1, out.count, S.int);
  sh.set(r, 0, 'Semilla', S.colB);
  sh.set(r++, 1, out.seed, S.int);
  sh.set(r, 0, 'Sitios en las pruebas', S.colB);
  sh.set(r++, 1, plan.gs.sites.length, S.int);
  sh.set(r, 0, 'Sitios sin nivel (fuera de las pruebas)', S.colB);
  sh.set(r++, 1, plan.gs.left, S.int);
  sh.set(r++, 0, NOTES.perms, S.note);
  const block = (title, t, note, extra) => {
    r++;
    sh.set(r++, 0, title, S.h2);
    if (extra) sh.set(r++, 0, extra, S.txt2);
    r = writeTable(sh, r, t, book);
    sh.set(r++, 0, note, S.note);
  };
  block('PERMANOVA', tables.permanova, NOTES.permanova);
  if (out.pairwise.length > 1) block('PERMANOVA por pares', tables.pairwise, NOTES.pairwise);
  const d = out.betadisper;
  r++;
  sh.set(r++, 0, 'PERMDISP · dispersión dentro de los grupos', S.h2);
  sh.set(r, 0, 'F', S.colB);
  sh.set(r++, 1, Number.isFinite(d.F) ? d.F : '', S.d4);
  sh.set(r, 0, 'p', S.colB);
  sh.set(r++, 1, d.p ?? '', S.d4);
  r = writeTable(sh, r, tables.permdisp, book);
  sh.set(r++, 0, NOTES.permdisp, S.note);
  r++;
  sh.set(r++, 0, 'ANOSIM', S.h2);
  if (out.anosim.error) sh.set(r++, 0, 'ANOSIM necesita algún nivel con dos sitios o más.', S.txt2);
  else {
    sh.set(r, 0, 'R', S.colB);
    sh.set(r++, 1, out.anosim.R, S.d4);
    sh.set(r, 0, 'p', S.colB);
    sh.set(r++, 1, out.anosim.p ?? '', S.d4);
  }
  sh.set(r++, 0, NOTES.anosim, S.note);
  r++;
  sh.set(r++, 0, 'SIMPER · aporte de cada taxón a la disimilitud', S.h2);
  sh.set(r++, 0, NOTES.simper, S.note);
  sh.set(r++, 0, NOTES.simperCaution, S.note);
  out.simper.forEach((p, i) => {
    r++;
    sh.set(r, 0, joined([raw(`${plan.gs.levels[p.a]} – ${plan.gs.levels[p.b]}`), 'disimilitud media'], ' · '), S.colB);
    sh.set(r++, 1, p.overall, S.d4);
    r = writeTable(sh, r, tables['simper' + i], book);
  });
  block('IndVal · taxones indicadores', tables.indval, NOTES.indval);
  return sh;
}
