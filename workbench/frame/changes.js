// Undo and redo of the workbench: every change is a step of the history;
// the toast's "Deshacer", Ctrl+Z and Ctrl+Y walk it. Features with edits of
// their own (a typed cell) add their steps through `record`.
import { snapshotStep } from './history.js';
import { fitsSaving, STATE_TOO_BIG } from './save.js';

// Whether Ctrl+Z and Ctrl+Y in `el` belong to the browser (a field typed in).
const textField = (el) =>
  el instanceof HTMLTextAreaElement || (el instanceof HTMLElement && el.isContentEditable) ||
  (el instanceof HTMLInputElement && !['checkbox', 'radio', 'button', 'submit', 'reset', 'file', 'range', 'color'].includes(el.type));

// What a key gives: 'undo' (Ctrl+Z), 'redo' (Ctrl+Y, Ctrl+Shift+Z; ⌘ as
// Ctrl) or null. `ev`: { key, ctrlKey, metaKey, altKey, shiftKey }.
export function undoKey(ev) {
  if (!(ev.ctrlKey || ev.metaKey) || ev.altKey) return null;
  const k = ev.key.toLowerCase();
  if (k === 'z') return ev.shiftKey ? 'redo' : 'undo';
  return k === 'y' ? 'redo' : null;
}

// deps:
//   history                   the history (history.js)
//   toast, toastActions       the toast (toast.js)
//   touch()                   counts a change and saves it
//   version(), bump()         the count of changes, and a count without saving
//   stateText(), restoreText(text)   the state as text and back
//   redrawShown()             redraws what is shown
export function makeChanges(deps) {
  const { history, toast, toastActions, touch, version, bump, stateText, restoreText } = deps;
  const redrawShown = (...a) => deps.redrawShown(...a);
  // What closes an edit in progress before the history moves (a feature's
  // typed cell becomes a step of its own first).
  const editClosers = [];
  const closeEdits = (target = null) => {
    for (const fn of editClosers) fn(target);
  };

  // A step of the history made of a change and what redraws after it.
  //   undo(), redo()  change app.state back and forth
  //   after(how)      redraws; how is 'undo' (also after a redo: the state
  //                   was put back from the history)
  function record({ undo, redo, after = redrawShown, size }) {
    const step = {
      undo() { undo(); touch(); after('undo'); },
      redo() { redo(); touch(); after('undo'); },
      size,
    };
    history.push(step);
    return step;
  }

  // A step that puts back the whole state as it was in `before` (text).
  const recordSnapshot = (before, after = redrawShown) =>
    record({ ...snapshotStep(before, { get: stateText, set: restoreText }), after });

  // Typing in a field outside the features' own edits: the state as it was
  // at the first keystroke, made a step when the field is left (or the
  // history moves) and the state changed meanwhile.
  let typing = null;
  // The field typed in last, until the focus leaves it.
  let dirty = null;
  const closeTyping = () => {
    if (!typing) return;
    const { before, at } = typing;
    typing = null;
    if (version() !== at) recordSnapshot(before);
  };
  editClosers.push((target) => {
    if (!typing || target !== typing.el) closeTyping();
  });
  const onTyping = (ev) => {
    const el = ev.target;
    dirty = el;
    if (!(el instanceof Element) || el.closest('[data-own-undo], [data-notr]')) return;
    if (typing && typing.el === el) return;
    closeTyping();
    typing = { el, before: stateText(), at: version() };
  };
  const onFocusIn = (ev) => {
    if (ev.target !== dirty) dirty = null;
    closeEdits(ev.target);
  };

  function undoLast() {
    closeEdits();
    if (!history.canUndo()) {
      toast('No hay nada para deshacer');
      return false;
    }
    history.undo();
    toastActions('Se deshizo el último cambio', [{ label: 'Rehacer', run: redoLast }], 7000);
    return true;
  }
  function redoLast() {
    closeEdits();
    if (!history.canRedo()) {
      toast('No hay nada para rehacer');
      return false;
    }
    history.redo();
    toastActions('Se rehízo el cambio', [{ label: 'Deshacer', run: undoLast }], 7000);
    return true;
  }

  // Ctrl+Z undoes and Ctrl+Y (Ctrl+Shift+Z) redoes the last change of the
  // workbench, except in a field being typed in: there the browser undoes
  // its keystrokes.
  const onUndoKey = (ev) => {
    const what = undoKey(ev);
    if (!what) return;
    if (textField(ev.target) && ev.target === dirty) return;
    ev.preventDefault();
    if (what === 'undo') undoLast();
    else redoLast();
  };

  // One change of the state, announced in the toast with "Deshacer".
  //   message  the toast's text, or a function of what the change gave
  //            (null: the change's own `message`)
  //   change   a function that changes app.state (in place or by assigning a
  //            new one): undo brings back the whole state as it was; or
  //            { apply, revert, reapply } for a small edit that knows its
  //            inverse (revert and reapply get what apply gave, and work on
  //            the state as it is then, not on objects they kept)
  //   after    redraws what changed; called with 'change' or 'undo' and
  //            what the change gave
  //   how      { keep }: the message goes under the one shown (toastActions)
  // A change that gives false or { unchanged: true } changed nothing: its
  // message is shown without undo. Gives what the change gave.
  // A whole-state change that makes the state longer and past what the
  // server saves is taken back before anything is saved or drawn of it:
  // the toast says why, `after` redraws the state as it was, and the change
  // gives { unchanged: true, refused: the text }. (A change that shortens a
  // state already too big goes through.)
  const undoable = (message, change, after = () => {}, how = {}) => {
    closeEdits();
    const own = typeof change !== 'function';
    const before = own ? null : stateText();
    const res = own ? change.apply() : change();
    const text = typeof message === 'function' ? message(res) : message ?? (res && res.message);
    if (res === false || (res && res.unchanged)) {
      if (text) toast(text, undefined, how);
      return res;
    }
    const afterText = own ? null : stateText();
    if (!own && afterText.length > before.length && !fitsSaving(afterText)) {
      restoreText(before);
      bump();
      after('undo', res);
      toast(STATE_TOO_BIG);
      return { unchanged: true, refused: STATE_TOO_BIG };
    }
    touch();
    after('change', res);
    const step = own
      ? record({ undo: () => change.revert(res), redo: () => change.reapply(res), after: (why) => after(why, res) })
      : record({ ...snapshotStep(before, { get: stateText, set: restoreText }), after: (why) => after(why, res) });
    toast(text, () => {
      history.undoTo(step);
    }, how);
    return res;
  };

  return {
    record, recordSnapshot, undoable, undoLast, redoLast, closeEdits,
    onCloseEdit: (fn) => editClosers.push(fn),
    onUndoKey, onTyping, onFocusIn,
  };
}
