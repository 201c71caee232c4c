// The worker side of the frame's job service (jobs.js): runs the module
// named in each message on its input and answers with its progress reports,
// then its result or its failure, all as plain data. A worker runs one job
// at a time.
import { errorRecord } from './jobs.js';

export function serveJobs(modules, scope = self) {
  scope.onmessage = async (ev) => {
    const { id, name, input } = ev.data || {};
    try {
      const fn = modules[name];
      if (typeof fn !== 'function') throw new Error(`no job named ${name}`);
      const result = await fn(input, (p) => scope.postMessage({ id, progress: p }));
      scope.postMessage({ id, result });
    } catch (e) {
      scope.postMessage({ id, error: errorRecord(e) });
    }
  };
}
