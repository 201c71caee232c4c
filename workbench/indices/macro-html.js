// The macroinvertebrate metrics beyond BMWP' on tab 5, as HTML, card by
// card: the guide with a sentence and a citation per metric, the metrics
// per site with their notes, the named score tables side by side, the
// composition by class and by order, and the cards of the user's tables
// with their forms. Pure functions of the results; `p` is the tab's pen
// { esc, num(v, d), dec, decOut }.
import { classOf } from './common.js';
import { classScale } from './macro-tables.js';
import { classChipStyle } from '../charts/bars.js';

export const CITES = {
  barbour:
    'Barbour, M. T., Gerritsen, J., Snyder, B. D. & Stribling, J. B. (1999). Rapid Bioassessment Protocols for Use in Streams and Wadeable Rivers: Periphyton, Benthic Macroinvertebrates and Fish. 2nd ed. EPA 841-B-99-002. U.S. Environmental Protection Agency, Washington, D.C.',
  lenat:
    'Lenat, D. R. (1988). Water quality assessment of streams using a qualitative collection method for benthic macroinvertebrates. Journal of the North American Benthological Society 7 (3): 222-233.',
  plafkin:
    'Plafkin, J. L., Barbour, M. T., Porter, K. D., Gross, S. K. & Hughes, R. M. (1989). Rapid Bioassessment Protocols for Use in Streams and Rivers: Benthic Macroinvertebrates and Fish. EPA/444/4-89-001. U.S. Environmental Protection Agency, Washington, D.C.',
  hilsenhoff:
    'Hilsenhoff, W. L. (1988). Rapid field assessment of organic pollution with a family-level biotic index. Journal of the North American Benthological Society 7 (1): 65-68.',
  armitage:
    'Armitage, P. D., Moss, D., Wright, J. F. & Furse, M. T. (1983). The performance of a new biological water quality score system based on macroinvertebrates over a wide range of unpolluted running-water sites. Water Research 17 (3): 333-347.',
};
const SHORT = {
  barbour: 'Barbour et al. (1999), EPA 841-B-99-002',
  lenat: 'Lenat (1988), J. N. Am. Benthol. Soc. 7: 222-233',
  plafkin: 'Plafkin et al. (1989), EPA/444/4-89-001',
  hilsenhoff: 'Hilsenhoff (1988), J. N. Am. Benthol. Soc. 7: 65-68',
  armitage: 'Armitage et al. (1983), Water Research 17: 333-347',
};

// One sentence per metric, with its citation.
export const MACRO_GUIDE = [
  ['Riqueza de taxones y de familias', 'Número de taxones presentes (filas con un valor mayor que 0) y de familias distintas entre ellos; baja con la contaminación y sube con el esfuerzo de muestreo.', 'barbour'],
  ['Riqueza EPT', 'Número de familias de Ephemeroptera, Plecoptera y Trichoptera, órdenes sensibles a la contaminación en su mayoría.', 'lenat'],
  ['% EPT', 'Parte de la abundancia del sitio que corresponde a familias de Ephemeroptera, Plecoptera y Trichoptera.', 'barbour'],
  ['% Chironomidae', 'Parte de la abundancia que corresponde a Chironomidae, que suele crecer con el enriquecimiento orgánico.', 'barbour'],
  ['% Oligochaeta', 'Parte de la abundancia que corresponde a oligoquetos (Oligochaeta y sus familias), tolerantes a sedimentos finos y a la falta de oxígeno.', 'barbour'],
  ['% del taxón dominante', 'Parte de la abundancia del taxón (fila) más abundante; un valor alto indica una comunidad desequilibrada.', 'barbour'],
  ['EPT / Chironomidae', 'Abundancia de EPT dividida por la de Chironomidae; sin Chironomidae en el sitio no se calcula.', 'plafkin'],
  ['Por clase y por orden', 'Familias y porcentaje de la abundancia de cada clase y de cada orden según la lista de familias de Aquor; una familia que la lista no conoce se nombra y no entra en ninguno.', 'barbour'],
  ['IBF de Hilsenhoff', 'Suma de la abundancia de cada familia por su valor de tolerancia (0 a 10), dividida por la abundancia de las familias que tienen valor en la tabla cargada; cuanto más alto, más contaminación orgánica.', 'hilsenhoff'],
  ['Otras tablas de puntaje', 'Suma de los puntajes de las familias presentes con la tabla de tu región, su ASPT (puntaje dividido por las familias con puntaje) y su clase según los límites que escribas.', 'armitage'],
];

const data = (p, t) => `<span data-notr>${p.esc(t)}</span>`;

// A class chip with its meaning and range in the tooltip.
const chip = (p, c) => {
  if (!c) return '<span class="muted">—</span>';
  const tip = c.meaning ? `${c.meaning} · ${c.range}` : c.range;
  return `<span class="chip cls" style="${classChipStyle(c.col)}" title="${p.esc(tip)}" data-notr>${p.esc(c.name)}</span>`;
};

// A number for a class range: as many decimals as it was typed with.
export const limNum = (num) => (v) => num(v, Number.isInteger(v) ? 0 : Math.min(3, String(v).split('.')[1]?.length || 1));

export function macroGuideHtml(p) {
  const items = MACRO_GUIDE.map(([name, text, cite]) =>
    `<li><b>${p.esc(name)}</b> · <span>${p.esc(text)}</span> <span class="hint bio-cita">${data(p, SHORT[cite])}</span></li>`).join('');
  const refs = Object.values(CITES).map((c) => `<li class="hint">${data(p, c)}</li>`).join('');
  return (
    '<div class="card" id="macro-guide"><div class="card-head"><h2>Otras métricas de macroinvertebrados</h2></div>' +
    `<p class="intro">${p.esc('Calculadas con la abundancia de la tabla de la pestaña 1 (no sólo con la presencia), con el orden y la clase de la lista de familias de Aquor y con las tablas que cargues más abajo.')}</p>` +
    `<ul class="bio-rules" id="macro-guide-list">${items}</ul>` +
    `<details><summary>Referencias</summary><ul class="bio-rules">${refs}</ul></details></div>`
  );
}

// The results of one drawing: { sites, rows (macroAt records), prep }.
const pctCell = (p, v) => `<td class="num">${p.esc(p.num(v, 1))}</td>`;
const headOf = (p, sym, name, title = '') =>
  `<th class="num"${title ? ` title="${p.esc(title)}"` : ''}><span class="sym" data-notr>${p.esc(sym)}</span> <span class="nm">${p.esc(name)}</span></th>`;
const siteHead = (p, s) => `<th class="rowhead"><b class="mono">${p.esc(s.code)}</b>${s.name ? ` <span class="muted">${p.esc(s.name)}</span>` : ''}</th>`;

export function macroResultsHtml(p, c, empty) {
  const copy = '<div class="actions"><button type="button" class="btn btn-small" id="macro-copy">Copiar tabla para Excel</button></div>';
  if (c.sites.length === 0) {
    return `<div class="card" id="macro-results"><div class="card-head"><h2>Métricas por sitio</h2>${copy}</div><p class="empty">${p.esc(empty)}</p></div>`;
  }
  return (
    `<div class="card" id="macro-results"><div class="card-head"><h2>Métricas por sitio</h2>${copy}</div>` +
    '<div id="macro-results-body"></div><div id="macro-notes"></div></div>'
  );
}

// The table of the metrics per site (drawn into #macro-results-body).
export function macroResultsBody(p, c) {
  const tol = c.prep.tol;
  const scale = tol ? classScale(tol.table.clases, 'max', limNum(p.num)) : null;
  const head =
    '<tr><th class="rowhead">Sitio</th>' +
    headOf(p, 'S', 'Taxones') + headOf(p, 'F', 'Familias') + headOf(p, 'EPT', 'Familias EPT') +
    headOf(p, '% EPT', 'Abundancia') + headOf(p, '% Chir', 'Chironomidae') + headOf(p, '% Olig', 'Oligochaeta') +
    headOf(p, '% dom', 'Taxón dominante') + headOf(p, 'EPT/Chir', 'Abundancia') +
    (tol ? headOf(p, 'IBF', 'Hilsenhoff') + '<th>Clase</th>' : '') + '</tr>';
  const body = c.rows.map((m, i) => {
    const s = c.sites[i];
    return (
      `<tr data-site="${p.esc(s.code)}">${siteHead(p, s)}<td class="num">${m.S}</td><td class="num">${m.F}</td><td class="num">${m.EPT}</td>` +
      pctCell(p, m.pEPT) + pctCell(p, m.pChir) + pctCell(p, m.pOlig) + pctCell(p, m.pDom) +
      `<td class="num">${p.esc(p.num(m.EPTC, 2))}</td>` +
      (tol ? `<td class="num">${p.esc(p.num(m.tol.FBI, 2))}</td><td data-cls="ibf">${chip(p, classOf(scale, m.tol.FBI))}</td>` : '') +
      '</tr>'
    );
  }).join('');
  return `<div class="table-wrap tall"><table class="data res" id="macro-table"><thead>${head}</thead><tbody>${body}</tbody></table></div>`;
}

// The notes of one site: parts { head, text }.
export function macroNoteParts(m, prep, num) {
  const parts = [];
  if (m.unknown.length) parts.push({ head: 'Sin orden ni clase en la lista de familias', text: m.unknown.join(', ') });
  if (m.tol && m.tol.missing.length) {
    parts.push({ head: `IBF: sin valor de tolerancia (${num(100 - (m.tol.pWith ?? 0), 1)} % de la abundancia)`, text: m.tol.missing.join(', ') });
  }
  prep.tables.forEach((t, i) => {
    if (m.tables[i].unscored.length) parts.push({ head: `${t.table.nombre} sin puntaje`, text: m.tables[i].unscored.join(', ') });
  });
  return parts;
}
export const MACRO_NO_NOTES = 'Todas las familias presentes tienen orden y clase en la lista y valor en las tablas cargadas.';

export function macroNotesHtml(p, c) {
  const items = [];
  c.rows.forEach((m, i) => {
    const parts = macroNoteParts(m, c.prep, p.num);
    if (parts.length === 0) return;
    const html = parts.map((x) => `<span><b>${p.esc(x.head)}</b>: ${data(p, x.text)}</span>`).join(' · ');
    items.push(`<li data-site="${p.esc(c.sites[i].code)}"><b class="mono">${p.esc(c.sites[i].code)}</b> ${html}</li>`);
  });
  return items.length ? `<ul class="bio-notes">${items.join('')}</ul>` : `<p class="hint">${p.esc(MACRO_NO_NOTES)}</p>`;
}

// The named tables' score, n, ASPT and class side by side.
export function macroScoresHtml(p, c) {
  if (c.prep.tables.length === 0 || c.sites.length === 0) return '';
  return (
    '<div class="card" id="macro-scores"><div class="card-head"><h2>Índices con las tablas de tu región</h2></div>' +
    `<p class="hint">${p.esc('Cada tabla con su propio puntaje, su ASPT y sus clases; las familias sin puntaje se nombran debajo de las métricas.')}</p>` +
    '<div id="macro-scores-body"></div></div>'
  );
}

// The table of the named tables side by side (drawn into #macro-scores-body).
export function macroScoresBody(p, c) {
  const tables = c.prep.tables;
  const scales = tables.map((t) => classScale(t.table.clases, 'min', limNum(p.num)));
  const top = '<tr><th class="rowhead"></th>' + tables.map((t) => `<th colspan="4" class="grp">${data(p, t.table.nombre)}</th>`).join('') + '</tr>';
  const head = '<tr><th class="rowhead">Sitio</th>' +
    tables.map(() => headOf(p, 'Σ', 'Puntaje') + headOf(p, 'n', 'Con puntaje') + headOf(p, 'ASPT', 'Puntaje / n') + '<th>Clase</th>').join('') + '</tr>';
  const body = c.rows.map((m, i) =>
    `<tr data-site="${p.esc(c.sites[i].code)}">${siteHead(p, c.sites[i])}` +
    m.tables.map((r, j) =>
      `<td class="num">${p.esc(p.num(r.value, Number.isInteger(r.value) ? 0 : 1))}</td><td class="num">${r.n}</td>` +
      `<td class="num">${p.esc(p.num(r.ASPT, 2))}</td><td data-cls="${p.esc(tables[j].table.id)}">${chip(p, classOf(scales[j], r.value))}</td>`).join('') +
    '</tr>').join('');
  return `<div class="table-wrap tall"><table class="data res" id="macro-scores-table"><thead>${top}${head}</thead><tbody>${body}</tbody></table></div>`;
}

// Families and abundance share of each class (or order) per site.
function compTable(p, c, id, names, F, N) {
  const head = '<tr><th class="rowhead">Sitio</th>' + names.map((n) => `<th class="num">${data(p, n)}</th>`).join('') + '</tr>';
  const body = c.rows.map((m, i) =>
    `<tr data-site="${p.esc(c.sites[i].code)}">${siteHead(p, c.sites[i])}` +
    names.map((_, j) => {
      const f = m[F][j];
      return f > 0 || m[N][j] > 0 ? `<td class="num">${f} · ${p.esc(p.num(m.N > 0 ? (100 * m[N][j]) / m.N : null, 1))} %</td>` : '<td class="num muted">—</td>';
    }).join('') + '</tr>').join('');
  return `<div class="table-wrap tall"><table class="data res" id="${id}"><thead>${head}</thead><tbody>${body}</tbody></table></div>`;
}

export function macroCompHtml(p, c) {
  if (c.sites.length === 0) return '';
  return (
    '<div class="card" id="macro-comp"><div class="card-head"><h2>Composición por clase y por orden</h2></div>' +
    `<p class="hint">${p.esc('En cada celda: familias · porcentaje de la abundancia del sitio.')}</p>` +
    '<div id="macro-comp-body"></div></div>'
  );
}
// The orders, many more than the classes, wait in a closed box until it is
// opened (macroOrdersTable fills it).
export const macroCompBody = (p, c) =>
  `<h3>${p.esc('Por clase')}</h3>${compTable(p, c, 'macro-classes', c.prep.classes, 'clsF', 'clsN')}` +
  `<details id="macro-orders-box"><summary>${p.esc('Por orden')}</summary><div id="macro-orders-body"></div></details>`;
export const macroOrdersTable = (p, c) => compTable(p, c, 'macro-orders', c.prep.orders, 'ordF', 'ordN');

// A loaded table's origin: entries, file and date.
export const loadedLine = (t, date) =>
  `${t.rows.length} entradas · archivo «${t.archivo || 'tabla pegada'}»` + (date ? ` · cargada el ${date}` : '');

function classesLine(p, clases, dir) {
  if (clases.length === 0) return `<span class="muted">${p.esc('Sin clases')}</span>`;
  return classScale(clases, dir, limNum(p.num)).map((k) => `${chip(p, k)} <span class="num" data-notr>${p.esc(k.range)}</span>`).join(' · ');
}

function entriesHtml(p, t) {
  const body = t.rows.map((r) => `<tr><td>${data(p, r.name)}</td><td class="num">${p.esc(p.num(r.score, Number.isInteger(r.score) ? 0 : 1))}</td></tr>`).join('');
  return `<div class="table-wrap tall"><table class="data res"><thead><tr><th>Familia o grupo</th><th class="num">Valor</th></tr></thead><tbody>${body}</tbody></table></div>`;
}

// The card of the named score tables: one line per table, then the form.
// form: { nombre, cita, clasesText, error }; shown: the ids whose entries show.
export function macroTablesHtml(p, tables, form, shown, dateOf) {
  const lines = tables.map((t) =>
    `<div class="bio-table" data-mtab="${p.esc(t.id)}"><div class="bio-table-line"><div><b data-notr>${p.esc(t.nombre)}</b>` +
    `<div class="hint bio-status">${p.esc(loadedLine(t, dateOf(t.cargada)))}</div>` +
    (t.cita ? `<div class="hint bio-cita">${data(p, t.cita)}</div>` : `<div class="hint">${p.esc('Sin cita: escríbela en el formulario y guárdala.')}</div>`) +
    `<div class="hint">${p.esc('Clases: ')}${classesLine(p, t.clases, 'min')}</div></div>` +
    '<div class="actions">' +
    `<button type="button" class="btn btn-small" data-mact="edit" data-id="${p.esc(t.id)}">Editar</button>` +
    `<button type="button" class="btn btn-small" data-mact="view" data-id="${p.esc(t.id)}" aria-expanded="${shown.has(t.id)}">Ver</button>` +
    `<button type="button" class="btn btn-small" data-mact="remove" data-id="${p.esc(t.id)}">Quitar</button></div></div>` +
    (shown.has(t.id) ? entriesHtml(p, t) : '') + '</div>').join('');
  return (
    '<div class="card" id="macro-tables"><div class="card-head"><h2>Tablas de puntaje de tu región</h2></div>' +
    `<p class="intro">${p.esc('Guarda aquí las adaptaciones del BMWP de tu país o región (IBMWP, BMWP/Col, BMWP-CR…), cada una con su nombre, su cita y sus límites de clase. Aquor no trae ninguna: cárgalas desde la publicación que uses.')}</p>` +
    (lines || `<p class="hint">${p.esc('Todavía no hay tablas de tu región.')}</p>`) +
    '<div class="macro-form">' +
    `<label>Nombre de la tabla <input id="macro-t-nombre" placeholder="IBMWP" data-notr value="${p.esc(form.nombre)}"></label>` +
    `<label>Cita (publicación, tabla y página) <input id="macro-t-cita" value="${p.esc(form.cita)}"></label>` +
    `<label>Clases <textarea id="macro-t-clases" rows="5" spellcheck="false">${p.esc(form.clasesText)}</textarea></label>` +
    `<p class="hint">${p.esc('Una clase por línea: el puntaje más bajo de la clase, su nombre y, si quieres, su significado, separados por tabuladores o por «;». La línea sin límite es la clase del resto.')}</p>` +
    `<p class="load-error" id="macro-t-error" role="alert">${p.esc(form.error || '')}</p>` +
    '<div class="actions"><button type="button" class="btn btn-small" id="macro-t-load">Cargar puntajes…</button>' +
    '<button type="button" class="btn btn-small" id="macro-t-save">Guardar cita y clases</button></div></div></div>'
  );
}

export function macroTolHtml(p, tol, form, shown, dateOf) {
  const status = tol
    ? `<div class="hint bio-status" id="macro-tol-status">${p.esc(`Cargada: ${loadedLine(tol, dateOf(tol.cargada))}`)}</div>` +
      (tol.cita ? `<div class="hint bio-cita">${data(p, tol.cita)}</div>` : '') +
      `<div class="hint">${p.esc('Clases: ')}${classesLine(p, tol.clases, 'max')}</div>`
    : `<div class="hint bio-status" id="macro-tol-status">${p.esc('Sin tabla: carga una con una columna de familias y otra de valores de tolerancia de 0 a 10.')}</div>`;
  const buttons = tol
    ? '<button type="button" class="btn btn-small" data-mact="tol-view" aria-expanded="' + shown.has('tol') + '">Ver</button>' +
      '<button type="button" class="btn btn-small" data-mact="tol-remove">Quitar</button>'
    : '';
  return (
    '<div class="card" id="macro-tol"><div class="card-head"><h2>Tabla de tolerancia (IBF de Hilsenhoff)</h2></div>' +
    `<div class="bio-table-line"><div>${status}</div><div class="actions">${buttons}</div></div>` +
    (tol && shown.has('tol') ? entriesHtml(p, tol) : '') +
    '<div class="macro-form">' +
    `<label>Fuente (publicación, tabla y fecha) <input id="macro-tol-cita" value="${p.esc(form.cita)}"></label>` +
    `<label>Clases <textarea id="macro-tol-clases" rows="5" spellcheck="false">${p.esc(form.clasesText)}</textarea></label>` +
    `<p class="hint">${p.esc('Una clase por línea: el valor más alto del índice en la clase, su nombre y su significado, separados por tabuladores o por «;». La línea sin límite es la clase del resto.')}</p>` +
    `<p class="load-error" id="macro-tol-error" role="alert">${p.esc(form.error || '')}</p>` +
    '<div class="actions"><button type="button" class="btn btn-small" id="macro-tol-load">Cargar tabla de tolerancia…</button>' +
    '<button type="button" class="btn btn-small" id="macro-tol-save">Guardar fuente y clases</button></div></div></div>'
  );
}
