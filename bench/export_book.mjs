// The whole results workbook built in Debian's Chromium, on a workbench page
// served by the real program: buildExport from the state to the .xlsx bytes
// (every sheet, every chart drawn and rasterised, the archive written), for
// 30 sites × 150 taxa and 100 sites × 500 taxa, with names, altitudes and
// the physico-chemical variables. Reports the time (the first run, which
// fetches the fonts, apart), the workbook's size, its pictures and the
// largest canvas drawn.
//
//   node bench/export_book.mjs [runs] [group]   (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, tableState } from './tab-timing.mjs';

const runs = Number(process.argv[2] || 5);
const id = process.argv[3] || 'macro';

console.log(machine());
for (const [sites, taxa] of [[30, 150], [100, 500]]) {
  const state = tableState({ taxa, sites, fill: 0.3, names: true, fq: true });
  state.sites.forEach((s, i) => { s.altitud = 500 + 37 * i; });
  const { page, close } = await openTab(id, state, '');
  try {
    const out = await page.evaluate(async (k) => {
      let largest = 0;
      const draw = CanvasRenderingContext2D.prototype.drawImage;
      CanvasRenderingContext2D.prototype.drawImage = function (...a) {
        largest = Math.max(largest, this.canvas.width * this.canvas.height);
        return draw.apply(this, a);
      };
      const one = async () => {
        const t0 = performance.now();
        const r = await window.aquor.export.buildExport();
        const pictures = r.book.sheets.reduce((n, s) => n + s.images.length, 0);
        return { ms: performance.now() - t0, size: r.bytes.length, pictures };
      };
      const first = await one();
      const times = [];
      for (let i = 0; i < k; i++) times.push((await one()).ms);
      times.sort((a, b) => a - b);
      return { first, times, largest };
    }, runs);
    const med = out.times[Math.floor(out.times.length / 2)];
    console.log(
      `${id}, ${sites} sites × ${taxa} taxa: workbook ${(out.first.size / 1e6).toFixed(2)} MB with ${out.first.pictures} pictures, ` +
        `largest canvas ${(out.largest / 1e6).toFixed(1)} Mpx; first build (fonts fetched) ${(out.first.ms / 1000).toFixed(2)} s, ` +
        `then over ${runs} runs median ${(med / 1000).toFixed(2)} s, min ${(out.times[0] / 1000).toFixed(2)} s, max ${(out.times.at(-1) / 1000).toFixed(2)} s`,
    );
  } finally {
    await close();
  }
}
