// The translation engine on a workbench with a 300-taxon × 60-site state:
// the time of the first pass (the page as loaded plus everything start-up
// draws, which the engine follows), and a redraw of the data tab in English
// against the same redraw in Spanish.
//
//   node bench/translation.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import os from 'node:os';
import { Home, Program, newPage, openWorkbench, closeBrowser } from '../tests/e2e/harness.js';

const runs = Number(process.argv[2] || 9);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function bigState() {
  let seed = 99;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const sites = Array.from({ length: 60 }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: '', estado: 'relevado' }));
  const species = Array.from({ length: 300 }, (_, j) => {
    const counts = {};
    for (const s of sites) if (rnd() < 0.4) counts[s.id] = Math.ceil(rnd() * 300);
    return { name: `Taxón ${j + 1} sp.`, familia: 'Baetidae', counts };
  });
  return { formato: 2, unit: 'individuos', example: false, sites, species };
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}`);
const results = {};
for (const lang of ['es', 'en']) {
  const home = new Home();
  home.writeState('macro', bigState());
  home.write('idioma.txt', lang + '\n');
  const program = await Program.start(home);
  const page = await newPage();
  const first = [];
  const redraw = [];
  for (let i = 0; i < runs + 1; i++) {
    await page.goto(program.base);
    await openWorkbench(page, program.base, 'macro', '#datos');
    const r = await page.evaluate(async () => {
      // Let the observer catch up with what start-up drew.
      await new Promise((res) => setTimeout(res, 0));
      const s = window.AQUOR_I18N_STATS;
      const firstPass = s ? s.firstPassMs + s.observedMs : 0;
      const times = [];
      for (let k = 0; k < 5; k++) {
        const t0 = performance.now();
        window.aquor.sheet.redraw();
        await Promise.resolve();  // the observer runs as a microtask
        await new Promise((res) => setTimeout(res, 0));
        times.push(performance.now() - t0);
      }
      times.sort((a, b) => a - b);
      return { firstPass, redraw: times[2] };
    });
    if (i > 0) {
      first.push(r.firstPass);
      redraw.push(r.redraw);
    }
  }
  results[lang] = { first: median(first), redraw: median(redraw) };
  await page.context().close();
  await program.stop();
  home.remove();
}
await closeBrowser();
console.log(`first translation pass in English (page and start-up drawing): median ${results.en.first.toFixed(1)} ms`);
console.log(`redraw of the data tab: Spanish ${results.es.redraw.toFixed(1)} ms, English ${results.en.redraw.toFixed(1)} ms ` +
  `(${((results.en.redraw / results.es.redraw - 1) * 100).toFixed(0)} % more), medians of ${runs} loads`);
