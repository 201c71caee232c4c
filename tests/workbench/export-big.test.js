// A large sheet written and read back by openpyxl, value by value: 300 × 300
// cells of numbers (integers, decimals, negatives, tiny and huge ones) and
// texts (a small pool repeated all over, translated or raw, and texts of
// their own), some rows written from right to left, some cells written
// twice. The worksheet runs over many of the writer's chunks, and the same
// text is written both translated and raw. Then the cells as a reader sees
// them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { XSheet, raw } from '../../workbench/workbook/sheet.js';
import { XStyles } from '../../workbench/workbook/styles.js';
import { workbookBlob } from '../../workbench/workbook/workbook.js';
import { colName } from '../../workbench/workbook/xml.js';
import { PYTHON } from './xlsx-helpers.js';

const N = 300;

const missing = () => {
  if (!fs.existsSync(PYTHON)) return `${PYTHON} is missing (bash scripts/setup installs it)`;
  const r = spawnSync(PYTHON, ['-c', 'import openpyxl'], { encoding: 'utf8' });
  return r.status === 0 ? false : 'python3-openpyxl is missing (bash scripts/setup installs it)';
};

// Every cell's value and number format, as openpyxl reads them.
const READ = `
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
out = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            out[c.coordinate] = [c.value, c.number_format]
json.dump(out, sys.stdout, ensure_ascii=False)
`;

// Texts repeated all over the sheet: accents, characters XML escapes, a tab,
// a character outside the basic plane.
const POOL = Array.from({ length: 40 }, (_, k) =>
  ['T·Río', 'Daphnia & <pulex>', 'Ñandú\tcolumna', 'comillas "dobles"', 'Chironomidae 𝛼', 'T·sitio'][k % 6] + ` ${k}`,
);
// The translation: texts starting with "T·" are written in capitals.
const tr = (s) => (s.startsWith('T·') ? s.toUpperCase() : s);

test('a 300 × 300 sheet of numbers and shared, repeated texts reads back cell by cell', (t) => {
  const why = missing();
  if (why) return t.skip(why);
  let seed = 11;
  const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const st = new XStyles();
  const sh = new XSheet('Grande');
  const want = new Map(); // A1 → [value, number format]
  const formats = [[0, 'General'], [st.s.d3, '0.000'], [st.s.int, '0'], [st.s.d2, '0.00']];
  for (let r = 0; r < N; r++) {
    const cols = Array.from({ length: N }, (_, c) => c);
    if (r % 7 === 3) cols.reverse();
    for (const c of cols) {
      const ref = colName(c) + (r + 1);
      const kind = (r * 31 + c * 17) % 10;
      const [style, format] = formats[(r + c) % 4];
      if (r % 11 === 5) sh.set(r, c, 'se reemplaza', st.s.note);
      let v;
      if (kind <= 5) {
        const x = rnd();
        v = [Math.floor(x * 1000), Math.round(x * 1e6) / 1e3 - 500, -x, x * 1e-9, x * 1.5e21, 0][kind];
        sh.set(r, c, v, style);
        want.set(ref, [v, format]);
      } else if (kind <= 7) {
        v = POOL[Math.floor(rnd() * POOL.length)];
        sh.set(r, c, v, style);
        want.set(ref, [tr(v), format]);
      } else if (kind === 8) {
        v = POOL[Math.floor(rnd() * POOL.length)];
        sh.set(r, c, raw(v), style);
        want.set(ref, [v, format]);
      } else {
        v = `celda ${r},${c} ñ`;
        sh.set(r, c, v, style);
        want.set(ref, [v, format]);
      }
      // An undefined value leaves the cell as it is.
      sh.set(r, c, undefined, st.s.title);
    }
  }
  return (async () => {
    const blob = await workbookBlob([sh], st, 'Grande', { tr });
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-big-'));
    try {
      const file = path.join(dir, 'grande.xlsx');
      fs.writeFileSync(file, new Uint8Array(await blob.arrayBuffer()));
      const r = spawnSync(PYTHON, ['-c', READ, file], { encoding: 'utf8', maxBuffer: 1 << 28 });
      assert.equal(r.status, 0, r.stderr);
      const got = JSON.parse(r.stdout);
      assert.equal(Object.keys(got).length, N * N, 'every cell, and no other');
      let bad = 0;
      for (const [ref, [v, format]] of want) {
        const g = got[ref];
        const ok = g && g[0] === v && g[1] === format;
        if (!ok && bad++ < 5) assert.fail(`${ref}: read ${JSON.stringify(g)}, written ${JSON.stringify([v, format])}`);
      }
      assert.equal(bad, 0);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  })();
});

test('the cells as a reader sees them: records by row and column, the last write kept, a view that cannot be written', () => {
  const sh = new XSheet('s');
  const r1 = raw('P-1');
  sh.set(4, 9, 'nueve').set(4, 2, 2.5, 3).set(4, 5, NaN).set(1, 0, null, 7).set(4, 2, 'dos', 1);
  sh.fx(4, 0, '=SUM(A1:A2)', 12, 4).set(1, 3, r1).set(4, 7, undefined, 9).set(1, 1, '', 2);
  const want = [
    [4, [[0, { f: 'SUM(A1:A2)', v: 12, s: 4 }], [2, { v: 'dos', s: 1 }], [5, { v: NaN, s: 0 }], [9, { v: 'nueve', s: 0 }]]],
    [1, [[0, { v: null, s: 7 }], [1, { v: '', s: 2 }], [3, { v: r1, s: 0 }]]],
  ];
  const view = sh.cells;
  assert.deepEqual([...view].map(([r, m]) => [r, [...m]]), want);
  for (const [r, cells] of want) for (const [c, rec] of cells) assert.deepEqual(sh.cell(r, c), rec, `(${r}, ${c})`);
  assert.equal(sh.cell(4, 7), undefined, 'an undefined value writes nothing');
  assert.equal(sh.cell(3, 0), undefined);
  assert.equal(sh.size, 7);
  assert.throws(() => view.get(4).set(1, { v: 1, s: 0 }), /written with set/);
  assert.throws(() => view.delete(4), /written with set/);
  // A later write is in the next view.
  sh.set(4, 1, 1);
  assert.deepEqual([...sh.cells.get(4).keys()], [0, 1, 2, 5, 9]);
});
