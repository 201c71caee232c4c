// The toast: a message at the foot of the window with its buttons, hidden
// after a while.
import { esc } from './views.js';

// What the toast shows next. `shown`: { lines, buttons } on screen, or null
// when the toast is hidden. With `keep`, a message that follows from the
// one shown (the name lookup after a paste) goes under it instead of
// replacing it; without actions of its own, the buttons shown stay, and it
// stays at least 7 s.
export function toastPlan(shown, msg, actions, ms, keep) {
  const kept = keep && shown !== null;
  return {
    lines: kept ? [...shown.lines, msg] : [msg],
    buttons: !kept || actions.length ? actions : shown.buttons,
    ms: kept ? Math.max(ms, 7000) : ms,
  };
}

// The toast of the page (#toast, #toastMsg, #toastActions).
//   toastActions(msg, actions [{ label, run }], ms, { keep })
//   toast(msg, undo, { keep })   with undo, a "Deshacer" button
//   hideToast()
export function makeToast() {
  const $ = (sel) => document.querySelector(sel);
  let timer = null;
  let lines = [];
  let buttons = [];
  const hideToast = () => {
    window.clearTimeout(timer);
    $('#toast').hidden = true;
    lines = [];
    buttons = [];
  };
  const drawLines = () => {
    $('#toastMsg').replaceChildren(
      ...lines.map((line, i) => {
        if (i === 0) return document.createTextNode(line);
        const span = document.createElement('span');
        span.className = 'toast-line';
        span.textContent = line;
        return span;
      }),
    );
  };
  const drawButtons = () => {
    const holder = $('#toastActions');
    const shown = buttons;
    holder.innerHTML = shown.map((a, i) => `<button type="button" class="btn btn-small" data-i="${i}">${esc(a.label)}</button>`).join('');
    holder.querySelectorAll('button').forEach((b) => {
      b.onclick = () => {
        hideToast();
        shown[Number(b.dataset.i)].run();
      };
    });
  };
  const toastActions = (msg, actions = [], ms = 14000, { keep = false } = {}) => {
    const box = $('#toast');
    const plan = toastPlan(box.hidden ? null : { lines, buttons }, msg, actions, ms, keep);
    lines = plan.lines;
    buttons = plan.buttons;
    drawLines();
    drawButtons();
    box.hidden = false;
    window.clearTimeout(timer);
    timer = window.setTimeout(hideToast, plan.ms);
  };
  const toast = (msg, undo, how = {}) =>
    toastActions(msg, undo ? [{ label: 'Deshacer', run: undo }] : [], undo ? 7000 : 3000, how);
  return { toast, toastActions, hideToast };
}
