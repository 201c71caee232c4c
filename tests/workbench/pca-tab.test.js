// The correlation and PCA tab's choices and texts: the variable lists, the
// PCA choice kept and restored, the note over the PCA, the texts under the
// charts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { CONFIGS, unitOf, derive } from '../../workbench/frame/config.js';
import { makeTranslator } from '../../workbench/frame/i18n.js';
import { makeFormat } from '../../workbench/frame/format.js';
import { pcaCompute } from '../../workbench/stats/stats.js';
import * as P from '../../workbench/analyses/pca.js';

const es = makeFormat('es');
const en = makeFormat('en');
const row = (code, v) => ({ s: { code, name: '' }, ...v });
const ph = { k: 'fq:ph', label: 'pH', sym: 'pH', d: 2 };
const cond = { k: 'fq:cond', label: 'Conductividad (µS/cm)', sym: 'Conductividad', d: 2 };

test('variable lists: environmental variables offered with values at three sites or more', () => {
  const rows = [
    row('A', { 'fq:ph': 7, 'fq:cond': 100 }),
    row('B', { 'fq:ph': 7.5, 'fq:cond': null }),
    row('C', { 'fq:ph': 8, 'fq:cond': NaN }),
    row('D', { 'fq:cond': 300 }),
  ];
  const abi = { k: 'ABI', label: 'ABI', sym: 'ABI', d: 0 };
  const L = P.varLists({ unit: unitOf(CONFIGS.macro, {}), siteField: CONFIGS.macro.siteField, idx: [abi], env: [ph, cond], rows });
  assert.deepEqual(L.env.map((v) => v.k), ['fq:ph'], 'conductivity has two values only');
  assert.deepEqual(L.pca.list.map((v) => v.k), ['S', 'N', 'J', 'H', 'Simp', 'C', 'ABI', 'fq:ph']);
  assert.deepEqual(L.all.map((v) => v.k), ['S', 'N', 'J', 'H', 'Simp', 'C', 'ABI', 'fq:ph', 'fq:cond'], 'a stored choice may name any');
  assert.equal(L.env[0].env, true);
  assert.deepEqual(L.community.map((v) => v.k), ['S', 'N', 'H', 'Simp', 'J', 'Mg', 'ABI']);
});

test('the PCA choice: restored, kept to what is offered, changed by the chips', () => {
  const known = ['S', 'N', 'J', 'H', 'fq:ph'];
  // [stored text, restored]
  for (const [text, want] of [
    ['S,N,fq:ph', ['S', 'N', 'fq:ph']],
    ['H,zz,S', ['H', 'S']],
    ['S,zz', null],
    ['', null],
    [null, null],
  ]) assert.deepEqual(P.readChoice(text, known), want, String(text));
  assert.deepEqual(P.keepOffered(['fq:ph', 'S', 'H'], [{ k: 'S' }, { k: 'H' }]), ['S', 'H']);
  const list = [{ k: 'S' }, { k: 'N' }, { k: 'J' }, { k: 'H' }];
  assert.deepEqual(P.choiceAfter(['H', 'S'], list), ['S', 'H'], 'in list order');
  assert.equal(P.choiceAfter(['H'], list), null, 'two at least');
});

test('the note over the PCA: sites left out and why, variables that do not vary, pairs highly correlated', () => {
  const rows = [
    row('P1', { S: 1, N: 4, J: null, H: 0, 'fq:ph': 7 }),
    row('P2', { S: 2, N: 6, J: 0.9, H: 0.6, 'fq:ph': 7 }),
    row('P3', { S: 3, N: 5, J: 0.8, H: 0.9, 'fq:ph': 7 }),
    row('P4', { S: 5, N: 9, J: 0.7, H: 1.2, 'fq:ph': 7 }),
    row('P5', { S: 4, N: 8, J: 0.95, H: 1.3, 'fq:ph': null }),
  ];
  const S = { k: 'S', label: 'Riqueza', sym: 'S', d: 0 };
  const N = { k: 'N', label: 'Abundancia', sym: 'N', d: 0 };
  const J = { k: 'J', label: 'Equitatividad de Pielou', sym: 'J′', d: 3 };
  const H = { k: 'H', label: 'Shannon', sym: 'H′', d: 3 };
  const C = { k: 'C', label: 'Altitud', sym: 'Alt (m)', d: 0 };
  const env = { ...ph, env: true };
  const opts = { taxSolo: 'un solo taxón', fmt: es.fmt };
  // [chosen variables, rows, note]
  const cases = [
    [[S, N, J], rows, 'Quedan fuera P1: les falta algún valor en las variables elegidas, o tienen un solo taxón y Pielou no se puede calcular.'],
    [[S, N, env], rows.slice(0, 4).concat(rows[4]),
      'Quedan fuera P5: les falta algún valor en las variables elegidas (por ejemplo, un fisicoquímico vacío o bajo el límite de detección), o tienen un solo taxón y Pielou no se puede calcular. pH no cambia entre sitios y no entra. ' +
      // S and N over P1–P4: r = 10 / √(8.75 · 14) = 0.9035.
      'Riqueza y Abundancia están muy correlacionadas (r = 0,90): el primer eje queda dominado por ellas.'],
    [[S, N, C, env], rows.map((r, i) => ({ ...r, C: [null, 3300, 3100, 3200, 3000][i] })),
      'Quedan fuera P1, P5: les falta algún valor en las variables elegidas (por ejemplo, la altitud), o tienen un solo taxón y Pielou no se puede calcular. pH no cambia entre sitios y no entra.'],
    // r = 3.1 / √(10 · 1.1) = 0.9347.
    [[S, H], rows, 'Riqueza y Shannon están muy correlacionadas (r = 0,93): el primer eje queda dominado por ellas.'],
    [[N, J], rows.slice(1), ''],
  ];
  for (const [chosen, rs, want] of cases) {
    const res = pcaCompute(rs, chosen);
    assert.equal(res.error, undefined, want);
    assert.equal(P.pcaNote(res, chosen, opts), want);
  }
  const res = pcaCompute(rows, [S, H]);
  assert.equal(P.pcaNote(res, [S, H], { taxSolo: 'un solo taxón', fmt: en.fmt }), 'Riqueza y Shannon están muy correlacionadas (r = 0.93): el primer eje queda dominado por ellas.');
  // Two components of two variables: 100 % together.
  assert.equal(P.pcaSubtitle(res, es.fmt), '5 sitios · 2 variables estandarizadas · CP 1 y CP 2 explican 100,0 % de la varianza');
});

test('texts under the charts, with and without a fitted line', () => {
  const reg = { ok: true, n: 10, rCrit: 0.6319 };
  assert.equal(
    P.scatterFoot(reg, es.fmt),
    'La r de Pearson mide cuánto se alinean los sitios sobre la recta: cerca de 1 o −1, mucho; cerca de 0, nada. Con 10 sitios, |r| tiene que superar 0,63 para que p < 0,05: con pocos sitios, tómalo como orientativo. La pendiente dice cuánto cambia la diversidad por cada unidad más en el eje x.',
  );
  assert.equal(P.scatterFoot(null, es.fmt), 'La r de Pearson mide cuánto se alinean los sitios sobre la recta: cerca de 1 o −1, mucho; cerca de 0, nada. La pendiente dice cuánto cambia la diversidad por cada unidad más en el eje x.');
  assert.match(P.pairFoot(reg, en.fmt), /^Con 10 sitios, \|r\| tiene que superar 0\.63 para que p < 0\.05\. Muchas correlaciones/);
  assert.match(P.pairFoot({ ok: false }, es.fmt), /^Muchas correlaciones a la vez/);
  assert.equal(P.fqcIntro(12), 'r de Pearson entre cada variable fisicoquímica y la comunidad (12 sitios). En negrita y con *, p < 0,05. Haz clic en una celda para ver su gráfico.');
  assert.equal(P.bareLabel('Densidad total (N)'), 'Densidad total');
  assert.deepEqual(P.corrLook(-0.9), { bg: 'rgba(42, 120, 214, 0.54)', white: true });
  assert.deepEqual(P.corrLook(0.5), { bg: 'rgba(176, 56, 29, 0.3)', white: false });
});

test('the PCA note names a single taxon with the article of the configuration\'s word', () => {
  // [group, words]
  for (const [id, want] of [
    ['macro', 'un solo taxón'], ['fitoplancton', 'un solo taxón'], ['fitobentos', 'un solo taxón'],
    ['zooplancton', 'un solo taxón'], ['peces', 'una sola especie'],
  ]) {
    const D = derive(CONFIGS[id]);
    assert.equal(D.TAX_SOLO, want, id);
    const rows = [row('P1', { S: 1, N: 3, J: null }), row('P2', { S: 2, N: 5, J: 0.5 }), row('P3', { S: 4, N: 9, J: 0.8 }), row('P4', { S: 3, N: 4, J: 0.7 })];
    const S = { k: 'S', label: 'Riqueza', sym: 'S', d: 0 };
    const J = { k: 'J', label: 'Equitatividad de Pielou', sym: 'J′', d: 3 };
    const res = pcaCompute(rows, [S, J]);
    assert.match(P.pcaNote(res, [S, J], { taxSolo: D.TAX_SOLO, fmt: es.fmt }), new RegExp(`, o tienen ${want} y Pielou`), id);
  }
});

test('the PCA note in pieces reads the same and translates whole, labels that begin like a dictionary text included', () => {
  const dict = (lang) => JSON.parse(fs.readFileSync(new URL(`../../workbench/frame/i18n/${lang}.json`, import.meta.url), 'utf8'));
  const tds = { k: 'fq:tds', label: 'TDS (mg/L)', sym: 'TDS', d: 2 };
  const temp = { k: 'fq:temp', label: 'Temperatura (°C)', sym: 'Temperatura', d: 2 };
  const H = { k: 'H', label: 'Shannon', sym: 'H′', d: 3 };
  const Simp = { k: 'Simp', label: 'Simpson', sym: '1 − D', d: 3 };
  const envs = [cond, tds, ph, temp].map((v) => ({ ...v, env: true }));
  // cond and tds go together, H and Simpson too; pH and the temperature do
  // not change; P5 lacks the conductivity.
  const rows = [[100, 64, 1.1, 0.5], [200, 130, 1.5, 0.62], [300, 190, 1.9, 0.75], [400, 260, 2.0, 0.8], [null, 300, 2.2, 0.86]].map((v, i) =>
    row(`P${i + 1}`, { 'fq:cond': v[0], 'fq:tds': v[1], H: v[2], Simp: v[3], 'fq:ph': 7, 'fq:temp': 15 }));
  const chosen = [H, Simp, ...envs];
  const res = pcaCompute(rows, chosen);
  assert.equal(res.high.length >= 2, true, 'two pairs at least');
  const opts = { taxSolo: 'un solo taxón', fmt: es.fmt };
  const parts = P.pcaNoteParts(res, chosen, opts);
  assert.equal(parts.join(''), P.pcaNote(res, chosen, opts));
  assert.match(parts.join(''), /^Quedan fuera P5: .* pH, Temperatura \(°C\) no cambia entre sitios y no entra\. Shannon y Simpson están muy correlacionadas \(r = [01],\d\d\); .*Conductividad \(µS\/cm\) y TDS \(mg\/L\) están muy correlacionadas \(r = 1,00\): el primer eje queda dominado por ellas\.$/);
  const SPANISH = /\b(y|están|muy|cambia|entre sitios|primer eje|Quedan)\b/u;
  for (const lang of ['en', 'pt']) {
    const T = makeTranslator(lang, dict(lang));
    const out = parts.map((t) => T.tr(t)).join('');
    assert.doesNotMatch(out.replace(/P5/g, ''), SPANISH, `${lang}: ${out}`);
    assert.deepEqual([...T.miss], [], lang);
  }
});
