// Reading a chosen file for the load dialog.
//   In Debian's Chromium (page's DecompressionStream and DOMParser): from the
//   file input's change event to the text in a text box and the next frame
//   painted, for a workbook holding a notes sheet and a 300 taxa × 40 sites
//   table, and for workbooks where a data-logger sheet beside the table
//   brings the total to 90,000 and 1,000,000 cells (time; the renderer
//   process's resident memory before and its peak, from /proc; the JS heap
//   after a collection with the sheets kept, as the dialog keeps them).
//   In node: csvToTsv of a 5 MB comma-separated text.
//
//   node bench/load_file.mjs [runs]      default 5 runs (median and least shown;
//   the 1,000,000-cell workbook is read once)
// Needs no running program.
import os from 'node:os';
import path from 'node:path';
import fs from 'node:fs';
import esbuild from 'esbuild';
import { chromium } from 'playwright-core';

import { ROOT } from '../tests/e2e/harness.js';
import { buildBook } from '../tests/workbench/zip-build.js';
import { csvToTsv } from '../workbench/entry/load.js';

const runs = Number(process.argv[2] || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (b) => `${(b / 1048576).toFixed(1)} MB`;

let seed = 11;
const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const colName = (j) => {
  let s = '';
  for (let c = j + 1; c > 0; c = Math.floor((c - 1) / 26)) s = String.fromCharCode(65 + ((c - 1) % 26)) + s;
  return s;
};
const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');

// The taxa table as Excel writes it: names and site codes as shared
// strings, counts and densities as numbers (a third of the cells empty).
function taxaSheet(nTaxa, nSites, shared) {
  const str = (s) => {
    shared.push(`<t>${esc(s)}</t>`);
    return `t="s"><v>${shared.length - 1}</v>`;
  };
  const rows = [`<row r="1"><c r="A1" ${str('Taxón')}</c>` +
    Array.from({ length: nSites }, (_, j) => `<c r="${colName(j + 1)}1" ${str(`P${j + 1}`)}</c>`).join('') + '</row>'];
  for (let i = 0; i < nTaxa; i++) {
    let cells = `<c r="A${i + 2}" ${str(`Taxón ${i + 1} sp.`)}</c>`;
    for (let j = 0; j < nSites; j++) {
      if (rnd() < 0.33) continue;
      const v = rnd() < 0.5 ? Math.ceil(rnd() * 400) : Math.round(rnd() * 1e4) / 100;
      cells += `<c r="${colName(j + 1)}${i + 2}" s="1"><v>${v}</v></c>`;
    }
    rows.push(`<row r="${i + 2}">${cells}</row>`);
  }
  return rows.join('');
}

// A data logger's sheet: date-time serials and five readings per line.
function loggerSheet(cells) {
  const lines = Math.ceil(cells / 6);
  const rows = [];
  for (let i = 0; i < lines; i++) {
    const t = 45366 + i / 96;
    const vals = [t, 15 + 5 * rnd(), 7 + rnd(), 250 + 50 * rnd(), 8 * rnd(), 100 * rnd()];
    rows.push(`<row r="${i + 1}">` + vals.map((v, j) => `<c r="${colName(j)}${i + 1}"><v>${v}</v></c>`).join('') + '</row>');
  }
  return rows.join('');
}

function workbook(extraCells) {
  const shared = [];
  const sheets = [
    { name: 'Notas', data: `<row r="1"><c r="A1" t="inlineStr"><is><t>Campaña 2024</t></is></c></row>` },
    { name: 'Tabla', data: taxaSheet(300, 40, shared) },
  ];
  if (extraCells > 0) sheets.push({ name: 'Registrador', data: loggerSheet(extraCells) });
  return buildBook(sheets, { shared });
}

async function bundle() {
  const out = await esbuild.build({ entryPoints: [path.join(ROOT, 'workbench/entry/load.js')], bundle: true, write: false, format: 'iife', globalName: 'loadFile' });
  return out.outputFiles[0].text;
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}; node ${process.version}`);

// ---- Chromium
// How busy the machine is: a fixed loop (about 0.3 s on an idle core of a
// recent machine).
{
  const t0 = performance.now();
  let x = 0;
  for (let i = 0; i < 3e8; i++) x += i & 7;
  console.log(`fixed loop: ${(performance.now() - t0).toFixed(0)} ms (${x > 0 ? 'done' : ''})`);
}
const code = await bundle();
// The end-to-end tests' flags, and no spare renderer kept ready, so that
// each new page's renderer is the process that appears with it.
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-features=SpareRendererForSitePerProcess'],
});
const newPage = async () => (await browser.newContext({ locale: 'es-AR' })).newPage();
const cdpBrowser = await browser.newBrowserCDPSession();
// The renderer processes' peak and current resident memory, from /proc.
async function renderers() {
  const { processInfo } = await cdpBrowser.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
}
const status = (pid, key) => {
  try {
    const m = new RegExp(key + ':\\s+(\\d+) kB').exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) * 1024 : 0;
  } catch {
    return 0;
  }
};
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-bench-'));

for (const [label, extra, n] of [['300 taxa × 40 sites (12,000 cells)', 0, runs], ['90,000 cells', 78000, runs], ['1,000,000 cells', 988000, 1]]) {
  const bytes = workbook(extra);
  const file = path.join(tmp, 'tabla.xlsx');
  fs.writeFileSync(file, bytes);
  const times = [];
  const parts = [];
  const mem = [];
  let info = null;
  for (let i = 0; i < n + 1; i++) {
    // A fresh page (its own renderer process) for each reading.
    const known = new Set(await renderers());
    const page = await newPage();
    await page.setContent('<input type="file" id="f"><select id="hoja"></select><textarea id="box" rows="20" cols="120"></textarea>');
    await page.addScriptTag({ content: code });
    await page.evaluate(() => {
      const input = document.getElementById('f');
      input.addEventListener('change', async () => {
        const t0 = performance.now();
        const chosen = input.files[0];
        const data = new Uint8Array(await chosen.arrayBuffer());
        const t1 = performance.now();
        const r = await window.loadFile.readTableFile(chosen.name, data, { lang: 'es' });
        const t2 = performance.now();
        window.kept = r.sheets;
        const sel = document.getElementById('hoja');
        sel.replaceChildren(...r.sheets.map((s) => new Option(s.name)));
        sel.selectedIndex = r.pick;
        document.getElementById('box').value = r.text;
        await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
        window.done = { ms: performance.now() - t0, file: t1 - t0, read: t2 - t1, chars: r.text.length, pick: r.sheets[r.pick].name };
      });
    });
    const pid = (await renderers()).find((p) => !known.has(p));
    const rssBefore = status(pid, 'VmRSS');
    await page.setInputFiles('#f', file);
    info = await page.waitForFunction(() => window.done, null, { timeout: 1200000, polling: 100 }).then((h) => h.jsonValue());
    const peak = status(pid, 'VmHWM');
    // The JS heap with the sheets kept, measured after the timing (the
    // protocol's metrics slow the page while enabled).
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('Performance.enable');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const js = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
    if (i > 0 || n === 1) {
      times.push(info.ms);
      parts.push(info);
      mem.push({ rssBefore, peak, js });
    }
    await page.context().close();
  }
  const m = mem[mem.length - 1];
  console.log(`Chromium, ${label}: file ${mb(bytes.length)}, text ${info.chars} characters (sheet shown: ${info.pick}); ` +
    `change event to painted box: median ${median(times).toFixed(0)} ms, least ${Math.min(...times).toFixed(0)} ms (${times.map((t) => t.toFixed(0)).join(', ')}); ` +
    `of which the file's bytes ${median(parts.map((p) => p.file)).toFixed(0)} ms, reading to text ${median(parts.map((p) => p.read)).toFixed(0)} ms ` +
    `(least ${Math.min(...parts.map((p) => p.read)).toFixed(0)} ms); ` +
    `renderer resident ${mb(m.rssBefore)} before, peak ${mb(m.peak)}; JS heap after, sheets kept: ${mb(m.js)}`);
}
fs.rmSync(tmp, { recursive: true, force: true });
await browser.close();

// ---- node: csvToTsv of 5 MB
const lines = ['Taxón,' + Array.from({ length: 40 }, (_, j) => `P${j + 1}`).join(',')];
let size = lines[0].length;
for (let i = 0; size < 5 * 1048576; i++) {
  const name = i % 10 === 0 ? `"Baetis; sp. ${i}, ""cf."""` : `Taxón ${i} sp.`;
  const line = name + ',' + Array.from({ length: 40 }, () => (rnd() < 0.33 ? '' : rnd() < 0.5 ? String(Math.ceil(rnd() * 400)) : (rnd() * 100).toFixed(3))).join(',');
  lines.push(line);
  size += line.length + 2;
}
const csv = lines.join('\r\n') + '\r\n';
const times = [];
let out = '';
for (let i = 0; i < runs + 2; i++) {
  const t0 = performance.now();
  out = csvToTsv(csv, 'es');
  if (i > 1) times.push(performance.now() - t0);
}
console.log(`node, csvToTsv of ${mb(csv.length)} (${lines.length} lines, comma, decimal points, quoted names): ` +
  `median ${median(times).toFixed(0)} ms, least ${Math.min(...times).toFixed(0)} ms (${times.map((t) => t.toFixed(0)).join(', ')}); ${out.length} characters out`);
