// The physico-chemical card of the alpha tab: a small sheet of one value per
// site and variable, with unit selectors, keyboard movement, pasting (a block
// of cells, or a whole table at the top-left cell) and "Vaciar" with undo.
// Beside the configured variables, the user's own (fq-vars.js): renamed,
// given a unit label, moved and removed in their headers, added by typing a
// header, each with undo. Values that are numbers are kept as numbers,
// others as typed; the analyses read them through fqNum.
import * as Q from './fq.js';
import { SLOTS } from '../frame/registry.js';
import { FQ_HINT, fqLoadText } from './load.js';
import { decimalOf } from '../frame/numeric.js';
import { FQ_NOTE as NOTE, FQ_OWN_FOOT, fqFoot, fqGridHtml, fqRowsHtml } from './fq-view.js';

const SUBTITLE =
  'Un valor por sitio. Los sitios son los de la tabla de la pestaña 1. Se usan en la pestaña 4 para correlacionarlos con la comunidad.';

// The headers of the user's own variables: renaming, the unit label, moving
// and removing, and the field that adds one; each a step with undo.
function wireHeads(host, { app, five, allVars, edit, redraw, redrawAll, focusNext }) {
  const fieldId = (id) => allVars().some((v) => v.id === id && v.site);
  for (const input of host.querySelectorAll('input.fq-vname')) {
    input.addEventListener('change', () => {
      const res = edit(() => Q.fqRenameVar(app.state, five, input.dataset.v, input.value));
      if (res && res.unchanged) redraw();
    });
  }
  for (const input of host.querySelectorAll('input.fq-vunit')) {
    input.addEventListener('change', () => edit(() => Q.fqSetUnit(app.state, five, input.dataset.v, input.value)));
  }
  for (const b of host.querySelectorAll('button.fq-mv')) {
    b.addEventListener('click', () => edit(() => Q.fqMoveVar(app.state, five, b.dataset.v, Number(b.dataset.by))));
  }
  for (const b of host.querySelectorAll('button.fq-rm')) {
    b.addEventListener('click', () => edit(() => Q.fqRemoveVar(app.state, five, b.dataset.v), fieldId(b.dataset.v)));
  }
  for (const input of host.querySelectorAll('input.fq-vname, input.fq-vunit')) {
    input.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') {
        ev.preventDefault();
        input.blur();
      }
    });
  }
  const add = host.querySelector('input.fq-addin');
  if (add) {
    const commit = () => {
      if (add.value.trim() === '') return;
      const text = add.value;
      add.value = '';
      app.undoable(null, () => Q.fqAddVar(app.state, five, text), (how, res) => {
        // The new column's first cell takes the focus.
        const at = how === 'change' && res && res.id ? allVars().findIndex((v) => v.id === res.id) : -1;
        if (at >= 0) focusNext(1, at + 1);
        if (at >= 0 && allVars()[at].site) redrawAll();
        else redraw();
      });
    };
    add.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') {
        ev.preventDefault();
        commit();
      }
    });
    add.addEventListener('change', commit);
  }
}

// The cells' events, once for the whole grid (rows drawn later need none
// of their own): typing, leaving a cell, Enter and the arrows between
// cells, and a paste of several cells, which goes to `paste` (the sheet's
// own paste, with undo).
function wireCells(grid, { typed, left, move, paste }) {
  const cellOf = (ev) => (ev.target instanceof HTMLInputElement && ev.target.matches('input.fq-in') ? ev.target : null);
  grid.addEventListener('input', (ev) => {
    const input = cellOf(ev);
    if (input) typed(input);
  });
  grid.addEventListener('change', (ev) => {
    const input = cellOf(ev);
    if (input) left(input);
  });
  grid.addEventListener('keydown', (ev) => {
    const input = cellOf(ev);
    if (!input) return;
    const len = input.value.length;
    let done = false;
    if ((ev.key === 'Enter' && ev.shiftKey) || ev.key === 'ArrowUp') done = move(input, -1, 0);
    else if (ev.key === 'Enter' || ev.key === 'ArrowDown') done = move(input, 1, 0);
    else if (ev.key === 'ArrowRight' && input.selectionStart === len && input.selectionEnd === len) done = move(input, 0, 1);
    else if (ev.key === 'ArrowLeft' && input.selectionStart === 0 && input.selectionEnd === 0) done = move(input, 0, -1);
    else return;
    if (done || ev.key === 'Enter') ev.preventDefault();
  });
  grid.addEventListener('paste', (ev) => {
    const input = cellOf(ev);
    if (!input) return;
    const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
    const one = text.replace(/\r?\n$/, '');
    if (!one.includes('\t') && !one.includes('\n')) return;
    ev.preventDefault();
    paste(input, text);
  });
}

// The configured variables' unit choices: a label, stored as chosen.
function wireUnits(host, app) {
  for (const sel of host.querySelectorAll('select.fq-unit')) {
    sel.addEventListener('change', () => {
      const st = app.state;
      st.fq = st.fq || { values: {}, units: {} };
      st.fq.units = st.fq.units || {};
      st.fq.units[sel.dataset.v] = sel.value;
      app.touch();
    });
  }
}

// The card around its grid.
function cardHtml(esc, G, grid) {
  const title = G.fqLabel || 'Variables fisicoquímicas';
  return (
    `<div class="card fq-card" id="fq-card"><div class="card-head"><h2>${esc(title)} <span class="chip">opcional</span></h2>` +
    '<div class="actions"><button type="button" class="btn btn-small" id="fqCopy">Copiar tabla para Excel</button>' +
    '<button type="button" class="btn btn-small" id="fqLoad">Cargar desde Excel</button>' +
    '<button type="button" class="btn btn-small" id="fqClear">Vaciar</button></div></div>' +
    `<p class="intro">${esc(SUBTITLE)}</p>` +
    `<div id="fq-sheet">${grid}</div>` +
    `<p class="hint"><span>${esc(fqFoot(G.fq || []))}</span> <span>${esc(FQ_OWN_FOOT)}</span></p></div>`
  );
}

export function makeFq(app) {
  const { esc, G } = app;
  const five = G.fq || [];
  const siteField = (app.D && app.D.SF) || null;
  let host = null;
  // What the grid was drawn from: its variables, sites and columns of words.
  let drawn = null;
  // The grid cell to give the focus back to once the card is drawn again.
  let refocus = null;

  const sites = () => Q.fqSites(app.views.activeSites());
  // The sheet's variables: the configured ones, then the user's own.
  const allVars = () => Q.fqVars(app.state, five, { siteField });
  const hasField = () => allVars().some((v) => v.site);
  const model = () => ({ esc, G, vars: drawn.vars, state: app.state, lang: app.lang, list: drawn.list, words: drawn.words });

  // A block of rows not drawn yet, drawn now.
  function fill(body) {
    if (!body.isConnected || !body.classList.contains('fq-later')) return;
    body.classList.remove('fq-later');
    body.innerHTML = fqRowsHtml(model(), Number(body.dataset.from), Number(body.dataset.to));
  }

  // Draws the card into its holder (the alpha tab gives it one on each
  // drawing): the first rows at once, the others when they come near the
  // window (or when the keys move to them).
  function render(holder) {
    host = holder;
    const vars = allVars();
    drawn = { vars, list: sites(), words: Q.fqTextIds(app.state, vars) };
    holder.innerHTML = cardHtml(esc, G, fqGridHtml(model()));
    wire();
    for (const body of host.querySelectorAll('tbody.fq-later')) app.drawWhenNear(body, () => fill(body));
    if (refocus) {
      const { r, c } = refocus;
      refocus = null;
      const to = at(r, c);
      if (to) {
        to.focus();
        to.select();
      }
    }
  }

  const redraw = () => {
    if (host && host.isConnected) render(host);
  };
  // After a change of the site field (the altitude), the whole tab: the
  // alpha table shows the field too.
  const redrawAll = () => {
    const tab = app.currentTab ? app.currentTab() : null;
    if (tab && host && host.isConnected && app.drawTab) app.drawTab(tab);
    else redraw();
  };
  const after = (field) => (field ? redrawAll : redraw);

  // The cell at grid row r, column c, its block drawn when it was not.
  function at(r, c) {
    if (r > 0) {
      const body = [...host.querySelectorAll('tbody.fq-later')].find((b) => r > Number(b.dataset.from) && r <= Number(b.dataset.to));
      if (body) fill(body);
    }
    return host.querySelector(`input.fq-in[data-r="${r}"][data-c="${c}"]`);
  }

  function look(input) {
    const odd = !drawn.words.has(drawn.vars[Number(input.dataset.c) - 1]?.id) && Q.isCensored(input.value, app.lang);
    input.classList.toggle('censored', odd);
    if (odd) input.title = NOTE;
    else input.removeAttribute('title');
  }

  function paste(input, text) {
    const r = Number(input.dataset.r);
    const c = Number(input.dataset.c);
    const field = hasField() || (r === 0 && c === 0 && !!siteField);
    app.undoable(null, () => Q.fqPaste(app.state, text, r, c, { sites: sites(), vars: five, G, lang: app.lang, siteField }), after(field));
  }

  function move(input, dr, dc) {
    const to = at(Number(input.dataset.r) + dr, Number(input.dataset.c) + dc);
    if (!to) return false;
    to.focus();
    to.select();
    return true;
  }

  // A change of the catalogue, with undo.
  const edit = (fn, field = false) => app.undoable(null, fn, after(field));
  const focusNext = (r, c) => {
    refocus = { r, c };
  };

  // Typing in a cell (the corner, or a value).
  function typed(input) {
    const r = Number(input.dataset.r);
    const c = Number(input.dataset.c);
    const st = app.state;
    if (r === 0 && c === 0) {
      st.fq = st.fq || { values: {}, units: {} };
      const t = input.value.trim();
      if (t) st.fq.corner = t;
      else delete st.fq.corner;
    } else {
      Q.setFqCell(st, drawn.list, drawn.vars, r, c, input.value, { lang: app.lang, typing: true });
      look(input);
    }
    app.touch();
  }

  // A site field typed here is the alpha table's too: once the cell is
  // left, the tab is drawn again with the focus where it went (known once
  // the change is over).
  function left(input) {
    const v = drawn.vars[Number(input.dataset.c) - 1];
    if (!v || !v.site) return;
    setTimeout(() => {
      const to = document.activeElement;
      refocus = to && host.contains(to) && to.matches('input.fq-in') ? { r: Number(to.dataset.r), c: Number(to.dataset.c) } : null;
      redrawAll();
    }, 0);
  }

  function wire() {
    host.querySelector('#fqClear').onclick = () =>
      app.undoable(null, () => Q.fqClear(app.state, five, { sites: sites(), siteField }), after(hasField()));
    host.querySelector('#fqLoad').onclick = () => app.openLoadDialog('fq');
    host.querySelector('#fqCopy').onclick = () => app.copyTable(Q.fqCopyText(app.state, sites(), allVars(), decimalOf(app.lang)));
    wireUnits(host, app);
    wireHeads(host, { app, five, allVars, edit, redraw, redrawAll, focusNext });
    const grid = host.querySelector('#fq-grid');
    if (grid) wireCells(grid, { typed, left, move, paste });
  }

  // The load dialog's text as the whole sheet, written to the state
  // directly (the grid has no top-left cell while there are no sites): the
  // message of an unrecognised table, or nothing once it was loaded.
  function loadTable(text) {
    const table = Q.fqReadTable(text, { vars: five, state: app.state });
    if (table.error) return table.error;
    const res = app.undoable(
      null,
      () => Q.fqApplyTable(app.state, table, { sites: sites(), lang: app.lang, vars: five, siteField }),
      after(!!siteField),
    );
    return res && res.refused ? res.refused : null;
  }

  return { render, paste: (text, r, c) => paste(at(r, c), text), loadTable, vars: allVars };
}

// The registration: the card in the alpha tab's slot, each site's values
// in the site rows, and the variables offered to the correlations and the
// PCA: every variable of the sheet that holds numbers (the configured five
// and the user's own; the site field as the rows' C), and, for the tables
// that show them all, the columns of words too.
export function fqFeature(ctx) {
  const five = ctx.G.fq || [];
  const siteField = (ctx.D && ctx.D.SF) || null;
  const fq = makeFq(ctx);
  // The sheet's variables and which of them hold words, once per change.
  let known = null;
  const sheetVars = () => {
    const version = ctx.version();
    if (!known || known.version !== version || known.state !== ctx.state) {
      const all = Q.fqVars(ctx.state, five, { siteField });
      const words = Q.fqTextIds(ctx.state, all);
      known = { version, state: ctx.state, all, words, numeric: all.filter((v) => !words.has(v.id)) };
    }
    return known;
  };
  const dec = () => decimalOf(ctx.lang);
  const entry = (v) =>
    v.site
      ? { k: 'C', label: Q.fqLabel(v, ctx.state), sym: v.name, d: siteField.d || 0, text: (site) => Q.fqCellText(ctx.state, site, v, dec()) }
      : {
          k: Q.fqKey(v), label: Q.fqLabel(v, ctx.state), sym: v.name, d: 2,
          // The value as typed (the workbook writes what is not a number as text).
          text: (site) => Q.fqText(ctx.state, site.id, v.id, dec()),
        };
  return {
    name: 'fq',
    api: fq,
    extraKeys: ['fq'],
    boot: [() => convertValues(ctx)],
    cards: five.length ? [{ slot: SLOTS.alfaAfterTable, render: (holder) => fq.render(holder) }] : [],
    loadTargets: five.length
      ? [{
          id: 'fq',
          title: 'Cargar fisicoquímicos de Excel',
          text: fqLoadText(Q.fqNames(five)),
          button: 'Cargar fisicoquímicos',
          sheetHint: FQ_HINT,
          load: (text) => fq.loadTable(text),
        }]
      : [],
    rowAdditions: [(row, site) => Q.fqAddToRow(row, site, ctx.state, sheetVars().numeric, ctx.lang)],
    envVars: [() => sheetVars().numeric.map(entry)],
    envTable: [
      () => {
        const { all, words } = sheetVars();
        return all.map((v) => (words.has(v.id) ? { k: null, label: Q.fqLabel(v, ctx.state), sym: v.name, words: true, text: (site) => Q.fqText(ctx.state, site.id, v.id, dec()) } : entry(v)));
      },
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
