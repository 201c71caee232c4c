// Drawing the whole correlation and PCA tab (two scatter plots, the
// physico-chemical matrix with its pair plot, the PCA with its biplot,
// variance chart and tables) for 100 sites, in Debian's Chromium against the
// real program, at a 1366 × 900 window.
//
//   node bench/pca_tab.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import os from 'node:os';
import { Home, Program, newPage, openWorkbench, closeBrowser } from '../tests/e2e/harness.js';

const runs = Number(process.argv[2] || 9);
const n = 100;
let seed = 13;
const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const sites = Array.from({ length: n }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: '' }));
const species = Array.from({ length: 120 }, (_, j) => {
  const counts = {};
  for (const s of sites) if (rnd() < 0.3) counts[s.id] = Math.ceil(rnd() * 200);
  return { name: `Taxón ${j + 1}`, counts };
});
const values = {};
for (const s of sites) {
  values[s.id] = {
    ph: (6 + rnd() * 3).toFixed(1).replace('.', ','),
    temp: (10 + rnd() * 15).toFixed(1).replace('.', ','),
    cond: String(Math.round(100 + rnd() * 900)),
    od: (4 + rnd() * 8).toFixed(1).replace('.', ','),
    tds: String(Math.round(50 + rnd() * 500)),
  };
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}`);
const home = new Home();
home.writeState('zooplancton', { formato: 2, unit: 'individuos', example: false, sites, species, fq: { values, units: {} } });
const program = await Program.start(home);
const page = await newPage({ viewport: { width: 1366, height: 900 } });
await openWorkbench(page, program.base, 'zooplancton', '#pca');
// Every physico-chemical variable in the PCA as well.
await page.evaluate(() => sessionStorage.setItem('aquor-zooplancton-v1-pca', 'S,N,J,H,fq:ph,fq:temp,fq:cond,fq:od,fq:tds'));
await page.reload();
await page.waitForFunction(() => window.aquor && window.aquor.ready === true);
const times = await page.evaluate(async (k) => {
  const out = [];
  const panel = document.getElementById('p-pca');
  for (let i = 0; i < k + 1; i++) {
    const t0 = performance.now();
    window.aquor.pca.render(window.aquor, panel);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    if (i > 0) out.push(performance.now() - t0);
  }
  return out.sort((a, b) => a - b);
}, runs);
const chosen = await page.$$eval('#pcaVars input:checked', (b) => b.length);
console.log(
  `correlation and PCA tab for ${n} sites, ${chosen} PCA variables: median ${times[Math.floor(times.length / 2)].toFixed(0)} ms ` +
    `to the next frame (min ${times[0].toFixed(0)}, max ${times[times.length - 1].toFixed(0)}), ${runs} draws`,
);
await closeBrowser();
await program.stop();
home.remove();
