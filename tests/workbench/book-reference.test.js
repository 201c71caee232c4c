// The workbook's numbers against R (vegan) and LibreOffice: the dune table
// exported and read back by openpyxl gives R's alpha indices in sheet 2 and
// its similarity matrices and cophenetic correlations in sheet 4; the
// varespec/varechem values give R's regressions, correlations and PCA
// eigenvalues in sheet 5; LibreOffice, recomputing on load, gets sheet 1's
// totals equal to the values cached in the file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { fakeApp, exportOf, openpyxlRead, openpyxlMissing } from './book-helpers.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(HERE, '../fixtures', name), 'utf8'));
const SOFFICE = '/usr/bin/soffice';
const TOL = 1e-9;

const close = (got, want, what) => assert.ok(Math.abs(got - want) <= TOL * Math.max(1, Math.abs(want)), `${what}: ${got} is not ${want}`);

// A zooplankton state of a species-by-site table (rows are sites).
function stateOf(fx) {
  const sites = fx.sites.map((code, i) => ({ id: `s${i}`, code: `S${code}`, name: '', estado: 'relevado' }));
  const species = fx.species.map((name, j) => {
    const counts = {};
    fx.table.forEach((row, i) => {
      if (row[j] > 0) counts[`s${i}`] = row[j];
    });
    return { name, counts };
  });
  return { formato: 2, unit: 'individuos', example: false, sites, species };
}

// Cells of a sheet read by openpyxl, by row (1-based) and column letter.
const grid = (sheet) => {
  const rows = new Map();
  for (const [ref, c] of Object.entries(sheet.cells)) {
    const [, col, row] = /^([A-Z]+)(\d+)$/.exec(ref);
    if (!rows.has(+row)) rows.set(+row, {});
    rows.get(+row)[col] = c.value;
  }
  return rows;
};
const letters = (i) => String.fromCharCode(65 + i);
const rowWith = (rows, text) => [...rows].find(([, r]) => r.A === text)?.[0];

let dir;
let dune;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-book-ref-'));
  dune = await exportOf(fakeApp('zooplancton', stateOf(fixture('dune-alpha.json'))));
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

test('dune: sheet 2 gives R\'s alpha indices, sheet 4 its matrices and cophenetic correlations', (t) => {
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const alpha = fixture('dune-alpha.json');
  const beta = fixture('dune-beta.json');
  assert.deepEqual(beta.table, alpha.table, 'one table for both fixtures');
  const wb = openpyxlRead(dune.bytes);
  const s2 = grid(wb.sheets[1]);
  const keys = ['S', 'N', 'H', 'Simp', 'D', 'Mg', 'J'];
  alpha.expected.sites.forEach((want, i) => {
    const row = s2.get(7 + i);
    assert.equal(row.A, `S${alpha.sites[i]}`);
    keys.forEach((k, j) => close(row[letters(2 + j)], want[k], `site ${alpha.sites[i]} ${k}`));
  });
  const pooled = s2.get(7 + alpha.sites.length);
  assert.equal(pooled.A, 'Total (γ)');
  keys.forEach((k, j) => close(pooled[letters(2 + j)], alpha.expected.pooled[k], `pooled ${k}`));

  const s4 = grid(wb.sheets[3]);
  const n = beta.sites.length;
  for (const [key, name] of [['jac', 'Jaccard'], ['mh', 'Morisita-Horn'], ['bc', 'Bray-Curtis']]) {
    const head = [...s4].find(([, r]) => typeof r.A === 'string' && r.A.startsWith(`${name} · `))[0];
    for (let i = 0; i < n; i++) {
      const row = s4.get(head + 2 + i);
      for (let j = 0; j < n; j++) {
        const col = j < 25 ? letters(1 + j) : null;
        close(row[col], beta.matrices[key][i][j], `${name} ${i},${j}`);
      }
    }
    const coph = s4.get(head + 2 + n);
    assert.equal(coph.A, 'Correlación cofenética (UPGMA)');
    close(coph.C, beta.cophenetic[key], `${name} cophenetic`);
  }
});

test('LibreOffice recomputes the data sheet\'s totals to the cached values', (t) => {
  if (!fs.existsSync(SOFFICE)) return t.skip(`${SOFFICE} is missing: libreoffice-calc-nogui (bash scripts/setup installs it)`);
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const file = path.join(dir, 'dune.xlsx');
  fs.writeFileSync(file, dune.bytes);
  const profile = path.join(dir, 'profile');
  fs.mkdirSync(path.join(profile, 'user'), { recursive: true });
  // Formulas of OOXML files recomputed on load, always.
  fs.writeFileSync(
    path.join(profile, 'user', 'registrymodifications.xcu'),
    '<?xml version="1.0" encoding="UTF-8"?>\n<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema"' +
      ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><item oor:path="/org.openoffice.Office.Calc/Formula/Load">' +
      '<prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item></oor:items>\n',
  );
  const out = path.join(dir, 'csv');
  const filter = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1';
  const r = spawnSync(SOFFICE, [`-env:UserInstallation=file://${profile}`, '--headless', '--norestore', '--convert-to', filter, file, '--outdir', out], {
    encoding: 'utf8', timeout: 180000, env: { ...process.env, HOME: profile },
  });
  assert.equal(r.status, 0, `soffice: ${r.stderr}`);
  const csv = fs.readFileSync(path.join(out, 'dune-1 Tabla de datos.csv'), 'utf8').replace(/\r\n/g, '\n').trimEnd().split('\n');
  const recomputed = csv.map((line) => line.split(','));
  const cached = grid(openpyxlRead(dune.bytes, { dataOnly: true }).sheets[0]);
  const formulas = grid(openpyxlRead(dune.bytes).sheets[0]);
  let checked = 0;
  for (const [row, cells] of formulas) {
    for (const [col, v] of Object.entries(cells)) {
      if (typeof v !== 'string' || !v.startsWith('=')) continue;
      assert.equal(col.length, 1, 'the sheet is 22 columns wide');
      const j = col.charCodeAt(0) - 65;
      assert.equal(Number(recomputed[row - 1][j]), cached.get(row)[col], `${col}${row} ${v}`);
      checked++;
    }
  }
  // 30 row totals, and richness and abundance at 20 sites.
  assert.equal(checked, 30 + 2 * 20);
});

test('varechem: sheet 5 gives R\'s regressions, correlations and PCA eigenvalues', async (t) => {
  if (openpyxlMissing()) return t.skip(openpyxlMissing());
  const fx = fixture('varechem-stats.json');
  const chem = Object.keys(fx.chemistry);
  // The community values and the chemistry enter the site rows as R gave
  // them; the chemistry is offered as environmental variables.
  const values = fakeFeature(fx, chem);
  const state = {
    formato: 2, unit: 'individuos', example: false,
    sites: fx.sites.map((code, i) => ({ id: `s${i}`, code: `V${code}`, name: '', estado: 'relevado' })),
    species: [{ name: 'Cladonia', counts: Object.fromEntries(fx.sites.map((_, i) => [`s${i}`, 1])) }],
  };
  const chosen = fx.pca.variables.map((v) => (v.table === 'chemistry' ? `chem:${v.key}` : v.key));
  globalThis.window = { sessionStorage: { getItem: () => chosen.join(','), setItem: () => {} } };
  let out;
  try {
    const ctx = fakeApp('zooplancton', state, { features: [values], boot: true });
    out = await exportOf(ctx);
  } finally {
    delete globalThis.window;
  }
  const s5 = grid(openpyxlRead(out.bytes).sheets[4]);

  // Rows 8 and 9: diversity (Shannon) on richness and on abundance.
  for (const [row, x] of [[8, 'S'], [9, 'N']]) {
    const want = fx.regressions.find((g) => g.x.key === x && g.y.key === 'H' && g.x.table === 'community');
    const got = s5.get(row);
    assert.equal(got.D, fx.sites.length);
    close(got.E, want.r, `${x} r`);
    close(got.F, want.p, `${x} p`);
    close(got.G, want.slope, `${x} slope`);
    close(got.H, want.intercept, `${x} intercept`);
    close(got.I, want.r2, `${x} R²`);
  }

  // The correlation tables: r, then p, then n, a row per chemistry variable.
  const top = rowWith(s5, 'Correlación con variables fisicoquímicas (r de Pearson)');
  const head = s5.get(top + 2);
  const colOf = { S: null, N: null, H: null, Simp: null };
  for (const [col, v] of Object.entries(head)) {
    if (v === 'Riqueza (S)') colOf.S = col;
    if (v === 'Abundancia (N)') colOf.N = col;
    if (v === 'Shannon (H′)') colOf.H = col;
    if (v === 'Simpson (1 − D)') colOf.Simp = col;
  }
  const pRow = rowWith(s5, 'p (bilateral)');
  const nRow = rowWith(s5, 'n (sitios con valor)');
  let pairs = 0;
  for (const g of fx.regressions.filter((x) => x.x.table === 'chemistry')) {
    const i = chem.indexOf(g.x.key);
    const col = colOf[g.y.key];
    close(s5.get(top + 3 + i)[col], g.r, `${g.x.key} ${g.y.key} r`);
    close(s5.get(pRow + 2 + i)[col], g.p, `${g.x.key} ${g.y.key} p`);
    assert.equal(s5.get(nRow + 2 + i)[col], fx.sites.length);
    assert.equal(s5.get(top + 3 + i).A, `${g.x.key}`);
    pairs++;
  }
  assert.equal(pairs, 20);

  // Eigenvalues and percentages of the PCA on the chosen variables, and
  // the loadings up to their sign.
  const eig = rowWith(s5, 'Varianza explicada por eje') + 2;
  fx.pca.eigenvalues.forEach((lam, j) => {
    const row = s5.get(eig + j);
    assert.equal(row.A, `CP ${j + 1}`);
    close(row.B, lam, `eigenvalue ${j + 1}`);
    close(row.C, fx.pca.percentages[j], `percentage ${j + 1}`);
  });
  const load = rowWith(s5, 'Cargas: correlación de cada variable con el eje') + 2;
  const order = ['S', 'N', 'H', 'Simp', ...chem.filter((k) => chosen.includes(`chem:${k}`))];
  order.forEach((k, i) => {
    const table = i < 4 ? 'community' : 'chemistry';
    const v = fx.pca.variables.findIndex((x) => x.key === k && x.table === table);
    const row = s5.get(load + i);
    fx.pca.loadings[v].forEach((want, j) => close(Math.abs(row[letters(1 + j)]), Math.abs(want), `loading ${k} ${j + 1}`));
  });
});

// A feature that puts the fixture's community values and chemistry into the
// site rows and offers the chemistry as environmental variables.
function fakeFeature(fx, chem) {
  return () => ({
    envVars: [chem.map((k) => ({ k: `chem:${k}`, label: k, sym: k, d: 2 }))].flat(),
    rowAdditions: [
      (row, site) => {
        const i = Number(site.id.slice(1));
        for (const k of ['S', 'N', 'H', 'Simp']) row[k] = fx.community[k][i];
        for (const k of chem) row[`chem:${k}`] = fx.chemistry[k][i];
      },
    ],
  });
}
