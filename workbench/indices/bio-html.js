// The tab "Índices bióticos" as HTML, card by card: pure functions of the
// results and the tables. `p`, the pen: { esc (text for HTML), num(v, d)
// (a number in the page's language), dec (its decimal mark), decOut(v) (a
// number as a field shows it) }.
import {
  BIO_IDX, BMWP_CLASSES, ASPT_CLASSES, abiClasses, BMWP_LINES, ASPT_LINES, abiLines, ABI_REF_CITA, ASPT_CITA, ASPT_LIST,
  ASPT_ROUND, ABI_NOTE, BMWP_CLASS_NOTE, ABI_CLASS_NOTE, BMWP_CHART_SUB, ASPT_CHART_SUB,
} from './bio-tables.js';
import { refTab, loadedTab, abiAltWarn } from './bio.js';
import { bioNoteParts, BIO_NO_NOTES, BIO_EMPTY, tableLine, scoreDec } from './bio-text.js';
import { classOf, withDec } from './common.js';
import { classChipStyle } from '../charts/bars.js';

const IDS = ['bmwp', 'bmwpc', 'abi'];

// The guide's three columns: name, subtitle, when, how, mind.
const GUIDE = [
  {
    id: 'bmwp', name: "BMWP' del NOA", sub: 'Índice principal del Noroeste Argentino',
    when: 'Ríos y arroyos de montaña y pedemonte del Noroeste Argentino; es el índice principal para la región.',
    how: 'Suma del puntaje (1 a 10) de cada familia presente. Las familias que la tabla del NOA no tiene se completan con la tabla boliviana (BMWP/Bol), si está activada.',
    mind: 'Es una suma: depende del esfuerzo de muestreo. Compara sólo sitios muestreados con el mismo método.',
  },
  {
    id: 'aspt', name: "ASPT'", sub: 'Puntaje promedio por familia',
    when: "Siempre junto al BMWP', nunca solo.",
    how: "BMWP' dividido por el número de familias con puntaje. Al ser un promedio, depende menos del esfuerzo de muestreo.",
    mind: 'Con pocas familias, una sola mueve mucho el valor.',
  },
  {
    id: 'abi', name: 'ABI', sub: 'Andean Biotic Index',
    when: 'Ríos altoandinos desde 2000 m s.n.m. hasta el límite de las nieves.',
    how: 'Suma del puntaje de cada familia presente, con su propia tabla.',
    mind: 'Bajo 2000 m no está calibrado: se calcula igual y se marca con un aviso junto al valor.',
  },
];

const RULES = [
  ['Familias sin puntaje', 'Una familia presente que no está en la tabla no suma nada; se informa por sitio, debajo de los resultados.'],
  ['Familia antes que orden', 'Una familia con entrada propia usa su puntaje, aunque una entrada de varias familias cubra su orden.'],
  ['Chironomidae rojos', 'Para puntuarlos aparte, cárgalos en la tabla como una fila «Chironomidae (rojos)».'],
  ['Scirtidae y Helodidae', 'Cualquiera de los dos nombres encuentra el puntaje.'],
];


// A class chip: the class name on its class colour, the meaning and range
// in its tooltip. Roman numerals are left as written.
const chip = (p, c, { notr = false } = {}) => {
  if (!c) return '<span class="muted">—</span>';
  const name = notr ? `<span data-notr>${p.esc(c.name)}</span>` : p.esc(c.name);
  return `<span class="chip cls" style="${classChipStyle(c.col)}" title="${p.esc(`${c.meaning} · rango ${withDec(c.range, p.dec)}`)}">${name}</span>`;
};

// A stored name or source line is data: the translation leaves it alone.
const data = (p, t) => `<span data-notr>${p.esc(t)}</span>`;
// The ASPT' class note: which classes these are (a sentence of ours, the
// citation inside it stays as written), then the classes and the
// rounding, which the dictionaries give with the language's decimal mark.
const asptNote = (p) => `<span>${p.esc(ASPT_CITA)}</span> <span>${p.esc(ASPT_LIST)}</span> <span>${p.esc(ASPT_ROUND)}</span>`;

export function guideHtml(p) {
  const cols = GUIDE.map((g) => {
    const cita = g.id === 'aspt' ? BIO_IDX.bmwp.cita : BIO_IDX[g.id].cita;
    const extra = g.id === 'aspt' ? asptNote(p) : g.id === 'abi' ? p.esc(ABI_NOTE) : '';
    return (
      `<div class="bio-col" data-guide="${g.id}"><h3>${p.esc(g.name)}</h3><p class="hint">${p.esc(g.sub)}</p>` +
      `<p><b>Cuándo usarlo:</b> ${p.esc(g.when)}</p><p><b>Cómo se calcula:</b> ${p.esc(g.how)}</p>` +
      `<p><b>Para tener en cuenta:</b> ${p.esc(g.mind)}</p>` +
      (extra ? `<p class="hint">${extra}</p>` : '') +
      `<p class="hint bio-cita">${data(p, cita)}</p>` +
      (g.id === 'abi' ? `<p class="hint bio-cita">${data(p, ABI_REF_CITA)}</p>` : '') +
      '</div>'
    );
  }).join('');
  const rules = RULES.map(([h, t]) => `<li><b>${p.esc(h)}.</b> ${p.esc(t)}</li>`).join('');
  return (
    `<div class="card" id="bio-guide"><div class="card-head"><h2>Qué índice usar</h2></div>` +
    `<div class="bio-guide">${cols}</div><ul class="bio-rules">${rules}</ul></div>`
  );
}

function entriesHtml(p, id, tab) {
  const anyOrden = tab.rows.some((r) => r.orden);
  const head = `<tr><th>Familia o grupo</th><th class="num">Puntaje</th>${anyOrden ? '<th>Orden</th>' : ''}</tr>`;
  const body = tab.rows
    .map((r) => `<tr><td>${data(p, r.name)}</td><td class="num">${p.esc(p.num(r.score, scoreDec(r.score)))}</td>${anyOrden ? `<td>${data(p, r.orden)}</td>` : ''}</tr>`)
    .join('');
  return (
    `<div class="bio-entries" data-entries="${id}"><p class="hint">${p.esc(`${BIO_IDX[id].short}: ${tab.rows.length} entradas`)}</p>` +
    `<div class="table-wrap tall"><table class="data res"><thead>${head}</thead><tbody>${body}</tbody></table></div></div>`
  );
}



export function tablesHtml(p, bio, shown) {
  const lines = IDS.map((id) => {
    const tab = refTab(bio, id);
    const loaded = loadedTab(bio, id);
    const line = tableLine(id, tab);
    let status;
    if (!tab) status = p.esc(line.status);
    else {
      const src = tab.builtIn ? tab.fuente : tab.archivo;
      // The source line of a built-in table is this program's text; a
      // file name is the user's.
      const own = tab.builtIn || src === 'tabla pegada';
      status = `<span>${p.esc(`Cargada: ${tab.rows.length} entradas`)}</span> · ${own ? `<span>${p.esc(src)}</span>` : data(p, src)}`;
    }
    const off = id === 'bmwpc' && !tab;
    const buttons = [
      `<button type="button" class="btn btn-small" data-act="load" data-id="${id}">${off ? 'Cargar tabla' : 'Reemplazar'}</button>`,
    ];
    if (id === 'bmwpc') buttons.push(`<button type="button" class="btn btn-small" data-act="switch" data-id="${id}">${off ? 'Activar' : 'Desactivar'}</button>`);
    if (tab) buttons.push(`<button type="button" class="btn btn-small" data-act="view" data-id="${id}" aria-expanded="${shown.has(id)}">Ver</button>`);
    if (loaded) {
      buttons.push(`<button type="button" class="btn btn-small" data-act="remove" data-id="${id}">${id === 'bmwpc' ? 'Quitar' : 'Volver a la de Aquor'}</button>`);
    }
    return (
      `<div class="bio-table" data-tab="${id}"><div class="bio-table-line"><div><b>${p.esc(line.title)}</b>` +
      `<div class="hint bio-status">${status}</div></div><div class="actions">${buttons.join('')}</div></div>` +
      (tab && shown.has(id) ? entriesHtml(p, id, tab) : '') +
      '</div>'
    );
  }).join('');
  return `<div class="card" id="bio-tables"><div class="card-head"><h2>Tablas de puntaje</h2></div>${lines}</div>`;
}

export function refHtml(p, R) {
  const k = abiClasses(R);
  const chips = k.map((c) => `${chip(p, c)} <span class="num">${p.esc(c.range)}</span>`).join(' · ');
  return (
    `<div class="bio-ref"><label for="bio-abiref">Valor de referencia del ABI para la cuenca</label> ` +
    `<input id="bio-abiref" class="num" inputmode="decimal" placeholder="96" value="${p.esc(p.decOut(R))}">` +
    `<span class="hint bio-ref-classes">Clases: ${chips}</span></div>`
  );
}

export function resultsHtml(p, c) {
  const copy = `<div class="actions"><button type="button" class="btn btn-small" id="bio-copy">Copiar tabla para Excel</button></div>`;
  const headOf = (sym, name, title = '') =>
    `<th class="num"${title ? ` title="${p.esc(title)}"` : ''}><span class="sym" data-notr>${p.esc(sym)}</span> <span class="nm">${p.esc(name)}</span></th>`;
  if (c.sites.length === 0) {
    return `<div class="card" id="bio-results"><div class="card-head"><h2>Resultados por sitio</h2>${copy}</div><p class="empty">${p.esc(BIO_EMPTY)}</p></div>`;
  }
  const abiK = abiClasses(c.R);
  const head =
    '<tr><th class="rowhead">Sitio</th>' +
    headOf('Alt', 'Altitud (m)', 'Se carga en la pestaña 2, Diversidad alfa') +
    headOf('F', 'Familias') +
    headOf("BMWP'", 'Puntaje') +
    '<th>Clase</th>' +
    headOf('n', 'Con puntaje', 'Familias que encontraron puntaje en la tabla') +
    headOf("ASPT'", "BMWP' / n") +
    '<th>Clase</th>' +
    headOf('ABI', 'Puntaje') +
    '<th>Clase</th></tr>';
  const body = c.rows
    .map((r, i) => {
      const s = c.sites[i];
      const name = s.name ? ` <span class="muted">${p.esc(s.name)}</span>` : '';
      const warn = abiAltWarn(c.alt[i]);
      const mark = warn ? ` <span class="bio-alt warn" data-warn="${warn.kind}" title="${p.esc(warn.tip)}">${p.esc(warn.mark)}</span>` : '';
      return (
        `<tr data-site="${p.esc(s.code)}"><th class="rowhead"><b class="mono">${p.esc(s.code)}</b>${name}</th>` +
        `<td class="num">${p.esc(p.num(c.alt[i], 0))}</td><td class="num">${r.F}</td>` +
        `<td class="num">${p.esc(p.num(r.BMWP, 0))}</td><td data-cls="bmwp">${chip(p, classOf(BMWP_CLASSES, r.BMWP), { notr: true })}</td>` +
        `<td class="num">${r.bmwp.n}</td><td class="num">${p.esc(p.num(r.ASPT, 2))}</td><td data-cls="aspt">${chip(p, classOf(ASPT_CLASSES, r.ASPT))}</td>` +
        `<td class="num">${p.esc(p.num(r.ABI, 0))}${mark}</td><td data-cls="abi">${chip(p, classOf(abiK, r.ABI))}</td></tr>`
      );
    })
    .join('');
  return (
    `<div class="card" id="bio-results"><div class="card-head"><h2>Resultados por sitio</h2>${copy}</div>` +
    `<p class="hint">Pasa el cursor sobre una clase para ver su significado y su rango.</p>` +
    `<div class="table-wrap tall"><table class="data res" id="bio-table"><thead>${head}</thead><tbody>${body}</tbody></table></div>` +
    '<div id="bio-notes"></div></div>'
  );
}

export function notesHtml(p, c) {
  const items = [];
  c.rows.forEach((r, i) => {
    const parts = bioNoteParts(r, p.num);
    if (parts.length === 0) return;
    const html = parts
      .map((part) => `<span class="${part.muted ? 'muted' : ''}"><b>${p.esc(part.head)}</b>: ${data(p, part.text)}</span>`)
      .join(' · ');
    items.push(`<li data-site="${p.esc(c.sites[i].code)}"><b class="mono">${p.esc(c.sites[i].code)}</b> ${html}</li>`);
  });
  return items.length ? `<ul class="bio-notes">${items.join('')}</ul>` : `<p class="hint">${p.esc(BIO_NO_NOTES)}</p>`;
}

// The three charts: id, title, subtitle, values, classes, limit lines, decimals.
export const chartDefs = (c, decOut) => [
  {
    id: 'bmwp', title: "BMWP' por sitio", sub: BMWP_CHART_SUB, label: "BMWP'",
    values: c.rows.map((r) => r.BMWP), classes: BMWP_CLASSES, lines: BMWP_LINES.map((v) => ({ value: v, label: String(v) })), d: 0,
  },
  {
    id: 'aspt', title: "ASPT' por sitio", sub: ASPT_CHART_SUB, label: "ASPT'",
    values: c.rows.map((r) => r.ASPT), classes: ASPT_CLASSES, lines: ASPT_LINES.map((v) => ({ value: v, label: decOut(v) })), d: 2,
  },
  {
    id: 'abi', title: 'ABI por sitio', sub: 'Color según las clases calculadas con el valor de referencia', label: 'ABI',
    values: c.rows.map((r) => r.ABI), classes: abiClasses(c.R), lines: abiLines(c.R).map((v) => ({ value: v, label: String(v) })), d: 0,
  },
];

export function chartsHtml(p, c) {
  if (c.sites.length === 0) return '<div class="bio-charts" id="bio-charts"></div>';
  return (
    '<div class="bio-charts" id="bio-charts">' +
    chartDefs(c, p.decOut)
      .map((ch) => `<div class="card chart-card" data-chart="${ch.id}"><div class="card-head"><h3>${p.esc(ch.title)}</h3></div><p class="hint">${p.esc(ch.sub)}</p><div class="chart" id="bio-chart-${ch.id}"></div></div>`)
      .join('') +
    '</div>'
  );
}

export function classTablesHtml(p, R) {
  const table = (title, scale, noteHtml, notr) =>
    `<div class="bio-classes"><h3>${p.esc(title)}</h3><table class="data res"><thead><tr><th>Clase</th><th>Rango</th><th>Significado</th></tr></thead><tbody>` +
    scale.map((c) => `<tr><td>${chip(p, c, { notr })}</td><td class="num">${p.esc(withDec(c.range, p.dec))}</td><td>${p.esc(c.meaning)}</td></tr>`).join('') +
    `</tbody></table><p class="hint">${noteHtml}</p></div>`;
  const Rtext = p.num(R, Number.isInteger(R) ? 0 : 1);
  return (
    `<details class="card bio-class-tables" id="bio-class-tables"><summary>Clases de calidad de cada índice</summary><div class="bio-guide">` +
    table("BMWP' del NOA", BMWP_CLASSES, p.esc(BMWP_CLASS_NOTE), true) +
    table("ASPT'", ASPT_CLASSES, asptNote(p), false) +
    table(`ABI · referencia de la cuenca ${Rtext}`, abiClasses(R), p.esc(ABI_CLASS_NOTE), false) +
    '</div></details>'
  );
}
