// The ordination's long work as one job of the frame's job service: a
// part of the NMDS starts, or the permutations of the fitted variables.
// Plain data in (the similarity matrix as its n × n cells, the first start,
// the scores to fit on, the variables' values) and plain data out, so that
// the worker's answer and the page's own run of this module are the same
// to the last bit. The NMDS's starts can be split into parts run side by
// side: each start depends on its number alone, and the best is chosen
// from all of them on the page (model.js nmdsCombine).
import { pairsOf, fitStarts } from './nmds.js';
import { fitVectors } from './ordination.js';
import { ordinate } from './model.js';

// input: {
//   ordinate  null, or { method, vectors, opts }: one ordination as
//         model.js ordinate() works it (out.ord)
//   nmds  null, or { n, k, cells (Float64Array n × n of similarities), seed,
//         first (Float64Array n × k, or null), from, to }: the starts from
//         … to − 1
//   fit   null, or { scores ([axis 1, axis 2] site scores), weights (or
//         null), vars [{ k, values }], permutations, seed }
// }
// Gives { starts: [{ s, x, stress }] or null, fits: [{ k, fit }] or null };
// progress { done, total } after each start and each variable.
export function ordinationJob(input, progress = () => {}) {
  const total = (input.nmds ? input.nmds.to - input.nmds.from : 0) + (input.fit ? input.fit.vars.length : 0);
  let done = 0;
  const out = { starts: null, fits: null, ord: null };
  if (input.ordinate) out.ord = ordinate(input.ordinate.method, input.ordinate.vectors, input.ordinate.opts || {});
  if (input.nmds) {
    const { n, k, cells, seed, first, from, to } = input.nmds;
    const P = pairsOf(n, (i, j) => 1 - cells[i * n + j]);
    out.starts = fitStarts(P, k, { seed, first: first || null, from, to, onStart: () => { progress({ done: ++done, total }); } });
  }
  if (input.fit) {
    const f = input.fit;
    out.fits = fitVectors(f.scores, f.vars, (v) => v.values, {
      weights: f.weights || null, permutations: f.permutations, seed: f.seed,
      onProgress: () => progress({ done: ++done, total }),
    }).map(({ v, fit }) => ({ k: v.k, fit }));
  }
  return out;
}
