// The similarity matrices as the beta tab built them before they were
// worked from the sites' entries above 0 into typed storage: rows of plain
// arrays, null where an index is undefined. Copied unchanged (only renamed)
// so that the tests can hold the current matrices to the same values, cell
// by cell. Not used by the pages.
import { jaccard, morisitaHorn, brayCurtis } from '../../workbench/analyses/beta.js';

const finite = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

// Square similarity matrix of f over the vectors: one row per site (a plain
// array), 1 on the diagonal, f of the two vectors elsewhere (each pair is
// computed once; the indices are symmetric), null where f is undefined.
// The three indices of this module go through simMatrices.
export function earlierSimMatrix(vectors, f) {
  const key = f === jaccard ? 'jac' : f === morisitaHorn ? 'mh' : f === brayCurtis ? 'bc' : null;
  if (key) return earlierSimMatrices(vectors, [key])[key];
  return earlierPairwise(vectors, f);
}

function emptyMatrix(n) {
  const M = [];
  for (let i = 0; i < n; i++) {
    const row = new Array(n).fill(null);
    row[i] = 1;
    M.push(row);
  }
  return M;
}

// simMatrix by calling f on every pair.
export function earlierPairwise(vectors, f) {
  const n = vectors.length;
  const M = emptyMatrix(n);
  for (let i = 0; i < n; i++) {
    for (let j = i + 1; j < n; j++) {
      const s = finite(f(vectors[i], vectors[j]));
      M[i][j] = s;
      M[j][i] = s;
    }
  }
  return M;
}

const FN = { jac: jaccard, mh: morisitaHorn, bc: brayCurtis };

// The matrices of the indices named in keys ('jac', 'mh', 'bc'), each the
// same, to the last bit, as pairwise() of its function.
//
// Counts are never negative, so a taxon absent from either site adds exactly
// 0 to a pair's shared presence, products and minima, and the pairs are
// summed over the taxa they share only: taxon by taxon, each site of the
// taxon meets the later sites of the same taxon. The work is the number of
// pairs sharing a taxon, summed over the taxa, instead of pairs × taxa.
// Each pair's sums still run in taxon order, and each index is formed from
// the same figures, in the same order, as its function forms it. Vectors
// holding a negative or non-finite value, or of unequal lengths, go through
// the functions themselves.
export function earlierSimMatrices(vectors, keys = ['jac', 'mh', 'bc']) {
  const n = vectors.length;
  const want = [...new Set(keys)];
  const out = {};
  for (const k of want) out[k] = emptyMatrix(n);
  if (n < 2) return out;
  const len = vectors[0].length;
  const slow = () => Object.fromEntries(want.map((k) => [k, earlierPairwise(vectors, FN[k])]));

  // Per site: its total, its sum of squares, how many taxa it has.
  const N = new Float64Array(n);
  const Q = new Float64Array(n);
  const P = new Int32Array(n);
  // Per taxon: the sites holding it, in site order, with their counts.
  const start = new Int32Array(len + 1);
  for (let i = 0; i < n; i++) {
    const v = vectors[i];
    if (v.length !== len) return slow();
    let sum = 0;
    let sq = 0;
    let nz = 0;
    for (let t = 0; t < len; t++) {
      const x = v[t];
      if (typeof x !== 'number' || !(x >= 0) || x === Infinity) return slow();
      if (x > 0) {
        nz++;
        start[t + 1]++;
      }
      sum += x;
      sq += x * x;
    }
    N[i] = sum;
    Q[i] = sq;
    P[i] = nz;
  }
  for (let t = 0; t < len; t++) start[t + 1] += start[t];
  const siteOf = new Int32Array(start[len]);
  const valOf = new Float64Array(start[len]);
  const next = start.slice(0, len);
  for (let i = 0; i < n; i++) {
    const v = vectors[i];
    for (let t = 0; t < len; t++) {
      const x = v[t];
      if (x > 0) {
        const p = next[t]++;
        siteOf[p] = i;
        valOf[p] = x;
      }
    }
  }

  const J = out.jac;
  const H = out.mh;
  const B = out.bc;
  // Position of the site being walked within each taxon's list: every
  // earlier site holding the taxon has been walked already.
  const at = start.slice(0, len);
  const sab = new Float64Array(n);
  const mins = new Float64Array(n);
  const shared = new Int32Array(n);
  for (let i = 0; i < n - 1; i++) {
    sab.fill(0);
    mins.fill(0);
    shared.fill(0);
    const v = vectors[i];
    for (let t = 0; t < len; t++) {
      const x = v[t];
      if (!(x > 0)) continue;
      const end = start[t + 1];
      for (let p = ++at[t]; p < end; p++) {
        const j = siteOf[p];
        const y = valOf[p];
        sab[j] += x * y;
        mins[j] += x < y ? x : y;
        shared[j]++;
      }
    }
    const Na = N[i];
    const da = Q[i] / (Na * Na);
    for (let j = i + 1; j < n; j++) {
      const Nb = N[j];
      if (J) {
        const u = P[i] + P[j] - shared[j];
        const s = u === 0 ? null : shared[j] / u;
        J[i][j] = s;
        J[j][i] = s;
      }
      if (H) {
        const s = Na === 0 || Nb === 0 ? null : finite((2 * sab[j]) / ((da + Q[j] / (Nb * Nb)) * Na * Nb));
        H[i][j] = s;
        H[j][i] = s;
      }
      if (B) {
        const t = Na + Nb;
        const s = t === 0 ? null : finite((2 * mins[j]) / t);
        B[i][j] = s;
        B[j][i] = s;
      }
    }
  }
  return out;
}

