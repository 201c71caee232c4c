// What the tab benchmarks share: a program over a data folder holding one
// state, a 1366 × 900 page on a workbench tab, generated tables, and the
// timing of drawings of that tab up to the painted frame.
import os from 'node:os';
import { Home, Program, newPage, closeBrowser } from '../tests/e2e/harness.js';

export const machine = () => `machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}`;

// A state of `taxa` × `sites` where each cell holds a count with probability
// `fill`; `fq` adds the five physico-chemical variables at every site.
export function tableState({ taxa, sites: nSites, fill, seed = 3, names = false, fq = false }) {
  let s = seed;
  const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  const sites = Array.from({ length: nSites }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: names ? `Estación ${i + 1}` : '' }));
  const species = Array.from({ length: taxa }, (_, j) => {
    const counts = {};
    for (const site of sites) if (rnd() < fill) counts[site.id] = Math.ceil(rnd() * 200);
    return { name: `Taxón ${j + 1}`, counts };
  });
  const state = { formato: 2, unit: 'individuos', example: false, sites, species };
  if (fq) {
    const values = {};
    for (const site of sites) {
      values[site.id] = {
        ph: (6 + rnd() * 3).toFixed(1).replace('.', ','),
        temp: (10 + rnd() * 15).toFixed(1).replace('.', ','),
        cond: String(Math.round(100 + rnd() * 900)),
        od: (4 + rnd() * 8).toFixed(1).replace('.', ','),
        tds: String(Math.round(50 + rnd() * 500)),
      };
    }
    state.fq = { values, units: {} };
  }
  return state;
}

// The large table of the benchmarks: 2000 taxa × 200 sites, 15 % filled.
export const BIG = { taxa: 2000, sites: 200, fill: 0.15 };

// Opens group `id` at `hash` over `state`; gives { page, close }. A large
// table on a busy machine may take long to start.
export async function openTab(id, state, hash) {
  const home = new Home();
  home.writeState(id, state);
  const program = await Program.start(home);
  const page = await newPage({ viewport: { width: 1366, height: 900 } });
  await page.goto(`${program.base}g/${id}/${hash}`);
  await page.waitForFunction(() => window.aquor && window.aquor.ready === true, null, { timeout: 300000 });
  const close = async () => {
    await closeBrowser();
    await program.stop();
    home.remove();
  };
  return { page, close };
}

// The main thread's processor time so far, in ms (Chromium's ThreadTime):
// on a shared machine the wall clock counts the waits for a processor too.
export async function threadTime(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'ThreadTime').value * 1000;
}
export async function cdpOf(page) {
  page.cdp ??= await page.context().newCDPSession(page);
  await page.cdp.send('Performance.enable');
  return page.cdp;
}

// Draws tab `tabId` runs + 1 times, the first not counted; each time runs
// from the call to the second animation frame after it. With `changed` each
// drawing follows a change of the state (as after an edit: nothing the tab
// computed before may be used), and the save it starts is let finish before
// the clock starts. Gives { wall, cpu }: the sorted times, and the sorted
// processor times of the page's main thread over the same spans.
export async function timeRenders(page, tabId, runs, { changed = true } = {}) {
  const cdp = await cdpOf(page);
  const wall = [];
  const cpu = [];
  for (let i = 0; i < runs + 1; i++) {
    if (changed) {
      await page.evaluate(async () => {
        window.aquor.touch();
        await window.aquor.flushSave(false);
      });
    }
    await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
    const c0 = await threadTime(cdp);
    const t = await page.evaluate(async (id) => {
      const t0 = performance.now();
      window.aquor.drawTab(id);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return performance.now() - t0;
    }, tabId);
    const c1 = await threadTime(cdp);
    if (i > 0) {
      wall.push(t);
      cpu.push(c1 - c0);
    }
  }
  return { wall: wall.sort((a, b) => a - b), cpu: cpu.sort((a, b) => a - b) };
}

// Times a click on `selector` (inside the open tab) to the second animation
// frame after it, runs times, alternating with a click on `other`; gives
// { wall, cpu } as timeRenders does.
export async function timeClicks(page, selector, other, runs) {
  const cdp = await cdpOf(page);
  const wall = [];
  const cpu = [];
  const click = (sel) =>
    page.evaluate(async (s) => {
      const t0 = performance.now();
      document.querySelector(s).click();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return performance.now() - t0;
    }, sel);
  for (let i = 0; i < runs; i++) {
    await click(other);
    const c0 = await threadTime(cdp);
    const t = await click(selector);
    const c1 = await threadTime(cdp);
    wall.push(t);
    cpu.push(c1 - c0);
  }
  return { wall: wall.sort((a, b) => a - b), cpu: cpu.sort((a, b) => a - b) };
}

// "median … ms to the next frame (min …, max …), n draws; main thread busy
// median … ms (min …, max …)".
const med = (xs) => xs[Math.floor(xs.length / 2)];
export const summary = ({ wall, cpu }) =>
  `median ${med(wall).toFixed(0)} ms to the next frame (min ${wall[0].toFixed(0)}, max ${wall[wall.length - 1].toFixed(0)}), ${wall.length} draws; ` +
  `main thread busy median ${med(cpu).toFixed(0)} ms (min ${cpu[0].toFixed(0)}, max ${cpu[cpu.length - 1].toFixed(0)})`;

// Times the page's workbook export: one first build (fonts fetched), then
// `runs` more. Gives the first, and the median of a figure over the runs
// (ms wall, cpu main thread, size, pictures per sheet, timing of the stages).
export async function timeExports(page, cdp, runs) {
  const one = async () => {
    const c0 = await threadTime(cdp);
    const r = await page.evaluate(async () => {
      const t0 = performance.now();
      const b = await window.aquor.export.buildExport();
      const per = b.book.sheets.map((s) => s.images.length);
      return { ms: performance.now() - t0, size: b.bytes.length, pictures: per.reduce((a, n) => a + n, 0), per, timing: b.timing };
    });
    return { ...r, cpu: (await threadTime(cdp)) - c0 };
  };
  const first = await one();
  const list = [];
  for (let i = 0; i < runs; i++) list.push(await one());
  const median = (f) => med(list.map(f).sort((a, b) => a - b));
  return { first, median };
}

// The export's figures as one line: first build, medians of wall and
// main-thread time, and the stages.
export function exportSummary({ first, median }, runs) {
  const s = (v) => (v / 1000).toFixed(2);
  return (
    `first build (fonts fetched) ${s(first.ms)} s; over ${runs} runs median ` +
    `${s(median((x) => x.ms))} s wall, ${s(median((x) => x.cpu))} s of the page's main thread ` +
    `(sheets and SVG ${s(median((x) => x.timing.sheets))} s, pictures ${s(median((x) => x.timing.pictures))} s, package ${s(median((x) => x.timing.package))} s wall)`
  );
}

