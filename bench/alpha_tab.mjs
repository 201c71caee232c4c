// Drawing the whole alpha tab (table, cards, four charts) for 200 sites, in
// Debian's Chromium against the real program.
//
//   node bench/alpha_tab.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, timeRenders, summary } from './tab-timing.mjs';

const runs = Number(process.argv[2] || 9);
let seed = 3;
const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const sites = Array.from({ length: 200 }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: '' }));
const species = Array.from({ length: 120 }, (_, j) => {
  const counts = {};
  for (const s of sites) if (rnd() < 0.3) counts[s.id] = Math.ceil(rnd() * 200);
  return { name: `Taxón ${j + 1}`, counts };
});

console.log(machine());
const { page, close } = await openTab('zooplancton', { formato: 2, unit: 'individuos', example: false, sites, species }, '#alfa');
const times = await timeRenders(page, 'alfa', 'p-alfa', runs);
console.log(`alpha tab for 200 sites × 120 taxa: ${summary(times)}`);
await close();
