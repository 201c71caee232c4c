// Writes workbench/charts/widths.js: the advance width of each
// character of the chart fonts, measured once in Chromium with the page's
// own font files, so that the charts can size their labels without asking
// the document. Run again when the fonts change:
//   node tools/chart-widths.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const OUT = path.join(ROOT, 'workbench/charts/widths.js');
const files = (pkg, prefix, variant) =>
  ['latin', 'latin-ext'].map((sub) => path.join(ROOT, 'node_modules', pkg, 'files', `${prefix}-${sub}-${variant}.woff2`));

// The faces the chart labels use: name in the table, family, weight, files.
const FACES = [
  ['sans400', 'Public Sans', 400, files('@fontsource/public-sans', 'public-sans', '400-normal')],
  ['sans600', 'Public Sans', 600, files('@fontsource/public-sans', 'public-sans', '600-normal')],
  ['mono400', 'IBM Plex Mono', 400, files('@fontsource/ibm-plex-mono', 'ibm-plex-mono', '400-normal')],
  ['mono500', 'IBM Plex Mono', 500, files('@fontsource/ibm-plex-mono', 'ibm-plex-mono', '500-normal')],
];

// Printable ASCII, Latin-1 and Latin Extended-A, and the signs the charts write.
const chars = [];
for (let c = 0x20; c <= 0x7e; c++) chars.push(c);
for (let c = 0xa0; c <= 0x17f; c++) chars.push(c);
for (const s of '–—‘’“”•…′″−↓×·°µ') chars.push(s.codePointAt(0));

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html><body></body></html>');
  const faces = FACES.map(([key, family, weight, srcs]) => ({
    key,
    family,
    weight,
    srcs: srcs.map((f) => 'data:font/woff2;base64,' + fs.readFileSync(f).toString('base64')),
  }));
  const table = await page.evaluate(
    async ({ faces: inPage, chars: sample }) => {
      const ctx = document.createElement('canvas').getContext('2d');
      const out = {};
      for (const f of inPage) {
        for (const src of f.srcs) {
          const face = new FontFace(f.family, `url(${src})`, { weight: String(f.weight) });
          await face.load();
          document.fonts.add(face);
        }
        // Measured at 1000 px: the widths are in thousandths of an em.
        ctx.font = `${f.weight} 1000px "${f.family}"`;
        out[f.key] = sample.map((c) => Math.round(ctx.measureText(String.fromCodePoint(c)).width));
      }
      return out;
    },
    { faces, chars },
  );
  const ranges = [];
  let start = 0;
  for (let i = 1; i <= chars.length; i++) {
    if (i === chars.length || chars[i] !== chars[i - 1] + 1) {
      ranges.push([chars[start], i - start]);
      start = i;
    }
  }
  const text =
    '// Written by tools/chart-widths.mjs from the page\'s font files: do not edit.\n' +
    '// Advance widths in thousandths of an em, per face, for the characters of\n' +
    '// RANGES ([first code point, count], in order).\n' +
    `export const RANGES = ${JSON.stringify(ranges)};\n` +
    `export const WIDTHS = {\n${Object.entries(table).map(([k, v]) => `  ${k}: ${JSON.stringify(v)},`).join('\n')}\n};\n`;
  fs.writeFileSync(OUT, text);
  console.log(`${OUT}: ${chars.length} characters, ${FACES.length} faces`);
} finally {
  await browser.close();
}
