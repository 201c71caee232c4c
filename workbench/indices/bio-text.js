// Texts the macroinvertebrate tab builds from its results, without the
// page: the copy for a spreadsheet, the notes per site, the tables card's
// lines and the load targets of the score tables.
import { copyNum } from '../frame/format.js';
import { BIO_IDX, BMWP_CLASSES, ASPT_CLASSES, abiClasses } from './bio-tables.js';
import { classOf } from './common.js';
import { abiAltWarn, parseRefTable, loadRefTable, NO_ROWS_MSG } from './bio.js';

// Tabs and line breaks inside a text cell would split it in the sheet.
const cell = (t) => String(t ?? '').replace(/[\t\r\n]+/g, ' ');

// A number for the copy: rounded to d decimals, no trailing zeros, no
// grouping, with the decimal mark given; empty when missing.
const num = (v, d, dec) => copyNum(v, d, { dec, trim: true });

// A score as the tables show it: whole scores without decimals, others with one.
export const scoreDec = (v) => (Number.isInteger(v) ? 0 : 1);

const classText = (c) => (c ? `${c.name} · ${c.meaning}` : '');

// The tab's table for a spreadsheet. sites: the sites of the analysis;
// rows: their bioticRow results, in the same order; alt: each site's
// altitude (number or null); R: the ABI reference in force; dec: the
// interface's decimal mark.
export function bioCopyText({ sites, rows, alt, R, dec = ',' }) {
  const abiK = abiClasses(R);
  const lines = [[
    'Sitio', 'Nombre', 'Altitud (m s.n.m.)', 'Familias', "BMWP'", "Clase BMWP'", 'Familias con puntaje', "ASPT'", "Clase ASPT'",
    'ABI', 'Clase ABI', 'Aviso ABI',
  ]];
  sites.forEach((s, i) => {
    const r = rows[i];
    const a = alt ? alt[i] : null;
    const warn = abiAltWarn(a);
    const abiC = classOf(abiK, r.ABI);
    lines.push([
      cell(s.code), cell(s.name), num(a, 0, dec), String(r.F), num(r.BMWP, 0, dec), classText(classOf(BMWP_CLASSES, r.BMWP)),
      String(r.bmwp.n), num(r.ASPT, 2, dec), classText(classOf(ASPT_CLASSES, r.ASPT)), num(r.ABI, 0, dec),
      abiC ? abiC.name : '', warn ? warn.copy : '',
    ]);
  });
  return lines.map((l) => l.join('\t')).join('\n');
}

// The notes of one site: a list of parts { head, text, muted } (the head in
// bold on the page), empty when there is nothing to say. fmt(v, d) writes a
// number for people.
export function bioNoteParts(r, fmt) {
  const parts = [];
  const n = (v) => fmt(v, scoreDec(v));
  if (r.bmwp.unscored.length) parts.push({ head: "BMWP' sin puntaje", text: r.bmwp.unscored.join(', ') });
  if (r.bmwp.compl.length) {
    parts.push({
      head: `BMWP' completadas con la tabla boliviana (+${n(r.bmwp.fromComp)}; sólo NOA: ${n(r.bmwp.valueNOA)})`,
      text: r.bmwp.compl.join(', '),
    });
  }
  if (r.abi.unscored.length) parts.push({ head: 'ABI sin puntaje', text: r.abi.unscored.join(', ') });
  const routes = [...new Set([...r.bmwp.viaGroup.map((x) => "BMWP': " + x), ...r.abi.viaGroup.map((x) => 'ABI: ' + x)])];
  if (routes.length) parts.push({ head: 'por grupo superior o nombre equivalente', text: routes.join('; '), muted: true });
  return parts;
}
export const BIO_NO_NOTES = 'Todas las familias presentes tienen puntaje en las tablas cargadas.';
// With no site in the analysis.
export const BIO_EMPTY = 'Primero carga la tabla de familias en la pestaña 1.';

// The line of a table in the tables card: { title, status }; tab is the
// table in force (refTab), or null for the complement switched off.
export function tableLine(id, tab) {
  const title = BIO_IDX[id].full;
  if (!tab) return { title, status: 'Desactivado: las familias que no están en la tabla del NOA quedan sin puntaje' };
  return { title, status: `Cargada: ${tab.rows.length} entradas · ${tab.builtIn ? tab.fuente : tab.archivo}` };
}

// The load target of a score table ("ref:{id}") for the load dialog.
export function refLoadTarget(id) {
  const { full, short } = BIO_IDX[id];
  return {
    key: 'ref:' + id,
    title: `Cargar la tabla de puntajes del ${full}`,
    button: 'Cargar puntajes',
    text:
      `Reemplaza la tabla de puntajes del ${short} que haya cargada. Hace falta una columna con la familia (o el grupo, como «Oligochaeta» u «Odonata (varias fam.)») ` +
      'y otra con el puntaje, de 0 a 10; conviene que la primera fila diga «Familia» y «Puntaje». Una columna «Orden» es opcional. ' +
      `Si el archivo trae columnas ABI y BMWP juntas, se toma la del ${short}.`,
    // A workbook sheet whose name says it holds scores is preferred.
    sheet: /puntaj|pontua|score|escore|bmwp|abi|famil/i,
    // null when the text can be loaded, else the message to show.
    check: (text) => (parseRefTable(text, id).rows.length > 0 ? null : NO_ROWS_MSG),
    // Stores the table (see loadRefTable); undo, saving and drawing are the caller's.
    apply: (state, text, fileName) => loadRefTable(state, id, text, fileName),
  };
}
