// The automatic family in Debian's Chromium.
//
//   node bench/famauto_page.mjs [runs]      (default 15 runs)
//   (AQUOR_EXE defaults to build/release/aquor)
//
// 1. The pure part, bundled into a blank page, on the workload of
//    bench/famauto.mjs: `nearest` over the genus list (1000 words; mean per
//    word per round and the slowest single word), and `famAutoAll` over 500
//    rows with 100 names the list does not know: the first pass in the page
//    (list tables and resolutions built), first passes over a fresh copy of
//    the list, and later passes over the same rows (a redraw that changed
//    nothing).
// 2. The real program: the same 500 names with counts in 10 sites pasted at
//    A1 of the macroinvertebrate sheet (the lookup on paste switched off),
//    to the next frame, and a redraw of the sheet, beside the same on the
//    zooplankton sheet, which has no automatic family; wall time and the
//    renderer's main-thread time.
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { Home, Program, newPage, openWorkbench, closeBrowser } from '../tests/e2e/harness.js';
import { FAMDIC } from '../workbench/entry/famdic.js';
import { famWork } from './famauto-work.js';

const runs = Number(process.argv[2] || 15);
const HERE = path.dirname(fileURLToPath(import.meta.url));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (v, d = 2) => `${v.toFixed(d)} ms`;

const ENTRY = `
import { famAutoAll, famTables } from '../workbench/entry/famauto.js';
import { FAMDIC } from '../workbench/entry/famdic.js';
import { nearest } from '../workbench/taxa/taxon.js';
import { famWork } from './famauto-work.js';

window.famBench = (runs) => {
  const { words, names, unknown } = famWork(FAMDIC);
  const keys = famTables(FAMDIC).spellKeys;
  const rounds = [];
  let slowest = 0;
  let found = 0;
  for (let r = 0; r <= runs; r++) {
    found = 0;
    const t = performance.now();
    for (const w of words) {
      const s0 = performance.now();
      if (nearest(w, keys, w.length >= 8 ? 2 : 1)) found++;
      if (r > 0) slowest = Math.max(slowest, performance.now() - s0);
    }
    rounds.push((performance.now() - t) / words.length);
  }
  const rows = () => names.map((name) => ({ name, counts: {} }));
  const species = rows();
  let t = performance.now();
  famAutoAll(species, { dic: FAMDIC, taxref: {}, tableNames: [] });
  const veryFirst = performance.now() - t;
  const pending = species.filter((sp) => sp.famAuto && sp.famAuto.pendiente).length;
  const firsts = [];
  for (let k = 0; k < runs; k++) {
    const dic = { ...FAMDIC };
    const sp = rows();
    t = performance.now();
    famAutoAll(sp, { dic, taxref: {}, tableNames: [] });
    firsts.push(performance.now() - t);
  }
  const ctx = { dic: FAMDIC, taxref: {}, tableNames: [] };
  const redraws = [];
  for (let k = 0; k < runs; k++) {
    t = performance.now();
    if (famAutoAll(species, ctx) !== 0) throw new Error('a redraw changed rows');
    redraws.push(performance.now() - t);
  }
  return { words: words.length, found, rounds, slowest, rows: names.length, unknown, pending, veryFirst, firsts, redraws };
};
`;

const bundle = (await esbuild.build({
  stdin: { contents: ENTRY, resolveDir: HERE, loader: 'js' },
  bundle: true, write: false, format: 'iife', target: 'chrome109', minify: true, logLevel: 'silent',
})).outputFiles[0].text;

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}`);

// 1. The pure part in the browser.
{
  const page = await newPage();
  await page.goto('about:blank');
  await page.addScriptTag({ content: bundle });
  const r = await page.evaluate((n) => window.famBench(n), runs);
  console.log(`chromium ${page.context().browser().version()}`);
  console.log(`nearest over the list, ${r.words} words (${r.found} found):`);
  console.log(`  first round ${ms(r.rounds[0], 3)} per word; later rounds median ${ms(median(r.rounds.slice(1)), 3)}, best ${ms(Math.min(...r.rounds.slice(1)), 3)} per word; slowest single word ${ms(r.slowest, 3)}`);
  console.log(`famAutoAll, ${r.rows} rows (${r.unknown} unknown names, ${r.pending} left pending):`);
  console.log(`  first pass in the page ${ms(r.veryFirst)}; first pass over a fresh list: median ${ms(median(r.firsts))}, best ${ms(Math.min(...r.firsts))} over ${runs} runs`);
  console.log(`  later redraws: median ${ms(median(r.redraws), 3)}, best ${ms(Math.min(...r.redraws), 3)}, worst ${ms(Math.max(...r.redraws), 3)} over ${runs} runs`);
  await page.context().close();
}

// 2. The sheet of the real program.
const { names } = famWork(FAMDIC);
const SITES = 10;
const lines = [['Taxón', ...Array.from({ length: SITES }, (_, j) => `P${j + 1}`)].join('\t')];
names.forEach((n, i) => lines.push([n, ...Array.from({ length: SITES }, (_, j) => ((i + j) % 3 === 0 ? String(1 + ((i * 7 + j) % 40)) : ''))].join('\t')));
const tsv = lines.join('\r\n') + '\r\n';

const home = new Home();
const off = { formato: 2, unit: 'individuos', example: false, sites: [], species: [], tax: { famOnline: false } };
home.writeState('macro', off);
const program = await Program.start(home);
try {
  const page = await newPage({ viewport: { width: 1366, height: 900 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  for (const id of ['macro', 'zooplancton']) {
    const pastes = [];
    const redraws = [];
    const pasteCpus = [];
    const redrawCpus = [];
    let info = null;
    for (let i = 0; i <= runs; i++) {
      if (id === 'macro') home.writeState('macro', off);
      await openWorkbench(page, program.base, id);
      // The renderer's main-thread time (TaskDuration of the DevTools
      // metrics), less sensitive to a busy machine than the wall time.
      const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value * 1000;
      await page.evaluate((text) => {
        window.benchText = text;
      }, tsv);
      let c0 = await task();
      const p = await page.evaluate(async () => {
        const a1 = document.querySelector('#sheet input.a1');
        a1.focus();
        const dt = new DataTransfer();
        dt.setData('text/plain', window.benchText);
        const t0 = performance.now();
        a1.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return performance.now() - t0;
      });
      const pasteCpu = (await task()) - c0;
      c0 = await task();
      const r = await page.evaluate(async () => {
        const t0 = performance.now();
        window.aquor.drawTab('tab-datos');
        await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
        const sp = window.aquor.state.species;
        return {
          redraw: performance.now() - t0, rows: sp.length,
          proposed: sp.filter((x) => x.famAuto && x.familia).length, pending: sp.filter((x) => x.famAuto && x.famAuto.pendiente).length,
        };
      });
      const redrawCpu = (await task()) - c0;
      const t = { ...r, paste: p, pasteCpu, redrawCpu };
      if (i > 0) {
        pastes.push(t.paste);
        redraws.push(t.redraw);
        pasteCpus.push(t.pasteCpu);
        redrawCpus.push(t.redrawCpu);
      }
      info = t;
    }
    const what = id === 'macro' ? `${info.proposed} proposed, ${info.pending} pending` : 'no automatic family';
    console.log(`${id} sheet, ${info.rows} rows × ${SITES} sites (${what}), medians of ${runs} runs:`);
    console.log(`  paste at A1 to the next frame ${ms(median(pastes), 1)} (main thread ${ms(median(pasteCpus), 1)}); ` +
      `redraw ${ms(median(redraws), 1)} (main thread ${ms(median(redrawCpus), 1)})`);
  }
} finally {
  await closeBrowser();
  await program.stop();
  home.remove();
}
