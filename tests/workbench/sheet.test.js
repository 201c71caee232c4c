// The sheet's logic outside the page: where keys move the focus, which part
// of a big sheet is drawn and how, totals brought up to date cell by cell,
// a pasted block and its undo, transposing.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { CONFIGS, derive } from '../../workbench/frame/config.js';
import { makeIdGen } from '../../workbench/frame/state.js';
import { makeViews, esc } from '../../workbench/frame/views.js';
import { makeFormat } from '../../workbench/frame/format.js';
import { moveTarget, cellExists, span, covers } from '../../workbench/entry/sheet-nav.js';
import { tableHtml, bodyHtml, rowHtml, columnCount, headRowHtml, footHtml, ZEROED_NOTE, cellText, sheetHeadHtml } from '../../workbench/entry/sheet-view.js';
import {
  totals, retotal, pasteBlock, splitBlock, setGridCell, transposeTable, pasteAttrCells, unitMessage, clipboardTable, attrsOf,
  textReplacesTable, replacesTable, beginEdit, endEdit, ghostCorner, ghostCornerMessage,
} from '../../workbench/entry/table.js';
import { makeHistory, snapshotStep } from '../../workbench/frame/history.js';

test('keys: where the focus goes', () => {
  const plain = { nAttrs: 0 };
  const fito = { nAttrs: 1, attrsLeft: false };
  const macro = { nAttrs: 1, attrsLeft: true };
  // cell, key, options, target (undefined: left to the browser; null: taken, no move)
  const cases = [
    [{ r: 2, c: 3 }, 'Enter', plain, { r: 3, c: 3 }],
    [{ r: 2, c: 3 }, 'Enter', { ...plain, shift: true }, { r: 1, c: 3 }],
    [{ r: 2, c: 3 }, 'ArrowDown', plain, { r: 3, c: 3 }],
    [{ r: 2, c: 3 }, 'ArrowUp', plain, { r: 1, c: 3 }],
    [{ r: 2, c: 3 }, 'ArrowRight', plain, undefined],
    [{ r: 2, c: 3 }, 'ArrowRight', { ...plain, atEnd: true }, { r: 2, c: 4 }],
    [{ r: 2, c: 3 }, 'ArrowLeft', plain, undefined],
    [{ r: 2, c: 3 }, 'ArrowLeft', { ...plain, atStart: true }, { r: 2, c: 2 }],
    [{ r: 2, c: 0 }, 'ArrowLeft', { ...plain, atStart: true }, null],
    [{ r: 2, c: 3 }, 'Tab', plain, undefined],
    // Attribute columns right of the names (phytoplankton) and left (macroinvertebrates).
    [{ r: 2, c: 0 }, 'ArrowRight', { ...fito, atEnd: true }, { r: 2, a: 0 }],
    [{ r: 2, c: 1 }, 'ArrowLeft', { ...fito, atStart: true }, { r: 2, a: 0 }],
    [{ r: 0, c: 1 }, 'ArrowLeft', { ...fito, atStart: true }, { r: 0, c: 0 }],
    [{ r: 2, a: 0 }, 'ArrowRight', { ...fito, atEnd: true }, { r: 2, c: 1 }],
    [{ r: 2, a: 0 }, 'ArrowLeft', { ...fito, atStart: true }, { r: 2, c: 0 }],
    [{ r: 2, c: 0 }, 'ArrowLeft', { ...macro, atStart: true }, { r: 2, a: 0 }],
    [{ r: 2, a: 0 }, 'ArrowRight', { ...macro, atEnd: true }, { r: 2, c: 0 }],
    [{ r: 2, a: 0 }, 'ArrowLeft', { ...macro, atStart: true }, null],
    [{ r: 2, a: 0 }, 'Enter', { ...macro, shift: true }, { r: 1, a: 0 }],
    [{ r: 2, a: 0 }, 'ArrowDown', macro, { r: 3, a: 0 }],
  ];
  for (const [at, key, o, want] of cases) {
    const got = moveTarget(at, key, o);
    assert.deepEqual(got === null ? undefined : got.to, want, `${JSON.stringify(at)} ${key} ${JSON.stringify(o)}`);
  }
  const size = { nRows: 3, nCols: 2, nAttrs: 1 };
  assert.deepEqual(
    [{ r: 3, c: 2 }, { r: 4, c: 1 }, { r: 1, c: 3 }, { r: -1, c: 0 }, { r: 2, a: 0 }, { r: 3, a: 0 }, { r: 0, a: 0 }, null].map((t) => cellExists(t, size)),
    [true, false, false, false, true, false, false, false],
  );
});

test('the drawn part of a big sheet follows the scroll', () => {
  // 2000 rows of 29 px in a 650 px box, 8 more on each side.
  assert.deepEqual(span({ offset: 0, length: 650, size: 29, count: 2001, buffer: 8 }), { from: 1, to: 32 });
  assert.deepEqual(span({ offset: 29 * 1000, length: 650, size: 29, count: 2001, buffer: 8 }), { from: 993, to: 1032 });
  assert.deepEqual(span({ offset: 29 * 5000, length: 650, size: 29, count: 2001, buffer: 8 }), { from: 2001, to: 2001 });
  assert.deepEqual(span({ offset: 0, length: 650, size: 29, count: 3, buffer: 8 }), { from: 1, to: 3 });
  // Drawn rows 993..1032: scrolling a few rows keeps them, a page does not.
  const drawn = { from: 993, to: 1032 };
  assert.equal(covers(drawn, span({ offset: 29 * 1004, length: 650, size: 29, count: 2001, buffer: 8 }), 8, 1, 2001), true);
  assert.equal(covers(drawn, span({ offset: 29 * 1020, length: 650, size: 29, count: 2001, buffer: 8 }), 8, 1, 2001), false);
  assert.equal(covers({ from: 1, to: 32 }, span({ offset: 0, length: 650, size: 29, count: 2001, buffer: 8 }), 8, 1, 2001), true);
});

// A sheet model for the HTML functions.
function model(over = {}) {
  const sites = Array.from({ length: 30 }, (_, j) => ({ id: 's' + j, code: 'P' + (j + 1) }));
  const rows = Array.from({ length: 50 }, (_, i) => ({ name: 'T' + (i + 1), counts: { s0: i + 1, s12: 0.5 } }));
  return {
    sites, rows, attrs: [], left: false, corner: 'Taxón', ghostWord: 'taxón', sLabel: 'Riqueza (S)', nLabel: 'Abundancia (N)',
    num: (v) => String(v).replace('.', ','), zeroed: (sp, site) => (sp === rows[1] && site === sites[11] ? '-3' : undefined),
    look: () => ({}), esc, rowH: 29, colW: 84,
    win: { rows: { from: 1, to: 51 }, cols: { from: 1, to: 31 } },
    ...over,
  };
}
const inputs = (html) => [...html.matchAll(/data-r="(\d+)" data-c="(\d+)"/g)].map((m) => [Number(m[1]), Number(m[2])]);
const cellsOfRow = (html) => (html.match(/<t[dh][ >]/g) || []).length + [...html.matchAll(/colspan="(\d+)"/g)].reduce((a, m) => a + Number(m[1]) - 1, 0);

test('the sheet as HTML: a window of rows and columns between spacers', () => {
  const m = model({ win: { rows: { from: 11, to: 20 }, cols: { from: 5, to: 14 } } });
  const body = bodyHtml(m);
  // Only the drawn cells are inputs; rows 1..10 and 21..51 are two spacer rows.
  const cells = inputs(body);
  assert.equal(cells.length, 10 * 11);
  assert.deepEqual([cells[0], cells[1], cells.at(-1)], [[11, 0], [11, 5], [20, 14]]);
  assert.match(body, /class="spacer top"[^>]*><td colspan="\d+" style="height:290px">/);
  assert.match(body, /class="spacer bottom"[^>]*><td colspan="\d+" style="height:899px">/);
  // Columns 1..4 and 15..31 are spacer cells of their width, in every row.
  assert.match(body, /class="hsp hsp-l" style="width:336px;min-width:336px"/);
  assert.match(body, /class="hsp hsp-r" style="width:1428px;min-width:1428px"/);
  // Every row spans as many columns as the header and the footer.
  const cols = columnCount(m);
  assert.equal(cellsOfRow(headRowHtml(m)), cols);
  assert.equal(cellsOfRow(rowHtml(m, 11)), cols);
  for (const tr of footHtml(m).split('</tr>').filter(Boolean)) assert.equal(cellsOfRow(tr) + 0, cols - 0, tr.slice(0, 40));
  assert.equal(Number(/colspan="(\d+)"/.exec(body)[1]), cols);

  // The ghost column is the last drawn one; the ghost row has no total text.
  const all = model();
  const ghostRow = rowHtml(all, 51);
  assert.match(ghostRow, /placeholder="\+ taxón"/);
  assert.match(headRowHtml(all), /<th class="site ghost"><input class="hd" data-r="0" data-c="31" placeholder="\+ sitio">/);
  assert.doesNotMatch(headRowHtml(all), /hsp/);
  // Values with the language's mark, empty cells with the 0 placeholder, a cell
  // that counts as 0 shown as written and marked.
  const row2 = rowHtml(all, 2);
  assert.match(row2, /data-r="2" data-c="1" value="2" placeholder="0"/);
  assert.match(row2, /data-r="2" data-c="13" value="0,5"/);
  assert.match(row2, /<input class="n zeroed" data-r="2" data-c="12" value="-3" placeholder="0" title="No es un número positivo: cuenta como 0">/);
  assert.match(row2, /<input class="n" data-r="2" data-c="2" value="" placeholder="0">/);
  assert.ok(ZEROED_NOTE.length > 0);
  // Names and codes are escaped.
  const odd = model({ rows: [{ name: 'a"<b', counts: {} }], sites: [{ id: 'x', code: '<P>' }], win: { rows: { from: 1, to: 2 }, cols: { from: 1, to: 2 } } });
  const html = tableHtml(odd);
  assert.match(html, /value="a&quot;&lt;b"/);
  assert.match(html, /value="&lt;P&gt;"/);
  // A site code too long for its column shows whole on hover, as data the
  // translation leaves alone; an empty code has no hover.
  const long = 'RIO-PARANA-MEDIO-AGUAS-ABAJO-DEL-PUENTE';
  const heads = headRowHtml(model({ sites: [{ id: 'a', code: long }, { id: 'b', code: '<P>' }, { id: 'c', code: '' }], win: { rows: { from: 1, to: 2 }, cols: { from: 1, to: 4 } } }));
  const siteInputs = [...heads.matchAll(/<th class="site"><input ([^>]*)>/g)].map((x) => x[1]);
  assert.deepEqual(siteInputs, [
    `class="hd" data-r="0" data-c="1" value="${long}" title="${long}" data-notr`,
    'class="hd" data-r="0" data-c="2" value="&lt;P&gt;" title="&lt;P&gt;" data-notr',
    'class="hd" data-r="0" data-c="3" value=""',
  ]);
});

test('the sheet as HTML: attribute columns left or right of the names', () => {
  const grupo = { key: 'grupo', label: 'Grupo', help: 'Grupo de Nygaard', list: ['Cianobacterias'] };
  const right = model({ attrs: [grupo], left: false, win: { rows: { from: 1, to: 2 }, cols: { from: 1, to: 2 } } });
  right.rows[0].grupo = 'Cianobacterias';
  const head = headRowHtml(right);
  assert.ok(head.indexOf('class="corner"') < head.indexOf('class="attr"'));
  assert.match(tableHtml(right), /<datalist id="dl-grupo"><option value="Cianobacterias"><\/option><\/datalist>/);
  assert.match(rowHtml(right, 1), /<td class="attr "><input class="at" data-r="1" data-a="0" value="Cianobacterias"[^>]* list="dl-grupo">/);
  const left = model({ attrs: [{ key: 'familia', label: 'Familia' }], left: true, win: { rows: { from: 1, to: 2 }, cols: { from: 1, to: 2 } } });
  const row = rowHtml(left, 1);
  assert.ok(row.indexOf('class="at"') < row.indexOf('class="nm"'));
  assert.match(tableHtml(left), /class="data sheet attrs-left"/);
});

// A zooplankton table: rows × sites, some cells filled.
function zooTable(nRows, nSites) {
  const G = CONFIGS.zooplancton;
  const D = derive(G);
  const sites = Array.from({ length: nSites }, (_, j) => ({ id: 's' + j, code: 'P' + j, name: '', estado: 'relevado' }));
  let seed = 3;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const species = Array.from({ length: nRows }, (_, i) => {
    const counts = {};
    for (const s of sites) if (rnd() < 0.3) counts[s.id] = Math.ceil(rnd() * 50) / (rnd() < 0.2 ? 4 : 1);
    return { name: 'T' + i, family: '', counts };
  });
  const state = { sites, species, unit: G.units[0].id };
  return { G, D, state, grid: { sites: [...sites], rows: [...species] }, view: D.initialView };
}
const shown = (t) => JSON.stringify([t.rows.map((r) => r.text), t.sites.map((s) => [s.textS, s.textN]), t.total]);

test('totals brought up to date cell by cell agree with counting again', () => {
  const z = zooTable(40, 12);
  const opts = { G: z.G, D: z.D, view: z.view, lang: 'es' };
  const t = totals(z.state, opts);
  const views = makeViews({ G: z.G, D: z.D, state: z.state, view: z.view });
  const fmt = makeFormat('es');
  // A value set, one emptied, a row that was absent, a decimal, a whole block.
  const edits = [[[3, 4, '7']], [[1, 1, '']], [[39, 12, '2,5'], [39, 11, '1']], [[5, 5, '0'], [6, 5, '0'], [5, 6, '9'], [6, 6, '']]];
  for (const cells of edits) {
    for (const [r, c, text] of cells) setGridCell(z.state, z.grid, r, c, text, { D: z.D, view: z.view, newId: makeIdGen() });
    const done = retotal(t, cells.map(([r, c]) => ({ r, c })), { grid: z.grid, views, fmt });
    assert.deepEqual(done.rows.sort(), [...new Set(cells.map(([r]) => r))].sort());
    assert.equal(shown(t), shown(totals(z.state, opts)), JSON.stringify(cells));
    assert.deepEqual([...t.present].length, totals(z.state, opts).present.size);
  }
  // Totals of another grid are refused.
  const other = zooTable(2, 2);
  assert.equal(retotal(t, [{ r: 1, c: 1 }], { grid: other.grid, views, fmt }), null);
  // Every row emptied: nothing present, sums zero.
  const e = zooTable(3, 2);
  const te = totals(e.state, { ...opts, D: e.D });
  for (let r = 1; r <= 3; r++) for (let c = 1; c <= 2; c++) setGridCell(e.state, e.grid, r, c, '', { D: e.D, view: e.view, newId: makeIdGen() });
  retotal(te, [1, 2, 3].flatMap((r) => [{ r, c: 1 }, { r, c: 2 }]), { grid: e.grid, views: makeViews({ G: e.G, D: e.D, state: e.state, view: e.view }), fmt });
  assert.deepEqual([te.total.S, te.total.N, te.total.textN, te.rows.map((r) => r.text)], [0, 0, '0', ['0', '0', '0']]);
});

test('a pasted block and its undo', () => {
  const z = zooTable(4, 3);
  const before = JSON.stringify(z.state);
  const opts = { D: z.D, view: z.view, newId: makeIdGen(() => 0), lang: 'es' };
  // Inside the sheet: the four cells change and revert puts them back.
  const inside = pasteBlock(z.state, z.grid, 2, 2, splitBlock('5\t-2\nabc\t1,5\n'), opts);
  assert.equal(inside.grew, false);
  assert.deepEqual(inside.changed, [{ r: 2, c: 2 }, { r: 2, c: 3, zeroed: '-2' }, { r: 3, c: 2, zeroed: 'abc' }, { r: 3, c: 3 }]);
  assert.deepEqual([z.state.species[1].counts.s1, z.state.species[1].counts.s2, z.state.species[2].counts.s1, z.state.species[2].counts.s2], [5, undefined, undefined, 1.5]);
  assert.equal(inside.message, 'Se pegaron 4 celdas · 1 celda no numérica tomada como 0 · 1 valor negativo tomado como 0');
  inside.revert();
  assert.equal(JSON.stringify(z.state), before);
  // Over the corner, a code, a name and the ghost row and column: revert
  // also drops the site and the row the block made.
  const grows = pasteBlock(z.state, z.grid, 4, 3, splitBlock('1\t2\n3\t4\n'), opts);
  assert.equal(grows.grew, true);
  assert.deepEqual([z.state.sites.length, z.state.species.length], [4, 5]);
  grows.revert();
  assert.equal(JSON.stringify(z.state), before);
  assert.deepEqual([z.grid.sites.length, z.grid.rows.length], [3, 4]);
  const heads = pasteBlock(z.state, z.grid, 0, 0, splitBlock('Taxa\tQ1\nX\t7\n'), opts);
  assert.deepEqual([z.state.corner, z.state.sites[0].code, z.state.species[0].name], ['Taxa', 'Q1', 'X']);
  heads.revert();
  assert.equal(JSON.stringify(z.state), before);
});

test('a pasted block reads its numbers together', () => {
  // block, language, stored values of the block's first row, message
  const cases = [
    ['1.5\t2.125\n0.75\t', 'es', [1.5, 2.125], 'Se pegaron 4 celdas · los puntos se leyeron como decimales'],
    ['1.250\t2.125\n', 'es', [1250, 2125], 'Se pegaron 2 celdas · 2 valores leídos con separador de miles (el punto separa miles): «1.250», «2.125»'],
    ['1.250\t0,5\n', 'pt', [1250, 0.5], 'Se pegaron 2 celdas'],
    ['1,250\t3\n', 'en', [1250, 3], 'Se pegaron 2 celdas · 1 valor leído con separador de miles (la coma separa miles): «1,250»'],
    ['0,5\t2,125\n', 'en', [0.5, 2.125], 'Se pegaron 2 celdas · las comas se leyeron como decimales'],
    ['7.125\t8\n', 'en', [7.125, 8], 'Se pegaron 2 celdas'],
  ];
  for (const [text, lang, want, message] of cases) {
    const z = zooTable(2, 2);
    const res = pasteBlock(z.state, z.grid, 1, 1, splitBlock(text), { D: z.D, view: z.view, newId: makeIdGen(), lang });
    assert.deepEqual([z.state.species[0].counts.s0, z.state.species[0].counts.s1], want, `${lang} ${text}`);
    assert.equal(res.message, message, `${lang} ${text}`);
  }
});

test('transposing: sites become taxa and taxa sites, ids kept where codes match', () => {
  const G = CONFIGS.zooplancton;
  const D = derive(G);
  const state = {
    sites: [{ id: 'a', code: 'Daphnia', name: '', estado: 'relevado' }, { id: 'b', code: 'Bosmina', name: '', estado: 'relevado' }],
    species: [{ name: 'P1', family: '', counts: { a: 3, b: 1 } }, { name: 'P2', family: '', counts: { b: 4 } }, { name: 'P3', family: '', counts: {} }],
    unit: 'ind_l', corner: 'Sitio', fq: { values: {} }, formato: 2, example: false,
  };
  const res = transposeTable(state, { G, D, view: D.initialView, newId: makeIdGen(() => 0), extraKeys: ['fq'] });
  assert.equal(res.message, 'Tabla transpuesta: 2 taxones y 3 sitios');
  const s = res.state;
  assert.deepEqual(s.sites.map((x) => x.code), ['P1', 'P2', 'P3']);
  const id = Object.fromEntries(s.sites.map((x) => [x.code, x.id]));
  assert.deepEqual(s.species, [
    { name: 'Daphnia', family: '', counts: { [id.P1]: 3 } },
    { name: 'Bosmina', family: '', counts: { [id.P1]: 1, [id.P2]: 4 } },
  ]);
  assert.equal(s.corner, undefined);
  assert.equal(s.fq, state.fq, 'carried records stay');
  assert.equal(state.species.length, 3, 'the given state is untouched');
  // Twice gives the table back (same codes and names, same numbers).
  const back = transposeTable(s, { G, D, view: D.initialView, newId: makeIdGen(() => 1) }).state;
  assert.deepEqual(back.sites.map((x) => x.code), ['Daphnia', 'Bosmina']);
  assert.deepEqual(back.species.map((sp) => [sp.name, Object.values(sp.counts)]), [['P1', [3, 1]], ['P2', [4]], ['P3', []]]);
  assert.deepEqual(transposeTable({ sites: [], species: [] }, { G, D, view: D.initialView, newId: makeIdGen() }), { message: 'La tabla está vacía: no hay nada que transponer' });
  // Phytoplankton: only the view's sites and rows, and they stay in the view.
  const F = CONFIGS.fitoplancton;
  const FD = derive(F);
  const fito = {
    sites: [{ id: 'a', code: 'Navicula', name: '', estados: { fitoplancton: 'relevado' } }],
    species: [{ name: 'P1', family: '', clase: 'fitoplancton', grupo: 'Diatomeas', counts: { a: 2 } }],
    unit: 'cel_ml',
  };
  const f = transposeTable(fito, { G: F, D: FD, view: 'fitoplancton', newId: makeIdGen(() => 2) }).state;
  assert.deepEqual(f.sites.map((x) => [x.code, x.estados]), [['P1', { fitoplancton: 'relevado' }]]);
  assert.deepEqual(f.species, [{ name: 'Navicula', family: '', clase: 'fitoplancton', counts: { [f.sites[0].id]: 2 } }]);
});

test('small pieces of the sheet: attribute pastes, the measure message, the clipboard', () => {
  const attrs = [{ key: 'grupo', label: 'Grupo' }, { key: 'nota', label: 'Nota' }];
  const rows = [{ name: 'a', grupo: 'x' }, { name: 'b' }];
  const seen = [];
  const res = pasteAttrCells(rows, attrs, 'Cianobacterias\t n1 \n\tn2\nsobra\n', 1, 0, (sp, a, v) => seen.push([sp.name, a.key, v]));
  assert.deepEqual(res, { lines: 2, message: 'Se pegaron 2 valores de grupo' });
  assert.deepEqual(rows, [{ name: 'a', grupo: 'Cianobacterias', nota: 'n1' }, { name: 'b', nota: 'n2' }]);
  assert.equal(seen.length, 4);
  assert.equal(unitMessage('Densidad (cél/mL)'), 'Medida: densidad (cél/mL)');
  assert.equal(unitMessage('Individuos'), 'Medida: individuos');
  assert.deepEqual(['a\tb\nc', 'a\tb', 'a\nb', ''].map(clipboardTable), [true, false, false, false]);
  assert.ok(attrsOf(CONFIGS.fitoplancton, derive(CONFIGS.fitoplancton), 'fitoplancton').length === 1);
});

test('whether a paste replaces the table, told without splitting it', () => {
  const texts = ['Taxón\tP1\nBaetis\t3', 'Taxón\tP1\tP2', 'Taxón\nBaetis', 'Taxón;P1\nBaetis;3\n', 'a\tb\r\n\r\n', 'a\tb\nc\n\n', '', 'x'];
  for (const t of texts)
    for (const [r, c] of [[0, 0], [0, 1], [1, 0]]) assert.equal(textReplacesTable(t, r, c), replacesTable(splitBlock(t), r, c), `${JSON.stringify(t)} at ${r},${c}`);
});

test('edits as steps: back and forth byte for byte, also on a state put back from a copy', () => {
  const z = zooTable(4, 3);
  const opts = { D: z.D, view: z.view, newId: makeIdGen(() => 0), lang: 'es' };
  // Row 2 holds s0 and s2 in that order (counts of the fixture's seed).
  z.state.species[1].counts = { s0: 4, s2: 9 };
  const text0 = JSON.stringify(z.state);
  // A count emptied and written again moves its member to the end of the
  // counts; the step still gives back the order it found.
  const e1 = beginEdit(z.state, z.grid, { rows: [2], cols: [1] });
  setGridCell(z.state, z.grid, 2, 1, '', opts);
  setGridCell(z.state, z.grid, 2, 1, '6', opts);
  const d1 = endEdit(e1, z.state, z.grid);
  assert.deepEqual(Object.keys(z.state.species[1].counts), ['s2', 's0']);
  const text1 = JSON.stringify(z.state);
  // Typing in the ghost row and column: a row and a site made.
  const e2 = beginEdit(z.state, z.grid, { rows: [5], cols: [0] });
  setGridCell(z.state, z.grid, 5, 0, 'Nuevo', opts);
  const d2 = endEdit(e2, z.state, z.grid);
  const text2 = JSON.stringify(z.state);
  assert.equal(endEdit(beginEdit(z.state, z.grid, { rows: [1], cols: [1] }), z.state, z.grid).same, true, 'nothing typed, no step');

  // The history with a whole-state step between, put back from text: the
  // steps around it work by position on the objects that are there then.
  const cur = { state: z.state };
  const gridOf = () => ({ sites: [...cur.state.sites], rows: [...cur.state.species] });
  const step = (d) => ({
    undo: () => d.undo(cur.state, gridOf(), opts),
    redo: () => d.redo(cur.state, gridOf(), opts),
  });
  const h = makeHistory();
  h.push(step(d1));
  h.push(step(d2));
  const before = JSON.stringify(cur.state);
  cur.state.unit = 'ind_l';
  h.push(snapshotStep(before, { get: () => JSON.stringify(cur.state), set: (t) => { cur.state = JSON.parse(t); } }));
  // Then a value in the ghost column, on the objects of the copy.
  const g = gridOf();
  const e3 = beginEdit(cur.state, g, { rows: [5], cols: [4] });
  setGridCell(cur.state, g, 5, 4, '3', opts);
  h.push(step(endEdit(e3, cur.state, g)));
  const textUnit = JSON.stringify(cur.state);
  const seen = [];
  while (h.canUndo()) {
    h.undo();
    seen.push(JSON.stringify(cur.state));
  }
  const u0 = z.G.units[0].id;
  assert.deepEqual(seen.map((t) => JSON.parse(t).sites.length + ':' + JSON.parse(t).species.length + ':' + JSON.parse(t).unit),
    ['3:5:ind_l', `3:5:${u0}`, `3:4:${u0}`, `3:4:${u0}`]);
  assert.deepEqual([seen[1], seen[2], seen[3]], [text2, text1, text0], 'each undo gives back the state before, byte for byte');
  while (h.canRedo()) h.redo();
  assert.equal(JSON.stringify(cur.state), textUnit, 'all redone');
  assert.equal(cur.state.sites.length, 4);
  // undoTo: back to a step and everything after it; a new change forgets
  // what was undone.
  assert.equal(h.undoTo(h), 0);
  h.undo();
  h.push({ undo() {}, redo() {} });
  assert.equal(h.canRedo(), false);
});

test('the history keeps to its number of steps and its size, the newest always', () => {
  const h = makeHistory({ maxSteps: 3, maxSize: 10 });
  const log = [];
  const step = (n, size) => ({ undo: () => log.push(n), redo() {}, size });
  for (let n = 1; n <= 5; n++) h.push(step(n, 1));
  while (h.undo());
  assert.deepEqual(log, [5, 4, 3]);
  h.push(step(6, 8));
  h.push(step(7, 8));
  log.length = 0;
  while (h.undo());
  assert.deepEqual(log, [7], 'the older step goes beyond the size');
});

test('a value where the ghost row meets the ghost column is refused', () => {
  const z = zooTable(2, 2);
  // [row, column, refused]
  for (const [r, c, refused] of [[3, 3, true], [3, 2, false], [2, 3, false], [3, 0, false], [0, 3, false], [1, 1, false]]) {
    assert.equal(ghostCorner(z.grid, r, c), refused, `${r},${c}`);
  }
  assert.equal(ghostCornerMessage('especie', 'especie'),
    'Un valor necesita su especie y su sitio: escribe primero el nombre en «+ especie» y el código en «+ sitio».');
});

test('what a cell input shows, and the card head', () => {
  const sp = { name: 'Daphnia', counts: { a: 2.5 } };
  const m = {
    corner: 'Sitio', sites: [{ id: 'a', code: 'P1' }, { id: 'b', code: 'P2' }], rows: [sp],
    num: (v) => String(v).replace('.', ','), zeroed: (row, site) => (row === sp && site.id === 'b' ? '-3' : undefined),
  };
  // r, c, { text, odd }
  const cases = [
    [0, 0, { text: 'Sitio' }],
    [0, 2, { text: 'P2' }],
    [0, 3, { text: '' }],
    [1, 0, { text: 'Daphnia' }],
    [2, 0, { text: '' }],
    [1, 1, { text: '2,5', odd: undefined }],
    [1, 2, { text: '-3', odd: '-3' }],
    [2, 1, { text: '', odd: undefined }],
  ];
  for (const [r, c, want] of cases) assert.deepEqual(cellText(m, r, c), want, `${r},${c}`);

  // The measure is a choice with two units or more; the gear only with gears.
  const one = { units: [{ id: 'u', label: 'U' }], tablaIntro: 'i' };
  const two = { units: [{ id: 'u', label: 'U' }, { id: 'v', label: 'V' }], tablaIntro: 'i', samplingLabel: 'Arte' };
  const plain = sheetHeadHtml({ G: one, D: { SAMPLING: null }, pl: 'peces', unitId: 'u', gear: null, esc });
  assert.ok(plain.includes('<h2>Tabla de peces por sitio</h2>') && !plain.includes('unitSel') && !plain.includes('gearSel'));
  const both = sheetHeadHtml({ G: two, D: { SAMPLING: ['Red', 'Pesca eléctrica'] }, pl: 'peces', unitId: 'v', gear: 'Pesca eléctrica', esc });
  assert.ok(both.includes('<option value="v" selected>V</option>') && both.includes('<option value="u">U</option>'));
  assert.ok(both.includes('Arte <select id="gearSel">') && both.includes('<option value="Pesca eléctrica" selected>'));
});
