// Writes an HTML page with the charts drawn over awkward data (long site
// codes and names, many sites), with the page's stylesheet and fonts, to
// look at them in a browser or screenshot them:
//   node tools/chart-preview.mjs /tmp/charts.html
//   chromium --headless --no-sandbox --disable-gpu --window-size=1400,2000 \
//     --screenshot=/tmp/charts.png file:///tmp/charts.html
// file:///tmp/charts.html#c3 shows the fourth chart alone.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lineChartSvg } from '../workbench/charts/line.js';
import { bioBarsSvg } from '../workbench/charts/bars.js';
import { scatterSvg } from '../workbench/charts/scatter.js';
import { biplotSvg } from '../workbench/charts/biplot.js';
import { dendrogramSvg } from '../workbench/charts/dendrogram.js';
import { regression, pcaCompute } from '../workbench/stats/stats.js';
import { upgma, simMatrix, brayCurtis } from '../workbench/analyses/beta.js';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = process.argv[2] || '/tmp/charts.html';

let seed = 11;
const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
const fmt = (v, d) => v.toFixed(d).replace('.', ',');
const code = (i) => 'P-' + String(i + 1).padStart(3, '0');
const many = (n) => Array.from({ length: n }, (_, i) => ({ code: code(i), name: '' }));
const LONG = [
  { code: 'RIO-PARANA-MEDIO-AGUAS-ABAJO-DEL-PUENTE-1', name: 'Paraná medio, aguas abajo del puente carretero' },
  { code: 'RIO-PARANA-MEDIO-AGUAS-ARRIBA-2', name: 'Paraná medio, aguas arriba' },
  { code: 'AR-03', name: 'Arroyo Leyes' },
  { code: 'LAGUNA-SETUBAL-NORTE-04', name: 'Laguna Setúbal, costa norte junto al club náutico' },
  { code: 'S5', name: '' },
  { code: 'CANAL-DE-DERIVACION-06', name: 'Canal' },
];

const charts = [];
const add = (title, svg) => {
  const W = /width="([\d.]+)"/.exec(svg)[1];
  charts.push(`<h2>${title}</h2><div class="chart" style="width:${W}px">${svg}</div>`);
};

// Line charts: 200 sites, then long codes.
const A = { label: 'Riqueza (S)', d: 0 };
const B = { label: 'Abundancia', d: 0 };
const s200 = many(200);
add('Line chart, 200 sites, 520 px', lineChartSvg({ W: 520, sites: s200, A, B, a: s200.map(() => Math.round(rnd() * 30)), b: s200.map(() => Math.round(rnd() * 900)), fmt }).svg);
add('Line chart, long codes, 520 px', lineChartSvg({ W: 520, sites: LONG, A, B, a: LONG.map(() => Math.round(rnd() * 30)), b: LONG.map(() => Math.round(rnd() * 900)), fmt }).svg);
add('Bars, long codes, 520 px', bioBarsSvg(520, LONG, LONG.map(() => rnd() * 9), null, 'ASPT', [], 2, null, fmt));

// Dendrogram of the long codes and names.
const vecs = LONG.map(() => Array.from({ length: 10 }, () => (rnd() < 0.4 ? 0 : Math.floor(rnd() * 30))));
add('Dendrogram, long codes and names, 700 px', dendrogramSvg({ W: 700, sites: LONG, root: upgma(simMatrix(vecs, brayCurtis)).root, name: 'Bray-Curtis', fmt }).svg);
add('Dendrogram, long codes and names, 420 px', dendrogramSvg({ W: 420, sites: LONG, root: upgma(simMatrix(vecs, brayCurtis)).root, name: 'Bray-Curtis', fmt }).svg);

// Biplot and scatter of 60 sites, with a few long codes among them.
const s60 = many(60).map((s, i) => (i < LONG.length ? LONG[i] : s));
const rows = s60.map((s) => {
  const t = rnd();
  return { s, S: Math.round(5 + 25 * t + 5 * rnd()), H: 1 + 2 * t + rnd(), N: 100 + 900 * rnd(), J: 0.5 + 0.4 * rnd(), T: 10 + 10 * rnd() };
});
const defs = [
  { k: 'S', sym: 'S', d: 0 },
  { k: 'H', sym: 'H′', d: 2 },
  { k: 'N', sym: 'N', d: 0 },
  { k: 'J', sym: 'J′', d: 2 },
  { k: 'T', sym: 'Temperatura', d: 1 },
];
add('Biplot, 60 sites, 600 px', biplotSvg(600, pcaCompute(rows, defs), fmt).svg);
const X = rows.map((r) => r.S);
const Y = rows.map((r) => r.H);
add('Scatter, 60 sites, 560 px', scatterSvg(560, s60, X, Y, { label: 'Riqueza (S)', sym: 'S', d: 0 }, { label: 'Shannon (H′)', sym: 'H′', d: 2 }, regression(X, Y), fmt).svg);

const font = (family, weight, pkg, prefix) =>
  ['latin', 'latin-ext']
    .map((sub) => {
      const file = path.join(ROOT, 'node_modules', pkg, 'files', `${prefix}-${sub}-${weight}-normal.woff2`);
      return `@font-face{font-family:"${family}";font-weight:${weight};src:url(data:font/woff2;base64,${fs.readFileSync(file).toString('base64')}) format("woff2")}`;
    })
    .join('\n');
const fonts = [
  font('Public Sans', 400, '@fontsource/public-sans', 'public-sans'),
  font('Public Sans', 600, '@fontsource/public-sans', 'public-sans'),
  font('IBM Plex Mono', 400, '@fontsource/ibm-plex-mono', 'ibm-plex-mono'),
  font('IBM Plex Mono', 500, '@fontsource/ibm-plex-mono', 'ibm-plex-mono'),
].join('\n');
const css = fs.readFileSync(path.join(ROOT, 'workbench/pages/style.css'), 'utf8');
const html =
  `<!doctype html><html data-theme="light"><head><meta charset="utf-8"><style>${fonts}\n${css}\n` +
  `body{margin:16px;background:#fff} .grid{display:grid;grid-template-columns:repeat(2,max-content);gap:8px 40px}` +
  ` .grid>div>.chart{outline:1px dashed #f0a} body:has(:target) .grid>div:not(:target){display:none} h2{font:600 13px "Public Sans";margin:8px 0 4px}</style></head>` +
  `<body class="chart-export"><div class="grid">${charts.map((c, i) => `<div id="c${i}">${c}</div>`).join('')}</div></body></html>`;
fs.writeFileSync(out, html);
console.log(out);
