// The tests on site groups as one job of the frame's job service, so that
// thousands of permutations never hold the page: plain data in (the
// dissimilarities, the abundances, the levels, the seed and the count) and
// plain data out. The same module runs on the page for the workbook and
// where no worker can be made: the answers are the same to the last bit.
import { permutationMatrix, makeRandom, shuffleInto } from '../stats/random.js';
import * as P from './permtests.js';

// The job's input. opts: { D (Float64Array n × n), X (Float64Array n × S,
// the abundances row by row), S, g (Int32Array: the first factor's level
// per site), g2 (the second's, or null), interaction, seed, count }.
export function groupsInput({ n, D, X, S, g, g2 = null, interaction = true, seed, count }) {
  const input = { n, D, X, S, g, g2, interaction, seed, count };
  const transfer = [D.buffer, X.buffer, g.buffer];
  if (g2) transfer.push(g2.buffer);
  return { input, transfer };
}

// Up to this many positions the permutations are drawn once as a matrix;
// beyond, each test draws them again as it reads them (the same rows).
const MATRIX_CELLS = 1 << 23;

// The rows of permutationMatrix(n, count, seed), drawn as they are read in
// order from row 0 (reading row 0 again starts the draw again): the memory
// of one row instead of count rows. Without strata.
export function permutationStream(n, count, seed) {
  let rand = null;
  let at = -1;
  const row = new Int32Array(n);
  return {
    n, count, seed,
    row(r) {
      if (r === 0 || rand === null) {
        rand = makeRandom(seed);
        at = -1;
      }
      if (r !== at + 1) throw new RangeError('permutationStream: rows are read in order');
      at = r;
      return shuffleInto(row, rand);
    },
  };
}

const permsOf = (n, count, seed) => (n * count <= MATRIX_CELLS ? permutationMatrix(n, count, seed) : permutationStream(n, count, seed));

const rowsOf = (X, n, S) => Array.from({ length: n }, (_, i) => X.subarray(i * S, (i + 1) * S));

// The job: progress { done, total } in steps of the work (the permutations
// of PERMANOVA, the pairs, PERMDISP, ANOSIM, SIMPER, IndVal).
export function groupsJob(inp, progress = () => {}) {
  const { n, D, S, g, g2, interaction, seed, count } = inp;
  const X = rowsOf(inp.X, n, S);
  const perms = count > 0 ? permsOf(n, count, seed) : null;
  // The tests with permutations report as they go, within their step.
  const total = 6;
  let done = 0;
  const step = () => progress({ done: ++done, total });
  const within = (r, of) => progress({ done: done + r / of, total });
  const factors = g2 ? [g, g2] : [g];
  const permanova = P.permanova(n, D, factors, { interaction, perms, progress: within });
  step();
  const bySize = new Map();
  const permsFor = (m) => {
    if (count === 0) return null;
    if (!bySize.has(m)) bySize.set(m, m === n ? perms : permsOf(m, count, seed));
    return bySize.get(m);
  };
  const pairwise = P.pairwisePermanova(n, D, g, permsFor);
  step();
  const disp = P.betadisper(n, D, g, { perms, progress: within });
  step();
  const anosim = P.anosim(n, D, g, { perms, progress: within });
  step();
  const simper = P.simper(X, g);
  step();
  const indval = P.indval(X, g, { perms, progress: within });
  step();
  return {
    n, seed, count, permanova, pairwise,
    betadisper: { ...disp, distances: Array.from(disp.distances), eigen: Array.from(disp.eigen) },
    anosim, simper, indval,
  };
}
