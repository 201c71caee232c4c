// Seeded randomness for every permutation test and bootstrap: one generator
// (xoshiro128**, integer arithmetic only, so that a seed gives the same
// numbers on every machine and in every worker), the permutations of a run
// drawn once as a matrix, and the permutation p-value as R's vegan counts it.
// Everything here is pure.

// The seed of a run when the user has not chosen one.
export const DEFAULT_SEED = 1;
// How many permutations a test draws when the user has not said, and at most.
export const DEFAULT_PERMUTATIONS = 999;
export const MAX_PERMUTATIONS = 99999;

// SplitMix32 turns one 32-bit seed into the generator's four words, so that
// near seeds (1, 2, 3) start far apart.
function splitMix32(seed) {
  let z = seed >>> 0;
  return () => {
    z = (z + 0x9e3779b9) >>> 0;
    let t = z;
    t = Math.imul(t ^ (t >>> 16), 0x85ebca6b) >>> 0;
    t = Math.imul(t ^ (t >>> 13), 0xc2b2ae35) >>> 0;
    return (t ^ (t >>> 16)) >>> 0;
  };
}

const rotl = (x, k) => ((x << k) | (x >>> (32 - k))) >>> 0;

// A generator from a seed (any integer; taken modulo 2³²): an object with
// u32() (a 32-bit unsigned integer), next() (a double in [0, 1) with 53
// random bits) and below(n) (an integer in 0 … n − 1 without modulo bias).
export function makeRandom(seed = DEFAULT_SEED) {
  const sm = splitMix32(Math.trunc(Number(seed)) || 0);
  return randomFromState([sm(), sm(), sm(), sm()]);
}

// The generator from its four words of state (not all zero).
export function randomFromState(words) {
  const s = new Uint32Array(words);
  if ((s[0] | s[1] | s[2] | s[3]) === 0) s[0] = 1;
  function u32() {
    const result = Math.imul(rotl(Math.imul(s[1], 5) >>> 0, 7), 9) >>> 0;
    const t = (s[1] << 9) >>> 0;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return result;
  }
  const next = () => ((u32() >>> 5) * 67108864 + (u32() >>> 6)) / 9007199254740992;
  function below(n) {
    if (!(n >= 1) || n > 0x100000000) throw new RangeError('below: n out of range: ' + n);
    if (n === 1) return 0;
    // Draws from the largest multiple of n under 2³² only.
    const limit = 0x100000000 - (0x100000000 % n);
    for (;;) {
      const x = u32();
      if (x < limit) return x % n;
    }
  }
  return { u32, next, below };
}

// One random permutation of 0 … n − 1 (Fisher–Yates) into `out`.
export function shuffleInto(out, rand) {
  const n = out.length;
  for (let i = 0; i < n; i++) out[i] = i;
  for (let i = n - 1; i > 0; i--) {
    const j = rand.below(i + 1);
    const t = out[i];
    out[i] = out[j];
    out[j] = t;
  }
  return out;
}

// The permutations of a run: `count` rows of n positions each (0-based), row
// r at data[r·n … r·n + n − 1]; row r, position i holds the observation that
// takes the place of observation i. Drawn from `seed` alone, so that the same
// seed gives the same matrix; `strata` (a level index per observation, or
// null) keeps each observation within its level.
export function permutationMatrix(n, count, seed = DEFAULT_SEED, strata = null) {
  if (!Number.isInteger(n) || n < 1) throw new RangeError('permutationMatrix: n');
  if (!Number.isInteger(count) || count < 0 || count > MAX_PERMUTATIONS) throw new RangeError('permutationMatrix: count');
  const rand = makeRandom(seed);
  const data = new Int32Array(n * count);
  const groups = strataGroups(n, strata);
  const tmp = new Int32Array(n);
  for (let r = 0; r < count; r++) {
    const row = data.subarray(r * n, r * n + n);
    if (!groups) {
      shuffleInto(row, rand);
      continue;
    }
    for (const members of groups) {
      const p = shuffleInto(tmp.subarray(0, members.length), rand);
      for (let i = 0; i < members.length; i++) row[members[i]] = members[p[i]];
    }
  }
  return { n, count, seed, data, row: (r) => data.subarray(r * n, r * n + n) };
}

function strataGroups(n, strata) {
  if (!strata) return null;
  if (strata.length !== n) throw new RangeError('permutationMatrix: strata length');
  const by = new Map();
  for (let i = 0; i < n; i++) {
    const k = strata[i];
    if (!by.has(k)) by.set(k, []);
    by.get(k).push(i);
  }
  return [...by.values()];
}

// The matrix as R reads it (one permutation per line, 1-based positions,
// separated by tabs): what vegan's `permutations =` accepts once read with
// `as.matrix(read.table(...))`.
export function permutationText(m) {
  const lines = new Array(m.count);
  for (let r = 0; r < m.count; r++) {
    const row = m.row(r);
    let s = '';
    for (let i = 0; i < m.n; i++) s += (i ? '\t' : '') + (row[i] + 1);
    lines[r] = s;
  }
  return lines.join('\n');
}

// The tolerance under which a permuted statistic counts as equal to the
// observed one: R's sqrt(.Machine$double.eps), as vegan uses it.
export const PERM_EPS = Math.sqrt(2.220446049250313e-16);

// The permutation p-value of an observed statistic among the permuted ones
// (an array or typed array): (1 + #{perm ≥ obs − ε}) / (1 + count), the
// statistic being large when the effect is; `lower` counts perm ≤ obs + ε.
export function permP(observed, permuted, lower = false) {
  let k = 0;
  for (let i = 0; i < permuted.length; i++) {
    if (lower ? permuted[i] <= observed + PERM_EPS : permuted[i] >= observed - PERM_EPS) k++;
  }
  return (k + 1) / (permuted.length + 1);
}

// A count of permutations or a seed typed by the user, or null when it is
// not one: permutations 1 … MAX_PERMUTATIONS, seeds any integer 0 … 2³² − 1.
export function readCount(text) {
  const t = String(text ?? '').trim();
  if (!/^\d+$/.test(t)) return null;
  const v = Number(t);
  return v >= 1 && v <= MAX_PERMUTATIONS ? v : null;
}
export function readSeed(text) {
  const t = String(text ?? '').trim();
  if (!/^\d+$/.test(t)) return null;
  const v = Number(t);
  return v <= 0xffffffff ? v : null;
}
