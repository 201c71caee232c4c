// The whole results workbook built in Debian's Chromium, on a workbench page
// served by the real program: buildExport from the state to the .xlsx bytes
// (every sheet, every chart drawn and rasterised, the archive written), for
// tables of n sites × 5n taxa (30 % filled), with names, altitudes and the
// physico-chemical variables. Reports per size the time (the first run,
// which fetches the fonts, apart), the workbook's size, its pictures and the
// largest canvas drawn; then the growth exponent of the time over the sizes
// (the slope of log time against log sites: 2 is the floor, as the data
// sheet and the similarity matrices hold n² cells). Sizes are a number of
// sites (with five times as many taxa) or sites×taxa.
//
// Then, per size, one export with the jobs in workers and one with the same
// jobs run on the page (here(), where all of it ran before the job
// service), each with the page's longest blocked stretch: the longest task
// the page's long-task observer saw, and the longest wait of a key press
// sent every 100 ms while it ran (from the event's time to its handler).
//
//   node bench/export_book.mjs [runs] [group] [sizes]   (AQUOR_EXE defaults to build/release/aquor)
//   e.g. node bench/export_book.mjs 3 macro 25,30,100,200,400,800
//        node bench/export_book.mjs 1 macro 30,400x2000,800x4000
// Sizes from 400 sites on are built once (runs = 1) after the first build.
import { machine, openTab, tableState, cdpOf, timeExports, exportSummary } from './tab-timing.mjs';
import { probedExport } from '../tests/e2e/responsive.js';

const runs = Number(process.argv[2] || 5);
const id = process.argv[3] || 'macro';
const sizes = (process.argv[4] || '30,100').split(',').map((t) => t.split('x').map(Number));

// Least-squares slope of log y against log x.
function slope(xs, ys) {
  const lx = xs.map(Math.log);
  const ly = ys.map(Math.log);
  const mx = lx.reduce((a, b) => a + b, 0) / lx.length;
  const my = ly.reduce((a, b) => a + b, 0) / ly.length;
  let num = 0;
  let den = 0;
  lx.forEach((x, i) => {
    num += (x - mx) * (ly[i] - my);
    den += (x - mx) ** 2;
  });
  return num / den;
}

console.log(machine());
const done = [];
for (const [sites, taxaGiven] of sizes) {
  const taxa = taxaGiven || 5 * sites;
  const state = tableState({ taxa, sites, fill: 0.3, names: true, fq: true });
  state.sites.forEach((s, i) => {
    s.altitud = 500 + 37 * i;
    s.estado = 'relevado';
  });
  const n = sites >= 400 ? 1 : runs;
  const { page, close } = await openTab(id, state, '');
  try {
    await page.evaluate(() => {
      window.__largest = 0;
      const note = (c) => { window.__largest = Math.max(window.__largest, c.width * c.height); };
      for (const C of [CanvasRenderingContext2D, globalThis.OffscreenCanvasRenderingContext2D].filter(Boolean)) {
        for (const m of ['drawImage', 'fillRect']) {
          const orig = C.prototype[m];
          C.prototype[m] = function (...a) {
            note(this.canvas);
            return orig.apply(this, a);
          };
        }
      }
    });
    const cdp = await cdpOf(page);
    const times = await timeExports(page, cdp, n);
    const largest = await page.evaluate(() => window.__largest);
    const med = times.median((x) => x.ms);
    done.push([sites, med]);
    console.log(
      `${id}, ${sites} sites × ${taxa} taxa: workbook ${(times.first.size / 1e6).toFixed(2)} MB with ${times.first.pictures} pictures, ` +
        `largest canvas ${(largest / 1e6).toFixed(1)} Mpx; ${exportSummary(times, n)}; load ${machine().split('load ')[1]}`,
    );
    const s = (v) => (v / 1000).toFixed(2);
    for (const [what, here] of [['jobs in workers', false], ['the same jobs on the page (before)', true]]) {
      const p = await probedExport(page, here);
      if (p.done !== 'ok') throw new Error(p.done);
      console.log(
        `  ${what}: ${s(p.ms)} s; longest task ${Math.round(p.task)} ms; longest key-press wait ${Math.round(p.key)} ms over ${p.keys} presses; load ${machine().split('load ')[1]}`,
      );
    }
  } finally {
    await close();
  }
}
if (done.length > 1) {
  const xs = done.map((d) => d[0]);
  const ys = done.map((d) => d[1]);
  const steps = done.slice(1).map((d, i) => `${done[i][0]}→${d[0]}: ${slope([done[i][0], d[0]], [done[i][1], d[1]]).toFixed(2)}`);
  console.log(`growth exponent of the median time over ${xs.join(', ')} sites: ${slope(xs, ys).toFixed(2)} (${steps.join('; ')})`);
}
