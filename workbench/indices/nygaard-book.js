// The phytoplankton workbook's sheet "6 Cocientes de Nygaard": the
// quotients per site with the composite's class, what was left out, the
// formulas and reference ranges, the classes of the chosen scale, the group
// of every taxon with the classification looked up online, and the stacked
// bars and the composite's bars from column R. Pure: the book
// (workbook/book.js) draws the pictures; the model comes from the page
// (nyBookInput) or from a test.
import { PLAIN_W } from '../workbook/book.js';
import { joined, raw } from '../workbook/sheet.js';
import { CLASS_COL, bioBarsSvg } from '../charts/bars.js';
import { taxParts, taxKey, taxEntry, GBIF_BASE } from '../taxa/taxon.js';
import {
  NY_GROUPS, NY_Q, NY_LABEL, NY_CITA, NY_SCALES, nyScale, nyGroup, nyClass, nyRange, nyNoteParts, nyLeftOut, nyMark,
  NY_PARTIAL_NOTE, NY_ONLINE_TIP, nyNeedGroups,
} from './nygaard.js';
import { nyStackSvg } from './nystack.js';
import { NY_RANGES_LINE } from './nygaard-view.js';
import { taxSource } from './nyonline.js';

export const NY_SHEET = '6 Cocientes de Nygaard';
const TITLE = 'Cocientes de Nygaard · fitoplancton';
const NOTE =
  'Calculados con el número de taxones de cada grupo presente en el sitio (no con la abundancia). «s/c»: no se calcula porque el denominador es cero.';
const WIDTHS = [12, 22, 10, 13, 13, 12, 12, 12, 11, 8, 12, 12, 12, 13, 12, 14, 3];
const PIC_COL = 17;
const LAST_COL = 40;
const CHART_W = 640;
// The columns of the results: site, name, S, the seven groups, the five
// quotients, the composite's reading.
const Q_COL = 3 + NY_GROUPS.length;
const READ_COL = Q_COL + NY_Q.length;

const argbOf = (hex) => 'FF' + hex.replace('#', '').toUpperCase();
const darkInk = new Set(['amarillo', 'celeste']);

// The line of the fifth row: the scale and its classes' ranges.
export const scaleLine = (scale) => `Escala del cociente compuesto: ${scale.label} (${scale.classes.map((c) => `${c.name} ${c.range}`).join('; ')}).`;

// What the sheet is built from, read from the page.
export function nyBookInput(ctx) {
  const t = ctx.rows();
  return {
    sites: t.rows.map((r) => r.s),
    results: t.rows.map((r) => r.ny),
    species: ctx.views.viewSpecies(),
    taxref: ctx.state.taxref,
    scale: nyScale(ctx.state.fito),
    dec: ctx.F.decimal,
    fmt: ctx.fmt,
    source: taxSource(new URL(GBIF_BASE).host),
  };
}

// The classification looked up for a taxon's name, as column G writes it,
// or undefined when nothing was looked up.
function classified(taxref, name) {
  const parts = taxParts(name);
  if (!parts) return undefined;
  const e = taxEntry(taxref, taxKey(parts.consulta));
  if (!e) return undefined;
  const text = ['reino', 'division', 'clase', 'orden', 'familia']
    .map((k) => (typeof e[k] === 'string' ? e[k].trim() : ''))
    .filter(Boolean)
    .join(' · ');
  return joined([raw('GBIF:'), text ? raw(text) : 'sin clasificación', ...(e.match === 'genero' ? ['(por el género)'] : [])], ' ');
}

// The group of every taxon from row r: as loaded, as read, and what the
// classification consulted says; then the class names that decide none.
function taxonGroups(sh, S, { species, taxref, source }, r) {
  r++;
  sh.set(r++, 0, 'Grupo asignado a cada taxón', S.h2);
  for (let c = 0; c <= 7; c++) sh.set(r, c, '', S.head);
  sh.set(r, 0, 'Taxón', S.head);
  sh.set(r, 2, 'Grupo cargado', S.head);
  sh.set(r, 4, 'Grupo de Nygaard', S.head);
  sh.set(r++, 6, 'Clasificación consultada', S.head);
  for (const sp of species) {
    const name = String(sp.name ?? '').trim();
    if (name === '') continue;
    const g = nyGroup(sp.grupo);
    sh.raw(r, 0, name, S.sp);
    if (g !== null) sh.raw(r, 2, String(sp.grupo).trim(), S.txt);
    if (g === null) sh.set(r, 4, 'sin grupo', S.note);
    else if (g === '?') sh.set(r, 4, 'no reconocido', S.note);
    else sh.set(r, 4, NY_LABEL[g], S.txt);
    sh.set(r++, 6, classified(taxref, name), S.txt2);
  }
  sh.set(r++, 0,
    `La columna «Clasificación consultada» viene de ${source}. El grupo es una propuesta a partir de esa clasificación: lo que vale es lo que diga la columna Grupo de la tabla.`,
    S.note);
  // Class names that decide no group: what they mean and where to find it.
  for (const need of nyNeedGroups(species)) {
    if (!need.undecided) continue;
    sh.set(r++, 0, joined([raw(`«${need.text}» (${need.names.length})`), need.undecided.why, NY_ONLINE_TIP], ' · '), S.note);
  }
}

// m: { sites, results (nygaardSite per site), species (the taxa of the
// view), taxref, scale, dec, fmt(v, d), source (the classification's
// source label) }.
export function nygaardSheet(book, { sites, results, species, taxref, scale = NY_SCALES[0], dec = ',', fmt, source }) {
  const S = book.S;
  const st = book.styles;
  const sh = book.sheet(NY_SHEET, TITLE, NOTE);
  sh.setWidths(0, WIDTHS);
  for (let c = PIC_COL; c < LAST_COL; c++) sh.widths[c] = PLAIN_W;
  sh.set(4, 0, scaleLine(scale), S.note);
  const chip = (cls) =>
    st.xf({ font: { b: true, sz: 10, color: darkInk.has(cls.col) ? 'FF18200F' : 'FFFFFFFF' }, fill: argbOf(CLASS_COL[cls.col]), align: 'center' });
  // A partial quotient keeps its number; its format shows the mark.
  const partial = (n) => st.xf({ num: `0.000" ${nyMark(n)}"` });
  const headNW = st.xf({ font: { b: true }, fill: 'FFEAEEE5', border: 'bottom', v: 'bottom' });

  // ---- results
  let r = 6;
  sh.set(r++, 0, 'Resultados por sitio', S.h2);
  sh.row(r, 0, ['Sitio', 'Nombre'], S.head);
  sh.row(r, 2, ['Taxones (S)', ...NY_GROUPS.map((g) => g.label), ...NY_Q.map((q) => q.name)], S.headR);
  sh.set(r++, READ_COL, 'Lectura del compuesto', S.head);
  sh.setFreeze(r, 1);
  let anyPartial = false;
  sites.forEach((s, i) => {
    const res = results[i];
    sh.raw(r, 0, s.code ?? '', S.codeB);
    sh.raw(r, 1, s.name ?? '', S.txt);
    sh.set(r, 2, res.S, S.int);
    NY_GROUPS.forEach((g, j) => sh.set(r, 3 + j, res.cnt[g.key], S.int));
    NY_Q.forEach((Q, j) => {
      const q = res.q[Q.key];
      if (q.v === null) {
        sh.set(r, Q_COL + j, 's/c', S.note);
        return;
      }
      const n = nyLeftOut(res, Q.key);
      if (n) anyPartial = true;
      sh.set(r, Q_COL + j, q.v, n ? partial(n) : S.d3);
    });
    const cls = nyClass(scale, res.q.comp.v);
    if (cls) {
      const n = nyLeftOut(res, 'comp');
      sh.set(r, READ_COL, n ? joined([cls.name, raw(nyMark(n))], ' ') : cls.name, chip(cls));
    }
    r++;
  });

  // ---- what was left out
  r++;
  sh.set(r++, 0, 'Taxones sin grupo, grupos no reconocidos y cocientes sin calcular', S.h2);
  let told = 0;
  sites.forEach((s, i) => {
    const p = nyNoteParts(results[i]);
    const parts = [];
    if (p.sinGrupo) parts.push(`sin grupo: ${p.sinGrupo}`);
    if (p.dudosos) parts.push(`grupo no reconocido: ${p.dudosos}`);
    if (p.sinCalc) parts.push(p.sinCalc);
    if (!parts.length) return;
    sh.raw(r, 0, s.code || s.name || '', S.codeB);
    sh.set(r++, 1, joined(parts, ' · '), S.txt);
    told++;
  });
  if (told === 0) sh.set(r++, 0, 'Todos los taxones tienen grupo reconocido y todos los cocientes se calcularon.', S.note);
  if (anyPartial) sh.set(r++, 0, NY_PARTIAL_NOTE, S.note);

  // ---- formulas and ranges
  r++;
  sh.set(r++, 0, 'Fórmulas y rangos de referencia', S.h2);
  for (let c = 0; c <= 11; c++) sh.set(r, c, '', headNW);
  sh.set(r, 0, 'Cociente', headNW);
  sh.set(r, 2, 'Fórmula (número de taxones)', headNW);
  sh.set(r, 10, 'Oligotrófico', headNW);
  sh.set(r++, 11, 'Eutrófico', headNW);
  for (const Q of NY_Q) {
    sh.set(r, 0, Q.name, S.colB);
    sh.set(r, 2, Q.formula, S.txt);
    sh.set(r, 10, Q.oli ? nyRange(Q.oli, dec) : 'escala elegida', S.txt);
    sh.set(r++, 11, Q.eu ? nyRange(Q.eu, dec) : 'escala elegida', S.txt);
  }
  sh.set(r++, 0, NY_RANGES_LINE, S.note);

  // ---- classes of the chosen scale
  r++;
  sh.set(r++, 0, `Clases del cociente compuesto · ${scale.label}`, S.h2);
  sh.row(r++, 0, ['Clase', 'Rango', 'Significado'], S.head);
  for (const c of scale.classes) {
    sh.set(r, 0, c.name, chip(c));
    sh.raw(r, 1, c.range, S.txt);
    sh.set(r++, 2, c.meaning, S.txt);
  }
  const cite = (text) => (text === NY_CITA ? sh.raw(r++, 0, text, S.note) : sh.set(r++, 0, text, S.note));
  cite(scale.cita);
  if (scale.key !== 'nygaard') cite(NY_CITA);

  // ---- the group of every taxon
  taxonGroups(sh, S, { species, taxref, source }, r);

  // ---- charts from the seventh row, column R
  if (sites.length > 0) {
    const stack = book.chart(CHART_W, () => nyStackSvg(CHART_W, sites, results, fmt), {
      title: 'Taxones por grupo de Nygaard',
      subtitle: NY_GROUPS.map((g) => g.label).join(' · ') + ' · sin grupo (gris claro), de abajo hacia arriba',
    });
    const tall = book.img(sh, 6, PIC_COL, stack, 'Taxones por grupo de Nygaard');
    const lines = scale.lines.map((v) => ({ value: v, label: fmt(v, 0) }));
    const comp = book.chart(
      CHART_W,
      () => bioBarsSvg(CHART_W, sites, results.map((x) => x.q.comp.v), scale.classes, 'Cociente compuesto', lines, 2, null, fmt,
        results.map((x) => nyMark(nyLeftOut(x, 'comp')))),
      { title: 'Cociente compuesto de Nygaard', subtitle: `Color según la escala ${scale.label} · «—»: sin desmidiáceas` },
    );
    book.img(sh, 6 + tall + 2, PIC_COL, comp, 'Cociente compuesto de Nygaard');
  }
  return sh;
}
