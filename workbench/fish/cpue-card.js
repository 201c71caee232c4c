// The per-site CPUE in the alpha tab, under the index table: a card drawn
// only while some site has an effort.
import * as E from './effort.js';
import { fishTbl, nShortOf } from './tbl.js';

const TITLE = 'CPUE por sitio';
const LEAD = 'Captura del sitio dividida por su esfuerzo de muestreo (se carga debajo de la tabla de la pestaña 1).';

export function cpueCardHtml(ctx, values) {
  const { esc } = ctx;
  const tbl = fishTbl(ctx);
  if (!E.anyEffort(tbl)) return '';
  const model = E.effortRows(tbl);
  const unit = E.effortUnit(ctx.state);
  const byId = values.bySite;
  const body = model.rows
    .map((r) => {
      const v = byId.get(r.site.id);
      const cpue = v && typeof v.CPUE === 'number' ? v.CPUE : r.cpue;
      const label = r.site.name ? `${r.site.code} · ${r.site.name}` : r.site.code || r.site.name;
      return (
        `<tr><td class="site" data-notr>${esc(label)}</td><td class="num">${esc(ctx.fmt(r.N, E.nDecimals(r.N)))}</td>` +
        `<td class="num" data-notr>${esc(r.effort === null ? '—' : r.text)}</td>` +
        `<td class="num">${cpue === null ? '—' : `<b>${esc(ctx.fmt(cpue, E.cpueDecimals(cpue)))}</b>`}</td></tr>`
      );
    })
    .join('');
  return (
    `<div class="card cpue-card"><div class="card-head"><h2>${esc(TITLE)}</h2></div><p class="intro">${esc(LEAD)}</p>` +
    '<div class="table-wrap"><table class="res effort"><thead><tr><th>Sitio</th>' +
    `<th class="num"><span class="sym" data-notr>N</span> <span class="nm">${esc(nShortOf(ctx))}</span></th>` +
    `<th class="num"><span class="sym" data-notr>E</span> <span class="nm">${esc(unit ? `Esfuerzo (${unit})` : 'Esfuerzo')}</span></th>` +
    '<th class="num"><span class="sym" data-notr>CPUE</span> <span class="nm" data-notr>N / E</span></th></tr></thead>' +
    `<tbody>${body}</tbody></table></div></div>`
  );
}
