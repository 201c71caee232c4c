// The physico-chemical card's sheet as HTML text. Pure: every function takes
// what it shows.
//   m  { esc, G, vars (the configuration's variables), state, lang,
//        list (the sites, fqSites) }
import * as Q from './fq.js';
import { decimalOf } from '../frame/numeric.js';

export const FQ_NOTE = 'No es un número (por ejemplo, bajo el límite de detección): no entra en las correlaciones';

// The hint under the card.
export const fqFoot = (vars) =>
  `Para pegar una tabla, haz clic en la celda de arriba a la izquierda y usa Ctrl+V: primera columna, los sitios; primera fila, las variables (${Q.fqNames(vars)}, en cualquier orden). Un valor como «<0,01» (bajo el límite de detección) se guarda tal cual, pero no entra en las correlaciones.`;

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

function cellHtml(m, site, v, r, c) {
  const { esc } = m;
  const t = Q.fqText(m.state, site.id, v.id, decimalOf(m.lang));
  const odd = Q.isCensored(t, m.lang);
  return (
    `<td><input class="fq-in${odd ? ' censored' : ''}" data-r="${r}" data-c="${c}" value="${esc(t)}" placeholder="—"` +
    ` aria-label="${esc(`${v.name} · ${site.code || site.name}`)}"${odd ? ` title="${esc(FQ_NOTE)}"` : ''}></td>`
  );
}

// The sheet: a corner, a header per variable, a row per site; a line that
// says where the sites come from when there are none.
export function fqGridHtml(m) {
  const { esc, G, vars, list } = m;
  if (list.length === 0) {
    return `<p class="empty">Primero carga la tabla de ${esc(G.taxPl || 'taxones')} en la pestaña 1: los sitios salen de ahí.</p>`;
  }
  const fq = m.state.fq || {};
  const head =
    `<tr><th class="corner"><input class="fq-in fq-corner" data-r="0" data-c="0" value="${esc(fq.corner || '')}" placeholder="Sitio"` +
    ` title="Haz clic aquí y pega tu tabla de fisicoquímicos (Ctrl+V)" aria-label="Sitio"></th>` +
    vars.map((v) => `<th class="fq-var"><span class="fq-name">${esc(v.name)}</span> ${unitHtml(m, v)}</th>`).join('') +
    '</tr>';
  const body = list
    .map((s, i) => {
      const label = s.name ? `${s.code} · ${s.name}` : s.code || s.name;
      return (
        `<tr><th class="rowhead" title="Los sitios salen de la tabla de la pestaña 1"><span data-notr>${esc(label)}</span></th>` +
        vars.map((v, j) => cellHtml(m, s, v, i + 1, j + 1)).join('') +
        '</tr>'
      );
    })
    .join('');
  return `<div class="table-wrap"><table class="data fq-grid" id="fq-grid"><thead>${head}</thead><tbody>${body}</tbody></table></div>`;
}
