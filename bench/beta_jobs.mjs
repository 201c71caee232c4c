// The beta tab on large tables (1000, 2000, 3000 sites × 200 taxa, 15 %
// filled) in Debian's Chromium against the real program at a 1366 × 900
// window: after a change of the state, the time until the tab is drawn for
// it (its matrices and trees worked out, on the page or as a job, then the
// first heat map and the dendrogram drawn and painted), the page's longest
// blocked stretch meanwhile (the longest gap between the turns of a timer),
// and for a key press sent every 100 ms over the same span the longest
// round trip (sent until answered) and the delay from the event's time
// stamp to its handler, of all and of those answered while the job ran.
// Run against an earlier build (AQUOR_EXE of a copy of the program with its
// web/ built from an earlier commit) for the figures before.
//
//   node bench/beta_jobs.mjs [runs] [sites…]   (AQUOR_EXE defaults to build/release/aquor)
import os from 'node:os';
import { machine, openTab, tableState } from './tab-timing.mjs';

const runs = Number(process.argv[2] || 3);
const sizes = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [1000, 2000, 3000];
console.log(machine());

const med = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f0 = (v) => v.toFixed(0);

for (const sites of sizes) {
  const state = tableState({ taxa: 200, sites, fill: 0.15, seed: 5, names: true });
  const { page, close } = await openTab('zooplancton', state, '#beta');
  await page.waitForFunction(() => !document.querySelector('#betaMaps.beta-busy') && document.querySelector('#betaDendro svg'), null, { timeout: 600000 });
  await page.evaluate(() => {
    window.__delays = [];
    document.addEventListener('keydown', (e) => window.__delays.push({ ms: performance.now() - e.timeStamp, job: !!document.querySelector('#betaMaps.beta-busy') }), true);
    // The page's stretches without a turn: a timer that asks again each
    // time it runs, and the gaps between its runs.
    window.__gaps = [];
    let last = performance.now();
    const tick = () => {
      const now = performance.now();
      window.__gaps.push({ start: last, end: now });
      last = now;
      setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
  });
  const rows = [];
  for (let i = 0; i < runs; i++) {
    await page.evaluate(async () => {
      window.aquor.touch();
      await window.aquor.flushSave(false);
      await new Promise((r) => setTimeout(r, 200));
      window.__delays.length = 0;
    });
    let going = true;
    // The key presses, every 100 ms until the tab is drawn.
    // Each press's round trip: sent, handled by the page, answered.
    const trips = [];
    const keys = (async () => {
      while (going) {
        const k0 = performance.now();
        await page.keyboard.press('Shift');
        trips.push(performance.now() - k0);
        await new Promise((r) => setTimeout(r, 100));
      }
    })();
    const r = await page.evaluate(async () => {
      const t0 = performance.now();
      window.aquor.drawTab('tab-beta');
      while (document.querySelector('#betaMaps.beta-busy')) await new Promise((res) => setTimeout(res, 5));
      await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
      const t1 = performance.now();
      await new Promise((res) => setTimeout(res, 50));
      const longest = Math.max(0, ...window.__gaps.filter((e) => e.end > t0 && e.start < t1).map((e) => e.end - e.start));
      window.__gaps.length = 0;
      return { drawn: t1 - t0, longest };
    });
    going = false;
    await keys;
    const delays = await page.evaluate(() => window.__delays.slice());
    const during = delays.filter((d) => d.job);
    rows.push({ ...r, trip: Math.max(...trips), keys: delays.length, worst: Math.max(0, ...delays.map((d) => d.ms)), jobKeys: during.length, jobWorst: Math.max(0, ...during.map((d) => d.ms)) });
  }
  const jobs = await page.evaluate(() => window.aquor.jobs.workers());
  console.log(
    `${sites} sites × 200 taxa: drawn after a change median ${f0(med(rows.map((x) => x.drawn)))} ms ` +
      `(${rows.map((x) => f0(x.drawn)).join(', ')}); longest blocked stretch median ${f0(med(rows.map((x) => x.longest)))} ms ` +
      `(${rows.map((x) => f0(x.longest)).join(', ')}); longest key press round trip ${rows.map((x) => f0(x.trip)).join(', ')} ms; key presses ${rows.map((x) => x.keys).join('/')}, ` +
      `worst delay ${rows.map((x) => f0(x.worst)).join(', ')} ms; of them answered while the job ran ${rows.map((x) => x.jobKeys).join('/')}, ` +
      `worst delay ${rows.map((x) => f0(x.jobWorst)).join(', ')} ms; workers up ${jobs}; load ${os.loadavg()[0].toFixed(2)}`,
  );
  await close();
}
