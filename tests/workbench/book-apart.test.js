// The workbook's sheets built in pieces, the page answering between them:
// the same bytes as the sheets built in one pass, no long stretch of work
// between two pauses, the site rows made in pieces too, and an edit made
// in the middle of a sheet starting the sheets again.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { fakeApp, exportOf, stubPictures, DATE } from './book-helpers.js';
import { bioFeature } from '../../workbench/indices/bio-tab.js';
import { makeBook, exportMeta, buildSheets, buildSheetsApart, runApart } from '../../workbench/workbook/book.js';
import { workbookBlob } from '../../workbench/workbook/workbook.js';
import { readZip, text } from './xlsx-helpers.js';

// n sites × taxa taxa, a third of the cells filled, with names, altitudes
// and the physico-chemical values, from a fixed seed; every seventh site
// not surveyed.
function table(n, taxa) {
  let s = 7;
  const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  const sites = Array.from({ length: n }, (_, i) => ({
    id: 's' + i, code: 'P' + (i + 1), name: `Estación ${i + 1}`, altitud: 500 + 37 * i, estado: i % 7 === 3 ? 'no relevado' : 'relevado',
  }));
  const species = Array.from({ length: taxa }, (_, j) => {
    const counts = {};
    for (const site of sites) if (rnd() < 0.3) counts[site.id] = Math.ceil(rnd() * 200);
    return { name: `Taxón ${j + 1}`, familia: j % 3 ? 'Baetidae' : 'Chironomidae', counts };
  });
  const values = {};
  for (const site of sites) values[site.id] = { ph: (6 + rnd() * 3).toFixed(1).replace('.', ','), cond: String(Math.round(100 + rnd() * 900)) };
  return { formato: 2, unit: 'individuos', example: false, sites, species, fq: { values, units: {} } };
}

const bookOf = (ctx) => makeBook({
  G: ctx.G, meta: exportMeta({ G: ctx.G, date: DATE }), version: '0.6.1', unitPlural: ctx.unitOf().plural, pictures: stubPictures(),
});
const bytesOf = async (ctx, book) => new Uint8Array(await (await workbookBlob(book.sheets, book.styles, 'libro', { tr: ctx.tr, date: DATE })).arrayBuffer());

test('sheets built in pieces: the bytes of one pass, and never a long stretch between two pauses', async (t) => {
  // The macroinvertebrate page holds every kind of sheet: data, alpha, its
  // charts, beta, PCA and the biotic indices.
  const state = table(90, 400);
  const once = fakeApp('macro', state, { features: [bioFeature] });
  const t0 = performance.now();
  const whole = bookOf(once);
  buildSheets(once.registry.sheets, whole);
  const onePass = performance.now() - t0;

  // A pause at every step each build offers; built twice, the stretches of
  // the less disturbed run kept (a busy machine or a collection of garbage
  // may lengthen one).
  const runs = [];
  for (let k = 0; k < 2; k++) {
    const apart = fakeApp('macro', state, { features: [bioFeature] });
    const book = bookOf(apart);
    const gaps = [];
    let last = performance.now();
    const pause = async () => {
      gaps.push(performance.now() - last);
      await null;
      last = performance.now();
    };
    assert.equal(await buildSheetsApart(apart.registry.sheets, book, { pause, still: () => true, slice: 0 }), true);
    runs.push({ apart, book, gaps });
  }
  const { apart, book, gaps } = runs.reduce((a, b) => (Math.max(...b.gaps) < Math.max(...a.gaps) ? b : a));
  assert.deepEqual(book.sheets.map((sh) => sh.name), whole.sheets.map((sh) => sh.name));
  assert.equal(book.sheets.length, 6);
  const a = await bytesOf(once, whole);
  const b = await bytesOf(apart, book);
  assert.equal(b.length, a.length);
  assert.ok(a.every((x, i) => x === b[i]), 'the same workbook, byte for byte');

  // Every sheet of rows pauses within itself: a few hundred pauses, not one
  // per sheet, and the longest stretch a small share of the whole.
  const longest = Math.max(...gaps);
  t.diagnostic(`${gaps.length} pauses, the longest stretch ${longest.toFixed(1)} ms; one pass ${onePass.toFixed(1)} ms`);
  assert.ok(gaps.length > 400 + 3 * 90, `${gaps.length} pauses`);
  assert.ok(longest < onePass / 5, `the longest stretch ${longest.toFixed(1)} ms of ${onePass.toFixed(1)} ms`);
});

test('the site rows made in pieces: the rows of one pass, kept only when the state did not change meanwhile', () => {
  const state = table(30, 120);
  const one = fakeApp('macro', state, { features: [bioFeature] });
  const ctx = fakeApp('macro', state, { features: [bioFeature] });
  const steps = ctx.rows.steps();
  let pieces = 0;
  let s;
  while (!(s = steps.next()).done) pieces++;
  assert.ok(pieces >= 30, `${pieces} pieces`);
  const want = one.rows();
  assert.deepEqual(s.value.rows, want.rows);
  assert.deepEqual(s.value.pooled, want.pooled);
  // Kept: rows() gives the very record the steps made.
  assert.equal(ctx.rows(), s.value);
  // Made up to date again: nothing to do.
  assert.equal(ctx.rows.steps().next().value, s.value);

  // An edit while the steps run: what they made is not kept.
  const other = fakeApp('macro', state, { features: [bioFeature] });
  const late = other.rows.steps();
  late.next();
  other.state = { ...state, species: state.species.slice(1) };
  let r;
  while (!(r = late.next()).done);
  const now = other.rows();
  assert.notEqual(now, r.value);
  assert.equal(now.species.length, state.species.length - 1);
});

test('runApart pauses once the slice is spent and stops when the state changed', async () => {
  function* work(log) {
    for (let i = 0; i < 10; i++) {
      log.push(i);
      yield;
    }
    return 'hecho';
  }
  // A clock that moves 10 ms a step: a slice of 25 ms pauses every third step.
  let t = 0;
  const now = () => (t += 10);
  const log = [];
  let pauses = 0;
  const out = await runApart(work(log), { pause: async () => { pauses++; }, slice: 25, now });
  assert.deepEqual(out, { ok: true, value: 'hecho' });
  assert.equal(pauses, 3);
  assert.deepEqual(log, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  // still() false after the first pause: the rest is never run.
  const cut = [];
  assert.deepEqual(await runApart(work(cut), { pause: async () => {}, still: () => false, slice: 25, now }), { ok: false });
  assert.ok(cut.length < 10);
  // A plain value is its own answer.
  assert.deepEqual(await runApart(42, { pause: async () => {} }), { ok: true, value: 42 });
});

test('an edit in the middle of the data sheet builds the sheets again from the new state', async () => {
  const state = table(20, 300);
  const app = fakeApp('zooplancton', state);
  // The edit comes with the first pause the data sheet makes.
  const entry = app.registry.sheets.find((e) => e.n === 1);
  const build = entry.build;
  let edited = false;
  entry.build = (book) => {
    const steps = build(book);
    if (!edited) {
      edited = true;
      setTimeout(() => { app.state = { ...app.state, species: app.state.species.slice(0, 5) }; }, 0);
    }
    return steps;
  };
  const { bytes } = await exportOf(app);
  const sheet1 = text(readZip(bytes).entries.find((e) => e.name === 'xl/worksheets/sheet1.xml'));
  // One row total per taxon (a sum along its own row): five, not 300.
  const rowSums = sheet1.match(/<f>SUM\([A-Z]+(\d+):[A-Z]+\1\)<\/f>/g) || [];
  assert.equal(rowSums.length, 5);
  assert.equal(edited, true);
});
