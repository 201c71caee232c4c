// The data tab's sheet bound to the document's events: typing, keys,
// pasting, scrolling, the ✕ buttons and the card head's controls. Every
// function takes the sheet `sh` (sheet-draw.js lists its members).
import * as T from './table.js';
import { siteVar } from '../frame/sitevars.js';
import { storedFactors, levelOf, setLevel } from './factors.js';
import { tableEl, wrapEl, hooks, slide, updateTotals } from './sheet-draw.js';
import { typed, typedAttr, move, cellAt, focusInput } from './sheet-edit.js';
import { onPaste, transpose, clear, removeLine, gridPasteText, loadExample } from './sheet-paste.js';

// Redraws the drawn part once a frame while the box scrolls.
function wireScroll(sh) {
  let pending = false;
  wrapEl(sh).addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      slide(sh);
    });
  });
}

// A site's level typed in a factor's row, a step of the history once the
// cell is left.
function typedLevel(sh, el) {
  const { app } = sh;
  const site = sh.grid.sites[Number(el.dataset.c) - 1];
  const k = el.dataset.f;
  if (!site || levelOf(site, k) === el.value.trim()) return;
  const f = storedFactors(app.state).find((x) => x.k === k);
  const at = app.state.sites.indexOf(site);
  app.undoable(`Nivel de ${f ? f.nombre : k} en ${site.code || 'el sitio'}: ${el.value.trim() || '—'}`, () => {
    setLevel(app.state.sites[at], k, el.value);
  }, () => sh.redraw());
}

function wireTable(sh) {
  const table = tableEl(sh);
  table.addEventListener('input', (ev) => {
    const el = ev.target;
    if (el.classList.contains('fc')) return;
    if (el.classList.contains('at')) typedAttr(sh, el);
    else if (el.dataset.c !== undefined) typed(sh, el);
  });
  table.addEventListener('change', (ev) => {
    const el = ev.target;
    if (el.classList.contains('fc')) {
      typedLevel(sh, el);
      return;
    }
    if (!el.classList.contains('at')) return;
    const sp = sh.grid.rows[Number(el.dataset.r) - 1];
    const a = sh.attrs[Number(el.dataset.a)];
    for (const fn of hooks(sh, 'attrLeft')) if (fn(sh.app, sp, a, el)) sh.redraw();
  });
  table.addEventListener('keydown', (ev) => {
    if (ev.target.classList.contains('fc')) {
      if (ev.key === 'Enter') ev.target.blur();
      return;
    }
    if (ev.target instanceof HTMLInputElement && !ev.altKey && !ev.ctrlKey && !ev.metaKey) move(sh, ev.target, ev);
  });
  table.addEventListener('paste', (ev) => {
    if (!ev.target.classList.contains('fc')) onPaste(sh, ev);
  });
  table.addEventListener('click', (ev) => {
    const b = ev.target.closest('button.x');
    if (b) removeLine(sh, b);
  });
}

// The measure and the sampling gear.
function wireSelects(sh) {
  const { app, G, panel } = sh;
  const sel = panel.querySelector('#unitSel');
  if (sel)
    sel.addEventListener('change', () => {
      app.state.unit = sel.value;
      app.touch();
      updateTotals(sh);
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
      updateTotals(sh);
      app.toast(`${G.samplingLabel || 'Unidad de muestreo'}: ${gearSel.value.toLowerCase()}`);
    });
}

// Pastes the clipboard's table at A1, or tells how to paste it.
async function pasteA1(sh) {
  let text = '';
  try {
    text = await navigator.clipboard.readText();
  } catch {
    text = '';
  }
  if (T.clipboardTable(text)) gridPasteText(sh, text, 0, 0);
  else {
    focusInput(cellAt(sh, 0, 0), 'select');
    sh.app.toast('Haz clic en la celda A1 (arriba a la izquierda) y pega con Ctrl+V');
  }
}

function wireButtons(sh) {
  const { panel } = sh;
  panel.querySelector('#btnClear').addEventListener('click', () => clear(sh));
  panel.querySelector('#btnExample').addEventListener('click', () => loadExample(sh));
  panel.querySelector('#btnTranspose').addEventListener('click', () => transpose(sh));
  panel.querySelector('#btnLoadFile').addEventListener('click', () => sh.app.openLoadDialog('main'));
  panel.querySelector('#btnPasteA1').addEventListener('click', () => pasteA1(sh));
}

export function wire(sh) {
  wireScroll(sh);
  wireTable(sh);
  wireSelects(sh);
  wireButtons(sh);
}
