// The physico-chemical card's sheet as HTML text. Pure: every function takes
// what it shows.
//   m  { esc, G, vars (the sheet's variables, fqVars), state, lang,
//        list (the sites, fqSites), words (the ids of the variables that
//        are mostly text, fqTextIds) }
import * as Q from './fq.js';
import { decimalOf } from '../frame/numeric.js';

export const FQ_NOTE = 'No es un número (por ejemplo, bajo el límite de detección): no entra en las correlaciones';

// The hint under the card.
export const fqFoot = (vars) =>
  `Para pegar una tabla, haz clic en la celda de arriba a la izquierda y usa Ctrl+V: primera columna, los sitios; primera fila, las variables (${Q.fqNames(vars)}, en cualquier orden). Un valor como «<0,01» (bajo el límite de detección) se guarda tal cual, pero no entra en las correlaciones.`;
export const FQ_OWN_FOOT =
  'Cualquier otra columna (fósforo total, nitratos, turbidez, profundidad, sustrato…) se agrega como variable propia, con el nombre y la unidad de su encabezado: puedes renombrarla, cambiar su unidad, moverla o quitarla. Una columna casi toda de texto (como el sustrato) se muestra y se exporta, pero no entra en las correlaciones.';
export const FQ_WORDS = 'Casi todo texto: se muestra y se exporta, pero no entra en las correlaciones';

// A variable's unit: a choice when it has several, its one unit otherwise.
function unitHtml(m, v) {
  const { esc } = m;
  const units = v.units || [];
  const cur = Q.fqUnit(m.state, v);
  if (units.length >= 2) {
    return (
      `<select class="fq-unit" data-v="${esc(v.id)}" aria-label="${esc(`Unidad de ${v.name}`)}">` +
      units.map((u) => `<option value="${esc(u)}"${u === cur ? ' selected' : ''} data-notr>${esc(u)}</option>`).join('') +
      '</select>'
    );
  }
  return units.length === 1 && units[0] ? `<span class="fq-u" data-notr>${esc(units[0])}</span>` : '';
}

// The header of a variable of the user's own: its name and unit label as
// fields, the buttons that move and remove it, and the mark of a column of
// words.
function ownHeadHtml(m, v, i, n) {
  const { esc } = m;
  const id = esc(v.id);
  const btn = (cls, by, title, text, off) =>
    `<button type="button" class="fq-tool ${cls}" data-v="${id}"${by ? ` data-by="${by}"` : ''} title="${esc(title)}" aria-label="${esc(`${title}: ${v.name}`)}"${off ? ' disabled' : ''}>${text}</button>`;
  return (
    `<th class="fq-var fq-own" data-v="${id}"><span class="fq-own-head">` +
    `<input class="fq-vname" data-v="${id}" data-own-undo value="${esc(v.name)}" aria-label="${esc(`Nombre de la variable ${v.name}`)}" size="${Math.max(4, Math.min(18, v.name.length + 1))}">` +
    `<input class="fq-vunit" data-v="${id}" data-own-undo value="${esc(v.unit)}" placeholder="unidad" aria-label="${esc(`Unidad de ${v.name}`)}" size="${Math.max(5, Math.min(12, v.unit.length + 1))}">` +
    (m.words && m.words.has(v.id) ? ` <span class="chip fq-words" title="${esc(FQ_WORDS)}">texto</span>` : '') +
    '</span><span class="fq-tools">' +
    btn('fq-mv', '-1', 'Mover a la izquierda', '←', i === 0) +
    btn('fq-mv', '1', 'Mover a la derecha', '→', i === n - 1) +
    btn('fq-rm', '', 'Quitar la variable', '×', false) +
    '</span></th>'
  );
}

function cellHtml(m, site, v, r, c) {
  const { esc } = m;
  const t = Q.fqCellText(m.state, site, v, decimalOf(m.lang));
  const words = !!(m.words && m.words.has(v.id));
  const odd = !words && Q.isCensored(t, m.lang);
  return (
    `<td><input class="fq-in${odd ? ' censored' : ''}${words ? ' words' : ''}" data-r="${r}" data-c="${c}" value="${esc(t)}" placeholder="—"` +
    ` aria-label="${esc(v.own ? `Valor de ${v.name} en ${site.code || site.name}` : `${v.name} · ${site.code || site.name}`)}"${odd ? ` title="${esc(FQ_NOTE)}"` : ''}></td>`
  );
}

// Rows of the sheet drawn at once; the others in blocks of this many,
// when they come near the window.
export const FQ_BLOCK = 30;

// The rows of sites from..to − 1 (0-based, in list order).
export function fqRowsHtml(m, from, to) {
  const { esc, vars, list } = m;
  let out = '';
  for (let i = from; i < Math.min(to, list.length); i++) {
    const s = list[i];
    const label = s.name ? `${s.code} · ${s.name}` : s.code || s.name;
    out +=
      `<tr><th class="rowhead" title="Los sitios salen de la tabla de la pestaña 1"><span data-notr>${esc(label)}</span></th>` +
      vars.map((v, j) => cellHtml(m, s, v, i + 1, j + 1)).join('') +
      '<td class="fq-add"></td></tr>';
  }
  return out;
}

// The sheet: a corner, a header per variable, a row per site; a line that
// says where the sites come from when there are none. The first FQ_BLOCK
// rows are drawn; each further block is an empty body (class fq-later,
// data-from, data-to) whose one row holds its place, `rowH` px per site,
// to be drawn with fqRowsHtml.
export function fqGridHtml(m, { rowH = 29 } = {}) {
  const { esc, G, vars, list } = m;
  if (list.length === 0) {
    return `<p class="empty">Primero carga la tabla de ${esc(G.taxPl || 'taxones')} en la pestaña 1: los sitios salen de ahí.</p>`;
  }
  const fq = m.state.fq || {};
  const own = vars.filter((v) => v.own);
  const head =
    `<tr><th class="corner"><input class="fq-in fq-corner" data-r="0" data-c="0" value="${esc(fq.corner || '')}" placeholder="Sitio"` +
    ` title="Haz clic aquí y pega tu tabla de fisicoquímicos (Ctrl+V)" aria-label="Sitio"></th>` +
    vars.map((v) => (v.own ? ownHeadHtml(m, v, own.indexOf(v), own.length) : `<th class="fq-var"><span class="fq-name">${esc(v.name)}</span> ${unitHtml(m, v)}</th>`)).join('') +
    `<th class="fq-add"><input class="fq-addin" data-own-undo placeholder="+ Variable" aria-label="Variable nueva"` +
    ` title="${esc('Escribe el nombre de una variable nueva, con su unidad entre paréntesis si tiene (por ejemplo, PT (µg/L)), y pulsa Enter')}"></th>` +
    '</tr>';
  let later = '';
  for (let from = FQ_BLOCK; from < list.length; from += FQ_BLOCK) {
    const to = Math.min(list.length, from + FQ_BLOCK);
    later += `<tbody class="fq-later" data-from="${from}" data-to="${to}"><tr><td colspan="${vars.length + 2}" style="height:${(to - from) * rowH}px"></td></tr></tbody>`;
  }
  return (
    `<div class="table-wrap"><table class="data fq-grid" id="fq-grid"><thead>${head}</thead>` +
    `<tbody>${fqRowsHtml(m, 0, FQ_BLOCK)}</tbody>${later}</table></div>`
  );
}
