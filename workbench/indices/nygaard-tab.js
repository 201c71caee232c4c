// Tab 5 of the phytoplankton workbench, "Cocientes de Nygaard": the
// quotients per site with their readings, the composite's class on the
// chosen scale, the notes, the stacked bars of taxa per group and the
// composite's bars. Also the look of the "Grupo" cells of the sheet, and
// the composite in the site rows (and so in the correlations and the PCA).
import { nyScale, nyCellTip, nyGroup, taxonGroups, fitoAddToRow, FITO_VARS, nyNeedGroups, nyLeftOut, nyMark } from './nygaard.js';
import { nyStackSvg } from './nystack.js';
import { bioBarsSvg } from '../charts/bars.js';
import * as V from './nygaard-view.js';
import { nygaardSheet, nyBookInput } from './nygaard-book.js';
import { isObj } from '../frame/state.js';

// Above this many sites the charts wait until they come near the window.
const LAZY_SITES = 40;


// The look of a "Grupo" cell: { cls, title, placeholder }.
export function nyCellLook(text, attr = {}) {
  const g = nyGroup(text);
  if (g === null) return { cls: 'ny-empty', title: attr.emptyTitle || '', placeholder: attr.placeholder || 'grupo' };
  return { cls: g === '?' ? 'ny-bad' : g === 'otro' ? 'ny-otro' : '', title: nyCellTip(text) };
}

export function makeNygaard(ctx) {
  const { esc } = ctx;
  let host = null;
  const o = () => ({ esc, fmt: ctx.fmt, copyNum: ctx.copyNum, decimal: ctx.F.decimal });

  // The groups of the taxa in view, read once per change.
  let env = { key: null };
  const groupsNow = () => {
    const key = `${ctx.version()}\u0000${ctx.view}`;
    if (env.key !== key) {
      const species = ctx.views.viewSpecies();
      env = { key, species, groups: taxonGroups(species) };
    }
    return env;
  };
  // vec: the site's values by taxon of the view, when the rows give it.
  const addToRow = (row, site, vec = null) => {
    const e = groupsNow();
    const ok = vec && vec.length === e.species.length;
    fitoAddToRow(row, site, { species: e.species, cellVal: ctx.views.cellVal, groups: e.groups, vec: ok ? vec : null });
  };

  const scale = () => nyScale(ctx.state.fito);

  // Whether some named taxon in view has a group text at all.
  const anyGroup = () => ctx.views.viewSpecies().some((sp) => String(sp.name ?? '').trim() !== '' && String(sp.grupo ?? '').trim() !== '');

  // The two charts; with many sites each is drawn when it comes near the
  // window, after the table.
  function drawCharts(sites, results, sc) {
    const stack = host.querySelector('#nyStack');
    const comp = host.querySelector('#nyComp');
    const fmt = (v, d) => ctx.fmt(v, d);
    const width = (el) => Math.max(300, el.clientWidth || 520);
    const drawStack = () => { stack.innerHTML = nyStackSvg(width(stack), sites, results, fmt); };
    const drawComp = () => {
      const values = results.map((r) => r.q.comp.v);
      const lines = sc.lines.map((v) => ({ value: v, label: ctx.fmt(v, 0) }));
      const marks = results.map((r) => nyMark(nyLeftOut(r, 'comp')));
      comp.innerHTML = bioBarsSvg(width(comp), sites, values, sc.classes, 'Cociente compuesto', lines, 2, null, fmt, marks);
    };
    if (sites.length > LAZY_SITES) {
      ctx.drawWhenNear(stack, drawStack);
      ctx.drawWhenNear(comp, drawComp);
    } else {
      drawStack();
      drawComp();
    }
  }

  function render(panel) {
    host = panel;
    const t = ctx.rows();
    const sites = t.rows.map((r) => r.s);
    const results = t.rows.map((r) => r.ny);
    const sc = scale();
    const op = o();
    let body;
    if (sites.length === 0) {
      body = `<p class="empty" id="nyEmpty">${esc(V.NY_NO_SITES)}</p>`;
    } else {
      body =
        (anyGroup() ? '' : `<p class="note" id="nyNoGroups">${esc(V.NY_NO_GROUPS)}</p>`) +
        V.tableHtml(op, sites, results, sc) +
        V.notesHtml(op, sites, results) +
        V.needHtml(op, nyNeedGroups(ctx.views.viewSpecies()));
    }
    const charts = sites.length === 0
      ? ''
      : '<div class="ny-charts">' +
        '<div class="card chart-card"><div class="card-head"><h3>Taxones por grupo</h3></div>' +
        '<p class="hint">Número de taxones presentes de cada grupo de Nygaard</p>' +
        `<div class="chart" id="nyStack"></div>${V.legendHtml(op)}</div>` +
        '<div class="card chart-card"><div class="card-head"><h3>Cociente compuesto por sitio</h3></div>' +
        `<p class="hint">Color según la escala ${esc(sc.label)} · «—»: sin desmidiáceas, no se calcula</p>` +
        '<div class="chart" id="nyComp"></div></div></div>';
    panel.innerHTML =
      V.headHtml(op) +
      '<div class="card" id="fito-ny"><div class="card-head"><h2>Resultados por sitio</h2>' +
      (sites.length ? '<div class="actions"><button type="button" class="btn btn-small" id="nyCopy">Copiar tabla para Excel</button></div>' : '') +
      `</div><p class="hint">${esc(V.NY_HINT)}</p>` +
      V.scaleHtml(op, sc) +
      body +
      V.rangesHtml(op, sc) +
      '</div>' +
      charts;
    if (sites.length) drawCharts(sites, results, sc);
    panel.querySelector('#nyScale').onchange = (ev) => {
      const fito = isObj(ctx.state.fito) ? ctx.state.fito : {};
      ctx.state.fito = { ...fito, escala: ev.target.value };
      ctx.touch();
      render(panel);
    };
    const copy = panel.querySelector('#nyCopy');
    if (copy) copy.onclick = () => ctx.copyTable(V.copyText(op, sites, results, sc));
  }

  return { render, addToRow, scale };
}

// The registration.
export function fitoFeature(ctx) {
  const tab = makeNygaard(ctx);
  const isNy = (a) => a && a.kind === 'nygaard';
  return {
    name: 'fito',
    api: tab,
    extraKeys: ['fito'],
    tabs: [{ id: 'tab-fito', frag: 'fito', n: 5, title: 'Cocientes de Nygaard', when: (c) => c.G.fito === true, render: (panel) => tab.render(panel) }],
    rowAdditions: (row, site, _ctx, vec) => tab.addToRow(row, site, vec),
    idxVars: FITO_VARS,
    sheets: [{ n: 6, build: (book) => (ctx.G.fito === true ? nygaardSheet(book, nyBookInput(ctx)) : null) }],
    bookParams: [
      (c) => {
        if (c.G.fito !== true) return [];
        const sc = nyScale(c.state.fito);
        return [
          { label: 'Escala del cociente compuesto de Nygaard', value: { text: sc.label } },
          { label: 'Cocientes de Nygaard calculados con', value: { text: 'el número de taxones de cada grupo (no la abundancia)' } },
          { ref: true, value: sc.cita },
        ];
      },
    ],
    sheet: {
      attrLook: (app, sp, a) => (isNy(a) ? nyCellLook(sp[a.key], a) : null),
      // A typed group changes its cell's look at once.
      attrTyped: (app, sp, a, input) => {
        if (!isNy(a)) return;
        const look = nyCellLook(sp[a.key], a);
        const td = input.closest('td');
        if (td) {
          td.classList.remove('ny-empty', 'ny-bad', 'ny-otro');
          if (look.cls) td.classList.add(look.cls);
        }
        input.title = look.title;
        input.placeholder = look.placeholder || a.placeholder || '';
      },
    },
  };
}
