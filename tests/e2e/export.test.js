// Chart pictures for the workbook in Debian's Chromium, on a workbench page
// served by the real program: the export module is added to the page as the
// page build would bundle it. The PNGs are decoded in Node with zlib.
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

const withExport = (body, lang = null) =>
  withWorkbench({ id: 'zooplancton', state: STATE, lang }, async (page) => {
    await addExportHook(page);
    await body(page);
  });

const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
const near = (got, want, what) =>
  assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= 1), `${what}: ${got} is not ${want}`);

test('a class bar chart becomes a framed PNG twice its size, each bar in its class colour', async () => {
  await withExport(async (page) => {
    const got = await page.evaluate(async () => {
      const T = window.__exportTest;
      const sites = [{ code: 'P1' }, { code: 'P2' }, { code: 'P3' }];
      const classes = [
        { test: (v) => v >= 50, col: 'verde' },
        { test: (v) => v >= 20, col: 'amarillo' },
        { test: () => true, col: 'rojo' },
      ];
      const draw = () =>
        T.bioBarsSvg(640, sites, [80, 30, 10], classes, "BMWP'", [{ value: 20, label: '20' }, { value: 50, label: '50' }], 0, null,
          (v, d) => v.toFixed(d));
      // The bars' centres, measured on the same drawing shown on the page.
      const probe = document.createElement('div');
      probe.innerHTML = draw();
      document.body.appendChild(probe);
      const centres = [...probe.querySelectorAll('path[fill]')].map((p) => {
        const b = p.getBBox();
        return [b.x + b.width / 2, b.y + b.height / 2];
      });
      probe.remove();
      const fig = await T.figure(T.withExportHost(640, draw), { title: "BMWP' por sitio", subtitle: 'Color según la clase' });
      return { centres, w: fig.w, h: fig.h, png: Array.from(fig.png) };
    });
    assert.deepEqual([got.w, got.h], [684, 334]);
    const png = Uint8Array.from(got.png);
    const corner = pngPixel(png, 3, 3);
    assert.deepEqual([corner.w, corner.h], [1368, 668], 'twice the frame size');
    assert.deepEqual(corner.rgba, [255, 255, 255, 255], 'white frame');
    assert.equal(got.centres.length, 3);
    const colours = ['#2e964a', '#e3b505', '#c62828'];
    got.centres.forEach(([x, y], i) => {
      const p = pngPixel(png, Math.round(2 * (22 + x)), Math.round(2 * (62 + y)));
      near(p.rgba, [...hex(colours[i]), 255], `bar ${i + 1}`);
    });
  });
});

test('pictures leave out hover areas and crosshairs and carry their looks inline, each element as it looks on the page', async () => {
  await withExport(async (page) => {
    const got = await page.evaluate(() => {
      const T = window.__exportTest;
      const drawing = T.lineChartSvg({
        W: 640, sites: [{ code: 'P1', name: '' }, { code: 'P2', name: '' }],
        A: { key: 'S', label: 'Riqueza', d: 0 }, B: { key: 'H', label: 'Shannon', d: 2 },
        a: [4, 7], b: [1.2, 0.8], fmt: (v, d) => v.toFixed(d),
      });
      const before = document.createElement('div');
      before.innerHTML = drawing.svg;
      const count = (root, sel) => root.querySelectorAll(sel).length;
      const flat = T.withExportHost(640, () => drawing);
      const ax = [...flat.querySelectorAll('text')].find((t) => t.textContent === 'Riqueza');
      // The flattened copy alone, where no style sheet reaches it and
      // nothing is inherited from the page: a shadow root under a host
      // reset to the initial values.
      const alone = (svg) => {
        const host = document.createElement('div');
        host.style.all = 'initial';
        document.body.appendChild(host);
        host.attachShadow({ mode: 'open' }).appendChild(svg);
        return host;
      };
      const PROPS = ['fill', 'fill-opacity', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-dasharray', 'opacity', 'font-family', 'font-size', 'font-weight', 'visibility'];
      const looks = (els) => els.map((e) => PROPS.map((p) => getComputedStyle(e).getPropertyValue(p)).join('|'));
      const h1 = alone(flat);
      const axLook = Object.fromEntries(PROPS.map((p) => [p, getComputedStyle(ax).getPropertyValue(p)]));
      // The same drawing on the page, flattened there: every element kept
      // looks alone as it looked on the page.
      const onPage = document.createElement('div');
      onPage.className = 'chart';
      onPage.style.width = '640px';
      onPage.innerHTML = drawing.svg;
      document.body.appendChild(onPage);
      const svg = onPage.querySelector('svg');
      const kept = [svg, ...svg.querySelectorAll('*')].filter((e) => !e.matches('.hit, .xhair') && !e.closest('.hit, .xhair'));
      const pageLooks = looks(kept);
      const copy = T.flatten(svg);
      const h2 = alone(copy);
      const copyLooks = looks([copy, ...copy.querySelectorAll('*')]);
      const styleChars = copy.outerHTML.length;
      onPage.remove();
      h1.remove();
      h2.remove();
      return {
        hits: count(before, '.hit'), xhairs: count(before, '.xhair'),
        rects: [count(before, 'rect'), count(flat, 'rect')], lines: [count(before, 'line'), count(flat, 'line')],
        classed: count(flat, '[class]') + (flat.hasAttribute('class') ? 1 : 0),
        rootStyle: flat.getAttribute('style'),
        axLook, pageLooks, copyLooks, styleChars,
        hostsLeft: document.querySelectorAll('.chart-export').length,
      };
    });
    assert.ok(got.hits >= 2 && got.xhairs === 1, 'the drawing has hover areas and a crosshair');
    assert.equal(got.rects[1], got.rects[0] - got.hits);
    assert.equal(got.lines[1], got.lines[0] - got.xhairs);
    assert.equal(got.classed, 0);
    // The root carries the whole look; the axis title, alone, is dark,
    // 600, 12 px, in Public Sans (the export theme's ink).
    assert.match(got.rootStyle, /fill:[^;]+;/);
    assert.match(got.rootStyle, /font-family:[^;]*Public Sans/);
    assert.equal(got.axLook.fill, 'rgb(24, 32, 15)');
    assert.equal(got.axLook['font-weight'], '600');
    assert.equal(got.axLook['font-size'], '12px');
    assert.match(got.axLook['font-family'], /Public Sans/);
    assert.equal(got.copyLooks.length, got.pageLooks.length);
    got.copyLooks.forEach((look, i) => assert.equal(look, got.pageLooks[i], `element ${i}`));
    assert.equal(got.hostsLeft, 0, 'the off-screen host is removed');
  });
});

test('fonts are fetched once per page load; a huge chart is scaled to fit; a failed encoding is an error', async () => {
  await withExport(async (page) => {
    const got = await page.evaluate(async () => {
      const T = window.__exportTest;
      const fetched = [];
      const orig = window.fetch;
      window.fetch = (url, ...rest) => {
        if (String(url).includes('/fuentes/')) fetched.push(String(url));
        return orig.call(window, url, ...rest);
      };
      const bars = () => T.bioBarsSvg(400, [{ code: 'P1' }], [3], null, 'S', [], 0, null, (v, d) => v.toFixed(d));
      await T.figure(T.withExportHost(400, bars), { title: 'Uno' });
      const first = fetched.length;
      await T.figure(T.withExportHost(400, bars), { title: 'Dos', note: 'Nota' });
      const second = fetched.length - first;
      window.fetch = orig;

      const side = 6000;
      const huge = await T.figure(
        T.withExportHost(side, () =>
          `<svg xmlns="http://www.w3.org/2000/svg" width="${side}" height="${side}" viewBox="0 0 ${side} ${side}">` +
          `<rect x="0" y="0" width="${side}" height="${side}" fill="#2a78d6"/></svg>`),
        { fonts: false },
      );

      const toBlob = HTMLCanvasElement.prototype.toBlob;
      HTMLCanvasElement.prototype.toBlob = function (cb) { cb(null); };
      let error = null;
      try {
        await T.figure(T.withExportHost(400, bars), { fonts: false });
      } catch (e) {
        error = e.message;
      } finally {
        HTMLCanvasElement.prototype.toBlob = toBlob;
      }
      return { first, second, fetched, huge: { w: huge.w, h: huge.h, png: Array.from(huge.png) }, error };
    });
    assert.equal(got.first, 12, 'Public Sans 400–700 and IBM Plex Mono 400–500, latin and latin-ext each');
    assert.ok(got.fetched.some((u) => u.endsWith('/fuentes/public-sans-latin-ext-600-normal.woff2')));
    assert.equal(got.second, 0);
    assert.deepEqual([got.huge.w, got.huge.h], [6044, 6044], 'the picture keeps its size in the sheet');
    const mid = pngPixel(Uint8Array.from(got.huge.png), 2896, 2896);
    // The largest scale within 32 Mpx: floor(6044 · sqrt(2^25 / 6044²)) = 5792.
    assert.deepEqual([mid.w, mid.h], [5792, 5792]);
    near(mid.rgba, [42, 120, 214, 255], 'the chart at the centre');
    assert.match(got.error, /No se pudo convertir en PNG/);
  });
});

test('pictures of one size drawn together on one sheet come out as each drawn alone', async () => {
  await withExport(async (page) => {
    const got = await page.evaluate(async () => {
      const T = window.__exportTest;
      const fonts = await T.exportFonts();
      const fmt = (v, d) => v.toFixed(d);
      const bins = { w: 10, start: 40, k: 8 };
      const panels = [[1, 3, 5, 8, 4, 2, 0, 1], [0, 2, 2, 6, 7, 3, 1, 0], [4, 4, 1, 0, 0, 2, 5, 3], [1, 1, 1, 1, 1, 1, 1, 1], [0, 0, 9, 0, 0, 0, 0, 2]];
      const preps = panels.map((counts, i) =>
        T.prepareFigure(T.withExportHost(300, () => T.histSvg(300, bins, counts, 9, 'mm', i === 0 ? 75 : null, fmt)), {
          title: `Astyanax · P${i + 1} · Río Ñuñoa`, subtitle: `n = ${counts.reduce((a, b) => a + b)} · clase de 10 mm`, fonts,
        }));
      const pixels = async (png) => {
        const bm = await createImageBitmap(new Blob([png], { type: 'image/png' }));
        const c = document.createElement('canvas');
        c.width = bm.width;
        c.height = bm.height;
        const g = c.getContext('2d');
        g.drawImage(bm, 0, 0);
        return { w: bm.width, h: bm.height, data: g.getImageData(0, 0, bm.width, bm.height).data };
      };
      const together = await T.rasteriseTogether(preps);
      const out = [];
      for (let i = 0; i < preps.length; i++) {
        const a = await pixels((await T.rasterise(preps[i])).png);
        const b = await pixels(together[i].png);
        let max = 0;
        let differ = 0;
        let ink = 0;
        for (let k = 0; k < a.data.length; k++) {
          const d = Math.abs(a.data[k] - b.data[k]);
          if (d > max) max = d;
          if (d > 8) differ++;
          if (k % 4 === 0 && a.data[k] < 200) ink++;
        }
        out.push({ size: [a.w, a.h, b.w, b.h], max, differ, ink, fig: [together[i].w, together[i].h] });
      }
      return { out, fontsUsed: preps.map((p) => (p.svg.match(/@font-face/g) || []).length) };
    });
    for (const [i, r] of got.out.entries()) {
      assert.deepEqual(r.size, [688, 548, 688, 548], `picture ${i}`);
      assert.deepEqual(r.fig, [344, 274]);
      assert.ok(r.ink > 1000, `picture ${i} has something drawn`);
      assert.ok(r.max <= 8, `picture ${i}: a channel differs by ${r.max}`);
    }
    // Each picture embeds the faces its text uses only: Public Sans at 400
    // and 600 in its Latin range (which holds "Ñ" and "ñ"), of twelve.
    assert.deepEqual(got.fontsUsed, [2, 2, 2, 2, 2]);
  });
});

