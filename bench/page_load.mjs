// From navigation to the drawn data tab, for a state of 300 taxa × 60 sites,
// in Debian's Chromium against the real program; and the size of each group
// page (bytes and gzip bytes).
//
//   node bench/page_load.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { Home, Program, newPage, openWorkbench, closeBrowser, WEB } from '../tests/e2e/harness.js';

const runs = Number(process.argv[2] || 9);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

function bigState(nTaxa, nSites) {
  let seed = 12345;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const sites = Array.from({ length: nSites }, (_, i) => ({ id: 's' + i, code: 'P' + String(i + 1).padStart(2, '0'), name: '', estado: 'relevado' }));
  const species = Array.from({ length: nTaxa }, (_, j) => {
    const counts = {};
    for (const s of sites) if (rnd() < 0.4) counts[s.id] = Math.ceil(rnd() * 300);
    return { name: `Taxón ${j + 1} sp.`, familia: 'Chironomidae', counts };
  });
  return { formato: 2, unit: 'individuos', example: false, sites, species };
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, node ${process.version}`);
for (const f of fs.readdirSync(path.join(WEB, 'g')).sort()) {
  const bytes = fs.readFileSync(path.join(WEB, 'g', f));
  console.log(`page g/${f}: ${bytes.length} bytes, ${zlib.gzipSync(bytes, { level: 9 }).length} gzip bytes`);
}

const home = new Home();
home.writeState('macro', bigState(300, 60));
const program = await Program.start(home);
const times = [];
const page = await newPage();
for (let i = 0; i < runs + 1; i++) {
  // As the person does it: from the home page to the workbench.
  await page.goto(program.base);
  await openWorkbench(page, program.base, 'macro', '#datos');
  const t = await page.evaluate(() => window.aquor.readyAt);
  if (i > 0) times.push(t); // the first load warms the browser's caches
}
const cells = await page.$$eval('#sheet input.n', (c) => c.length);
console.log(`navigation to drawn data tab, 300 taxa × 60 sites (${cells} cells in the document): median ${median(times).toFixed(1)} ms over ${runs} loads (min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)})`);
await closeBrowser();
await program.stop();
home.remove();
