// Nygaard quotients: the worked cases, reading group texts, readings and
// scales, counting at a site, a 20-site table counted apart from the page
// code, and the stacked bars.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  NY_GROUPS, NY_Q, NY_SCALES, nyGroup, nyHint, nyCellTip, nygaardSite, nygaardRows, nyQuotients, nyReading, nyScale,
  nyClass, nyRange, fitoAddToRow, FITO_VARS, nyNoteParts, nyUndecided, NY_UNDECIDED, NY_CLASS_READ, nyLeftOut, nyMark, nyNeedGroups,
} from '../../workbench/indices/nygaard.js';
import { nyStackSvg, nySegments } from '../../workbench/indices/nystack.js';
import { parseSvg, find, num, fmt } from './svg-helpers.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const fx = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'nygaard-20.json'), 'utf8'));

const cellVal = (sp, site) => {
  const v = sp.counts[site.id];
  return typeof v === 'number' && v > 0 ? v : 0;
};
const SITE = { id: 's1', code: 'L1' };
// Taxa of one site from [group text, value] pairs.
const taxa = (pairs) => pairs.map(([grupo, v], i) => ({ name: `T${i + 1}`, grupo, counts: { s1: v } }));
const cntOf = (c) => ({ cian: 0, chlo: 0, desm: 0, cent: 0, penn: 0, eugl: 0, otro: 0, ...c });

test('counts 2/3/1/1/2/1: every quotient, reading and class', () => {
  const sp = taxa([
    ['Cianobacterias', 1], ['Oscillatoriales', 4], ['Chlorococcales', 1], ['Chlorococcales', 2], ['clorococales', 1],
    ['Desmidiáceas', 3], ['Diatomeas centrales', 1], ['Diatomeas pennadas', 1], ['Fragilariophyceae', 1], ['Euglenofitas', 9],
  ]);
  const r = nygaardSite(sp, SITE, cellVal);
  assert.deepEqual(r.cnt, cntOf({ cian: 2, chlo: 3, desm: 1, cent: 1, penn: 2, eugl: 1 }));
  assert.equal(r.S, 10);
  assert.deepEqual(Object.fromEntries(Object.entries(r.q).map(([k, q]) => [k, q.v])), { cian: 2, chlo: 3, diat: 0.5, eugl: 0.2, comp: 7 });
  const readings = [
    ['cian', 'Eutrófico', 'Dentro del rango eutrófico (0,1–3)'],
    ['chlo', 'Eutrófico', 'Dentro del rango eutrófico (0,2–9)'],
    ['diat', 'Eutrófico', 'Dentro del rango eutrófico (0–1,75)'],
    ['eugl', 'Superpuesto', 'El valor cae en los dos rangos: no discrimina'],
  ];
  for (const [k, name, text] of readings) assert.deepEqual(nyReading(k, r.q[k].v), { name, text }, k);
  assert.equal(nyReading('comp', 7), null);
  for (const s of NY_SCALES) assert.equal(nyClass(s, r.q.comp.v).name, 'Eutrófico', s.key);
});

test('readings: overlap first, closed bounds, above and out of range', () => {
  const cases = [
    ['diat', 0, 'Superpuesto'], ['diat', 0.3, 'Superpuesto'], ['diat', 0.31, 'Eutrófico'], ['diat', 1.75, 'Eutrófico'],
    ['diat', 1.76, 'Eutrófico', 'Por encima del rango eutrófico (0–1,75)'],
    ['eugl', 0.7, 'Superpuesto'], ['eugl', 0.71, 'Eutrófico'], ['eugl', 1.5, 'Eutrófico', 'Por encima del rango eutrófico (0–1)'],
    ['cian', 0.05, 'Oligotrófico', 'Dentro del rango oligotrófico (0–0,4)'], ['cian', 0.1, 'Superpuesto'], ['cian', 0.4, 'Superpuesto'],
    ['cian', 3, 'Eutrófico'], ['chlo', 0.1, 'Oligotrófico'], ['chlo', 9.5, 'Eutrófico', 'Por encima del rango eutrófico (0,2–9)'],
    ['cian', -1, 'Fuera de rango', 'Fuera de los rangos de referencia'],
  ];
  for (const [k, v, name, text] of cases) {
    const r = nyReading(k, v);
    assert.equal(r.name, name, `${k} ${v}`);
    if (text) assert.equal(r.text, text, `${k} ${v}`);
  }
  // Every value up to the oligotrophic top reads as overlapping, as the ranges share it.
  for (let v = 0; v <= 0.3; v += 0.01) assert.equal(nyReading('diat', v).name, 'Superpuesto', String(v));
  for (let v = 0; v <= 0.7; v += 0.01) assert.equal(nyReading('eugl', v).name, 'Superpuesto', String(v));
  assert.equal(nyReading('eugl', 0.2, '.').text, 'El valor cae en los dos rangos: no discrimina');
  assert.equal(nyReading('cian', 0.05, '.').text, 'Dentro del rango oligotrófico (0–0.4)');
  assert.equal(nyReading('cian', null), null);
  assert.equal(nyRange([0.1, 3]), '0,1–3');
});

test('the reference ranges as published, in one table', () => {
  assert.deepEqual(NY_Q.map((q) => [q.key, q.name, q.oli, q.eu]), [
    ['cian', 'Cianofíceo', [0, 0.4], [0.1, 3]],
    ['chlo', 'Clorofíceo', [0, 0.7], [0.2, 9]],
    ['diat', 'Diatomeas', [0, 0.3], [0, 1.75]],
    ['eugl', 'Euglenofíceo', [0, 0.7], [0, 1]],
    ['comp', 'Compuesto', null, null],
  ]);
});

test('composite scales: limits and the scale in force', () => {
  const [nyg, ter] = NY_SCALES;
  const cases = [
    [nyg, 0.99, 'Oligotrófico'], [nyg, 1, 'Eutrófico'], [nyg, 0, 'Oligotrófico'],
    [ter, 1.99, 'Oligotrófico'], [ter, 2, 'Mesotrófico'], [ter, 6, 'Mesotrófico'], [ter, 6.01, 'Eutrófico'],
  ];
  for (const [s, v, name] of cases) assert.equal(nyClass(s, v).name, name, `${s.key} ${v}`);
  assert.equal(nyClass(nyg, null), null);
  assert.deepEqual(NY_SCALES.map((s) => s.key), ['nygaard', 'ternaria']);
  for (const [fito, key] of [[undefined, 'nygaard'], [{}, 'nygaard'], [{ escala: 'x' }, 'nygaard'], [{ escala: 'ternaria' }, 'ternaria'], ['ternaria', 'nygaard']]) {
    assert.equal(nyScale(fito).key, key, JSON.stringify(fito));
  }
});

test('group texts', () => {
  const cases = [
    ['Cianobacterias', 'cian'], ['Cyanobacteria', 'cian'], ['Oscillatoriales', 'cian'], ['algas verde azul', 'cian'],
    ['alga verdeazul', 'cian'], ['Blue-green algae', 'cian'], ['bluegreen', 'cian'], ['Myxophyceae', 'cian'], ['Nostocales', 'cian'],
    ['Chlorococcales', 'chlo'], ['Clorococales', 'chlo'],
    ['Desmidiáceas', 'desm'], ['Desmidiaceae', 'desm'], ['Zygnematales (desmidiáceas)', 'desm'],
    ['Diatomeas centrales', 'cent'], ['diatomea céntrica', 'cent'], ['Coscinodiscophyceae', 'cent'], ['Mediophyceae', 'cent'],
    ['Diatomáceas diatomeas centrales', 'cent'], ['Centrales', 'cent'],
    ['Diatomeas pennadas', 'penn'], ['diatomea penada', 'penn'], ['Pennales', 'penn'], ['Fragilariophyceae', 'penn'],
    ['Euglenofitas', 'eugl'], ['Euglenophyceae', 'eugl'],
    ['Otro', 'otro'], ['otras', 'otro'], ['Outros', 'otro'], ['Others', 'otro'], ['Dinoflagelados', 'otro'], ['Cryptophyceae', 'otro'],
    ['Chrysophyceae', 'otro'], ['Volvocales', 'otro'], ['Raphidophyceae', 'otro'],
    ['', null], ['   ', null], [undefined, null],
    ['Diatomeas', '?'], ['Zygnematales', '?'], ['Bacillariophyceae', '?'], ['Chlorophyta', '?'], ['verde', '?'], ['Algas', '?'],
  ];
  for (const [text, key] of cases) assert.equal(nyGroup(text), key, String(text));
  for (const g of NY_GROUPS) assert.equal(nyGroup(g.label), g.key, g.label);
  // The names the English and Portuguese advice suggest are read too.
  for (const [text, key] of [
    ['Cyanobacteria', 'cian'], ['Desmids', 'desm'], ['Centric diatoms', 'cent'], ['Pennate diatoms', 'penn'], ['Euglenophytes', 'eugl'],
    ['Other', 'otro'], ['Cianobactérias', 'cian'], ['Diatomáceas cêntricas', 'cent'], ['Diatomáceas penadas', 'penn'],
    ['Euglenófitas', 'eugl'], ['Outro', 'otro'],
  ]) assert.equal(nyGroup(text), key, text);
});

test('advice for texts not recognised and cell tooltips', () => {
  const DIAT = 'Indica si es una diatomea central o pennada: cada una va en un cociente distinto';
  const GREEN = 'Indica si es Chlorococcales, Desmidiáceas u Otro';
  const OTHER = 'Grupo no reconocido: usa Cianobacterias, Chlorococcales, Desmidiáceas, Diatomeas centrales, Diatomeas pennadas, Euglenofitas u Otro';
  // A class name that decides no group: what it means, the advice, and
  // where the group can come from.
  const ONLINE = 'Deja la celda vacía y la clasificación en línea (bajo la tabla) propone el grupo por el género, o escribe el grupo a mano';
  const BACIL = 'Bacillariophyceae no decide el grupo: en el uso antiguo reúne todas las diatomeas y en el actual sólo las pennadas rafídeas';
  const CHLORO = 'Chlorophyceae no decide el grupo: es más amplia que las Chlorococcales (y en claves antiguas incluye las desmidiáceas)';
  const ZYG = 'Zygnematophyceae no decide el grupo: es más amplia que las desmidiáceas (Zygnema, Spirogyra, Mougeotia)';
  for (const [text, hint, why] of [
    ['Diatomeas', DIAT, 'Diatomeas, sin más, no decide el grupo'], ['Bacillariophyceae', DIAT, BACIL], ['Zygnematales', GREEN, ZYG],
    ['Chlorophyta', GREEN, CHLORO], ['algas verdes', GREEN, CHLORO], ['Conjugatophyceae', GREEN, ZYG], ['Algas', OTHER, null], ['xyz', OTHER, null],
  ]) {
    assert.equal(nyHint(text), hint, text);
    assert.equal(nyCellTip(text), why ? `${why} · ${hint} · ${ONLINE}` : hint, text);
  }
  // A recognised text names its group, and says how a class name was read.
  assert.equal(nyCellTip('Cyanobacteria'), 'Cyanobacteria se lee como Cianobacterias');
  assert.equal(nyCellTip('Cianobacterias'), 'Cianobacterias');
  assert.equal(nyCellTip(' desmidiaceas '), 'Desmidiáceas');
  assert.equal(nyCellTip('diatomea céntrica'), 'diatomea céntrica se lee como Diatomeas centrales');
  assert.equal(nyCellTip('Dinoflagelados'), 'Dinoflagelados se lee como Otro · No entra en ningún cociente de Nygaard');
  for (const t of ['Otro', 'otras', 'Others', 'Outros']) assert.equal(nyCellTip(t), 'No entra en ningún cociente de Nygaard', t);
  assert.equal(nyCellTip(''), '');
});

test('names of higher taxa as group texts: one group beyond doubt, or undecided and not guessed', () => {
  // [text, group key, the undecided entry when not recognised]
  const cases = [
    ['Cyanophyceae', 'cian'], ['Cyanobacteria', 'cian'], ['Cyanophyta', 'cian'], ['Euglenophyceae', 'eugl'], ['Euglenozoa', 'eugl'],
    ['Desmidiales', 'desm'], ['Desmidiaceae', 'desm'], ['Closteriaceae', 'desm'], ['Peniaceae', 'desm'], ['Gonatozygaceae', 'desm'],
    ['Coscinodiscophyceae', 'cent'], ['Mediophyceae', 'cent'], ['Aulacoseirales', 'cent'], ['Thalassiosirales', 'cent'], ['Stephanodiscales', 'cent'],
    ['Fragilariophyceae', 'penn'], ['Naviculales', 'penn'], ['Bacillariales', 'penn'], ['Eunotiales', 'penn'],
    // A pennate order whose name holds "desmid".
    ['Diadesmidiales', 'penn'],
    ['Chlorellales', 'chlo'], ['Sphaeropleales', 'chlo'], ['Chlamydomonadales', 'otro'], ['Oedogoniales', 'otro'], ['Dinophyceae', 'otro'],
    ['Cryptophyceae', 'otro'],
    ['Bacillariophyceae', '?', 'bacillario'], ['Bacillariophyta', '?', 'bacillario'], ['Diatomeas', '?', 'diatom'], ['Diatomea', '?', 'diatom'],
    ['Chlorophyceae', '?', 'chloro'], ['Chlorophyta', '?', 'chloro'], ['Clorofíceas', '?', 'chloro'],
    ['Zygnematophyceae', '?', 'zygnema'], ['Conjugatophyceae', '?', 'zygnema'], ['Zygnematales', '?', 'zygnema'],
    ['Trebouxiophyceae', '?', null], ['Algas', '?', null], ['', null, null],
  ];
  for (const [text, key, undecided = null] of cases) {
    assert.equal(nyGroup(text), key, text);
    assert.equal(nyUndecided(text)?.id ?? null, undecided, text);
  }
  // The groups an undecided name may stand for.
  assert.deepEqual(Object.fromEntries(NY_UNDECIDED.map((u) => [u.id, u.may])), {
    bacillario: ['cent', 'penn'], diatom: ['cent', 'penn'], chloro: ['chlo', 'desm', 'otro'], zygnema: ['desm', 'otro'],
  });
  // The names the guide lists as read are read as it says.
  for (const c of NY_CLASS_READ) for (const n of c.names) assert.equal(nyGroup(n), c.key, n);
});

test('a site with partly unknown terms: the taxa left out per quotient, and the rows that need a group', () => {
  // One taxon each of Cyanophyceae, Desmidiaceae, Euglenophyceae (read),
  // Chlorophyceae (Chlorococcales, desmid or other), Bacillariophyceae
  // (centric or pennate), and one without a group (anything).
  const sp = [
    { name: 'Microcystis', grupo: 'Cyanophyceae', counts: { s1: 3 } },
    { name: 'Cosmarium', grupo: 'Desmidiaceae', counts: { s1: 1 } },
    { name: 'Euglena', grupo: 'Euglenophyceae', counts: { s1: 2 } },
    { name: 'Scenedesmus', grupo: 'Chlorophyceae', counts: { s1: 5 } },
    { name: 'Nitzschia', grupo: 'Bacillariophyceae', counts: { s1: 1 } },
    { name: 'Ulothrix', counts: { s1: 1 } },
    { name: 'Synedra', grupo: 'Bacillariophyceae', counts: {} },
    { name: 'Ausente', grupo: 'xyz', counts: {} },
  ];
  const r = nygaardSite(sp, SITE, cellVal);
  assert.deepEqual(r.cnt, cntOf({ cian: 1, desm: 1, eugl: 1 }));
  assert.equal(r.S, 6);
  assert.equal(r.fuera, 3);
  // Cianofíceo 1/1 and Clorofíceo 0/1 may lack Scenedesmus and Ulothrix;
  // Diatomeas has no pennate (s/c); Euglenofíceo 1/(1 + 0) may lack
  // Scenedesmus and Ulothrix; Compuesto (1 + 0 + 0 + 1)/1 may lack all three.
  assert.deepEqual(Object.fromEntries(Object.entries(r.q).map(([k, q]) => [k, q.v])), { cian: 1, chlo: 0, diat: null, eugl: 1, comp: 2 });
  assert.deepEqual(Object.fromEntries(NY_Q.map((Q) => [Q.key, nyLeftOut(r, Q.key)])), { cian: 2, chlo: 2, diat: 0, eugl: 2, comp: 3 });
  assert.equal(nyMark(nyLeftOut(r, 'comp')), '*3');
  assert.equal(nyMark(0), '');
  // Only a Bacillariophyceae left out: the diatom quotient is partial, the
  // desmid quotients are whole.
  const diat = nygaardSite(taxa([['Desmidiáceas', 1], ['Cianobacterias', 1], ['Pennales', 1], ['Bacillariophyceae', 1]]), SITE, cellVal);
  assert.deepEqual(NY_Q.map((Q) => nyLeftOut(diat, Q.key)), [0, 0, 1, 0, 1]);
  // A site whose taxa all have a group is whole.
  const whole = nygaardSite(taxa([['Desmidiáceas', 1], ['Cianobacterias', 1]]), SITE, cellVal);
  assert.deepEqual(NY_Q.map((Q) => nyLeftOut(whole, Q.key)), [0, 0, 0, 0, 0]);

  // The rows that need a group, absent ones included: undecided names
  // first, then other texts, then empty cells.
  assert.deepEqual(nyNeedGroups(sp).map((n) => [n.text, n.undecided?.id ?? null, n.names]), [
    ['Bacillariophyceae', 'bacillario', ['Nitzschia', 'Synedra']],
    ['Chlorophyceae', 'chloro', ['Scenedesmus']],
    ['xyz', null, ['Ausente']],
    ['', null, ['Ulothrix']],
  ]);
});

test('each present taxon counts once, whatever its value', () => {
  const one = nygaardSite(taxa([['Desmidiáceas', 1], ['Cianobacterias', 1]]), SITE, cellVal);
  const many = nygaardSite(taxa([['Desmidiáceas', 1000], ['Cianobacterias', 0.5]]), SITE, cellVal);
  assert.deepEqual(many, one);
  assert.equal(one.q.cian.v, 1);
  // Absent, zero and unnamed taxa count nowhere; ungrouped and unrecognised ones count in S only.
  const sp = [
    { name: 'A', grupo: 'Desmidiáceas', counts: { s1: 0 } },
    { name: 'B', grupo: 'Desmidiáceas', counts: {} },
    { name: ' ', grupo: 'Desmidiáceas', counts: { s1: 5 } },
    { name: ' Cosmarium sp. ', counts: { s1: 2 } },
    { name: 'Navicula', grupo: 'Diatomeas', counts: { s1: 2 } },
    { name: 'Peridinium', grupo: 'Dinoflagelados', counts: { s1: 2 } },
  ];
  const r = nygaardSite(sp, SITE, cellVal);
  assert.equal(r.S, 3);
  assert.deepEqual(r.cnt, cntOf({ otro: 1 }));
  assert.deepEqual(r.sinGrupo, ['Cosmarium sp.']);
  assert.deepEqual(r.dudosos, ['Navicula']);
});

test('quotients without a denominator carry their reasons', () => {
  const cases = [
    ['no desmids', { cian: 2, chlo: 1, cent: 1, penn: 1, eugl: 1 }, { cian: 'sin desmidiáceas', chlo: 'sin desmidiáceas', comp: 'sin desmidiáceas' }],
    ['no pennate diatoms', { desm: 1, cent: 3 }, { diat: 'sin diatomeas pennadas', eugl: 'sin cianobacterias ni Chlorococcales' }],
    ['no cyanobacteria nor Chlorococcales', { desm: 2, penn: 1, eugl: 4 }, { eugl: 'sin cianobacterias ni Chlorococcales' }],
    ['nothing at all', {}, { cian: 'sin desmidiáceas', chlo: 'sin desmidiáceas', diat: 'sin diatomeas pennadas', eugl: 'sin cianobacterias ni Chlorococcales', comp: 'sin desmidiáceas' }],
  ];
  for (const [what, c, reasons] of cases) {
    const q = nyQuotients(cntOf(c));
    for (const Q of NY_Q) {
      if (reasons[Q.key]) assert.deepEqual(q[Q.key], { v: null, reason: reasons[Q.key] }, `${what}: ${Q.key}`);
      else assert.ok(Number.isFinite(q[Q.key].v), `${what}: ${Q.key} computed`);
    }
  }
  // Composite exactly 1, 2 and 6.
  assert.equal(nyClass(NY_SCALES[0], nyQuotients(cntOf({ desm: 2, cian: 1, eugl: 1 })).comp.v).name, 'Eutrófico');
  assert.equal(nyClass(NY_SCALES[1], nyQuotients(cntOf({ desm: 1, chlo: 2 })).comp.v).name, 'Mesotrófico');
  assert.equal(nyClass(NY_SCALES[1], nyQuotients(cntOf({ desm: 1, cian: 3, cent: 2, eugl: 1 })).comp.v).name, 'Mesotrófico');
  assert.equal(nyClass(NY_SCALES[1], nyQuotients(cntOf({ desm: 1, cian: 3, cent: 2, eugl: 2 })).comp.v).name, 'Eutrófico');
  assert.equal(nyClass(NY_SCALES[1], nyQuotients(cntOf({ desm: 1, cian: 3, cent: 2, otro: 5 })).comp.v).name, 'Mesotrófico');
});

test('20 sites counted apart from the page code', () => {
  assert.match(fx.source, /^tests\/fixtures\/nygaard_counts\.py/);
  assert.equal(fx.sites.length, 20);
  const rows = nygaardRows(fx.sites, fx.taxa, cellVal);
  fx.sites.forEach((site, i) => {
    const e = fx.expected[i];
    const r = rows[i];
    assert.equal(r.S, e.S, `${site.code} S`);
    assert.deepEqual(r.cnt, e.cnt, `${site.code} counts`);
    assert.deepEqual(r.sinGrupo, e.sinGrupo, `${site.code} without group`);
    assert.deepEqual(r.dudosos, e.dudosos, `${site.code} unrecognised`);
    for (const Q of NY_Q) {
      const got = r.q[Q.key];
      const want = e.q[Q.key];
      if (want.v === null) assert.deepEqual(got, want, `${site.code} ${Q.key}`);
      else assert.ok(Math.abs(got.v - want.v) <= 1e-12, `${site.code} ${Q.key}: ${got.v} vs ${want.v}`);
    }
    const row = fitoAddToRow({}, site, { species: fx.taxa, cellVal });
    assert.equal(row.NyComp, e.q.comp.v, site.code);
    assert.deepEqual(row.ny, r);
    const vec = fx.taxa.map((sp) => cellVal(sp, site));
    assert.deepEqual(fitoAddToRow({}, site, { species: fx.taxa, cellVal: null, vec }).ny, r, `${site.code} from its values`);
  });
  assert.ok(fx.expected.some((e) => e.q.comp.v === null) && fx.expected.some((e) => e.dudosos.length > 0));
  assert.deepEqual(FITO_VARS, [{ k: 'NyComp', label: 'Cociente compuesto de Nygaard', sym: 'Nyg', d: 2 }]);
});

test('stacked bars: segments add up, in order, empty ones skipped, never negative', () => {
  const sites = fx.sites.slice(0, 12);
  const rows = nygaardRows(sites, fx.taxa, cellVal);
  // A tall bar with one-taxon segments: each share is thinner than the gap.
  sites.push({ id: 'big', code: 'BIG' });
  rows.push({ cnt: cntOf({ cian: 400, desm: 1, eugl: 1 }), S: 403, sinGrupo: ['x'], dudosos: [] });
  const svg = parseSvg(nyStackSvg(520, sites, rows, fmt));
  const rects = find(svg, 'rect');
  const order = [...NY_GROUPS.map((g) => g.key), 'none'];
  let k = 0;
  sites.forEach((s, i) => {
    const r = rows[i];
    const total = Object.values(r.cnt).reduce((a, b) => a + b, 0) + r.sinGrupo.length + r.dudosos.length;
    const segs = nySegments(r);
    const mine = rects.slice(k, k + segs.length);
    k += segs.length;
    // Tooltips name the site, the group and its count; counts add up to the total.
    let sum = 0;
    mine.forEach((rect, j) => {
      const m = /^(.*) · (.*): (\d+)$/.exec(rect.children[0].text);
      assert.equal(m[1], s.code);
      sum += Number(m[3]);
      assert.ok(Number(m[3]) > 0, 'no empty segment');
      assert.ok(num(rect, 'height') >= 0, `${s.code} ${rect.attrs['data-g']}: height ${rect.attrs.height}`);
      if (j > 0) assert.ok(order.indexOf(rect.attrs['data-g']) > order.indexOf(mine[j - 1].attrs['data-g']), 'groups in order');
      if (j > 0) assert.ok(num(rect, 'y') + num(rect, 'height') <= num(mine[j - 1], 'y') + 1e-9, 'stacked upwards');
    });
    assert.equal(sum, total, `${s.code}: segments add up`);
  });
  assert.equal(k, rects.length);
  // The big bar's one-taxon segments are drawn with no height, not a negative one.
  const big = rects.filter((r) => r.children[0].text.startsWith('BIG'));
  assert.deepEqual(big.map((r) => r.attrs['data-g']), ['cian', 'desm', 'eugl', 'none']);
  assert.ok(big.slice(1).every((r) => num(r, 'height') === 0));
  // Shares in proportion: a segment's height plus its gap is its count times the scale
  // (coordinates are written to 0.1 px).
  const per = (num(big[0], 'height') + 0.8) / 400;
  for (const r of rects.filter((x) => num(x, 'height') > 0)) {
    const n = Number(/: (\d+)$/.exec(r.children[0].text)[1]);
    assert.ok(Math.abs(num(r, 'height') + 0.8 - per * n) < 0.15, r.children[0].text);
  }
  // Totals above the bars, site codes below, the base line last.
  const totals = find(svg, 'text', 't-bar').map((t) => Number(t.text));
  assert.equal(totals.at(-1), 403);
  const last = svg.children.at(-1);
  assert.equal(last.name, 'line');
  assert.equal(last.attrs.class, 'g-base');
});

test('stacked bars with nothing to stack', () => {
  const sites = [{ id: 'a', code: 'A' }, { id: 'b', code: 'B' }];
  const rows = [nygaardSite([], sites[0], cellVal), nygaardSite([], sites[1], cellVal)];
  const svg = parseSvg(nyStackSvg(300, sites, rows, fmt));
  assert.equal(find(svg, 'rect').length, 0);
  assert.equal(find(svg, 'text', 't-bar').length, 0);
  assert.deepEqual(find(svg, 'text', 't-x').map((t) => t.text), ['A', 'B']);
});

test('notes of a site', () => {
  const sp = [
    { name: 'Cosmarium', grupo: 'Desmidiáceas', counts: { s1: 1 } },
    { name: 'Navicula', grupo: 'Diatomeas', counts: { s1: 1 } },
    { name: 'Ulothrix', counts: { s1: 1 } },
    { name: 'Nitzschia', grupo: 'Bacillariophyceae', counts: { s1: 1 } },
  ];
  assert.deepEqual(nyNoteParts(nygaardSite(sp, SITE, cellVal)), {
    sinGrupo: 'Ulothrix',
    dudosos: 'Navicula, Nitzschia',
    sinCalc: 'no se calcula: diatomeas (sin diatomeas pennadas); euglenofíceo (sin cianobacterias ni Chlorococcales)',
  });
  assert.deepEqual(nyNoteParts(nygaardSite(taxa([['Desmidiáceas', 1], ['Cianobacterias', 1], ['Pennales', 1]]), SITE, cellVal)), {
    sinGrupo: '', dudosos: '', sinCalc: '',
  });
});

test('the phytoplankton modules carry none of the macroinvertebrate code', () => {
  const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'workbench');
  const seen = new Set();
  const walk = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    const src = fs.readFileSync(file, 'utf8');
    for (const m of src.matchAll(/^import[^'"]*['"](\.[^'"]+)['"]/gm)) walk(path.resolve(path.dirname(file), m[1]));
  };
  walk(path.join(root, 'indices', 'nygaard.js'));
  walk(path.join(root, 'indices', 'nystack.js'));
  const mine = [...seen].map((f) => path.relative(root, f)).filter((f) => f.startsWith('indices'));
  assert.deepEqual(mine.sort(), ['indices/common.js', 'indices/nygaard.js', 'indices/nystack.js']);
});
