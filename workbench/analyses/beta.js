// Beta diversity: the pairwise similarity indices between sites, their
// matrix, and the average-linkage (UPGMA) tree with its cophenetic
// correlation. Everything here is pure: the page passes in the abundance
// vectors (plain arrays or typed arrays, one entry per taxon) of the sites it
// compares, in table order.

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
// minima) over the total of both sites. Null when both sites are empty.
export function brayCurtis(a, b) {
  const n = a.length;
  let m = 0;
  let t = 0;
  for (let i = 0; i < n; i++) {
    const x = a[i];
    const y = b[i];
    m += x < y ? x : y;
    t += x + y;
  }
  return t === 0 ? null : (2 * m) / t;
}

// Square similarity matrix of f over the vectors: one row per site (a plain
// array), 1 on the diagonal, f of the two vectors elsewhere (each pair is
// computed once; the indices are symmetric), null where f is undefined.
export function simMatrix(vectors, f) {
  const n = vectors.length;
  const M = [];
  for (let i = 0; i < n; i++) M.push(new Array(n).fill(null));
  for (let i = 0; i < n; i++) {
    M[i][i] = 1;
    for (let j = i + 1; j < n; j++) {
      const v = f(vectors[i], vectors[j]);
      const s = typeof v === 'number' && Number.isFinite(v) ? v : null;
      M[i][j] = s;
      M[j][i] = s;
    }
  }
  return M;
}

// Pearson's r of two lists of equal length; null with fewer than 3 values or
// when either list does not vary (checked on the values themselves, so that
// rounding in the mean cannot turn a constant list into a tiny variance).
function pearsonPairs(x, y) {
  const k = x.length;
  if (k < 3) return null;
  let vx = false;
  let vy = false;
  for (let i = 1; i < k; i++) {
    if (x[i] !== x[0]) vx = true;
    if (y[i] !== y[0]) vy = true;
  }
  if (!vx || !vy) return null;
  let sx = 0;
  let sy = 0;
  for (let i = 0; i < k; i++) {
    sx += x[i];
    sy += y[i];
  }
  const mx = sx / k;
  const my = sy / k;
  let sxy = 0;
  let sxx = 0;
  let syy = 0;
  for (let i = 0; i < k; i++) {
    const dx = x[i] - mx;
    const dy = y[i] - my;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  if (!(sxx > 0) || !(syy > 0)) return null;
  return sxy / Math.sqrt(sxx * syy);
}

const TIE = 1e-12;

// Average-linkage clustering of a similarity matrix (null cells count as 0).
// Returns { root, coph, r }:
// - root: the tree; a leaf is { i } (the site index), an inner node is
//   { left, right, members, h } with the earlier cluster on the left, its
//   members left then right, and h the similarity at which it was joined.
//   Null for an empty matrix.
// - coph: the cophenetic similarity matrix (1 on the diagonal).
// - r: Pearson's r between the matrix and the cophenetic similarities over
//   the pairs i < j; null with fewer than three pairs or without variation.
// At each step the most similar pair of clusters is joined; pairs are scanned
// in cluster order and a later pair wins only when it is more similar by more
// than 1e-12, so ties keep the earlier pair.
export function upgma(M) {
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
    const row = new Array(n).fill(0);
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

  while (order.length > 1) {
    let best = -Infinity;
    let bi = -1;
    let bj = -1;
    for (let p = 0; p < order.length; p++) {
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
    for (const k of order) {
      if (k === A || k === B) continue;
      const s = (W[A][k] * na + W[B][k] * nb) / (na + nb);
      W[A][k] = s;
      W[k][A] = s;
    }
    const joined = members[A].concat(members[B]);
    nodes[A] = { left: nodes[A], right: nodes[B], members: joined, h: best };
    members[A] = joined;
    sizes[A] = na + nb;
    order.splice(bj, 1);
  }

  const xs = [];
  const ys = [];
  for (let i = 0; i < n; i++) {
    for (let j = i + 1; j < n; j++) {
      xs.push(S[i][j]);
      ys.push(coph[i][j]);
    }
  }
  return { root: nodes[order[0]], coph, r: pearsonPairs(xs, ys) };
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
// the site codes, then one line per site with its code and its row, each
// value with 4 decimals and an undefined one as an empty cell.
export function matrixText(sites, M, fmt) {
  const code = (s) => String(s.code ?? '');
  const lines = [['', ...sites.map(code)].join('\t')];
  sites.forEach((s, i) => {
    const row = M[i].map((v) => (typeof v === 'number' && Number.isFinite(v) ? fmt(v, 4) : ''));
    lines.push([code(s), ...row].join('\t'));
  });
  return lines.join('\n');
}
