// The fish tabs in the browser against the real program (1366 × 900 page):
// 1. tab 5 with 5,000 fish (60 species, 40 sites): a whole drawing after a
//    change of the state, to the second animation frame;
// 2. a keystroke in a cell of the fish sheet: the input event's handling;
// 3. a corner paste of 20,000 rows: from the paste to the toast, and to the
//    second animation frame after it;
// 4. tab 6 with 60 sites × 100 species, traits for every species, all
//    twelve metrics active and 5,000 fish: a whole drawing.
//
//   AQUOR_EXE=build/release/aquor node bench/fish_tabs.mjs [runs]
import { openTab, timeRenders, summary, machine } from './tab-timing.mjs';
import { IBI_METRICS, RASGOS } from '../workbench/fish/ibi.js';

const runs = Number(process.argv[2] || 9);
let seed = 7;
const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const pick = (xs) => xs[Math.floor(rnd() * xs.length)];

function fishState({ nSites, nSpecies, nFish, traits = false, metrics = false }) {
  const sites = Array.from({ length: nSites }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: '', estado: 'relevado' }));
  const species = Array.from({ length: nSpecies }, (_, j) => {
    const counts = {};
    for (const s of sites) if (rnd() < 0.4) counts[s.id] = Math.ceil(rnd() * 60);
    return { name: `Especie ${j + 1}`, family: '', counts };
  });
  const rows = fishRows(nFish, sites, species);
  const ictio = { ind: { rows, lu: 'mm', lt: 'LT', madurez: {} }, esf: { values: {} }, rasgos: {}, ibi: { metrics: {}, cortes: [90, 75, 60, 45] } };
  if (traits) {
    species.forEach((sp, j) => {
      ictio.rasgos[`especie ${j + 1}`] = Object.fromEntries(RASGOS.map((r) => [r.key, pick(r.values).id]));
    });
  }
  if (metrics) for (const m of IBI_METRICS) ictio.ibi.metrics[m.id] = { on: true, t5: m.dir === 'up' ? 10 : 5, t3: m.dir === 'up' ? 5 : 20 };
  return { formato: 2, unit: 'individuos', example: false, sites, species, ictio };
}

function fishRows(n, sites, species) {
  const rows = [];
  for (let i = 0; i < n; i++) {
    const L = 30 + rnd() * 150;
    const W = 0.01 * (L / 10) ** 3 * Math.exp((rnd() - 0.5) * 0.2);
    rows.push({
      sitio: rnd() < 0.02 ? 'X' + Math.floor(rnd() * 5) : pick(sites).code,
      especie: pick(species.slice(0, 60)).name,
      L: L.toFixed(1).replace('.', ','),
      W: W.toFixed(2).replace('.', ','),
      sexo: pick(['M', 'H', 'juv', '', '']),
      anom: rnd() < 0.05 ? 'aleta erosionada' : '',
    });
  }
  return rows;
}

const sheetText = (rows) =>
  ['Sitio\tEspecie\tLongitud (mm)\tPeso\tSexo\tAnomalías', ...rows.map((r) => [r.sitio, r.especie, r.L, r.W, r.sexo, r.anom].join('\t'))].join('\n');

console.log(machine());

{
  const { page, close } = await openTab('peces', fishState({ nSites: 40, nSpecies: 60, nFish: 5000 }), '#ind');
  await page.waitForSelector('#fish-grid');
  console.log(`tab 5, 5,000 fish, 60 species, 40 sites: ${summary(await timeRenders(page, 'tab-ind', runs))}`);

  // A keystroke: the input event on a filled cell, handled.
  const keys = [];
  for (let i = 0; i < 30; i++) {
    keys.push(
      await page.evaluate((k) => {
        const input = document.querySelector(`#fish-grid input[data-r="${5 + (k % 20)}"][data-c="3"]`);
        input.value += '1';
        const t0 = performance.now();
        input.dispatchEvent(new Event('input', { bubbles: true }));
        return performance.now() - t0;
      }, i),
    );
  }
  keys.sort((a, b) => a - b);
  console.log(`keystroke in the sheet: median ${keys[15].toFixed(2)} ms, max ${keys[29].toFixed(2)} ms over 30`);

  // A corner paste of 20,000 rows.
  const text = sheetText(fishRows(20000, fishState({ nSites: 40, nSpecies: 60, nFish: 0 }).sites, fishState({ nSites: 40, nSpecies: 60, nFish: 0 }).species));
  const pastes = [];
  for (let k = 0; k < Math.min(runs, 5); k++) {
    await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
    pastes.push(
      await page.evaluate(async (t) => {
        const el = document.querySelector('#fish-grid input.fg-corner');
        el.focus();
        const dt = new DataTransfer();
        dt.setData('text/plain', t);
        const t0 = performance.now();
        el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
        const toast = performance.now() - t0;
        if (document.querySelector('#toast').hidden) throw new Error('no toast');
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return { toast, frame: performance.now() - t0, msg: document.querySelector('#toastMsg').textContent };
      }, text),
    );
  }
  const toastMs = pastes.map((p) => p.toast).sort((a, b) => a - b);
  const frameMs = pastes.map((p) => p.frame).sort((a, b) => a - b);
  console.log(
    `corner paste of 20,000 rows ("${pastes[0].msg}"): to the toast median ${toastMs[Math.floor(toastMs.length / 2)].toFixed(0)} ms ` +
    `(min ${toastMs[0].toFixed(0)}, max ${toastMs[toastMs.length - 1].toFixed(0)}); to the next frame median ${frameMs[Math.floor(frameMs.length / 2)].toFixed(0)} ms, ${pastes.length} pastes`,
  );
  console.log(`tab 5 with those 20,000 fish: ${summary(await timeRenders(page, 'tab-ind', Math.min(runs, 5)))}`);
  await close();
}

{
  const { page, close } = await openTab('peces', fishState({ nSites: 60, nSpecies: 100, nFish: 5000, traits: true, metrics: true }), '#ibi');
  await page.waitForSelector('#ibi-traits');
  console.log(`tab 6, 60 sites × 100 species, twelve metrics active: ${summary(await timeRenders(page, 'tab-ibi', runs))}`);
  await close();
}
