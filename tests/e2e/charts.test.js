// The chart drawings in Chromium with the page's stylesheet and fonts: the
// width table the charts size their labels by agrees with the browser, and
// what the browser lays out of crowded and long labels does not overlap.
// Needs no program: the drawings are written into a blank page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { ROOT, newPage, closeBrowser } from './harness.js';
import { lineChartSvg } from '../../workbench/charts/line.js';
import { dendrogramSvg } from '../../workbench/charts/dendrogram.js';
import { biplotSvg } from '../../workbench/charts/biplot.js';
import { textWidth, FACES } from '../../workbench/charts/measure.js';
import { pcaCompute } from '../../workbench/stats/stats.js';
import { upgma } from '../../workbench/analyses/beta.js';

after(closeBrowser);

const fmt = (v, d) => v.toFixed(d).replace('.', ',');

// A page with the fonts the build ships (from the same packages) and the
// stylesheet, holding the given drawings in chart hosts.
async function pageWith(svgs) {
  const face = (family, weight, pkg, prefix) =>
    ['latin', 'latin-ext']
      .map((sub) => {
        const file = path.join(ROOT, 'node_modules', pkg, 'files', `${prefix}-${sub}-${weight}-normal.woff2`);
        return `@font-face{font-family:"${family}";font-weight:${weight};src:url(data:font/woff2;base64,${fs.readFileSync(file).toString('base64')}) format("woff2")}`;
      })
      .join('\n');
  const fonts = [
    face('Public Sans', 400, '@fontsource/public-sans', 'public-sans'),
    face('Public Sans', 600, '@fontsource/public-sans', 'public-sans'),
    face('IBM Plex Mono', 400, '@fontsource/ibm-plex-mono', 'ibm-plex-mono'),
    face('IBM Plex Mono', 500, '@fontsource/ibm-plex-mono', 'ibm-plex-mono'),
  ].join('\n');
  const css = fs.readFileSync(path.join(ROOT, 'workbench/pages/style.css'), 'utf8');
  const page = await newPage();
  await page.setContent(
    `<!doctype html><html data-theme="light"><head><meta charset="utf-8"><style>${fonts}\n${css}</style></head><body>` +
      svgs.map((s, i) => `<div class="chart" id="c${i}" style="width:${/width="([\d.]+)"/.exec(s)[1]}px">${s}</div>`).join('') +
      '</body></html>',
  );
  await page.evaluate(() => document.fonts.ready);
  return page;
}

const LONG = 'RIO-PARANA-MEDIO-AGUAS-ABAJO-DEL-PUENTE1';

test('the width table agrees with the browser for every label class', async () => {
  const samples = ['RIO-ALTO-3', 'Paraná medio, aguas abajo', 'Conductividad (µS/cm)', 'ÁÉÍÓÚ ñç', 'H′ · J′ — 1–2', 'WMW iii'];
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" class="chart-svg" width="900" height="400">' +
    Object.keys(FACES)
      .flatMap((cls, r) => samples.map((s, k) => `<text class="${cls}" x="10" y="${20 + 60 * r + 10 * k}">${s}</text>`))
      .join('') +
    '</svg>';
  const page = await pageWith([svg]);
  try {
    const got = await page.$$eval('text', (ts) => ts.map((t) => [t.getAttribute('class'), t.textContent, t.getComputedTextLength()]));
    assert.equal(got.length, Object.keys(FACES).length * samples.length);
    for (const [cls, s, w] of got) {
      // Kerning and rounding of the table: within 2 % or half a pixel.
      const want = textWidth(s, cls);
      assert.ok(Math.abs(w - want) <= Math.max(0.5, 0.02 * w), `${cls} "${s}": browser ${w.toFixed(2)}, table ${want.toFixed(2)}`);
    }
  } finally {
    await page.context().close();
  }
});

test('long codes and 200 sites laid out by the browser: inside the drawing, nothing overlapping', async () => {
  const sites = [
    { code: LONG, name: 'Paraná medio, aguas abajo del puente carretero' },
    { code: 'AR-03', name: 'Arroyo Leyes' },
    { code: 'S5', name: '' },
    { code: 'LAGUNA-SETUBAL-NORTE-04', name: 'Laguna Setúbal, costa norte' },
  ];
  const M = [
    [1, 0.7, 0.4, 0.2],
    [0.7, 1, 0.5, 0.3],
    [0.4, 0.5, 1, 0.6],
    [0.2, 0.3, 0.6, 1],
  ];
  const dendro = dendrogramSvg({ W: 420, sites, root: upgma(M).root, name: 'Jaccard', fmt }).svg;
  const vals = sites.map((_, i) => i);
  const longLine = lineChartSvg({ W: 520, sites, A: { label: 'S', d: 0 }, B: { label: 'N', d: 0 }, a: vals, b: vals, fmt }).svg;
  const many = Array.from({ length: 200 }, (_, i) => ({ code: 'P-' + String(i + 1).padStart(3, '0') }));
  const manyVals = many.map((_, i) => i % 13);
  const manyLine = lineChartSvg({ W: 520, sites: many, A: { label: 'S', d: 0 }, B: { label: 'N', d: 0 }, a: manyVals, b: manyVals, fmt }).svg;
  let seed = 5;
  const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const rows = Array.from({ length: 80 }, (_, i) => ({ s: { code: i === 3 ? LONG : 'E' + (i + 1) }, S: rnd() * 30, H: rnd() * 3, N: rnd() * 900, J: rnd() }));
  const pca = pcaCompute(rows, ['S', 'H', 'N', 'J'].map((k) => ({ k, sym: k, d: 1 })));
  const bip = biplotSvg(600, pca, fmt).svg;

  const page = await pageWith([dendro, longLine, manyLine, bip]);
  try {
    const boxes = await page.evaluate(() => {
      const rect = (el, host) => {
        const r = el.getBoundingClientRect();
        const h = host.getBoundingClientRect();
        return { x0: r.left - h.left, y0: r.top - h.top, x1: r.right - h.left, y1: r.bottom - h.top, w: h.width, h: h.height, text: el.textContent };
      };
      const of = (id, sel) => {
        const host = document.querySelector(`#${id} svg`);
        return [...host.querySelectorAll(sel)].map((el) => rect(el, host));
      };
      // Texts across as laid out, up and down as their ink: capitals 8 px
      // above the baseline, descenders 2 px below (the layout box also holds
      // the font's line gap).
      const inked = (id, sel) =>
        of(id, sel).map((r, k) => {
          const y = Number(document.querySelectorAll(`#${id} svg ${sel}`)[k].getAttribute('y'));
          return { ...r, y0: y - 8, y1: y + 2 };
        });
      // The ink of a turned text: its glyphs' extent along the baseline, as the four corners on the page.
      const turned = (id) =>
        [...document.querySelectorAll(`#${id} text.t-x`)].map((t) => {
          const svg = t.ownerSVGElement;
          const m = t.getCTM();
          const bb = t.getBBox();
          const pt = (x, y) => {
            const p = svg.createSVGPoint();
            p.x = x;
            p.y = y;
            return p.matrixTransform(m);
          };
          return { text: t.textContent, corners: [pt(bb.x, bb.y), pt(bb.x + bb.width, bb.y), pt(bb.x, bb.y + bb.height), pt(bb.x + bb.width, bb.y + bb.height)].map((p) => [p.x, p.y]), x: pt(bb.x + bb.width, bb.y + bb.height).x };
        });
      return {
        codes: of('c0', 'text.dg-code'),
        names: of('c0', 'text.dg-name'),
        branches: of('c0', 'path.dg-line'),
        longCodes: turned('c1'),
        manyCodes: turned('c2'),
        sizes: ['c1', 'c2'].map((id) => {
          const s = document.querySelector(`#${id} svg`);
          return [Number(s.getAttribute('width')), Number(s.getAttribute('height'))];
        }),
        points: inked('c3', 'text.t-pt'),
        heads: of('c3', 'path.arw-h'),
        vars: inked('c3', 'text.t-var'),
      };
    });
    const apart = (a, b) => a.x1 <= b.x0 + 0.5 || b.x1 <= a.x0 + 0.5 || a.y1 <= b.y0 + 0.5 || b.y1 <= a.y0 + 0.5;


    // Dendrogram: codes, names and branches apart.
    const left = Math.min(...boxes.branches.map((b) => b.x0));
    boxes.codes.forEach((c, k) => {
      assert.ok(c.x1 <= left, `"${c.text}" ends at ${c.x1.toFixed(1)}, branches start at ${left.toFixed(1)}`);
      const n = boxes.names[k];
      if (n.text) assert.ok(c.x1 <= n.x0 && n.x1 <= left, `"${n.text}" between its code and the branches`);
    });
    assert.ok(boxes.codes.some((c) => c.text.endsWith('…')), 'the long code is cut at 420 px');

    // Line charts: every turned code inside the drawing; 200 sites give parallel
    // codes at least one line (11 px) apart.
    for (const [k, codes] of [[0, boxes.longCodes], [1, boxes.manyCodes]]) {
      const [W, H] = boxes.sizes[k];
      for (const c of codes) {
        for (const [x, y] of c.corners) assert.ok(x >= 0 && x <= W && y >= 0 && y <= H, `"${c.text}" inside ${W} × ${H}: (${x.toFixed(1)}, ${y.toFixed(1)})`);
      }
    }
    assert.ok(boxes.manyCodes.length >= 10 && boxes.manyCodes.length <= 30, `${boxes.manyCodes.length} codes for 200 sites`);
    const xs = boxes.manyCodes.map((c) => c.x);
    for (let k = 1; k < xs.length; k++) assert.ok((xs[k] - xs[k - 1]) * Math.SQRT1_2 >= 11, `codes ${k - 1} and ${k} one line apart`);

    // Biplot: site codes apart from each other, the arrow heads and the variable labels.
    assert.ok(boxes.points.length >= 20, `${boxes.points.length} codes written`);
    boxes.points.forEach((p, k) => {
      boxes.points.forEach((o, j) => assert.ok(j === k || apart(p, o), `"${p.text}" clear of "${o.text}"`));
      boxes.heads.forEach((h, j) => assert.ok(apart(p, h), `"${p.text}" clear of arrow head ${j}`));
      boxes.vars.forEach((v) => assert.ok(apart(p, v), `"${p.text}" clear of "${v.text}"`));
    });
  } finally {
    await page.context().close();
  }
});
