// The frame's job service: the pool, progress, cancelling and failures,
// with workers that run the worker side (job-worker.js) in this process and
// hand every message over as a structured clone, as the platform does. The
// real workers in the page are checked end to end (hostile-files.test.js).
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { makeJobs, poolSize, JobCancelled } from '../../workbench/frame/jobs.js';
import { platform } from './job-platform.js';

const tick = () => new Promise((r) => setImmediate(r));

const gate = () => {
  let open;
  const p = new Promise((r) => (open = r));
  return { p, open };
};

test('pool size: one fewer than the machine\'s processors, at least one', () => {
  const cases = [[undefined, 1], [1, 1], [2, 1], [3, 2], [4, 3], [16, 15], ['8', 7], [NaN, 1]];
  for (const [cores, want] of cases) assert.equal(poolSize(cores), want, String(cores));
});

test('jobs run in workers with their progress; a job\'s result is the module\'s own, its bytes handed over', async () => {
  let made = null;
  const modules = {
    sum: async ({ values }, progress) => {
      let s = 0;
      for (const v of values) {
        s += v;
        progress({ done: s });
      }
      made = new Uint8Array([s & 0xff, 1, 2]);
      return { s, bytes: made, nested: { list: [1, 'a', null] } };
    },
  };
  const { env, seen } = platform(modules);
  const jobs = makeJobs({ script: 'x', modules, env });
  assert.equal(jobs.size, 3);
  const reports = [];
  const got = await jobs.run('sum', { values: [1, 2, 3] }, { progress: (p) => reports.push(p.done) });
  assert.deepEqual(reports, [1, 3, 6]);
  // The worker's own array was handed over (it is empty there now).
  assert.equal(made.byteLength, 0);
  assert.deepEqual(got, await jobs.here('sum', { values: [1, 2, 3] }));
  assert.deepEqual(got, { s: 6, bytes: new Uint8Array([6, 1, 2]), nested: { list: [1, 'a', null] } });
  // The idle worker is used again.
  await jobs.run('sum', { values: [4] });
  assert.equal(seen.made, 1);
});

test('the input\'s buffers named in transfer are handed to the worker, the others copied', async () => {
  const modules = { total: ({ a, b }) => a.reduce((s, v) => s + v, 0) + b.reduce((s, v) => s + v, 0) };
  const { env } = platform(modules);
  const jobs = makeJobs({ script: 'x', modules, env });
  const a = new Float64Array([1, 2, 3]);
  const b = new Int32Array([4, 5]);
  assert.equal(await jobs.run('total', { a, b }, { transfer: [a.buffer] }), 15);
  assert.equal(a.byteLength, 0, 'handed over');
  assert.deepEqual([...b], [4, 5], 'copied');
});

test('at most `size` jobs at once; the others wait for a free worker', async () => {
  const gates = [];
  const modules = { wait: async ({ k }) => { const g = gate(); gates[k] = g; await g.p; return k; } };
  const { env, seen } = platform(modules);
  const jobs = makeJobs({ script: 'x', modules, env, size: 2 });
  const runs = [0, 1, 2, 3].map((k) => jobs.run('wait', { k }));
  for (let i = 0; i < 10; i++) await tick();
  assert.equal(seen.made, 2);
  assert.equal(gates.filter(Boolean).length, 2);
  gates[0].open();
  gates[1].open();
  for (let i = 0; i < 10; i++) await tick();
  gates[2].open();
  gates[3].open();
  assert.deepEqual(await Promise.all(runs), [0, 1, 2, 3]);
  assert.equal(seen.most, 2);
  assert.equal(seen.made, 2);
});

test('cancelling ends the job\'s worker and rejects; the next job gets a new one', async () => {
  const modules = {
    slow: async (input, progress) => {
      progress({ step: 1 });
      await new Promise(() => {}); // never ends by itself
    },
    quick: async () => 'ok',
  };
  const { env, seen } = platform(modules);
  const jobs = makeJobs({ script: 'x', modules, env, size: 1 });
  const abort = new AbortController();
  const waiting = jobs.run('quick', {}); // queued behind nothing
  assert.equal(await waiting, 'ok');
  const run = jobs.run('slow', {}, { signal: abort.signal, progress: () => abort.abort() });
  const queued = jobs.run('quick', {});
  await assert.rejects(run, (e) => e instanceof JobCancelled);
  assert.equal(seen.ended, 1);
  assert.equal(await queued, 'ok');
  assert.equal(seen.made, 2);
  // A signal aborted before the start runs nothing.
  const made = seen.made;
  await assert.rejects(jobs.run('quick', {}, { signal: AbortSignal.abort() }), (e) => e instanceof JobCancelled);
  assert.equal(seen.made, made);
});

test('a module\'s failure comes back with its name, message and own members; here() stops at a progress report', async () => {
  class LoadError extends Error {
    constructor(reason) {
      super(reason);
      this.name = 'LoadError';
      this.reason = reason;
      this.detail = 'línea 3';
    }
  }
  const modules = {
    fail: async () => { throw new LoadError('no es un archivo .xlsx válido'); },
    steps: async (input, progress) => { for (let i = 0; i < 5; i++) progress(i); return 'all'; },
  };
  const { env } = platform(modules);
  const jobs = makeJobs({ script: 'x', modules, env });
  for (const run of [jobs.run, jobs.here]) {
    await assert.rejects(run('fail', {}), (e) => e.name === 'LoadError' && e.reason === 'no es un archivo .xlsx válido' && e.detail === 'línea 3' && e.message === e.reason);
  }
  await assert.rejects(jobs.run('missing', {}), /no job named missing/);
  const abort = new AbortController();
  const seen = [];
  await assert.rejects(jobs.here('steps', {}, { signal: abort.signal, progress: (i) => { seen.push(i); if (i === 1) abort.abort(); } }), (e) => e instanceof JobCancelled);
  assert.deepEqual(seen, [0, 1]);
});

test('without workers (or without the script) every job runs on the page', async () => {
  const modules = { twice: async ({ x }) => 2 * x };
  assert.equal(await makeJobs({ script: null, modules }).run('twice', { x: 4 }), 8);
  assert.equal(await makeJobs({ script: 'x', modules, env: {} }).run('twice', { x: 5 }), 10);
  // A page that forbids workers: the first attempt falls back for good.
  let tries = 0;
  const env = { Worker: class { constructor() { tries++; throw new Error('CSP'); } }, Blob, URL: { createObjectURL: () => 'blob:x' } };
  const jobs = makeJobs({ script: 'x', modules, env });
  assert.equal(await jobs.run('twice', { x: 6 }), 12);
  assert.equal(await jobs.run('twice', { x: 7 }), 14);
  assert.equal(tries, 1);
});

test('a worker left idle is ended after a while; one in use is kept', async () => {
  const modules = { echo: async (x) => x };
  const { env, seen } = platform(modules);
  const jobs = makeJobs({ script: 'x', modules, env, idleMs: 30 });
  assert.equal(await jobs.run('echo', 1), 1);
  assert.equal(jobs.workers(), 1);
  await new Promise((r) => setTimeout(r, 10));
  // Used again before its time: its timer starts over after this job.
  assert.equal(await jobs.run('echo', 2), 2);
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(jobs.workers(), 1);
  await new Promise((r) => setTimeout(r, 40));
  assert.equal(jobs.workers(), 0);
  assert.equal(seen.ended, 1);
  assert.equal(await jobs.run('echo', 3), 3);
  assert.equal(seen.made, 2);
});
