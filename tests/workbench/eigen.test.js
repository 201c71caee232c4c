// The symmetric eigen decomposition (reconstruction, orthogonality, known
// spectra) and principal coordinates against R's cmdscale on vegan's dune.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { symEigen, pcoa } from '../../workbench/stats/eigen.js';
import { makeRandom } from '../../workbench/stats/random.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');

const close = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);

test('known spectra: diagonal, 2 × 2, repeated values, 1 × 1', () => {
  const cases = [
    { a: [[3, 0, 0], [0, 1, 0], [0, 0, 2]], values: [3, 2, 1] },
    { a: [[2, 1], [1, 2]], values: [3, 1] },
    { a: [[1, 1, 1], [1, 1, 1], [1, 1, 1]], values: [3, 0, 0] },
    { a: [[-4]], values: [-4] },
  ];
  for (const c of cases) {
    const { values } = symEigen(c.a);
    c.values.forEach((v, i) => close(values[i], v, 1e-12, JSON.stringify(c.a)));
  }
});

test('a random symmetric matrix is rebuilt from its eigenvectors, which are orthonormal', () => {
  for (const n of [2, 7, 40]) {
    const r = makeRandom(n);
    const a = Array.from({ length: n }, () => new Array(n).fill(0));
    for (let i = 0; i < n; i++) for (let j = i; j < n; j++) a[i][j] = a[j][i] = r.next() * 2 - 1;
    const { values, vectors } = symEigen(a);
    for (let j = 1; j < n; j++) assert.ok(values[j] <= values[j - 1]);
    for (let i = 0; i < n; i++) {
      for (let j = 0; j < n; j++) {
        let s = 0;
        let dot = 0;
        for (let k = 0; k < n; k++) {
          s += vectors[i * n + k] * values[k] * vectors[j * n + k];
          dot += vectors[k * n + i] * vectors[k * n + j];
        }
        close(s, a[i][j], 1e-12, `A[${i}][${j}] (n ${n})`);
        close(dot, i === j ? 1 : 0, 1e-12, `VᵀV[${i}][${j}] (n ${n})`);
      }
    }
  }
});

test('principal coordinates equal cmdscale on dune for the three dissimilarities', () => {
  const fx = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'dune-pcoa.json'), 'utf8'));
  const n = fx.n;
  for (const name of ['jaccard', 'horn', 'bray']) {
    const ref = fx[name];
    const got = pcoa(n, (i, j) => ref.d[j * n + i]);
    ref.eig.forEach((v, k) => close(got.values[k], v, 1e-9, `${name} eigenvalue ${k + 1}`));
    const real = got.axes.filter((a) => a.positive);
    assert.equal(real.length, ref.scores.length, name + ' axes');
    ref.scores.forEach((col, k) => {
      const sign = Math.sign(col[0]) === Math.sign(real[k].scores[0]) ? 1 : -1;
      col.forEach((v, i) => close(sign * real[k].scores[i], v, 1e-9, `${name} axis ${k + 1} site ${i + 1}`));
    });
    if (name === 'bray') assert.ok(got.axes.some((a) => !a.positive), 'Bray–Curtis is not Euclidean: negative axes reported');
  }
});
