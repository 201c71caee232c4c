// The pairwise similarity indices between sites (Jaccard, Morisita-Horn,
// Bray-Curtis) and their matrices in typed storage, from the sites'
// abundance vectors (plain arrays or typed arrays, one entry per taxon) or
// from their entries above 0. Shared by the beta tab's matrices and trees
// and by every analysis on a dissimilarity (1 − similarity). Pure.

// Jaccard on presence and absence: taxa present in both over taxa present in
// either. Null when neither site has a taxon present.
export function jaccard(a, b) {
  const n = a.length;
  let na = 0;
  let nb = 0;
  let s = 0;
  for (let i = 0; i < n; i++) {
    const pa = a[i] > 0;
    const pb = b[i] > 0;
    if (pa) na++;
    if (pb) nb++;
    if (pa && pb) s++;
  }
  const u = na + nb - s;
  return u === 0 ? null : s / u;
}

// Morisita-Horn on abundances. Null when either site has no abundance.
export function morisitaHorn(a, b) {
  const n = a.length;
  let Na = 0;
  let Nb = 0;
  let sab = 0;
  let saa = 0;
  let sbb = 0;
  for (let i = 0; i < n; i++) {
    const x = a[i];
    const y = b[i];
    Na += x;
    Nb += y;
    sab += x * y;
    saa += x * x;
    sbb += y * y;
  }
  if (Na === 0 || Nb === 0) return null;
  const da = saa / (Na * Na);
  const db = sbb / (Nb * Nb);
  return (2 * sab) / ((da + db) * Na * Nb);
}

// Bray-Curtis as a similarity: twice the shared abundance (sum of the
// minima) over the total of both sites. Null when both sites are empty. The
// total is the sum of each site's own total, as the matrices below take it.
export function brayCurtis(a, b) {
  const n = a.length;
  let m = 0;
  let Na = 0;
  let Nb = 0;
  for (let i = 0; i < n; i++) {
    const x = a[i];
    const y = b[i];
    m += x < y ? x : y;
    Na += x;
    Nb += y;
  }
  const t = Na + Nb;
  return t === 0 ? null : (2 * m) / t;
}

// A similarity, or NaN where it is undefined.
const finite = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : NaN);

// A square matrix of n sites in one Float64Array of n × n cells: an array
// of its n rows, each a view of n cells, so that M[i][j] reads pair (i, j)
// and M[i].length is n. 1 on the diagonal, every other cell to be written.
function squareRows(n) {
  const cells = new Float64Array(n * n);
  const M = new Array(n);
  for (let i = 0; i < n; i++) {
    M[i] = cells.subarray(i * n, (i + 1) * n);
    M[i][i] = 1;
  }
  return M;
}

// Square similarity matrix of f over the vectors: n rows of n cells in
// typed storage (see squareRows), 1 on the diagonal, f of the two vectors
// elsewhere (each pair is computed once; the indices are symmetric), NaN
// where f is undefined. The three indices of this module go through
// simMatrices.
export function simMatrix(vectors, f) {
  const key = f === jaccard ? 'jac' : f === morisitaHorn ? 'mh' : f === brayCurtis ? 'bc' : null;
  if (key) return simMatrices(vectors, [key])[key];
  return pairwise(vectors, f);
}

// simMatrix by calling f on every pair.
export function pairwise(vectors, f) {
  const n = vectors.length;
  const M = squareRows(n);
  for (let i = 0; i < n; i++) {
    const row = M[i];
    for (let j = i + 1; j < n; j++) {
      const s = finite(f(vectors[i], vectors[j]));
      row[j] = s;
      M[j][i] = s;
    }
  }
  return M;
}

const FN = { jac: jaccard, mh: morisitaHorn, bc: brayCurtis };

// The sites' vectors as lists of their entries above 0: site i holds the
// taxa idx[off[i]] … idx[off[i + 1] - 1], in taxon order, with their values
// in val; N[i] is its total and Q[i] its sum of squares, each summed in
// taxon order as the index functions sum them (an entry of 0 adds nothing
// to either). Null when a vector holds a value that is not a number, is
// negative or is not finite, or when the lengths differ: such tables go
// through the functions themselves.
export function sparseSites(vectors) {
  const n = vectors.length;
  const len = n ? vectors[0].length : 0;
  const off = new Int32Array(n + 1);
  const N = new Float64Array(n);
  const Q = new Float64Array(n);
  // One pass over the vectors, into lists that double when full.
  let cap = Math.max(16, Math.ceil((n * len) / 8));
  let idx = new Int32Array(cap);
  let val = new Float64Array(cap);
  let p = 0;
  for (let i = 0; i < n; i++) {
    const v = vectors[i];
    if (v.length !== len) return null;
    let sum = 0;
    let sq = 0;
    for (let t = 0; t < len; t++) {
      const x = v[t];
      if (typeof x !== 'number' || !(x >= 0) || x === Infinity) return null;
      if (x > 0) {
        if (p === cap) {
          cap *= 2;
          const idx2 = new Int32Array(cap);
          const val2 = new Float64Array(cap);
          idx2.set(idx);
          val2.set(val);
          idx = idx2;
          val = val2;
        }
        idx[p] = t;
        val[p++] = x;
        sum += x;
        sq += x * x;
      }
    }
    off[i + 1] = p;
    N[i] = sum;
    Q[i] = sq;
  }
  return { n, len, off, idx: idx.subarray(0, p), val: val.subarray(0, p), N, Q };
}

// The matrices of the indices named in keys ('jac', 'mh', 'bc'), each in
// typed storage as simMatrix gives it and the same, to the last bit, as
// pairwise() of its function.
//
// The work runs on the sites' entries above 0 (sparseSites). Counts are
// never negative, so a taxon absent from either site adds exactly 0 to a
// pair's shared presence, products and minima, and the pairs are summed
// over the taxa they share only: taxon by taxon, each site of the taxon
// meets the later sites of the same taxon. The work is the number of pairs
// sharing a taxon, summed over the taxa, instead of pairs × taxa. Each
// pair's sums still run in taxon order, and each index is formed from the
// same figures, in the same order, as its function forms it. Tables that
// sparseSites refuses go through the functions themselves.
export const simMatrices = (vectors, keys) => drain(simMatricesSteps(vectors, keys));

// The same as steps that yield after each row of the matrices (for work
// done on the page in pieces).
export function* simMatricesSteps(vectors, keys = ['jac', 'mh', 'bc']) {
  const n = vectors.length;
  const want = [...new Set(keys)];
  const out = {};
  for (const k of want) out[k] = squareRows(n);
  if (n < 2) return out;
  const sp = sparseSites(vectors);
  if (!sp) return Object.fromEntries(want.map((k) => [k, pairwise(vectors, FN[k])]));
  return yield* sparseMatricesSteps(sp, want);
}

// What a generator returns once run to its end.
function drain(steps) {
  for (;;) {
    const st = steps.next();
    if (st.done) return st.value;
  }
}

// simMatrices on the sites' entries as sparseSites gives them (plain data:
// what a job off the page receives).
export const sparseMatrices = (sp, keys) => drain(sparseMatricesSteps(sp, keys));

function* sparseMatricesSteps(sp, keys = ['jac', 'mh', 'bc']) {
  const { n, len, off, idx, val, N, Q } = sp;
  const want = [...new Set(keys)];
  const out = {};
  for (const k of want) out[k] = squareRows(n);
  if (n < 2) return out;

  // Per taxon: the sites holding it, in site order, with their values.
  const start = new Int32Array(len + 1);
  for (let p = 0; p < idx.length; p++) start[idx[p] + 1]++;
  for (let t = 0; t < len; t++) start[t + 1] += start[t];
  const siteOf = new Int32Array(idx.length);
  const valOf = new Float64Array(idx.length);
  const next = start.slice(0, len);
  for (let i = 0; i < n; i++) {
    for (let p = off[i]; p < off[i + 1]; p++) {
      const q = next[idx[p]]++;
      siteOf[q] = i;
      valOf[q] = val[p];
    }
  }

  const J = out.jac;
  const H = out.mh;
  const B = out.bc;
  // Position of the site being walked within each taxon's list: every
  // earlier site holding the taxon has been walked already.
  const at = start.slice(0, len);
  // Per site the Simpson sum Morisita-Horn takes, Q / N², as the function
  // forms it (NaN for an empty site, which never reaches it).
  const dOf = new Float64Array(n);
  for (let i = 0; i < n; i++) dOf[i] = Q[i] / (N[i] * N[i]);
  const sab = new Float64Array(n);
  const mins = new Float64Array(n);
  const shared = new Int32Array(n);
  for (let i = 0; i < n - 1; i++) {
    sab.fill(0, i + 1);
    mins.fill(0, i + 1);
    shared.fill(0, i + 1);
    const p1 = off[i + 1];
    for (let p = off[i]; p < p1; p++) {
      const t = idx[p];
      const x = val[p];
      const end = start[t + 1];
      for (let q = ++at[t]; q < end; q++) {
        const j = siteOf[q];
        const y = valOf[q];
        sab[j] += x * y;
        mins[j] += x < y ? x : y;
        shared[j]++;
      }
    }
    const Pi = p1 - off[i];
    const Na = N[i];
    const da = dOf[i];
    if (J) {
      const row = J[i];
      for (let j = i + 1; j < n; j++) {
        const u = Pi + (off[j + 1] - off[j]) - shared[j];
        const s = u === 0 ? NaN : shared[j] / u;
        row[j] = s;
        J[j][i] = s;
      }
    }
    if (H) {
      const row = H[i];
      for (let j = i + 1; j < n; j++) {
        const Nb = N[j];
        const s = Na === 0 || Nb === 0 ? NaN : finite((2 * sab[j]) / ((da + dOf[j]) * Na * Nb));
        row[j] = s;
        H[j][i] = s;
      }
    }
    if (B) {
      const row = B[i];
      for (let j = i + 1; j < n; j++) {
        const t = Na + N[j];
        const s = t === 0 ? NaN : finite((2 * mins[j]) / t);
        row[j] = s;
        B[j][i] = s;
      }
    }
    yield;
  }
  return out;
}

// The Hellinger transformation of a table of n rows (sites) by m columns
// in one row-major Float64Array (vegan's decostand "hellinger"): each value
// over its row's total, square-rooted; a row without a total stays 0.
export function hellingerRows(X, n, m) {
  const Y = new Float64Array(n * m);
  for (let i = 0; i < n; i++) {
    let s = 0;
    for (let j = 0; j < m; j++) s += X[i * m + j];
    if (s > 0) for (let j = 0; j < m; j++) Y[i * m + j] = Math.sqrt(X[i * m + j] / s);
  }
  return Y;
}
