// Drawing the whole correlation and PCA tab (two scatter plots, the
// physico-chemical matrix with its pair plot, the PCA with its biplot,
// variance chart and tables) for 100 sites, in Debian's Chromium against the
// real program, at a 1366 × 900 window.
//
//   node bench/pca_tab.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, timeRenders, summary } from './tab-timing.mjs';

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

console.log(machine());
const state = { formato: 2, unit: 'individuos', example: false, sites, species, fq: { values, units: {} } };
const { page, close } = await openTab('zooplancton', state, '#pca');
// Every physico-chemical variable in the PCA as well.
await page.evaluate(() => sessionStorage.setItem('aquor-zooplancton-v1-pca', 'S,N,J,H,fq:ph,fq:temp,fq:cond,fq:od,fq:tds'));
await page.reload();
await page.waitForFunction(() => window.aquor && window.aquor.ready === true);
const times = await timeRenders(page, 'pca', 'p-pca', runs);
const chosen = await page.$$eval('#pcaVars input:checked', (b) => b.length);
console.log(
  `correlation and PCA tab for ${n} sites, ${chosen} PCA variables: ${summary(times)}`,
);
await close();
