// The macroinvertebrate metrics beyond BMWP' in sheet "6 Índices
// bióticos", below what the built-in indices write there: the metrics per
// site, the named score tables side by side, families and abundance share
// by class and by order, the notes, the user's tables with their source,
// date, classes and entries, and the guide with a citation per metric.
// Pure: the model is the sheet's own input plus prep (macroPrepare).
import { raw, joined } from '../workbook/sheet.js';
import { isNum as num } from '../frame/numeric.js';
import { CLASS_COL } from '../charts/bars.js';
import { classOf } from './common.js';
import { macroAt, MACRO_VARS } from './macro-metrics.js';
import { classScale } from './macro-tables.js';
import { MACRO_GUIDE, CITES, macroNoteParts, loadedLine, MACRO_NO_NOTES } from './macro-html.js';

const DARK_INK = new Set(['amarillo', 'celeste']);

// The first row below everything the sheet holds.
const nextRow = (sh) => {
  let last = -1;
  for (const [r] of sh.rowsInOrder()) last = Math.max(last, r);
  return last + 1;
};

const loadDate = (iso, locale) => {
  const d = new Date(iso);
  return iso && Number.isFinite(d.getTime()) ? d.toLocaleDateString(locale) : null;
};

// m: { rows (site rows, each with its `macro` record), fmt, dec, locale, prep }.
export function macroBookPart(book, sh, { rows, fmt, dec = ',', locale = 'es-AR', prep }) {
  const S = book.S;
  const st = book.styles;
  const chip = (c) =>
    st.xf({ font: { b: true, sz: 10, color: DARK_INK.has(c.col) ? 'FF18200F' : 'FFFFFFFF' }, fill: 'FF' + CLASS_COL[c.col].slice(1).toUpperCase(), align: 'center' });
  const limText = (v) => fmt(v, Number.isInteger(v) ? 0 : Math.min(3, String(v).split('.')[1]?.length || 1));
  const sites = rows.filter((r) => r.macro);
  const recs = sites.map((r) => r.macro || macroAt(prep, []));
  const tolScale = prep.tol ? classScale(prep.tol.table.clases, 'max', limText) : null;
  const scales = prep.tables.map((t) => classScale(t.table.clases, 'min', limText));
  const k = { sh, S, chip, sites, recs, prep, tolScale, scales, fmt, locale };
  let r = nextRow(sh) + 1;
  r = metricsBlock(k, r);
  r = scoresBlock(k, r);
  r = compBlocks(k, r);
  r = notesBlock(k, r);
  r = loadedBlock(k, r);
  guideBlock(k, r);
  return sh;
}

// The metrics per site.
function metricsBlock({ sh, S, chip, sites, recs, prep, tolScale }, r) {
  sh.set(r++, 0, 'Otras métricas por sitio', S.h2);
  sh.set(r++, 0, 'Con la abundancia de la tabla; orden y clase de la lista de familias de Aquor.', S.note);
  sh.row(r, 0, ['Sitio', 'Nombre'], S.head);
  const heads = ['Taxones', ...MACRO_VARS.map((v) => v.label), ...(prep.tol ? ['IBF de Hilsenhoff', 'Clase IBF'] : [])];
  sh.row(r, 2, heads, S.headR);
  r++;
  const style = (d) => (d === 0 ? S.int : d === 1 ? S.p1 : S.d2);
  sites.forEach((row, i) => {
    const m = recs[i];
    sh.raw(r, 0, row.s.code ?? '', S.codeB);
    sh.raw(r, 1, row.s.name ?? '', S.txt);
    sh.set(r, 2, m.S, S.int);
    MACRO_VARS.forEach((v, j) => {
      if (num(m[v.of])) sh.set(r, 3 + j, m[v.of], style(v.d));
    });
    if (prep.tol) {
      const c = 3 + MACRO_VARS.length;
      if (num(m.tol.FBI)) sh.set(r, c, m.tol.FBI, S.d2);
      const k = classOf(tolScale, m.tol.FBI);
      if (k) sh.raw(r, c + 1, k.name, chip(k));
    }
    r++;
  });
  return r;
}

// The named score tables side by side.
function scoresBlock({ sh, S, chip, sites, recs, prep, scales }, r) {
  if (prep.tables.length) {
    r++;
    sh.set(r++, 0, 'Índices con las tablas de tu región', S.h2);
    prep.tables.forEach((t, j) => sh.raw(r, 2 + 4 * j, t.table.nombre, S.colB));
    r++;
    sh.row(r, 0, ['Sitio', 'Nombre'], S.head);
    prep.tables.forEach((t, j) => sh.row(r, 2 + 4 * j, ['Puntaje', 'Con puntaje (n)', 'ASPT', 'Clase'], S.headR));
    r++;
    sites.forEach((row, i) => {
      sh.raw(r, 0, row.s.code ?? '', S.codeB);
      sh.raw(r, 1, row.s.name ?? '', S.txt);
      recs[i].tables.forEach((x, j) => {
        const c = 2 + 4 * j;
        sh.set(r, c, x.value, S.gen);
        sh.set(r, c + 1, x.n, S.int);
        if (num(x.ASPT)) sh.set(r, c + 2, x.ASPT, S.d2);
        const k = classOf(scales[j], x.value);
        if (k) sh.raw(r, c + 3, k.name, chip(k));
      });
      r++;
    });
  }
  return r;
}

// Families and abundance share by class and by order.
function compBlocks({ sh, S, sites, recs, prep }, r) {
  for (const [title, names, F, N] of [
    ['Familias y % de la abundancia por clase', prep.classes, 'clsF', 'clsN'],
    ['Familias y % de la abundancia por orden', prep.orders, 'ordF', 'ordN'],
  ]) {
    r++;
    sh.set(r++, 0, title, S.h2);
    sh.row(r, 0, ['Sitio', 'Nombre'], S.head);
    names.forEach((n, j) => {
      sh.set(r, 2 + 2 * j, joined([raw(n), 'familias'], ': '), S.headR);
      sh.set(r, 3 + 2 * j, joined([raw(n), '% abundancia'], ': '), S.headR);
    });
    r++;
    sites.forEach((row, i) => {
      const m = recs[i];
      sh.raw(r, 0, row.s.code ?? '', S.codeB);
      sh.raw(r, 1, row.s.name ?? '', S.txt);
      names.forEach((_, j) => {
        sh.set(r, 2 + 2 * j, m[F][j], S.int);
        if (m.N > 0) sh.set(r, 3 + 2 * j, (100 * m[N][j]) / m.N, S.p1);
      });
      r++;
    });
  }
  return r;
}

// What the metrics could not place or score, per site.
function notesBlock({ sh, S, sites, recs, prep, fmt }, r) {
  r++;
  sh.set(r++, 0, 'Familias sin orden ni clase, sin valor de tolerancia o sin puntaje', S.h2);
  let noted = 0;
  sites.forEach((row, i) => {
    const parts = macroNoteParts(recs[i], prep, fmt);
    if (parts.length === 0) return;
    sh.raw(r, 0, row.s.code || row.s.name, S.codeB);
    sh.set(r++, 1, joined(parts.map((x) => joined([x.head, raw(x.text)], ': ')), ' · '), S.txt);
    noted++;
  });
  if (noted === 0) sh.set(r++, 0, MACRO_NO_NOTES, S.note);
  return r;
}

// The user's tables: origin, date, classes, then their entries side by side.
function loadedBlock({ sh, S, chip, prep, tolScale, scales, locale }, r) {
  const loaded = [
    ...(prep.tol ? [{ title: 'Tabla de tolerancia (IBF de Hilsenhoff)', t: prep.tol.table, scale: tolScale, head: 'Tolerancia' }] : []),
    ...prep.tables.map((t, j) => ({ title: t.table.nombre, own: true, t: t.table, scale: scales[j], head: 'Puntaje' })),
  ];
  if (loaded.length) {
    r++;
    sh.set(r++, 0, 'Tablas cargadas por el usuario', S.h2);
    for (const x of loaded) {
      if (x.own) sh.raw(r, 0, x.title, S.colB);
      else sh.set(r, 0, x.title, S.colB);
      sh.set(r++, 2, loadedLine(x.t, loadDate(x.t.cargada, locale)), S.txt);
      if (x.t.cita) sh.raw(r++, 2, x.t.cita, S.note);
      for (const k of x.scale) {
        sh.raw(r, 2, k.name, chip(k));
        sh.raw(r, 3, k.range, S.txt);
        if (k.meaning) sh.raw(r, 4, k.meaning, S.txt);
        r++;
      }
    }
    r++;
    const longest = Math.max(...loaded.map((x) => x.t.rows.length));
    loaded.forEach((x, j) => {
      const c = 1 + 4 * j;
      if (x.own) sh.raw(r, c, x.title, S.colB);
      else sh.set(r, c, x.title, S.colB);
      sh.set(r + 1, c, 'Familia o grupo', S.head);
      sh.set(r + 1, c + 1, x.head, S.headR);
      x.t.rows.forEach((e, i) => {
        sh.raw(r + 2 + i, c, e.name, S.txt);
        sh.set(r + 2 + i, c + 1, e.score, S.gen);
      });
    });
    r += 3 + longest;
  }
  return r;
}

// The guide: a sentence and a citation per metric.
function guideBlock({ sh, S }, r) {
  r++;
  sh.set(r++, 0, 'Qué mide cada métrica', S.h2);
  for (const [name, text, cite] of MACRO_GUIDE) {
    sh.set(r, 0, name, S.colB);
    sh.set(r, 2, text, S.txt);
    sh.raw(r++, 8, CITES[cite], S.note);
  }
  return r;
}
