// The tab "Rarefacción y riqueza" in Debian's Chromium against the real
// program at a 1366 × 900 window.
//
// 1. 200 sites × 2000 taxa, 15 % of the cells filled with counts from 1 to
//    10⁴ (so each site holds about 300 taxa and 1.5 million individuals):
//    after a change of the state, the time from the call that draws the
//    tab to the second animation frame after it, when the first chart (the
//    rarefaction curves of all sites) is painted; then how long until the
//    accumulation (a job) and the bootstrap bands (jobs) are in.
// 2. One site of 500,000 individuals and 300 taxa: from the drawing to the
//    q = 0, 1, 2 curves of 40 points with the bands of 100 bootstrap
//    replicates drawn, and the page's longest blocked stretch meanwhile
//    (the longest gap between the turns of a timer).
//
//   node bench/rarefaction_tab.mjs [runs]   (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, timeRenders, summary } from './tab-timing.mjs';

const runs = Number(process.argv[2] || 5);
console.log(machine());

function seeded(seed) {
  let s = seed;
  return () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
}

function bigState() {
  const rnd = seeded(5);
  const sites = Array.from({ length: 200 }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: '' }));
  const species = Array.from({ length: 2000 }, (_, j) => {
    const counts = {};
    for (const site of sites) if (rnd() < 0.15) counts[site.id] = Math.ceil(rnd() * 10000);
    return { name: `Taxón ${j + 1}`, counts };
  });
  return { formato: 2, unit: 'individuos', example: false, sites, species };
}

// 300 taxa with log-normal abundances summing to about 500,000.
function oneSiteState() {
  const rnd = seeded(7);
  const w = Array.from({ length: 300 }, () => Math.exp(3 * (rnd() + rnd() + rnd() - 1.5)));
  const W = w.reduce((a, b) => a + b, 0);
  const species = w.map((x, j) => ({ name: `Taxón ${j + 1}`, counts: { a: Math.max(1, Math.round((x / W) * 500000)) } }));
  return { formato: 2, unit: 'individuos', example: false, sites: [{ id: 'a', code: 'P1', name: '' }], species };
}

// From the drawing until cond() holds in the page, with the longest gap
// between the turns of a timer over the same span.
const untilDrawn = (page, cond) =>
  page.evaluate(async (src) => {
    const done = new Function(`return (${src})()`);
    const gaps = [];
    let last = performance.now();
    let going = true;
    const tick = () => {
      const now = performance.now();
      gaps.push(now - last);
      last = now;
      if (going) setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
    window.aquor.touch();
    const t0 = performance.now();
    window.aquor.drawTab('tab-rare');
    while (!done()) await new Promise((r) => setTimeout(r, 5));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const ms = performance.now() - t0;
    going = false;
    return { ms, longest: Math.max(0, ...gaps) };
  }, cond.toString());

const bandsIn = () => /Bandas del 95/.test(document.querySelector('#rareBootNote')?.textContent || '');
const accumIn = () => !!document.querySelector('#rareAccum');
const f0 = (v) => v.toFixed(0);

{
  const { page, close } = await openTab('zooplancton', bigState(), '#rarefaccion');
  await page.waitForFunction(accumIn, null, { timeout: 600000 });
  const times = await timeRenders(page, 'tab-rare', runs);
  const painted = await page.$$eval('#rareChart svg polyline', (l) => l.length);
  console.log(`200 sites × 2000 taxa (counts 1-10⁴, 15 % filled): first chart (${painted} curves) painted after a change: ${summary(times)}`);
  const later = [];
  for (let i = 0; i < Math.min(runs, 3); i++) {
    const a = await untilDrawn(page, accumIn);
    const b = await untilDrawn(page, bandsIn);
    later.push(`accumulation ${f0(a.ms)} ms (longest block ${f0(a.longest)} ms), bands ${f0(b.ms)} ms (longest block ${f0(b.longest)} ms)`);
  }
  console.log(`  then, each after a change: ${later.join('; ')}`);
  await close();
}

{
  const { page, close } = await openTab('zooplancton', oneSiteState(), '#rarefaccion');
  await page.waitForFunction(bandsIn, null, { timeout: 600000 });
  const rows = [];
  for (let i = 0; i < runs; i++) rows.push(await untilDrawn(page, bandsIn));
  const pts = await page.evaluate(() => window.aquor.rarefaction.hillShown().curves.sizes.length);
  const med = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(
    `one site of 500,000 individuals and 300 taxa: q = 0, 1, 2 curves of ${pts} points with 100 bootstrap replicates drawn in ` +
      `median ${f0(med(rows.map((r) => r.ms)))} ms (${rows.map((r) => f0(r.ms)).join(', ')}); longest blocked stretch ` +
      `median ${f0(med(rows.map((r) => r.longest)))} ms (${rows.map((r) => f0(r.longest)).join(', ')}); workers ${await page.evaluate(() => window.aquor.jobs.size)}`,
  );
  await close();
}
