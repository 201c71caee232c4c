// Length–weight fits, condition factors and length classes against base R
// (tests/fixtures/fish_lw.R), and the edge cases of each: too few fish,
// equal lengths, no standard error, K at 10 cm and 10 g, millimetres and
// centimetres, class widths, panels, anomalies and sexes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import * as I from '../../workbench/fish/ind.js';
import * as LW from '../../workbench/fish/lw.js';
import { makeFormat } from '../../workbench/frame/format.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const R = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'fish-lw.json'), 'utf8'));

// |got − want| ≤ tol, relative once |want| is above 1.
function near(got, want, tol, what) {
  assert.equal(typeof got, 'number', what);
  assert.ok(Math.abs(got - want) <= tol * Math.max(1, Math.abs(want)), `${what}: ${got} vs ${want}`);
}
const relNear = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol * Math.abs(want), `${what}: ${got} vs ${want}`);

const site = (code) => ({ id: 'id-' + code, code, name: '', estado: 'relevado' });
const row = (sitio, especie, L = '', W = '', sexo = '', anom = '') => ({ sitio, especie, L, W, sexo, anom });

// The fixture's fish as typed in Spanish: weights with a decimal comma.
function fixtureRows() {
  const { sitio, especie, L, W } = R.fish;
  return sitio.map((s, i) => row(s, especie[i], String(L[i]), String(W[i]).replace('.', ',')));
}

test('fits, Kn, K per site and length classes agree with R on 200 fish of 4 species', () => {
  const sites = R.sites.map(site);
  const species = R.species.map((s) => ({ name: s.name, counts: {} }));
  const ir = I.interpretRows(fixtureRows(), { sites, species, lu: 'mm', lang: 'es' });
  assert.equal(ir.length, 200);
  const by = I.rowsBySpecies(ir);
  let fittedCount = 0;
  for (const ref of R.species) {
    const rows = by.get(I.speciesList(ir).find((s) => s.name === ref.name).key);
    assert.equal(rows.length, ref.n, ref.name);
    const fit = LW.lwFit(rows);
    if (!ref.fit) {
      assert.deepEqual(fit, { n: ref.n, reason: `sólo ${ref.n} peces con longitud y peso (hacen falta 5)` });
    } else {
      fittedCount++;
      const f = ref.fit;
      for (const k of ['b', 'loga', 'se', 'r2', 'lo', 'hi']) near(fit[k], f[k], 1e-9, `${ref.name} ${k}`);
      near(fit.a, 10 ** f.loga, 1e-9, `${ref.name} a`);
      assert.equal(fit.df, f.df);
      near(fit.t, f.t, 1e-9, `${ref.name} t`);
      relNear(fit.p, f.p, 1e-6, `${ref.name} p`);
      const want = f.p < 0.05 ? (f.b > 3 ? LW.READ_POS : LW.READ_NEG) : LW.READ_ISO;
      assert.equal(fit.reading, want, ref.name);
      // Each fish's Kn is 10 to the power of its residual.
      rows.forEach((r, i) => near(LW.leCrenKn(r.W, r.Lcm, fit), ref.Kn[i], 1e-9, `${ref.name} Kn ${i}`));
    }
    // K (and Kn) per site and over all the species' fish (X9 too).
    const cond = LW.condOf(rows, fit, sites);
    near(cond.all.K.mean, ref.K.all.mean, 1e-12, `${ref.name} K mean`);
    near(cond.all.K.sd, ref.K.all.sd, 1e-12, `${ref.name} K sd`);
    assert.equal(cond.all.K.n, ref.K.all.n);
    for (const c of cond.sites) {
      const want = ref.K.sites[c.site.code];
      const what = `${ref.name} ${c.site.code}`;
      assert.equal(c.K.n, want.n, what);
      if (want.mean === null) assert.equal(c.K.mean, null, what);
      else near(c.K.mean, want.mean, 1e-12, what);
      if (want.sd === null) assert.equal(c.K.sd, null, what);
      else near(c.K.sd, want.sd, 1e-12, what);
      if (ref.fit) {
        const kn = ref.KnSites[c.site.code];
        assert.equal(c.Kn.n, kn.n, what);
        if (kn.mean !== null) near(c.Kn.mean, kn.mean, 1e-9, `${what} Kn`);
      } else assert.equal(c.Kn, null, what);
    }
    // Classes of the automatic width and of 10 mm, over all fish and per site.
    for (const [width, cls] of [['auto', ref.classesAuto], [10, ref.classes10]]) {
      const what = `${ref.name} ${width}`;
      const p = LW.lengthPanels(rows, sites, { width });
      assert.equal(p.bins.w, cls.width, what);
      assert.equal(p.bins.start, cls.breaks[0], what);
      assert.equal(p.bins.k, cls.breaks.length - 1, what);
      const all = p.panels[p.panels.length - 1];
      assert.equal(all.site, null);
      assert.deepEqual(all.counts, cls.all, what);
      for (const code of R.sites) {
        const panel = p.panels.find((x) => x.site && x.site.code === code);
        const want = cls.sites[code];
        if (want.every((c) => c === 0)) assert.equal(panel, undefined, `${what} ${code}`);
        else assert.deepEqual(panel.counts, want, `${what} ${code}`);
      }
      assert.equal(p.top, Math.max(1, ...p.panels.flatMap((x) => x.counts)));
    }
  }
  assert.equal(fittedCount, 3);
});

test('species that are not fitted, and their reasons', () => {
  const fish = (pairs) => pairs.map(([L, W]) => ({ Lcm: L, W, site: null }));
  const CASES = [
    ['none', [], 'sin peces con longitud y peso'],
    ['one', [[5, 2]], 'sólo 1 pez con longitud y peso (hacen falta 5)'],
    ['four', [[5, 2], [6, 3], [7, 4], [8, 6]], 'sólo 4 peces con longitud y peso (hacen falta 5)'],
    ['five of equal length', [[7, 2], [7, 3], [7, 4], [7, 5], [7, 6]], 'todos los peces tienen la misma longitud'],
    // Fish without a weight or a length do not count.
    ['four complete of six', [[5, 2], [6, 3], [7, 4], [8, 6], [null, 4], [9, null]], 'sólo 4 peces con longitud y peso (hacen falta 5)'],
  ];
  for (const [what, pairs, reason] of CASES) {
    const fit = LW.lwFit(fish(pairs));
    assert.equal(fit.reason, reason, what);
    assert.equal(LW.fitted(fit), false, what);
    // K is still computed, Kn is not.
    const cond = LW.condOf(fish(pairs), fit, []);
    if (pairs.some(([L, W]) => L && W)) assert.equal(cond.all.Kn, null, what);
  }
});

test('without a standard error there is no test, and the reading follows b', () => {
  const curve = (a, b) => [5, 6, 7, 8, 9, 10].map((L) => ({ Lcm: L, W: a * L ** b, site: null }));
  // all fish of 5–6 cm written "2" g; exact curves with b = 3, 3.5, 2.5
  const CASES = [
    ['equal weights', [5, 5.2, 5.5, 5.8, 6].map((L) => ({ Lcm: L, W: 2, site: null })), 0, LW.READ_NEG],
    ['exact isometry', curve(0.01, 3), 3, LW.READ_ISO],
    ['exact, b = 3.5', curve(0.01, 3.5), 3.5, LW.READ_POS],
    ['exact, b = 2.5', curve(0.02, 2.5), 2.5, LW.READ_NEG],
  ];
  for (const [what, rows, b, reading] of CASES) {
    const fit = LW.lwFit(rows);
    near(fit.b, b, 1e-12, what);
    assert.equal(fit.se, 0, what);
    assert.equal(fit.t, null, what);
    assert.equal(fit.p, null, what);
    assert.equal(fit.reading, reading, what);
    assert.equal(fit.lo, fit.b, what);
    assert.equal(fit.hi, fit.b, what);
  }
  assert.equal(LW.lwFit(CASES[0][1]).r2, null);
  near(LW.lwFit(curve(0.01, 3)).r2, 1, 1e-12, 'r²');
});

test('K at 10 cm and 10 g is 1; lengths in mm enter the fit and K divided by 10 and stay in mm in the classes', () => {
  near(LW.fultonK(10, 10), 1, 1e-15, 'K');
  assert.equal(makeFormat('es').fmt(LW.fultonK(10, 10), 2), '1,00');
  const typed = [['100', '10'], ['120', '17,5'], ['150', '33'], ['170', '49'], ['200', '80'], ['230', '118']];
  const mm = I.interpretRows(typed.map(([L, W]) => row('', 'A', L, W)), { sites: [], species: [], lu: 'mm' });
  const cm = I.interpretRows(typed.map(([L, W]) => row('', 'A', String(Number(L) / 10).replace('.', ','), W)), { sites: [], species: [], lu: 'cm' });
  const a = LW.lwFit(mm);
  const b = LW.lwFit(cm);
  for (const k of ['a', 'b', 'se', 'r2', 'p', 'lmin', 'lmax']) near(a[k], b[k], 1e-12, k);
  assert.equal(a.lmin, 10);
  near(LW.condOf(mm, a, []).all.K.mean, LW.condOf(cm, b, []).all.K.mean, 1e-12, 'K');
  assert.equal(LW.condOf(mm, a, []).all.K.n, 6);
  // The classes and the share below maturity stay in the entered unit.
  const p = LW.lengthPanels(mm, [], { width: 50, maturity: 150 });
  assert.deepEqual([p.bins.w, p.bins.start, p.bins.k], [50, 100, 3]);
  assert.deepEqual(p.panels[0].counts, [2, 2, 2]);
  near(p.panels[0].below, (100 * 2) / 6, 1e-12, 'below');
});

test('class widths: the rule by hand', () => {
  // lengths, width, [w, start, k], counts
  const CASES = [
    // n = 2: k = max(4, ⌈1 + 3.322·0.301⌉) = 4, raw 35 ÷ 4 = 8.75 → 10.
    [[12, 47], 'auto', [10, 10, 4], [1, 0, 0, 1]],
    // n = 3: Sturges ⌈1 + 3.322·0.477⌉ = ⌈2.585⌉ = 3, lifted to the floor of
    // 4 classes: raw 44 ÷ 4 = 11 → 20 (3 classes would give 14.7 → 20 too,
    // 5 would give 8.8 → 10); start ⌊10/20⌋·20 = 0, end ⌊54/20⌋·20 + 20 =
    // 60: 3 classes, one length in each.
    [[10, 30, 54], 'auto', [20, 0, 3], [1, 1, 1]],
    // All equal: raw width 0 → 1; one class [50, 51).
    [[50, 50, 50], 'auto', [1, 50, 1], [3]],
    // n = 100: ⌈1 + 3.322·2⌉ = 8 classes, raw 99 ÷ 8 = 12.4 → 20.
    [Array.from({ length: 100 }, (_, i) => i + 1), 'auto', [20, 0, 6], [19, 20, 20, 20, 20, 1]],
    // Beyond the ladder: 1000.
    [[0, 4000, 9000], 'auto', [1000, 0, 10], [1, 0, 0, 0, 1, 0, 0, 0, 0, 1]],
    // A chosen width; a length on an edge opens the upper class.
    [[20, 25, 29.9, 30], 5, [5, 20, 3], [1, 2, 1]],
  ];
  for (const [lengths, width, [w, start, k], counts] of CASES) {
    const bins = LW.histBins(lengths, width);
    assert.deepEqual([bins.w, bins.start, bins.k], [w, start, k], JSON.stringify(lengths.slice(0, 4)));
    assert.deepEqual(LW.classCounts(bins, lengths), counts, JSON.stringify(lengths.slice(0, 4)));
  }
  assert.equal(LW.histBins([], 'auto'), null);
});

test('panels: effort sites with lengths in table order, then every length; one vertical scale', () => {
  const sites = [site('P1'), site('P2'), site('P3'), { ...site(''), name: '' }];
  const rows = [
    { site: sites[1], L: 40 }, { site: sites[1], L: 44 }, { site: sites[0], L: 61 }, { site: null, L: 47 }, { site: sites[2], L: null },
  ].map((r) => ({ ...r, Lcm: r.L && r.L / 10, W: null }));
  const p = LW.lengthPanels(rows, sites, { width: 10, maturity: 45 });
  assert.deepEqual(p.panels.map((x) => (x.site ? x.site.code : 'Todos')), ['P1', 'P2', 'Todos']);
  assert.deepEqual(p.panels.map((x) => x.counts), [[0, 0, 1], [2, 0, 0], [3, 0, 1]]);
  assert.deepEqual(p.panels.map((x) => x.below), [0, 100, 50]);
  assert.equal(p.top, 3);
  assert.deepEqual(LW.classEdges(p.bins, 2), [60, 70]);
});

test('anomalies per site and sexes per species', () => {
  const sites = [site('P1'), site('P2'), site('P3')];
  const r = (s, key, sex, anom) => ({ site: s, key, name: key.toUpperCase(), sex, anom });
  const irows = [
    r(sites[0], 'a', 'M', true), r(sites[0], 'a', 'M', false), r(sites[0], 'a', 'H', false), r(sites[0], 'b', '', false),
    r(sites[1], 'b', 'M', true), r(null, 'c', '?', true), r(sites[0], 'c', 'J', false), r(null, 'd', '', false),
  ];
  const t = LW.anomalyTable(irows, sites);
  assert.deepEqual(t.map((e) => [e.site ? e.site.code : 'Todos', e.n, e.anom, e.pct]), [
    ['P1', 5, 1, 20], ['P2', 1, 1, 100], ['P3', 0, 0, null], ['Todos', 6, 2, (100 * 2) / 6],
  ]);
  assert.equal(LW.anomalyTable([], sites), null);
  const list = I.speciesList(irows);
  const sex = LW.sexTable(list, I.rowsBySpecies(irows));
  assert.deepEqual(sex.map((e) => [e.name, e.M, e.H, e.J, e.none]), [['A', 2, 1, 0, 0], ['B', 1, 0, 0, 1], ['C', 0, 0, 1, 1]]);
  const fmt = makeFormat('es').fmt;
  assert.deepEqual(sex.map((e) => LW.ratioText(e, fmt)), ['2,00 : 1', 'sólo machos', '—']);
});

test('texts of the tab: ticks with the decimals they need, a, p, captions, classes', () => {
  const es = makeFormat('es').fmt;
  // A weight axis from 0.03 to 250 g: 0.05 must not read "0,1".
  const ticks = LW.logTicks(0.03, 250);
  assert.deepEqual(ticks, [0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200]);
  assert.deepEqual(ticks.map((v) => es(v, LW.tickDecimals(v))), ['0,05', '0,1', '0,2', '0,5', '1', '2', '5', '10', '20', '50', '100', '200']);
  assert.deepEqual([0.001, 0.002, 0.005].map((v) => es(v, LW.tickDecimals(v))), ['0,001', '0,002', '0,005']);
  assert.deepEqual(LW.logTicks(3, 4), []);
  // a with 3 significant digits, at most 6 decimals.
  for (const [a, text] of [[0.012345, '0,0123'], [1.2345, '1,23'], [0.00000123, '0,000001'], [123.4, '123']]) {
    assert.equal(es(a, LW.aDecimals(a)), text, String(a));
  }
  assert.equal(LW.pText(0.0004, es), '< 0,001');
  assert.equal(LW.pText(0.0456, es), '0,046');
  assert.equal(LW.pText(null, es), '—');
  const sites = [{ ...site('P1'), name: 'Puente' }, site('P2')];
  const p = LW.lengthPanels([{ site: sites[0], L: 42 }, { site: sites[0], L: 58 }, { site: sites[1], L: 61 }], sites, { width: 10, maturity: 50 });
  assert.deepEqual(p.panels.map((x) => LW.panelCaption(x, es)), [
    'P1 · Puente · n = 2 · 50 % bajo la talla de madurez', 'P2 · n = 1 · 0 % bajo la talla de madurez', 'Todos los sitios · n = 3 · 33 % bajo la talla de madurez',
  ]);
  assert.equal(LW.classLabel(p.bins, 1, es), '50–60');
  assert.equal(LW.panelSummary(p.panels[0], es), '2 · 50,0 ± 11,3 · 42–58');
});

test('the copied fit and condition tables', () => {
  const sites = [site('P1'), site('P2')];
  const fish = [[5, 1.3], [6, 2.2], [7, 3.4], [8, 5.3], [9, 7.4]].map(([L, W], i) => ({ Lcm: L, W, site: sites[i % 2] }));
  const fit = LW.lwFit(fish);
  const list = [{ key: 'a', name: 'Astyanax' }, { key: 'b', name: 'Bryconamericus' }];
  const fits = new Map([['a', fit], ['b', LW.lwFit(fish.slice(0, 4))]]);
  const lines = LW.fitCopy(list, fits, '.').split('\n').map((l) => l.split('\t'));
  assert.equal(lines[0].length, 13);
  // The copy's header and order, which differ from the workbook's: no full
  // stops after the limits, the reading before the lengths.
  assert.deepEqual(lines[0], ['Especie', 'n', 'a', 'b', 'IC95 inf', 'IC95 sup', 'EE de b', 'r²', 't (b = 3)', 'p', 'Lectura', 'L mín (cm)', 'L máx (cm)']);
  assert.equal(lines[1][10], fit.reading);
  assert.equal(lines[1][0], 'Astyanax');
  assert.equal(lines[1][1], '5');
  assert.equal(Number(lines[1][3]), Number(fit.b.toFixed(4)));
  assert.equal(lines[1][11], '5');
  assert.equal(lines[1][12], '9');
  assert.deepEqual(lines[2], ['Bryconamericus', '4', 'no se ajusta: sólo 4 peces con longitud y peso (hacen falta 5)']);
  const cond = LW.condTable(list.slice(0, 1), new Map([['a', fish]]), fits, sites);
  const c = LW.condCopy(cond, sites, ',').split('\n').map((l) => l.split('\t'));
  assert.deepEqual(c[0], ['Especie', 'Índice', 'P1 media', 'P1 desvío', 'P1 n', 'P2 media', 'P2 desvío', 'P2 n', 'Todos media', 'Todos desvío', 'Todos n']);
  assert.deepEqual(c.map((l) => l[1]), ['Índice', 'K de Fulton', 'Kn de Le Cren']);
  // K at P1: fish 1, 3, 5.
  const k = [[5, 1.3], [7, 3.4], [9, 7.4]].map(([L, W]) => LW.fultonK(W, L));
  const mean = k.reduce((s, x) => s + x, 0) / 3;
  assert.equal(c[1][2], mean.toFixed(3).replace(/0+$/, '').replace('.', ','));
  assert.equal(c[1][4], '3');
  assert.equal(c[1][10], '5');
});
