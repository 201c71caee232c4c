// Loading a sheet of 20,000 fish from a workbook through the load dialog
// of tab 5, in Debian's Chromium against the real program (1366 × 900
// page; 40 sites, 60 species in tab 1):
//   1. choosing the file: from the file input's change event to the box
//      filled and painted (the page's DecompressionStream and DOMParser);
//   2. "Cargar individuos": from the click to the second animation frame
//      after tab 5 was drawn again with the new fish (grid, chip, fit
//      table and charts; the cards further down are drawn as they come
//      near);
// and the sum of both. Each step gives the wall time and the processor
// time of the page's main thread (Chromium's ThreadTime), which on a
// shared machine leaves out the waits for a processor.
//
//   AQUOR_EXE=build/release/aquor node bench/fish_load.mjs [runs]    default 5
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { openTab, machine, cdpOf, threadTime } from './tab-timing.mjs';
import { buildBook } from '../tests/workbench/zip-build.js';

const runs = Number(process.argv[2] || 5);
const N = 20000;
let seed = 5;
const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const pick = (xs) => xs[Math.floor(rnd() * xs.length)];

const SITES = Array.from({ length: 40 }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: '', estado: 'relevado' }));
const SPECIES = Array.from({ length: 60 }, (_, j) => ({ name: `Especie ${j + 1}`, family: '', counts: { s0: j + 1 } }));
const STATE = { formato: 2, unit: 'individuos', example: false, sites: SITES, species: SPECIES };

const colName = (j) => String.fromCharCode(65 + j);
// The fish sheet as Excel writes it: texts as shared strings, lengths and
// weights as numbers (weights with up to three decimals).
function fishBook() {
  const shared = [];
  const index = new Map();
  const str = (s) => {
    if (!index.has(s)) {
      index.set(s, shared.length);
      shared.push(`<t>${s}</t>`);
    }
    return `t="s"><v>${index.get(s)}</v>`;
  };
  const head = ['Sitio', 'Especie', 'LT (mm)', 'Peso (g)', 'Sexo', 'Anomalías'];
  const rows = [`<row r="1">${head.map((h, j) => `<c r="${colName(j)}1" ${str(h)}</c>`).join('')}</row>`];
  for (let i = 0; i < N; i++) {
    const r = i + 2;
    const L = Math.round((30 + rnd() * 150) * 10) / 10;
    const W = Math.round(0.01 * (L / 10) ** 3 * Math.exp((rnd() - 0.5) * 0.2) * 1000) / 1000;
    let cells = `<c r="A${r}" ${str(pick(SITES).code)}</c><c r="B${r}" ${str(pick(SPECIES).name)}</c>` +
      `<c r="C${r}"><v>${L}</v></c><c r="D${r}"><v>${W}</v></c>`;
    const sex = pick(['M', 'H', 'juv', '', '']);
    if (sex) cells += `<c r="E${r}" ${str(sex)}</c>`;
    if (rnd() < 0.05) cells += `<c r="F${r}" ${str('aleta erosionada')}</c>`;
    rows.push(`<row r="${r}">${cells}</row>`);
  }
  return buildBook([{ name: 'Individuos', data: rows.join('') }], { shared });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(0);

console.log(machine());
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-fishload-'));
const file = path.join(tmp, 'peces.xlsx');
const bytes = fishBook();
fs.writeFileSync(file, bytes);

const { page, close } = await openTab('peces', STATE, '#ind');
try {
  await page.waitForSelector('#fish-grid');
  const cdp = await cdpOf(page);
  const out = [];
  for (let i = 0; i < runs + 1; i++) {
    await page.click('#fishLoad');
    // The moment the chosen file reaches the page, and the box filled and
    // painted after it.
    await page.evaluate(() => {
      window.benchRead = null;
      document.addEventListener('change', function mark(ev) {
        if (ev.target.id !== 'loadFile') return;
        document.removeEventListener('change', mark, true);
        const t0 = performance.now();
        const box = document.querySelector('#loadBox');
        const wait = () => {
          if (box.value === '') requestAnimationFrame(wait);
          else requestAnimationFrame(() => requestAnimationFrame(() => (window.benchRead = performance.now() - t0)));
        };
        requestAnimationFrame(wait);
      }, true);
    });
    const c0 = await threadTime(cdp);
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#loadPick')]);
    await chooser.setFiles(file);
    const read = await page.waitForFunction(() => window.benchRead, null, { timeout: 120000, polling: 50 }).then((h) => h.jsonValue());
    const c1 = await threadTime(cdp);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
    const c2 = await threadTime(cdp);
    const load = await page.evaluate(async () => {
      const t0 = performance.now();
      document.querySelector('#loadGo').click();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return { ms: performance.now() - t0, chip: document.querySelector('#fishChip').textContent, toast: document.querySelector('#toastMsg').textContent };
    });
    const c3 = await threadTime(cdp);
    if (!load.toast.startsWith(`Se cargaron ${N} individuos`)) throw new Error('unexpected toast: ' + load.toast);
    if (i > 0) out.push({ read, readCpu: c1 - c0, load: load.ms, loadCpu: c3 - c2, chip: load.chip });
    // The save of the new sheet is let finish before the next run.
    await page.evaluate(() => window.aquor.flushSave(false));
  }
  const m = (k) => ms(median(out.map((o) => o[k])));
  const total = out.map((o) => o.read + o.load);
  const totalCpu = out.map((o) => o.readCpu + o.loadCpu);
  console.log(`workbook of ${N} fish: ${(bytes.length / 1048576).toFixed(2)} MB; tab 5 after it: "${out[0].chip}"`);
  console.log(`choosing the file, to the painted box: median ${m('read')} ms wall, ${m('readCpu')} ms busy`);
  console.log(`"Cargar individuos", to the redrawn tab 5: median ${m('load')} ms wall, ${m('loadCpu')} ms busy`);
  console.log(`both: median ${ms(median(total))} ms wall (${total.map(ms).join(', ')}), ${ms(median(totalCpu))} ms busy (${totalCpu.map(ms).join(', ')}); ${out.length} runs`);
} finally {
  await close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
