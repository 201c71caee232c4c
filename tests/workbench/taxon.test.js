// Taxon names: the cleaned query name, the lookup (through the program or
// straight to the species-match service, with a fake fetch), the answer
// cache, and the nearest name against R's stringdist.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  taxParts, taxKey, taxQuery, taxCached, taxStore, taxEntry, osaDistance, nearest, spellLimit, FALLBACK_KINGDOMS,
} from '../../workbench/taxa/taxon.js';
import * as common from '../../workbench/indices/common.js';
import * as oldNearest from '../../workbench/indices/nearest.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');

test('the cleaned name: brackets, qualifiers, digits and stray signs go', () => {
  const cases = [
    ['Baetis sp. 2', 'Baetis', ''],
    ['Baetis cf. sp', 'Baetis', ''],
    ['Baetis (Baetis)', 'Baetis', ''],
    ['Smicridea (Rhyacophylax) sp.', 'Smicridea', ''],
    ['Andesiops peruvianus', 'Andesiops', 'peruvianus'],
    ['ANDESIOPS peruvianus', 'Andesiops', 'peruvianus'],
    ['Hyalella cf. curvispina', 'Hyalella', 'curvispina'],
    ['Hyalella aff curvispina', 'Hyalella', 'curvispina'],
    ['Heleobia s. l.', 'Heleobia', ''],
    ['Heleobia s.l. parchappii', 'Heleobia', 'parchappii'],
    ['Heleobia s. str. australis', 'Heleobia', 'australis'],
    ['Simulium sensu lato', 'Simulium', 'lato'],
    ['Girardia sp. nov.', 'Girardia', ''],
    ['Chironomus ind.', 'Chironomus', ''],
    ['Chironomus indet', 'Chironomus', ''],
    ['Austrelmis spp.', 'Austrelmis', ''],
    ['Austrelmis morfoespecie 3', 'Austrelmis', ''],
    ['Austrelmis morfo2', 'Austrelmis', ''],
    ['Physa var. rivalis', 'Physa', 'rivalis'],
    ['Hydrobiidae «grandes»', 'Hydrobiidae', 'grandes'], // the quote marks are only blanks
    ['"Hyalella" curvispina', 'Hyalella', 'curvispina'],
    ['Tanytarsus-gr. sp1', 'Tanytarsus-gr', ''], // the point closes the word
    ['Baetis Peruvianus', 'Baetis', ''], // a capital second word is not an epithet
    ['Chironomus  riparius  ', 'Chironomus', 'riparius'],
    ['Baetis.', 'Baetis', ''],
    ['Ephemeroptera ninfa 1', 'Ephemeroptera', 'ninfa'],
  ];
  for (const [name, genero, especie] of cases) {
    const p = taxParts(name);
    assert.ok(p, name);
    assert.equal(p.genero, genero, name);
    assert.equal(p.especie, especie, name);
    assert.equal(p.consulta, especie ? `${genero} ${especie}` : genero, name);
  }
  for (const name of ['', '   ', 'sp.', 'sp. 1', 'cf. sp', '12', 'A1', '(Baetis)', null, undefined, 'ab', '---']) {
    assert.equal(taxParts(name), null, String(name));
  }
  // Qualifiers only as whole words: names that begin like one stay.
  assert.equal(taxParts('Spiritiops sp').genero, 'Spiritiops');
  assert.equal(taxParts('Indioneura sp').genero, 'Indioneura');
  assert.equal(taxParts('Novalia affinis').consulta, 'Novalia affinis');
  assert.equal(taxKey('Hyalella  Curvispina.'), 'hyalella curvispina');
});

test('the indices keep importing the moved helpers from their old places', () => {
  assert.equal(common.normTax('Baétidae.'), 'baetidae');
  assert.equal(oldNearest.nearest, nearest);
  assert.equal(oldNearest.osaDistance, osaDistance);
});

// ---- the lookup

// A fake fetch: answers by URL from a function, records every call and how
// many were running at once.
function fakeFetch(answer) {
  const calls = [];
  const fn = async (url, init) => {
    calls.push({ url, init });
    const r = await answer(url, calls.length);
    if (r instanceof Error) throw r;
    const [status, body] = r;
    return { ok: status >= 200 && status < 300, status, json: async () => body };
  };
  fn.calls = calls;
  return fn;
}
const params = (url) => Object.fromEntries(new URL(url, 'http://x/').searchParams);

test('through the program: api/taxon with the parts, the kingdom and the header', async () => {
  const answer = { nombre: 'Hyalella curvispina', fuente: 'gbif', match: 'exacta', familia: 'Hyalellidae' };
  const f = fakeFetch(() => [200, answer]);
  const got = await taxQuery(taxParts('Hyalella cf. curvispina'), 'Animalia', { fetch: f, server: true });
  assert.deepEqual(got, answer);
  assert.equal(f.calls.length, 1);
  assert.match(f.calls[0].url, /^api\/taxon\?/);
  assert.deepEqual(params(f.calls[0].url), { nombre: 'Hyalella curvispina', genero: 'Hyalella', especie: 'curvispina', reino: 'Animalia' });
  assert.equal(f.calls[0].init.headers['X-Aquor'], '1');
  // Without a kingdom the key is left out.
  const g = fakeFetch(() => [200, answer]);
  await taxQuery(taxParts('Navicula'), '', { fetch: g });
  assert.deepEqual(params(g.calls[0].url), { nombre: 'Navicula', genero: 'Navicula', especie: '' });

  const failures = [
    [[500, null], 'el programa no pudo consultar (500)'],
    [[200, { error: true, mensaje: 'GBIF respondió Service Unavailable' }], 'GBIF respondió Service Unavailable'],
    [[200, { error: true, mensaje: '' }], 'no se pudo consultar'],
    [[200, null], 'no se pudo consultar'],
  ];
  for (const [reply, message] of failures) {
    await assert.rejects(taxQuery(taxParts('Baetis'), 'Animalia', { fetch: fakeFetch(() => reply) }), { message });
  }
  await assert.rejects(taxQuery(null, 'Animalia', { fetch: fakeFetch(() => [200, {}]) }), { message: 'consulta vacía' });
});

const match = (o) => ({ matchType: 'EXACT', canonicalName: '', scientificName: '', status: 'ACCEPTED', ...o });

test('in a plain browser: the species, then the genus, as the program does', async () => {
  const base = 'http://127.0.0.1:9';
  // A species that counts.
  let f = fakeFetch(() => [200, match({ canonicalName: 'Hyalella curvispina', class: 'Malacostraca', order: 'Amphipoda', family: 'Hyalellidae', genus: 'Hyalella', kingdom: 'Animalia', phylum: 'Arthropoda' })]);
  let a = await taxQuery(taxParts('Hyalella curvispina'), 'Animalia', { fetch: f, server: false, base });
  assert.equal(f.calls.length, 1);
  assert.ok(f.calls[0].url.startsWith(`${base}/v1/species/match?`));
  assert.deepEqual(params(f.calls[0].url), { kingdom: 'Animalia', name: 'Hyalella curvispina' });
  assert.deepEqual(a, {
    nombre: 'Hyalella curvispina', fuente: 'gbif', match: 'exacta', aceptado: 'Hyalella curvispina', autor: '',
    estado: 'ACCEPTED', reino: 'Animalia', division: 'Arthropoda', clase: 'Malacostraca', orden: 'Amphipoda',
    familia: 'Hyalellidae', genero: 'Hyalella',
  });
  // A species that does not count: the genus is asked, with rank GENUS.
  f = fakeFetch((url) => [200, params(url).rank ? match({ matchType: 'FUZZY', family: 'Baetidae', genus: 'Andesiops' }) : { matchType: 'NONE' }]);
  a = await taxQuery(taxParts('Andesiops nuevus'), 'Animalia', { fetch: f, server: false, base });
  assert.equal(f.calls.length, 2);
  assert.deepEqual(params(f.calls[1].url), { kingdom: 'Animalia', name: 'Andesiops', rank: 'GENUS' });
  assert.equal(a.match, 'genero');
  assert.equal(a.nombre, 'Andesiops nuevus');
  assert.equal(a.familia, 'Baetidae');
  // No kingdom: the fallback kingdoms in order; a match without a genus does
  // not count; a failure before a match is forgotten.
  f = fakeFetch((url, n) => {
    const k = params(url).kingdom;
    if (k === 'Chromista') return new Error('timeout');
    if (k === 'Plantae') return [200, match({ genus: '' })];
    return [200, match({ genus: 'Navicula', family: 'Naviculaceae' })];
  });
  a = await taxQuery(taxParts('Navicula'), '', { fetch: f, server: false, base });
  assert.deepEqual(f.calls.map((c) => params(c.url).kingdom), FALLBACK_KINGDOMS.slice(0, 3));
  assert.equal(a.match, 'genero');
  // Nothing counts and one kingdom failed: that failure is the error.
  f = fakeFetch((url) => (params(url).kingdom === 'Bacteria' ? [503, null] : [200, { matchType: 'NONE' }]));
  await assert.rejects(taxQuery(taxParts('Xyz'), '', { fetch: f, server: false, base }), { message: 'GBIF respondió 503' });
  assert.equal(f.calls.length, 4);
  // Nothing counts, nothing failed: "ninguna" with empty texts.
  f = fakeFetch(() => [200, { matchType: 'HIGHERRANK', family: 'Baetidae' }]);
  a = await taxQuery(taxParts('Xyzus abc'), 'Animalia', { fetch: f, server: false, base });
  assert.equal(a.match, 'ninguna');
  assert.equal(a.familia, '');
  assert.equal(f.calls.length, 2);
  // A species request that fails stops at once.
  f = fakeFetch(() => [429, null]);
  await assert.rejects(taxQuery(taxParts('Baetis alius'), 'Animalia', { fetch: f, server: false, base }), { message: 'GBIF respondió 429' });
  assert.equal(f.calls.length, 1);
});

test('the answer cache: full name first, then the genus; stored in one step', () => {
  const state = { taxref: 'broken' };
  assert.equal(taxCached(state.taxref, taxParts('Baetis alius')), null);
  const n = taxStore(state, [
    ['baetis', { nombre: 'Baetis', match: 'genero', familia: 'Baetidae', error: true, grupo: 'x' }],
    ['', { match: 'exacta' }],
  ], '2025-03-01T10:00:00.000Z');
  assert.equal(n, 1);
  const e = state.taxref.baetis;
  assert.equal(e.fecha, '2025-03-01T10:00:00.000Z');
  assert.equal(e.familia, 'Baetidae');
  assert.equal(e.clase, '');
  assert.equal(e.error, undefined);
  assert.equal(e.grupo, 'x');
  let c = taxCached(state.taxref, taxParts('Baetis alius'));
  assert.equal(c.key, 'baetis');
  assert.equal(c.query, 'Baetis');
  taxStore(state, [['baetis alius', { match: 'ninguna' }]], 'now');
  c = taxCached(state.taxref, taxParts('Baetis alius'));
  assert.equal(c.key, 'baetis alius');
  // Entries that are not answers are not answers.
  for (const bad of [null, 'x', { match: 'quizas' }, ['exacta']]) assert.equal(taxEntry({ k: bad }, 'k'), null);
  assert.equal(taxEntry({}, 'toString'), null);
});

// ---- nearest name

test('distances equal those of R stringdist (optimal string alignment), with and without a limit', () => {
  const fx = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'osa-stringdist.json'), 'utf8'));
  const { words } = fx;
  const i = (w) => words.indexOf(w);
  assert.equal(fx.osa[i('ca')][i('abc')], 3);
  assert.equal(fx.dl[i('ca')][i('abc')], 2); // full Damerau-Levenshtein edits a substring twice
  let differ = 0;
  for (let a = 0; a < words.length; a++) {
    for (let b = 0; b < words.length; b++) {
      const d = fx.osa[a][b];
      assert.equal(osaDistance(words[a], words[b]), d, `${words[a]} / ${words[b]}`);
      for (const lim of [0, 1, 2, 3]) {
        assert.equal(osaDistance(words[a], words[b], lim), d <= lim ? d : lim + 1, `${words[a]} / ${words[b]} within ${lim}`);
      }
      if (fx.dl[a][b] !== d) differ++;
    }
  }
  assert.ok(differ > 0, 'the word list tells the two distances apart');
});

test('nearest: length and first/second letter filter, the limit, ties', () => {
  const cases = [
    // [word, candidates, limit, expected]
    ['baetidae', ['beatidae', 'perlidae'], 1, 'beatidae'],
    ['baetidae', ['beatidae', 'baetidea'], 1, null], // two at 1: a tie
    ['baetidae', ['beatidae', 'baetidea', 'baetidae'], 1, 'baetidae'], // a better one ends the tie
    ['baetidae', ['baetidae', 'beatidae'], 1, 'baetidae'], // nothing later ties with 0
    ['baetidae', ['beatidae', 'beatidae'], 1, 'beatidae'], // the same name twice is no tie
    ['baetidae', ['baetidaexx', 'baetidaex'], 2, 'baetidaex'], // the limit drops to the best found
    ['baetidae', ['baetidaex', 'baetidaexx'], 2, 'baetidaex'],
    ['baetidae', ['abetidae'], 1, null], // neither first nor second letter shared
    ['baetidae', ['xaetidae'], 1, 'xaetidae'], // the second letter is enough
    ['baetidae', ['bae'], 2, null], // length filter
    ['baetidae', ['baetidaexyz'], 2, null],
    ['baetidae', ['baetidaexy'], 2, 'baetidaexy'], // a length difference of exactly the limit
    ['baetidae', ['baetidaexy'], 1, null],
    ['leptophlebidae', ['leptophlebiidae'], 2, 'leptophlebiidae'],
    ['ca', ['abc'], 2, null], // 3 edits apart, not 2
    ['hydra', ['hydora', 'hydro'], 1, null],
    ['baetis', [], 2, null],
  ];
  for (const [w, cands, lim, want] of cases) assert.equal(nearest(w, cands, lim), want, `${w} in ${cands}`);
});

test('the spelling tolerance: one edit, two from nine letters (from eight for a genus)', () => {
  // [word, the length from which two edits pass (default: a family), edits]
  const cases = [
    ['baetidae', undefined, 1],
    ['corixidae', undefined, 2],
    ['leptophlebiidae', undefined, 2],
    ['baetodes', 8, 2],
    ['baetis', 8, 1],
  ];
  for (const [w, long, want] of cases) assert.equal(spellLimit(w, long), want, w);
  // As the family and the score-table matches use it: a nine-letter family
  // two edits away is found, an eight-letter one is not.
  // Two edits each: a changed letter and a swap, or two swaps.
  assert.equal(nearest('korixidea', ['corixidae'], spellLimit('korixidea')), 'corixidae');
  assert.equal(nearest('bateidea', ['baetidae'], spellLimit('bateidea')), null);
  assert.equal(nearest('baetidea', ['baetidae'], spellLimit('baetidea')), 'baetidae');
});
