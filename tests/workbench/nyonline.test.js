// The online classification into Nygaard groups: classifications as the
// lookup answers them, the pending rows, a run's lookups (three at a time,
// stopping at the first failure) and what its end writes, and the texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  taxGrupo, withGrupo, taxPendientes, taxJobs, taxAsk, taxApply, taxWillWrite, taxMessage, taxStatus, taxButton, taxTable,
  taxCounts, ORD_CENTRALES, ORD_PENNADAS, ORD_CHLOROCOC, ORD_OTROS_VERDES,
} from '../../workbench/indices/nyonline.js';
import { nyGroup, NY_LABEL, NY_KEYS } from '../../workbench/indices/nygaard.js';

// An answer as the lookup gives it: [kingdom, phylum, class, order, family].
const ans = (reino, division, clase, orden, familia = '', match = 'genero') => ({
  nombre: 'x', fuente: 'gbif', match, aceptado: '', autor: '', estado: 'ACCEPTED', reino, division, clase, orden, familia, genero: '',
});

test('a classification gives a group or a reason to review', () => {
  const cases = [
    ['Microcystis', ans('Bacteria', 'Cyanobacteria', 'Cyanophyceae', 'Chroococcales', 'Microcystaceae'), 'cian'],
    ['Oscillatoria, only the order', ans('Bacteria', '', '', 'Oscillatoriales'), 'cian'],
    ['Cosmarium', ans('Plantae', 'Charophyta', 'Zygnematophyceae', 'Desmidiales', 'Desmidiaceae'), 'desm'],
    ['Closterium, by its family before its order', ans('Plantae', 'Charophyta', 'Zygnematophyceae', 'Zygnematales', 'Closteriaceae'), 'desm'],
    ['Aulacoseira', ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', 'Aulacoseirales', 'Aulacoseiraceae'), 'cent'],
    ['Cyclotella', ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', 'Stephanodiscales', 'Stephanodiscaceae'), 'cent'],
    ['a centric class without order', ans('Chromista', 'Ochrophyta', 'Mediophyceae', ''), 'cent'],
    ['Navicula', ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', 'Naviculales', 'Naviculaceae'), 'penn'],
    ['a diadesmid is a pennate diatom, not a desmid', ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', 'Diadesmidiales', 'Diadesmidaceae'), 'penn'],
    ['Fragilariophyceae without order', ans('Chromista', 'Ochrophyta', 'Fragilariophyceae', ''), 'penn'],
    ['Euglena', ans('Protozoa', 'Euglenozoa', 'Euglenoidea', 'Euglenales', 'Euglenaceae'), 'eugl'],
    ['Ceratium', ans('Chromista', 'Myzozoa', 'Dinophyceae', 'Gonyaulacales', 'Ceratiaceae'), 'otro'],
    ['Cryptomonas', ans('Chromista', 'Cryptophyta', 'Cryptophyceae', 'Cryptomonadales', 'Cryptomonadaceae'), 'otro'],
    ['Scenedesmus', ans('Plantae', 'Chlorophyta', 'Chlorophyceae', 'Sphaeropleales', 'Scenedesmaceae'), 'chlo'],
    ['Oocystis', ans('Plantae', 'Chlorophyta', 'Trebouxiophyceae', 'Chlorellales', 'Oocystaceae'), 'chlo'],
    ['Chlamydomonas', ans('Plantae', 'Chlorophyta', 'Chlorophyceae', 'Chlamydomonadales', 'Chlamydomonadaceae'), 'otro'],
  ];
  for (const [what, a, grupo] of cases) assert.deepEqual(taxGrupo(a), { grupo, revisar: null }, what);
  const review = [
    ['a diatom order outside both lists', ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', 'Climacospheniales'),
      'Diatomea (Climacospheniales): indica si es central o pennada'],
    ['a diatom with class only', ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', ''), 'Diatomea (Bacillariophyceae): indica si es central o pennada'],
    ['a diatom with nothing below the phylum', ans('Chromista', 'Bacillariophyta', '', ''), 'Diatomea (orden desconocido): indica si es central o pennada'],
    ['a Trebouxiales alga', ans('Plantae', 'Chlorophyta', 'Trebouxiophyceae', 'Trebouxiales', 'Trebouxiaceae'),
      'Alga verde (Trebouxiales): indica si va como Chlorococcales, Desmidiáceas u Otro'],
    ['an answer without classification', ans('', '', '', '', '', 'ninguna'), 'Sin clasificación'],
    ['a kingdom alone is no classification', ans('Plantae', '', '', ''), 'Sin clasificación'],
    ['an unforeseen one', ans('Animalia', 'Rotifera', 'Eurotatoria', 'Ploima', 'Brachionidae'), 'Clasificación no prevista (Rotifera · Eurotatoria · Ploima)'],
    ['an unforeseen one with gaps', ans('Fungi', '', 'Chytridiomycetes', ''), 'Clasificación no prevista (Chytridiomycetes)'],
  ];
  for (const [what, a, revisar] of review) assert.deepEqual(taxGrupo(a), { grupo: null, revisar }, what);
  // Accents and case do not matter; the reason keeps the answer's spelling.
  assert.equal(taxGrupo(ans('', 'CYANOBACTERIA', '', '')).grupo, 'cian');
  assert.equal(taxGrupo(ans('Bacteria', '', '', 'Nostocales')).grupo, 'cian');
  assert.equal(taxGrupo(ans('Plantae', '', '', 'Nostocales')).revisar, 'Clasificación no prevista (Nostocales)');
  assert.equal(taxGrupo(null).revisar, 'Sin clasificación');
});

test('the order lists as published', () => {
  assert.deepEqual([ORD_CENTRALES.size, ORD_PENNADAS.size, ORD_CHLOROCOC.size, ORD_OTROS_VERDES.size], [24, 24, 7, 12]);
  // Every centric or pennate order is found by its list, never as a desmid.
  for (const o of ORD_CENTRALES) assert.equal(taxGrupo(ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', o)).grupo, 'cent', o);
  for (const o of ORD_PENNADAS) assert.equal(taxGrupo(ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', o)).grupo, 'penn', o);
  for (const o of ORD_CHLOROCOC) assert.equal(taxGrupo(ans('Plantae', 'Chlorophyta', '', o)).grupo, 'chlo', o);
  for (const o of ORD_OTROS_VERDES) assert.equal(taxGrupo(ans('Plantae', 'Chlorophyta', '', o)).grupo, 'otro', o);
});

test('every label a run writes reads back as its group', () => {
  for (const k of NY_KEYS) assert.equal(nyGroup(NY_LABEL[k]), k);
  const a = withGrupo(ans('Plantae', 'Chlorophyta', 'Trebouxiophyceae', 'Trebouxiales'));
  assert.equal(a.grupo, '');
  assert.match(a.revisar, /^Alga verde/);
  assert.deepEqual(Object.keys(withGrupo({ ...a, orden: 'Sphaeropleales' })).includes('revisar'), false);
});

const rows = () => [
  { name: 'Cosmarium sp. 1', counts: {} },
  { name: 'Cosmarium sp. 2', grupo: '  ', counts: {} },
  { name: 'Navicula cryptocephala', counts: {} },
  { name: 'Synedra sp.', grupo: 'Diatomea', counts: {} },
  { name: 'Aulacoseira granulata', grupo: 'Diatomeas centrales', counts: {} },
  { name: '  ', counts: {} },
  { name: 'sp. 3', counts: {} },
  { name: 'Alga verde rara', counts: {} },
];

test('pending rows and their names: one query per name, the user\'s text left alone', () => {
  const sp = rows();
  const pend = taxPendientes(sp);
  assert.deepEqual(pend.map((r) => r.name), ['Cosmarium sp. 1', 'Cosmarium sp. 2', 'Navicula cryptocephala', 'sp. 3', 'Alga verde rara']);
  const jobs = taxJobs(pend);
  assert.deepEqual(jobs.map((j) => [j.key, j.rows.length]), [['cosmarium', 2], ['navicula cryptocephala', 1], ['alga verde', 1]]);
});

// A fake lookup: answers by query name after `ms`, counting what is in flight.
function fakeAsk(table, { ms = 5, failOn = null } = {}) {
  const seen = { calls: [], inFlight: 0, max: 0 };
  const ask = async (parts) => {
    seen.calls.push(parts.consulta);
    seen.inFlight++;
    seen.max = Math.max(seen.max, seen.inFlight);
    await new Promise((r) => setTimeout(r, ms));
    seen.inFlight--;
    if (failOn && parts.consulta === failOn) throw new Error('no se pudo conectar');
    const a = table[parts.consulta];
    if (!a) return ans('', '', '', '', '', 'ninguna');
    return a;
  };
  return { ask, seen };
}

const TABLE = {
  Cosmarium: ans('Plantae', 'Charophyta', 'Zygnematophyceae', 'Desmidiales', 'Desmidiaceae'),
  'Navicula cryptocephala': { ...ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', 'Naviculales'), match: 'exacta' },
};

test('a run: names asked once, written into every row of the name, counted', async () => {
  const state = { species: rows(), taxref: {} };
  const jobs = taxJobs(taxPendientes(state.species));
  const { ask, seen } = fakeAsk(TABLE);
  const res = await taxAsk(jobs, { cached: (k) => !!state.taxref[k], ask, now: () => '2026-01-01T00:00:00.000Z' });
  assert.deepEqual(seen.calls.sort(), ['Alga verde', 'Cosmarium', 'Navicula cryptocephala']);
  assert.equal(res.queried, 3);
  assert.equal(res.error, null);
  assert.equal(res.answers.get('cosmarium').grupo, 'desm');
  assert.equal(res.answers.get('cosmarium').fecha, '2026-01-01T00:00:00.000Z');
  assert.equal(res.answers.get('alga verde').revisar, 'Sin clasificación');
  assert.ok(taxWillWrite(state.species, state.taxref, res.answers));
  const counts = taxApply(state, state.species, res.answers);
  assert.deepEqual(counts, { completados: 3, revisar: 0, sinResultado: 1 });
  assert.deepEqual(state.species.map((r) => r.grupo ?? ''), [
    'Desmidiáceas', 'Desmidiáceas', 'Diatomeas pennadas', 'Diatomea', 'Diatomeas centrales', '', '', '',
  ]);
  assert.deepEqual(Object.keys(state.taxref).sort(), ['alga verde', 'cosmarium', 'navicula cryptocephala']);
  // A second run asks nothing: what is left pending has its answer cached.
  const again = fakeAsk(TABLE);
  const res2 = await taxAsk(taxJobs(taxPendientes(state.species)), { cached: (k) => !!state.taxref[k], ask: again.ask });
  assert.deepEqual(again.seen.calls, []);
  assert.equal(res2.queried, 0);
  assert.equal(taxWillWrite(state.species, state.taxref, res2.answers), false);
  assert.deepEqual(taxApply(state, state.species, res2.answers), { completados: 0, revisar: 0, sinResultado: 1 });
});

test('undecided answers: rows counted to review on every run, nothing written', () => {
  const species = [{ name: 'Trebouxia sp.', counts: {} }, { name: 'Trebouxia sp. 2', counts: {} }];
  const state = { species, taxref: { trebouxia: { ...ans('Plantae', 'Chlorophyta', 'Trebouxiophyceae', 'Trebouxiales'), fecha: 'x' } } };
  // The cached answer had no group members: it is classified on the way.
  for (let k = 0; k < 2; k++) assert.deepEqual(taxApply(state, species, new Map()), { completados: 0, revisar: 2, sinResultado: 0 });
  assert.equal(state.taxref.trebouxia.grupo, '');
  assert.match(state.taxref.trebouxia.revisar, /^Alga verde \(Trebouxiales\)/);
  assert.deepEqual(species.map((s) => s.grupo), [undefined, undefined]);
});

test('a group typed during the run is never overwritten', async () => {
  const state = { species: rows(), taxref: {} };
  const jobs = taxJobs(taxPendientes(state.species));
  const { ask } = fakeAsk(TABLE);
  const run = taxAsk(jobs, { cached: () => false, ask });
  state.species[1].grupo = 'Otro';
  const res = await run;
  assert.deepEqual(taxApply(state, state.species, res.answers), { completados: 2, revisar: 0, sinResultado: 1 });
  assert.deepEqual(state.species.slice(0, 3).map((r) => r.grupo), ['Desmidiáceas', 'Otro', 'Diatomeas pennadas']);
});

test('three at a time from one queue; the first failure stops the queue', async () => {
  const names = Array.from({ length: 20 }, (_, i) => ({ name: `Genus${String.fromCharCode(97 + i)}xx`, counts: {} }));
  const jobs = taxJobs(names);
  const ok = fakeAsk({}, { ms: 3 });
  const res = await taxAsk(jobs, { cached: () => false, ask: ok.ask });
  assert.equal(ok.seen.max, 3);
  assert.equal(ok.seen.calls.length, 20);
  assert.equal(res.answers.size, 20);
  // The fifth name fails: the two already sent finish, nothing more is asked.
  const bad = fakeAsk({}, { ms: 3, failOn: jobs[4].parts.consulta });
  const res2 = await taxAsk(jobs, { cached: () => false, ask: bad.ask });
  assert.equal(res2.error, 'no se pudo conectar');
  assert.ok(bad.seen.calls.length <= 7, String(bad.seen.calls.length));
  assert.equal(res2.answers.size, bad.seen.calls.length - 1);
  assert.equal(res2.queried, bad.seen.calls.length - 1);
});

test('messages, the button, the status line and the card table', () => {
  assert.equal(taxMessage({ error: 'no se pudo conectar' }),
    'No se pudo consultar la clasificación: no se pudo conectar. Escribe los grupos a mano o reintenta cuando haya internet.');
  assert.equal(taxMessage({ error: null, completados: 1, revisar: 0, sinResultado: 0 }), 'Clasificación desde GBIF: 1 grupo completado');
  assert.equal(taxMessage({ error: null, completados: 3, revisar: 2, sinResultado: 1 }),
    'Clasificación desde GBIF: 3 grupos completados · 2 para revisar · 1 sin resultado');
  assert.equal(taxMessage({ error: null, completados: 0, revisar: 0, sinResultado: 0 }), 'Clasificación desde GBIF: sin cambios');
  assert.deepEqual([taxButton(true, 4), taxButton(false, 0), taxButton(false, 1), taxButton(false, 5)], [
    { text: 'Consultando…', disabled: true }, { text: 'Nada pendiente', disabled: true },
    { text: 'Completar 1 taxón', disabled: false }, { text: 'Completar 5 taxones', disabled: false },
  ]);
  assert.deepEqual(taxStatus({ running: true, last: null, named: 0, withGroup: 0 }), ['Consultando…', 'Primero carga la tabla.']);
  assert.deepEqual(taxStatus({ running: false, last: { error: 'x' }, named: 3, withGroup: 1 }), ['Sin conexión con GBIF: x', '1 de 3 con grupo.']);
  assert.deepEqual(taxStatus({ running: false, last: { error: null, queried: 1, completados: 2, revisar: 0, sinResultado: 1 }, named: 3, withGroup: 2 }),
    ['Última consulta: 1 taxón · 2 completados · 1 sin resultado', '2 de 3 con grupo.']);
  const species = [
    { name: 'Cosmarium sp. 1', grupo: 'Desmidiáceas' },
    { name: 'Trebouxia sp.' },
    { name: 'Nada nada' },
    { name: 'Navicula', grupo: 'Diatomea' },
    { name: 'Sin consulta' },
  ];
  const taxref = {
    cosmarium: { ...TABLE.Cosmarium, nombre: 'Cosmarium', grupo: 'desm', estado: 'SYNONYM' },
    trebouxia: withGrupo({ ...ans('Plantae', 'Chlorophyta', 'Trebouxiophyceae', 'Trebouxiales'), nombre: 'Trebouxia', match: 'exacta' }),
    'nada nada': withGrupo({ ...ans('', '', '', '', '', 'ninguna'), nombre: 'Nada nada' }),
    navicula: withGrupo({ ...ans('Chromista', 'Ochrophyta', 'Bacillariophyceae', 'Naviculales'), nombre: 'Navicula' }),
  };
  assert.deepEqual(taxTable(species, taxref), [
    { name: 'Cosmarium sp. 1', consulta: 'Cosmarium', genero: true, estado: 'synonym', clasif: 'Plantae · Charophyta · Zygnematophyceae · Desmidiales · Desmidiaceae', grupo: 'Desmidiáceas', revisar: '', sinResultado: false },
    { name: 'Trebouxia sp.', consulta: 'Trebouxia', genero: false, estado: '', clasif: 'Plantae · Chlorophyta · Trebouxiophyceae · Trebouxiales', grupo: null, revisar: 'Alga verde (Trebouxiales): indica si va como Chlorococcales, Desmidiáceas u Otro', sinResultado: false },
    { name: 'Nada nada', consulta: 'Nada nada', genero: false, estado: '', clasif: '—', grupo: null, revisar: '', sinResultado: true },
    { name: 'Navicula', consulta: 'Navicula', genero: true, estado: '', clasif: 'Chromista · Ochrophyta · Bacillariophyceae · Naviculales', grupo: null, revisar: '', sinResultado: false },
  ]);
  assert.deepEqual(taxCounts(species), { named: 5, withGroup: 1 });
});
