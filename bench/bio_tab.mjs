// Drawing the whole biotic indices tab (guide, tables card, reference field,
// results with classes, notes, three charts, class tables) in Debian's
// Chromium against the real program, after a change of the state: 100 sites
// with 200 and with 1000 taxa (30 % filled), families drawn mostly from the
// score tables and the rest from the built-in family list (some red
// chironomids, some groups above family, some slips),
// half the sites with an altitude. Last, 200 sites × 1000 taxa.
//
//   node bench/bio_tab.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, timeRenders, summary } from './tab-timing.mjs';
import { FAMS } from '../workbench/taxa/families.js';
import { BUILT_IN } from '../workbench/indices/bio-tables.js';

const runs = Number(process.argv[2] || 7);
console.log(machine());

function macroState({ taxa, sites: nSites, fill, seed = 5 }) {
  let s = seed;
  const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  const pick = (xs) => xs[Math.floor(rnd() * xs.length)];
  const families = FAMS.map((f) => f[0]);
  const scored = [...new Set(Object.values(BUILT_IN).flatMap((t) => t.rows.map((r) => r.name)).filter((n) => /idae$/.test(n)))];
  const sites = Array.from({ length: nSites }, (_, i) => {
    const site = { id: 's' + i, code: 'P' + (i + 1), name: '', estado: 'relevado' };
    if (i % 2 === 0) site.altitud = Math.round(1500 + rnd() * 2000);
    return site;
  });
  const species = Array.from({ length: taxa }, (_, j) => {
    const counts = {};
    for (const site of sites) if (rnd() < fill) counts[site.id] = Math.ceil(rnd() * 200);
    const r = rnd();
    // Most families of a survey are in the score tables; some are not.
    const fam = rnd() < 0.8 ? pick(scored) : pick(families);
    if (r < 0.03) return { name: 'Chironomidae (rojos)', familia: 'Chironomidae', counts };
    if (r < 0.06) return { name: pick(['Oligochaeta', 'Hirudinea', 'Hydracarina', 'Ostracoda']), familia: '', counts };
    if (r < 0.08) return { name: `Genus${j} sp.`, familia: fam.replace('idae', 'dae'), counts };
    return { name: `Genus${j} sp.`, familia: fam, counts };
  });
  return { formato: 2, unit: 'individuos', example: false, sites, species };
}

for (const size of [{ taxa: 200, sites: 100, fill: 0.3 }, { taxa: 1000, sites: 100, fill: 0.3 }, { taxa: 1000, sites: 200, fill: 0.3 }]) {
  const { page, close } = await openTab('macro', macroState(size), '#bio');
  await page.waitForSelector('#bio-table');
  const times = await timeRenders(page, 'tab-bio', runs);
  console.log(`biotic indices tab for ${size.sites} sites × ${size.taxa} taxa (${size.fill * 100} % filled), after a change: ${summary(times)}`);
  const again = await timeRenders(page, 'tab-bio', runs, { changed: false });
  console.log(`  the same drawn again without a change: ${summary(again)}`);
  await close();
}
