// Changes kept in the browser instead of the data file: where they are kept,
// what sets them apart from the file, and texts made whole before they are
// stored.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { keptKeys, freeConflictKey, stateDiff, diffText, conflictKey, unreadKey } from '../../workbench/frame/kept.js';
import { wellFormed, illFormedText } from '../../workbench/frame/text.js';
import { makeSaver, SAVE_HELD, SAVE_FAILED } from '../../workbench/frame/save.js';

const K = 'aquor-macro';

test('kept states are found by key, the unread one first, refused ones oldest first, and none is replaced', () => {
  const keys = [K + '-tab', conflictKey(K) + '-10', conflictKey(K), 'otra-' + K, conflictKey(K) + '-2', unreadKey(K), conflictKey(K) + '-x', 'aquor-zooplancton-otra-ventana'];
  assert.deepEqual(keptKeys(keys, K), [
    { key: K + '-sin-leer', kind: 'sin-leer' },
    { key: K + '-otra-ventana', kind: 'otra-ventana' },
    { key: K + '-otra-ventana-2', kind: 'otra-ventana' },
    { key: K + '-otra-ventana-10', kind: 'otra-ventana' },
  ]);
  assert.deepEqual(keptKeys([], K), []);
  const used = new Set();
  const taken = [];
  for (let i = 0; i < 3; i++) {
    const k = freeConflictKey(K, (x) => used.has(x));
    used.add(k);
    taken.push(k);
  }
  assert.deepEqual(taken, [K + '-otra-ventana', K + '-otra-ventana-2', K + '-otra-ventana-3']);
});

const site = (id, code) => ({ id, code, name: '', estado: 'relevado' });
const FILE = {
  formato: 2, unit: 'individuos',
  sites: [site('a', 'P1'), site('b', 'P2')],
  species: [{ name: 'Baetis sp.', counts: { a: 3, b: 1 } }, { name: 'Elmidae', counts: { b: 2 } }],
};

test('what a kept state changes in the file: sites by code, taxa by name, values where both have the cell', () => {
  const cases = [
    ['the same table under other site ids', {
      ...FILE, sites: [site('x', 'p1 '), site('y', 'P2')],
      species: [{ name: 'baetis  SP.', counts: { x: 3, y: '1' } }, { name: 'Elmidae', counts: { y: 2 } }],
    }, 'no hay diferencias con el archivo'],
    ['a site added, a taxon gone, a value changed and one emptied', {
      ...FILE, sites: [site('a', 'P1'), site('b', 'P2'), site('c', 'P3')],
      species: [{ name: 'Baetis sp.', counts: { a: 4, c: 7 } }],
    }, 'Sitios que se agregan: P3 · Taxones que se quitan: Elmidae · 2 valores distintos'],
    ['a site gone, a taxon added, the same values elsewhere, another member', {
      ...FILE, fq: { values: {} }, sites: [site('b', 'P2')],
      species: [{ name: 'Baetis sp.', counts: { b: 1 } }, { name: 'Elmidae', counts: { b: 2 } }, { name: 'Hydra', counts: { b: 1 } }],
    }, 'Sitios que se quitan: P1 · Taxones que se agregan: Hydra · otros datos distintos (fisicoquímicos, peces u opciones)'],
    ['one value', { ...FILE, species: [FILE.species[0], { name: 'Elmidae', counts: { a: 1, b: 2 } }] }, '1 valor distinto'],
    ['long lists are cut', { ...FILE, sites: [...FILE.sites, ...'CDEFGHI'.split('').map((c) => site(c, c))] },
      'Sitios que se agregan: C, D, E, F, G, H, …'],
  ];
  for (const [what, kept, text] of cases) assert.equal(diffText(stateDiff(FILE, kept)), text, what);
});

test('a lone half of a surrogate pair becomes U+FFFD; whole pairs and other texts stay', () => {
  const cases = [
    ['Daphnia \ud83d', 'Daphnia \ufffd'],
    ['\ude00 al principio', '\ufffd al principio'],
    ['par \ud83d\ude00 entero', 'par \ud83d\ude00 entero'],
    ['dos altas \ud83d\ud83d\ude00', 'dos altas \ufffd\ud83d\ude00'],
    ['Baetis sp.', 'Baetis sp.'],
    ['', ''],
  ];
  for (const [text, whole] of cases) assert.equal(wellFormed(text), whole, JSON.stringify(text));
  assert.equal(illFormedText({ sites: [{ code: 'P1' }], species: [{ name: 'ok', counts: { ['s\udc00']: 1 } }] }), 's\udc00');
  assert.equal(illFormedText({ species: [{ name: 'x\ud83d' }] }), 'x\ud83d');
  assert.equal(illFormedText({ species: [{ name: 'ok \ud83d\ude00', n: 3 }] }), null);
});

function saver(answers) {
  const statuses = [];
  const stored = new Map();
  const sent = [];
  const s = makeSaver({
    serialize: () => '{"a":1}', server: true, key: K,
    storage: { setItem: (k, v) => stored.set(k, v), getItem: (k) => stored.get(k) ?? null },
    fetch: async (url, init) => { sent.push(init); return answers.shift(); },
    timers: { set: () => 0, clear: () => {} },
    status: (t, warn) => statuses.push([t, warn]),
    savedText: () => 'Guardado',
    refused: (why) => 'rechazado: ' + why,
  });
  return { s, statuses, stored, sent };
}

test('a held page keeps its state in the browser and sends nothing; a refused state says why and waits', async () => {
  const held = saver([]);
  held.s.hold(unreadKey(K));
  held.s.markPending();
  assert.equal(await held.s.flushSave(false), false);
  assert.deepEqual(held.sent, []);
  assert.equal(held.stored.get(unreadKey(K)), '{"a":1}');
  assert.deepEqual(held.statuses.at(-1), [SAVE_HELD, true]);
  assert.equal(held.s.retryFailed(), null);

  const bad = saver([{ ok: false, status: 400, text: async () => 'datos inválidos\n', headers: { get: () => null } }]);
  bad.s.markPending();
  assert.equal(await bad.s.flushSave(false), false);
  assert.deepEqual(bad.statuses.at(-1), ['rechazado: datos inválidos\n', true]);
  assert.notDeepEqual(bad.statuses.at(-1), [SAVE_FAILED, true]);
  assert.equal(bad.s.isPending(), true, 'the change waits for the next one');
  assert.equal(bad.s.retryFailed(), null, 'the same state is not sent again on a ping');
});

test('the texts of kept changes, unreadable files and set-aside values are whole in English and Portuguese', async () => {
  const fs = await import('node:fs');
  const { makeTranslator } = await import('../../workbench/frame/i18n.js');
  const { keptOffer } = await import('../../workbench/frame/kept.js');
  const { readStoredState, noticeText } = await import('../../workbench/frame/state.js');
  const G = { units: [{ id: 'individuos' }] };
  const raw = JSON.stringify({ formato: 2, sites: [{ id: 'a', code: 'A', name: '' }], species: [{ name: 'x', counts: { a: -1, zz: 2 } }] });
  const texts = [
    keptOffer('sin-leer', { sitesAdded: ['P1'], sitesGone: [], taxaAdded: [], taxaGone: ['Hydra'], values: 2, others: true }).text,
    keptOffer('otra-ventana', { sitesAdded: [], sitesGone: ['R1'], taxaAdded: [], taxaGone: [], values: 1, others: false }).text,
    noticeText(readStoredState(raw, G, () => 'n').notice, 'datos.anterior.json, en la carpeta de datos'),
  ];
  // Words of the Spanish texts that must not be left in a translation.
  const SPANISH = /(?:^|[^\p{L}])(archivo|sitios?|Frente|dejó|dejaron|quedó|ventana|cambiaste|carpeta|distintos?)(?!\p{L})/u;
  for (const lang of ['en', 'pt']) {
    const T = makeTranslator(lang, JSON.parse(fs.readFileSync(new URL(`../../workbench/frame/i18n/${lang}.json`, import.meta.url), 'utf8')));
    for (const t of texts) {
      const out = T.tr(t).replace('datos.anterior.json', '').replace(/P1|R1|Hydra/g, '');
      assert.doesNotMatch(out, SPANISH, `${lang}: ${T.tr(t)}`);
    }
  }
});
