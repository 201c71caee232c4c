// The ordination's long work as one job of the frame's job service: the
// NMDS starts and the permutations of the fitted variables. Plain data in
// (the similarity matrix as its n × n cells, the first start, the scores
// to fit on, the variables' values) and plain data out, so that the
// worker's answer and the page's own run of this module are the same to
// the last bit.
import { nmds } from './nmds.js';
import { fitVectors } from './ordination.js';

// input: {
//   nmds  null, or { n, k, cells (Float64Array n × n of similarities),
//         starts, seed, first (Float64Array n × k, or null) }: the run, whose
//         best configuration the variables are then fitted on
//   fit   null, or { scores ([axis 1, axis 2] site scores; taken from the
//         NMDS when it runs), weights (or null), vars [{ k, values }],
//         permutations, seed }
// }
// Progress { done, total } after each start and each variable.
export function ordinationJob(input, progress = () => {}) {
  const total = (input.nmds ? input.nmds.starts : 0) + (input.fit ? input.fit.vars.length : 0);
  let done = 0;
  const out = { nmds: null, fits: null };
  let scores = input.fit?.scores ?? null;
  if (input.nmds) {
    const { n, k, cells, starts, seed, first } = input.nmds;
    const res = nmds(n, (i, j) => 1 - cells[i * n + j], {
      k, starts, seed, first: first || null,
      onStart: () => {
        progress({ done: ++done, total });
      },
    });
    const x = res.best.x;
    out.nmds = {
      n, k, seed, x, stress: res.best.stress, start: res.best.start, stresses: Float64Array.from(res.stresses),
      same: res.same, starts: res.starts, halfchange: res.halfchange,
    };
    scores = [0, 1].map((c) => Float64Array.from({ length: n }, (_, i) => x[i * k + c]));
  }
  if (input.fit) {
    const f = input.fit;
    out.fits = fitVectors(scores, f.vars, (v) => v.values, {
      weights: f.weights || null, permutations: f.permutations, seed: f.seed,
      onProgress: () => progress({ done: ++done, total }),
    }).map(({ v, fit }) => ({ k: v.k, fit }));
  }
  return out;
}
