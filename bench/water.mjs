// The water variables of the user's own in Debian's Chromium against the
// real program at a 1366 × 900 window:
// - a table of 200 sites × 30 variables (the five, well-known ones and
//   others of the user's own, a column of words among them) pasted at the
//   physico-chemical sheet's corner in the alpha tab, timed from the paste
//   to the second animation frame after it (the card drawn and painted: its
//   rows near the window, the others when they come near);
// - the whole correlation and PCA tab of the macroinvertebrate workbench
//   (9 community variables: S, N, H′, 1 − D, J′, DMg, ABI, BMWP', ASPT')
//   with those 30 variables at 200 sites, drawn after a change of the state.
//
//   node bench/water.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, timeRenders, summary, tableState, cdpOf, threadTime } from './tab-timing.mjs';
import { BUILT_IN } from '../workbench/indices/bio-tables.js';

const runs = Number(process.argv[2] || 7);
const SITES = 200;
console.log(machine());

// Thirty headers: the five, well-known variables and some of one's own.
const HEADERS = [
  'pH', 'Temperatura (°C)', 'Conductividad (µS/cm)', 'OD (mg/L)', 'TDS (mg/L)',
  'PT (µg/L)', 'NT (mg/L)', 'NO3 (mg/L)', 'NO2 (mg/L)', 'NH4 (µg/L)', 'PO4 (µg/L)', 'Chl a (µg/L)', 'Turbidez (NTU)',
  'Secchi (m)', 'Prof. (m)', 'Ancho (m)', 'Velocidad (m/s)', 'Caudal (m3/s)', 'Altitud (m s.n.m.)', 'Latitud', 'Longitud',
  'Sustrato', 'SST (mg/L)', 'DBO5 (mg/L)', 'DQO (mg/L)', 'Alcalinidad (mg/L)', 'Dureza (mg/L)', 'Salinidad (PSU)',
  'Sílice (mg/L)', 'Cobertura de macrófitas (%)',
];

function waterText(seed = 11) {
  let s = seed;
  const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  const lines = [['Sitio', ...HEADERS].join('\t')];
  for (let i = 0; i < SITES; i++) {
    lines.push([`P${i + 1}`, ...HEADERS.map((h) => {
      if (h === 'Sustrato') return ['arena', 'grava', 'limo', 'roca'][Math.floor(rnd() * 4)];
      if (rnd() < 0.03) return '<0,01';
      return (rnd() * 100).toFixed(2).replace('.', ',');
    })].join('\t'));
  }
  return lines.join('\n');
}

// ---- the paste

{
  const state = tableState({ taxa: 120, sites: SITES, fill: 0.3, seed: 5 });
  const { page, close } = await openTab('zooplancton', state, '#alfa');
  const cdp = await cdpOf(page);
  await page.evaluate((t) => { window.benchText = t; }, waterText());
  const wall = [];
  const cpu = [];
  for (let i = 0; i < runs + 1; i++) {
    await page.evaluate(async () => {
      document.querySelector('#alfaSlot').scrollIntoView();
      await new Promise((r) => setTimeout(r, 200));
    });
    await page.waitForSelector('#fq-grid input.fq-corner');
    const c0 = await threadTime(cdp);
    const t = await page.evaluate(async () => {
      const corner = document.querySelector('#fq-grid input.fq-corner');
      corner.focus();
      const dt = new DataTransfer();
      dt.setData('text/plain', window.benchText);
      const t0 = performance.now();
      corner.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return performance.now() - t0;
    });
    const c1 = await threadTime(cdp);
    // The sites drawn, and those whose block waits to come near the window.
    const shown = await page.evaluate(() => document.querySelectorAll('#fq-grid tbody th.rowhead').length +
      [...document.querySelectorAll('#fq-grid tbody.fq-later')].reduce((a, b) => a + Number(b.dataset.to) - Number(b.dataset.from), 0));
    const vars = await page.$$eval('#fq-grid thead th.fq-var', (h) => h.length);
    if (shown !== SITES || vars !== HEADERS.length) throw new Error(`the card shows ${shown} sites × ${vars} variables`);
    if (i > 0) {
      wall.push(t);
      cpu.push(c1 - c0);
    }
    await page.evaluate(() => window.aquor.flushSave(false));
  }
  console.log(`paste of ${SITES} sites × ${HEADERS.length} variables at the sheet's corner, to the painted card: ${summary({ wall: wall.sort((a, b) => a - b), cpu: cpu.sort((a, b) => a - b) })}`);
  await close();
}

// ---- the correlation tab

{
  // A macroinvertebrate table whose families are scored, so that the
  // biotic indices are community variables too.
  const state = tableState({ taxa: 120, sites: SITES, fill: 0.3, seed: 7 });
  const scored = [...new Set(BUILT_IN.bmwp.rows.map((r) => r.name).filter((n) => /idae$/.test(n)))];
  state.species.forEach((sp, j) => { sp.familia = scored[j % scored.length]; });
  let s = 3;
  const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  const five = ['ph', 'temp', 'cond', 'od', 'tds'];
  const own = HEADERS.slice(5).filter((h) => !/^Altitud/.test(h)).map((name, j) => ({ id: 'v' + (j + 1), name, unit: '' }));
  own.push({ id: 'alt', name: 'Altitud', unit: 'm s.n.m.' });
  const values = {};
  for (const site of state.sites) {
    values[site.id] = Object.fromEntries([...five, ...own.filter((o) => o.id !== 'alt').map((o) => o.id)].map((id) => [id, Math.round(rnd() * 1000) / 10]));
    site.altitud = Math.round(1500 + rnd() * 2000);
  }
  state.fq = { values, units: {}, vars: own };
  const { page, close } = await openTab('macro', state, '#pca');
  await page.waitForSelector('#fqc-matrix');
  const size = await page.evaluate(() => [document.querySelectorAll('#fqc-matrix tbody tr').length, document.querySelectorAll('#fqc-matrix thead th.num').length]);
  const times = await timeRenders(page, 'tab-pca', runs);
  console.log(`correlation and PCA tab with ${size[0]} water variables × ${size[1]} community variables at ${SITES} sites, after a change: ${summary(times)}`);
  await close();
}
