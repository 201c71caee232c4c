// The average-linkage tree as the beta tab built it before the clustering
// worked on one packed triangle: copied unchanged (only renamed) so that the
// tests and bench/upgma.mjs can hold the current upgma to the same trees,
// merge by merge, and time the two side by side. Not used by the pages.
import { pearson } from '../../workbench/frame/numeric.js';

// Pearson's r between the upper triangles (i < j) of two square matrices,
// pairs taken row by row; null with fewer than three pairs or without
// variation.
function pearsonUpper(X, Y) {
  const n = X.length;
  const k = (n * (n - 1)) / 2;
  const x = new Float64Array(k);
  const y = new Float64Array(k);
  let at = 0;
  for (let i = 0; i < n; i++) {
    for (let j = i + 1; j < n; j++) {
      x[at] = X[i][j];
      y[at] = Y[i][j];
      at++;
    }
  }
  return pearson(x, y);
}

const TIE = 1e-12;

// Average-linkage clustering of a similarity matrix (null cells count as 0).
// Returns { root, coph, r }:
// - root: the tree; a leaf is { i } (the site index), an inner node is
//   { left, right, members, h } with the earlier cluster on the left, its
//   members left then right, and h the similarity at which it was joined.
//   Null for an empty matrix.
// - coph: the cophenetic similarity matrix (1 on the diagonal), one
//   Float64Array per row.
// - r: Pearson's r between the matrix and the cophenetic similarities over
//   the pairs i < j; null with fewer than three pairs or without variation.
// At each step the most similar pair of clusters is joined; pairs are scanned
// in cluster order and a later pair wins only when it is more similar by more
// than 1e-12, so ties keep the earlier pair.
export function earlierUpgma(M) {
  const n = M.length;
  const S = [];
  for (let i = 0; i < n; i++) {
    const row = new Float64Array(n);
    for (let j = 0; j < n; j++) {
      const v = M[i][j];
      row[j] = typeof v === 'number' && Number.isFinite(v) ? v : 0;
    }
    S.push(row);
  }
  const coph = [];
  for (let i = 0; i < n; i++) {
    const row = new Float64Array(n);
    row[i] = 1;
    coph.push(row);
  }
  if (n === 0) return { root: null, coph, r: null };

  // Working similarities between clusters live in W, indexed by slot; a
  // cluster keeps the slot of its earliest site. `order` lists the live slots.
  const W = S.map((row) => Float64Array.from(row));
  const nodes = [];
  const sizes = [];
  const members = [];
  for (let i = 0; i < n; i++) {
    nodes.push({ i });
    sizes.push(1);
    members.push([i]);
  }
  const order = [];
  for (let i = 0; i < n; i++) order.push(i);

  // The scan below follows the rule pair by pair, but a row (a cluster
  // against the clusters after it) whose largest similarity is not above
  // best + TIE cannot change the outcome and is skipped. rowMax keeps that
  // largest similarity per live slot; a join refreshes the rows it touched.
  const rowMax = new Float64Array(n);
  const refresh = (pos) => {
    const row = W[order[pos]];
    let m = -Infinity;
    for (let q = pos + 1; q < order.length; q++) {
      const s = row[order[q]];
      if (s > m) m = s;
    }
    rowMax[order[pos]] = m;
  };
  for (let p = 0; p < n; p++) refresh(p);
  const stale = [];

  while (order.length > 1) {
    let best = -Infinity;
    let bi = -1;
    let bj = -1;
    for (let p = 0; p < order.length - 1; p++) {
      if (!(rowMax[order[p]] > best + TIE)) continue;
      const rowA = W[order[p]];
      for (let q = p + 1; q < order.length; q++) {
        const s = rowA[order[q]];
        if (s > best + TIE) {
          best = s;
          bi = p;
          bj = q;
        }
      }
    }
    const A = order[bi];
    const B = order[bj];
    for (const x of members[A]) {
      for (const y of members[B]) {
        coph[x][y] = best;
        coph[y][x] = best;
      }
    }
    const na = sizes[A];
    const nb = sizes[B];
    // The joined cluster's similarity to every other one. Rows before B lose
    // B and rows before A see A change: a row whose largest value may have
    // been one of those is measured again after the join.
    stale.length = 0;
    for (let p = 0; p < order.length; p++) {
      const k = order[p];
      if (k === A || k === B) continue;
      const s = (W[A][k] * na + W[B][k] * nb) / (na + nb);
      if (p < bj) {
        const m = rowMax[k];
        if (W[k][B] >= m || (p < bi && W[k][A] >= m)) stale.push(p);
        else if (p < bi && s > m) rowMax[k] = s;
      }
      W[A][k] = s;
      W[k][A] = s;
    }
    const joined = members[A].concat(members[B]);
    nodes[A] = { left: nodes[A], right: nodes[B], members: joined, h: best };
    members[A] = joined;
    sizes[A] = na + nb;
    order.splice(bj, 1);
    for (const p of stale) refresh(p);
    refresh(bi);
  }

  return { root: nodes[order[0]], coph, r: pearsonUpper(S, coph) };
}
