// The physico-chemical card of the alpha tab: a small sheet of one value per
// site and variable, with unit selectors, keyboard movement, pasting (a block
// of cells, or a whole table at the top-left cell) and "Vaciar" with undo.
// Values that are numbers are kept as numbers, others as typed; the
// analyses read them through fqNum.
import * as Q from './fq.js';
import { SLOTS } from '../frame/registry.js';
import { FQ_HINT, fqLoadText } from './load.js';
import { decimalOf } from '../frame/numeric.js';
import { FQ_NOTE as NOTE, fqFoot, fqGridHtml } from './fq-view.js';

const SUBTITLE =
  'Un valor por sitio. Los sitios son los de la tabla de la pestaña 1. Se usan en la pestaña 4 para correlacionarlos con la comunidad.';

export function makeFq(app) {
  const { esc, G } = app;
  const vars = G.fq || [];
  let host = null;

  const sites = () => Q.fqSites(app.views.activeSites());
  // Draws the card into its holder (the alpha tab gives it one on each
  // drawing).
  function render(holder) {
    host = holder;
    const title = G.fqLabel || 'Variables fisicoquímicas';
    holder.innerHTML =
      `<div class="card fq-card" id="fq-card"><div class="card-head"><h2>${esc(title)} <span class="chip">opcional</span></h2>` +
      '<div class="actions"><button type="button" class="btn btn-small" id="fqLoad">Cargar desde Excel</button>' +
      '<button type="button" class="btn btn-small" id="fqClear">Vaciar</button></div></div>' +
      `<p class="intro">${esc(SUBTITLE)}</p>` +
      `<div id="fq-sheet">${fqGridHtml({ esc, G, vars, state: app.state, lang: app.lang, list: sites() })}</div>` +
      `<p class="hint">${esc(fqFoot(vars))}</p></div>`;
    wire();
  }

  const redraw = () => {
    if (host && host.isConnected) render(host);
  };

  const inputs = () => [...host.querySelectorAll('input.fq-in')];
  const at = (r, c) => host.querySelector(`input.fq-in[data-r="${r}"][data-c="${c}"]`);

  function look(input) {
    const odd = Q.isCensored(input.value, app.lang);
    input.classList.toggle('censored', odd);
    if (odd) input.title = NOTE;
    else input.removeAttribute('title');
  }

  function paste(input, text) {
    const r = Number(input.dataset.r);
    const c = Number(input.dataset.c);
    app.undoable(null, () => Q.fqPaste(app.state, text, r, c, { sites: sites(), vars, G, lang: app.lang }), redraw);
  }

  function move(input, dr, dc) {
    const to = at(Number(input.dataset.r) + dr, Number(input.dataset.c) + dc);
    if (!to) return false;
    to.focus();
    to.select();
    return true;
  }

  function wire() {
    host.querySelector('#fqClear').onclick = () => app.undoable(null, () => Q.fqClear(app.state, vars), redraw);
    host.querySelector('#fqLoad').onclick = () => app.openLoadDialog('fq');
    for (const sel of host.querySelectorAll('select.fq-unit')) {
      sel.addEventListener('change', () => {
        const st = app.state;
        st.fq = st.fq || { values: {}, units: {} };
        st.fq.units = st.fq.units || {};
        st.fq.units[sel.dataset.v] = sel.value;
        app.touch();
      });
    }
    const list = sites();
    for (const input of inputs()) {
      input.addEventListener('input', () => {
        const r = Number(input.dataset.r);
        const c = Number(input.dataset.c);
        const st = app.state;
        if (r === 0 && c === 0) {
          st.fq = st.fq || { values: {}, units: {} };
          const t = input.value.trim();
          if (t) st.fq.corner = t;
          else delete st.fq.corner;
        } else {
          Q.setFqCell(st, list, vars, r, c, input.value, { lang: app.lang, typing: true });
          look(input);
        }
        app.touch();
      });
      input.addEventListener('keydown', (ev) => {
        const len = input.value.length;
        let done = false;
        if ((ev.key === 'Enter' && ev.shiftKey) || ev.key === 'ArrowUp') done = move(input, -1, 0);
        else if (ev.key === 'Enter' || ev.key === 'ArrowDown') done = move(input, 1, 0);
        else if (ev.key === 'ArrowRight' && input.selectionStart === len && input.selectionEnd === len) done = move(input, 0, 1);
        else if (ev.key === 'ArrowLeft' && input.selectionStart === 0 && input.selectionEnd === 0) done = move(input, 0, -1);
        else return;
        if (done || ev.key === 'Enter') ev.preventDefault();
      });
      input.addEventListener('paste', (ev) => {
        const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
        const one = text.replace(/\r?\n$/, '');
        if (!one.includes('\t') && !one.includes('\n')) return;
        ev.preventDefault();
        paste(input, text);
      });
    }
  }

  // The load dialog's text as the whole sheet, written to the state
  // directly (the grid has no top-left cell while there are no sites): the
  // message of an unrecognised table, or nothing once it was loaded.
  function loadTable(text) {
    const table = Q.fqReadTable(text, { vars });
    if (table.error) return table.error;
    const res = app.undoable(null, () => Q.fqApplyTable(app.state, table, { sites: sites(), lang: app.lang }), redraw);
    return res && res.refused ? res.refused : null;
  }

  return { render, paste: (text, r, c) => paste(at(r, c), text), loadTable };
}

// The registration: the card in the alpha tab's slot, each site's values
// in the site rows, and the variables offered to the correlations and the PCA.
export function fqFeature(ctx) {
  const vars = ctx.G.fq || [];
  const fq = makeFq(ctx);
  return {
    name: 'fq',
    api: fq,
    extraKeys: ['fq'],
    boot: [() => convertValues(ctx)],
    cards: vars.length ? [{ slot: SLOTS.alfaAfterTable, render: (holder) => fq.render(holder) }] : [],
    loadTargets: vars.length
      ? [{
          id: 'fq',
          title: 'Cargar fisicoquímicos de Excel',
          text: fqLoadText(Q.fqNames(vars)),
          button: 'Cargar fisicoquímicos',
          sheetHint: FQ_HINT,
          load: (text) => fq.loadTable(text),
        }]
      : [],
    rowAdditions: [(row, site) => Q.fqAddToRow(row, site, ctx.state, vars, ctx.lang)],
    envVars: [
      () =>
        vars.map((v) => ({
          k: Q.fqKey(v), label: Q.fqLabel(v, ctx.state), sym: v.name, d: 2,
          // The value as typed (the workbook writes what is not a number as text).
          text: (site) => Q.fqText(ctx.state, site.id, v.id, decimalOf(ctx.lang)),
        })),
    ],
  };
}

// Values an earlier edition stored as typed become numbers at start-up,
// once the file as it was is kept aside; when it cannot be kept, nothing
// changes.
async function convertValues(ctx) {
  const raw = ctx.storedText();
  if (raw === null || !ctx.state.fq) return;
  const probe = Q.fqToNumbers(structuredClone({ fq: ctx.state.fq }), ctx.lang);
  if (probe.n === 0) return;
  const place = await ctx.keepAside(raw);
  if (place === null) return;
  Q.fqToNumbers(ctx.state, ctx.lang);
  ctx.touch();
  ctx.showNotice(Q.fqNumbersNotice(probe.decimal).replace('{0}', place), false, { append: true });
}
