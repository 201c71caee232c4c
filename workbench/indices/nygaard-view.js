// The phytoplankton quotients tab as HTML text: the heading and guide card,
// the scale selector with its classes, the results table, the notes, the
// legend of the stacked bars, the ranges table, and the copy for a
// spreadsheet. Pure: every function takes what it shows.
//
// `o` (the options shared by the functions):
//   esc(text)       HTML escaping
//   fmt(v, d)       a number for people
//   copyNum(v, d)   a number for a spreadsheet
//   decimal         the interface's decimal mark, for the ranges
import {
  NY_GROUPS, NY_Q, NY_SCALES, NY_NONE, NY_CITA, NY_LABEL, nyReading, nyClass, nyRange, nyNoteParts, NY_NOTES_FOOT, NY_NO_NOTES,
  NY_CLASS_READ, NY_UNDECIDED, NY_ONLINE_TIP, nyLeftOut, nyMark, NY_PARTIAL_TIP, NY_PARTIAL_NOTE,
} from './nygaard.js';
import { classChipStyle } from '../charts/bars.js';

export const NY_TITLE = 'Cocientes de Nygaard';
export const NY_LEAD =
  'Cinco cocientes entre grupos de algas, calculados con el número de taxones de cada grupo presente en el sitio (no con la abundancia). El grupo de cada taxón se carga en la columna «Grupo» de la pestaña 1.';
export const NY_NO_SITES = 'Primero carga la tabla de fitoplancton en la pestaña 1.';
export const NY_NO_GROUPS =
  'Ningún taxón tiene grupo todavía. Complétalo en la columna «Grupo» de la pestaña 1: sin grupos, los cocientes no se pueden calcular.';
export const NY_HINT = 'Pasa el cursor sobre un cociente para ver su lectura según los rangos de referencia.';
export const NY_RANGES_LINE =
  'Los rangos de los cuatro cocientes simples son los de Nygaard tal como los tabula la publicación de 2014; se superponen y varían entre autores.';
const SIMPLE = NY_Q.filter((q) => q.key !== 'comp');
const COMP = NY_Q.find((q) => q.key === 'comp');

// A class's colour as written in the page.
// The chip of a class: its name on its class colour.
const classChip = (o, c, title = '') =>
  `<span class="chip cls" style="${classChipStyle(c.col)}"${title ? ` title="${o.esc(title)}"` : ''}>${o.esc(c.name)}</span>`;

// The colour square of a group.
const square = (col) => `<i class="ny-sq" style="background:${col}"></i>`;

export function headHtml(o) {
  const formulas = NY_Q.map((q) => `<li><b>${o.esc(q.name)}</b> = <span>${o.esc(q.formula)}</span></li>`).join('');
  return (
    `<div class="card"><div class="card-head"><h2>${o.esc(NY_TITLE)} <span class="chip accent">fitoplancton</span></h2></div>` +
    `<p class="intro">${o.esc(NY_LEAD)}</p></div>` +
    '<div class="card ny-guide"><div class="card-head"><h3>Cuándo y cómo se usan</h3></div>' +
    '<p>Orientan sobre el estado trófico de lagos, lagunas y embalses a partir de la composición del fitoplancton.</p>' +
    '<p>La hipótesis: en aguas pobres en nutrientes dominan las desmidiáceas y las diatomeas pennadas; en aguas ricas, las cianobacterias, las Chlorococcales, las diatomeas centrales y las euglenofitas.</p>' +
    `<ul class="ny-formulas">${formulas}</ul>` +
    '<p>Cada término es el número de taxones del grupo presentes en el sitio.</p>' +
    '<p class="hint">Sin desmidiáceas, tres cocientes quedan «s/c» (sin calcular). Los rangos de los cocientes simples se superponen y varían entre autores. Hace falta identificar al menos hasta género.</p>' +
    `<p class="hint" id="nyClassNames">${classNamesHtml(o)}</p>` +
    `<p class="hint ny-cita" data-notr>${o.esc(NY_CITA)}</p></div>`
  );
}

// Which names of higher taxa the "Grupo" column reads, and which it does
// not guess.
export const NY_READS_LEAD = 'La columna «Grupo» también lee estos nombres de clase u orden:';
export const NY_UNDECIDED_LEAD = 'No deciden un grupo y no se adivinan:';
export function classNamesHtml(o) {
  const read = NY_CLASS_READ.map((c) => `<span data-notr>${o.esc(c.names.join(', '))}</span> → <span>${o.esc(NY_LABEL[c.key])}</span>`).join('; ');
  const undecided = NY_UNDECIDED.filter((u) => u.id !== 'diatom').map((u) => `<span>${o.esc(u.why)}</span>`).join('; ');
  return `<span>${o.esc(NY_READS_LEAD)}</span> ${read}. <span>${o.esc(NY_UNDECIDED_LEAD)}</span> ${undecided}. <span>${o.esc(NY_ONLINE_TIP)}</span>.`;
}

// The rows that need a group, by the text they hold: undecided class
// names first (in the order of NY_UNDECIDED), then other texts not
// recognised, then empty cells. need: from nyNeedGroups.
export const NY_NEED_TITLE = 'Filas que necesitan un grupo';
export const NY_NEED_EMPTY = 'sin grupo';
export const NY_NEED_OTHER = 'grupo no reconocido';
const LIST_MAX = 12;
export function needHtml(o, need) {
  if (!need.length) return '';
  const items = need.map((n) => {
    const names = n.names.slice(0, LIST_MAX).join(', ') + (n.names.length > LIST_MAX ? ', …' : '');
    const head = n.undecided
      ? `<b data-notr>${o.esc(n.text)}</b> (${n.names.length}): <span>${o.esc(n.undecided.why)}</span>`
      : `<b>${o.esc(n.text === '' ? NY_NEED_EMPTY : NY_NEED_OTHER)}</b>${n.text === '' ? '' : ` <span data-notr>«${o.esc(n.text)}»</span>`} (${n.names.length})`;
    return `<li>${head} · <i data-notr>${o.esc(names)}</i></li>`;
  });
  return (
    `<div class="ny-need" id="nyNeed"><p><b>${o.esc(NY_NEED_TITLE)}</b></p><ul>${items.join('')}</ul>` +
    `<p class="hint"><span>${o.esc(NY_ONLINE_TIP)}</span>.</p></div>`
  );
}

// The scale selector and the classes of the scale in force.
export function scaleHtml(o, scale) {
  const options = NY_SCALES.map((s) => `<option value="${o.esc(s.key)}"${s.key === scale.key ? ' selected' : ''}>${o.esc(s.label)}</option>`).join('');
  const chips = scale.classes
    .map((c) => `${classChip(o, c, c.meaning)} <span class="muted">${o.esc(c.range)}</span>`)
    .join(' · ');
  return (
    `<label class="ny-scale">Escala del cociente compuesto <select id="nyScale">${options}</select></label>` +
    `<p class="ny-classes" id="nyClasses">${chips}</p>`
  );
}

const has = (names) => names.length > 0;

// The table of results: one row per site.
//   sites: [{ code, name }]; results: nygaardSite per site; scale in force.
export function tableHtml(o, sites, results, scale) {
  const head1 =
    '<th class="rowhead" rowspan="2">Sitio</th><th class="num"><span class="sym" data-notr>S</span></th>' +
    NY_GROUPS.map((g) => `<th class="num ny-g" rowspan="2" title="${o.esc(g.label)}">${square(g.col)}<span>${o.esc(g.short)}</span></th>`).join('') +
    SIMPLE.map((q) => `<th class="num" title="${o.esc(q.formula)}">${o.esc(q.name.slice(0, 5) + '.')}</th>`).join('') +
    `<th class="num" title="${o.esc(COMP.formula)}">Comp.</th><th rowspan="2">Lectura</th>`;
  const head2 =
    '<th class="num nm">Taxones</th>' +
    SIMPLE.map((q) => `<th class="num nm" title="${o.esc(q.formula)}">${o.esc(q.name)}</th>`).join('') +
    `<th class="num nm" title="${o.esc(COMP.formula)}">${o.esc(COMP.name)}</th>`;
  const sc = (reason) => `<span class="muted" title="${o.esc('No se calcula: ' + reason)}">s/c</span>`;
  const body = sites
    .map((s, i) => {
      const r = results[i];
      const name = s.name ? ` <span class="muted" data-notr>${o.esc(s.name)}</span>` : '';
      const counts = NY_GROUPS.map((g) => {
        const n = r.cnt[g.key];
        return `<td class="num${n === 0 ? ' muted' : ''}">${n}</td>`;
      }).join('');
      const simple = SIMPLE.map((Q) => {
        const q = r.q[Q.key];
        if (q.v === null) return `<td class="num">${sc(q.reason)}</td>`;
        const rd = nyReading(Q, q.v, o.decimal);
        const n = nyLeftOut(r, Q.key);
        const tip = `${rd.name} · ${rd.text}` + (n ? ` · ${NY_PARTIAL_TIP(n)}` : '');
        return `<td class="num${n ? ' ny-partial' : ''}" title="${o.esc(tip)}">${o.esc(o.fmt(q.v, 2))}${mark(n)}</td>`;
      }).join('');
      const c = r.q.comp;
      let comp;
      if (c.v === null) comp = `<td class="num">${sc(c.reason)}</td><td><span class="muted">—</span></td>`;
      else {
        const cls = nyClass(scale, c.v);
        const n = nyLeftOut(r, 'comp');
        const tip = n ? ` title="${o.esc(NY_PARTIAL_TIP(n))}"` : '';
        comp =
          `<td class="num${n ? ' ny-partial' : ''}"${tip}><b>${o.esc(o.fmt(c.v, 2))}</b>${mark(n)}</td>` +
          `<td>${cls ? classChip(o, cls, `${cls.meaning} · rango ${cls.range}` + (n ? ` · ${NY_PARTIAL_TIP(n)}` : '')) : ''}${mark(n)}</td>`;
      }
      return `<tr><th class="rowhead"><b class="mono" data-notr>${o.esc(s.code)}</b>${name}</th><td class="num">${r.S}</td>${counts}${simple}${comp}</tr>`;
    })
    .join('');
  const partial = results.some((r) => NY_Q.some((Q) => nyLeftOut(r, Q.key) > 0));
  return (
    `<div class="table-wrap tall"><table class="data res ny-table" id="ny-table"><thead><tr>${head1}</tr><tr>${head2}</tr></thead><tbody>${body}</tbody></table></div>` +
    (partial ? `<p class="hint" id="nyPartialNote">${o.esc(NY_PARTIAL_NOTE)}</p>` : '')
  );
}

// The mark of a partial quotient in a cell.
const mark = (n) => (n ? `<sup class="ny-mark" data-notr>${nyMark(n)}</sup>` : '');

// The notes under the table: a list item per site with something to report.
export function notesHtml(o, sites, results) {
  const items = [];
  sites.forEach((s, i) => {
    const r = results[i];
    const p = nyNoteParts(r);
    const parts = [];
    if (has(r.sinGrupo)) parts.push(`<b>sin grupo:</b> <span data-notr>${o.esc(p.sinGrupo)}</span>`);
    if (has(r.dudosos)) parts.push(`<b>grupo no reconocido:</b> <span data-notr>${o.esc(p.dudosos)}</span>`);
    const off = NY_Q.filter((Q) => r.q[Q.key].v === null);
    if (off.length) {
      const list = off.map((Q) => `<span>${o.esc(Q.name.toLowerCase())}</span> (<span>${o.esc(r.q[Q.key].reason)}</span>)`).join('; ');
      parts.push(`<span class="muted">no se calcula: ${list}</span>`);
    }
    if (parts.length) items.push(`<li><b class="mono" data-notr>${o.esc(s.code)}</b>: ${parts.join(' · ')}</li>`);
  });
  if (!items.length) return `<p class="hint" id="nyNotes">${o.esc(NY_NO_NOTES)}</p>`;
  return `<div id="nyNotes"><ul class="ny-notes">${items.join('')}</ul><p class="hint">${o.esc(NY_NOTES_FOOT)}</p></div>`;
}

// The legend of the stacked bars.
export const legendHtml = (o) =>
  '<p class="ny-legend">' +
  [...NY_GROUPS, NY_NONE].map((g) => `<span>${square(g.col)}${o.esc(g.label)}</span>`).join('') +
  '</p>';

// The collapsed table of reference ranges and citations.
export function rangesHtml(o, scale) {
  const rows = NY_Q.map((Q) => {
    const oli = Q.oli ? nyRange(Q.oli, o.decimal) : 'según la escala elegida';
    const eu = Q.eu ? nyRange(Q.eu, o.decimal) : 'según la escala elegida';
    return `<tr><th class="rowhead">${o.esc(Q.name)}</th><td>${o.esc(Q.formula)}</td><td class="num">${o.esc(oli)}</td><td class="num">${o.esc(eu)}</td></tr>`;
  }).join('');
  return (
    '<details class="formulas ny-ranges"><summary>Rangos de referencia y citas</summary>' +
    '<div class="table-wrap"><table class="data res"><thead><tr><th class="rowhead">Cociente</th><th>Fórmula (número de taxones)</th><th class="num">Oligotrófico</th><th class="num">Eutrófico</th></tr></thead>' +
    `<tbody>${rows}</tbody></table></div>` +
    `<p>${o.esc(NY_RANGES_LINE)}</p><p${scale.cita === NY_CITA ? ' data-notr' : ''}>${o.esc(scale.cita)}</p></details>`
  );
}

// The results as tab-separated text for a spreadsheet.
export function copyText(o, sites, results, scale) {
  const head = ['Sitio', 'S', ...NY_GROUPS.map((g) => g.label), ...NY_Q.map((q) => q.name), 'Lectura', 'Sin grupo reconocido'];
  const lines = [head.join('\t')];
  sites.forEach((s, i) => {
    const r = results[i];
    const q = NY_Q.map((Q) => (r.q[Q.key].v === null ? 's/c' : o.copyNum(r.q[Q.key].v, 2)));
    const cls = nyClass(scale, r.q.comp.v);
    lines.push([s.code, r.S, ...NY_GROUPS.map((g) => r.cnt[g.key]), ...q, cls ? cls.name : '', r.fuera].join('\t'));
  });
  return lines.join('\n');
}
