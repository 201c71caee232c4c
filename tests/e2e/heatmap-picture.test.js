// The workbook's heat-map picture painted cell by cell, in Debian's Chromium
// on a workbench page served by the real program, against the same map
// drawn as SVG and rasterised (as every chart picture is): the same size,
// each cell the same colour, and that colour the ramp's for the cell's
// similarity, worked by hand from the ramps' stops. The PNGs are decoded
// in Node with zlib.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser } from './harness.js';
import { addExportHook } from './export-hook.js';
import { pngPixel } from '../workbench/xlsx-helpers.js';

after(closeBrowser);

const STATE = {
  formato: 2, unit: 'individuos', example: false,
  sites: [{ id: 'a', code: 'P1', name: 'Puente' }, { id: 'b', code: 'P2', name: '' }],
  species: [{ name: 'Daphnia', counts: { a: 10, b: 3 } }],
};

// Five sites; every similarity the test knows the colour of, one undefined.
const M = [
  [1, 0.25, 0.5, 0.75, 0],
  [0.25, 1, 0.1, null, 1],
  [0.5, 0.1, 1, 0.25, 0.75],
  [0.75, null, 0.25, 1, 0.5],
  [0, 1, 0.75, 0.5, 1],
];

// The ramps' colours at these similarities: the three stops (at 0, 0.5 and
// 1) as they are, and between them each channel c1 + (c2 − c1)·t rounded,
// halves up. Jaccard at 0.1: t = 0.2 from (253, 241, 239) to (222, 74, 66),
// 246.8, 207.6, 204.4; at 0.75 half way from (222, 74, 66) to (112, 18,
// 18). Morisita-Horn at 0.75: half way from (42, 120, 214) to (12, 50,
// 102); Bray-Curtis at 0.75: from (46, 150, 74) to (13, 72, 32), 29.5 up
// to 30. The values at 0.25 are the published ones.
const COLOURS = {
  jac: { 0: [253, 241, 239], 0.1: [247, 208, 204], 0.25: [238, 158, 153], 0.5: [222, 74, 66], 0.75: [167, 46, 42], 1: [112, 18, 18] },
  mh: { 0: [238, 245, 253], 0.1: [199, 220, 245], 0.25: [140, 183, 234], 0.5: [42, 120, 214], 0.75: [27, 85, 158], 1: [12, 50, 102] },
  bc: { 0: [237, 247, 238], 0.1: [199, 228, 205], 0.25: [142, 199, 156], 0.5: [46, 150, 74], 0.75: [30, 111, 53], 1: [13, 72, 32] },
};
// Morisita-Horn at 0.1: 238 − 196·0.2 = 198.8, 245 − 125·0.2 = 220, 253 −
// 39·0.2 = 245.2; Bray-Curtis at 0.1: 237 − 191·0.2 = 198.8, 247 − 97·0.2 =
// 227.6, 238 − 164·0.2 = 205.2.
const NEUTRAL = [234, 238, 229]; // surface 2, #eaeee5: the diagonal and undefined cells

const close = (got, want, tol) => got.every((v, i) => Math.abs(v - want[i]) <= tol);

test('the painted heat map: the SVG picture\'s size, and every cell in its ramp colour', async () => {
  await withWorkbench({ id: 'zooplancton', state: STATE }, async (page) => {
    await addExportHook(page);
    const got = await page.evaluate(async (matrix) => {
      const T = window.__exportTest;
      const sites = ['P1', 'P2', 'P3', 'P4', 'P5'].map((code) => ({ code }));
      const fmt = (v, d) => v.toFixed(d).replace('.', ',');
      // The SVG picture embeds the page's fonts, as in the desktop program;
      // the painted one uses the page's own.
      const fonts = await T.exportFonts();
      const W = 460;
      const out = {};
      const bytes = async (fig) => ({ w: fig.w, h: fig.h, png: Array.from(fig.png) });
      // How many pixels of two PNGs of one size differ by more than 48 in a channel.
      const pixels = async (png) => {
        const bmp = await createImageBitmap(new Blob([png], { type: 'image/png' }));
        const c = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
        c.drawImage(bmp, 0, 0);
        return c.getImageData(0, 0, bmp.width, bmp.height).data;
      };
      for (const key of ['jac', 'mh', 'bc']) {
        const opts = { title: 'Índice', subtitle: 'tipo', ramp: T.RAMPS[key], tr: (s) => s, fonts };
        const svg = await T.rasterise(T.prepareFigure(T.withExportHost(W, () => T.heatmapSvg({ W, sites, M: matrix, key, name: 'Índice', fmt })), opts));
        const drawing = T.heatmapDrawing({ W, sites, M: matrix, key, fmt });
        const painted = await T.rasterise(T.prepareFigure(T.withExportHost(W, () => drawing), opts));
        let apart = 0;
        if (svg.png.length && painted.png.length) {
          const [a, b] = await Promise.all([pixels(svg.png), pixels(painted.png)]);
          if (a.length === b.length) {
            for (let i = 0; i < a.length; i += 4) {
              if (Math.abs(a[i] - b[i]) > 48 || Math.abs(a[i + 1] - b[i + 1]) > 48 || Math.abs(a[i + 2] - b[i + 2]) > 48) apart++;
            }
          } else apart = -1;
        }
        out[key] = { svg: await bytes(svg), painted: await bytes(painted), apart, lw: drawing.data.lw, cell: drawing.data.cell, top: drawing.data.top };
      }
      return out;
    }, M);
    for (const key of ['jac', 'mh', 'bc']) {
      const { svg, painted, lw, cell, top, apart } = got[key];
      assert.deepEqual([painted.w, painted.h], [svg.w, svg.h], `${key}: the frame's size`);
      const a = Uint8Array.from(svg.png);
      const b = Uint8Array.from(painted.png);
      const sa = pngPixel(a, 0, 0);
      const sb = pngPixel(b, 0, 0);
      assert.deepEqual([sb.w, sb.h], [sa.w, sa.h], `${key}: the picture's pixels`);
      assert.deepEqual([sb.w, sb.h], [2 * svg.w, 2 * svg.h]);
      // Each cell sampled on its centre line, a fifth of the way down the
      // square (above its value's text): the frame's header is 62 px, its
      // margin 22 px.
      const side = cell - 2;
      for (let i = 0; i < 5; i++) {
        for (let j = 0; j < 5; j++) {
          const x = 2 * (22 + lw + j * cell + cell / 2);
          const y = Math.round(2 * (62 + top + i * cell + 1 + side / 5));
          const v = M[i][j];
          const want = i === j || v === null ? NEUTRAL : COLOURS[key][v];
          const pa = pngPixel(a, x, y).rgba.slice(0, 3);
          const pb = pngPixel(b, x, y).rgba.slice(0, 3);
          assert.ok(close(pb, want, 1), `${key} (${i}, ${j}) = ${v}: painted ${pb}, the ramp's colour ${want}`);
          assert.ok(close(pa, want, 1), `${key} (${i}, ${j}) = ${v}: the SVG picture's ${pa}, the ramp's colour ${want}`);
          // Each square where the drawing has it: its colour 4 px inside
          // its corners, white in the 2 px gap after it.
          const x0 = 2 * (22 + lw + j * cell + 1);
          const y0 = 2 * (62 + top + i * cell + 1);
          for (const [px, py] of [[x0 + 8, y0 + 8], [x0 + 2 * side - 9, y0 + 8], [x0 + 8, y0 + 2 * side - 9], [x0 + 2 * side - 9, y0 + 2 * side - 9]]) {
            const p = pngPixel(b, px, py).rgba.slice(0, 3);
            assert.ok(close(p, want, 1), `${key} (${i}, ${j}) near a corner: ${p}, not ${want}`);
          }
          assert.ok(close(pngPixel(b, x0 + 2 * side + 2, y0 + side).rgba.slice(0, 3), [255, 255, 255], 0), `${key} (${i}, ${j}): the gap after it`);
        }
      }
      // Beyond the cells, the labels, the values, the frame and the legend
      // land on the same places but for the edges of the glyphs (a canvas
      // has no tabular figures: the values' digits sit a little closer).
      assert.ok(apart >= 0 && apart < 0.03 * sa.w * sa.h, `${key}: ${apart} of ${sa.w * sa.h} pixels differ`);
    }
  });
});

test('a map of 360 sites, drawn at under a third of its size: every sampled cell in its ramp colour', async () => {
  await withWorkbench({ id: 'zooplancton', state: STATE }, async (page) => {
    await addExportHook(page);
    const n = 360;
    const values = [0, 0.1, 0.25, 0.5, 0.75, 1, null];
    // A value per cell from its row and column, the diagonal aside.
    const at = (i, j) => values[(i * 5 + j * 3) % values.length];
    const got = await page.evaluate(async ({ count, list }) => {
      const T = window.__exportTest;
      const sites = Array.from({ length: count }, (_, i) => ({ code: `S${i + 1}` }));
      const matrix = Array.from({ length: count }, (_r, i) =>
        Array.from({ length: count }, (_c, j) => (i === j ? 1 : list[(i * 5 + j * 3) % list.length])));
      const fmt = (v, d) => v.toFixed(d).replace('.', ',');
      const W = 50 + 50 * count + 4;
      const drawing = T.heatmapDrawing({ W, sites, M: matrix, key: 'bc', fmt });
      const fig = await T.rasterise(T.prepareFigure(T.withExportHost(W, () => drawing), { title: 'Bray-Curtis', subtitle: 'abundancia', ramp: T.RAMPS.bc, tr: (s) => s }));
      return { w: fig.w, h: fig.h, png: Array.from(fig.png), lw: drawing.data.lw, cell: drawing.data.cell, top: drawing.data.top };
    }, { count: n, list: values });
    const png = Uint8Array.from(got.png);
    const { w: pw, h: ph } = pngPixel(png, 0, 0);
    const sx = pw / got.w;
    const sy = ph / got.h;
    assert.ok(sx < 1 / 3 && sy < 1 / 3, `drawn at ${sx.toFixed(3)} × ${sy.toFixed(3)}`);
    // Rows sampled from top to bottom, so that each decoding reads a little further.
    const cells = [];
    for (let i = 0; i < n; i += 23) for (let j = 0; j < n; j += 17) cells.push([i, j]);
    for (let k = 0; k < n; k += 41) cells.push([k, k]);
    cells.sort((a, b) => a[0] - b[0]);
    for (const [i, j] of cells) {
      const v = i === j ? null : at(i, j);
      const want = v === null ? NEUTRAL : COLOURS.bc[v];
      const x = Math.floor(sx * (22 + got.lw + j * got.cell + got.cell / 2));
      const y = Math.floor(sy * (62 + got.top + i * got.cell + got.cell / 2));
      const p = pngPixel(png, x, y).rgba.slice(0, 3);
      assert.ok(close(p, want, 1), `(${i}, ${j}) = ${v}: ${p}, the ramp's colour ${want}`);
    }
  });
});
