// The workbench's history of changes, for undo and redo: every change is a
// step that knows how to go back and forth. Undoing a step moves it to the
// steps to redo; a new change forgets those.
//
// A step: { undo(), redo(), size? } — size counts what the step keeps (the
// characters of its copies), so that the history stays within `maxSize`.

export const HISTORY_STEPS = 100;
export const HISTORY_SIZE = 64 * 1024 * 1024;

export function makeHistory({ maxSteps = HISTORY_STEPS, maxSize = HISTORY_SIZE } = {}) {
  const past = [];
  const future = [];
  const sizeOf = (s) => (typeof s.size === 'function' ? s.size() : s.size || 0);
  const total = () => past.reduce((n, s) => n + sizeOf(s), 0) + future.reduce((n, s) => n + sizeOf(s), 0);

  // The oldest steps go first; the newest is always kept.
  function trim() {
    while (past.length > maxSteps) past.shift();
    while (past.length > 1 && total() > maxSize) past.shift();
  }

  return {
    push(step) {
      past.push(step);
      future.length = 0;
      trim();
    },
    // Gives the step undone, or null when there is none.
    undo() {
      const step = past.pop();
      if (!step) return null;
      step.undo();
      future.push(step);
      return step;
    },
    redo() {
      const step = future.pop();
      if (!step) return null;
      step.redo();
      past.push(step);
      trim();
      return step;
    },
    // Undoes the steps after `step` and `step` itself; gives how many, 0
    // when `step` is no longer in the history.
    undoTo(step) {
      const at = past.lastIndexOf(step);
      if (at < 0) return 0;
      let n = 0;
      while (past.length > at) {
        this.undo();
        n++;
      }
      return n;
    },
    holds: (step) => past.includes(step),
    canUndo: () => past.length > 0,
    canRedo: () => future.length > 0,
    clear() {
      past.length = 0;
      future.length = 0;
    },
  };
}

// A step that keeps the whole state as text: `before` is the state before
// the change; the state after it is taken when the step is first undone
// (what is current then), and both are put back whole.
//   get()  the current state as text;  set(text)  replaces the state
export function snapshotStep(before, { get, set }) {
  let after = null;
  return {
    undo() {
      after = get();
      set(before);
    },
    redo() {
      set(after);
    },
    size: () => before.length + (after ? after.length : 0),
  };
}
