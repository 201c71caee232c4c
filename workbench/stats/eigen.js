// The eigen decomposition of a real symmetric matrix in O(n³): Householder
// reduction to tridiagonal form, then the implicit QL iteration (the EISPACK
// routines tred2 and tql2, in the form of the public-domain JAMA library).
// Principal coordinates (classical scaling) of a dissimilarity matrix are
// built on it. Pure: plain numbers and typed arrays in, the same out.

// The eigenvalues in decreasing order and their unit eigenvectors: values
// (Float64Array n), vectors (Float64Array n·n, column j of row-major storage
// being the eigenvector of values[j]: vectors[i·n + j]). `a` is the matrix as
// an array of rows or a row-major Float64Array of n·n (left untouched).
export function symEigen(a, n = a.length) {
  const V = new Float64Array(n * n);
  if (Array.isArray(a)) for (let i = 0; i < n; i++) for (let j = 0; j < n; j++) V[i * n + j] = a[i][j];
  else V.set(a.subarray ? a.subarray(0, n * n) : a);
  const d = new Float64Array(n);
  const e = new Float64Array(n);
  tred2(V, d, e, n);
  tql2(V, d, e, n);
  return sortDecreasing(V, d, n);
}

function tred2(V, d, e, n) {
  for (let j = 0; j < n; j++) d[j] = V[(n - 1) * n + j];
  for (let i = n - 1; i > 0; i--) {
    let scale = 0;
    let h = 0;
    for (let k = 0; k < i; k++) scale += Math.abs(d[k]);
    if (scale === 0) {
      e[i] = d[i - 1];
      for (let j = 0; j < i; j++) {
        d[j] = V[(i - 1) * n + j];
        V[i * n + j] = 0;
        V[j * n + i] = 0;
      }
    } else {
      for (let k = 0; k < i; k++) {
        d[k] /= scale;
        h += d[k] * d[k];
      }
      let f = d[i - 1];
      let g = Math.sqrt(h);
      if (f > 0) g = -g;
      e[i] = scale * g;
      h -= f * g;
      d[i - 1] = f - g;
      for (let j = 0; j < i; j++) e[j] = 0;
      for (let j = 0; j < i; j++) {
        f = d[j];
        V[j * n + i] = f;
        g = e[j] + V[j * n + j] * f;
        for (let k = j + 1; k <= i - 1; k++) {
          g += V[k * n + j] * d[k];
          e[k] += V[k * n + j] * f;
        }
        e[j] = g;
      }
      f = 0;
      for (let j = 0; j < i; j++) {
        e[j] /= h;
        f += e[j] * d[j];
      }
      const hh = f / (h + h);
      for (let j = 0; j < i; j++) e[j] -= hh * d[j];
      for (let j = 0; j < i; j++) {
        f = d[j];
        g = e[j];
        for (let k = j; k <= i - 1; k++) V[k * n + j] -= f * e[k] + g * d[k];
        d[j] = V[(i - 1) * n + j];
        V[i * n + j] = 0;
      }
    }
    d[i] = h;
  }
  // Accumulates the transformations.
  for (let i = 0; i < n - 1; i++) {
    V[(n - 1) * n + i] = V[i * n + i];
    V[i * n + i] = 1;
    const h = d[i + 1];
    if (h !== 0) {
      for (let k = 0; k <= i; k++) d[k] = V[k * n + i + 1] / h;
      for (let j = 0; j <= i; j++) {
        let g = 0;
        for (let k = 0; k <= i; k++) g += V[k * n + i + 1] * V[k * n + j];
        for (let k = 0; k <= i; k++) V[k * n + j] -= g * d[k];
      }
    }
    for (let k = 0; k <= i; k++) V[k * n + i + 1] = 0;
  }
  for (let j = 0; j < n; j++) {
    d[j] = V[(n - 1) * n + j];
    V[(n - 1) * n + j] = 0;
  }
  if (n > 0) V[(n - 1) * n + n - 1] = 1;
  e[0] = 0;
}

function tql2(V, d, e, n) {
  for (let i = 1; i < n; i++) e[i - 1] = e[i];
  if (n > 0) e[n - 1] = 0;
  let f = 0;
  let tst1 = 0;
  const eps = 2 ** -52;
  for (let l = 0; l < n; l++) {
    tst1 = Math.max(tst1, Math.abs(d[l]) + Math.abs(e[l]));
    let m = l;
    while (m < n) {
      if (Math.abs(e[m]) <= eps * tst1) break;
      m++;
    }
    if (m > l) {
      let iter = 0;
      do {
        if (++iter > 60) throw new Error('symEigen: no convergence');
        let g = d[l];
        let p = (d[l + 1] - g) / (2 * e[l]);
        let r = Math.hypot(p, 1);
        if (p < 0) r = -r;
        d[l] = e[l] / (p + r);
        d[l + 1] = e[l] * (p + r);
        const dl1 = d[l + 1];
        let h = g - d[l];
        for (let i = l + 2; i < n; i++) d[i] -= h;
        f += h;
        p = d[m];
        let c = 1;
        let c2 = c;
        let c3 = c;
        const el1 = e[l + 1];
        let s = 0;
        let s2 = 0;
        for (let i = m - 1; i >= l; i--) {
          c3 = c2;
          c2 = c;
          s2 = s;
          g = c * e[i];
          h = c * p;
          r = Math.hypot(p, e[i]);
          e[i + 1] = s * r;
          s = e[i] / r;
          c = p / r;
          p = c * d[i] - s * g;
          d[i + 1] = h + s * (c * g + s * d[i]);
          for (let k = 0; k < n; k++) {
            h = V[k * n + i + 1];
            V[k * n + i + 1] = s * V[k * n + i] + c * h;
            V[k * n + i] = c * V[k * n + i] - s * h;
          }
        }
        p = (-s * s2 * c3 * el1 * e[l]) / dl1;
        e[l] = s * p;
        d[l] = c * p;
      } while (Math.abs(e[l]) > eps * tst1);
    }
    d[l] = d[l] + f;
    e[l] = 0;
  }
}

// Values decreasing, the vectors' columns in the same order (a stable sort:
// equal values keep the solver's order).
function sortDecreasing(V, d, n) {
  const order = Array.from({ length: n }, (_, i) => i).sort((a, b) => d[b] - d[a]);
  const values = new Float64Array(n);
  const vectors = new Float64Array(n * n);
  for (let j = 0; j < n; j++) {
    const src = order[j];
    values[j] = d[src];
    for (let i = 0; i < n; i++) vectors[i * n + j] = V[i * n + src];
  }
  return { values, vectors, n };
}

// Gower's centred matrix of a dissimilarity matrix: G = −½ · J D² J, J the
// centring matrix (each row and column of −½ d² minus its mean, plus the
// grand mean). `dist(i, j)` gives the dissimilarity of sites i and j.
export function gowerCentred(n, dist) {
  const G = new Float64Array(n * n);
  for (let i = 0; i < n; i++) {
    for (let j = i + 1; j < n; j++) {
      const v = -0.5 * dist(i, j) ** 2;
      G[i * n + j] = v;
      G[j * n + i] = v;
    }
  }
  const rowMean = new Float64Array(n);
  let grand = 0;
  for (let i = 0; i < n; i++) {
    let s = 0;
    for (let j = 0; j < n; j++) s += G[i * n + j];
    rowMean[i] = s / n;
    grand += s;
  }
  grand /= n * n;
  for (let i = 0; i < n; i++) for (let j = 0; j < n; j++) G[i * n + j] += grand - rowMean[i] - rowMean[j];
  return G;
}

// Principal coordinates (classical scaling) of n sites from their
// dissimilarities: every eigenvalue of Gower's matrix (decreasing, negative
// ones included, as a non-Euclidean dissimilarity gives them), and the axes
// whose eigenvalue is not null (|λ| > √ε · |λ₁|, as R's vegan judges it),
// each with its site scores v · √|λ|. An axis of a negative eigenvalue is
// imaginary: `positive` tells which axes are real.
//   { values, axes: [{ value, positive, scores: Float64Array n }] }
export function pcoa(n, dist) {
  const { values, vectors } = symEigen(gowerCentred(n, dist), n);
  const tol = Math.sqrt(2.220446049250313e-16) * Math.abs(values[0] || 0);
  const axes = [];
  for (let j = 0; j < n; j++) {
    const value = values[j];
    if (!(Math.abs(value) > tol)) continue;
    const scale = Math.sqrt(Math.abs(value));
    const scores = new Float64Array(n);
    for (let i = 0; i < n; i++) scores[i] = vectors[i * n + j] * scale;
    axes.push({ value, positive: value > 0, scores });
  }
  return { values, axes };
}
