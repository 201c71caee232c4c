// Writing a workbook of one 2000 × 500 sheet of numbers (one million cells,
// about 32 MB of XML) in Node: workbookBlob from the filled sheet to the
// .xlsx bytes, the archive compressed through the platform's stream
// compression.
//
//   node bench/workbook.mjs [runs] [rows] [columns]
import os from 'node:os';
import { XSheet } from '../workbench/workbook/sheet.js';
import { XStyles } from '../workbench/workbook/styles.js';
import { workbookBlob } from '../workbench/workbook/workbook.js';
import { worksheetChunks } from '../workbench/workbook/parts.js';

const runs = Number(process.argv[2] || 5);
const rows = Number(process.argv[3] || 2000);
const cols = Number(process.argv[4] || 500);

let seed = 7;
const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const st = new XStyles();
const sh = new XSheet('Números');
for (let r = 0; r < rows; r++) {
  for (let c = 0; c < cols; c++) sh.set(r, c, Math.round(rnd() * 1e6) / 1e3, c % 3 === 0 ? st.s.d3 : 0);
}

let xmlBytes = 0;
for (const p of worksheetChunks(sh, { selected: true, tr: (x) => x })) xmlBytes += p.length;

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}; node ${process.version}`);
// Wall time, and the processor time of this process over all its threads
// (the compressor runs beside the script): on a busy machine the second
// tells what the work costs, the first what the other programs leave of it.
const times = [];
const cpu = [];
let size = 0;
for (let i = 0; i < runs; i++) {
  const c0 = process.cpuUsage();
  const t0 = performance.now();
  const blob = await workbookBlob([sh], st, 'Prueba');
  times.push(performance.now() - t0);
  const c = process.cpuUsage(c0);
  cpu.push((c.user + c.system) / 1000);
  size = blob.size;
}
times.sort((a, b) => a - b);
cpu.sort((a, b) => a - b);
console.log(
  `workbookBlob ${rows} × ${cols} numbers (a worksheet of ${(xmlBytes / 1e6).toFixed(1)} MB of XML, ${(size / 1e6).toFixed(1)} MB zipped): ` +
    `median ${(times[Math.floor(runs / 2)] / 1000).toFixed(2)} s, min ${(times[0] / 1000).toFixed(2)} s, max ${(times.at(-1) / 1000).toFixed(2)} s over ${runs} runs; ` +
    `processor time median ${(cpu[Math.floor(runs / 2)] / 1000).toFixed(2)} s, min ${(cpu[0] / 1000).toFixed(2)} s`,
);
