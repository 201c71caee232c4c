// The workbook's package written by jobs: through workers (here, workers
// in this process that hand the messages over as structured clones, the
// sheets' buffers moved) the bytes are those of the workbook written on the
// page, the sheets' typed rows are away while their jobs run and come back,
// and cancelling stops the package.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { makeJobs, JobCancelled } from '../../workbench/frame/jobs.js';
import { JOBS } from '../../workbench/jobs-list.js';
import { workbookBlob, workbookBlobByJobs } from '../../workbench/workbook/workbook.js';
import { XSheet, raw } from '../../workbench/workbook/sheet.js';
import { XStyles } from '../../workbench/workbook/styles.js';
import { fixtureWorkbook } from './export-fixture.js';
import { platform } from './job-platform.js';
import { DATE, fakeApp, exportOf } from './book-helpers.js';
import { readZip, text } from './xlsx-helpers.js';

// A sheet bigger than a chunk and than a progress report: names, numbers,
// empty and styled cells, texts repeated from another sheet, a formula.
function bigWorkbook() {
  const st = new XStyles();
  const S = st.s;
  const a = new XSheet('Datos');
  const b = new XSheet('Resumen');
  let x = 7;
  for (let r = 0; r < 400; r++) {
    a.raw(r, 0, `Taxón ${r % 37} ñ`, S.sp);
    for (let c = 1; c < 300; c++) {
      x = (x * 48271) % 2147483647;
      if (x % 5 === 0) continue;
      a.set(r, c, x % 7 === 0 ? '' : (x % 1000) / 8, x % 3 ? S.int : 0);
    }
    b.raw(r, 0, `Taxón ${r % 37} ñ`);
  }
  b.fx(0, 1, 'SUM(Datos!B1:B400)', 12.5);
  b.set(1, 1, raw('<&>'));
  return { sheets: [a, b], styles: st };
}

const bytesOf = async (blob) => new Uint8Array(await blob.arrayBuffer());

test('the package through workers: the page\'s bytes, each sheet\'s cells handed over in a few arrays', async () => {
  for (const [what, make] of [['fixture', fixtureWorkbook], ['big', bigWorkbook]]) {
    const want = await bytesOf(await workbookBlob(...Object.values(make()), 'Libro', { date: DATE, creator: 'Aquor' }));
    const { sheets, styles } = make();
    const { env, seen } = platform(JOBS);
    // What each job's message hands over rather than copies.
    const handed = [];
    const W = env.Worker;
    env.Worker = class extends W {
      postMessage(m, transfer = []) {
        handed.push(transfer.length);
        return super.postMessage(m, transfer);
      }
    };
    const jobs = makeJobs({ script: 'x', env, size: 3 });
    const rowOf = sheets[0].rowsInOrder()[0][1];
    const cell = sheets[0].cell(4, 2);
    let kept = true;
    const reports = [];
    const blob = await workbookBlobByJobs(sheets, styles, 'Libro', {
      date: DATE, creator: 'Aquor', run: jobs.run,
      progress: (p) => {
        reports.push(p);
        kept &&= rowOf.col.length > 0;
      },
    });
    assert.deepEqual(await bytesOf(blob), want, what);
    assert.equal(seen.made, 2, `${what}: a worker for each sheet`);
    // Seven arrays a block of up to 256 rows (the big sheet has hundreds of
    // rows, each with arrays of its own, which stay with the sheet).
    const blocks = sheets.map((sh) => Math.ceil(sh.rowsInOrder().length / 256));
    assert.deepEqual(handed, blocks.map((b) => 7 * b), what);
    if (what === 'big') assert.ok(sheets[0].rowsInOrder().length > 256);
    assert.ok(kept, `${what}: the sheet keeps its rows while its part is written`);
    assert.deepEqual(sheets[0].cell(4, 2), cell, `${what}: the rows are as they were`);
    const last = reports.at(-1);
    assert.equal(last.done, last.total);
    assert.equal(last.total, sheets[0].size + sheets[1].size);
    if (what === 'big') assert.ok(reports.some((p) => p.done > 0 && p.done < p.total), 'the big sheet reports as it is written');
    for (let i = 1; i < reports.length; i++) assert.ok(reports[i].done >= reports[i - 1].done);
  }
});

test('the package on the page through here(): the same bytes; cancelled, it stops', async () => {
  const want = await bytesOf(await workbookBlob(...Object.values(bigWorkbook()), 'Libro', { date: DATE }));
  const jobs = makeJobs({ modules: JOBS });
  const { sheets, styles } = bigWorkbook();
  assert.deepEqual(await bytesOf(await workbookBlobByJobs(sheets, styles, 'Libro', { date: DATE, run: jobs.here })), want);

  for (const run of ['here', 'run']) {
    const { env } = platform(JOBS);
    const pool = run === 'here' ? jobs : makeJobs({ script: 'x', env, size: 3 });
    const abort = new AbortController();
    const again = bigWorkbook();
    await assert.rejects(
      workbookBlobByJobs(again.sheets, again.styles, 'Libro', {
        date: DATE, run: pool[run], signal: abort.signal, progress: () => abort.abort(),
      }),
      JobCancelled,
      run,
    );
  }
});

// A sheet that gives way to an edit: on its first build an edit is
// queued, which arrives while the export lets the page answer.
const editedOnce = (ctx, edits) => ({
  name: 'probe',
  sheets: [
    {
      n: 0,
      build: (book) => {
        const sh = book.sheet('Primera', 'Primera');
        sh.set(5, 0, ctx.state.species.length);
        if (edits.length) setTimeout(edits.shift(), 0);
        return sh;
      },
    },
    { n: 9, build: (book) => book.sheet('Última', 'Última').set(5, 0, ctx.state.species.length) },
  ],
});

test('the sheets come from one state: an edit made between two starts them again', async () => {
  const state = {
    formato: 2, unit: 'individuos', example: false,
    sites: [{ id: 'a', code: 'P1', name: '' }, { id: 'b', code: 'P2', name: '' }],
    species: [{ name: 'Daphnia', counts: { a: 3, b: 1 } }],
  };
  // No edit, one edit, and edits that keep coming: the third build is made
  // in one pass and holds the state it began with.
  const cases = [[0, 1], [1, 2], [5, 3]];
  for (const [n, species] of cases) {
    const edits = [];
    const app = fakeApp('zooplancton', state, { features: [(ctx) => editedOnce(ctx, edits)] });
    for (let k = 0; k < n; k++) {
      edits.push(() => {
        app.state = { ...app.state, species: [...app.state.species, { name: `Cyclops ${k}`, counts: { a: 1 } }] };
      });
    }
    const { bytes } = await exportOf(app);
    const zip = readZip(bytes);
    const first = text(zip.entries.find((e) => e.name === 'xl/worksheets/sheet1.xml'));
    const last = text(zip.entries.filter((e) => /worksheets\/sheet\d+\.xml$/.test(e.name)).at(-1));
    const count = (xml) => Number(/<c r="A6"[^>]*><v>(\d+)<\/v>/.exec(xml)[1]);
    assert.deepEqual([count(first), count(last)], [species, species], `${n} edits`);
  }
});
