// Non-metric multidimensional scaling (Kruskal): sites placed in 2 or 3
// dimensions so that their distances follow the order of the
// dissimilarities. The model of vegan's monoMDS by default: one monotone
// regression over all pairs (global model), Kruskal's stress formula 1,
// weak ties (pairs of equal dissimilarity may get different fitted
// distances). Several starts, the best kept, and whether another start
// reached the same solution, judged by Procrustes as vegan's metaMDS
// judges it; the best configuration centred, turned to its principal axes
// and scaled to half-change units as metaMDS does. Pure.
import { makeRandom } from '../../stats/random.js';
import { symEigen } from '../../stats/eigen.js';

// metaMDS's limits: a start whose stress is within EPS of the best is
// compared; it is the same solution when the Procrustes rmse is under
// RMSELIM and no residual exceeds RESLIM.
export const SAME_EPS = 0.0005;
export const RMSELIM = 0.005;
export const RESLIM = 0.01;
export const DEFAULT_STARTS = 20;
export const MAX_STARTS = 1000;

// The pairs i < j of n sites in the order monoMDS takes them (column by
// column of the lower triangle: (1,0), (2,0), …, (2,1), …), with their
// dissimilarity, and the order of the pairs by dissimilarity with the ties'
// blocks marked.
export function pairsOf(n, dist) {
  const m = (n * (n - 1)) / 2;
  const I = new Int32Array(m);
  const J = new Int32Array(m);
  const D = new Float64Array(m);
  let p = 0;
  for (let j = 0; j < n; j++) {
    for (let i = j + 1; i < n; i++) {
      I[p] = i;
      J[p] = j;
      D[p++] = dist(i, j);
    }
  }
  const order = Int32Array.from({ length: m }, (_, q) => q).sort((a, b) => D[a] - D[b] || a - b);
  // blockEnd[q]: one past the last position of the tie block that starts at
  // position q (0 inside a block).
  const blockEnd = new Int32Array(m);
  for (let q = 0; q < m; ) {
    let e = q + 1;
    while (e < m && D[order[e]] === D[order[q]]) e++;
    blockEnd[q] = e;
    q = e;
  }
  return { n, m, I, J, D, order, blockEnd };
}

// The work arrays of one fit.
function workFor(P, k) {
  return {
    d: new Float64Array(P.m),
    dhat: new Float64Array(P.m),
    seq: new Int32Array(P.m),
    level: new Float64Array(P.m),
    weight: new Float64Array(P.m),
    grad: new Float64Array(P.n * k),
  };
}

// Distances of configuration x (n × k, row-major).
function distances(P, x, k, d) {
  const { I, J, m } = P;
  for (let p = 0; p < m; p++) {
    const a = I[p] * k;
    const b = J[p] * k;
    let s = 0;
    for (let c = 0; c < k; c++) {
      const t = x[a + c] - x[b + c];
      s += t * t;
    }
    d[p] = Math.sqrt(s);
  }
}

// The monotone regression of the distances on the order of the
// dissimilarities (pool-adjacent-violators), the ties' blocks ordered by
// distance first (weak ties): dhat.
function monotone(P, W) {
  const { order, blockEnd, m } = P;
  const { d, dhat, seq, level, weight } = W;
  seq.set(order);
  for (let q = 0; q < m; q = blockEnd[q]) {
    const e = blockEnd[q];
    if (e - q > 1) {
      const part = Array.from(seq.subarray(q, e)).sort((a, b) => d[a] - d[b] || a - b);
      for (let t = 0; t < part.length; t++) seq[q + t] = part[t];
    }
  }
  // Blocks of the stack: their mean and size.
  let top = -1;
  const startAt = W.startAt ?? (W.startAt = new Int32Array(m));
  for (let q = 0; q < m; q++) {
    top++;
    level[top] = d[seq[q]];
    weight[top] = 1;
    startAt[top] = q;
    while (top > 0 && level[top - 1] >= level[top]) {
      const w = weight[top - 1] + weight[top];
      level[top - 1] = (level[top - 1] * weight[top - 1] + level[top] * weight[top]) / w;
      weight[top - 1] = w;
      top--;
    }
  }
  for (let b = 0; b <= top; b++) {
    const end = b < top ? startAt[b + 1] : m;
    for (let q = startAt[b]; q < end; q++) dhat[seq[q]] = level[b];
  }
}

// Stress 1 of configuration x, with its gradient in W.grad when asked.
function stressOf(P, W, x, k, withGrad) {
  distances(P, x, k, W.d);
  monotone(P, W);
  const { d, dhat, grad } = W;
  const { I, J, m } = P;
  let num = 0;
  let den = 0;
  for (let p = 0; p < m; p++) {
    const r = d[p] - dhat[p];
    num += r * r;
    den += d[p] * d[p];
  }
  const S = den > 0 ? Math.sqrt(num / den) : 0;
  if (withGrad) {
    grad.fill(0);
    if (den > 0 && S > 0) {
      // dS/dd_p = (d − dhat) / (S·T) − S·d / T, T = Σ d².
      const a = 1 / (S * den);
      const b = S / den;
      for (let p = 0; p < m; p++) {
        const dp = d[p];
        if (!(dp > 0)) continue;
        const g = (a * (dp - dhat[p]) - b * dp) / dp;
        const ia = I[p] * k;
        const jb = J[p] * k;
        for (let c = 0; c < k; c++) {
          const t = g * (x[ia + c] - x[jb + c]);
          grad[ia + c] += t;
          grad[jb + c] -= t;
        }
      }
    }
  }
  return S;
}

// Centres x and scales it to a root mean square of 1 from the origin
// (stress 1 does not change).
function normalise(x, n, k) {
  for (let c = 0; c < k; c++) {
    let s = 0;
    for (let i = 0; i < n; i++) s += x[i * k + c];
    s /= n;
    for (let i = 0; i < n; i++) x[i * k + c] -= s;
  }
  let ss = 0;
  for (let q = 0; q < x.length; q++) ss += x[q] * x[q];
  const f = ss > 0 ? Math.sqrt(n / ss) : 1;
  for (let q = 0; q < x.length; q++) x[q] *= f;
}

// One fit from configuration `start` (n × k, row-major), in two stages.
// First steepest descent on stress 1, with a step that grows after a
// success and shrinks after a failure (as Kruskal's method goes), until the
// stress falls by less than 1e-5 of itself over ten steps: it follows the
// valley the start lies in, as vegan's monoMDS does. Then limited-memory
// BFGS from there to the bottom of that valley (relative change under
// `tol` for three steps running, or a vanishing gradient, or `maxit`
// steps in all). Stress 1 does not change with the scale or the place of
// the configuration: it is centred and scaled to a root mean square of 1
// at the start and at the end. { x, stress, iters }.
export function fitFrom(P, start, k, { maxit = 3000, tol = 1e-9, slow = 1e-3 } = {}) {
  const sd = descend(P, start, k, { maxit, slow });
  const fin = lbfgs(P, sd.x, k, { maxit: Math.max(0, maxit - sd.iters), tol });
  return { x: fin.x, stress: fin.stress, iters: sd.iters + fin.iters };
}

// Steepest descent from x until the stress falls by less than `slow` of
// itself over ten steps.
function descend(P, start, k, { maxit, slow }) {
  const n = P.n;
  const W = workFor(P, k);
  const x = Float64Array.from(start);
  normalise(x, n, k);
  let S = stressOf(P, W, x, k, true);
  let step = 0.2;
  const g = new Float64Array(n * k);
  const y = new Float64Array(n * k);
  let iters = 0;
  let ref = S;
  for (; iters < maxit; iters++) {
    g.set(W.grad);
    let gn = 0;
    for (let q = 0; q < g.length; q++) gn += g[q] * g[q];
    gn = Math.sqrt(gn / n);
    if (!(gn > 1e-12) || S < 1e-9) break;
    let moved = false;
    for (let tries = 0; tries < 40; tries++) {
      for (let q = 0; q < y.length; q++) y[q] = x[q] - (step / gn) * g[q];
      normalise(y, n, k);
      // With its gradient: kept when the step is taken.
      const Sy = stressOf(P, W, y, k, true);
      if (Sy < S) {
        x.set(y);
        S = Sy;
        step = Math.min(step * 1.6, 2);
        moved = true;
        break;
      }
      step *= 0.35;
      if (step < 1e-14) break;
    }
    if (!moved) break;
    if (iters % 10 === 9) {
      if (ref - S <= slow * ref) break;
      ref = S;
    }
  }
  return { x, stress: S, iters };
}

// Limited-memory BFGS on stress 1 from x (the last MEMORY steps), each step
// searched back from the full step until the stress falls enough (Armijo).
const MEMORY = 7;
const MAX_STEP = 0.05;
function lbfgs(P, start, k, { maxit, tol }) {
  const n = P.n;
  const len = n * k;
  const W = workFor(P, k);
  let x = Float64Array.from(start);
  normalise(x, n, k);
  let S = stressOf(P, W, x, k, true);
  let g = Float64Array.from(W.grad);
  const ss = [];
  const ys = [];
  const rho = [];
  const d = new Float64Array(len);
  const y = new Float64Array(len);
  const alpha = new Float64Array(MEMORY);
  const dot = (a, b) => {
    let t = 0;
    for (let q = 0; q < len; q++) t += a[q] * b[q];
    return t;
  };
  let iters = 0;
  let flat = 0;
  for (; iters < maxit; iters++) {
    const gn = Math.sqrt(dot(g, g) / n);
    if (!(gn > 1e-13) || S < 1e-9) break;
    // The direction: −H g by the two loops over the kept steps; without
    // them, a step of 0.05 of the configuration's spread along −g.
    for (let q = 0; q < len; q++) d[q] = -g[q];
    const m = ss.length;
    for (let j = m - 1; j >= 0; j--) {
      alpha[j] = rho[j] * dot(ss[j], d);
      const yj = ys[j];
      for (let q = 0; q < len; q++) d[q] -= alpha[j] * yj[q];
    }
    const h0 = m ? dot(ss[m - 1], ys[m - 1]) / dot(ys[m - 1], ys[m - 1]) : 0.05 / gn;
    for (let q = 0; q < len; q++) d[q] *= h0;
    for (let j = 0; j < m; j++) {
      const b = rho[j] * dot(ys[j], d);
      const sj = ss[j];
      for (let q = 0; q < len; q++) d[q] += (alpha[j] - b) * sj[q];
    }
    let slope = dot(g, d);
    if (!(slope < 0)) {
      // Not a descent direction: start the memory again.
      ss.length = 0;
      ys.length = 0;
      rho.length = 0;
      for (let q = 0; q < len; q++) d[q] = (-0.05 / gn) * g[q];
      slope = dot(g, d);
    }
    // A step moves the sites by at most MAX_STEP (root mean square) of the
    // configuration's spread: the fit stays in the valley it starts in.
    let t = Math.min(1, MAX_STEP / Math.sqrt(dot(d, d) / n));
    let Sy = Infinity;
    for (let tries = 0; tries < 40; tries++) {
      for (let q = 0; q < len; q++) y[q] = x[q] + t * d[q];
      Sy = stressOf(P, W, y, k, true);
      if (Sy <= S + 1e-4 * t * slope) break;
      t *= 0.5;
    }
    if (!(Sy < S)) {
      if (!ss.length) break;
      ss.length = 0;
      ys.length = 0;
      rho.length = 0;
      continue;
    }
    const sNew = new Float64Array(len);
    const yNew = new Float64Array(len);
    for (let q = 0; q < len; q++) {
      sNew[q] = y[q] - x[q];
      yNew[q] = W.grad[q] - g[q];
    }
    const sy = dot(sNew, yNew);
    if (sy > 1e-18) {
      if (ss.length === MEMORY) {
        ss.shift();
        ys.shift();
        rho.shift();
      }
      ss.push(sNew);
      ys.push(yNew);
      rho.push(1 / sy);
    }
    flat = S - Sy <= tol * S ? flat + 1 : 0;
    x.set(y);
    g = Float64Array.from(W.grad);
    S = Sy;
    if (flat >= 3) break;
  }
  normalise(x, n, k);
  return { x, stress: stressOf(P, W, x, k, false), iters };
}

// Start configuration `s` (0-based) of a run from `seed`: uniform in
// [−1, 1) per coordinate, row-major n × k, each start drawn from a
// generator of its own (seed and start number), so that a start is the
// same whichever starts run before it.
export function randomStart(n, k, seed, s) {
  const rand = makeRandom(((Number(seed) >>> 0) + Math.imul(s + 1, 0x9e3779b1)) >>> 0);
  const x = new Float64Array(n * k);
  for (let q = 0; q < x.length; q++) x[q] = 2 * rand.next() - 1;
  return x;
}

// Centres the columns of x (n × k) in place.
function centre(x, n, k) {
  for (let c = 0; c < k; c++) {
    let s = 0;
    for (let i = 0; i < n; i++) s += x[i * k + c];
    s /= n;
    for (let i = 0; i < n; i++) x[i * k + c] -= s;
  }
  return x;
}

// Procrustes of configuration b onto a, both centred and scaled to unit
// sum of squares (vegan's procrustes(symmetric = TRUE)): the rmse and the
// largest residual of a site.
export function procrustes(a, b, n, k) {
  const A = centre(Float64Array.from(a), n, k);
  const B = centre(Float64Array.from(b), n, k);
  const unit = (x) => {
    let s = 0;
    for (const v of x) s += v * v;
    const f = Math.sqrt(s);
    for (let q = 0; q < x.length; q++) x[q] /= f;
  };
  unit(A);
  unit(B);
  // The rotation of B onto A from the singular values of Aᵀ B: the sum of
  // squares left is 1 − (Σσ)², the singular values being √ of the
  // eigenvalues of (AᵀB)ᵀ(AᵀB).
  const C = new Float64Array(k * k);
  for (let i = 0; i < n; i++) for (let r = 0; r < k; r++) for (let c = 0; c < k; c++) C[r * k + c] += A[i * k + r] * B[i * k + c];
  const CtC = new Float64Array(k * k);
  for (let r = 0; r < k; r++) for (let c = 0; c < k; c++) {
    let s = 0;
    for (let t = 0; t < k; t++) s += C[t * k + r] * C[t * k + c];
    CtC[r * k + c] = s;
  }
  const e = symEigen(CtC, k);
  // Rotation R = V Σ⁻¹ Vᵀ Cᵀ … built as (CᵀC)^(−½) Cᵀ, B·R lies on A.
  const inv = new Float64Array(k * k);
  let trace = 0;
  for (let t = 0; t < k; t++) {
    const sv = Math.sqrt(Math.max(e.values[t], 0));
    trace += sv;
    if (sv > 1e-300) {
      for (let r = 0; r < k; r++) for (let c = 0; c < k; c++) inv[r * k + c] += (e.vectors[r * k + t] * e.vectors[c * k + t]) / sv;
    }
  }
  // R = (CᵀC)^(−½) Cᵀ (k × k); fitted B·R·trace.
  const R = new Float64Array(k * k);
  for (let r = 0; r < k; r++) for (let c = 0; c < k; c++) {
    let s = 0;
    for (let t = 0; t < k; t++) s += inv[r * k + t] * C[c * k + t];
    R[r * k + c] = s;
  }
  let ss = 0;
  let maxResid = 0;
  for (let i = 0; i < n; i++) {
    let ri = 0;
    for (let c = 0; c < k; c++) {
      let f = 0;
      for (let t = 0; t < k; t++) f += B[i * k + t] * R[t * k + c];
      const diff = A[i * k + c] - trace * f;
      ri += diff * diff;
    }
    ss += ri;
    maxResid = Math.max(maxResid, Math.sqrt(ri));
  }
  return { rmse: Math.sqrt(ss / n), maxResid, ss };
}

// The configuration as metaMDS hands it out (vegan's postMDS): centred,
// turned to its principal axes, and scaled so that one unit is half a
// change of composition: the line of the dissimilarities under 0.8 (of a
// dissimilarity whose ceiling is 1) against the distances, when ten pairs
// or more are under it; else the largest distance over the largest
// dissimilarity. Each axis oriented with its largest score positive.
export function postMDS(x, n, k, P, { threshold = 0.8, nthreshold = 10 } = {}) {
  const z = principalAxes(x, n, k);
  const hc = halfChange(P, z, k, { threshold, nthreshold });
  for (let q = 0; q < z.length; q++) z[q] /= hc.hc;
  return { x: z, halfchange: hc.halfchange, hc: hc.hc };
}

// x centred and turned to its principal axes (the eigenvectors of xᵀx),
// each axis with its largest score positive.
function principalAxes(x, n, k) {
  const y = centre(Float64Array.from(x), n, k);
  // Principal axes: the eigenvectors of yᵀy.
  const S = new Float64Array(k * k);
  for (let i = 0; i < n; i++) for (let r = 0; r < k; r++) for (let c = 0; c < k; c++) S[r * k + c] += y[i * k + r] * y[i * k + c];
  const e = symEigen(S, k);
  const z = new Float64Array(n * k);
  for (let i = 0; i < n; i++) for (let c = 0; c < k; c++) {
    let s = 0;
    for (let t = 0; t < k; t++) s += y[i * k + t] * e.vectors[t * k + c];
    z[i * k + c] = s;
  }
  for (let c = 0; c < k; c++) {
    let best = 0;
    for (let i = 1; i < n; i++) if (Math.abs(z[i * k + c]) > Math.abs(z[best * k + c]) + 1e-12) best = i;
    if (z[best * k + c] < 0) for (let i = 0; i < n; i++) z[i * k + c] = -z[i * k + c];
  }
  return z;
}

// The half-change scale of configuration z: { hc, halfchange (whether the
// line was used) }.
function halfChange(P, z, k, { threshold, nthreshold }) {
  const W = workFor(P, k);
  distances(P, z, k, W.d);
  const d = W.d;
  let cnt = 0;
  let sx = 0;
  let sy = 0;
  for (let p = 0; p < P.m; p++) {
    if (P.D[p] < threshold) {
      cnt++;
      sx += d[p];
      sy += P.D[p];
    }
  }
  let hc;
  let halfchange = false;
  if (cnt >= nthreshold) {
    const mx = sx / cnt;
    const my = sy / cnt;
    let sxx = 0;
    let sxy = 0;
    for (let p = 0; p < P.m; p++) {
      if (P.D[p] < threshold) {
        sxx += (d[p] - mx) ** 2;
        sxy += (d[p] - mx) * (P.D[p] - my);
      }
    }
    const b1 = sxy / sxx;
    const b0 = my - b1 * mx;
    hc = (1 - b0) / 2 / b1;
    halfchange = Number.isFinite(hc) && hc > 0;
  }
  if (!halfchange) {
    let md = 0;
    let mD = 0;
    for (let p = 0; p < P.m; p++) {
      if (d[p] > md) md = d[p];
      if (P.D[p] > mD) mD = P.D[p];
    }
    hc = md / mD;
  }
  return { hc, halfchange };
}

// The Shepard diagram of a configuration: per pair (in the order of the
// dissimilarities, ties by distance) the dissimilarity, the distance and
// the monotone fit.
export function shepard(P, x, k) {
  const W = workFor(P, k);
  const S = stressOf(P, W, x, k, false);
  const diss = new Float64Array(P.m);
  const dist = new Float64Array(P.m);
  const fit = new Float64Array(P.m);
  for (let q = 0; q < P.m; q++) {
    const p = W.seq[q];
    diss[q] = P.D[p];
    dist[q] = W.d[p];
    fit[q] = W.dhat[p];
  }
  return { stress: S, diss, dist, fit };
}

// Stress 1 of a configuration as it stands (no fitting).
export function stressAt(P, x, k) {
  return stressOf(P, workFor(P, k), x, k, false);
}

// The fits of starts `from` … `to` − 1 of a run: start 0 from `first` when
// given (the principal coordinates, as metaMDS starts), the others from
// random starts of the seed. Each start depends on its number alone, so
// that a run split into parts (jobs side by side) fits the same starts.
// onStart(done, total) after each; a true answer stops the part. Gives
// [{ s, x (n × k), stress }].
export function fitStarts(P, k, { seed = 1, first = null, from = 0, to = DEFAULT_STARTS, maxit, onStart = null } = {}) {
  const out = [];
  for (let s = from; s < to; s++) {
    const start = s === 0 && first ? first : randomStart(P.n, k, seed, s);
    const fit = fitFrom(P, start, k, maxit ? { maxit } : {});
    out.push({ s, x: fit.x, stress: fit.stress });
    if (onStart?.(s - from + 1, to - from)) break;
  }
  return out;
}

// The best of the fits, taken in start order as metaMDS takes its tries: a
// fit within SAME_EPS of the best so far is compared with it by Procrustes;
// a lower one becomes the best (the count of repeats starts again), and one
// within RMSELIM and RESLIM of it counts as the same solution. { best: {
// raw, stress, start }, same, stresses }.
export function chooseBest(fits, n, k) {
  const sorted = [...fits].sort((a, b) => a.s - b.s);
  let best = null;
  let same = 0;
  for (const fit of sorted) {
    if (!best) {
      best = { raw: fit.x, stress: fit.stress, start: fit.s };
      continue;
    }
    if (best.stress - fit.stress > -SAME_EPS) {
      const pro = procrustes(best.raw, fit.x, n, k);
      if (fit.stress < best.stress) {
        best = { raw: fit.x, stress: fit.stress, start: fit.s };
        same = 0;
      }
      if (pro.rmse < RMSELIM && pro.maxResid < RESLIM) same++;
    }
  }
  return { best, same, stresses: sorted.map((f) => f.stress) };
}

// The whole run on the page: `starts` fits, the best of them, and its
// configuration as metaMDS hands it out. { best: { x (final, postMDS), raw,
// stress, start }, stresses, same, starts, k, seed, halfchange }.
export function nmds(n, dist, { k = 2, starts = DEFAULT_STARTS, seed = 1, first = null, maxit, onStart = null, pairs = null } = {}) {
  const P = pairs || pairsOf(n, dist);
  const fits = fitStarts(P, k, { seed, first, from: 0, to: starts, maxit, onStart });
  const c = chooseBest(fits, n, k);
  const post = postMDS(c.best.raw, n, k, P);
  return { best: { ...c.best, x: post.x }, stresses: c.stresses, same: c.same, starts: fits.length, k, seed, halfchange: post.halfchange, pairs: P };
}
