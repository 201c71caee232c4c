// The automatic family of the macroinvertebrate sheet in the browser, with a
// fake taxon service on loopback that the program asks: proposals while
// typing, the user's own entries, "Aceptar propuestas" and undo, the lookup
// of unknown genera (three at a time, stopped by the first failure), and
// what reaches the data file.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { withWorkbench, closeBrowser, paste, cell, savedState as saved, sleep, waitFor, WEB, newestToast } from './harness.js';

after(closeBrowser);

// The species-match service, answering from `names` (genus → the service's
// record, or { fail: status } for a failure; anything else matches nothing), each
// answer after `delay` ms (a name may have its own). Counts the requests and
// the most it had in hand at once.
async function fakeGbif(names) {
  const fake = { names, delay: 0, delays: {}, requests: [], inFlight: 0, maxInFlight: 0 };
  fake.server = http.createServer(async (req, res) => {
    const u = new URL(req.url, 'http://fake');
    const name = u.searchParams.get('name') || '';
    fake.requests.push({ path: u.pathname, name, rank: u.searchParams.get('rank'), kingdom: u.searchParams.get('kingdom') });
    fake.inFlight++;
    fake.maxInFlight = Math.max(fake.maxInFlight, fake.inFlight);
    await sleep(fake.delays[name] ?? fake.delay);
    fake.inFlight--;
    const a = fake.names[name];
    if (a && a.fail) {
      res.writeHead(a.fail);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(a || { matchType: 'NONE', confidence: 100 }));
  });
  await new Promise((r) => fake.server.listen(0, '127.0.0.1', r));
  fake.url = `http://127.0.0.1:${fake.server.address().port}`;
  fake.close = () => new Promise((r) => fake.server.close(r));
  return fake;
}

const genus = (name, cls, order, family) => ({
  matchType: 'EXACT', canonicalName: name, scientificName: `${name} Autor, 1900`, status: 'ACCEPTED', rank: 'GENUS',
  kingdom: 'Animalia', phylum: 'Arthropoda', class: cls, order, family, genus: name,
});

async function withMacro(state, fake, body) {
  try {
    await withWorkbench({ id: 'macro', state, gbif: fake.url }, body);
  } finally {
    await fake.close();
  }
}

const famCell = (r) => `#sheet input.at[data-r="${r}"][data-a="0"]`;
// What a family cell shows: value, tone (the cell's class), placeholder and
// hover text.
const look = (page, r) =>
  page.$eval(famCell(r), (el) => ({
    value: el.value, tone: el.parentElement.className.replace(/\battr\b/, '').trim(), placeholder: el.placeholder, title: el.title,
  }));
// The newest message: a lookup after a paste writes under the paste's.
const toast = (page) => newestToast(page);
const row = (s, name) => s.species.find((sp) => sp.name === name);

const STATE = (names) => ({
  formato: 2, unit: 'individuos', example: false,
  sites: [{ id: 'a', code: 'P1', name: '' }],
  species: names.map((name, i) => ({ name, counts: { a: i + 1 } })),
});

test('proposals follow the names; a typed family is the user\'s; an emptied cell gets the proposal back; accept and undo', async () => {
  const fake = await fakeGbif({});
  await withMacro(STATE(['Baetis sp. 2', 'Chironominae', 'Diptera', 'Elminthidae', 'Ferrissia sp.', 'Hyalella curvispina']), fake, async (page, home) => {
    assert.equal(await page.evaluate(() => window.aquor.D.FAMAUTO), true);
    // At the first drawing every row has its proposal.
    assert.deepEqual(await look(page, 1), {
      value: 'Baetidae', tone: 'fam-prop', placeholder: '',
      title: 'Propuesta de Aquor · lista incorporada de géneros de Sudamérica · Ephemeroptera. Escribe encima para cambiarla; bórrala para volver a la propuesta.',
    });
    assert.equal((await look(page, 2)).value, 'Chironomidae');
    assert.deepEqual(await look(page, 3), {
      value: '', tone: 'fam-bad', placeholder: 'falta familia', title: "Diptera es un orden o una clase: el BMWP' y el ABI necesitan la familia",
    });
    assert.deepEqual([(await look(page, 4)).value, (await look(page, 4)).tone], ['Elmidae', 'fam-amber']);
    assert.equal((await look(page, 5)).value, 'Ancylidae');
    assert.equal(await page.textContent('#famStatus'), '5 de 6 con familia · 5 propuestas de Aquor · 1 para revisar · 1 sin familia');
    assert.equal(await page.textContent('#famAceptar'), 'Aceptar propuestas');

    // A changed name: its family follows within half a second, in place,
    // and the name being typed stays as it is.
    await page.fill(cell(6, 0), 'Smicridea (Rhyacophylax) sp.');
    await waitFor(async () => (await look(page, 6)).value === 'Hydropsychidae', { timeout: 2000, what: 'the new proposal' });
    assert.equal(await page.evaluate(() => [document.activeElement.dataset.r, document.activeElement.dataset.c, document.activeElement.value].join()),
      '6,0,Smicridea (Rhyacophylax) sp.');
    let s = await saved(home, 'macro', (x) => row(x, 'Smicridea (Rhyacophylax) sp.')?.familia === 'Hydropsychidae', 'the renamed row');
    assert.deepEqual(row(s, 'Smicridea (Rhyacophylax) sp.').famAuto, { via: 'lista', de: 'Smicridea (Rhyacophylax) sp.', orden: 'Trichoptera' });

    // A family typed over a proposal is the user's: no colour, no marker,
    // and a new name does not change it.
    await page.fill(famCell(1), 'Leptophlebiidae');
    assert.equal((await look(page, 1)).tone, '');
    await page.fill(cell(1, 0), 'Andesiops peruvianus');
    await sleep(700);
    assert.equal((await look(page, 1)).value, 'Leptophlebiidae');
    s = await saved(home, 'macro', (x) => x.species[0].name === 'Andesiops peruvianus', 'the typed family');
    assert.equal(s.species[0].familia, 'Leptophlebiidae');
    assert.equal('famAuto' in s.species[0], false);

    // Emptied and left, the cell gets the proposal for the name back.
    await page.fill(famCell(1), '');
    await page.press(famCell(1), 'Tab');
    await waitFor(async () => (await look(page, 1)).value === 'Baetidae', { timeout: 2000, what: 'the proposal back' });
    assert.equal((await look(page, 1)).tone, 'fam-prop');
    s = await saved(home, 'macro', (x) => x.species[0].famAuto?.de === 'Andesiops peruvianus', 'the proposal back on disk');
    assert.equal(s.species[0].familia, 'Baetidae');

    // "Aceptar propuestas": every filled proposal becomes the user's.
    await page.click('#famAceptar');
    assert.equal(await toast(page), '5 familias aceptadas: ahora cuentan como escritas por ti');
    s = await saved(home, 'macro', (x) => x.species.filter((sp) => sp.famAuto).length === 1, 'the accepted families');
    assert.deepEqual(s.species.map((sp) => [sp.familia, sp.famAuto?.via]),
      [['Baetidae', undefined], ['Chironomidae', undefined], [undefined, 'orden'], ['Elmidae', undefined], ['Ancylidae', undefined], ['Hydropsychidae', undefined]]);
    assert.equal((await look(page, 4)).tone, '');
    assert.equal(await page.isDisabled('#famAceptar'), true);
    // Undo brings the proposals back.
    await page.click('#toastActions button');
    s = await saved(home, 'macro', (x) => x.species.filter((sp) => sp.famAuto).length === 6, 'the undone acceptance');
    assert.equal(s.species[3].famAuto.via, 'corregido');
    assert.equal((await look(page, 4)).tone, 'fam-amber');
    // Nothing was asked: every name was known offline.
    assert.equal(fake.requests.length, 0);
  });
});

test('a genus the list does not know: pending, asked on the button, proposed from the answer, undone', async () => {
  const fake = await fakeGbif({ Novogenus: genus('Novogenus', 'Insecta', 'Plecoptera', 'Gripopterygidae') });
  await withMacro(STATE(['Baetis', 'Novogenus sp.']), fake, async (page, home) => {
    assert.deepEqual(await look(page, 2), {
      value: '', tone: 'fam-empty', placeholder: 'buscar en GBIF', title: 'no está en la lista incorporada. Busca en GBIF (abajo) o escríbela.',
    });
    assert.equal(await page.textContent('#famBuscar'), 'Buscar 1 en GBIF');
    await page.click('#famBuscar');
    await waitFor(async () => (await look(page, 2)).value === 'Gripopterygidae', { what: 'the answer' });
    assert.deepEqual(await look(page, 2), {
      value: 'Gripopterygidae', tone: 'fam-prop', placeholder: '',
      title: 'Propuesta de Aquor · consulta a GBIF · Plecoptera. GBIF: Insecta · Plecoptera · Gripopterygidae (por el género). Escribe encima para cambiarla; bórrala para volver a la propuesta.',
    });
    assert.equal(await toast(page), 'GBIF: 1 familia encontrada de 1');
    assert.deepEqual(fake.requests, [{ path: '/v1/species/match', name: 'Novogenus', rank: 'GENUS', kingdom: 'Animalia' }]);
    assert.equal(await page.textContent('#famBuscar'), 'Nada que buscar');
    assert.equal(await page.isDisabled('#famBuscar'), true);
    let s = await saved(home, 'macro', (x) => x.species[1].familia === 'Gripopterygidae', 'the answer on disk');
    assert.equal(s.taxref.novogenus.familia, 'Gripopterygidae');
    assert.equal(s.taxref.novogenus.match, 'genero');
    assert.match(s.taxref.novogenus.fecha, /^\d{4}-\d\d-\d\dT/);
    assert.equal(s.species[1].famAuto.via, 'gbif');
    // The review table names the row and why.
    assert.deepEqual(await page.$$eval('.fam-review tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent))),
      [['Novogenus sp.', 'Gripopterygidae', 'GBIF: Insecta · Plecoptera · Gripopterygidae (por el género)']]);

    // Undo: the answer and the proposal go; the row is pending again.
    await page.click('#toastActions button');
    s = await saved(home, 'macro', (x) => !x.species[1].familia, 'the undone lookup');
    assert.equal(s.taxref?.novogenus, undefined);
    assert.equal(s.species[1].famAuto.pendiente, true);
    assert.equal((await look(page, 2)).placeholder, 'buscar en GBIF');
  });
});

test('a pasted table is looked up by itself, three at a time; the first failure stops the round; what was typed meanwhile stays on undo', async () => {
  const names = {
    Alfagenus: genus('Alfagenus', 'Insecta', 'Diptera', 'Chironomidae'),
    Betagenus: { fail: 503 },
    Gammagenus: genus('Gammagenus', 'Insecta', 'Coleoptera', 'Elmidae'),
    Deltagenus: genus('Deltagenus', 'Insecta', 'Odonata', 'Gomphidae'),
    Epsilongenus: genus('Epsilongenus', 'Clitellata', 'Haplotaxida', 'Naididae'),
    Zetagenus: genus('Zetagenus', 'Gastropoda', '', 'Planorbidae'),
  };
  const fake = await fakeGbif(names);
  // The failure comes at once, the others later: the two requests already
  // sent finish, and no new one starts.
  fake.delay = 400;
  fake.delays.Betagenus = 0;
  await withMacro(null, fake, async (page, home) => {
    const table = ['Taxón\tP1\tP2', 'Baetis sp.\t3\t1', ...Object.keys(names).map((n, i) => `${n} sp.\t${i + 1}\t`), 'Xyzigenus\t1\t1'].join('\n') + '\n';
    await paste(page, cell(0, 0), table);
    await waitFor(async () => /^No se pudo consultar GBIF/.test(await toast(page)), { what: 'the failed round' });
    assert.equal(await toast(page),
      'No se pudo consultar GBIF (GBIF respondió Service Unavailable): sin internet o la red lo bloquea. Escribe esas familias a mano o reintenta más tarde.');
    assert.deepEqual(fake.requests.map((r) => r.name).sort(), ['Alfagenus', 'Betagenus', 'Gammagenus']);
    assert.ok(fake.maxInFlight <= 3);
    assert.match(await page.textContent('#famStatus'), /Sin conexión con GBIF \(GBIF respondió Service Unavailable\)$/);
    // The answers received are kept and used.
    let s = await saved(home, 'macro', (x) => x.taxref && Object.keys(x.taxref).length === 2, 'the answers of the failed round');
    assert.deepEqual(Object.keys(s.taxref).sort(), ['alfagenus', 'gammagenus']);
    assert.deepEqual(s.species.map((sp) => sp.familia ?? ''), ['Baetidae', 'Chironomidae', '', 'Elmidae', '', '', '', '']);
    assert.equal(await page.textContent('#famBuscar'), 'Buscar 5 en GBIF');

    // The service is back; a slow round, during which a family is typed.
    names.Betagenus = genus('Betagenus', 'Insecta', 'Trichoptera', 'Hydroptilidae');
    fake.delays = {};
    fake.maxInFlight = 0;
    fake.requests.length = 0;
    await page.click('#famBuscar');
    assert.equal(await page.textContent('#famBuscar'), 'Consultando GBIF…');
    await page.fill(famCell(1), 'Leptophlebiidae');
    await waitFor(async () => /^GBIF: /.test(await toast(page)), { what: 'the second round' });
    assert.equal(await toast(page), 'GBIF: 4 familias encontradas de 5');
    assert.deepEqual(fake.requests.map((r) => r.name).sort(), ['Betagenus', 'Deltagenus', 'Epsilongenus', 'Xyzigenus', 'Zetagenus']);
    assert.equal(fake.maxInFlight, 3);
    s = await saved(home, 'macro', (x) => x.species[2].familia === 'Hydroptilidae', 'the second round on disk');
    assert.deepEqual(s.species.map((sp) => [sp.familia ?? '', sp.famAuto?.via ?? '']), [
      ['Leptophlebiidae', ''], ['Chironomidae', 'gbif'], ['Hydroptilidae', 'gbif'], ['Elmidae', 'gbif'], ['Gomphidae', 'gbif'],
      ['Naididae', 'gbif'], ['Planorbidae', 'gbif'], ['', 'sin'],
    ]);
    assert.equal(s.species[7].famAuto.nota, 'GBIF no reconoce «Xyzigenus»: revisa la grafía');
    // Undo takes back the round, not the family typed while it ran.
    await page.click('#toastActions button');
    s = await saved(home, 'macro', (x) => !x.species[2].familia, 'the undone round');
    assert.equal(s.species[0].familia, 'Leptophlebiidae');
    assert.equal(s.species[2].famAuto.pendiente, true);
    assert.equal(await page.textContent('#famBuscar'), 'Buscar 5 en GBIF');
  });
});

test('with the lookup on paste switched off, a pasted table waits for the button', async () => {
  const fake = await fakeGbif({ Alfagenus: genus('Alfagenus', 'Insecta', 'Diptera', 'Chironomidae') });
  await withMacro(STATE(['Baetis']), fake, async (page, home) => {
    await page.uncheck('#famOnline');
    assert.equal(await toast(page), 'Ya no se consulta GBIF al pegar: usa el botón cuando quieras');
    await saved(home, 'macro', (x) => x.tax?.famOnline === false, 'the switch on disk');
    await paste(page, cell(0, 0), 'Taxón\tP1\nAlfagenus sp.\t2\nBaetis\t1\n');
    await sleep(500);
    assert.equal(fake.requests.length, 0);
    assert.equal((await look(page, 1)).placeholder, 'buscar en GBIF');
    // The switch survives the new table.
    assert.equal(await page.isChecked('#famOnline'), false);
    await page.check('#famOnline');
    assert.equal(await toast(page), 'Al pegar, lo que no esté en la lista se buscará en GBIF');
    await saved(home, 'macro', (x) => x.tax && !('famOnline' in x.tax), 'the switch back on');
  });
});

test('only the macroinvertebrate page holds the genus list and the family card', async () => {
  const pages = Object.fromEntries(['macro', 'fitoplancton', 'fitobentos', 'zooplancton', 'peces']
    .map((id) => [id, fs.readFileSync(path.join(WEB, 'g', `${id}.html`), 'utf8')]));
  // Genera of the list that no dictionary or other text names.
  for (const [id, html] of Object.entries(pages)) {
    const has = ['andesiops', 'austrelmis', 'hebetancylus'].map((g) => html.includes(`${g}:`));
    assert.deepEqual(has, id === 'macro' ? [true, true, true] : [false, false, false], id);
  }
  const fake = await fakeGbif({});
  try {
    await withWorkbench({ id: 'zooplancton', gbif: fake.url }, async (page) => {
      assert.equal(await page.evaluate(() => window.aquor.D.FAMAUTO), false);
      assert.equal(await page.$('#famCard'), null);
    });
  } finally {
    await fake.close();
  }
});
