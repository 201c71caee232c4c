// The data tab: the taxa-by-site sheet, edited like a small spreadsheet.
// Recognition, replacement, cells and totals are pure functions in
// table.js, the sheet's HTML in sheet-view.js, keys and the drawn part in
// sheet-nav.js; this module binds them to the document.
import * as T from './table.js';
import * as V from './sheet-view.js';
import * as N from './sheet-nav.js';
import { siteVar } from '../frame/sitevars.js';
import { SLOTS } from '../frame/registry.js';
import { mainLoadText } from './load.js';
import { dataSheet } from './book-sheet.js';

const HINT = 'Clic en A1 y Ctrl+V pega la tabla entera · Enter o flechas para moverte · escribe en «+ sitio» o «+ taxón» para agregar';
const PASTE_HINT = 'Copia la tabla en Excel y pégala en la celda A1: la primera fila son los sitios y la primera columna, las especies';
const UNIT_HINT = 'Qué representan los números de la tabla. No cambia los cálculos, sólo cómo se nombran.';
const TRANSPOSE_HINT = 'Cambia filas por columnas: los sitios pasan a ser taxones y los taxones, sitios';

// Rows and columns drawn beyond the visible ones on each side.
const ROW_BUFFER = 8;
const COL_BUFFER = 6;
// A whole drawing puts in the visible cells and these few more; the rest of
// the buffer follows once the page is idle, so that the first frame after a
// large paste comes sooner.
const FIRST_ROW_BUFFER = 2;
const FIRST_COL_BUFFER = 1;
const WIDEN_AFTER = 250;

export function makeSheet(app) {
  const { G, D, esc, registry } = app;
  let grid = { sites: [], rows: [] };
  let attrs = [];
  let panel = null;
  // The drawn rows (1.. ghost row) and columns (1.. ghost column).
  let win = { rows: { from: 1, to: 0 }, cols: { from: 1, to: 0 } };
  let rowH = 29;
  let colW = 84;
  let measured = false;
  let lastTotals = null;
  // Cells where something was typed or pasted that counts as 0 (a negative
  // number, a text): shown as written, marked, until the row goes. Not
  // stored: the data file keeps positive counts only.
  let zeroed = new WeakMap();

  const view = () => app.view;
  const opts = () => ({ G, D, view: view(), newId: app.newId, lang: app.lang, attrs });
  const hooks = (name) => registry.sheet.filter((h) => typeof h[name] === 'function').map((h) => h[name]);
  const ghostWord = () => (D.MULTI ? (D.SUBS.find((s) => s.id === view()) || {}).one || D.TAX_ONE : D.TAX_ONE).toLowerCase();
  const nRows = () => grid.rows.length + 1;
  const nCols = () => grid.sites.length + 1;

  const zeroedText = (sp, site) => {
    const m = zeroed.get(sp);
    return m ? m.get(site.id) : undefined;
  };
  function setZeroed(sp, site, text) {
    let m = zeroed.get(sp);
    if (text === undefined) {
      if (m) m.delete(site.id);
      return;
    }
    if (!m) zeroed.set(sp, (m = new Map()));
    m.set(site.id, text);
  }

  function model() {
    return {
      sites: grid.sites, rows: grid.rows, attrs, left: !!G.attrsLeft && attrs.length > 0,
      corner: app.state.corner || '', ghostWord: ghostWord(), sLabel: siteVar('S', app.unitOf()).label, nLabel: siteVar('N', app.unitOf()).label,
      num: (v) => app.decOut(v), zeroed: zeroedText, esc, win, rowH, colW,
      look: (sp, a) => {
        const out = {};
        for (const fn of hooks('attrLook')) Object.assign(out, fn(app, sp, a) || {});
        return out;
      },
    };
  }

  // ---- the drawn part

  const wrapEl = () => panel && panel.querySelector('.sheet-wrap');
  const tableEl = () => panel && panel.querySelector('#sheet');

  // The rows and columns to draw for the box's scroll position; before the
  // box is laid out (or while it is small, just before a paste fills it)
  // the window's size stands for its visible size.
  function wanted(wrap, rowBuffer = ROW_BUFFER, colBuffer = COL_BUFFER) {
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
      rows: N.span({ offset: wrap ? wrap.scrollTop : 0, length: height, size: rowH, count: nRows(), buffer: rowBuffer }),
      cols: N.span({ offset: Math.max(0, (wrap ? wrap.scrollLeft : 0) - lead), length: width, size: colW, count: nCols(), buffer: colBuffer }),
    };
  }

  // Keeps what has the focus, to give it back after the drawn part changed.
  function focusState() {
    const el = document.activeElement;
    if (!(el instanceof HTMLInputElement) || !el.closest('#sheet')) return null;
    return { r: el.dataset.r, c: el.dataset.c, a: el.dataset.a, s: el.selectionStart, e: el.selectionEnd };
  }
  function refocus(f) {
    if (!f) return;
    const sel = f.a !== undefined ? `input.at[data-r="${f.r}"][data-a="${f.a}"]` : `input[data-r="${f.r}"][data-c="${f.c}"]`;
    const el = tableEl().querySelector(sel);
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
  function slide(force = false, first = false) {
    const table = tableEl();
    if (!table) return;
    const want = first ? wanted(wrapEl(), FIRST_ROW_BUFFER, FIRST_COL_BUFFER) : wanted(wrapEl());
    const rowsOk = N.covers(win.rows, want.rows, ROW_BUFFER, 1, nRows());
    const colsOk = N.covers(win.cols, want.cols, COL_BUFFER, 1, nCols());
    if (!force && rowsOk && colsOk) return;
    const f = focusState();
    if (force || !colsOk) {
      win = want;
      const m = model();
      table.tHead.innerHTML = V.headRowHtml(m);
      table.tBodies[0].innerHTML = V.bodyHtml(m);
      table.tFoot.innerHTML = V.footHtml(m);
    } else {
      win = { rows: want.rows, cols: win.cols };
      table.tBodies[0].innerHTML = V.bodyHtml(model());
    }
    paintTotals();
    refocus(f);
  }

  // Draws the whole buffer around the visible part after a drawing that
  // held only the visible part: a moment later (the first frames after a
  // paste stay free), when the page is idle.
  let widening = false;
  function widenLater() {
    if (widening) return;
    widening = true;
    const run = () => {
      widening = false;
      if (!tableEl()) return;
      const want = wanted(wrapEl());
      const holds = (d, w) => d.from <= w.from && d.to >= w.to;
      if (!holds(win.rows, want.rows) || !holds(win.cols, want.cols)) slide(true);
    };
    window.setTimeout(() => {
      if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(run, { timeout: 1000 });
      else run();
    }, WIDEN_AFTER);
  }

  // Brings cell (r, c) into the drawn part, scrolling to it when it is out
  // of view.
  function ensureCell(r, c) {
    const wrap = wrapEl();
    if (!wrap) return;
    const rowIn = r < 1 || (r >= win.rows.from && r <= win.rows.to);
    const colIn = c === undefined || c < 1 || (c >= win.cols.from && c <= win.cols.to);
    if (rowIn && colIn) return;
    if (!rowIn) wrap.scrollTop = Math.max(0, (r - 3) * rowH);
    if (!colIn) wrap.scrollLeft = Math.max(0, (c - 3) * colW);
    slide(true);
  }

  function headHtml() {
    const pl = T.viewPlural(G, D, view());
    const unitSel =
      G.units.length >= 2
        ? `<label class="unit" title="${esc(UNIT_HINT)}">Medida <select id="unitSel">${G.units
            .map((u) => `<option value="${esc(u.id)}"${u.id === app.unitOf().id ? ' selected' : ''}>${esc(u.label)}</option>`)
            .join('')}</select></label>`
        : '';
    const gear = T.gearOf(app.state, D);
    const gearSel = gear
      ? `<label class="unit">${esc(G.samplingLabel || 'Unidad de muestreo')} <select id="gearSel">${D.SAMPLING
          .map((g) => `<option value="${esc(g)}"${g === gear ? ' selected' : ''}>${esc(g)}</option>`)
          .join('')}</select></label>`
      : '';
    return (
      `<div class="card-head"><h2>Tabla de ${esc(pl)} por sitio</h2><div class="actions">${gearSel}${unitSel}` +
      '<button type="button" class="btn btn-small" id="btnLoadFile">Cargar tabla de Excel</button>' +
      `<button type="button" class="btn btn-small" id="btnPasteA1" title="${esc(PASTE_HINT)}">Pegar tabla en A1</button>` +
      `<button type="button" class="btn btn-small btn-ghost" id="btnTranspose" title="${esc(TRANSPOSE_HINT)}">Transponer tabla</button>` +
      `<button type="button" class="btn btn-small btn-ghost" id="btnClear">Vaciar tabla</button></div></div>` +
      `<p class="intro">${esc(G.tablaIntro)}</p>`
    );
  }

  // Measures a row's height and a site column's width; gives whether they
  // differ from what the drawing assumed.
  function measure() {
    const table = tableEl();
    let changed = false;
    const row = table.querySelector('tbody tr[data-row]');
    if (row && row.offsetHeight > 0 && row.offsetHeight !== rowH) {
      rowH = row.offsetHeight;
      changed = true;
    }
    const heads = table.querySelectorAll('thead th.site');
    if (heads.length >= 2) {
      const w = heads[1].offsetLeft - heads[0].offsetLeft;
      if (w > 0 && Math.abs(w - colW) > 0.5) {
        colW = w;
        changed = true;
      }
    }
    return changed;
  }

  function redraw() {
    if (!panel) return;
    T.normalizeSimpleInPlace(app.state, D);
    // A missing or unknown gear is shown as the first one; stored with the
    // next save.
    const gear = T.gearOf(app.state, D);
    if (gear !== null) app.state.unidad = gear;
    for (const fn of hooks('beforeDraw')) fn(app);
    grid = { sites: T.sheetSites(app.state, D, view()), rows: T.sheetRows(app.state, D, view()) };
    attrs = T.attrsOf(G, D, view());
    const oldWrap = wrapEl();
    const scroll = oldWrap ? [oldWrap.scrollTop, oldWrap.scrollLeft] : [0, 0];
    win = wanted(oldWrap, FIRST_ROW_BUFFER, FIRST_COL_BUFFER);
    panel.innerHTML =
      `<div class="card sheet-card">${headHtml()}<div class="table-wrap sheet-wrap">${V.tableHtml(model())}</div>` +
      `<p class="summary" id="sheetSummary"></p><p class="hint">${esc(HINT)}</p></div><div class="sheet-after"></div>`;
    const wrap = wrapEl();
    // Setting a scroll position lays the table out at once: only when there
    // is one to keep.
    if (scroll[0] || scroll[1]) [wrap.scrollTop, wrap.scrollLeft] = scroll;
    // Typing in the cells makes steps of the sheet's own (closeEdit).
    tableEl().setAttribute('data-own-undo', '');
    wire();
    // The other features' cards under the sheet, drawn with it.
    app.drawSlot(panel.querySelector('.sheet-after'), SLOTS.sheetAfter, { now: true });
    updateTotals();
    // A row's height and a column's width are measured once, on the first
    // drawing with rows and sites (which lays the table out at once); the
    // window drawn already covers the visible part.
    if (!measured && grid.rows.length && grid.sites.length >= 2 && wrap.offsetParent !== null) {
      measured = true;
      if (measure()) slide(true, true);
    }
    widenLater();
    for (const fn of hooks('afterDraw')) fn(app, panel);
  }

  // ---- totals

  const setText = (el, text) => {
    if (el && el.textContent !== text) el.textContent = text;
  };

  // Writes the kept totals into the drawn cells: all of them, or only the
  // given rows and columns.
  function paintTotals(only = null) {
    const t = lastTotals;
    const table = tableEl();
    if (!t || !table) return;
    if (only) {
      for (const r of only.rows) setText(table.querySelector(`td[data-tot="${r}"]`), t.rows[r - 1] ? t.rows[r - 1].text : '');
      for (const c of only.cols) {
        setText(table.querySelector(`td[data-f="S${c}"]`), t.sites[c - 1].textS);
        setText(table.querySelector(`td[data-f="N${c}"]`), t.sites[c - 1].textN);
      }
    } else {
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
      setText(panel.querySelector('#sheetSummary'), t.summary);
    }
    setText(table.querySelector('td[data-f="ST"]'), t.total.textS);
    setText(table.querySelector('td[data-f="NT"]'), t.total.textN);
  }

  // Row totals, the two footer rows and the summary, counted again.
  function updateTotals() {
    if (!tableEl()) return;
    lastTotals = T.totals(app.state, { G, D, view: view(), lang: app.lang });
    paintTotals();
    for (const fn of registry.totals) fn(app);
  }

  // After some cells changed: their rows' and columns' totals only.
  function retotalCells(cells) {
    const done = lastTotals ? T.retotal(lastTotals, cells, { grid, views: app.views, fmt: app.F }) : null;
    if (!done) return updateTotals();
    paintTotals(done);
    for (const fn of registry.totals) fn(app);
  }

  // ---- cells

  const inputAt = (r, c) => tableEl().querySelector(`input[data-r="${r}"][data-c="${c}"]`);
  const cellAt = (r, c) => {
    ensureCell(r, c);
    return inputAt(r, c);
  };
  const attrAt = (r, a) => {
    ensureCell(r);
    return tableEl().querySelector(`input.at[data-r="${r}"][data-a="${a}"]`);
  };

  // A count cell's look: marked when what it shows counts as 0.
  function markInput(input, text) {
    input.classList.toggle('zeroed', text !== undefined);
    if (text !== undefined) input.title = app.tr(V.ZEROED_NOTE);
    else input.removeAttribute('title');
  }

  // Writes the given cells' contents from the state into the drawn inputs.
  function refreshCells(cells) {
    const table = tableEl();
    if (!table) return;
    for (const { r, c } of cells) {
      const input = inputAt(r, c);
      if (!input) continue;
      let text = '';
      if (r === 0 && c === 0) text = app.state.corner || '';
      else if (r === 0) text = grid.sites[c - 1] ? grid.sites[c - 1].code : '';
      else if (c === 0) text = grid.rows[r - 1] ? grid.rows[r - 1].name : '';
      else {
        const sp = grid.rows[r - 1];
        const site = grid.sites[c - 1];
        const v = sp && site ? sp.counts[site.id] : undefined;
        const odd = v === undefined && sp && site ? zeroedText(sp, site) : undefined;
        text = v !== undefined ? app.decOut(v) : odd ?? '';
        markInput(input, odd);
      }
      if (input.value !== text) input.value = text;
      if (r === 0 && c > 0) codeTitle(input, text);
    }
  }

  // A site code's header shows the whole code on hover (see sheet-view.js).
  function codeTitle(input, code) {
    if (code) {
      input.title = code;
      input.setAttribute('data-notr', '');
    } else {
      input.removeAttribute('title');
      input.removeAttribute('data-notr');
    }
  }

  function focusInput(el, caret) {
    if (!el) return false;
    el.focus();
    if (caret === 'end') el.setSelectionRange(el.value.length, el.value.length);
    else el.select();
    return true;
  }

  // ---- typing as steps of the history

  // The cell being typed in: its contents before the first keystroke, made
  // one step of the history when the focus leaves it.
  let editing = null;
  function openEdit(r, c) {
    if (editing && editing.r === r && editing.c === c && editing.a === undefined) return;
    closeEdit();
    editing = { r, c, edit: T.beginEdit(app.state, grid, { rows: [r], cols: [c] }) };
  }
  // An attribute cell: the whole state, as its proposals may change with it.
  function openAttrEdit(r, a) {
    if (editing && editing.r === r && editing.a === a) return;
    closeEdit();
    editing = { r, a, before: app.stateText(), version: app.version() };
  }
  const sameCell = (el, e) =>
    el instanceof HTMLInputElement && !!el.closest('#sheet') && Number(el.dataset.r) === e.r &&
    (e.a === undefined ? el.dataset.a === undefined && Number(el.dataset.c) === e.c : Number(el.dataset.a) === e.a);
  function closeEdit(target = null) {
    if (!editing || (target && sameCell(target, editing))) return;
    const e = editing;
    editing = null;
    if (e.a !== undefined) {
      if (app.version() !== e.version) app.recordSnapshot(e.before, () => redraw());
      return;
    }
    const done = T.endEdit(e.edit, app.state, grid);
    if (done.same) return;
    app.record({
      undo: () => done.undo(app.state, grid, opts()),
      redo: () => done.redo(app.state, grid, opts()),
      after: () => redraw(),
    });
  }
  let closerSet = false;

  function typed(input) {
    const r = Number(input.dataset.r);
    const c = Number(input.dataset.c);
    const text = input.value;
    if (T.ghostBlank(grid, r, c, text)) return;
    if (T.ghostCorner(grid, r, c)) {
      input.value = '';
      app.toast(T.ghostCornerMessage(D.TAX_ONE, ghostWord()));
      return;
    }
    openEdit(r, c);
    const res = T.setGridCell(app.state, grid, r, c, text, opts());
    if (r > 0 && c > 0) {
      const odd = res.zeroed ? text.trim() : undefined;
      setZeroed(grid.rows[r - 1], grid.sites[c - 1], odd);
      markInput(input, odd);
    }
    app.touch();
    if (r === 0 && c > 0) codeTitle(input, grid.sites[c - 1] ? grid.sites[c - 1].code : '');
    if (res.grew) {
      redraw();
      focusInput(cellAt(r, c), 'end');
    } else if (r > 0 && c > 0) retotalCells([{ r, c }]);
    if (c === 0 && r >= 1) for (const fn of hooks('nameTyped')) fn(app, grid.rows[r - 1], input);
  }

  function typedAttr(input) {
    const r = Number(input.dataset.r);
    const a = attrs[Number(input.dataset.a)];
    const sp = grid.rows[r - 1];
    if (!sp || !a) return;
    openAttrEdit(r, Number(input.dataset.a));
    const v = input.value.trim();
    if (v) sp[a.key] = v;
    else delete sp[a.key];
    app.state.formato = 2;
    app.state.example = false;
    for (const fn of hooks('attrTyped')) fn(app, sp, a, input);
    app.touch();
  }

  // ---- keyboard

  function move(input, ev) {
    const isAttr = input.classList.contains('at');
    const at = isAttr ? { r: Number(input.dataset.r), a: Number(input.dataset.a) } : { r: Number(input.dataset.r), c: Number(input.dataset.c) };
    const got = N.moveTarget(at, ev.key, {
      shift: ev.shiftKey,
      atStart: input.selectionStart === 0 && input.selectionEnd === 0,
      atEnd: input.selectionStart === input.value.length && input.selectionEnd === input.value.length,
      nAttrs: attrs.length,
      attrsLeft: !!G.attrsLeft,
    });
    if (!got) return;
    ev.preventDefault();
    const { to } = got;
    if (!N.cellExists(to, { nRows: nRows(), nCols: nCols(), nAttrs: attrs.length })) return;
    focusInput(to.a !== undefined ? attrAt(to.r, to.a) : cellAt(to.r, to.c), 'select');
  }

  // ---- pasting and other changes with undo

  const redrawAfter = () => redraw();

  // A whole table replaces the sheet in two steps, so that a load can
  // report a table it does not recognise before anything changes: the
  // recognition ({ error } or the recognised table), then the replacement
  // with undo, as a paste at A1.
  const recogniseTable = (text) => T.parseSimple(text, { G, D, attrs, lang: app.lang });

  function applyTable(rec, text) {
    return app.undoable(T.pasteMessage(rec, { G, D, view: view(), attrs, lang: app.lang }), () => {
      const marks = new Map();
      app.state = T.applySimple(rec, app.state, {
        G, D, view: view(), newId: app.newId, corner: T.cornerOf(rec, text), attrs, zeroed: marks, extraKeys: app.extraKeys(),
      });
      zeroed = new WeakMap(marks);
      return rec;
    }, (how) => {
      redraw();
      if (how === 'change') {
        for (const fn of registry.afterTableLoad) fn(app);
        focusInput(cellAt(0, 0), 'select');
      }
    });
  }

  function replaceTable(text) {
    const rec = recogniseTable(text);
    if (rec.error) {
      app.toast(rec.error);
      return false;
    }
    applyTable(rec, text);
    return true;
  }

  // The load dialog's text for this table: the recognition's error, or
  // nothing once the table replaced the sheet.
  function loadTable(text) {
    const rec = recogniseTable(text);
    if (rec.error) return rec.error;
    const res = applyTable(rec, text);
    return res && res.refused ? res.refused : null;
  }

  function gridPasteText(text, r, c) {
    if (T.textReplacesTable(text, r, c)) return replaceTable(text);
    const block = T.splitBlock(text);
    const marks = [];
    app.undoable(null, {
      apply() {
        const res = T.pasteBlock(app.state, grid, r, c, block, opts());
        for (const cell of res.changed) {
          if (cell.r < 1 || cell.c < 1) continue;
          const sp = grid.rows[cell.r - 1];
          const site = grid.sites[cell.c - 1];
          marks.push([sp, site, zeroedText(sp, site)]);
          setZeroed(sp, site, cell.zeroed);
        }
        return res;
      },
      // Back and forth on the state as it is then, which may have been put
      // back from a copy since.
      revert(res) {
        res.revert(app.state, grid);
        for (const [sp, site, was] of marks) setZeroed(sp, site, was);
      },
      reapply(res) {
        res.reapply(app.state, grid);
        for (const cell of res.changed) if (cell.zeroed && cell.r >= 1 && cell.c >= 1) setZeroed(grid.rows[cell.r - 1], grid.sites[cell.c - 1], cell.zeroed);
      },
    }, (how, res) => {
      if (res.grew) redraw();
      else {
        refreshCells(res.changed);
        retotalCells(res.changed);
      }
      if (how === 'change') focusInput(cellAt(r, c), 'select');
    });
    return true;
  }

  function pasteAttrs(text, r, a) {
    app.undoable(null, () => {
      const res = T.pasteAttrCells(grid.rows, attrs, text, r, a, (sp, at, v) => {
        for (const fn of hooks('attrPasted')) fn(app, sp, at, v);
      });
      app.state.formato = 2;
      app.state.example = false;
      return res;
    }, redrawAfter);
  }

  // Sites become taxa and taxa sites.
  function transpose() {
    app.undoable(null, () => {
      const res = T.transposeTable(app.state, { G, D, view: view(), newId: app.newId, extraKeys: app.extraKeys() });
      if (res.state) app.state = res.state;
      return res.state ? res : { unchanged: true, message: res.message };
    }, redrawAfter);
  }

  function onPaste(ev) {
    const input = ev.target;
    if (!(input instanceof HTMLInputElement) || !input.closest('#sheet')) return;
    const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
    if (input.classList.contains('at')) {
      if (!/\n/.test(text.replace(/\r/g, '').replace(/\n+$/, ''))) return;
      ev.preventDefault();
      pasteAttrs(text, Number(input.dataset.r), Number(input.dataset.a));
      return;
    }
    if (T.pastesAsText(text)) return;
    ev.preventDefault();
    gridPasteText(text, Number(input.dataset.r), Number(input.dataset.c));
  }

  // ---- wiring

  function wire() {
    const table = tableEl();
    let pending = false;
    wrapEl().addEventListener('scroll', () => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        slide();
      });
    });
    table.addEventListener('input', (ev) => {
      const el = ev.target;
      if (el.classList.contains('at')) typedAttr(el);
      else if (el.dataset.c !== undefined) typed(el);
    });
    table.addEventListener('change', (ev) => {
      const el = ev.target;
      if (!el.classList.contains('at')) return;
      const sp = grid.rows[Number(el.dataset.r) - 1];
      const a = attrs[Number(el.dataset.a)];
      for (const fn of hooks('attrLeft')) if (fn(app, sp, a, el)) redraw();
    });
    table.addEventListener('keydown', (ev) => {
      if (ev.target instanceof HTMLInputElement && !ev.altKey && !ev.ctrlKey && !ev.metaKey) move(ev.target, ev);
    });
    table.addEventListener('paste', onPaste);
    table.addEventListener('click', (ev) => {
      const b = ev.target.closest('button.x');
      if (!b) return;
      const sp = b.dataset.row ? grid.rows[Number(b.dataset.row) - 1] : null;
      const site = b.dataset.col ? grid.sites[Number(b.dataset.col) - 1] : null;
      app.undoable(null, () => {
        const res = sp ? T.removeRow(app.state, sp) : T.removeColumn(app.state, site, { D, view: view() });
        app.state = res.state;
        return res;
      }, redrawAfter);
    });
    const sel = panel.querySelector('#unitSel');
    if (sel)
      sel.addEventListener('change', () => {
        app.state.unit = sel.value;
        app.touch();
        updateTotals();
        const u = app.unitOf();
        app.toast(T.unitMessage(app.tr(u.label)));
        const foot = panel.querySelector('#sheet tfoot tr.foot-N th');
        if (foot) foot.textContent = siteVar('N', u).label;
      });
    const gearSel = panel.querySelector('#gearSel');
    if (gearSel)
      gearSel.addEventListener('change', () => {
        app.state.unidad = gearSel.value;
        app.state.example = false;
        app.touch();
        updateTotals();
        app.toast(`${G.samplingLabel || 'Unidad de muestreo'}: ${gearSel.value.toLowerCase()}`);
      });
    panel.querySelector('#btnClear').addEventListener('click', () => {
      app.undoable(null, () => {
        const res = T.clearTable(app.state, { G, D, view: view(), extraKeys: app.extraKeys() });
        if (!res.state) return { unchanged: true, message: res.message };
        app.state = res.state;
        return res;
      }, redrawAfter);
    });
    panel.querySelector('#btnTranspose').addEventListener('click', transpose);
    panel.querySelector('#btnLoadFile').addEventListener('click', () => app.openLoadDialog('main'));
    panel.querySelector('#btnPasteA1').addEventListener('click', async () => {
      let text = '';
      try {
        text = await navigator.clipboard.readText();
      } catch {
        text = '';
      }
      if (T.clipboardTable(text)) gridPasteText(text, 0, 0);
      else {
        focusInput(cellAt(0, 0), 'select');
        app.toast('Haz clic en la celda A1 (arriba a la izquierda) y pega con Ctrl+V');
      }
    });
  }

  return {
    render(appArg, host) {
      panel = host;
      if (!closerSet) {
        app.onCloseEdit(closeEdit);
        closerSet = true;
      }
      redraw();
    },
    redraw,
    updateTotals,
    gridPasteText,
    replaceTable,
    loadTable,
    transpose,
  };
}

export function sheetFeature(ctx) {
  const sheet = makeSheet(ctx);
  const { G, D } = ctx;
  const book = (b) =>
    dataSheet(b, { state: ctx.state, G, D, view: ctx.view, unit: ctx.unitOf(), famAuto: D.FAMAUTO, lang: ctx.lang });
  // The taxa table as the load dialog's target.
  const main = {
    id: 'main',
    title: 'Cargar tabla de Excel',
    text: () => mainLoadText({
      plural: D.MULTI ? T.viewPlural(G, D, ctx.view) : '',
      labels: T.attrsOf(G, D, ctx.view).map((a) => a.label),
    }),
    button: 'Cargar tabla',
    load: (text) => sheet.loadTable(text),
  };
  return {
    name: 'sheet',
    api: sheet,
    tabs: [{ id: 'tab-datos', frag: 'datos', n: 1, title: 'Tabla de datos', home: true, render: (host) => sheet.render(ctx, host) }],
    // What earlier editions kept beside the table on every workbench,
    // whichever features the page holds now (the taxon lookups, the score
    // tables, the reference lists, two members no feature reads any more):
    // a new table keeps it, as those editions did. Each feature also names
    // the members it keeps itself.
    extraKeys: ['bio', 'ibd', 'fito', 'tax', 'taxref', 'ref', 'omniFijo', 'ambi'],
    loadTargets: [main],
    sheets: [{ n: 1, build: book }],
  };
}
