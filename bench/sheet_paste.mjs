// The sheet with a large table, in Debian's Chromium against the real
// program: pasting a 500-taxon × 60-site table at A1 (recognition,
// replacement, save scheduled, grid drawn and painted), and typing one value
// (totals refreshed, no redraw).
//
//   node bench/sheet_paste.mjs [runs]      (AQUOR_EXE defaults to build/release/aquor)
import os from 'node:os';
import { Home, Program, newPage, openWorkbench, closeBrowser } from '../tests/e2e/harness.js';

const runs = Number(process.argv[2] || 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function table(nTaxa, nSites) {
  let seed = 7;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const lines = [['Taxón', ...Array.from({ length: nSites }, (_, j) => `P${j + 1}`)].join('\t')];
  for (let i = 0; i < nTaxa; i++) {
    const cells = Array.from({ length: nSites }, () => (rnd() < 0.45 ? String(Math.ceil(rnd() * 400)) : ''));
    lines.push([`Taxón ${i + 1} sp.`, ...cells].join('\t'));
  }
  return lines.join('\r\n') + '\r\n';
}

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}`);
const home = new Home();
const program = await Program.start(home);
const page = await newPage();
const text = table(500, 60);
const paste = [];
const pasteSync = [];
for (let i = 0; i < runs + 1; i++) {
  await openWorkbench(page, program.base, 'zooplancton');
  const t = await page.evaluate(async (tsv) => {
    const a1 = document.querySelector('#sheet input.a1');
    a1.focus();
    const dt = new DataTransfer();
    dt.setData('text/plain', tsv);
    const t0 = performance.now();
    a1.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
    const sync = performance.now() - t0;
    // Until the next frame has been produced: style, layout and paint included.
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { sync, frame: performance.now() - t0, cells: document.querySelectorAll('#sheet input.n').length };
  }, text);
  if (i > 0) { paste.push(t.frame); pasteSync.push(t.sync); }
  if (i === runs) console.log(`cells drawn: ${t.cells}`);
}
console.log(`paste 500 × 60 at A1: median ${median(paste).toFixed(0)} ms to the next frame (handler alone ${median(pasteSync).toFixed(0)} ms), ${runs} runs`);

const typing = await page.evaluate(async () => {
  const times = [];
  for (let k = 0; k < 25; k++) {
    const input = document.querySelector(`#sheet input[data-r="${1 + (k % 15)}"][data-c="${1 + ((k * 7) % 60)}"]`);
    input.focus();
    input.value = String(10 + k);
    const t0 = performance.now();
    input.dispatchEvent(new Event('input', { bubbles: true }));
    times.push(performance.now() - t0);
    await new Promise((r) => requestAnimationFrame(r));
  }
  times.sort((a, b) => a - b);
  return { median: times[12], max: times[24], redrawn: !document.querySelector('#sheet').isConnected };
});
console.log(`typing one value: totals refreshed in median ${typing.median.toFixed(2)} ms (max ${typing.max.toFixed(2)} ms), grid redrawn: ${typing.redrawn}`);
await closeBrowser();
await program.stop();
home.remove();
