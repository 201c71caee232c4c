// The whole results workbook built in Debian's Chromium, on a workbench page
// served by the real program: buildExport from the state to the .xlsx bytes
// (every sheet, every chart drawn and rasterised, the archive written), for
// 30 sites × 150 taxa and 100 sites × 500 taxa, with names, altitudes and
// the physico-chemical variables. Reports the time (the first run, which
// fetches the fonts, apart), the workbook's size, its pictures and the
// largest canvas drawn.
//
//   node bench/export_book.mjs [runs] [group]   (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, tableState, cdpOf, threadTime } from './tab-timing.mjs';

const runs = Number(process.argv[2] || 5);
const id = process.argv[3] || 'macro';

console.log(machine());
for (const [sites, taxa] of [[30, 150], [100, 500]]) {
  const state = tableState({ taxa, sites, fill: 0.3, names: true, fq: true });
  state.sites.forEach((s, i) => { s.altitud = 500 + 37 * i; });
  const { page, close } = await openTab(id, state, '');
  try {
    await page.evaluate(() => {
      window.__largest = 0;
      const draw = CanvasRenderingContext2D.prototype.drawImage;
      CanvasRenderingContext2D.prototype.drawImage = function (...a) {
        window.__largest = Math.max(window.__largest, this.canvas.width * this.canvas.height);
        return draw.apply(this, a);
      };
    });
    const cdp = await cdpOf(page);
    const one = async () => {
      const c0 = await threadTime(cdp);
      const r = await page.evaluate(async () => {
        const t0 = performance.now();
        const b = await window.aquor.export.buildExport();
        const pictures = b.book.sheets.reduce((n, s) => n + s.images.length, 0);
        return { ms: performance.now() - t0, size: b.bytes.length, pictures, timing: b.timing };
      });
      return { ...r, cpu: (await threadTime(cdp)) - c0 };
    };
    const first = await one();
    const list = [];
    for (let i = 0; i < runs; i++) list.push(await one());
    const med = (f) => list.map(f).sort((a, b) => a - b)[Math.floor(list.length / 2)];
    const s = (v) => (v / 1000).toFixed(2);
    const largest = await page.evaluate(() => window.__largest);
    console.log(
      `${id}, ${sites} sites × ${taxa} taxa: workbook ${(first.size / 1e6).toFixed(2)} MB with ${first.pictures} pictures, ` +
        `largest canvas ${(largest / 1e6).toFixed(1)} Mpx; first build (fonts fetched) ${s(first.ms)} s; over ${runs} runs ` +
        `median ${s(med((x) => x.ms))} s wall, ${s(med((x) => x.cpu))} s of the page's main thread ` +
        `(sheets and SVG ${s(med((x) => x.timing.sheets))} s, pictures ${s(med((x) => x.timing.pictures))} s, package ${s(med((x) => x.timing.package))} s wall)`,
    );
  } finally {
    await close();
  }
}
