// The constrained ordination in the workbook ("Restringida y Mantel"): the
// settings (method, similarity, variables, permutations and seed), every
// table of the tab and the triplot, the Venn diagram and the distance-decay
// plot of what the tab shows.
import { FIRST, PLAIN_W } from '../workbook/book.js';
import { resultTables, METHOD_NAMES, NOTE_TESTS, NOTE_VIF, NOTE_SELECTION, NOTE_VARPART, MANTEL_NOTES, varpartRows, decayData } from './view.js';
import { triplotSvg } from '../charts/triplot.js';
import { decaySvg, vennSvg } from '../charts/decay.js';

export const SHEET_NAME = 'Restringida y Mantel';
const SIM_NAMES = { bc: 'Bray-Curtis', jac: 'Jaccard', mh: 'Morisita-Horn' };

// opts: { res (the job's result) or why (the reason there is none), input
// (the analysis input), settings, vars (the chosen variables' labels),
// triplot (its drawing data), fmt }.
export function restrictedSheet(book, { res, why, input, settings, vars, triplot, fmt }) {
  const S = book.S;
  const sh = book.sheet(SHEET_NAME, 'Ordenación restringida y prueba de Mantel', 'RDA de la tabla transformada por Hellinger, CCA o db-RDA sobre las variables ambientales elegidas.');
  sh.widths[0] = 44;
  for (let c = 1; c < 40; c++) sh.widths[c] = PLAIN_W;
  let r = FIRST;
  if (!res) {
    sh.set(r, 0, why || 'Sin resultados.', S.sub);
    return sh;
  }
  const settingRows = [
    ['Método', METHOD_NAMES[res.method]],
    ['Similitud (db-RDA y Mantel)', SIM_NAMES[settings.index] || String(settings.index)],
    ['Variables', vars.join(', ')],
    ['Permutaciones', res.count],
    ['Semilla', res.seed],
    ['Sitios en el análisis', input.n],
    ['Sitios fuera (sin valor o sin taxones)', input.missing + input.empty],
  ];
  sh.set(r++, 0, 'Ajustes', S.h2);
  for (const [k, v] of settingRows) {
    sh.set(r, 0, k, S.txt2);
    if (typeof v === 'number') sh.set(r++, 1, v, S.int);
    else sh.raw(r++, 1, v, S.txt);
  }
  r++;
  const notes = { 'Pruebas por permutación': NOTE_TESTS, 'Factores de inflación de la varianza': NOTE_VIF, 'Selección hacia adelante': NOTE_SELECTION, 'Partición de la variación': NOTE_VARPART, 'Prueba de Mantel': res.mantel ? MANTEL_NOTES[res.mantel.against] : '' };
  for (const b of resultTables(res, input)) {
    sh.set(r++, 0, b.title, S.h2);
    b.head.forEach((h, j) => sh.set(r, j, h, j ? S.headR : S.head));
    r++;
    for (const row of b.rows) {
      row.forEach((c, j) => {
        if (c === null) return;
        if (Array.isArray(c)) {
          if (Number.isFinite(c[0])) sh.set(r, j, c[0], c[1] === 0 ? S.int : c[1] === 3 ? S.d3 : S.d4);
        } else if (typeof c === 'object') sh.raw(r, j, c.raw, S.txt);
        else sh.set(r, j, c, j ? S.txt : S.txt2);
      });
      r++;
    }
    const note = Object.entries(notes).find(([k]) => b.title.startsWith(k));
    if (note) sh.set(r++, 0, note[1], S.note);
    r++;
  }
  // The pictures beside the tables, from the top as the other sheets have them.
  const col = 7;
  let at = FIRST;
  const tri = book.chart(720, () => triplotSvg(720, triplot, fmt), { title: triplot.label });
  at += book.img(sh, at, col, tri, triplot.label) + 1;
  if (res.varpart) {
    const rows = varpartRows(res.varpart);
    const d = { sets: res.varpart.sets.map((s, i) => `X${i + 1}: ${s.join(', ')}`), fractions: rows.map((x, k) => ({ key: 'abcdefgh'[k], value: x.value })), label: 'Partición de la variación' };
    at += book.img(sh, at, col, book.chart(480, () => vennSvg(480, d, fmt), { title: d.label }), d.label) + 1;
  }
  if (res.mantel) {
    const d = decayData(res.mantel, SIM_NAMES[res.mantel.index], fmt);
    book.img(sh, at, col, book.chart(640, () => decaySvg(640, d, fmt), { title: d.label }), d.label);
  }
  return sh;
}
