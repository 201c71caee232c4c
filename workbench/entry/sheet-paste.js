// The data tab's sheet changed with undo: a whole table in place of the
// sheet, a pasted block, pasted attributes, transposing. Every function
// takes the sheet `sh` (sheet-draw.js lists its members).
import { withExample } from './examples.js';
import * as T from './table.js';
import { hooks, setZeroed, zeroedText, retotalCells } from './sheet-draw.js';
import { sheetOpts, cellAt, focusInput, refreshCells } from './sheet-edit.js';

const redrawOf = (sh) => () => sh.redraw();

// A whole table replaces the sheet in two steps, so that a load can report
// a table it does not recognise before anything changes: the recognition
// ({ error } or the recognised table), then the replacement with undo, as a
// paste at A1.
const recogniseTable = ({ app, G, D, attrs }, text) => T.parseSimple(text, { G, D, attrs, lang: app.lang });

function applyTable(sh, rec, text) {
  const { app, G, D, attrs } = sh;
  return app.undoable(T.pasteMessage(rec, { G, D, view: app.view, attrs, lang: app.lang }), () => {
    const marks = new Map();
    app.state = T.applySimple(rec, app.state, {
      G, D, view: app.view, newId: app.newId, corner: T.cornerOf(rec, text), attrs, zeroed: marks, extraKeys: app.extraKeys(),
    });
    sh.zeroed = new WeakMap(marks);
    return rec;
  }, (how) => {
    sh.redraw();
    if (how === 'change') {
      for (const fn of sh.registry.afterTableLoad) fn(app);
      focusInput(cellAt(sh, 0, 0), 'select');
    }
  });
}

export function replaceTable(sh, text) {
  const rec = recogniseTable(sh, text);
  if (rec.error) {
    sh.app.toast(rec.error);
    return false;
  }
  applyTable(sh, rec, text);
  return true;
}

// The load dialog's text for this table: the recognition's error, or
// nothing once the table replaced the sheet.
export function loadTable(sh, text) {
  const rec = recogniseTable(sh, text);
  if (rec.error) return rec.error;
  const res = applyTable(sh, rec, text);
  return res && res.refused ? res.refused : null;
}

// The step of a block pasted at (r, c), keeping the marks of the cells that
// count as 0 in step with the state.
function blockStep(sh, block, r, c) {
  const marks = [];
  const { app } = sh;
  return {
    apply() {
      const res = T.pasteBlock(app.state, sh.grid, r, c, block, sheetOpts(sh));
      for (const cell of res.changed) {
        if (cell.r < 1 || cell.c < 1) continue;
        const sp = sh.grid.rows[cell.r - 1];
        const site = sh.grid.sites[cell.c - 1];
        marks.push([sp, site, zeroedText(sh, sp, site)]);
        setZeroed(sh, sp, site, cell.zeroed);
      }
      return res;
    },
    // Back and forth on the state as it is then, which may have been put
    // back from a copy since.
    revert(res) {
      res.revert(app.state, sh.grid);
      for (const [sp, site, was] of marks) setZeroed(sh, sp, site, was);
    },
    reapply(res) {
      res.reapply(app.state, sh.grid);
      for (const cell of res.changed)
        if (cell.zeroed && cell.r >= 1 && cell.c >= 1) setZeroed(sh, sh.grid.rows[cell.r - 1], sh.grid.sites[cell.c - 1], cell.zeroed);
    },
  };
}

export function gridPasteText(sh, text, r, c) {
  if (T.textReplacesTable(text, r, c)) return replaceTable(sh, text);
  sh.app.undoable(null, blockStep(sh, T.splitBlock(text), r, c), (how, res) => {
    if (res.grew) sh.redraw();
    else {
      refreshCells(sh, res.changed);
      retotalCells(sh, res.changed);
    }
    if (how === 'change') focusInput(cellAt(sh, r, c), 'select');
  });
  return true;
}

function pasteAttrs(sh, text, r, a) {
  const { app } = sh;
  app.undoable(null, () => {
    const res = T.pasteAttrCells(sh.grid.rows, sh.attrs, text, r, a, (sp, at, v) => {
      for (const fn of hooks(sh, 'attrPasted')) fn(app, sp, at, v);
    });
    app.state.formato = 2;
    app.state.example = false;
    return res;
  }, redrawOf(sh));
}

// Sites become taxa and taxa sites.
export function transpose(sh) {
  const { app, G, D } = sh;
  app.undoable(null, () => {
    const res = T.transposeTable(app.state, { G, D, view: app.view, newId: app.newId, extraKeys: app.extraKeys() });
    if (res.state) app.state = res.state;
    return res.state ? res : { unchanged: true, message: res.message };
  }, redrawOf(sh));
}

// The example table in place of the table (with undo): sites, taxa, their
// water values and what the example brings (examples.js).
export const EXAMPLE_LOADED = 'Se cargó la tabla de ejemplo (inventada para mostrar el programa)';
export const NO_EXAMPLE = 'Esta mesa de trabajo no tiene tabla de ejemplo';
export function loadExample(sh) {
  const { app, G } = sh;
  app.undoable(EXAMPLE_LOADED, () => {
    const next = withExample(app.state, G, app.extraKeys());
    if (!next) return { unchanged: true, message: NO_EXAMPLE };
    app.state = next;
    return {};
  }, redrawOf(sh));
}

// Empties the table, keeping what survives a new one.
export function clear(sh) {
  const { app, G, D } = sh;
  app.undoable(null, () => {
    const res = T.clearTable(app.state, { G, D, view: app.view, extraKeys: app.extraKeys() });
    if (!res.state) return { unchanged: true, message: res.message };
    app.state = res.state;
    return res;
  }, redrawOf(sh));
}

// Removes the taxon row or the site column of a drawn ✕ button.
export function removeLine(sh, b) {
  const { app, D } = sh;
  const sp = b.dataset.row ? sh.grid.rows[Number(b.dataset.row) - 1] : null;
  const site = b.dataset.col ? sh.grid.sites[Number(b.dataset.col) - 1] : null;
  app.undoable(null, () => {
    const res = sp ? T.removeRow(app.state, sp) : T.removeColumn(app.state, site, { D, view: app.view });
    app.state = res.state;
    return res;
  }, redrawOf(sh));
}

export function onPaste(sh, ev) {
  const input = ev.target;
  if (!(input instanceof HTMLInputElement) || !input.closest('#sheet')) return;
  const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
  if (input.classList.contains('at')) {
    if (!/\n/.test(text.replace(/\r/g, '').replace(/\n+$/, ''))) return;
    ev.preventDefault();
    pasteAttrs(sh, text, Number(input.dataset.r), Number(input.dataset.a));
    return;
  }
  if (T.pastesAsText(text)) return;
  ev.preventDefault();
  gridPasteText(sh, text, Number(input.dataset.r), Number(input.dataset.c));
}
