// The diatom indices in the results workbook, sheet "6 Índices de
// diatomeas": the tables in use (name, kind, file, date, entries, scale),
// the results per site with their classes in class-coloured cells and the
// coverage, the profiles' class fills, the taxa without entry, the class
// tables and the formulas. Pure: the model comes from the page (the tab's
// compute) or from a test.
import { raw, joined } from '../workbook/sheet.js';
import { CLASS_COL } from '../charts/bars.js';
import { classRange, classAt, barClasses, PROFILE_CLASSES } from './tables.js';
import { bioBarsSvg } from '../charts/bars.js';
import { FORMULAS, DIAT_EMPTY, DIAT_NO_TABLES } from './view.js';

export const DIAT_SHEET = '6 Índices de diatomeas';
const TITLE = 'Índices de diatomeas por sitio';
const NOTE = 'Promedios ponderados y perfiles calculados con las tablas de indicadores en uso. Cobertura: parte de la abundancia del sitio cuyos taxones tienen entrada en la tabla.';
const DARK_INK = new Set(['amarillo', 'celeste']);

const loadDate = (iso, locale) => {
  const d = new Date(iso);
  return iso && Number.isFinite(d.getTime()) ? d.toLocaleDateString(locale) : '';
};

const CHART_W = 640;

// One table's bars: the values per site, the class colours, the class
// limits as lines.
export function chartOf(t, res, fmt) {
  return {
    values: res.map((r) => r.value),
    classes: t.clases.length ? barClasses(t.clases) : null,
    lines: t.clases.map((k) => ({ value: k.lim, label: fmt(k.lim, Number.isInteger(k.lim) ? 0 : 1) })),
  };
}

// Sheet 6. m: { sites, tables, res (per table, per site), label(j), fmt, dec, locale }.
export function diatSheet(book, { sites, tables, res, label, fmt, dec = ',', locale = 'es-AR' }) {
  const S = book.S;
  const st = book.styles;
  const sh = book.sheet(DIAT_SHEET, TITLE, NOTE);
  sh.setWidths(0, [14, 22, ...new Array(Math.max(7, 3 * tables.length)).fill(15)]);
  const chip = (c) =>
    st.xf({ font: { b: true, sz: 10, color: DARK_INK.has(c.col) ? 'FF18200F' : 'FFFFFFFF' }, fill: 'FF' + CLASS_COL[c.col].slice(1).toUpperCase(), align: 'center' });
  const num = (v) => (typeof v === 'number' ? String(v).replace('.', dec) : '');

  // ---- the tables in use
  let r = 5;
  sh.set(r++, 0, 'Tablas en uso', S.h2);
  if (tables.length === 0) sh.set(r++, 0, DIAT_NO_TABLES, S.note);
  else {
    sh.row(r, 0, ['Índice', 'Tipo', 'Archivo', 'Fecha', 'Entradas', 'Escala'], S.head);
    sh.row(r++, 6, ['Clases'], S.head);
    for (const t of tables) {
      sh.raw(r, 0, t.nombre, S.codeB);
      sh.set(r, 1, t.tipo === 'perfil' ? 'perfiles de 7 clases' : 'promedio ponderado', S.txt);
      if (t.guardada) sh.set(r, 2, joined([raw(t.archivo), '(tabla IBD guardada)'], ' '), S.txt);
      else sh.set(r, 2, t.archivo === 'tabla pegada' ? t.archivo : raw(t.archivo), S.txt);
      sh.raw(r, 3, loadDate(t.cargada, locale), S.txt);
      sh.set(r, 4, t.filas.length, S.int);
      sh.raw(r, 5, `${num(t.escala.a)} × valor + ${num(t.escala.b)}`.replace('+ -', '− '), S.txt);
      sh.raw(r, 6, t.clases.map((k) => `${num(k.lim)} ${k.nombre}`).join('; '), S.txt2);
      r++;
    }
  }

  // ---- results
  r++;
  sh.set(r++, 0, 'Resultados por sitio', S.h2);
  sh.row(r, 0, ['Sitio', 'Nombre'], S.head);
  tables.forEach((t, k) => {
    sh.raw(r, 2 + 3 * k, t.nombre, S.headR);
    sh.set(r, 3 + 3 * k, joined(['Clase', raw(t.nombre)], ' '), S.head);
    sh.set(r, 4 + 3 * k, 'Cobertura (%)', S.headR);
  });
  r++;
  if (sites.length === 0) sh.set(r++, 0, DIAT_EMPTY, S.note);
  sites.forEach((s, i) => {
    sh.raw(r, 0, s.code ?? '', S.codeB);
    sh.raw(r, 1, s.name ?? '', S.txt);
    tables.forEach((t, k) => {
      const x = res[k][i];
      if (x.value !== null) sh.set(r, 2 + 3 * k, x.value, S.d2);
      if (x.cls) sh.raw(r, 3 + 3 * k, x.cls.nombre, chip(x.cls));
      if (x.cover !== null) sh.set(r, 4 + 3 * k, 100 * x.cover, S.p1);
    });
    r++;
  });

  // ---- the profiles' class fills
  tables.forEach((t, k) => {
    if (t.tipo !== 'perfil' || sites.length === 0) return;
    r++;
    sh.set(r++, 0, joined(['Perfil por sitio', raw(t.nombre)], ' · '), S.h2);
    sh.set(r, 0, 'Sitio', S.head);
    for (let i = 0; i < PROFILE_CLASSES; i++) sh.raw(r, 1 + i, `F${i + 1} (%)`, S.headR);
    r++;
    sites.forEach((s, i) => {
      const f = res[k][i].fills;
      sh.raw(r, 0, s.code ?? '', S.codeB);
      if (f) f.forEach((v, j) => sh.set(r, 1 + j, 100 * v, S.p1));
      r++;
    });
  });

  // ---- taxa without entry
  r++;
  sh.set(r++, 0, 'Taxones sin entrada (no cuentan)', S.h2);
  let noted = 0;
  sites.forEach((s, i) => {
    const parts = tables.map((t, k) => {
      const m = res[k][i].missing;
      return m.length ? joined([raw(t.nombre), raw(m.map(label).join(', '))], ': ') : null;
    }).filter(Boolean);
    if (parts.length === 0) return;
    sh.raw(r, 0, s.code || s.name, S.codeB);
    sh.set(r++, 1, joined(parts, ' · '), S.txt);
    noted++;
  });
  if (noted === 0) sh.set(r++, 0, 'Todos los taxones presentes tienen entrada en las tablas.', S.note);

  // ---- class tables
  for (const t of tables) {
    if (t.clases.length === 0) continue;
    r++;
    sh.set(r++, 0, joined(['Clases', raw(t.nombre)], ' · '), S.h2);
    sh.row(r++, 0, ['Clase', 'Rango'], S.head);
    t.clases.forEach((k, i) => {
      const c = classAt(t.clases, i);
      sh.raw(r, 0, c.nombre, chip(c));
      sh.raw(r++, 1, classRange(t.clases, i, (v) => fmt(v, Number.isInteger(v) ? 0 : 2)), S.txt);
    });
  }

  // ---- formulas
  r++;
  sh.set(r++, 0, 'Fórmulas', S.h2);
  for (const [k, v] of FORMULAS) {
    sh.set(r, 0, k, S.txt2);
    sh.set(r++, 2, v, S.txt);
  }

  // ---- one class-coloured bar chart per table, below, two rows apart
  if (sites.length > 0) {
    r += 2;
    tables.forEach((t, k) => {
      const ch = chartOf(t, res[k], fmt);
      const fig = book.chart(CHART_W, () => bioBarsSvg(CHART_W, sites, ch.values, ch.classes, t.nombre, ch.lines, 2, null, fmt), {
        title: t.nombre, subtitle: 'Color según las clases de la tabla',
      });
      r += book.img(sh, r, 0, fig, `Índice por sitio · ${t.nombre}`) + 2;
    });
  }
  return sh;
}
