// The fish workbench's whole workbook built in Debian's Chromium, on the
// fish page served by the real program: buildExport from the state to the
// .xlsx bytes for a season of 20 sites, 20 species and 3,000 fish with an
// effort per site, traits for every species and all twelve IBI metrics
// active (about 460 pictures, most of them length histograms). Reports the
// pictures, the workbook's size, the wall time and the page's main-thread
// time (the first run, which fetches the fonts, apart), split into the
// sheets with their SVG, the pictures and the package.
//
//   AQUOR_EXE=build/release/aquor node bench/fish_book.mjs [runs]
import { machine, openTab, cdpOf, timeExports, exportSummary } from './tab-timing.mjs';
import { IBI_METRICS, RASGOS } from '../workbench/fish/ibi.js';

const runs = Number(process.argv[2] || 3);
let seed = 11;
const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const pick = (xs) => xs[Math.floor(rnd() * xs.length)];

function season({ nSites = 20, nSpecies = 20, nFish = 3000 } = {}) {
  const sites = Array.from({ length: nSites }, (_, i) => ({ id: 's' + i, code: 'P' + (i + 1), name: `Arroyo ${i + 1}`, estado: 'relevado' }));
  const species = Array.from({ length: nSpecies }, (_, j) => ({ name: `Especie ${j + 1}`, family: '', counts: {} }));
  const rows = [];
  for (let i = 0; i < nFish; i++) {
    const s = sites[i % nSites];
    const j = Math.floor(rnd() * nSpecies);
    const L = 30 + rnd() * 150;
    const W = 0.01 * (L / 10) ** 3 * Math.exp((rnd() - 0.5) * 0.2);
    rows.push({
      sitio: s.code, especie: species[j].name, L: L.toFixed(1).replace('.', ','), W: W.toFixed(2).replace('.', ','),
      sexo: pick(['M', 'H', 'juv', '']), anom: rnd() < 0.05 ? 'aleta erosionada' : '',
    });
    species[j].counts[s.id] = (species[j].counts[s.id] || 0) + 1;
  }
  const ictio = {
    esf: { values: Object.fromEntries(sites.map((s, i) => [s.id, String(2 + (i % 5))])), unidad: 'horas-red' },
    ind: { rows, lu: 'mm', lt: 'LT', madurez: { 'especie 1': 90 } },
    rasgos: Object.fromEntries(species.map((sp, j) => [`especie ${j + 1}`, Object.fromEntries(RASGOS.map((r) => [r.key, pick(r.values).id]))])),
    ibi: { metrics: Object.fromEntries(IBI_METRICS.map((m) => [m.id, { on: true, t5: m.dir === 'up' ? 10 : 5, t3: m.dir === 'up' ? 5 : 20 }])), cortes: [90, 75, 60, 45] },
  };
  return { formato: 2, unit: 'individuos', example: false, unidad: 'Pesca eléctrica', sites, species, ictio };
}

console.log(machine());
const { page, close } = await openTab('peces', season(), '');
try {
  const cdp = await cdpOf(page);
  const times = await timeExports(page, cdp, runs);
  console.log(
    `peces, 20 sites × 20 species × 3,000 fish: workbook ${(times.first.size / 1e6).toFixed(2)} MB with ${times.first.pictures} pictures ` +
      `(per sheet ${times.first.per.join(' + ')}); ${exportSummary(times, runs)}`,
  );
} finally {
  await close();
}
