// The automatic family: the worked cases, cached lookup answers, proposals on
// rows and what the user wrote, the memo across redraws, the family cell,
// the lookup round, the genus list's integrity and the genus→family pairs
// that the regional keys agree on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  famResolve, famAutoSp, famAutoAll, famAceptar, famCellState, famPending, famLookup, famFoundByLookup,
  famLookupMessage, famAceptarMessage, errorText, famTables, famSummary, famOnlineOn, setFamOnline,
  FAM_GRUPOS, FAM_SUB, FAM_ORDENES, FAM_VARIANTES, FAM_ANCYLIDAE, FAM_VIA,
} from '../../workbench/entry/famauto.js';
import { FAMDIC, GENERA, buildFamdic } from '../../workbench/entry/famdic.js';
import { FAMDIC as PAGE_FAMDIC } from '../../workbench/entry/famdic-page.js';
import { taxStore, taxParts } from '../../workbench/taxa/taxon.js';
import { FAMS, FAMILY_GROUP } from '../../workbench/taxa/families.js';
import { BUILT_IN } from '../../workbench/indices/bio-tables.js';
import { makeTranslator } from '../../workbench/frame/i18n.js';

const I18N = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'workbench', 'frame', 'i18n');
const ctxOf = (taxref = {}, tableNames = []) => ({ dic: FAMDIC, taxref, tableNames });
const ATTR = { emptyTitle: "Sin familia: sin ella el taxón no entra en el BMWP', el ASPT' ni el ABI" };

// A row as the sheet holds it, after the proposals were applied.
function proposed(name, ctx = ctxOf()) {
  const sp = { name, counts: {} };
  famAutoSp(sp, ctx);
  return sp;
}

test('the worked cases: family, source, note and how the cell looks', () => {
  // [name, family ('' none), via, tone of the cell, note pattern (optional), placeholder]
  const cases = [
    ['Chironominae', 'Chironomidae', 'lista', 'prop', /^Chironominae es una subfamilia o tribu de Chironomidae$/],
    ['Orthocladiinae sp. 1', 'Chironomidae', 'lista', 'prop'],
    ['Tubificinae', 'Naididae', 'lista', 'prop'],
    ['Diptera', '', 'orden', 'bad', /^Diptera es un orden o una clase: el BMWP' y el ABI necesitan la familia$/, 'falta familia'],
    ['Trichoptera (pupa)', '', 'orden', 'bad', null, 'falta familia'],
    ['Oligoquetos', 'Oligochaeta', 'grupo', 'prop', /grupo por encima de familia/],
    ['Hirudinea', 'Hirudinea', 'grupo', 'prop'],
    ['Acari', 'Hydracarina', 'grupo', 'prop'],
    ['Elminthidae', 'Elmidae', 'corregido', 'amber', /^escrito «Elminthidae»; la grafía aceptada es Elmidae$/],
    ['Palemonidae', 'Palaemonidae', 'corregido', 'amber', /la grafía aceptada es Palaemonidae/],
    ['Palaemonidae', 'Palaemonidae', 'nombre', 'prop', /^el nombre ya es una familia$/],
    ['Leptophlebidae', 'Leptophlebiidae', 'corregido', 'amber', /^escrito «Leptophlebidae»: ¿Leptophlebiidae\?$/],
    ['Baetidea', 'Baetidae', 'corregido', 'amber', /^escrito «Baetidea»: ¿Baetidae\?$/],
    ['Planorbiae', 'Planorbidae', 'corregido', 'amber'],
    ['Empididai', 'Empididae', 'corregido', 'amber'],
    ['Coloburiscide', 'Coloburiscidae', 'corregido', 'amber'],
    ['Xyzidae', 'Xyzidae', 'nombre', 'prop', /^familia que no está en la lista incorporada: revisa la grafía$/],
    ['Ferrissia sp.', 'Ancylidae', 'lista', 'prop', /^hoy Planorbidae \(Ancylinae\)/],
    ['Hebetancylus moricandi', 'Ancylidae', 'lista', 'prop'],
    ['Ferrisia', 'Ancylidae', 'corregido', 'amber', /^género escrito «Ferrisia»: ¿Ferrissia\?$/],
    ['Biomphalaria', 'Planorbidae', 'lista', 'prop'],
    ['Baetis sp. 2', 'Baetidae', 'lista', 'prop'],
    ['baetis', 'Baetidae', 'lista', 'prop'],
    ['Andesiops peruvianus', 'Baetidae', 'lista', 'prop'],
    ['Smicridea (Rhyacophylax) sp.', 'Hydropsychidae', 'lista', 'prop'],
    ['Hyalella cf. curvispina', 'Hyalellidae', 'lista', 'prop'],
    ['Austrelmis aff. condimentarius', 'Elmidae', 'lista', 'prop'],
    ['Heleobia s. l.', 'Cochliopidae', 'lista', 'prop'],
    ['Limnodrilus hoffmeisteri', 'Naididae', 'lista', 'prop'],
    ['Chironomidae (rojos)', 'Chironomidae', 'nombre', 'prop'],
    ['Baetodez', 'Baetidae', 'corregido', 'amber', /^género escrito «Baetodez»: ¿Baetodes\?$/],
    ['Xenochironomuss', 'Chironomidae', 'corregido', 'amber'],
    ['Unknownia', '', 'sin', 'empty', /^no está en la lista incorporada$/, 'buscar en GBIF'],
  ];
  for (const [name, fam, via, tone, note, placeholder] of cases) {
    const sp = proposed(name);
    assert.equal(sp.familia ?? '', fam, `${name}: family`);
    assert.equal(sp.famAuto.via, via, `${name}: via`);
    assert.equal(sp.famAuto.de, name.trim());
    if (note) assert.match(sp.famAuto.nota, note, name);
    const cell = famCellState(sp, ATTR);
    assert.equal(cell.tone, tone, `${name}: tone`);
    if (placeholder) assert.equal(cell.placeholder, placeholder, name);
  }
  assert.equal(proposed('Ferrissia sp.').famAuto.orden, 'Hygrophila');
  assert.equal(proposed('Baetis sp. 2').famAuto.orden, 'Ephemeroptera');
  assert.equal(proposed('Unknownia').famAuto.pendiente, true);
  // Nothing to go on: no family and no marker.
  for (const name of ['', '   ', '12', 'sp.', '(rojos)']) {
    const sp = proposed(name);
    assert.equal(famResolve(name, ctxOf()), null, name);
    assert.deepEqual([sp.familia, sp.famAuto], [undefined, undefined], name);
  }
});

test('a score table\'s own family name is proposed as written there', () => {
  const names = ['Xenidae (Strepsiptera)', 'Baetidae'];
  const r = famResolve('Xenidae', ctxOf({}, names));
  assert.deepEqual([r.fam, r.via, r.nota], ['Xenidae', 'nombre', 'familia de la tabla de puntaje, que no está en la lista incorporada']);
  // Without that table the same name asks for a check of its spelling.
  assert.match(famResolve('Xenidae', ctxOf({}, [])).nota, /revisa la grafía/);
});

test('a genus placed in two families asks to choose, and is never a spelling target', () => {
  const dic = buildFamdic({ Baetidae: 'Baetis Duplex', Caenidae: 'Caenis Duplex' });
  const ctx = { dic, taxref: {}, tableNames: [] };
  const sp = { name: 'Duplex sp.' };
  famAutoSp(sp, ctx);
  assert.equal(sp.familia, undefined);
  assert.deepEqual(sp.famAuto.opciones, ['Baetidae', 'Caenidae']);
  assert.equal(sp.famAuto.nota, 'el género Duplex existe en más de una familia (Baetidae, Caenidae): elige');
  assert.deepEqual(famCellState(sp, ATTR), { tone: 'amber', placeholder: '¿cuál?', title: sp.famAuto.nota });
  assert.equal(famResolve('Dupleks', ctx).pendiente, true);
  assert.equal(famResolve('Baetiz', ctx).fam, 'Baetidae');
});

test('cached lookup answers: family, genus level, no match, and a match without a family', () => {
  const taxref = {};
  taxStore({ taxref }, [
    ['novagenus', { nombre: 'Novagenus', match: 'genero', clase: 'Insecta', orden: 'Diptera', familia: 'Chironomidae' }],
    ['novagenus alius', { nombre: 'Novagenus alius', match: 'exacta', clase: 'Insecta', orden: '', familia: 'Tipulidae' }],
    ['nadaus', { nombre: 'Nadaus', match: 'ninguna' }],
    ['sinfamus', { nombre: 'Sinfamus', match: 'genero', clase: 'Insecta', orden: 'Diptera', familia: '' }],
    ['rarus', { nombre: 'Rarus', match: 'exacta', aceptado: 'Rarus', clase: '', orden: '', familia: '' }],
  ], '2025-01-01T00:00:00Z');
  const ctx = ctxOf(taxref);
  const want = [
    ['Novagenus sp.', 'Chironomidae', 'GBIF: Insecta · Diptera · Chironomidae (por el género)', 'Diptera'],
    ['Novagenus beta', 'Chironomidae', 'GBIF: Insecta · Diptera · Chironomidae (por el género)', 'Diptera'],
    ['Novagenus alius', 'Tipulidae', 'GBIF: Insecta · Tipulidae', undefined],
    ['Sinfamus', '', 'GBIF: Insecta · Diptera (por el género)', 'Diptera'],
    ['Rarus', '', 'GBIF: Rarus', undefined],
  ];
  for (const [name, fam, nota, orden] of want) {
    const sp = proposed(name, ctx);
    assert.equal(sp.familia ?? '', fam, name);
    assert.equal(sp.famAuto.via, 'gbif', name);
    assert.equal(sp.famAuto.nota, nota, name);
    assert.equal(sp.famAuto.orden, orden, name);
    assert.equal(sp.famAuto.pendiente, undefined, `${name} is not asked again`);
  }
  const none = proposed('Nadaus', ctx);
  assert.deepEqual(none.famAuto, { via: 'sin', de: 'Nadaus', nota: 'GBIF no reconoce «Nadaus»: revisa la grafía' });
  assert.deepEqual(famCellState(none, ATTR), { tone: 'empty', placeholder: 'sin familia', title: none.famAuto.nota });
  const blue = famCellState(proposed('Novagenus sp.', ctx), ATTR);
  assert.equal(blue.title, 'Propuesta de Aquor · consulta a GBIF · Diptera. GBIF: Insecta · Diptera · Chironomidae (por el género). '
    + 'Escribe encima para cambiarla; bórrala para volver a la propuesta.');
  // Only pending rows are looked up, once per query name.
  const rows = ['Sinfamus', 'Nadaus', 'Novagenus sp.', 'Otrogenus', 'Otrogenus sp. 2', 'Otrogenus cf. beta', 'Baetis'].map((n) => proposed(n, ctx));
  const { rows: pend, queries } = famPending(rows);
  assert.deepEqual(pend.map((sp) => sp.name), ['Otrogenus', 'Otrogenus sp. 2', 'Otrogenus cf. beta']);
  assert.deepEqual(queries.map((q) => q.key), ['otrogenus', 'otrogenus beta']);
  // Known names come first: the list wins over a cached answer.
  taxStore({ taxref }, [['baetis', { match: 'exacta', familia: 'Leptophlebiidae' }]], 'x');
  assert.equal(famResolve('Baetis', ctx).fam, 'Baetidae');
});

test('proposals never overwrite what the user wrote; an emptied cell gets its proposal back', () => {
  const ctx = ctxOf();
  const sp = { name: 'Baetis sp.', counts: {} };
  assert.equal(famAutoSp(sp, ctx), true);
  assert.equal(sp.familia, 'Baetidae');
  assert.equal(famAutoSp(sp, ctx), false, 'nothing new the second time');
  // The name changes: the proposal follows.
  sp.name = 'Smicridea';
  assert.equal(famAutoSp(sp, ctx), true);
  assert.deepEqual([sp.familia, sp.famAuto.de], ['Hydropsychidae', 'Smicridea']);
  // The user types a family: the sheet drops the marker; it is theirs now.
  sp.familia = 'Leptoceridae';
  delete sp.famAuto;
  sp.name = 'Baetis';
  assert.equal(famAutoSp(sp, ctx), false);
  assert.equal(sp.familia, 'Leptoceridae');
  assert.deepEqual(famCellState(sp, ATTR), { tone: '', placeholder: null, title: 'Escrita por ti: Aquor no la cambia' });
  // Emptied and left: the proposal comes back.
  delete sp.familia;
  assert.equal(famAutoSp(sp, ctx), true);
  assert.equal(sp.familia, 'Baetidae');
  // A name that gives nothing removes a proposal.
  sp.name = '123';
  assert.equal(famAutoSp(sp, ctx), true);
  assert.deepEqual([sp.familia, sp.famAuto], [undefined, undefined]);
  // An empty cell without a marker shows the attribute's own hover text.
  assert.deepEqual(famCellState({ name: '' }, ATTR), { tone: 'empty', placeholder: null, title: ATTR.emptyTitle });
  // A family pasted with spaces around it is still the user's.
  const pasted = { name: 'Baetis', familia: ' Caenidae ' };
  assert.equal(famAutoSp(pasted, ctx), false);
});

test('famAutoAll: every named row, unnamed rows lose proposals, "Aceptar propuestas"', () => {
  const ctx = ctxOf();
  const species = [
    { name: 'Baetis' },
    { name: 'Hyalella', familia: 'Dogielinotidae' },
    { name: '', familia: 'Baetidae', famAuto: { via: 'lista', de: 'Baetis' } },
    { name: '  ', familia: 'Caenidae' },
    { name: 'Diptera' },
    { name: 'Unknownia' },
    'not a row',
  ];
  assert.equal(famAutoAll(species, ctx), 4);
  assert.deepEqual(species.map((sp) => sp.familia), ['Baetidae', 'Dogielinotidae', undefined, 'Caenidae', undefined, undefined, undefined]);
  assert.equal(species[2].famAuto, undefined);
  assert.equal(famAutoAll(species, ctx), 0, 'a second pass changes nothing');
  assert.equal(famAutoAll(null, ctx), 0);
  // Accepting drops the markers of the rows that have a family, and only those.
  assert.equal(famAceptar(species), 1);
  assert.equal(species[0].famAuto, undefined);
  assert.equal(species[4].famAuto.via, 'orden');
  assert.equal(species[5].famAuto.pendiente, true);
  species[0].name = 'Caenis';
  assert.equal(famAutoAll(species, ctx), 0, 'an accepted family no longer follows the name');
  assert.equal(famAceptarMessage(1), '1 familia aceptada: ahora cuentan como escritas por ti');
  assert.equal(famAceptarMessage(3), '3 familias aceptadas: ahora cuentan como escritas por ti');
});

test('later redraws see new answers, a restored cache, other score tables and edits made between them', () => {
  const state = { taxref: {}, species: [{ name: 'Otrogenus sp.' }, { name: 'Xenidae' }, { name: 'Baetis' }] };
  const tables = ['Baetidae'];
  const ctx = () => ctxOf(state.taxref, tables);
  famAutoAll(state.species, ctx());
  assert.equal(state.species[0].famAuto.pendiente, true);
  // An answer arrives: the pending row takes it.
  const before = state.taxref;
  state.taxref = { ...before };
  taxStore(state, [['otrogenus', { match: 'genero', clase: 'Insecta', orden: 'Odonata', familia: 'Gomphidae' }]], 'x');
  assert.equal(famAutoAll(state.species, ctx()), 1);
  assert.equal(state.species[0].familia, 'Gomphidae');
  // The same cache object gaining the entry in place is seen too.
  const sp2 = { name: 'Tercerus' };
  state.species.push(sp2);
  famAutoAll(state.species, ctx());
  assert.equal(sp2.famAuto.pendiente, true);
  state.taxref.tercerus = { match: 'ninguna', fecha: 'x' };
  assert.equal(famAutoAll(state.species, ctx()), 1);
  assert.equal(sp2.famAuto.via, 'sin');
  // Undo restores the cache without the answers: the rows are pending again.
  state.taxref = before;
  assert.equal(famAutoAll(state.species, ctx()), 2);
  assert.equal(state.species[0].famAuto.pendiente, true);
  assert.equal(state.species[0].familia, undefined);
  // A score table that names the family turns the spelling warning into its entry.
  assert.match(state.species[1].famAuto.nota, /revisa la grafía/);
  assert.equal(famAutoAll(state.species, ctxOf(state.taxref, ['Xenidae'])), 1);
  assert.match(state.species[1].famAuto.nota, /tabla de puntaje/);
  // A row edited between two redraws (the same objects) is handled again.
  state.species[2].familia = '';
  state.species[2].famAuto = { via: 'lista', de: 'Baetis' };
  assert.equal(famAutoAll(state.species, ctxOf(state.taxref, ['Xenidae'])), 1);
  assert.equal(state.species[2].familia, 'Baetidae');
  // A stored marker equal in content to the proposal is not a change.
  const twin = { name: 'Baetis', familia: 'Baetidae', famAuto: { via: 'lista', de: 'Baetis', orden: 'Ephemeroptera' } };
  assert.equal(famAutoAll([twin], ctxOf()), 0);
});

test('the family cell: hover texts of every kind of proposal', () => {
  const cell = (name, ctx) => famCellState(proposed(name, ctx), ATTR);
  assert.deepEqual(cell('Chironominae'), {
    tone: 'prop', placeholder: null,
    title: 'Propuesta de Aquor · lista incorporada de géneros de Sudamérica. Escribe encima para cambiarla; bórrala para volver a la propuesta.',
  });
  assert.equal(cell('Baetis').title,
    'Propuesta de Aquor · lista incorporada de géneros de Sudamérica · Ephemeroptera. Escribe encima para cambiarla; bórrala para volver a la propuesta.');
  assert.equal(cell('Chironomidae').title,
    'Propuesta de Aquor · el nombre ya es una familia. Escribe encima para cambiarla; bórrala para volver a la propuesta.');
  assert.equal(cell('Oligochaeta').title, 'Propuesta de Aquor · grupo que los índices puntúan entero. '
    + 'grupo por encima de familia: los índices lo puntúan como grupo. Escribe encima para cambiarla; bórrala para volver a la propuesta.');
  assert.equal(cell('Elminthidae').title, 'Propuesta de Aquor: escrito «Elminthidae»; la grafía aceptada es Elmidae. '
    + 'Si está bien, déjala o usa «Aceptar propuestas»; si no, escribe la correcta.');
  assert.deepEqual(cell('Unknownia'), {
    tone: 'empty', placeholder: 'buscar en GBIF', title: 'no está en la lista incorporada. Busca en GBIF (abajo) o escríbela.',
  });
  assert.deepEqual(cell('Coleoptera'), {
    tone: 'bad', placeholder: 'falta familia', title: "Coleoptera es un orden o una clase: el BMWP' y el ABI necesitan la familia",
  });
  // The list's source does not claim to come from the lookup service.
  assert.doesNotMatch(FAM_VIA.lista, /GBIF/);
});

test('every text a proposal shows is in both dictionaries', () => {
  const taxref = {};
  taxStore({ taxref }, [
    ['novagenus', { match: 'genero', clase: 'Insecta', orden: 'Diptera', familia: 'Chironomidae' }],
    ['nadaus', { match: 'ninguna' }],
  ], 'x');
  const dup = buildFamdic({ Baetidae: 'Duplex', Caenidae: 'Duplex' });
  const texts = new Set();
  const names = ['Chironominae', 'Diptera', 'Oligoquetos', 'Elminthidae', 'Leptophlebidae', 'Xyzidae', 'Ferrissia sp.', 'Ferrisia',
    'Baetis', 'Baetodez', 'Unknownia', 'Novagenus', 'Nadaus', 'Chironomidae', 'Xenidae'];
  for (const n of names) {
    const c = famCellState(proposed(n, ctxOf(taxref, n === 'Xenidae' ? ['Xenidae'] : [])), ATTR);
    texts.add(c.title);
    if (c.placeholder) texts.add(c.placeholder);
  }
  const amb = famCellState(proposed('Duplex', { dic: dup, taxref: {}, tableNames: [] }), ATTR);
  texts.add(amb.title);
  texts.add(amb.placeholder);
  texts.add(famCellState({ name: 'x' }, ATTR).title);
  texts.add(famCellState({ name: 'x', familia: 'Baetidae' }, ATTR).title);
  for (const v of Object.values(FAM_VIA)) texts.add(v);
  texts.add(famLookupMessage({ error: 'timeout', found: 0, pending: 3 }));
  texts.add(famLookupMessage({ error: null, found: 1, pending: 3 }));
  texts.add(famLookupMessage({ error: null, found: 2, pending: 3 }));
  texts.add(famAceptarMessage(1));
  texts.add(famAceptarMessage(4));
  texts.add('No queda nada por buscar en GBIF');
  texts.add('el programa no pudo consultar (500)');
  const spanish = /\b(Propuesta|propuesta|escrito|grafía|familia|familias|género|lista|consulta|Escribe|Busca|buscar|revisa|reconoce|orden|grupo|sin|cuál|falta|aceptada|encontrada|encontradas|programa)\b/;
  for (const lang of ['en', 'pt']) {
    const T = makeTranslator(lang, JSON.parse(fs.readFileSync(path.join(I18N, `${lang}.json`), 'utf8')));
    for (const t of texts) {
      const out = T.tr(t);
      assert.notEqual(out, t, `${lang}: ${t}`);
      if (lang === 'en') assert.doesNotMatch(out, spanish, `${lang}: ${t} → ${out}`);
    }
  }
});

test('what the family card counts, and the switch of the lookup on paste', () => {
  const taxref = {};
  taxStore({ taxref }, [['novagenus', { match: 'genero', clase: 'Insecta', orden: 'Diptera', familia: 'Chironomidae' }]], 'x');
  const species = ['Baetis', 'Chironomidae', 'Elminthidae', 'Diptera', 'Unknownia', 'Novagenus', '', 'Hyalella', 'Oligochaeta']
    .map((name) => proposed(name, ctxOf(taxref)));
  species[7] = { name: 'Hyalella', familia: 'Dogielinotidae' };
  species.push({ name: 'x1' }); // named, nothing proposed
  const s = famSummary(species);
  assert.deepEqual(
    [s.t, s.c, s.prop, s.mine, s.revisar, s.sin, s.pendientes, s.aceptables],
    [9, 6, 5, 1, 1, 3, 1, 5],
  );
  assert.deepEqual(s.review.map((r) => [r.sp.name, r.fam, r.why]), [
    ['Elminthidae', 'Elmidae', 'escrito «Elminthidae»; la grafía aceptada es Elmidae'],
    ['Diptera', '', "Diptera es un orden o una clase: el BMWP' y el ABI necesitan la familia"],
    ['Unknownia', '', 'no está en la lista incorporada'],
    ['Novagenus', 'Chironomidae', 'GBIF: Insecta · Diptera · Chironomidae (por el género)'],
    ['Oligochaeta', 'Oligochaeta', 'grupo por encima de familia: los índices lo puntúan como grupo'],
    ['x1', '', ''],
  ]);
  const state = {};
  assert.equal(famOnlineOn(state), true);
  assert.equal(setFamOnline(state, false), 'Ya no se consulta GBIF al pegar: usa el botón cuando quieras');
  assert.deepEqual(state.tax, { famOnline: false });
  assert.equal(famOnlineOn(state), false);
  assert.equal(setFamOnline(state, true), 'Al pegar, lo que no esté en la lista se buscará en GBIF');
  assert.deepEqual(state.tax, {});
  assert.equal(famOnlineOn({ tax: { famOnline: 'no' } }), true);
});

// ---- the lookup round

test('the lookup round: three at a time, the first failure stops new requests, answers kept aside', async () => {
  const queries = ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((k) => ({ key: k, parts: taxParts(`${k}${k}${k}us`) }));
  let running = 0;
  let most = 0;
  const started = [];
  const ask = (parts) => new Promise((resolve, reject) => {
    running++;
    most = Math.max(most, running);
    started.push(parts.genero);
    setTimeout(() => {
      running--;
      if (parts.genero === 'Cccus') reject(new Error('Get "https://api.gbif.org/v1/species/match": dial tcp: lookup failed'));
      else resolve({ match: 'genero', familia: parts.genero });
    }, parts.genero === 'Cccus' ? 5 : 15);
  });
  const { answers, error } = await famLookup(queries, ask, 3);
  assert.equal(most, 3);
  assert.equal(error, 'dial tcp: lookup failed');
  // a, b, c went out; c failed first, so only a and b finished and nothing more started.
  assert.deepEqual(started, ['Aaaus', 'Bbbus', 'Cccus']);
  assert.deepEqual(answers.map(([k]) => k).sort(), ['a', 'b']);
  // Without failures every name is asked once.
  const all = await famLookup(queries.filter((q) => q.key !== 'c'), async (p) => ({ match: 'exacta', familia: p.genero }));
  assert.equal(all.error, null);
  assert.equal(all.answers.length, 6);
  assert.deepEqual(await famLookup([], ask), { answers: [], error: null });
  for (const [message, shown] of [
    ['plain', 'plain'],
    ['Get "https://api.gbif.org/v1/species/match?name=Baetis": dial tcp: lookup api.gbif.org: no such host', 'dial tcp: lookup api.gbif.org: no such host'],
    ['GET http://127.0.0.1:9/v1/species/match?kingdom=Animalia&name=Novus&rank=GENUS: conexión rechazada', 'conexión rechazada'],
    ['GBIF respondió Service Unavailable', 'GBIF respondió Service Unavailable'],
  ]) assert.equal(errorText(new Error(message)), shown);
  assert.equal(errorText('text'), 'text');
});

test('after a round: answers stored in one step, proposals recomputed, the message', async () => {
  const state = { taxref: {}, species: ['Otrogenus', 'Otrogenus sp.', 'Tercerus alius', 'Nadaus', 'Baetis'].map((name) => ({ name })) };
  const ctx = () => ctxOf(state.taxref);
  famAutoAll(state.species, ctx());
  const { rows, queries } = famPending(state.species);
  assert.equal(rows.length, 4);
  const replies = {
    otrogenus: { match: 'genero', clase: 'Insecta', orden: 'Odonata', familia: 'Gomphidae' },
    'tercerus alius': { match: 'exacta', clase: 'Insecta', orden: 'Coleoptera', familia: 'Elmidae' },
    nadaus: { match: 'ninguna' },
  };
  const { answers, error } = await famLookup(queries, async (p) => replies[p.consulta.toLowerCase()]);
  // While requests ran the user typed a family (the sheet drops the marker): it stays.
  state.species[4].familia = 'Leptophlebiidae';
  delete state.species[4].famAuto;
  assert.equal(taxStore(state, answers, '2025-05-05T05:05:05.000Z'), 3);
  famAutoAll(state.species, ctx());
  assert.deepEqual(state.species.map((sp) => sp.familia), ['Gomphidae', 'Gomphidae', 'Elmidae', undefined, 'Leptophlebiidae']);
  const found = famFoundByLookup(rows);
  assert.equal(found, 3);
  assert.equal(famLookupMessage({ error, found, pending: rows.length }), 'GBIF: 3 familias encontradas de 4');
  assert.equal(famLookupMessage({ error: null, found: 1, pending: 1 }), 'GBIF: 1 familia encontrada de 1');
  assert.equal(famLookupMessage({ error: 'sin red', found: 0, pending: 2 }),
    'No se pudo consultar GBIF (sin red): sin internet o la red lo bloquea. Escribe esas familias a mano o reintenta más tarde.');
  assert.equal(famPending(state.species).rows.length, 0, 'nothing left to ask');
});

// ---- the genus list

test('the genus list: indices, families, keys and the tables of the lookup', () => {
  const { fams, gen, fuente } = FAMDIC;
  assert.match(fuente, /20\d\d/);
  assert.match(fuente, /claves/);
  assert.doesNotMatch(fuente.replace(/no proviene de GBIF/, ''), /GBIF/, 'the list does not claim to come from GBIF');
  const famNames = new Set(FAMS.map((f) => f[0]));
  const used = new Set();
  for (const [f, order, cls] of fams) {
    assert.match(f, /^[A-Z][a-z]+idae$/);
    assert.ok(famNames.has(f), `${f} in the family list`);
    assert.equal(typeof order, 'string');
    assert.equal(typeof cls, 'string');
  }
  assert.equal(new Set(fams.map((f) => f[0])).size, fams.length);
  for (const [g, v] of Object.entries(gen)) {
    assert.match(g, /^[a-z-]+$/, g);
    const idx = Array.isArray(v) ? v : [v];
    if (Array.isArray(v)) assert.ok(v.length >= 2 && new Set(v).size === v.length, g);
    for (const i of idx) {
      assert.ok(Number.isInteger(i) && i >= 0 && i < fams.length, `${g}: ${i}`);
      used.add(i);
    }
  }
  assert.equal(used.size, fams.length, 'every family has a genus');
  // The shipped list places no genus in two families.
  assert.ok(Object.values(gen).every((v) => Number.isInteger(v)));
  // No genus hides a group, a subfamily or a rank.
  for (const k of [...Object.keys(FAM_GRUPOS), ...Object.keys(FAM_SUB), ...FAM_ORDENES]) assert.ok(!(k in gen), k);
  for (const k of Object.keys(FAM_VARIANTES)) assert.ok(k.endsWith('idae'));
  // The ancylids the list holds are Planorbidae today.
  const listed = [...FAM_ANCYLIDAE].filter((g) => g in gen);
  assert.ok(listed.length >= 4);
  for (const g of listed) assert.equal(fams[gen[g]][0], 'Planorbidae', g);
  // The genera named in the lookup's description.
  const named = {
    baetis: 'Baetidae', andesiops: 'Baetidae', smicridea: 'Hydropsychidae', austrelmis: 'Elmidae', hyalella: 'Hyalellidae',
    simulium: 'Simuliidae', biomphalaria: 'Planorbidae', helobdella: 'Glossiphoniidae', dugesia: 'Dugesiidae',
    chironomus: 'Chironomidae', heleobia: 'Cochliopidae', tubifex: 'Naididae', limnodrilus: 'Naididae',
  };
  for (const [g, f] of Object.entries(named)) assert.equal(fams[gen[g]]?.[0], f, g);
  // Palaemonidae is a family of the list; its misspelling is the variant.
  assert.ok(fams.some((f) => f[0] === 'Palaemonidae'));
  assert.equal(FAM_VARIANTES.palemonidae, 'Palaemonidae');
  assert.ok(!('palaemonidae' in FAM_VARIANTES));
  // The known families take in the family-to-group map.
  const t = famTables(FAMDIC);
  for (const f of Object.keys(FAMILY_GROUP)) if (f.endsWith('idae')) assert.ok(t.famSet.has(f), f);
  for (const f of ['ancylidae', 'hydrobiidae', 'helodidae', 'tubificidae']) assert.ok(t.famSet.has(f), f);
  // The page has no list outside a built macroinvertebrate page.
  assert.equal(PAGE_FAMDIC, null);
});

test('the list covers the families the score tables and the group map name, where South America has them', () => {
  // Families of the tables with no genus in the list, and why.
  const absent = {
    ancylidae: 'ancylids are Planorbidae; their genera are proposed as Ancylidae',
    hydrobiidae: 'South American "hydrobiids" are Cochliopidae, Tateidae or Pomatiopsidae today',
    tricorythidae: 'South American tricorythids are Leptohyphidae',
    rhyacophilidae: 'no South American genus',
    psychomyiidae: 'no South American genus',
    unionidae: 'no native South American genus',
    pyralidae: 'aquatic moths are Crambidae today',
    planariidae: 'South American planarians are Dugesiidae',
    helodidae: 'older name of Scirtidae',
    tubificidae: 'tubificines are Naididae',
    dogielinotidae: 'Hyalella is in Hyalellidae',
    protoneuridae: 'protoneurids are Coenagrionidae today',
    megapodagrionidae: null,
    cordulegastridae: 'no South American genus',
    sperchonidae: 'the genera are under the other spelling, Sperchontidae',
  };
  const inList = new Set(FAMDIC.fams.map((f) => f[0].toLowerCase()));
  const tableFams = Object.values(BUILT_IN).flatMap((tab) => tab.rows.map((r) => r.name.toLowerCase().replace(/\s*\(.*\)$/, '')))
    .filter((n) => n.endsWith('idae'));
  for (const f of new Set(tableFams)) assert.ok(inList.has(f) || absent[f], `score table family ${f}`);
  const mapFams = Object.keys(FAMILY_GROUP);
  const covered = mapFams.filter((f) => inList.has(f)).length;
  assert.ok(covered / mapFams.length > 0.8, `${covered} of ${mapFams.length} group-map families have genera`);
  // Every family that the genera sit under exists in the family list.
  for (const f of Object.keys(GENERA)) assert.ok(FAMS.some((x) => x[0] === f), f);
});

test('genus → family pairs on which the regional keys agree', () => {
  const pairs = [
    ['Baetodes', 'Baetidae'], ['Camelobaetidius', 'Baetidae'], ['Thraulodes', 'Leptophlebiidae'], ['Farrodes', 'Leptophlebiidae'],
    ['Meridialaris', 'Leptophlebiidae'], ['Leptohyphes', 'Leptohyphidae'], ['Tricorythodes', 'Leptohyphidae'], ['Caenis', 'Caenidae'],
    ['Lachlania', 'Oligoneuriidae'], ['Campsurus', 'Polymitarcyidae'], ['Anacroneuria', 'Perlidae'], ['Claudioperla', 'Gripopterygidae'],
    ['Gripopteryx', 'Gripopterygidae'], ['Leptonema', 'Hydropsychidae'], ['Atopsyche', 'Hydrobiosidae'], ['Helicopsyche', 'Helicopsychidae'],
    ['Phylloicus', 'Calamoceratidae'], ['Marilia', 'Odontoceridae'], ['Nectopsyche', 'Leptoceridae'], ['Chimarra', 'Philopotamidae'],
    ['Mortoniella', 'Glossosomatidae'], ['Metrichia', 'Hydroptilidae'], ['Heterelmis', 'Elmidae'], ['Macrelmis', 'Elmidae'],
    ['Psephenops', 'Psephenidae'], ['Anchytarsus', 'Ptilodactylidae'], ['Tropisternus', 'Hydrophilidae'], ['Lutrochus', 'Lutrochidae'],
    ['Corydalus', 'Corydalidae'], ['Rhagovelia', 'Veliidae'], ['Belostoma', 'Belostomatidae'], ['Limnocoris', 'Naucoridae'],
    ['Hetaerina', 'Calopterygidae'], ['Argia', 'Coenagrionidae'], ['Progomphus', 'Gomphidae'], ['Polythore', 'Polythoridae'],
    ['Gigantodax', 'Simuliidae'], ['Limonicola', 'Blephariceridae'], ['Maruina', 'Psychodidae'], ['Hexatoma', 'Limoniidae'],
    ['Atherix', 'Athericidae'], ['Aegla', 'Aeglidae'], ['Macrobrachium', 'Palaemonidae'], ['Potamolithus', 'Tateidae'],
    ['Chilina', 'Chilinidae'], ['Pomacea', 'Ampullariidae'], ['Pisidium', 'Sphaeriidae'], ['Diplodon', 'Hyriidae'],
    ['Anodontites', 'Mycetopodidae'], ['Girardia', 'Dugesiidae'], ['Physa', 'Physidae'], ['Lymnaea', 'Lymnaeidae'],
  ];
  for (const [g, f] of pairs) {
    const r = famResolve(`${g} sp.`, ctxOf());
    assert.deepEqual([r.fam, r.via], [f, 'lista'], g);
  }
});
