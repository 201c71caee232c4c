// The whole results workbook built in Debian's Chromium, on a workbench page
// served by the real program: buildExport from the state to the .xlsx bytes
// (every sheet, every chart drawn and rasterised, the archive written), for
// 30 sites × 150 taxa and 100 sites × 500 taxa, with names, altitudes and
// the physico-chemical variables. Reports the time (the first run, which
// fetches the fonts, apart), the workbook's size, its pictures and the
// largest canvas drawn.
//
//   node bench/export_book.mjs [runs] [group]   (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, tableState, cdpOf, timeExports, exportSummary } from './tab-timing.mjs';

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
    const times = await timeExports(page, cdp, runs);
    const largest = await page.evaluate(() => window.__largest);
    console.log(
      `${id}, ${sites} sites × ${taxa} taxa: workbook ${(times.first.size / 1e6).toFixed(2)} MB with ${times.first.pictures} pictures, ` +
        `largest canvas ${(largest / 1e6).toFixed(1)} Mpx; ${exportSummary(times, runs)}`,
    );
  } finally {
    await close();
  }
}
