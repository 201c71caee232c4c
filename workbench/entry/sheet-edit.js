// Typing in the data tab's sheet: the drawn inputs, what they show, typing
// in a cell or an attribute as one step of the history, and the keys that
// move between cells. Every function takes the sheet `sh` (sheet-draw.js
// lists its members; `editing` is the cell being typed in).
import * as T from './table.js';
import * as V from './sheet-view.js';
import * as N from './sheet-nav.js';
import { tableEl, ensureCell, hooks, ghostWord, nRows, nCols, setZeroed, zeroedText, retotalCells } from './sheet-draw.js';

// What the table functions of table.js take for the sheet's view.
export const sheetOpts = ({ app, G, D, attrs }) => ({ G, D, view: app.view, newId: app.newId, lang: app.lang, attrs });

const inputAt = (sh, r, c) => tableEl(sh).querySelector(`input[data-r="${r}"][data-c="${c}"]`);

export function cellAt(sh, r, c) {
  ensureCell(sh, r, c);
  return inputAt(sh, r, c);
}

function attrAt(sh, r, a) {
  ensureCell(sh, r);
  return tableEl(sh).querySelector(`input.at[data-r="${r}"][data-a="${a}"]`);
}

// A count cell's look: marked when what it shows counts as 0.
function markInput(sh, input, text) {
  input.classList.toggle('zeroed', text !== undefined);
  if (text !== undefined) input.title = sh.app.tr(V.ZEROED_NOTE);
  else input.removeAttribute('title');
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

// Writes the given cells' contents from the state into the drawn inputs.
export function refreshCells(sh, cells) {
  if (!tableEl(sh)) return;
  const m = { corner: sh.app.state.corner || '', sites: sh.grid.sites, rows: sh.grid.rows, num: (v) => sh.app.decOut(v), zeroed: (sp, site) => zeroedText(sh, sp, site) };
  for (const { r, c } of cells) {
    const input = inputAt(sh, r, c);
    if (!input) continue;
    const { text, odd } = V.cellText(m, r, c);
    if (r > 0 && c > 0) markInput(sh, input, odd);
    if (input.value !== text) input.value = text;
    if (r === 0 && c > 0) codeTitle(input, text);
  }
}

export function focusInput(el, caret) {
  if (!el) return false;
  el.focus();
  if (caret === 'end') el.setSelectionRange(el.value.length, el.value.length);
  else el.select();
  return true;
}

// ---- typing as steps of the history

// The cell being typed in: its contents before the first keystroke, made
// one step of the history when the focus leaves it.
function openEdit(sh, r, c) {
  const e = sh.editing;
  if (e && e.r === r && e.c === c && e.a === undefined) return;
  closeEdit(sh);
  sh.editing = { r, c, edit: T.beginEdit(sh.app.state, sh.grid, { rows: [r], cols: [c] }) };
}

// An attribute cell: the whole state, as its proposals may change with it.
function openAttrEdit(sh, r, a) {
  const e = sh.editing;
  if (e && e.r === r && e.a === a) return;
  closeEdit(sh);
  sh.editing = { r, a, before: sh.app.stateText(), version: sh.app.version() };
}

const sameCell = (el, e) =>
  el instanceof HTMLInputElement && !!el.closest('#sheet') && Number(el.dataset.r) === e.r &&
  (e.a === undefined ? el.dataset.a === undefined && Number(el.dataset.c) === e.c : Number(el.dataset.a) === e.a);

export function closeEdit(sh, target = null) {
  const e = sh.editing;
  if (!e || (target && sameCell(target, e))) return;
  const { app, grid } = sh;
  sh.editing = null;
  if (e.a !== undefined) {
    if (app.version() !== e.version) app.recordSnapshot(e.before, () => sh.redraw());
    return;
  }
  const done = T.endEdit(e.edit, app.state, grid);
  if (done.same) return;
  app.record({
    undo: () => done.undo(app.state, grid, sheetOpts(sh)),
    redo: () => done.redo(app.state, grid, sheetOpts(sh)),
    after: () => sh.redraw(),
  });
}

export function typed(sh, input) {
  const { app, grid, D } = sh;
  const r = Number(input.dataset.r);
  const c = Number(input.dataset.c);
  const text = input.value;
  if (T.ghostBlank(grid, r, c, text)) return;
  if (T.ghostCorner(grid, r, c)) {
    input.value = '';
    app.toast(T.ghostCornerMessage(D.TAX_ONE, ghostWord(sh)));
    return;
  }
  openEdit(sh, r, c);
  const res = T.setGridCell(app.state, grid, r, c, text, sheetOpts(sh));
  if (r > 0 && c > 0) {
    const odd = res.zeroed ? text.trim() : undefined;
    setZeroed(sh, grid.rows[r - 1], grid.sites[c - 1], odd);
    markInput(sh, input, odd);
  }
  app.touch();
  if (r === 0 && c > 0) codeTitle(input, grid.sites[c - 1] ? grid.sites[c - 1].code : '');
  if (res.grew) {
    sh.redraw();
    focusInput(cellAt(sh, r, c), 'end');
  } else if (r > 0 && c > 0) retotalCells(sh, [{ r, c }]);
  if (c === 0 && r >= 1) for (const fn of hooks(sh, 'nameTyped')) fn(app, grid.rows[r - 1], input);
}

export function typedAttr(sh, input) {
  const { app } = sh;
  const r = Number(input.dataset.r);
  const a = sh.attrs[Number(input.dataset.a)];
  const sp = sh.grid.rows[r - 1];
  if (!sp || !a) return;
  openAttrEdit(sh, r, Number(input.dataset.a));
  const v = input.value.trim();
  if (v) sp[a.key] = v;
  else delete sp[a.key];
  app.state.formato = 2;
  app.state.example = false;
  for (const fn of hooks(sh, 'attrTyped')) fn(app, sp, a, input);
  app.touch();
}

// ---- keyboard

export function move(sh, input, ev) {
  const isAttr = input.classList.contains('at');
  const at = isAttr ? { r: Number(input.dataset.r), a: Number(input.dataset.a) } : { r: Number(input.dataset.r), c: Number(input.dataset.c) };
  const got = N.moveTarget(at, ev.key, {
    shift: ev.shiftKey,
    atStart: input.selectionStart === 0 && input.selectionEnd === 0,
    atEnd: input.selectionStart === input.value.length && input.selectionEnd === input.value.length,
    nAttrs: sh.attrs.length,
    attrsLeft: !!sh.G.attrsLeft,
  });
  if (!got) return;
  ev.preventDefault();
  const { to } = got;
  if (!N.cellExists(to, { nRows: nRows(sh), nCols: nCols(sh), nAttrs: sh.attrs.length })) return;
  focusInput(to.a !== undefined ? attrAt(sh, to.r, to.a) : cellAt(sh, to.r, to.c), 'select');
}
