// Results as files, on the beta tab of a workbench served by the real
// program, 200 sites in the analysis: the SVG and the PNG (screen, 96 ppp)
// of the largest chart, a 200-site heat map, from the chart's host to the
// file's bytes (the upload to the program not counted); and the CSV of the
// 200 × 200 Jaccard matrix, from the copy button's action to the CSV
// text. Medians of `runs` after one not counted.
//
//   node bench/results_files.mjs [runs]   (AQUOR_EXE defaults to build/release/aquor)
import { machine, openTab, tableState } from './tab-timing.mjs';

const runs = Number(process.argv[2] || 7);
console.log(machine());
const state = tableState({ taxa: 300, sites: 200, fill: 0.2 });
const { page, close } = await openTab('zooplancton', state, '#beta');
await page.waitForSelector('[data-map="jac"] svg', { timeout: 300000 });
await page.waitForSelector('[data-copy="jac"] + .csv-btn');

const out = await page.evaluate(async (k) => {
  const app = window.aquor;
  const host = document.querySelector('[data-map="jac"]');
  const ex = app.export;
  const med = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const time = async (fn) => {
    const t0 = performance.now();
    const r = await fn();
    return [performance.now() - t0, r];
  };
  const svg = [];
  const png = [];
  const csv = [];
  let sizes = null;
  const copy = document.querySelector('[data-copy="jac"]');
  for (let i = 0; i <= k; i++) {
    const [a, s] = await time(() => ex.chartSvgOf(host));
    const [b, p] = await time(() => ex.chartPngOf(host, 96));
    const [c, text] = await time(() => {
      const t = app.captureCopy(() => copy.click());
      return app.csvText(t);
    });
    if (i === 0) {
      sizes = { w: s.w, h: s.h, svgBytes: s.svg.length, png: [p.width, p.height, p.png.length], csvBytes: text.length, lines: text.split('\r\n').length - 1 };
      continue;
    }
    svg.push(a);
    png.push(b);
    csv.push(c);
  }
  return { svg: med(svg), png: med(png), csv: med(csv), svgAll: svg, pngAll: png, csvAll: csv, sizes };
}, runs);
const f = (xs) => xs.map((x) => x.toFixed(0)).join(' ');
console.log(`heat map of 200 sites, ${out.sizes.w} × ${out.sizes.h} px:`);
console.log(`  SVG file: median ${out.svg.toFixed(0)} ms (${f(out.svgAll)}), ${(out.sizes.svgBytes / 1e6).toFixed(1)} MB`);
console.log(`  PNG at 96 ppp (${out.sizes.png[0]} × ${out.sizes.png[1]} px): median ${out.png.toFixed(0)} ms (${f(out.pngAll)}), ${(out.sizes.png[2] / 1e6).toFixed(1)} MB`);
console.log(`CSV of the 200 × 200 matrix (${out.sizes.lines} lines, ${(out.sizes.csvBytes / 1e3).toFixed(0)} kB): median ${out.csv.toFixed(1)} ms (${out.csvAll.map((x) => x.toFixed(1)).join(' ')})`);
await close();
