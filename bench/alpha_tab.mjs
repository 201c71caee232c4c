// Drawing the whole alpha tab (table, cards, four charts) for 200 sites, in
// Debian's Chromium against the real program.
//
//   node bench/alpha_tab.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import os from 'node:os';
import { Home, Program, newPage, openWorkbench, closeBrowser } from '../tests/e2e/harness.js';

const runs = Number(process.argv[2] || 9);
let seed = 3;
const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const sites = Array.from({ length: 200 }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: '' }));
const species = Array.from({ length: 120 }, (_, j) => {
  const counts = {};
  for (const s of sites) if (rnd() < 0.3) counts[s.id] = Math.ceil(rnd() * 200);
  return { name: `Taxón ${j + 1}`, counts };
});

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}`);
const home = new Home();
home.writeState('zooplancton', { formato: 2, unit: 'individuos', example: false, sites, species });
const program = await Program.start(home);
const page = await newPage({ viewport: { width: 1366, height: 900 } });
await openWorkbench(page, program.base, 'zooplancton', '#alfa');
const times = await page.evaluate(async (n) => {
  const out = [];
  const panel = document.getElementById('p-alfa');
  for (let i = 0; i < n + 1; i++) {
    const t0 = performance.now();
    window.aquor.alfa.render(window.aquor, panel);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    if (i > 0) out.push(performance.now() - t0);
  }
  return out.sort((a, b) => a - b);
}, runs);
console.log(`alpha tab for 200 sites × 120 taxa: median ${times[Math.floor(times.length / 2)].toFixed(0)} ms to the next frame (min ${times[0].toFixed(0)}, max ${times[times.length - 1].toFixed(0)}), ${runs} draws`);
await closeBrowser();
await program.stop();
home.remove();
