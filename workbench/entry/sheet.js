// The data tab: the table of taxa by site.
import { normalizeEstados } from '../frame/views.js';

// The table as one HTML string: attribute columns beside the taxon column,
// one column per site, one row per taxon in view.
export function gridHtml(app) {
  const { esc, views, D } = app;
  const sites = app.state.sites;
  const species = views.viewSpecies();
  const attrs = views.ATTRS();
  const left = !!app.G.attrsLeft;
  const attrHead = attrs.map((a) => `<th class="attr" title="${esc(a.help || '')}">${esc(a.label)}</th>`).join('');
  const parts = [];
  parts.push('<table class="data grid"><thead><tr>');
  if (left) parts.push(attrHead);
  parts.push(`<th class="rowhead">${esc(app.state.corner || D.TAX)}</th>`);
  if (!left) parts.push(attrHead);
  for (const s of sites) parts.push(`<th class="site">${esc(s.code)}</th>`);
  parts.push('</tr></thead><tbody>');
  for (const sp of species) {
    const attrCells = attrs.map((a) => `<td class="attr">${esc(sp[a.key] || '')}</td>`).join('');
    parts.push('<tr>');
    if (left) parts.push(attrCells);
    parts.push(`<th class="rowhead">${esc(sp.name)}</th>`);
    if (!left) parts.push(attrCells);
    for (const s of sites) {
      const v = sp.counts[s.id];
      parts.push(`<td class="num">${v === undefined ? '' : esc(app.decOut(v))}</td>`);
    }
    parts.push('</tr>');
  }
  parts.push('</tbody></table>');
  return parts.join('');
}

export function renderGrid(app, panel) {
  normalizeEstados(app.state, app.D);
  const n = app.views.viewSpecies().length;
  panel.innerHTML =
    `<div class="card"><div class="card-head"><h2>Tabla de ${app.esc(app.views.viewPl())} por sitio</h2></div>` +
    `<p class="intro">${app.esc(app.G.tablaIntro)}</p>` +
    `<div class="gridwrap">${gridHtml(app)}</div>` +
    `<p class="summary">${n} ${app.esc(n === 1 ? app.D.TAX_ONE : app.D.TAX_PL)} · ${app.state.sites.length} ${app.state.sites.length === 1 ? 'sitio' : 'sitios'}</p></div>`;
}

export const sheetFeature = { tabs: [{ id: 'tab-datos', n: 1, render: renderGrid }] };
