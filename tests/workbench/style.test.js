// The stylesheet as the browser reads it, and the frame's rule of what is
// near the window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { isNear } from '../../workbench/frame/near.js';

const CSS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../workbench/pages/style.css');

// The top-level blocks of a stylesheet, with the line each opens on and
// the selectors of the blocks opened inside it (comments and strings
// skipped). A block left open turns every later rule into a nested rule of
// it, which a browser with nesting applies to nothing the page holds.
function blocks(text) {
  const out = [];
  const stack = [];
  let line = 1;
  let head = '';
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '\n') line++;
    if (ch === '/' && text[i + 1] === '*') {
      const end = text.indexOf('*/', i + 2);
      line += (text.slice(i, end).match(/\n/g) || []).length;
      i = end + 1;
      continue;
    }
    if (ch === '"' || ch === "'") {
      const end = text.indexOf(ch, i + 1);
      head += text.slice(i, end + 1);
      i = end;
      continue;
    }
    if (ch === '{') {
      const b = { sel: head.trim(), line, inner: [] };
      if (stack.length === 0) out.push(b);
      else stack[stack.length - 1].inner.push(b.sel);
      stack.push(b);
      head = '';
    } else if (ch === '}') {
      assert.ok(stack.length > 0, `a "}" without its block at line ${line}`);
      stack.pop();
      head = '';
    } else if (ch === ';') head = '';
    else head += ch;
  }
  return { out, open: stack.map((b) => `${b.sel} (line ${b.line})`) };
}

test('every rule of the stylesheet stands at the top level or inside an at-rule', () => {
  const { out, open } = blocks(fs.readFileSync(CSS, 'utf8'));
  assert.deepEqual(open, [], 'blocks left open');
  // Rules hold declarations only; nesting is for @media, @supports and the
  // frames of @keyframes.
  const nested = out.filter((b) => !b.sel.startsWith('@') && b.inner.length > 0).map((b) => `${b.sel} (line ${b.line}): ${b.inner[0]}`);
  assert.deepEqual(nested, []);
  assert.ok(out.length > 300, 'the whole sheet was read');
});

test('what is near the window: laid out, and within the margins above and below it', () => {
  const box = (top, height, width = 300) => ({ top, bottom: top + height, height, width });
  const cases = [
    [box(100, 200), true, 'in the window'],
    [box(950, 200), true, 'within 100 px under a window 900 px high'],
    [box(1001, 200), false, 'more than 100 px under it'],
    [box(-250, 200), false, 'above the window'],
    [box(-199, 200), true, 'its foot still in the window'],
    [box(0, 0, 0), false, 'not laid out (a hidden panel)'],
    [box(500, 0), true, 'empty but laid out'],
  ];
  for (const [rect, near, what] of cases) assert.equal(isNear(rect, 900), near, what);
  assert.equal(isNear(box(-250, 200), 900, { above: 100, below: 0 }), true, 'a margin above');
  assert.equal(isNear(box(950, 200), 900, { above: 100, below: 0 }), false, 'no margin below');
});
