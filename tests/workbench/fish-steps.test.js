// The fish tabs' steps that stand alone: the rows of the traits table kept
// in the document, the effort card's key moves, the condition card.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { traitsWindow, traitsStale } from '../../workbench/fish/ibi-html.js';
import { effortMove } from '../../workbench/fish/effort-card.js';
import { condCardHtml } from '../../workbench/fish/lengths-html.js';
import { esc } from '../../workbench/frame/views.js';

test('the traits table keeps the rows in view and five more each side, and redraws only when the view outruns them', () => {
  // Rows 33 px high; the box counts as at least 700 px high.
  const cases = [
    [[0, 300, 100], { from: 0, to: 27 }, 'top: ceil(700 / 33) = 22, and 5 more'],
    [[330, 700, 100], { from: 5, to: 37 }, 'row 10 at the top: 5 before it; ceil(1030 / 33) = 32, and 5'],
    [[3000, 700, 100], { from: 85, to: 99 }, 'near the end: up to the last row'],
    [[0, 700, 3], { from: 0, to: 2 }, 'a short table: all of it'],
    [[10000, 700, 10], { from: 9, to: 9 }, 'scrolled past a table that shrank: its last row'],
  ];
  for (const [[top, height, n], want, why] of cases) assert.deepEqual(traitsWindow(top, height, n, 33), want, why);

  const stale = [
    [{ from: 0, to: 27 }, { from: 0, to: 30 }, 100, false, 'the buffer below may run short'],
    [{ from: 0, to: 27 }, { from: 5, to: 37 }, 100, true, 'rows 28 to 32 in view are not drawn'],
    [{ from: 5, to: 37 }, { from: 85, to: 99 }, 100, true, 'a jump to the end'],
    [{ from: 85, to: 99 }, { from: 85, to: 99 }, 100, false, 'the same rows'],
    [{ from: 0, to: -1 }, { from: 0, to: 27 }, 100, true, 'nothing drawn yet'],
  ];
  for (const [win, want, n, is, why] of stale) assert.equal(traitsStale(win, want, n), is, why);
});

test('in the effort card Enter and ↓ go down, Shift+Enter and ↑ go up, other keys and modifiers stay', () => {
  const key = (k, mods = {}) => effortMove({ key: k, shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, ...mods }, 4);
  assert.deepEqual(
    [key('Enter'), key('ArrowDown'), key('Enter', { shiftKey: true }), key('ArrowUp'), key('Tab'), key('Enter', { ctrlKey: true }), key('ArrowUp', { altKey: true })],
    [5, 5, 3, 3, null, null, null],
  );
});

test('the condition card: Kn under K only where the species has a curve, ± only from two fish, — where a site has none', () => {
  const fmt = (v, d) => v.toFixed(d);
  const c = {
    sites: [{ code: 'P1' }, { code: 'P2' }],
    cond: [
      {
        name: 'Salmo trutta',
        cond: {
          sites: [{ K: { n: 2, mean: 1.1, sd: 0.1 }, Kn: { n: 2, mean: 1, sd: 0.05 } }, { K: { n: 0 }, Kn: { n: 0 } }],
          all: { K: { n: 2, mean: 1.1, sd: 0.1 }, Kn: { n: 2, mean: 1, sd: 0.05 } },
        },
      },
      { name: 'Jenynsia', cond: { sites: [{ K: { n: 1, mean: 0.9, sd: null } }, { K: { n: 0 } }], all: { K: { n: 1, mean: 0.9, sd: null }, Kn: null } } },
    ],
  };
  const html = condCardHtml(c, esc, fmt);
  const body = html.slice(html.indexOf('<tbody>'));
  const rows = [...body.matchAll(/<tr>(.*?)<\/tr>/g)].map((m) => [...m[1].matchAll(/<t[dh][^>]*>(.*?)<\/t[dh]>/g)].map((x) => x[1].replace(/<[^>]+>/g, '')));
  assert.deepEqual(rows, [
    ['Salmo trutta', 'K', '1.10 ± 0.10 (2)', '—', '1.10 ± 0.10 (2)'],
    ['Kn', '1.00 ± 0.05 (2)', '—', '1.00 ± 0.05 (2)'],
    ['Jenynsia', 'K', '0.90 (1)', '—', '0.90 (1)'],
  ]);
  assert.match(body, /rowspan="2"><i data-notr>Salmo trutta/);
  assert.match(body, /rowspan="1"><i data-notr>Jenynsia/);
  assert.match(condCardHtml({ sites: [], cond: [] }, esc, fmt), /Hacen falta peces con longitud y peso/);
});
