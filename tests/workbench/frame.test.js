// The frame's pure parts: configurations, state shape and conversions,
// views and site inclusion, number formats, saving, the start tab.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { CONFIGS, derive, unitOf, unitName, NLAB, NSHORT } from '../../workbench/frame/config.js';
import {
  validState, example, convertLegacy, makeIdGen, readableState, countOf, readStoredState, noticeText, loadedStatus,
} from '../../workbench/frame/state.js';
import { makeViews, normalizeEstados, siteLabel, esc } from '../../workbench/frame/views.js';
import { chooseLang, makeFormat, copyNum } from '../../workbench/frame/format.js';
import { makeSaver, SAVE_FAILED } from '../../workbench/frame/save.js';
import { startTab, nextTab } from '../../workbench/frame/page.js';
import { makeRegistry, combine, SLOTS } from '../../workbench/frame/registry.js';
import { withLangRule } from '../../workbench/build.mjs';
import { legacyIbdToMove } from '../../workbench/indices/references.js';
import fs from 'node:fs';
import vm from 'node:vm';

test('derived switches of the five configurations', () => {
  const d = Object.fromEntries(Object.entries(CONFIGS).map(([id, G]) => [id, derive(G)]));
  assert.deepEqual(
    Object.fromEntries(Object.entries(d).map(([id, x]) => [id, [x.MULTI, x.NO_CONJ, x.initialView, x.FITO, x.BIOTIC, x.TAXON, x.HAS_FQ, x.ICTIO]])),
    {
      macro: [false, false, '_', false, true, false, true, false],
      fitoplancton: [true, true, 'fitoplancton', true, false, true, true, false],
      fitobentos: [true, true, 'fitobentos', false, false, false, true, false],
      zooplancton: [false, false, '_', false, false, false, true, false],
      peces: [false, false, '_', false, false, false, true, true],
    },
  );
  // One subgroup without noConjunto is no subgroup at all.
  const single = { ...CONFIGS.fitobentos, noConjunto: false };
  assert.equal(derive(single).MULTI, false);
  assert.equal(derive(single).SUBS[0].id, '_');
  assert.equal(d.macro.FAM_REINO, 'Animalia');
  assert.equal(d.macro.FAMAUTO, false, 'no family proposals without the family dictionary');
  assert.equal(derive(CONFIGS.macro, { hasFamDic: true }).FAMAUTO, true);
  assert.deepEqual(d.peces.SAMPLING.slice(0, 2), ['Red de espera', 'Red de arrastre']);
  assert.deepEqual(derive({ ...CONFIGS.zooplancton, alphaIndices: undefined }).ALPHA, ['S', 'N', 'H', 'Simp', 'D', 'Mg', 'Mn', 'J']);
  assert.deepEqual([d.peces.TAX, d.peces.TAX_ONE, d.peces.TAX_PL], ['Especie', 'especie', 'especies']);
  assert.deepEqual(CONFIGS.macro.fq.map((v) => v.units.join('|')), ['', '°C', 'µS/cm|mS/cm', 'mg/L|%', 'mg/L|ppm|g/L']);
  assert.deepEqual(CONFIGS.zooplancton.fq.map((v) => v.units.join('|')), ['', '°C', 'µS/cm|mS/cm', 'mg/L|% sat.', 'mg/L|g/L']);
});

test('units: the stored one, the first as fallback, names without brackets', () => {
  const G = CONFIGS.fitoplancton;
  assert.equal(unitOf(G, { unit: 'cel_l' }).id, 'cel_l');
  assert.equal(unitOf(G, { unit: 'ind_m3' }).id, 'conteo', 'a unit of another group falls back to the first');
  assert.equal(unitOf(G, {}).id, 'conteo');
  assert.equal(NLAB(G, { unit: 'cel_ml' }), 'Densidad total (N)');
  assert.equal(NLAB(G, { unit: 'conteo' }), 'Abundancia (N)');
  assert.equal(NSHORT(CONFIGS.peces, { unit: 'biomasa' }), 'Biomasa');
  const cases = [
    ['Densidad (cél/mL)', 'densidad'],
    ['Conteo (células, individuos o valvas)', 'conteo'],
    ['CPUE (individuos por unidad de esfuerzo)', 'cpue'],
    ['Individuos', 'individuos'],
    ['Biomasa (g)', 'biomasa'],
    ['Peso (g) seco (total)', 'peso'],
  ];
  for (const [label, want] of cases) assert.equal(unitName({ label }), want, label);
});

test('validState and the fresh state', () => {
  for (const [s, want] of [[null, false], [{}, false], [{ sites: [] }, false], [{ sites: {}, species: [] }, false], [{ sites: [], species: [] }, true], ['x', false]])
    assert.equal(validState(s), want, JSON.stringify(s));
  assert.deepEqual(example(CONFIGS.peces), { sites: [], species: [], unit: 'individuos', unidad: 'Red de espera', example: false, formato: 2 });
  assert.deepEqual(example(CONFIGS.fitoplancton), { sites: [], species: [], unit: 'conteo', example: false, formato: 2 });
});

test('identifiers: s, time in base 36, counter from 100', () => {
  const id = makeIdGen(() => 1700000000000);
  const t = (1700000000000).toString(36);
  assert.deepEqual([id(), id(), id()], ['s' + t + '100', 's' + t + '101', 's' + t + '102']);
});

test('conversions of earlier editions', () => {
  const G = CONFIGS.zooplancton;
  // No formato and data: the table is discarded, the measure kept.
  const old = { sites: [{ id: 'a', code: 'A' }], species: [{ name: 'x', counts: { a: 1 } }], unit: 'ind_l', fq: { a: {} } };
  const c1 = convertLegacy(structuredClone(old), G);
  assert.equal(c1.kind, 'discarded');
  assert.deepEqual(c1.state, { sites: [], species: [], unit: 'ind_l', example: false, formato: 2 });
  assert.match(c1.text, /^La tabla guardada por la versión anterior tenía datos de ejemplo mezclados y se descartó/);
  assert.equal(c1.status, 'Tabla anterior descartada');
  // An empty state without formato is left alone.
  assert.equal(convertLegacy({ sites: [], species: [] }, G).kind, null);
  assert.equal(convertLegacy({ sites: [{ id: 'a' }], species: [], formato: 2 }, G).kind, null);

  const medidas = (ind, cob) => ({
    formato: 2, unit: 'ind_m3', sites: [{ id: 'a' }, { id: 'b' }],
    species: [{ name: 'x', medidas: { individuos: ind, cobertura: cob } }, { name: 'y', counts: { a: 9 } }],
  });
  const both = convertLegacy(medidas({ a: 3 }, { b: 40 }), G);
  assert.equal(both.kind, 'medidas');
  assert.deepEqual(both.state.species, [{ name: 'x', counts: { a: 3 } }, { name: 'y', counts: {} }]);
  assert.equal(both.state.unit, 'individuos');
  assert.match(both.text, /^La tabla ahora es sólo de individuos: se conservaron tus individuos\. .*copiada en \{0\}\./);
  const cobOnly = convertLegacy(medidas({ a: 0 }, { b: 40 }), G);
  assert.deepEqual(cobOnly.state.species[0].counts, { b: 40 });
  assert.match(cobOnly.text, /^La tabla ahora es de individuos\. Los valores que habías pegado se tomaron como individuos\./);
  const none = convertLegacy(medidas({}, {}), G);
  assert.equal(none.text, 'La tabla ahora es sólo de individuos. La cobertura se carga por sitio, en la pestaña de diversidad alfa.');
});

test('a stored state with unexpected shapes becomes readable and says so', () => {
  const id = makeIdGen(() => 0);
  const s = {
    sites: [{ id: 'a', code: 'A' }, 'basura', { id: 7, code: 3 }, { id: 'a', code: 'dup' }, { code: 'sin id' }],
    species: [{ name: 'x', counts: { a: '5', zz: 3, b: 'n/a' } }, 42, { name: null, counts: [1, 2] }, { name: 'y' }],
  };
  const { state, changed, aside } = readableState(s, id);
  assert.equal(changed, true);
  assert.deepEqual(state.sites.map((x) => [x.id, x.code]), [['a', 'A'], ['7', '3'], ['s0100', 'dup'], ['s0101', 'sin id']]);
  // A count in digits becomes a number; one for a site that is not there, or
  // one that is no number, is set aside.
  assert.deepEqual(state.species.map((x) => [x.name, x.counts]), [['x', { a: 5 }], ['', {}], ['y', {}]]);
  assert.deepEqual(aside, { values: 0, orphans: 2 });
  assert.equal(readableState({ sites: [{ id: 'a', code: 'A', name: '' }], species: [{ name: 'x', counts: {} }] }, id).changed, false);
  // What cannot be read as a count counts as empty.
  const sp = { counts: { a: '5', zz: 3, b: 'n/a' } };
  assert.deepEqual(['a', 'zz', 'b', 'q'].map((k) => countOf(sp, k)), [5, 3, 0, 0]);
  assert.deepEqual([-2, Infinity, '1e2', ' ', true].map((v) => countOf({ counts: { a: v } }, 'a')), [0, 0, 100, 0, 0]);
});

test('views and the sites that enter the analyses', () => {
  const G = {
    ...CONFIGS.fitoplancton,
    subgroups: [
      { id: 'fito', label: 'Fitoplancton', pl: 'fitoplancton', attrs: [{ key: 'grupo' }] },
      { id: 'zoo', label: 'Zooplancton', pl: 'zooplancton', attrs: [] },
    ],
    noConjunto: false,
  };
  const D = derive(G);
  const state = {
    sites: [
      { id: 'a', code: 'A', estados: { fito: 'relevado', zoo: 'relevado' } },
      { id: 'b', code: 'B', name: 'Bajo', estados: { fito: 'relevado', zoo: 'no_relevado' } },
      { id: 'c', code: 'C', estados: { fito: 'no_aplicable', zoo: 'no_aplicable' } },
      { id: 'd', code: 'D', estados: { fito: 'relevado' } },
    ],
    species: [
      { name: 'x', clase: 'fito', counts: { a: 1, b: 2, d: 4 } },
      { name: 'y', clase: 'zoo', counts: { a: 5, b: 6 } },
      { name: 'z', clase: 'otra', counts: { c: 7 } },
    ],
  };
  const ctx = { G, D, state, view: 'all' };
  const v = makeViews(ctx);
  assert.deepEqual(state.species.map(v.subOf), ['fito', 'zoo', 'fito']);
  assert.equal(v.estadoOf(state.sites[3], 'zoo'), 'no_relevado');
  assert.deepEqual(v.activeSites().map((s) => s.id), ['a'], 'b and d have a subgroup not surveyed; c none surveyed');
  assert.deepEqual(v.ATTRS(), []);
  ctx.view = 'fito';
  assert.deepEqual(v.activeSites().map((s) => s.id), ['a', 'b', 'd']);
  assert.deepEqual(v.viewSpecies().map((s) => s.name), ['x', 'z']);
  assert.deepEqual(v.vec(state.sites[1]), [2, 0]);
  assert.deepEqual([v.viewLabel(), v.viewPl(), v.ATTRS().map((a) => a.key)], ['Fitoplancton', 'fitoplancton', ['grupo']]);
  ctx.view = 'zoo';
  assert.equal(v.cellVal(state.species[1], state.sites[1]), 0, 'a cell of a site not surveyed for the subgroup is NA');
  assert.equal(v.cellNA(state.species[1], state.sites[1]), true);
  assert.deepEqual(v.activeSites().map((s) => s.id), ['a']);

  // Without subgroups only the estado counts.
  const Z = derive(CONFIGS.zooplancton);
  const zs = { sites: [{ id: 'a', estado: 'relevado' }, { id: 'b', estado: 'no_relevado' }, { id: 'c' }], species: [{ name: 'q', counts: { a: 2, b: 3 } }] };
  const zv = makeViews({ G: CONFIGS.zooplancton, D: Z, state: zs, view: '_' });
  assert.deepEqual(zv.activeSites().map((s) => s.id), ['a']);
  normalizeEstados(zs, Z);
  assert.deepEqual(zv.activeSites().map((s) => s.id), ['a', 'b', 'c']);
  assert.deepEqual(zv.vec(zs.sites[1]), [3]);
  // With subgroups the estados are completed.
  const F = derive(CONFIGS.fitoplancton);
  const fst = { sites: [{ id: 'a', estados: { fitoplancton: 'relevado' } }, { id: 'b' }, { id: 'c', estados: { fitoplancton: 'no_relevado' } }], species: [] };
  normalizeEstados(fst, F);
  assert.deepEqual(fst.sites.map((s) => s.estados.fitoplancton), ['relevado', 'no_aplicable', 'no_aplicable']);
  assert.equal(siteLabel({ code: 'P1', name: '' }), 'P1');
  assert.equal(siteLabel({ code: 'P1', name: 'Puente' }), 'P1 · Puente');
  assert.equal(esc('<a href="x">&</a>'), '&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;');
});

// [injected, stored, browser language, chosen]
const LANG_CASES = [
  ['pt', 'en', 'es-AR', 'pt'],
  [undefined, 'en', 'es-AR', 'en'],
  [null, 'en', 'es-AR', 'en'],
  [undefined, null, 'es-AR', 'es'],
  [undefined, null, 'pt-BR', 'pt'],
  [undefined, null, 'de-DE', 'en'],
  [undefined, 'fr', 'ES', 'es'],
  [undefined, null, '', 'es'],
  [undefined, null, undefined, 'es'],
  [undefined, null, 'estonian', 'en'],
  [undefined, null, 'PT', 'pt'],
  // An injected value counts even when it is no language of ours: the
  // browser's language decides, not the stored one.
  ['de', 'pt', 'es-AR', 'es'],
];

test('language choice', () => {
  for (const [inj, stored, browser, want] of LANG_CASES) assert.equal(chooseLang(inj, stored, browser), want, `${inj}/${stored}/${browser}`);
});

// The head script of the group pages and the home page's script, run over
// the same cases: one rule everywhere.
test('the group pages and the home page choose the language by the same rule', async () => {
  const root = new URL('../../', import.meta.url);
  const esbuild = await import('esbuild');
  const head = (await esbuild.build({
    entryPoints: [new URL('workbench/frame/head.js', root).pathname], bundle: true, write: false, format: 'iife', logLevel: 'silent',
  })).outputFiles[0].text;
  const homeSource = fs.readFileSync(new URL('web/index.html', root), 'utf8');
  const built = withLangRule(homeSource, chooseLang.toString());
  assert.equal(built, homeSource, 'the home page holds the rule as written in lang.js');
  const home = /<script>([\s\S]*?)<\/script>/.exec(built)[1];
  const run = (code, [inj, stored, browser]) => {
    const html = { lang: '', classList: { add() {} } };
    const win = { localStorage: { getItem: (k) => (k === 'aquor-lang' ? stored : null) } };
    if (inj !== undefined) win.AQUOR_LANG0 = inj;
    vm.runInNewContext(code, { window: win, navigator: { language: browser }, document: { documentElement: html } });
    return [win.AQUOR_LANG, html.lang];
  };
  for (const c of LANG_CASES) {
    assert.deepEqual(run(head, c), [c[3], c[3]], `head ${c}`);
    assert.deepEqual(run(home, c), [c[3], c[3]], `home ${c}`);
  }
  assert.throws(() => withLangRule('<script></script>', 'x'), /no LANG-RULE markers/);
});

test('number formats in the three languages', () => {
  const es = makeFormat('es');
  const en = makeFormat('en');
  const pt = makeFormat('pt');
  assert.deepEqual([es.fmt(1234.5, 1), en.fmt(1234.5, 1), pt.fmt(1234.5, 1)], ['1.234,5', '1,234.5', '1.234,5']);
  assert.deepEqual([es.fmt(2, 3), en.fmt(0.12345, 2), es.fmt(-1.5, 0)], ['2,000', '0.12', '-2']);
  for (const v of [undefined, null, NaN, Infinity, '', 'x']) assert.equal(es.fmt(v, 2), '—', String(v));
  assert.equal(es.fmt(-0.0001, 2), '0,00');
  assert.deepEqual([es.decOut(0.5), en.decOut(0.5), pt.decOut(1234.25), es.decOut(3)], ['0,5', '0.5', '1234,25', '3']);
  assert.equal(en.dec('entre 0,5 y 1,2; 1, 2'), 'entre 0.5 y 1.2; 1, 2');
  assert.equal(es.dec('0,5'), '0,5');
});

test('the start tab', () => {
  // The page's tabs as registered: the fragment is the id after "tab-".
  const tabs = (ids) => ids.map((id, i) => ({ id, frag: id.slice(4), home: i === 0 }));
  const macro = tabs(['tab-datos', 'tab-alfa', 'tab-beta', 'tab-pca', 'tab-bio']);
  const fito = tabs(['tab-datos', 'tab-alfa', 'tab-beta', 'tab-pca', 'tab-fito']);
  assert.equal(startTab('#beta', 'tab-alfa', macro), 'tab-beta');
  assert.equal(startTab('', 'tab-alfa', macro), 'tab-alfa');
  assert.equal(startTab('#nada', null, macro), 'tab-datos');
  assert.equal(startTab('#bio', null, fito), 'tab-datos', 'a tab the workbench lacks gives the first');
  assert.equal(startTab('#ibi', null, [...macro.slice(0, 4), ...tabs(['tab-ind', 'tab-ibi']).map((t) => ({ ...t, home: false }))]), 'tab-ibi');
});

// A clock and timers that move only when told.
function fakeTimers() {
  let now = 0;
  let seq = 0;
  const pending = new Map();
  return {
    set: (fn, ms) => { pending.set(++seq, { at: now + ms, fn }); return seq; },
    clear: (id) => pending.delete(id),
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        const next = [...pending.entries()].sort((a, b) => a[1].at - b[1].at)[0];
        if (!next || next[1].at > end) break;
        pending.delete(next[0]);
        now = next[1].at;
        next[1].fn();
        await new Promise((r) => setImmediate(r));
      }
      now = end;
    },
    get now() { return now; },
  };
}

test('saving: one request 400 ms after the last change, failures stay pending', async () => {
  const timers = fakeTimers();
  const sent = [];
  let fail = false;
  const statuses = [];
  let state = { n: 0 };
  const saver = makeSaver({
    serialize: () => JSON.stringify(state),
    server: true,
    timers,
    fetch: async (url, init) => {
      sent.push({ url, at: timers.now, ...init });
      return { ok: !fail, status: fail ? 500 : 200 };
    },
    status: (t, warn) => statuses.push([t, warn]),
    savedText: () => 'Guardado a las 10:00',
  });
  for (let i = 1; i <= 5; i++) {
    state = { n: i };
    saver.save();
    await timers.advance(100);
  }
  assert.equal(sent.length, 0);
  await timers.advance(300);
  assert.equal(sent.length, 1);
  assert.equal(sent[0].at, 800, '400 ms after the last of the changes at 0..400');
  assert.deepEqual([sent[0].url, sent[0].method, sent[0].body, sent[0].headers['X-Aquor'], sent[0].keepalive], ['api/datos', 'PUT', '{"n":5}', '1', false]);
  assert.deepEqual(statuses.slice(-2), [['Guardando…', false], ['Guardado a las 10:00', false]]);

  fail = true;
  state = { n: 6 };
  saver.save();
  await timers.advance(400);
  assert.equal(sent.length, 2);
  assert.deepEqual(statuses.at(-1), [SAVE_FAILED, true]);
  assert.equal(saver.isPending(), true, 'the failed change is still to be saved');
  fail = false;
  // Leaving the page sends at once, marked to outlive it while small.
  await saver.flushSave(true);
  assert.equal(sent.length, 3);
  assert.equal(sent[2].keepalive, true);
  assert.equal(sent[2].body, '{"n":6}');
  // Nothing pending: nothing sent.
  await saver.flushSave(true);
  assert.equal(sent.length, 3);
  state = { big: 'x'.repeat(60000) };
  saver.markPending();
  await saver.flushSave(true);
  assert.equal(sent[3].keepalive, false, 'a large state cannot ride on keep-alive');
});

test('saving outside the program goes to browser storage', async () => {
  const timers = fakeTimers();
  const stored = new Map();
  const saver = makeSaver({
    serialize: () => '{"a":1}', server: false, key: 'k', timers,
    storage: { setItem: (k, v) => stored.set(k, v) },
    fetch: () => { throw new Error('no server'); },
    status: () => {}, savedText: () => '',
  });
  saver.save();
  await timers.advance(400);
  assert.equal(stored.get('k'), '{"a":1}');
  const full = makeSaver({
    serialize: () => '{}', server: false, key: 'k', timers,
    storage: { setItem: () => { throw new Error('QuotaExceededError'); } },
    status: () => {}, savedText: () => '',
  });
  full.markPending();
  assert.equal(await full.flushSave(false), true, 'a full store is skipped without an error');
});

test('saves never overtake each other', async () => {
  const order = [];
  const release = [];
  let state = 1;
  const saver = makeSaver({
    serialize: () => String(state), server: true, timers: { set: () => 0, clear: () => {} },
    fetch: (url, init) => new Promise((resolve) => { order.push(init.body); release.push(() => resolve({ ok: true })); }),
    status: () => {}, savedText: () => '',
  });
  saver.markPending();
  const first = saver.flushSave(false);
  state = 2;
  saver.markPending();
  const second = saver.flushSave(false);
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(order, ['1'], 'the second waits for the first');
  release[0]();
  await first;
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(order, ['1', '2']);
  release[1]();
  await second;
});

test('legacy IBD table: moved only when no reference is stored', () => {
  const tabla = { rows: [{ codigo: 'ADMI', s: 5 }] };
  assert.deepEqual(legacyIbdToMove({ ibd: null }, { ibd: { tabla, umbral: 5 } }), tabla);
  assert.equal(legacyIbdToMove({ ibd: { rows: [1] } }, { ibd: { tabla } }), null);
  assert.deepEqual(legacyIbdToMove({ ibd: { rows: [] } }, { ibd: { tabla } }), tabla, 'an empty reference is no reference');
  assert.equal(legacyIbdToMove({ ibd: null }, { ibd: { umbral: 5 } }), null);
  assert.equal(legacyIbdToMove({ ibd: null }, {}), null);
});

test('counts that are no count are set aside, and the notice says how many of each kind', () => {
  const G = CONFIGS.zooplancton;
  const sites = [{ id: 'a', code: 'A', name: '' }, { id: 'b', code: 'B', name: '' }];
  // [counts of one taxon, counts kept, the sentences after the first]
  const cases = [
    [{ a: 3, b: 0.5 }, { a: 3, b: 0.5 }, null],
    [{ a: ' 12 ', b: 1e15 }, { a: 12, b: 1e15 }, null],
    [{ a: 'doce', b: -2 }, {}, ' Se dejaron de lado 2 valores de la tabla que no eran números válidos (texto, negativos o demasiado grandes).'],
    [{ a: 1e308, b: '2,5' }, {}, ' Se dejaron de lado 2 valores de la tabla que no eran números válidos (texto, negativos o demasiado grandes).'],
    [{ a: true, b: null }, {}, ' Se dejaron de lado 2 valores de la tabla que no eran números válidos (texto, negativos o demasiado grandes).'],
    [{ a: 4, zz: 3 }, { a: 4 }, ' Se dejó de lado 1 valor de un sitio que no existe.'],
    [{ a: '-1', x: 1, y: 2 }, {}, ' Se dejó de lado 1 valor de la tabla que no era un número válido (texto, negativo o demasiado grande). Se dejaron de lado 2 valores de sitios que no existen.'],
  ];
  for (const [counts, kept, more] of cases) {
    const raw = JSON.stringify({ formato: 2, sites, species: [{ name: 'x', counts }] });
    const { state, notice } = readStoredState(raw, G, makeIdGen(() => 0));
    assert.deepEqual(state.species[0].counts, kept, raw);
    if (more === null) assert.equal(notice, null, raw);
    else assert.equal(notice.text, 'Parte del archivo de datos no se pudo leer y se dejó de lado.' + more + ' El archivo completo quedó copiado en {0}.', raw);
  }
});

test('what start-up makes of the stored text', () => {
  const G = CONFIGS.zooplancton;
  const empty = example(G);
  const ok = JSON.stringify({ sites: [{ id: 'a', code: 'A', name: '' }], species: [{ name: 'x', counts: { a: 2 } }], formato: 2 });
  const odd = JSON.stringify({ sites: [{ id: 'a', code: 'A' }, 'basura'], species: [] });
  // [stored text, state's site codes, notice kept aside (text with {0}) or null]
  const cases = [
    [null, [], null],
    ['', [], null],
    ['  \n', [], null],
    [ok, ['A'], null],
    [odd, ['A'], 'Parte del archivo de datos no se pudo leer y se dejó de lado. El archivo completo quedó copiado en {0}.'],
    ['{"sites": [', [], 'El archivo de datos no tenía una tabla que Aquor pudiera leer: el programa arranca vacío. Su contenido quedó copiado en {0}.'],
    ['null', [], 'El archivo de datos no tenía una tabla que Aquor pudiera leer: el programa arranca vacío. Su contenido quedó copiado en {0}.'],
    ['{"sites": {}, "species": []}', [], 'El archivo de datos no tenía una tabla que Aquor pudiera leer: el programa arranca vacío. Su contenido quedó copiado en {0}.'],
  ];
  for (const [raw, codes, text] of cases) {
    const { state, notice } = readStoredState(raw, G, makeIdGen(() => 0));
    assert.deepEqual(state.sites.map((s) => s.code), codes, String(raw));
    if (codes.length === 0 && raw !== odd) assert.deepEqual(state, empty, String(raw));
    assert.equal(notice ? notice.text : null, text, String(raw));
    if (notice) {
      assert.equal(notice.keep, true);
      assert.equal(noticeText(notice, 'copia-1.json, en la carpeta de datos'), text.replace('{0}', 'copia-1.json, en la carpeta de datos'));
      assert.equal(noticeText(notice, null), text.replace(/ (El archivo completo|Su contenido) quedó copiado en \{0\}\.$/, ''));
    }
  }
  assert.equal(loadedStatus({ species: [{}] }), 'Datos cargados desde el archivo');
  assert.equal(loadedStatus({ species: [] }), 'Todavía no hay datos guardados');
});

test('registrations: objects or functions of the context, published apis, card slots, one of several parts', () => {
  const r = makeRegistry();
  const ctx = { tag: 'ctx' };
  const seen = [];
  r.register({ extraKeys: ['a'], tabs: { id: 't3', n: 3 } });
  r.register((c) => {
    seen.push(c.tag);
    return { name: 'uno', api: { hi: 1 }, tabs: [{ id: 't1', n: 1 }], cards: [{ slot: SLOTS.alfaAfterTable, render() {} }, { slot: 'otro', render() {} }] };
  }, ctx);
  r.register(combine('dos', [{ name: 'p', api: 'P', tabs: [{ id: 't2', n: 2 }], boot: [() => 1] }, { name: 'q', api: 'Q', boot: () => 2 }]));
  assert.deepEqual(seen, ['ctx']);
  assert.deepEqual(r.tabs.map((t) => t.id), ['t1', 't2', 't3'], 'tabs by number');
  assert.deepEqual(r.extraKeys, ['a']);
  assert.deepEqual(r.apis, { uno: { hi: 1 }, dos: { p: 'P', q: 'Q' } });
  assert.deepEqual(r.boot.map((f) => f()), [1, 2]);
  assert.equal(r.cardsFor(SLOTS.alfaAfterTable).length, 1);
  assert.throws(() => r.register({ alfaAfterTable: [] }), /unknown extension point: alfaAfterTable/);
  assert.throws(() => r.register({ api: {} }), /needs a name/);
});

test('arrow keys move along the tabs, wrapping around', () => {
  const ids = ['tab-datos', 'tab-alfa', 'tab-beta'];
  // [from, key, to]
  for (const [from, key, to] of [
    ['tab-datos', 'ArrowRight', 'tab-alfa'],
    ['tab-beta', 'ArrowRight', 'tab-datos'],
    ['tab-datos', 'ArrowLeft', 'tab-beta'],
    ['tab-alfa', 'ArrowLeft', 'tab-datos'],
  ]) assert.equal(nextTab(ids, from, key), to, `${from} ${key}`);
});

test('numbers copied for a spreadsheet: plain digits, the language’s decimal mark', () => {
  // [value, decimals, es, en, pt]
  const cases = [
    [2417.72, 4, '2417,7200', '2417.7200', '2417,7200'],
    [1234567.5, 1, '1234567,5', '1234567.5', '1234567,5'],
    [120, 4, '120,0000', '120.0000', '120,0000'],
    [-0.00001, 4, '0,0000', '0.0000', '0,0000'],
    [-2.5, 0, '-3', '-3', '-3'],
    [2450, 0, '2450', '2450', '2450'],
    [null, 2, '', '', ''],
    [NaN, 2, '', '', ''],
    ['', 2, '', '', ''],
    // Rounded as written, half away from zero: 2.675 and 1.005 are stored a
    // hair below themselves, and are still rounded up.
    [2.675, 2, '2,68', '2.68', '2,68'],
    [1.005, 2, '1,01', '1.01', '1,01'],
    [-2.675, 2, '-2,68', '-2.68', '-2,68'],
    // Never an exponent, however small or large.
    [1.2e-7, 8, '0,00000012', '0.00000012', '0,00000012'],
    [1e21, 0, '1' + '0'.repeat(21), '1' + '0'.repeat(21), '1' + '0'.repeat(21)],
    // No "-0", whatever the decimals.
    [-0.0004, 3, '0,000', '0.000', '0,000'],
    [-1.5e-7, 6, '0,000000', '0.000000', '0,000000'],
    // Carrying across the decimal mark and into a new digit.
    [9.995, 2, '10,00', '10.00', '10,00'],
    [-99.5, 0, '-100', '-100', '-100'],
  ];
  const F = { es: makeFormat('es'), en: makeFormat('en'), pt: makeFormat('pt') };
  for (const [v, d, ...want] of cases) {
    assert.deepEqual(['es', 'en', 'pt'].map((l) => F[l].copyNum(v, d)), want, `${v} ${d}`);
    // Rounded as the same number is shown.
    if (want[0] !== '') assert.equal(F.es.copyNum(v, d), F.es.fmt(v, d).replace(/\./g, ''), `${v} as shown`);
  }
  // Ties as typed ("{whole}.{d digits}5", both signs) round alike on the
  // screen and in the copy: the screen's rounding is the locale formatter's
  // own, and it must keep agreeing with roundText.
  for (let d = 0; d <= 3; d++) {
    for (let m = 0; m < 300; m++) {
      const text = `${m % 120}.${String((m * 7919) % 10 ** d).padStart(d, '0').slice(0, d)}5`;
      for (const v of [Number(text), -Number(text)]) {
        assert.equal(F.es.copyNum(v, d), F.es.fmt(v, d).replace(/\./g, ''), `${v} to ${d}`);
      }
    }
  }
});

test('numbers copied without trailing zeros: the same rounding, the zeros and a bare decimal mark dropped', () => {
  // [value, decimals, trimmed with a comma]
  const cases = [
    [5.395, 2, '5,4'],
    [2.675, 2, '2,68'],
    [120, 4, '120'],
    [9.995, 2, '10'],
    [-0.0004, 3, '0'],
    [-0.001, 2, '0'],
    [1.2e-7, 8, '0,00000012'],
    [0.000015, 5, '0,00002'],
    [1234.5, 0, '1235'],
    [3050, 0, '3050'],
    [0.5, 1, '0,5'],
    [null, 2, ''],
    [Infinity, 2, ''],
  ];
  for (const [v, d, want] of cases) {
    assert.equal(copyNum(v, d, { trim: true }), want, `${v} ${d}`);
    assert.equal(copyNum(v, d, { dec: '.', trim: true }), want.replace(',', '.'), `${v} ${d} with a point`);
  }
  // The page's copy in its language is the same function.
  assert.equal(makeFormat('en').copyNum(9.995, 2, { trim: true }), '10');
  assert.equal(makeFormat('pt').copyNum(0.5, 3), '0,500');
});
