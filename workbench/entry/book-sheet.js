// The data table as the workbook's first sheet: the leading columns, one
// column per site of the sheet, the row totals, richness and abundance per
// site as formulas with their values, and the panes frozen at the first
// taxon and the first site.
import { FIRST, finish } from '../workbook/book.js';
import { joined, raw } from '../workbook/sheet.js';
import { colName, cref } from '../workbook/xml.js';
import { countOf } from '../frame/state.js';
import { siteVar } from '../frame/sitevars.js';
import { attrsOf, viewPlural, sheetSites, sheetRows, totalsSteps } from './table.js';
import { FAM_VIA } from './famauto.js';
import { storedFactors, levelOf } from './factors.js';

export const SHEET_NAME = '1 Tabla de datos';

const text = (v) => (v === undefined || v === null ? '' : String(v).trim());

// Where a row's family comes from: "falta", "escrita", or the proposal with
// its reason (the note of a corrected spelling, else the source's text).
export function familyOrigin(sp) {
  if (text(sp.familia) === '') return 'falta';
  const m = sp.famAuto;
  if (!m || typeof m !== 'object') return 'escrita';
  const why = m.via === 'corregido' && text(m.nota) ? text(m.nota) : FAM_VIA[m.via] || text(m.nota);
  return `propuesta de Aquor: ${why}`;
}

// The sheet. opts: { state, G, D, view, unit, famAuto (whether the rows'
// family origin gets its column), lang }.
export const dataSheet = (book, opts) => finish(dataSheetSteps(book, opts));

// The same as steps (see buildSheets): a pause may come after each taxon's
// row.
export function* dataSheetSteps(book, { state, G, D, view, unit, famAuto = false, lang = 'es' }) {
  const S = book.S;
  const nShort = (unit.nShort || 'Abundancia').toLowerCase();
  const sh = book.sheet(
    SHEET_NAME,
    `Tabla de ${viewPlural(G, D, view)} por sitio`,
    `Una celda vacía cuenta como cero. Los totales y las filas de riqueza y ${nShort} son fórmulas.`,
  );
  const attrs = attrsOf(G, D, view);
  const left = !!G.attrsLeft && attrs.length > 0;
  const nameCol = { head: text(state.corner) || G.taxLabel || 'Taxón', style: S.sp, width: 30, raw: true, value: (sp) => sp.name };
  const attrCols = attrs.map((a) => ({
    head: a.label, style: left ? S.txt : S.txt2, width: 18, raw: true, value: (sp) => sp[a.key],
  }));
  const lead = left ? [...attrCols, nameCol] : [nameCol, ...attrCols];
  if (famAuto) lead.push({ head: 'Origen de la familia', style: S.txt2, width: 30, raw: false, value: familyOrigin });

  const sites = sheetSites(state, D, view);
  const rows = sheetRows(state, D, view);
  const t = yield* totalsSteps(state, { G, D, view, lang });
  const c0 = lead.length;
  const cTot = c0 + sites.length;
  const head = FIRST;
  // The rows of site levels under the site codes, as they are pasted.
  const factors = storedFactors(state);
  const r0 = head + 1 + factors.length;

  lead.forEach((c, j) => {
    sh.set(head, j, c.head, S.head);
    sh.widths[j] = c.width;
  });
  sites.forEach((s, j) => {
    sh.raw(head, c0 + j, text(s.code), S.headR);
    sh.widths[c0 + j] = 12;
  });
  sh.set(head, cTot, 'Total', S.headR);
  sh.widths[cTot] = 10;
  factors.forEach((f, i) => {
    const r = head + 1 + i;
    sh.set(r, 0, joined(['Grupo', raw(f.nombre || f.k)], ': '), S.colB);
    for (let j = 1; j < c0; j++) sh.set(r, j, '', S.txt2);
    sites.forEach((s, j) => sh.raw(r, c0 + j, levelOf(s, f.k), S.txt2));
  });

  const siteRange = (r) => `${cref(r, c0)}:${cref(r, cTot - 1)}`;
  for (let i = 0; i < rows.length; i++) {
    const sp = rows[i];
    const r = r0 + i;
    lead.forEach((c, j) => {
      const v = text(c.value(sp));
      if (c.raw) sh.raw(r, j, v, c.style);
      else sh.set(r, j, v, c.style);
    });
    let sum = 0;
    sites.forEach((s, j) => {
      const v = countOf(sp, s.id);
      sum += v;
      sh.set(r, c0 + j, v, S.gen);
    });
    if (sites.length) sh.fx(r, cTot, `SUM(${siteRange(r)})`, sum, S.colB);
    else sh.set(r, cTot, 0, S.colB);
    yield;
  }

  // Richness and abundance per site, then the whole table's.
  const rS = r0 + rows.length;
  const rN = rS + 1;
  sh.set(rS, 0, siteVar('S', unit).label, S.totL);
  sh.set(rN, 0, siteVar('N', unit).label, S.totL);
  for (let j = 1; j < c0; j++) {
    sh.set(rS, j, '', S.totBlank);
    sh.set(rN, j, '', S.totBlank);
  }
  sites.forEach((s, j) => {
    const tot = t.sites[j];
    const col = c0 + j;
    if (rows.length === 0 || tot.S === null) {
      sh.set(rS, col, 'NA', S.totNA);
      sh.set(rN, col, 'NA', S.totNA);
      return;
    }
    const range = `${colName(col)}${r0 + 1}:${colName(col)}${rS}`;
    sh.fx(rS, col, `COUNTIF(${range},">0")`, tot.S, S.totI);
    sh.fx(rN, col, `SUM(${range})`, tot.N, S.totI);
  });
  sh.set(rS, cTot, t.total.S, S.totI);
  sh.set(rN, cTot, t.total.N, S.totI);

  sh.set(rN + 3, 0, 'En la columna Total, la riqueza y la abundancia cuentan sólo los sitios que entran en el análisis.', S.note);
  sh.setFreeze(r0, 1);
  return sh;
}
