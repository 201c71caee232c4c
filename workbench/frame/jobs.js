// The frame's job service: pure modules run off the page's thread, in a
// pool of Web Workers, on plain data. The workers run one bundled script
// that serves the same modules by name (job-worker.js), so a job gives the
// same result, bit for bit, as the same module run on the page (here()).
// Nothing here knows a job by name: the page hands in the modules and the
// worker's source.
//
//   makeJobs({ script, modules, size, env })
//     script   the bundled source of the job modules: in a worker it serves
//              them, on the page it leaves them at globalThis[HERE_KEY]
//     modules  { name: (input, progress) → result or a promise of it }:
//              the modules for running here; without them here() first
//              runs the script on the page (a script element) and takes
//              what it leaves
//     size     the most workers at once (default poolSize of the machine)
//     env      what the platform provides (Worker, Blob, URL, navigator,
//              setTimeout, clearTimeout); the page's own by default
//     idleMs   a worker left without a job this long is ended, giving back
//              what its last job left in its memory (default 30 s)
//   jobs.run(name, input, { progress, signal, transfer }) → Promise of the result
//     input and result are plain data (structured-cloneable: texts,
//     numbers, arrays, records, typed arrays, Blobs and Files); progress(p)
//     receives what the module reports, as plain data; signal an
//     AbortSignal: aborting it stops the job (its worker is ended) and the
//     promise rejects with a JobCancelled. transfer lists buffers of the
//     input that are handed to the worker rather than copied (the page
//     must not use them again). A module's failure rejects with
//     an Error of the same name, message and own members (a LoadError's
//     reason stays its reason).
//     opts.transfer: buffers of the input handed to the worker rather than
//     copied (the page's arrays on them are left empty; a job that gives
//     them back puts them in its result).
//   jobs.here(name, input, opts)  the same module on the page's thread;
//     cancelling stops it at its next progress report.
//   jobs.size, jobs.workers()  the most workers, and how many are up.

// Where the job script, run on the page, leaves its modules.
export const HERE_KEY = '__aquorJobModules';

export class JobCancelled extends Error {
  constructor() {
    super('cancelled');
    this.name = 'JobCancelled';
  }
}

// Workers for a machine with `cores` logical processors: one fewer, so the
// page keeps one, and at least one.
export function poolSize(cores) {
  const n = Math.floor(Number(cores));
  return Number.isFinite(n) && n > 2 ? n - 1 : 1;
}

// A failure as plain data, and back: name, message and own plain members.
export function errorRecord(e) {
  if (!(e instanceof Error)) return { name: 'Error', message: String(e), own: {} };
  const own = {};
  for (const [k, v] of Object.entries(e)) {
    if (v === null || ['string', 'number', 'boolean'].includes(typeof v)) own[k] = v;
  }
  return { name: e.name, message: e.message, own };
}
export function errorFrom(rec) {
  const e = new Error(rec.message);
  Object.assign(e, rec.own);
  e.name = rec.name;
  return e;
}

// Runs job `name` on worker `w` as message `id`: its progress, its result
// or error, and the worker back to the pool (`release`) or ended (`drop`,
// after a cancel or a failure of the worker itself).
function onWorker(w, { id, name, input, progress, signal, transfer = [] }, { release, drop }) {
  return new Promise((resolve, reject) => {
    const finish = (ok, value, end = false) => {
      w.onmessage = null;
      w.onerror = null;
      signal?.removeEventListener('abort', abort);
      if (end) drop(w);
      else release(w);
      (ok ? resolve : reject)(value);
    };
    const abort = () => finish(false, new JobCancelled(), true);
    signal?.addEventListener('abort', abort);
    w.onmessage = (ev) => {
      const m = ev.data;
      if (!m || m.id !== id) return;
      if ('progress' in m) progress(m.progress);
      else if ('error' in m) finish(false, errorFrom(m.error));
      else finish(true, m.result);
    };
    // The worker itself failed (its script, or its memory ran out).
    w.onerror = (ev) => {
      ev.preventDefault?.();
      finish(false, errorFrom({ name: 'JobFailed', message: String(ev.message || 'job failed'), own: {} }), true);
    };
    try {
      w.postMessage({ id, name, input }, transfer);
    } catch (e) {
      finish(false, e);
    }
  });
}

export function makeJobs({ script = null, modules = null, size, env = globalThis, idleMs = 30000 } = {}) {
  const most = size ?? poolSize(env.navigator?.hardwareConcurrency);
  let url = null;
  const scriptUrl = () => (url ??= env.URL.createObjectURL(new env.Blob([script], { type: 'text/javascript' })));
  // The modules for here(): as handed in, or from the script run once on
  // the page.
  let local = modules ? Promise.resolve(modules) : null;
  const hereModules = () =>
    (local ??= new Promise((resolve, reject) => {
      if (!script || !env.document) {
        resolve({});
        return;
      }
      const el = env.document.createElement('script');
      el.src = scriptUrl();
      el.onload = () => {
        el.remove();
        resolve(env[HERE_KEY] || {});
      };
      el.onerror = () => {
        el.remove();
        local = null;
        reject(new Error('the job script could not run on the page'));
      };
      env.document.head.appendChild(el);
    }));
  let usable = !!script && typeof env.Worker === 'function' && typeof env.Blob === 'function' && !!env.URL?.createObjectURL;
  const idle = [];
  const waiting = [];
  let alive = 0;
  let nextId = 1;

  function here(name, input, { progress = () => {}, signal } = {}) {
    const check = () => {
      if (signal?.aborted) throw new JobCancelled();
    };
    return (async () => {
      const fn = (await hereModules())[name];
      if (typeof fn !== 'function') throw new Error(`no job named ${name}`);
      check();
      const result = await fn(input, (p) => {
        check();
        progress(p);
      });
      check();
      return result;
    })();
  }

  function spawn() {
    const w = new env.Worker(scriptUrl());
    alive++;
    return w;
  }
  // A worker for the next job: an idle one, a new one while the pool has
  // room, else the first to be freed.
  function acquire() {
    if (idle.length) {
      const w = idle.pop();
      env.clearTimeout(w.idleTimer);
      return Promise.resolve(w);
    }
    if (alive < most) return Promise.resolve(spawn());
    return new Promise((resolve, reject) => waiting.push({ resolve, reject }));
  }
  function release(w) {
    const next = waiting.shift();
    if (next) next.resolve(w);
    else {
      idle.push(w);
      w.idleTimer = env.setTimeout(() => {
        const at = idle.indexOf(w);
        if (at < 0) return;
        idle.splice(at, 1);
        drop(w);
      }, idleMs);
    }
  }
  // An ended worker leaves room for a new one.
  function drop(w) {
    w.terminate();
    alive--;
    const next = waiting.shift();
    if (next) {
      try {
        next.resolve(spawn());
      } catch (e) {
        next.reject(e);
      }
    }
  }

  async function run(name, input, opts = {}) {
    if (!usable) return here(name, input, opts);
    const { progress = () => {}, signal, transfer = [] } = opts;
    if (signal?.aborted) throw new JobCancelled();
    let w;
    try {
      w = await acquire();
    } catch {
      // No worker could be made (a page that forbids them): the page does
      // the work itself from now on.
      usable = false;
      return here(name, input, opts);
    }
    if (signal?.aborted) {
      release(w);
      throw new JobCancelled();
    }
    return onWorker(w, { id: nextId++, name, input, progress, signal, transfer }, { release, drop });
  }

  // workers(): how many workers are up (none when jobs run on the page).
  return { run, here, size: most, workers: () => alive };
}
