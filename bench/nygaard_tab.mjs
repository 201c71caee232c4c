// The phytoplankton workbench in Debian's Chromium against the real program:
//   - drawing the Nygaard quotients tab for 100 sites × 300 taxa (30 %
//     filled, every taxon with a group text), after a change of the state;
//   - the card "Clasificación en línea" for 500 rows, each with its answer
//     in the cache (the card's table has 500 rows), drawn again in place;
//   - a classification run over 200 distinct names against a species-match
//     service on loopback answering each request in 50 ms: from the click to
//     the end of the run, and the most requests the service had at once.
//
//   node bench/nygaard_tab.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, timeRenders, summary, tableState } from './tab-timing.mjs';
import { Home, Program, newPage, closeBrowser } from '../tests/e2e/harness.js';
import { startFakeGbif, match } from '../tests/e2e/fake-gbif.js';

const runs = Number(process.argv[2] || 7);
const SUB = 'fitoplancton';
const GROUPS = ['Cianobacterias', 'Chlorococcales', 'Desmidiáceas', 'Diatomeas centrales', 'Diatomeas pennadas', 'Euglenofitas', 'Otro', '', 'Diatomeas'];
// A genus-like name of letters only (digits are dropped from query names).
const genus = (i) => 'Gen' + i.toString(26).split('').map((c) => String.fromCharCode(97 + parseInt(c, 26))).join('');
const med = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(machine());

const phyto = (st) => {
  for (const s of st.sites) s.estados = { [SUB]: 'relevado' };
  st.species.forEach((sp, i) => { sp.grupo = GROUPS[i % GROUPS.length]; });
  st.unit = 'conteo';
  return st;
};

{
  const state = phyto(tableState({ taxa: 300, sites: 100, fill: 0.3, seed: 5 }));
  const { page, close } = await openTab('fitoplancton', state, '#fito');
  const times = await timeRenders(page, 'tab-fito', runs);
  console.log(`Nygaard tab for 100 sites × 300 taxa (30 % filled), after a change: ${summary(times)}`);
  await close();
}

{
  const state = phyto(tableState({ taxa: 500, sites: 3, fill: 0.5, seed: 7 }));
  state.taxref = {};
  state.species.forEach((sp, i) => {
    sp.name = `${genus(i)} sp.`;
    sp.grupo = '';
    state.taxref[genus(i).toLowerCase()] = {
      nombre: genus(i), fuente: 'gbif', match: 'genero', aceptado: genus(i), autor: '', estado: 'ACCEPTED',
      reino: 'Plantae', division: 'Chlorophyta', clase: 'Trebouxiophyceae', orden: 'Trebouxiales', familia: 'Trebouxiaceae', genero: genus(i),
      fecha: '2026-01-01T00:00:00.000Z', grupo: '', revisar: 'Alga verde (Trebouxiales): indica si va como Chlorococcales, Desmidiáceas u Otro',
    };
  });
  const { page, close } = await openTab('fitoplancton', state, '#datos');
  // The main thread's processor time (Chromium's ThreadTime) around each
  // drawing: on a shared machine the wall clock counts waits too.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const threadTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value * 1000;
  const times = [];
  for (let i = 0; i < runs + 1; i++) {
    const c0 = await threadTime();
    const t = await page.evaluate(async () => {
      const t0 = performance.now();
      window.aquor.taxonline.renderTaxCard();
      const t1 = performance.now();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return [t1 - t0, performance.now() - t0];
    });
    const c1 = await threadTime();
    if (i > 0) times.push([...t, c1 - c0]);
  }
  const rows = await page.$$eval('#taxTable tbody tr', (r) => r.length);
  console.log(`card for 500 rows (${rows} in its table): built and written median ${med(times.map((t) => t[0])).toFixed(1)} ms, ` +
    `to the next frame median ${med(times.map((t) => t[1])).toFixed(0)} ms; main thread busy median ${med(times.map((t) => t[2])).toFixed(1)} ms (${runs} draws)`);
  await close();
}

{
  const fake = await startFakeGbif({
    delay: 50,
    table: (name) => match(name, ['Plantae', 'Chlorophyta', 'Chlorophyceae', 'Sphaeropleales', 'Scenedesmaceae']),
  });
  const home = new Home();
  const state = phyto(tableState({ taxa: 200, sites: 3, fill: 0.5, seed: 9 }));
  state.species.forEach((sp, i) => { sp.name = `${genus(i)} sp.`; sp.grupo = ''; });
  home.writeState('fitoplancton', state);
  const program = await Program.start(home, null, { gbif: fake.url });
  const page = await newPage({ viewport: { width: 1366, height: 900 } });
  await page.goto(`${program.base}g/fitoplancton/#datos`);
  await page.waitForFunction(() => window.aquor && window.aquor.ready === true);
  const ms = await page.evaluate(async () => {
    const t0 = performance.now();
    await window.aquor.taxonline.taxCompletar(false);
    return performance.now() - t0;
  });
  const written = await page.$$eval('#sheet input.at', (l) => l.filter((x) => x.value === 'Chlorococcales').length);
  console.log(`run over 200 names, service answering in 50 ms: ${ms.toFixed(0)} ms (200/3 × 50 ms = ${(200 / 3 * 50).toFixed(0)} ms); ` +
    `${fake.requests.length} requests to the service, at most ${fake.maxInFlight} at once; ${written} drawn rows written`);
  await page.context().close();
  await closeBrowser();
  await program.stop();
  await fake.close();
  home.remove();
}
