// The sheet with a large table, in Debian's Chromium against the real
// program (a 1366 × 900 page): pasting a table at A1 (recognition,
// replacement, save scheduled, grid drawn and painted), whether the rows the
// window shows are drawn after it, a 2 × 2 block pasted over cells and its
// undo (time, and how many cells of the document changed), and typing one
// value (totals refreshed, no redraw).
//
//   node bench/sheet_paste.mjs [runs] [taxa] [sites] [filled]
//   defaults: 5 runs, 2000 taxa × 200 sites, 15 % of the cells filled
//   (AQUOR_EXE defaults to build/release/aquor)
import os from 'node:os';
import { Home, Program, newPage, openWorkbench, closeBrowser } from '../tests/e2e/harness.js';

const [runs = 5, nTaxa = 2000, nSites = 200, filled = 0.15] = process.argv.slice(2).map(Number);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(x < 20 ? 1 : 0)} ms`;

function table() {
  let seed = 7;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const lines = [['Taxón', ...Array.from({ length: nSites }, (_, j) => `P${j + 1}`)].join('\t')];
  for (let i = 0; i < nTaxa; i++) {
    const cells = Array.from({ length: nSites }, () => (rnd() < filled ? String(Math.ceil(rnd() * 400)) : ''));
    lines.push([`Taxón ${i + 1} sp.`, ...cells].join('\t'));
  }
  return lines.join('\r\n') + '\r\n';
}


console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}`);
const home = new Home();
const program = await Program.start(home);
const page = await newPage({ viewport: { width: 1366, height: 900 } });
const text = table();
// The page's main-thread processor time (Chromium's ThreadTime), in ms: on
// a shared machine the wall clock also counts the waits for a processor.
const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');
const threadTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value * 1000;
const paste = [];
const pasteSync = [];
const pasteCpu = [];
let drawn = null;
for (let i = 0; i < runs + 1; i++) {
  await openWorkbench(page, program.base, 'zooplancton');
  await page.evaluate((tsv) => { window.benchText = tsv; }, text);
  const c0 = await threadTime();
  const timed = await page.evaluate(async () => {
    const a1 = document.querySelector('#sheet input.a1');
    a1.focus();
    const dt = new DataTransfer();
    dt.setData('text/plain', window.benchText);
    const t0 = performance.now();
    a1.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
    const sync = performance.now() - t0;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { sync, frame: performance.now() - t0 };
  });
  const c1 = await threadTime();
  const t = await page.evaluate(async () => {
    // The rows the sheet's box shows: each must be a drawn row with its name.
    const wrap = document.querySelector('.sheet-wrap');
    const box = wrap.getBoundingClientRect();
    const bottom = Math.min(box.bottom, window.innerHeight) - 40;
    const shown = [];
    for (let y = box.top + 60; y < bottom; y += 29) {
      const el = document.elementFromPoint(box.left + 30, y);
      const tr = el && el.closest('tr');
      shown.push(tr && tr.dataset.row ? Number(tr.dataset.row) : null);
    }
    return { cells: document.querySelectorAll('#sheet input.n').length, shown };
  });
  if (i > 0) { paste.push(timed.frame); pasteSync.push(timed.sync); pasteCpu.push(c1 - c0); }
  drawn = t;
}
const blankRows = drawn.shown.filter((r) => r === null).length;
console.log(`paste ${nTaxa} × ${nSites} (${Math.round(filled * 100)} % filled) at A1: median ${ms(median(paste))} to the next frame ` +
  `(handler alone ${ms(median(pasteSync))}; main thread busy ${ms(median(pasteCpu))}), ${runs} runs; ${drawn.cells} number cells in the document`);
console.log(`rows in the sheet's box after the paste: ${drawn.shown.length} probed, ${blankRows} blank ` +
  `(last row found: ${Math.max(...drawn.shown.filter((r) => r !== null))})`);

// A 2 × 2 block over cells of rows 5–6, columns 5–6, then its undo, each to
// the next frame; the document's changes are counted by a mutation observer.
const b0 = await threadTime();
const block = await page.evaluate(async (k) => {
  // Elements whose children or attributes changed (a total's text, a
  // cell's mark; an input's value is no mutation), and elements added.
  const changed = (muts) => {
    const targets = new Set(muts.map((m) => m.target));
    let added = 0;
    for (const m of muts) for (const n of m.addedNodes) if (n.nodeType === 1) added += 1 + n.querySelectorAll('*').length;
    return { inputs: targets.size, added };
  };
  const out = { paste: [], undo: [], pasteDom: null, undoDom: null, sameTable: true };
  const sheetTable = document.querySelector('#sheet');
  for (let i = 0; i < k; i++) {
    const target = document.querySelector('#sheet input[data-r="5"][data-c="5"]');
    target.focus();
    const dt = new DataTransfer();
    dt.setData('text/plain', `${11 + i}\t${12 + i}\n${13 + i}\t${14 + i}\n`);
    const records = [];
    const obs = new MutationObserver((m) => records.push(...m));
    obs.observe(document.querySelector('#panels') || document.body, { subtree: true, childList: true, attributes: true });
    let t0 = performance.now();
    target.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    out.paste.push(performance.now() - t0);
    out.pasteDom = changed(records.splice(0).concat(obs.takeRecords()));
    const undo = document.querySelector('#toastActions button');
    t0 = performance.now();
    undo.click();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    out.undo.push(performance.now() - t0);
    out.undoDom = changed(records.splice(0).concat(obs.takeRecords()));
    obs.disconnect();
    if (document.querySelector('#sheet') !== sheetTable) out.sameTable = false;
  }
  out.value = document.querySelector('#sheet input[data-r="5"][data-c="5"]').value;
  return out;
}, runs * 3);
const blockCpu = (await threadTime() - b0) / (runs * 3);
console.log(`2 × 2 block paste: median ${ms(median(block.paste))} to the next frame, undo ${ms(median(block.undo))}, ${block.paste.length} runs; ` +
  `elements of the data tab changed/added by the paste ${block.pasteDom.inputs}/${block.pasteDom.added}, by the undo ${block.undoDom.inputs}/${block.undoDom.added}; ` +
  `same table element throughout: ${block.sameTable}; main thread busy ${ms(blockCpu)} per paste and undo (mean, with the saves they start)`);

const typing = await page.evaluate(async () => {
  const handler = [];
  const laid = [];
  for (let k = 0; k < 25; k++) {
    const input = document.querySelector(`#sheet input[data-r="${1 + (k % 15)}"][data-c="${1 + ((k * 7) % 15)}"]`);
    input.focus();
    input.value = String(10 + k);
    const t0 = performance.now();
    input.dispatchEvent(new Event('input', { bubbles: true }));
    handler.push(performance.now() - t0);
    void document.querySelector('#sheet').offsetHeight;  // style and layout of what changed
    laid.push(performance.now() - t0);
    await new Promise((r) => requestAnimationFrame(r));
  }
  handler.sort((a, b) => a - b);
  laid.sort((a, b) => a - b);
  return { median: handler[12], max: handler[24], laid: laid[12], laidMax: laid[24], redrawn: !document.querySelector('#sheet').isConnected };
});
console.log(`typing one value: handler median ${ms(typing.median)} (max ${ms(typing.max)}), with style and layout median ${ms(typing.laid)} ` +
  `(max ${ms(typing.laidMax)}), grid redrawn: ${typing.redrawn}`);
await closeBrowser();
await program.stop();
home.remove();
