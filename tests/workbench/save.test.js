// Saving against the revision of the file: another window's save is never
// overwritten, and a failed save goes again as soon as the server answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import fs from 'node:fs';

import { makeSaver, SAVE_FAILED, SAVE_CONFLICT, REVISION_HEADER, conflictKey } from '../../workbench/frame/save.js';
import { makeTranslator } from '../../workbench/frame/i18n.js';

const answer = (status, revision) => ({
  ok: status >= 200 && status < 300,
  status,
  headers: { get: (k) => (k === REVISION_HEADER ? revision ?? null : null) },
});

// A fake server: one file with a revision counter, refusing saves made over
// an older revision.
function fakeServer() {
  const server = { rev: 'r0', stored: null, down: false, requests: [] };
  server.fetch = async (url, init) => {
    server.requests.push({ url, ...init });
    if (server.down) throw new TypeError('Failed to fetch');
    const sent = init.headers[REVISION_HEADER];
    if (sent !== undefined && sent !== server.rev) return answer(409);
    server.stored = init.body;
    server.rev = 'r' + (Number(server.rev.slice(1)) + 1);
    return answer(200, server.rev);
  };
  return server;
}

function page(server, key = 'aquor-macro') {
  const statuses = [];
  const stored = new Map();
  let conflicts = 0;
  let state = {};
  const saver = makeSaver({
    serialize: () => JSON.stringify(state),
    server: true,
    key,
    storage: { setItem: (k, v) => stored.set(k, v) },
    fetch: (...a) => server.fetch(...a),
    timers: { set: () => 0, clear: () => {} },
    status: (t, warn) => statuses.push([t, warn]),
    savedText: () => 'Guardado a las 10:00',
    conflict: () => { conflicts += 1; },
  });
  return {
    saver, statuses, stored,
    get conflicts() { return conflicts; },
    async edit(next) {
      state = next;
      saver.markPending();
      return saver.flushSave(false);
    },
  };
}

test('two windows editing in turn: the stale one is refused, keeps its state, and says so', async () => {
  const server = fakeServer();
  const a = page(server);
  const b = page(server);
  a.saver.setRevision('r0');
  b.saver.setRevision('r0');

  assert.equal(await a.edit({ tabla: 'A' }), true);
  assert.equal(server.requests[0].headers[REVISION_HEADER], 'r0');
  assert.equal(await a.edit({ tabla: 'A', sitio: 1 }), true, 'A follows its own revisions');
  assert.equal(server.requests[1].headers[REVISION_HEADER], 'r1');

  assert.equal(await b.edit({ tabla: 'B' }), false);
  assert.equal(server.stored, '{"tabla":"A","sitio":1}', 'what A saved is still there');
  assert.equal(b.conflicts, 1);
  assert.deepEqual(b.statuses.at(-1), [SAVE_CONFLICT, true]);
  assert.equal(b.stored.get(conflictKey('aquor-macro')), '{"tabla":"B"}');

  // Later changes of B stay in the browser too; nothing more goes out.
  const sent = server.requests.length;
  assert.equal(await b.edit({ tabla: 'B', mas: true }), false);
  assert.equal(server.requests.length, sent);
  assert.equal(b.stored.get(conflictKey('aquor-macro')), '{"tabla":"B","mas":true}');
  assert.equal(b.conflicts, 1, 'told once');
  assert.equal(b.saver.retryFailed(), null, 'a refused save is not a failed one');

  // B reloaded: a new page with the current revision saves, and then A is stale.
  const b2 = page(server);
  b2.saver.setRevision(server.rev);
  assert.equal(await b2.edit({ tabla: 'A', sitio: 1, deB: 2 }), true);
  assert.equal(await a.edit({ tabla: 'A', sitio: 3 }), false);
  assert.equal(a.conflicts, 1);
  assert.equal(server.stored, '{"tabla":"A","sitio":1,"deB":2}');
});

test('a page without a known revision saves as before', async () => {
  const server = fakeServer();
  const p = page(server);
  assert.equal(await p.edit({ x: 1 }), true);
  assert.equal(REVISION_HEADER in server.requests[0].headers, false);
  // From its answer on, the page sends the revision it saved.
  assert.equal(await p.edit({ x: 2 }), true);
  assert.equal(server.requests[1].headers[REVISION_HEADER], 'r1');
});

test('a failed save goes again when the server answers, not before', async () => {
  const server = fakeServer();
  const p = page(server);
  p.saver.setRevision('r0');
  assert.equal(p.saver.retryFailed(), null, 'nothing failed yet');
  server.down = true;
  assert.equal(await p.edit({ cambio: 'pendiente' }), false);
  assert.deepEqual(p.statuses.at(-1), [SAVE_FAILED, true]);
  assert.equal(p.saver.isPending(), true);
  // Still down: the retry fails again and stays pending.
  assert.equal(await p.saver.retryFailed(), false);
  server.down = false;
  assert.equal(await p.saver.retryFailed(), true);
  assert.equal(server.stored, '{"cambio":"pendiente"}');
  assert.deepEqual(p.statuses.at(-1), ['Guardado a las 10:00', false]);
  assert.equal(p.saver.retryFailed(), null, 'saved: nothing more to retry');
});

test('a write the system refused shows the server\'s words, in the page\'s language, and is tried again', async () => {
  const words =
    'No se pudo guardar datos-fitobentos.json en la carpeta C:\\Users\\Ana\\Documents\\Aquor Vizizozori\\Fitobentos: ' +
    'el archivo está abierto en otro programa o no se puede escribir en esa carpeta';
  const server = fakeServer();
  const refused = { answer: null };
  const fetch = server.fetch;
  server.fetch = async (url, init) => {
    if (!refused.answer) return fetch(url, init);
    server.requests.push({ url, ...init });
    return refused.answer;
  };
  const p = page(server);
  p.saver.setRevision('r0');
  const cases = [
    [{ ...answer(500), text: async () => words + '\n' }, words],
    // No words to show: the general advice.
    [{ ...answer(500), text: async () => '' }, SAVE_FAILED],
    [{ ...answer(500), text: async () => { throw new TypeError('network'); } }, SAVE_FAILED],
    [{ ...answer(502), text: async () => 'Bad Gateway' }, SAVE_FAILED],
  ];
  for (const [res, shown] of cases) {
    refused.answer = res;
    assert.equal(await p.edit({ x: shown.length }), false);
    assert.deepEqual(p.statuses.at(-1), [shown, true]);
    assert.equal(p.saver.isPending(), true);
  }
  refused.answer = null;
  assert.equal(await p.saver.retryFailed(), true);
  assert.deepEqual(p.statuses.at(-1), ['Guardado a las 10:00', false]);

  // The words come translated through the dictionaries, path and name kept.
  const folder = 'C:\\Users\\Ana\\Documents\\Aquor Vizizozori\\Fitobentos';
  const expected = {
    en: `Could not save datos-fitobentos.json in the folder ${folder}: the file is open in another program or the folder cannot be written to`,
    pt: `Não foi possível salvar datos-fitobentos.json na pasta ${folder}: o arquivo está aberto em outro programa ou não é possível gravar nessa pasta`,
  };
  for (const lang of ['en', 'pt']) {
    const dict = JSON.parse(fs.readFileSync(new URL(`../../workbench/frame/i18n/${lang}.json`, import.meta.url), 'utf8'));
    assert.equal(makeTranslator(lang, dict).tr(words), expected[lang]);
  }
});
