// Beta diversity: the similarity matrices between sites (from the stats
// layer, named here as the tab has always named them) and the
// average-linkage (UPGMA) tree with its cophenetic correlation. Everything
// here is pure: the page passes in the abundance vectors (plain arrays or
// typed arrays, one entry per taxon) of the sites it compares, in table
// order; the matrices come back in typed storage.

import { jaccard, morisitaHorn, brayCurtis, simMatrix, pairwise, sparseSites, simMatrices, simMatricesSteps, sparseMatrices } from '../stats/similarity.js';

export { jaccard, morisitaHorn, brayCurtis, simMatrix, pairwise, sparseSites, simMatrices, simMatricesSteps, sparseMatrices };

const TIE = 1e-12;

// The pairs i < j of n sites packed row by row into one Float64Array of
// n(n - 1)/2 cells: pair (i, j) sits at rowBase(i, n) + j.
const rowBase = (i, n) => (i * (2 * n - i - 3)) / 2 - 1;

const cell = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

// The upper triangle of a square similarity matrix (rows as plain or typed
// arrays), packed row by row; cells that are not finite numbers count as 0.
export function packUpper(M) {
  const n = M.length;
  const T = new Float64Array((n * (n - 1)) / 2);
  let at = 0;
  for (let i = 0; i < n - 1; i++) {
    const row = M[i];
    for (let j = i + 1; j < n; j++) T[at++] = cell(row[j]);
  }
  return T;
}

// n from the length of a packed triangle, or -1 when no n gives it.
function sitesOfPacked(len) {
  const n = Math.round((1 + Math.sqrt(1 + 8 * len)) / 2);
  return (n * (n - 1)) / 2 === len ? n : -1;
}

// The place of slot x in the first len entries of order, which are sorted
// and hold x.
function place(order, len, x) {
  let lo = 0;
  let hi = len - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (order[mid] < x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The largest cell of row a of a packed triangle of nn rows (-Infinity for
// none); b0 is the row's base.
function rowMax(W, b0, a, nn) {
  let m = -Infinity;
  for (let j = a + 1; j < nn; j++) if (W[b0 + j] > m) m = W[b0 + j];
  return m;
}

// A binary heap of slots, the largest key first; hat[slot] is the slot's
// place in it, hn its size.
function up(heap, hat, key, i) {
  const x = heap[i];
  const t = key[x];
  while (i > 0) {
    const p = (i - 1) >> 1;
    const y = heap[p];
    if (!(key[y] < t)) break;
    heap[i] = y;
    hat[y] = i;
    i = p;
  }
  heap[i] = x;
  hat[x] = i;
}
function down(heap, hat, key, hn, i) {
  const x = heap[i];
  const t = key[x];
  for (;;) {
    let c = 2 * i + 1;
    if (c >= hn) break;
    if (c + 1 < hn && key[heap[c + 1]] > key[heap[c]]) c++;
    const y = heap[c];
    if (!(key[y] > t)) break;
    heap[i] = y;
    hat[y] = i;
    i = c;
  }
  heap[i] = x;
  hat[x] = i;
}
// Slot x's key changed.
function moved(heap, hat, key, hn, x) {
  const i = hat[x];
  up(heap, hat, key, i);
  if (heap[i] === x) down(heap, hat, key, hn, i);
}
// The slots 0 to hn - 1 in heap order.
function heapify(heap, hat, key, hn) {
  for (let i = 0; i < hn; i++) heap[i] = i;
  for (let i = (hn >> 1) - 1; i >= 0; i--) down(heap, hat, key, hn, i);
  for (let i = 0; i < hn; i++) hat[heap[i]] = i;
}

// Moves the cells of the len live slots listed in order (sorted) together
// into a packed triangle of len rows, in the same order, and makes every
// slot the cluster's place in that order: in base, in order and in each of
// the per-slot arrays. Every cell moves to the same place or an earlier one,
// so the move runs forward in place.
function compactTriangle(W, base, order, len, perSlot) {
  let to = 0;
  for (let p = 0; p < len - 1; p++) {
    const b0 = base[order[p]];
    for (let q = p + 1; q < len; q++) W[to++] = W[b0 + order[q]];
  }
  for (const arr of perSlot) for (let p = 0; p < len; p++) arr[p] = arr[order[p]];
  for (let p = 0; p < len; p++) {
    order[p] = p;
    base[p] = rowBase(p, len);
  }
}

// The working triangle of the last tree, kept for the next one: a page
// clusters the same sites again and again (each index, each drawing), and a
// fresh buffer of this size would cost a garbage collection of the page's
// matrices every time or two. It holds 8·n(n - 1)/2 bytes for the largest n
// clustered so far, a fraction of what the matrices themselves take.
let spare = null;
function workspace(size) {
  if (!spare || spare.length < size) spare = new Float64Array(size);
  return spare.subarray(0, size);
}

// Average-linkage clustering of a similarity matrix: a square matrix (rows
// as plain or typed arrays, null or NaN cells count as 0) or its upper triangle
// packed as packUpper gives it (left unchanged; cells that are not finite
// count as 0; no cell is one site). Returns { root, coph, r }:
// - root: the tree; a leaf is { i } (the site index), an inner node is
//   { left, right, members, h } with the earlier cluster on the left, its
//   members left then right, and h the similarity at which it was joined.
//   Null for an empty matrix.
// - coph: the cophenetic similarity matrix (1 on the diagonal), one
//   Float64Array per row, built from the tree the first time it is read.
// - r: Pearson's r between the matrix and the cophenetic similarities over
//   the pairs i < j; null with fewer than three pairs or without variation.
// At each step the most similar pair of clusters is joined; pairs are scanned
// in cluster order and a later pair wins only when it is more similar by more
// than 1e-12, so ties keep the earlier pair.
//
// The work is done in place on one packed triangle of working similarities.
// A cluster keeps the slot of its earliest site, so cluster order is slot
// order and the pair of two clusters keeps its cell while both live; the
// cells of a removed cluster are set to -Infinity, which no scan picks. Per
// live slot, top bounds its row (its similarities to the later clusters) and
// is its exact largest value while fresh is set; a heap keeps the live slots
// by top. A join only replaces cells by weighted means of two of them, so a
// bound stays a bound (a rounding above it is caught) and a row is read again
// only when a step needs it. When the live clusters are down to 5/8 of the
// triangle's rows, their cells are moved together (compactTriangle), so the
// rows read and the memory touched shrink with the clusters left.
//
// A step first finds the largest similarity g: the largest bound, once it is
// exact. When every pair before the first one of g in scan order is below
// g - 2e-12, the scan's rule ends on that pair: the pairs before it are too
// low to keep it from winning, and nothing after it is higher (1e-12 below g
// would do but for the rounding of the sums the rule compares). That pair is
// taken directly. Otherwise (near ties) the step follows the scan itself,
// reading only the rows whose bound could beat the best pair so far by more
// than 1e-12; the other rows cannot change its outcome.
//
// A step costs the clusters left plus the rows it reads again, which on
// tables of field data stays a few rows: about n² for the tree. Where near
// ties abound, steps follow the scan and cost about what a full scan of the
// rows that can win costs.
//
// One merge loop over shared typed buffers (the triangle, the row bounds, the
// heap, the slots), whose steps read and write the same dozen locals: held
// whole so the loop that sets its speed stays one piece, and checked against
// the earlier implementation on 400 tie-heavy tables.
// eslint-disable-next-line max-lines-per-function, complexity -- see above
export function upgma(M) {
  let n;
  let W;
  let sx = 0;
  let xVaries = false;
  if (M instanceof Float64Array) {
    n = sitesOfPacked(M.length);
    if (n < 0) throw new RangeError('upgma: not a packed triangle');
    W = workspace(M.length);
    for (let k = 0; k < W.length; k++) {
      const v = Number.isFinite(M[k]) ? M[k] : 0;
      W[k] = v;
      sx += v;
      if (v !== W[0]) xVaries = true;
    }
  } else {
    n = M.length;
    W = workspace((n * (n - 1)) / 2);
    let at = 0;
    for (let i = 0; i < n - 1; i++) {
      const row = M[i];
      for (let j = i + 1; j < n; j++) {
        const v = cell(row[j]);
        W[at++] = v;
        sx += v;
        if (v !== W[0]) xVaries = true;
      }
    }
  }
  const res = { root: null, coph: null, r: null };
  const sites = n;
  let coph = null;
  Object.defineProperty(res, 'coph', {
    enumerable: true,
    get: () => (coph ??= cophenetic(res.root, sites)),
  });
  if (n === 0) return res;
  const pairs = W.length;
  const mx = sx / pairs;
  let sxx = 0;

  const base = new Int32Array(n);
  for (let i = 0; i < n; i++) base[i] = rowBase(i, n);
  const nodes = new Array(n);
  for (let i = 0; i < n; i++) nodes[i] = { i };
  const sizes = new Float64Array(n).fill(1);
  // The live slots in order, len of them.
  const order = new Int32Array(n);
  for (let i = 0; i < n; i++) order[i] = i;
  let len = n;

  const top = new Float64Array(n).fill(-Infinity);
  const fresh = new Uint8Array(n);
  // The first pass over the rows also gives Pearson's sum of squares on the
  // matrix side, in the order the pairs are listed.
  for (let i = 0; i < n - 1; i++) {
    const b0 = base[i];
    let m = -Infinity;
    for (let j = i + 1; j < n; j++) {
      const v = W[b0 + j];
      if (v > m) m = v;
      const d = v - mx;
      sxx += d * d;
    }
    top[i] = m;
    fresh[i] = 1;
  }
  // The rows of the triangle: n at first, the live clusters after a
  // compaction (see compactTriangle).
  let nn = n;
  const heap = new Int32Array(n);
  const hat = new Int32Array(n);
  let hn = n;
  heapify(heap, hat, top, hn);

  // Each join: its height and how many pairs of sites it joins.
  const heights = new Float64Array(n - 1);
  const counts = new Float64Array(n - 1);

  for (let step = 0; len > 1; step++) {
    if (len > 64 && len * 8 < nn * 5) {
      compactTriangle(W, base, order, len, [top, fresh, sizes, nodes]);
      nn = len;
      hn = len;
      heapify(heap, hat, top, hn);
    }
    // The largest similarity g: the largest bound, once it is exact.
    while (!fresh[heap[0]]) {
      const a = heap[0];
      top[a] = rowMax(W, base[a], a, nn);
      fresh[a] = 1;
      down(heap, hat, top, hn, 0);
    }
    const g = top[heap[0]];
    // The first pair in scan order within 2e-12 of g: the first row whose
    // bound, made exact, comes that near (the row of g at the latest), and
    // in it the first such cell. When that pair is g itself, it is the pair.
    const lo = g - 2 * TIE;
    let A = -1;
    let B = -1;
    for (let p = 0; A < 0; p++) {
      const a = order[p];
      if (!(top[a] >= lo)) continue;
      if (!fresh[a]) {
        top[a] = rowMax(W, base[a], a, nn);
        fresh[a] = 1;
        moved(heap, hat, top, hn, a);
        if (!(top[a] >= lo)) continue;
      }
      A = a;
    }
    const bA0 = base[A];
    B = A + 1;
    while (!(W[bA0 + B] >= lo)) B++;
    let best = g;
    const plain = W[bA0 + B] === g;
    if (!plain) {
      best = -Infinity;
      for (let p = 0; p < len - 1; p++) {
        const a = order[p];
        if (!(top[a] > best + TIE)) continue;
        const b0 = base[a];
        let m = -Infinity;
        for (let j = a + 1; j < nn; j++) {
          const s = W[b0 + j];
          if (s > m) m = s;
          if (s > best + TIE) {
            best = s;
            A = a;
            B = j;
          }
        }
        fresh[a] = 1;
        if (m !== top[a]) {
          top[a] = m;
          moved(heap, hat, top, hn, a);
        }
      }
    }

    const na = sizes[A];
    const nb = sizes[B];
    const nab = na + nb;
    heights[step] = best;
    counts[step] = na * nb;

    // The joined cluster's similarity to every other one, in the cells of A.
    // Rows before A hold both A and B; rows between A and B lose B; the row
    // of A is new; rows after B do not change.
    const bA = base[A];
    const bB = base[B];
    W[bA + B] = -Infinity;
    const pA = place(order, len, A);
    const pB = place(order, len, B);
    for (let q = 0; q < pA; q++) {
      const k = order[q];
      const bk = base[k];
      const wa = W[bk + A];
      const wb = W[bk + B];
      const s = (wa * na + wb * nb) / nab;
      W[bk + A] = s;
      W[bk + B] = -Infinity;
      const t = top[k];
      if (s > t) {
        top[k] = s;
        fresh[k] = 1;
        up(heap, hat, top, hat[k]);
      } else if (wa >= t || wb >= t) fresh[k] = 0;
    }
    let mA = -Infinity;
    for (let q = pA + 1; q < pB; q++) {
      const k = order[q];
      const bk = base[k];
      const wb = W[bk + B];
      const s = (W[bA + k] * na + wb * nb) / nab;
      W[bA + k] = s;
      W[bk + B] = -Infinity;
      if (s > mA) mA = s;
      if (wb >= top[k]) fresh[k] = 0;
    }
    for (let q = pB + 1; q < len; q++) {
      const k = order[q];
      const s = (W[bA + k] * na + W[bB + k] * nb) / nab;
      W[bA + k] = s;
      if (s > mA) mA = s;
      order[q - 1] = k;
    }
    len--;
    top[A] = mA;
    fresh[A] = 1;
    moved(heap, hat, top, hn, A);
    // B leaves the heap: the last entry takes its place.
    const i = hat[B];
    hn--;
    if (i < hn) {
      heap[i] = heap[hn];
      hat[heap[i]] = i;
      moved(heap, hat, top, hn, heap[i]);
    }
    const left = nodes[A];
    const right = nodes[B];
    nodes[A] = { left, right, members: (left.members || [left.i]).concat(right.members || [right.i]), h: best };
    nodes[B] = null;
    sizes[A] = nab;
  }
  res.root = nodes[order[0]];

  // The cophenetic side without its matrix: a join of A and B gives its
  // height to |A|·|B| pairs, and under average linkage the mean similarity of
  // those pairs in the matrix is the height itself.
  if (pairs < 3 || !xVaries) return res;
  let yVaries = false;
  let sy = 0;
  for (let m = 0; m < n - 1; m++) {
    sy += counts[m] * heights[m];
    if (heights[m] !== heights[0]) yVaries = true;
  }
  if (!yVaries) return res;
  const my = sy / pairs;
  let sxy = 0;
  let syy = 0;
  for (let m = 0; m < n - 1; m++) {
    const dy = heights[m] - my;
    sxy += counts[m] * dy * (heights[m] - mx);
    syy += counts[m] * dy * dy;
  }
  if (!(sxx > 0) || !(syy > 0)) return res;
  const r = sxy / Math.sqrt(sxx * syy);
  res.r = r > 1 ? 1 : r < -1 ? -1 : r;
  return res;
}

// The cophenetic similarity matrix of a tree of n sites: one Float64Array
// per row, 1 on the diagonal, each pair the height of the node that first
// holds both sites.
export function cophenetic(root, n) {
  const coph = [];
  for (let i = 0; i < n; i++) {
    const row = new Float64Array(n);
    row[i] = 1;
    coph.push(row);
  }
  const stack = root && root.members ? [root] : [];
  while (stack.length) {
    const node = stack.pop();
    const L = node.left.members || [node.left.i];
    const R = node.right.members || [node.right.i];
    for (const x of L) {
      for (const y of R) {
        coph[x][y] = node.h;
        coph[y][x] = node.h;
      }
    }
    if (node.left.members) stack.push(node.left);
    if (node.right.members) stack.push(node.right);
  }
  return coph;
}

// The three indices, in the order the tab shows them: key (also the key of
// the colour ramp), name, subtitle, colour caption, and the function.
export const INDICES = [
  { key: 'jac', name: 'Jaccard', sub: 'Presencia / ausencia', caption: 'escala roja', f: jaccard },
  { key: 'mh', name: 'Morisita-Horn', sub: 'Abundancia', caption: 'escala azul', f: morisitaHorn },
  { key: 'bc', name: 'Bray-Curtis', sub: 'Abundancia', caption: 'escala verde', f: brayCurtis },
];

export const indexOf = (key) => INDICES.find((x) => x.key === key) || INDICES[1];

// The sites compared, in table order: those whose vector has a value above
// 0. vecOf(site) gives the site's abundance vector.
export function comparedSites(sites, vecOf) {
  const out = { sites: [], vectors: [] };
  for (const s of sites) {
    const v = vecOf(s);
    let any = false;
    for (let i = 0; i < v.length && !any; i++) any = v[i] > 0;
    if (!any) continue;
    out.sites.push(s);
    out.vectors.push(v);
  }
  return out;
}

// The matrix as text for a spreadsheet: a first line of an empty cell and
// the site codes, then one line per site with its code and its row (a
// plain or typed array), each value with 4 decimals and an undefined one
// (null or NaN) as an empty cell.
export function matrixText(sites, M, fmt) {
  const code = (s) => String(s.code ?? '');
  const lines = [['', ...sites.map(code)].join('\t')];
  sites.forEach((s, i) => {
    const row = Array.from(M[i], (v) => (typeof v === 'number' && Number.isFinite(v) ? fmt(v, 4) : ''));
    lines.push([code(s), ...row].join('\t'));
  });
  return lines.join('\n');
}
