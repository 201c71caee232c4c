// The drawn part of the data tab's sheet: which rows and columns are in the
// document, redrawing them as the box scrolls, measuring a row and a
// column, and the totals written into the drawn cells.
//
// Every function takes the sheet `sh` that makeSheet (sheet.js) builds:
//   app, G, D, esc, registry   the page's context and configuration
//   panel       the tab's element, null before the first drawing
//   grid        { sites, rows } in display order
//   attrs       the attribute columns of the view
//   win         the drawn rows (1.. ghost row) and columns (1.. ghost column)
//   rowH, colW  a row's height and a site column's width, in pixels
//   measured    whether they were measured
//   lastTotals  the totals last counted (table.js totals)
//   zeroed      WeakMap taxon → Map(site id → text) of cells typed or
//               pasted that count as 0
//   widening    whether the whole buffer is to be drawn once idle
import * as T from './table.js';
import * as V from './sheet-view.js';
import * as N from './sheet-nav.js';
import { siteVar } from '../frame/sitevars.js';
import { storedFactors, factorLabel, levelOf } from './factors.js';

// Rows and columns drawn beyond the visible ones on each side.
const ROW_BUFFER = 8;
const COL_BUFFER = 6;
// A whole drawing puts in the visible cells and these few more; the rest of
// the buffer follows once the page is idle, so that the first frame after a
// large paste comes sooner.
export const FIRST_ROW_BUFFER = 2;
export const FIRST_COL_BUFFER = 1;
const WIDEN_AFTER = 250;

export const wrapEl = (sh) => sh.panel && sh.panel.querySelector('.sheet-wrap');
export const tableEl = (sh) => sh.panel && sh.panel.querySelector('#sheet');
export const nRows = (sh) => sh.grid.rows.length + 1;
export const nCols = (sh) => sh.grid.sites.length + 1;
export const hooks = (sh, name) => sh.registry.sheet.filter((h) => typeof h[name] === 'function').map((h) => h[name]);
export const ghostWord = ({ D, app }) =>
  (D.MULTI ? (D.SUBS.find((s) => s.id === app.view) || {}).one || D.TAX_ONE : D.TAX_ONE).toLowerCase();

// ---- cells that count as 0

export function zeroedText(sh, sp, site) {
  const m = sh.zeroed.get(sp);
  return m ? m.get(site.id) : undefined;
}

export function setZeroed(sh, sp, site, text) {
  let m = sh.zeroed.get(sp);
  if (text === undefined) {
    if (m) m.delete(site.id);
    return;
  }
  if (!m) sh.zeroed.set(sp, (m = new Map()));
  m.set(site.id, text);
}

// What sheet-view.js draws.
export function model(sh) {
  const { app, G, grid, attrs } = sh;
  return {
    sites: grid.sites, rows: grid.rows, attrs, left: !!G.attrsLeft && attrs.length > 0,
    corner: app.state.corner || '', ghostWord: ghostWord(sh), sLabel: siteVar('S', app.unitOf()).label, nLabel: siteVar('N', app.unitOf()).label,
    factors: storedFactors(app.state).map((f) => ({ k: f.k, label: factorLabel(f.nombre || f.k), levelOf: (site) => levelOf(site, f.k) })),
    num: (v) => app.decOut(v), zeroed: (sp, site) => zeroedText(sh, sp, site), esc: sh.esc, win: sh.win, rowH: sh.rowH, colW: sh.colW,
    look: (sp, a) => {
      const out = {};
      for (const fn of hooks(sh, 'attrLook')) Object.assign(out, fn(app, sp, a) || {});
      return out;
    },
    note: (sp) => {
      for (const fn of hooks(sh, 'nameNote')) {
        const n = fn(app, sp);
        if (n) return n;
      }
      return null;
    },
  };
}

// ---- the drawn part

// The rows and columns to draw for the box's scroll position; before the
// box is laid out (or while it is small, just before a paste fills it)
// the window's size stands for its visible size.
export function wanted(sh, wrap, rowBuffer = ROW_BUFFER, colBuffer = COL_BUFFER) {
  // The box grows with its table up to its largest height.
  const cap = wrap ? parseFloat(getComputedStyle(wrap).maxHeight) : NaN;
  const screen = window.innerHeight || 900;
  const height = Math.max(wrap ? wrap.clientHeight : 0, cap > 0 ? Math.min(screen, cap) : screen);
  const width = Math.max(wrap ? wrap.clientWidth : 0, window.innerWidth || 1400);
  // Where the site columns begin: the first drawn site header or the
  // spacer before it (the corner, kept in view, moves with the scroll).
  const first = wrap && wrap.querySelector('thead th.hsp-l, thead th.site');
  const lead = first ? first.offsetLeft : 0;
  return {
    rows: N.span({ offset: wrap ? wrap.scrollTop : 0, length: height, size: sh.rowH, count: nRows(sh), buffer: rowBuffer }),
    cols: N.span({ offset: Math.max(0, (wrap ? wrap.scrollLeft : 0) - lead), length: width, size: sh.colW, count: nCols(sh), buffer: colBuffer }),
  };
}

// Keeps what has the focus, to give it back after the drawn part changed.
function focusState() {
  const el = document.activeElement;
  if (!(el instanceof HTMLInputElement) || !el.closest('#sheet')) return null;
  return { r: el.dataset.r, c: el.dataset.c, a: el.dataset.a, s: el.selectionStart, e: el.selectionEnd };
}

function refocus(sh, f) {
  if (!f) return;
  const sel = f.a !== undefined ? `input.at[data-r="${f.r}"][data-a="${f.a}"]` : `input[data-r="${f.r}"][data-c="${f.c}"]`;
  const el = tableEl(sh).querySelector(sel);
  if (!el) return;
  el.focus({ preventScroll: true });
  try {
    el.setSelectionRange(f.s, f.e);
  } catch {
    // not a text input
  }
}

// Redraws the drawn part when the visible part leaves it (or always, with
// `force`; with `first`, only the visible part and a few more), keeping
// totals and focus.
export function slide(sh, force = false, first = false) {
  const table = tableEl(sh);
  if (!table) return;
  const want = first ? wanted(sh, wrapEl(sh), FIRST_ROW_BUFFER, FIRST_COL_BUFFER) : wanted(sh, wrapEl(sh));
  const rowsOk = N.covers(sh.win.rows, want.rows, ROW_BUFFER, 1, nRows(sh));
  const colsOk = N.covers(sh.win.cols, want.cols, COL_BUFFER, 1, nCols(sh));
  if (!force && rowsOk && colsOk) return;
  const f = focusState();
  if (force || !colsOk) {
    sh.win = want;
    const m = model(sh);
    table.tHead.innerHTML = V.headRowHtml(m);
    table.tBodies[0].innerHTML = V.bodyHtml(m);
    table.tFoot.innerHTML = V.footHtml(m);
  } else {
    sh.win = { rows: want.rows, cols: sh.win.cols };
    table.tBodies[0].innerHTML = V.bodyHtml(model(sh));
  }
  paintTotals(sh);
  refocus(sh, f);
}

// Draws the whole buffer around the visible part after a drawing that
// held only the visible part: a moment later (the first frames after a
// paste stay free), when the page is idle.
export function widenLater(sh) {
  if (sh.widening) return;
  sh.widening = true;
  const run = () => {
    sh.widening = false;
    if (!tableEl(sh)) return;
    const want = wanted(sh, wrapEl(sh));
    const holds = (d, w) => d.from <= w.from && d.to >= w.to;
    if (!holds(sh.win.rows, want.rows) || !holds(sh.win.cols, want.cols)) slide(sh, true);
  };
  window.setTimeout(() => {
    if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(run, { timeout: 1000 });
    else run();
  }, WIDEN_AFTER);
}

// Brings cell (r, c) into the drawn part, scrolling to it when it is out
// of view.
export function ensureCell(sh, r, c) {
  const wrap = wrapEl(sh);
  if (!wrap) return;
  const { win } = sh;
  const rowIn = r < 1 || (r >= win.rows.from && r <= win.rows.to);
  const colIn = c === undefined || c < 1 || (c >= win.cols.from && c <= win.cols.to);
  if (rowIn && colIn) return;
  if (!rowIn) wrap.scrollTop = Math.max(0, (r - 3) * sh.rowH);
  if (!colIn) wrap.scrollLeft = Math.max(0, (c - 3) * sh.colW);
  slide(sh, true);
}

// Measures a row's height and a site column's width; gives whether they
// differ from what the drawing assumed.
export function measure(sh) {
  const table = tableEl(sh);
  let changed = false;
  const row = table.querySelector('tbody tr[data-row]');
  if (row && row.offsetHeight > 0 && row.offsetHeight !== sh.rowH) {
    sh.rowH = row.offsetHeight;
    changed = true;
  }
  const heads = table.querySelectorAll('thead th.site');
  if (heads.length >= 2) {
    const w = heads[1].offsetLeft - heads[0].offsetLeft;
    if (w > 0 && Math.abs(w - sh.colW) > 0.5) {
      sh.colW = w;
      changed = true;
    }
  }
  return changed;
}

// ---- totals

const setText = (el, text) => {
  if (el && el.textContent !== text) el.textContent = text;
};

// The totals of the given rows and columns only.
function paintSome(table, t, only) {
  for (const r of only.rows) setText(table.querySelector(`td[data-tot="${r}"]`), t.rows[r - 1] ? t.rows[r - 1].text : '');
  for (const c of only.cols) {
    setText(table.querySelector(`td[data-f="S${c}"]`), t.sites[c - 1].textS);
    setText(table.querySelector(`td[data-f="N${c}"]`), t.sites[c - 1].textN);
  }
}

// Every drawn total and the summary.
function paintAll(sh, table, t) {
  for (const td of table.querySelectorAll('td[data-tot]')) {
    const row = t.rows[Number(td.dataset.tot) - 1];
    setText(td, row ? row.text : '');
  }
  for (const td of table.querySelectorAll('tfoot td[data-f]')) {
    const key = td.dataset.f;
    if (key[1] === 'T') continue;
    const s = t.sites[Number(key.slice(1)) - 1];
    if (s) setText(td, key[0] === 'S' ? s.textS : s.textN);
  }
  setText(sh.panel.querySelector('#sheetSummary'), t.summary);
}

// Writes the kept totals into the drawn cells: all of them, or only the
// given rows and columns.
function paintTotals(sh, only = null) {
  const t = sh.lastTotals;
  const table = tableEl(sh);
  if (!t || !table) return;
  if (only) paintSome(table, t, only);
  else paintAll(sh, table, t);
  setText(table.querySelector('td[data-f="ST"]'), t.total.textS);
  setText(table.querySelector('td[data-f="NT"]'), t.total.textN);
}

// Row totals, the two footer rows and the summary, counted again.
export function updateTotals(sh) {
  if (!tableEl(sh)) return;
  const { app, G, D } = sh;
  sh.lastTotals = T.totals(app.state, { G, D, view: app.view, lang: app.lang });
  paintTotals(sh);
  for (const fn of sh.registry.totals) fn(app);
}

// After some cells changed: their rows' and columns' totals only.
export function retotalCells(sh, cells) {
  const { app } = sh;
  const done = sh.lastTotals ? T.retotal(sh.lastTotals, cells, { grid: sh.grid, views: app.views, fmt: app.F }) : null;
  if (!done) return updateTotals(sh);
  paintTotals(sh, done);
  for (const fn of sh.registry.totals) fn(app);
}
