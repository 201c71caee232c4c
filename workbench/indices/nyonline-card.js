// The online classification of the phytoplankton workbench: the card
// "Clasificación en línea" below the sheet, the run that asks the
// species-match service (through the program) for the names whose "Grupo"
// is empty, and the run after a table was pasted or loaded.
import { taxQuery, taxEntry, GBIF_BASE } from '../taxa/taxon.js';
import * as O from './nyonline.js';
import { SLOTS } from '../frame/registry.js';
import { isObj } from '../frame/state.js';

// Wait after a paste or a load before the run starts.
const AFTER_LOAD_MS = 60;
// Rows of the card's table written at a time.
const CHUNK = 60;

// The card's table rows as HTML (taxTable's rows).
const taxRowsHtml = (rows, esc) =>
  rows
    .map((r) => {
      const consulta =
        `<i data-notr>${esc(r.consulta)}</i>` +
        (r.genero ? ' <span class="muted">(género)</span>' : '') +
        (r.estado ? ` <span class="muted" title="Estado en GBIF"><span data-notr>${esc(r.estado)}</span></span>` : '');
      const grupo =
        (r.grupo ? esc(r.grupo) : '<span class="muted">sin grupo</span>') +
        (r.revisar ? ` <span class="chip warn" title="${esc(r.revisar)}">revisar</span>` : '') +
        (r.sinResultado ? ' <span class="muted">sin resultado</span>' : '');
      return `<tr><td><i data-notr>${esc(r.name)}</i></td><td>${consulta}</td><td data-notr>${esc(r.clasif)}</td><td>${grupo}</td></tr>`;
    })
    .join('');

export function makeTaxOnline(ctx, { fetch = (...a) => window.fetch(...a) } = {}) {
  const { esc } = ctx;
  let running = false;
  let last = null;
  let card = null;
  const source = O.taxSource(new URL(GBIF_BASE).host);

  const attr = () => ctx.views.ATTRS().find((a) => a.kind === 'nygaard') || null;
  const active = () => ctx.D.TAXON && attr() !== null;
  const species = () => ctx.views.viewSpecies();
  const pending = () => O.taxPendientes(species(), attr().key);

  const rowsHtml = (rows) => taxRowsHtml(rows, esc);

  // A long table is written a part at a time as its box is scrolled: the
  // layout of hundreds of rows would cost more than the rest of the card.
  let shown = { rows: [], n: 0 };
  function more(wrap) {
    if (shown.n >= shown.rows.length) return;
    if (wrap.scrollTop + wrap.clientHeight < wrap.scrollHeight - 300) return;
    const next = shown.rows.slice(shown.n, shown.n + CHUNK);
    shown.n += next.length;
    wrap.querySelector('tbody').insertAdjacentHTML('beforeend', rowsHtml(next));
  }

  function cardHtml() {
    const key = attr().key;
    const sp = species();
    const n = O.taxPendientes(sp, key).length;
    const btn = O.taxButton(running, n);
    const status = O.taxStatus({ running, last, ...O.taxCounts(sp, key) });
    const rows = O.taxTable(sp, ctx.state.taxref, key);
    const on = O.taxAutoOn(ctx.state);
    const table = rows.length
      ? '<div class="table-wrap" id="taxTableWrap"><table class="data res tax-table" id="taxTable"><thead><tr><th>Taxón</th><th>Consultado</th><th>Clasificación</th><th>Grupo</th></tr></thead><tbody>' +
        rowsHtml(rows.slice(0, CHUNK)) +
        '</tbody></table></div>'
      : '';
    shown = { rows, n: Math.min(CHUNK, rows.length) };
    return (
      '<div class="card" id="taxCard"><div class="card-head"><h3>Clasificación en línea</h3><div class="actions">' +
      `<label class="switch" title="${esc(on ? O.AUTO_ON : O.AUTO_OFF)}"><input type="checkbox" id="taxAuto"${on ? ' checked' : ''}> Completar al pegar</label>` +
      `<button type="button" class="btn btn-small" id="taxRun"${btn.disabled ? ' disabled' : ''}>${esc(btn.text)}</button></div></div>` +
      `<p class="hint">${esc(O.TAX_SUBTITLE(source))}</p>` +
      `<p class="summary" id="taxStatus">${status.map((s) => `<span>${esc(s)}</span>`).join(' ')}</p>` +
      table +
      `<p class="hint">${esc(O.TAX_FOOT(source))}</p></div>`
    );
  }

  // Draws the card into its box below the sheet (at every drawing of the
  // sheet), or again where it stands.
  function renderTaxCard(after) {
    if (after) {
      card = null;
      if (!active()) return;
      card = document.createElement('div');
      card.className = 'tax-holder';
      after.appendChild(card);
    }
    if (!card || !card.isConnected || !active()) return;
    card.innerHTML = cardHtml();
    card.querySelector('#taxRun').onclick = () => taxCompletar(false);
    const wrap = card.querySelector('#taxTableWrap');
    if (wrap) wrap.addEventListener('scroll', () => more(wrap), { passive: true });
    card.querySelector('#taxAuto').onchange = (ev) => {
      const on = ev.target.checked;
      const tax = isObj(ctx.state.tax) ? ctx.state.tax : {};
      if (on) delete tax.auto;
      else tax.auto = false;
      ctx.state.tax = tax;
      ctx.save();
      ctx.toast(on ? O.AUTO_ON : O.AUTO_OFF);
      renderTaxCard();
    };
  }

  // One run over the pending rows; `auto` when it follows a paste or a load.
  async function taxCompletar(auto = false) {
    if (!active() || running) return null;
    const key = attr().key;
    const jobs = O.taxJobs(pending());
    if (pending().length === 0) {
      if (!auto) ctx.toast(O.NOTHING_PENDING);
      return null;
    }
    running = true;
    renderTaxCard();
    const t0 = performance.now();
    let res;
    try {
      res = await O.taxAsk(jobs, {
        cached: (k) => taxEntry(ctx.state.taxref, k) !== null,
        ask: (parts) => taxQuery(parts, '', { fetch, server: !!ctx.appInfo }),
      });
    } finally {
      running = false;
    }
    // Written on the state as it is now: only rows still pending, and the
    // undo point just before.
    let counts = null;
    const write = () => {
      counts = O.taxApply(ctx.state, ctx.views.viewSpecies(), res.answers, key);
      last = { error: res.error, queried: res.queried, ...counts, ms: performance.now() - t0 };
      return counts;
    };
    const redraw = () => ctx.drawHome();
    const message = () => O.taxMessage({ error: res.error, ...counts });
    // After a paste the lookup's message goes under the paste's, so that
    // both can be read.
    const how = { keep: auto };
    if (O.taxWillWrite(ctx.views.viewSpecies(), ctx.state.taxref, res.answers, key)) {
      ctx.undoable(message, write, () => redraw(), how);
    } else {
      write();
      ctx.touch();
      redraw();
      ctx.toast(message(), undefined, how);
    }
    return last;
  }

  // After a table was pasted or loaded: a run a moment later, when the
  // lookup on paste is on and some row is pending.
  function taxTrasCargar() {
    if (!active() || !O.taxAutoOn(ctx.state) || pending().length === 0) return;
    window.setTimeout(() => taxCompletar(true), AFTER_LOAD_MS);
  }

  return { renderTaxCard, taxCompletar, taxTrasCargar, running: () => running, last: () => last };
}

export function taxOnlineFeature(ctx) {
  const t = makeTaxOnline(ctx);
  return {
    name: 'taxonline',
    api: t,
    extraKeys: ['tax', 'taxref'],
    cards: [{ slot: SLOTS.sheetAfter, render: (holder) => t.renderTaxCard(holder) }],
    afterTableLoad: () => t.taxTrasCargar(),
  };
}
