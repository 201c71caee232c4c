// Drawing the whole beta tab (three heat maps with their scales, the
// dendrogram and its caption) for 60 sites, in Debian's Chromium against the
// real program, at a 1366 × 900 window.
//
//   node bench/beta_tab.mjs [runs] [sites]   (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, timeRenders, summary } from './tab-timing.mjs';

const runs = Number(process.argv[2] || 9);
const n = Number(process.argv[3] || 60);
let seed = 5;
const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const sites = Array.from({ length: n }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: `Estación ${i + 1}` }));
const species = Array.from({ length: 200 }, (_, j) => {
  const counts = {};
  for (const s of sites) if (rnd() < 0.3) counts[s.id] = Math.ceil(rnd() * 200);
  return { name: `Taxón ${j + 1}`, counts };
});

console.log(machine());
const { page, close } = await openTab('zooplancton', { formato: 2, unit: 'individuos', example: false, sites, species }, '#beta');
const times = await timeRenders(page, 'beta', 'p-beta', runs);
const drawn = await page.$$eval('#p-beta .hm-map svg', (s) => s.length);
console.log(
  `beta tab for ${n} sites × 200 taxa (${drawn} of 3 maps in or near the window drawn): ${summary(times)}`,
);
// The maps further down are drawn as they come near: scrolling to each.
const later = await page.evaluate(async () => {
  const out = [];
  for (const key of ['mh', 'bc']) {
    const host = document.querySelector(`[data-map="${key}"]`);
    if (host.querySelector('svg')) {
      out.push(`${key} already drawn`);
      continue;
    }
    const t0 = performance.now();
    host.scrollIntoView();
    while (!host.querySelector('svg')) await new Promise((r) => requestAnimationFrame(r));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    out.push(`${key} ${(performance.now() - t0).toFixed(0)} ms`);
  }
  return out.join(', ');
});
console.log(`scrolled to the maps below, each drawn and painted in: ${later}`);
await close();
