// The worker side of the frame's job service (jobs.js): runs the module
// named in each message on its input and answers with its progress reports,
// then its result or its failure, all as plain data. The byte arrays of a
// result are handed over, not copied (the worker keeps nothing of them). A
// worker runs one job at a time.
import { errorRecord } from './jobs.js';

// The buffers of the typed arrays in a result, each once.
export function buffersOf(value, out = new Set(), depth = 0) {
  if (depth > 8 || value === null || typeof value !== 'object') return out;
  if (ArrayBuffer.isView(value)) {
    if (value.buffer instanceof ArrayBuffer) out.add(value.buffer);
  } else if (Array.isArray(value)) for (const v of value) buffersOf(v, out, depth + 1);
  else if (Object.getPrototypeOf(value) === Object.prototype) for (const v of Object.values(value)) buffersOf(v, out, depth + 1);
  return out;
}

export function serveJobs(modules, scope = self) {
  scope.onmessage = async (ev) => {
    const { id, name, input } = ev.data || {};
    try {
      const fn = modules[name];
      if (typeof fn !== 'function') throw new Error(`no job named ${name}`);
      const result = await fn(input, (p) => scope.postMessage({ id, progress: p }));
      scope.postMessage({ id, result }, [...buffersOf(result)]);
    } catch (e) {
      scope.postMessage({ id, error: errorRecord(e) });
    }
  };
}
