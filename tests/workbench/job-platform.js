// Workers for the job service's tests: each runs the worker side
// (job-worker.js) in this process and hands every message over as a
// structured clone, its transferred buffers moved, as the platform does.
import assert from 'node:assert/strict';

import { serveJobs } from '../../workbench/frame/job-worker.js';

const tick = () => new Promise((r) => setImmediate(r));

// A platform whose workers serve `modules`; it counts the workers made and
// ended, and the most that ran jobs at once.
export function platform(modules) {
  const seen = { made: 0, ended: 0, busy: 0, most: 0 };
  class Worker {
    constructor(url) {
      assert.match(url, /^blob:/);
      seen.made++;
      this.dead = false;
      const self = this;
      this.scope = {
        postMessage(m, transfer = []) {
          const copy = structuredClone(m, { transfer });
          tick().then(() => {
            if (self.dead) return;
            if ('result' in copy || 'error' in copy) seen.busy--;
            self.onmessage?.({ data: copy });
          });
        },
      };
      serveJobs(modules, this.scope);
    }
    postMessage(m, transfer = []) {
      const copy = structuredClone(m, { transfer });
      seen.busy++;
      seen.most = Math.max(seen.most, seen.busy);
      tick().then(() => !this.dead && this.scope.onmessage({ data: copy }));
    }
    terminate() {
      if (!this.dead) seen.ended++;
      if (!this.dead) seen.busy--;
      this.dead = true;
    }
  }
  const env = { Worker, Blob, URL: { createObjectURL: () => 'blob:null/1' }, navigator: { hardwareConcurrency: 4 },
    // The idle timers do not keep the tests running.
    setTimeout: (fn, ms) => setTimeout(fn, ms).unref(), clearTimeout };
  return { env, seen };
}

