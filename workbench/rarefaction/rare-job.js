// The tab's long work as jobs of the frame's job service, run off the page
// with progress: the accumulation over the sites with the incidence-based
// estimators ("rarePool"), and a share of one sample's bootstrap
// replicates ("rareBoot"). Plain data in and out (the sites' counts as one
// typed array), so that a worker's answer and the same module run on the
// page are the same to the last bit.
import { specaccumExact, specaccumRarefaction, specpool } from './rare.js';
import { bootReplicates, hillCurves } from './hill.js';

// The sites' vectors as the job's input: n rows of p counts in one
// Float64Array, with the buffer to hand over.
export function poolInput(vectors) {
  const n = vectors.length;
  const p = n ? vectors[0].length : 0;
  const data = new Float64Array(n * p);
  vectors.forEach((v, i) => {
    for (let j = 0; j < p; j++) data[i * p + j] = v[j];
  });
  return { input: { n, p, data }, transfer: [data.buffer] };
}

// The rows back as vectors (views of the one array).
const rowsOf = ({ n, p, data }) => Array.from({ length: n }, (_, i) => data.subarray(i * p, (i + 1) * p));

// The accumulation curves (exact and by rarefaction) and the pooled
// estimators. Progress { done, total } over the three parts' steps.
export function rarePoolJob(input, progress = () => {}) {
  const vectors = rowsOf(input);
  const n = input.n;
  const total = 3 * Math.max(n, 1);
  const exact = specaccumExact(vectors, (p) => progress({ done: p.done, total }));
  progress({ done: n, total });
  const rarefaction = specaccumRarefaction(vectors, (p) => progress({ done: n + p.done, total }));
  progress({ done: 2 * n, total });
  const pool = specpool(vectors, (p) => progress({ done: 2 * n + Math.floor((n * p.done) / p.total), total }));
  progress({ done: total, total });
  return { exact, rarefaction, pool };
}

// Replicates from … to − 1 of one sample's bootstrap: { rows } (see
// bootReplicates), progress { done } in replicates.
export function rareBootJob(input, progress = () => {}) {
  const rows = bootReplicates(input, (done) => progress({ done }));
  return { rows };
}

// One sample's Hill-number curves (see hillCurves), for a sample too large
// to work on the page: { curves }.
export function rareHillJob(input) {
  return { curves: hillCurves(input.counts, input.sizes || null) };
}
