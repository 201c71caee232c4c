// The frame's steps that stand alone: what the toast shows next, where the
// tooltip goes, and which keys undo and redo.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { toastPlan } from '../../workbench/frame/toast.js';
import { tipPlace } from '../../workbench/frame/tip.js';
import { undoKey } from '../../workbench/frame/changes.js';

test('a message kept under the one shown adds a line, keeps its buttons and stays at least 7 s', () => {
  const undo = { label: 'Deshacer', run: () => {} };
  const lookup = { label: 'Ver', run: () => {} };
  const shown = { lines: ['Se pegaron 3 filas'], buttons: [undo] };
  // Under the one shown, without actions of its own: the buttons stay.
  assert.deepEqual(toastPlan(shown, 'Nombres buscados', [], 3000, true), { lines: ['Se pegaron 3 filas', 'Nombres buscados'], buttons: [undo], ms: 7000 });
  // With actions of its own, they replace the ones shown; a longer time stands.
  assert.deepEqual(toastPlan(shown, 'Nombres buscados', [lookup], 14000, true), { lines: ['Se pegaron 3 filas', 'Nombres buscados'], buttons: [lookup], ms: 14000 });
  // Nothing shown, or no keep: the message replaces it, with its own time.
  assert.deepEqual(toastPlan(null, 'Nombres buscados', [], 3000, true), { lines: ['Nombres buscados'], buttons: [], ms: 3000 });
  assert.deepEqual(toastPlan(shown, 'Tabla copiada', [], 3000, false), { lines: ['Tabla copiada'], buttons: [], ms: 3000 });
});

test('the tooltip goes below right of the pointer, flips at the right and bottom edges, never off the top left', () => {
  // A 100 × 40 tip in a 1000 × 800 window.
  const cases = [
    [[200, 300], { x: 214, y: 314 }, 'room everywhere'],
    [[900, 300], { x: 786, y: 314 }, '900 + 14 + 100 passes 992: to the left'],
    [[878, 300], { x: 892, y: 314 }, '878 + 14 + 100 = 992 still fits'],
    [[880, 300], { x: 766, y: 314 }, '994 is within 8 px of the edge: to the left'],
    [[200, 740], { x: 214, y: 686 }, '794 is within 8 px of the bottom: above'],
    [[200, 760], { x: 214, y: 706 }, '760 + 14 + 40 passes 792: above'],
    [[900, 760], { x: 786, y: 706 }, 'both edges'],
    [[0, 0], { x: 14, y: 14 }, 'the corner'],
  ];
  for (const [[px, py], want, why] of cases) assert.deepEqual(tipPlace(px, py, 100, 40, 1000, 800), want, why);
  // A tip wider than the room on either side stays 8 px in.
  assert.deepEqual(tipPlace(50, 50, 990, 40, 1000, 800), { x: 8, y: 64 });
});

test('Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo; ⌘ counts as Ctrl; Alt and plain keys do neither', () => {
  const key = (k, mods = {}) => undoKey({ key: k, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
  const cases = [
    [key('z', { ctrlKey: true }), 'undo'],
    [key('Z', { ctrlKey: true }), 'undo'],
    [key('z', { metaKey: true }), 'undo'],
    [key('y', { ctrlKey: true }), 'redo'],
    [key('Z', { ctrlKey: true, shiftKey: true }), 'redo'],
    [key('y', { ctrlKey: true, shiftKey: true }), 'redo'],
    [key('z', { ctrlKey: true, altKey: true }), null],
    [key('z'), null],
    [key('x', { ctrlKey: true }), null],
  ];
  cases.forEach(([got, want], i) => assert.equal(got, want, `case ${i}`));
});
