// Drawing the biotic indices tab with every metric beyond BMWP' (the metrics
// per site, Hilsenhoff's index over a tolerance table, two named score
// tables side by side, the composition by class and by order) in Debian's
// Chromium against the real program, after a change of the state: 200 sites
// × 1000 taxa, 30 % filled, families as bench/bio_tab.mjs draws them.
//
// Beside it, in the same run, the tab as the previous edition draws it
// (BMWP', ASPT' and ABI alone) from an executable built from the commit
// before these metrics, given as BASE_EXE: it is timed before and after
// this edition's, each in a process of its own, on the same state (the
// previous edition leaves the new members of state.bio alone).
//
//   BASE_EXE=/path/to/earlier/aquor node bench/macro_tab.mjs [runs]
//   (AQUOR_EXE defaults to build/release/aquor)
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { machine, openTab, timeRenders, summary } from './tab-timing.mjs';
import { FAMS } from '../workbench/taxa/families.js';
import { BUILT_IN } from '../workbench/indices/bio-tables.js';

const runs = Number(process.argv[2] || 7);
const alone = process.argv.includes('--alone');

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
    const fam = rnd() < 0.8 ? pick(scored) : pick(families);
    if (r < 0.03) return { name: 'Chironomidae (rojos)', familia: 'Chironomidae', counts };
    if (r < 0.06) return { name: pick(['Oligochaeta', 'Hirudinea', 'Hydracarina', 'Ostracoda']), familia: '', counts };
    if (r < 0.08) return { name: `Genus${j} sp.`, familia: fam.replace('idae', 'dae'), counts };
    return { name: `Genus${j} sp.`, familia: fam, counts };
  });
  // The user's tables: two named score tables (the NOA and Bolivian scores
  // under other names, with classes) and a tolerance table.
  const asRows = (id, f = (x) => x) => BUILT_IN[id].rows.map((r) => ({ name: r.name, score: f(r.score), orden: '' }));
  const table = (nombre, rows) => ({
    nombre, cita: 'Tabla del banco de pruebas', rows, archivo: 'banco.xlsx', cargada: '2026-01-01T00:00:00.000Z',
    clases: [{ lim: 100, name: 'I', meaning: '' }, { lim: 60, name: 'II', meaning: '' }, { lim: 30, name: 'III', meaning: '' }, { lim: null, name: 'IV', meaning: '' }],
  });
  const bio = {
    puntajes: [table('Tabla A', asRows('bmwp')), table('Tabla B', asRows('bmwpc'))],
    tolerancia: {
      cita: 'Tolerancias del banco de pruebas', rows: asRows('abi', (v) => 10 - v), archivo: 'tol.xlsx', cargada: '2026-01-01T00:00:00.000Z',
      clases: [{ lim: 4, name: 'Buena', meaning: '' }, { lim: 6, name: 'Regular', meaning: '' }, { lim: null, name: 'Mala', meaning: '' }],
    },
  };
  return { formato: 2, unit: 'individuos', example: false, sites, species, bio };
}

const SIZE = { taxa: 1000, sites: 200, fill: 0.3 };

async function timeTab(what) {
  const { page, close } = await openTab('macro', macroState(SIZE), '#bio');
  await page.waitForSelector('#bio-table');
  const drawsMetrics = (await page.$('#macro-results')) !== null;
  const times = await timeRenders(page, 'tab-bio', runs);
  console.log(`${what} (${drawsMetrics ? 'with' : 'without'} the other metrics), ${SIZE.sites} sites × ${SIZE.taxa} taxa, after a change: ${summary(times)}`);
  if (drawsMetrics) {
    // With 200 sites the tables of the metrics are drawn when they come
    // near the window: the time from the scroll to them to the frame that
    // shows them drawn.
    const near = [];
    for (let i = 0; i < runs; i++) {
      near.push(await page.evaluate(async () => {
        const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        window.scrollTo(0, 0);
        window.aquor.drawTab('tab-bio');
        await frames();
        const t0 = performance.now();
        document.querySelector('#macro-results').scrollIntoView();
        while (!document.querySelector('#macro-table')) await new Promise((r) => requestAnimationFrame(r));
        await frames();
        return performance.now() - t0;
      }));
    }
    near.sort((a, b) => a - b);
    console.log(`    scrolled to the metrics, drawn by the next frame: median ${near[Math.floor(near.length / 2)].toFixed(0)} ms (min ${near[0].toFixed(0)}, max ${near.at(-1).toFixed(0)})`);
  }
  await close();
}

if (alone) {
  await timeTab("  previous edition: BMWP', ASPT' and ABI alone");
} else {
  console.log(machine());
  const base = process.env.BASE_EXE;
  const earlier = () => {
    if (!base) return;
    const r = spawnSync(process.execPath, [fileURLToPath(import.meta.url), String(runs), '--alone'], {
      env: { ...process.env, AQUOR_EXE: base }, stdio: 'inherit',
    });
    if (r.status !== 0) throw new Error('the previous edition failed');
  };
  earlier();
  await timeTab('  this edition: tab 5 with every metric');
  earlier();
  console.log(machine());
}
