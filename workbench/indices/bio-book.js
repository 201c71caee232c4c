// The macroinvertebrate indices in the results workbook, sheet "6 Índices
// bióticos": the score tables in force and the ABI reference (rows 4 and 5),
// the results per site with their classes in class-coloured cells, the
// families without a score and the routes taken, the guidance, the class
// tables of the three indices with their notes and citations, the score
// tables in use side by side, and the three bar charts from column N.
// Pure: the book (workbook/book.js) draws the pictures; the model comes from
// the page (bioBookInput) or from a test.
import { PLAIN_W, finish } from '../workbook/book.js';
import { raw, joined } from '../workbook/sheet.js';
import { isNum as num } from '../frame/numeric.js';
import { bioBarsSvg, CLASS_COL } from '../charts/bars.js';
import {
  BIO_IDX, BMWP_CLASSES, ASPT_CLASSES, abiClasses, BMWP_LINES, ASPT_LINES, abiLines, ASPT_CITA, ASPT_LIST, ASPT_ROUND, ABI_NOTE,
  BMWP_CLASS_NOTE, ABI_REF_CITA, BIO_GUIDE, BMWP_CHART_SUB, ASPT_CHART_SUB,
} from './bio-tables.js';
import { classOf, withDec } from './common.js';
import { refTab, abiRef, abiAltWarn } from './bio.js';
import { bioNoteParts, BIO_NO_NOTES, BIO_EMPTY } from './bio-text.js';

export const BIO_SHEET = '6 Índices bióticos';
const TITLE = 'Índices bióticos de calidad del agua';
const NOTE = 'Presencia de familias: la abundancia no cambia el puntaje. Cada índice usa sólo su propia tabla, sus clases y su cita.';

// Widths of A to M; the pictures lie over N to AN.
const WIDTHS = [12, 22, 11, 10, 10, 34, 12, 10, 42, 10, 14, 20, 3];
const PIC_COL = 13;
const LAST_COL = 40;
const CHART_W = 640;
// The score tables in use start in columns B, F and J.
const TABLE_COLS = [1, 5, 9];
const ALT_LABEL = 'Altitud (m s.n.m.)';

// Class colours on which white text would not read.
const DARK_INK = new Set(['amarillo', 'celeste']);

// What the sheet is built from, read from the page: { rows (the site rows
// of the analysis, each with its `bio` result and the altitude `C`), bio
// (state.bio), fmt(v, d), dec (the decimal mark), locale, altLabel (the
// site field's label) }.
export function bioBookInput(ctx) {
  return {
    rows: ctx.rows().rows.filter((r) => r.bio), bio: ctx.state.bio, fmt: ctx.fmt, dec: ctx.F.decimal, locale: ctx.F.locale,
    altLabel: ctx.D.SF ? ctx.D.SF.label : ALT_LABEL,
  };
}

// A loaded table's load date in the interface's locale, or null when the
// stored time cannot be read.
function loadDate(iso, locale) {
  const d = new Date(iso);
  return iso && Number.isFinite(d.getTime()) ? d.toLocaleDateString(locale) : null;
}

// What row 5 says of a table in force: its entries and where they come
// from. A loaded file's name stands inside the sentence, so that the pasted
// table's "tabla pegada" is translated with it.
function tableState(label, tab, locale) {
  if (tab.builtIn) return [`${label}: ${tab.rows.length} entradas`, tab.fuente];
  const date = loadDate(tab.cargada, locale);
  const file = tab.archivo || 'tabla pegada';
  return [`${label}: ${tab.rows.length} entradas, archivo «${file}»` + (date ? `, cargada el ${date}` : '')];
}

// A class's name (Roman numerals as written), and the name with the
// meaning as the results write it.
const className = (c) => (/^[IVX]+$/.test(c.name) ? raw(c.name) : c.name);
const classText = (c) => joined([className(c), c.meaning], ' · ');

// One site's row of results at row r: its indices with their classes,
// and the ABI's warning for its altitude.
function bioResultRow(sh, S, row, { chip, abiK }, r) {
  const b = row.bio;
  sh.raw(r, 0, row.s.code ?? '', S.codeB);
  sh.raw(r, 1, row.s.name ?? '', S.txt);
  if (num(row.C)) sh.set(r, 2, row.C, S.gen);
  sh.set(r, 3, b.F, S.int);
  sh.set(r, 4, b.BMWP, S.int);
  const kB = classOf(BMWP_CLASSES, b.BMWP);
  if (kB) sh.set(r, 5, classText(kB), chip(kB));
  sh.set(r, 6, b.bmwp.n, S.int);
  if (num(b.ASPT)) sh.set(r, 7, b.ASPT, S.d2);
  const kS = classOf(ASPT_CLASSES, b.ASPT);
  if (kS) sh.set(r, 8, classText(kS), chip(kS));
  sh.set(r, 9, b.ABI, S.int);
  const kA = classOf(abiK, b.ABI);
  if (kA) sh.set(r, 10, className(kA), chip(kA));
  const warn = abiAltWarn(row.C);
  if (warn) sh.set(r, 11, warn.copy, S.note);
}

// The score tables in use, side by side from row r.
function scoreTables(sh, S, bio, r) {
  const inUse = ['bmwp', 'bmwpc', 'abi'].map((id) => [id, refTab(bio, id)]).filter(([, tab]) => tab);
  inUse.forEach(([id, tab], i) => {
    const c = TABLE_COLS[i];
    const orden = tab.rows.some((e) => e.orden);
    sh.set(r, c, BIO_IDX[id].full, S.colB);
    sh.set(r + 1, c, 'Familia o grupo', S.head);
    sh.set(r + 1, c + 1, 'Puntaje', S.headR);
    if (orden) sh.set(r + 1, c + 2, 'Orden', S.head);
    tab.rows.forEach((e, j) => {
      sh.raw(r + 2 + j, c, e.name, S.txt);
      sh.set(r + 2 + j, c + 1, e.score, S.gen);
      if (orden && e.orden) sh.raw(r + 2 + j, c + 2, e.orden, S.txt2);
    });
  });
}

// What of the indices' choices the workbook's sheet "Parámetros y versión"
// records: each score table in force with its entries and its source (a
// loaded file with its name and date), the ABI's reference value for the
// basin, and the indices' citations. bio: state.bio.
export function bioParams(bio, { locale = 'es-AR' } = {}) {
  const out = [];
  for (const id of ['bmwp', 'bmwpc', 'abi']) {
    const tab = refTab(bio, id);
    if (!tab) continue;
    // The table's full name is translated whole (it holds " · " itself).
    out.push({ label: joined(['Tabla de puntaje', BIO_IDX[id].full], ' · '), value: joined(tableState(BIO_IDX[id].short, tab, locale), ' · ') });
  }
  out.push({ label: 'Valor de referencia del ABI para la cuenca', value: abiRef(bio) });
  for (const id of ['bmwp', 'bmwpc', 'abi']) out.push({ ref: true, value: BIO_IDX[id].cita });
  return out;
}

// Sheet 6. m: { rows, bio, fmt, dec, locale, altLabel } as bioBookInput gives them.
export const bioSheet = (book, m) => finish(bioSheetSteps(book, m));

// The same as steps (see buildSheets): a pause may come after every few
// rows and after each chart.
export function* bioSheetSteps(book, { rows, bio, fmt, dec = ',', locale = 'es-AR', altLabel = ALT_LABEL }) {
  const S = book.S;
  const st = book.styles;
  const R = abiRef(bio);
  const Rtext = fmt(R, Number.isInteger(R) ? 0 : 1);
  const abiK = abiClasses(R);
  const sh = book.sheet(BIO_SHEET, TITLE, NOTE);
  sh.setWidths(0, WIDTHS);
  for (let c = PIC_COL; c < LAST_COL; c++) sh.widths[c] = PLAIN_W;

  const chip = (c) =>
    st.xf({ font: { b: true, sz: 10, color: DARK_INK.has(c.col) ? 'FF18200F' : 'FFFFFFFF' }, fill: 'FF' + CLASS_COL[c.col].slice(1).toUpperCase(), align: 'center' });

  // ---- row 5: the tables in force and the reference value
  sh.set(4, 0, joined([
    'Tablas de puntaje',
    ...tableState(BIO_IDX.bmwp.full, refTab(bio, 'bmwp'), locale),
    ...tableState(BIO_IDX.abi.short, refTab(bio, 'abi'), locale),
    `valor de referencia del ABI para la cuenca: ${Rtext}.`,
  ], ' · '), S.note);

  // ---- results
  let r = 6;
  sh.set(r++, 0, 'Resultados por sitio', S.h2);
  sh.row(r, 0, ['Sitio', 'Nombre'], S.head);
  sh.row(r, 2, [
    altLabel, 'Familias', "BMWP'", "Clase BMWP'", 'Con puntaje (n)', "ASPT'", "Clase ASPT'", 'ABI', 'Clase ABI', 'Aviso ABI',
  ], S.headR);
  r++;
  sh.setFreeze(r, 1);
  if (rows.length === 0) sh.set(r++, 0, BIO_EMPTY, S.note);
  for (const row of rows) {
    bioResultRow(sh, S, row, { chip, abiK }, r++);
    if (r % 64 === 0) yield;
  }

  // ---- families without a score, and the routes taken
  r++;
  sh.set(r++, 0, 'Familias sin puntaje (no suman) y equivalencias usadas', S.h2);
  let noted = 0;
  for (const row of rows) {
    const parts = bioNoteParts(row.bio, fmt);
    if (parts.length === 0) continue;
    sh.raw(r, 0, row.s.code || row.s.name, S.codeB);
    sh.set(r++, 1, joined(parts.map((p) => joined([p.head, raw(p.text)], ': ')), ' · '), S.txt);
    noted++;
    if (r % 64 === 0) yield;
  }
  if (noted === 0) sh.set(r++, 0, BIO_NO_NOTES, S.note);

  // ---- guidance
  r++;
  sh.set(r++, 0, 'Qué índice usar', S.h2);
  for (const [name, text] of [[BIO_IDX.bmwp.full, BIO_GUIDE.bmwp], ["ASPT'", BIO_GUIDE.aspt], ['ABI', BIO_GUIDE.abi]]) {
    sh.set(r, 0, name, S.colB);
    sh.set(r++, 2, text, S.txt);
  }

  // ---- class tables
  const classes = [
    { head: "Clases del BMWP' del NOA", scale: BMWP_CLASSES, note: BMWP_CLASS_NOTE, cites: [BIO_IDX.bmwp.cita] },
    { head: "Clases del ASPT'", scale: ASPT_CLASSES, note: joined([ASPT_CITA, ASPT_LIST, ASPT_ROUND], ' '), cites: [BIO_IDX.bmwp.cita] },
    { head: `Clases del ABI · valor de referencia de la cuenca: ${Rtext}`, scale: abiK, note: ABI_NOTE, cites: [BIO_IDX.abi.cita, ABI_REF_CITA] },
  ];
  for (const k of classes) {
    r++;
    sh.set(r++, 0, k.head, S.h2);
    sh.row(r++, 0, ['Clase', 'Rango', 'Significado'], S.head);
    for (const c of k.scale) {
      sh.set(r, 0, className(c), chip(c));
      sh.raw(r, 1, withDec(c.range, dec), S.txt);
      sh.set(r++, 2, c.meaning, S.txt);
    }
    sh.set(r++, 0, k.note, S.note);
    for (const cite of k.cites) sh.raw(r++, 0, cite, S.note);
  }

  // ---- the score tables in use, side by side
  r++;
  sh.set(r++, 0, 'Tablas de puntaje usadas', S.h2);
  scoreTables(sh, S, bio, r);

  // ---- the charts from the seventh row, column N, two rows apart
  if (rows.length > 0) {
    const sites = rows.map((x) => x.s);
    const mark = (v) => String(v).replace('.', dec);
    const charts = [
      {
        title: "BMWP' por sitio", subtitle: BMWP_CHART_SUB, label: "BMWP'", d: 0,
        values: rows.map((x) => x.bio.BMWP), scale: BMWP_CLASSES, lines: BMWP_LINES.map((v) => ({ value: v, label: String(v) })),
      },
      {
        title: "ASPT' por sitio", subtitle: ASPT_CHART_SUB, label: "ASPT'", d: 2,
        values: rows.map((x) => x.bio.ASPT), scale: ASPT_CLASSES, lines: ASPT_LINES.map((v) => ({ value: v, label: mark(v) })),
      },
      {
        title: 'ABI por sitio', subtitle: `Color según las clases con referencia ${fmt(R, 0)}`, label: 'ABI', d: 0,
        values: rows.map((x) => x.bio.ABI), scale: abiK, lines: abiLines(R).map((v) => ({ value: v, label: String(v) })),
      },
    ];
    let pr = 6;
    for (const ch of charts) {
      const fig = book.chart(CHART_W, () => bioBarsSvg(CHART_W, sites, ch.values, ch.scale, ch.label, ch.lines, ch.d, null, fmt), {
        title: ch.title, subtitle: ch.subtitle,
      });
      pr += book.img(sh, pr, PIC_COL, fig, ch.title) + 2;
      yield;
    }
  }
  return sh;
}
