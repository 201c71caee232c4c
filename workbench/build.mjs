// Builds the served page tree.
//
//   node workbench/build.mjs --out DIR
//
// DIR is emptied and then filled with:
//   - everything under web/ (home page, icon, static assets);
//   - fuentes/: the woff2 files of the three font families, fuentes.css with
//     their @font-face rules, and OFL.txt with the licences;
//   - g/<id>.html: the group pages (bundled by buildGroupPages).
//
// The tree is then compiled into the executable by server/tools/embed.mjs.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const WEB = path.join(ROOT, 'web');
const MODULES = path.join(ROOT, 'node_modules');

// The group pages, one file g/<id>.html each.
export const GROUP_IDS = ['macro', 'fitoplancton', 'fitobentos', 'zooplancton', 'peces'];

// What the pages use of each font package. `css` are the package's own
// stylesheets, read for the file names and unicode ranges; `variants` are
// the weights (or "wght" for the variable axis) and styles we keep.
export const FONT_FAMILIES = [
  {
    family: 'Public Sans',
    pkg: '@fontsource/public-sans',
    prefix: 'public-sans',
    css: ['400.css', '500.css', '600.css', '700.css'],
    variants: ['400-normal', '500-normal', '600-normal', '700-normal'],
  },
  {
    family: 'Source Serif 4',
    pkg: '@fontsource-variable/source-serif-4',
    prefix: 'source-serif-4',
    css: ['wght.css', 'wght-italic.css'],
    variants: ['wght-normal', 'wght-italic'],
  },
  {
    family: 'IBM Plex Mono',
    pkg: '@fontsource/ibm-plex-mono',
    prefix: 'ibm-plex-mono',
    css: ['400.css', '500.css'],
    variants: ['400-normal', '500-normal'],
  },
];
export const FONT_SUBSETS = ['latin-ext', 'latin'];

function parseArgs(argv) {
  let out = null;
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--out') out = argv[++i];
    else if (a.startsWith('--out=')) out = a.slice('--out='.length);
    else throw new Error(`unknown argument: ${a}`);
  }
  if (!out) throw new Error('usage: node workbench/build.mjs --out DIR');
  return { out: path.resolve(out) };
}

// Empties `dir`, refusing paths whose removal would take sources with it.
function emptyDir(dir) {
  const inside = (child, parent) => {
    const rel = path.relative(parent, child);
    return rel === '' || (!rel.startsWith('..') && !path.isAbsolute(rel));
  };
  if (inside(ROOT, dir) || inside(dir, WEB) || inside(dir, path.join(ROOT, 'workbench'))) {
    throw new Error(`refusing to empty ${dir}`);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
}

// Editor leftovers and hidden files are not served.
function servable(name) {
  return !name.startsWith('.') && !name.endsWith('~') && !name.endsWith('.tmp');
}

// The home page's language rule, between its markers, written again from the
// one the group pages use.
export function withLangRule(html, rule) {
  const re = /\/\*LANG-RULE\*\/[\s\S]*?\/\*LANG-RULE-END\*\//;
  if (!re.test(html)) throw new Error('index.html: no LANG-RULE markers');
  return html.replace(re, () => `/*LANG-RULE*/${rule}/*LANG-RULE-END*/`);
}

async function copyWeb(outDir) {
  if (!fs.existsSync(WEB)) return;
  fs.cpSync(WEB, outDir, {
    recursive: true,
    filter: (src) => src === WEB || servable(path.basename(src)),
  });
  const home = path.join(outDir, 'index.html');
  if (fs.existsSync(home)) {
    const { chooseLang } = await import('./frame/lang.js');
    fs.writeFileSync(home, withLangRule(fs.readFileSync(home, 'utf8'), chooseLang.toString()));
  }
}

// The @font-face blocks of a fontsource stylesheet, as plain records.
export function parseFontFaces(css) {
  const faces = [];
  for (const m of css.matchAll(/@font-face\s*\{([^}]*)\}/g)) {
    const props = {};
    for (const decl of m[1].split(';')) {
      const i = decl.indexOf(':');
      if (i < 0) continue;
      props[decl.slice(0, i).trim().toLowerCase()] = decl.slice(i + 1).trim();
    }
    const woff2 = /url\(\s*['"]?\.\/files\/([^'")]+\.woff2)['"]?\s*\)/.exec(props.src ?? '');
    faces.push({
      style: props['font-style'] ?? 'normal',
      weight: props['font-weight'] ?? '400',
      unicodeRange: props['unicode-range'] ?? null,
      file: woff2 ? woff2[1] : null,
    });
  }
  return faces;
}

// The wanted faces of one family: { family, style, weight, unicodeRange,
// file }, each variant in every subset. Fails when the package no longer has
// one of them, so a package update cannot silently drop a face.
export function familyFaces(font) {
  const pkgDir = path.join(MODULES, font.pkg);
  const byFile = new Map();
  for (const cssName of font.css) {
    for (const face of parseFontFaces(fs.readFileSync(path.join(pkgDir, cssName), 'utf8'))) {
      if (face.file) byFile.set(face.file, face);
    }
  }
  const faces = [];
  for (const variant of font.variants) {
    for (const subset of FONT_SUBSETS) {
      const file = `${font.prefix}-${subset}-${variant}.woff2`;
      const face = byFile.get(file);
      if (!face) throw new Error(`${font.pkg}: no @font-face for ${file}`);
      faces.push({ family: font.family, style: face.style, weight: face.weight, unicodeRange: face.unicodeRange, file });
    }
  }
  return faces;
}

// The faces embedded in the workbook's chart pictures.
export const exportFontFaces = () =>
  FONT_FAMILIES.filter((f) => f.family === 'Public Sans' || f.family === 'IBM Plex Mono').flatMap(familyFaces);

// Copies the wanted woff2 files of one family into fontDir and returns their
// @font-face rules.
function buildFamily(font, fontDir) {
  const pkgDir = path.join(MODULES, font.pkg);
  const rules = [];
  const files = [];
  for (const face of familyFaces(font)) {
    const file = face.file;
    fs.copyFileSync(path.join(pkgDir, 'files', file), path.join(fontDir, file));
    files.push(file);
    rules.push(
      `/* ${file.slice(0, -'.woff2'.length)} */\n` +
        '@font-face {\n' +
        `  font-family: "${font.family}";\n` +
        `  font-style: ${face.style};\n` +
        `  font-weight: ${face.weight};\n` +
        '  font-display: swap;\n' +
        `  src: url("/fuentes/${file}") format("woff2");\n` +
        (face.unicodeRange ? `  unicode-range: ${face.unicodeRange};\n` : '') +
        '}\n',
    );
  }
  const licence = fs.readFileSync(path.join(pkgDir, 'LICENSE'), 'utf8').trim();
  return { rules, files, licence };
}

export function buildFonts(outDir) {
  const fontDir = path.join(outDir, 'fuentes');
  fs.mkdirSync(fontDir, { recursive: true });
  const css = ['/* Fuentes de Aquor Veroduziri: Public Sans, Source Serif 4 e IBM Plex Mono (SIL OFL 1.1, ver OFL.txt). */\n'];
  const licences = [];
  const files = {};
  for (const font of FONT_FAMILIES) {
    const fam = buildFamily(font, fontDir);
    css.push(...fam.rules);
    files[font.family] = fam.files;
    const heading = `${font.family} (${font.pkg})`;
    licences.push(`${heading}\n${'='.repeat(heading.length)}\n\n${fam.licence}\n`);
  }
  fs.writeFileSync(path.join(fontDir, 'fuentes.css'), css.join('\n'));
  fs.writeFileSync(path.join(fontDir, 'OFL.txt'), licences.join('\n\n'));
  return files;
}

// Bundles one self-contained page per group into g/<id>.html: the template
// with the group's heading, the stylesheet, the head script and the bundled
// workbench with the group's configuration written in as GROUP.
export async function buildGroupPages(outDir) {
  const esbuild = await import('esbuild');
  const { CONFIGS, PAGES } = await import('./frame/config.js');
  // The genus list of the automatic family goes into the pages that propose
  // families (the macroinvertebrate page), null into the others.
  const { FAMDIC } = await import('./entry/famdic.js');
  const dir = path.join(ROOT, 'workbench');
  const template = fs.readFileSync(path.join(dir, 'pages', 'workbench.html'), 'utf8');
  const css = (await esbuild.transform(fs.readFileSync(path.join(dir, 'pages', 'style.css'), 'utf8'), {
    loader: 'css', minify: true,
  })).code.trim();
  const head = (await esbuild.build({
    entryPoints: [path.join(dir, 'frame', 'head.js')],
    bundle: true, write: false, format: 'iife', minify: true, target: 'es2020', logLevel: 'silent',
  })).outputFiles[0].text.trim();
  // A "</script" inside the script text would end the element early.
  const inline = (js) => js.replace(/<\/(script)/gi, '<\\/$1');
  // Both dictionaries as one literal, which a later step may replace whole.
  const i18n = JSON.stringify({
    en: JSON.parse(fs.readFileSync(path.join(dir, 'frame', 'i18n', 'en.json'), 'utf8')),
    pt: JSON.parse(fs.readFileSync(path.join(dir, 'frame', 'i18n', 'pt.json'), 'utf8')),
  });
  const fontsJson = JSON.stringify(exportFontFaces());
  // The job service's worker script, one for every page: the page makes
  // its worker from this text (a Blob URL), so a page saved to disk still
  // has it.
  const worker = (await esbuild.build({
    entryPoints: [path.join(dir, 'jobs-main.js')],
    bundle: true, write: false, format: 'iife', target: 'chrome109', minify: true, legalComments: 'none', logLevel: 'silent',
  })).outputFiles[0].text.trim();
  fs.mkdirSync(path.join(outDir, 'g'), { recursive: true });
  await Promise.all(GROUP_IDS.map(async (id) => {
    const result = await esbuild.build({
      entryPoints: [path.join(dir, 'main.js')],
      bundle: true,
      write: false,
      format: 'iife',
      target: 'chrome109',
      minify: true,
      legalComments: 'none',
      define: {
        __GROUP__: JSON.stringify(CONFIGS[id]),
        __EXPORT_FONTS__: fontsJson,
        __FAMDIC__: CONFIGS[id].famAuto ? JSON.stringify(FAMDIC) : 'null',
        __VERSION__: JSON.stringify(withVersion(PAGES[id]).bookVersion),
        __JOB_WORKER__: JSON.stringify(worker),
      },
      logLevel: 'silent',
    });
    const js = result.outputFiles[0].text.trim();
    const page = withVersion(PAGES[id]);
    const fill = {
      TITLE: page.title, WORD: page.word, NAV: page.nav, INITIALS: page.initials,
      VERSION: page.version, BADGE_NAME: page.badgeName,
      HEAD_SCRIPT: inline(head), CSS: css, SCRIPT: inline(js), I18N: inline(i18n),
    };
    const html = template.replace(/\{\{([A-Z0-9_]+)\}\}/g, (m, name) => {
      if (!(name in fill)) throw new Error(`workbench.html: unknown placeholder ${m}`);
      return fill[name];
    });
    fs.writeFileSync(path.join(outDir, 'g', `${id}.html`), html);
  }));
}

// The program's version: the project() line of CMakeLists.txt is its one
// source.
export function programVersion() {
  const cmake = fs.readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8');
  const m = /project\(\s*aquor\s+VERSION\s+([0-9][0-9.]*)/.exec(cmake);
  if (!m) throw new Error('CMakeLists.txt: no project(aquor VERSION ...)');
  return m[1];
}

// A page record with "{version}" in its texts replaced by the version.
function withVersion(page) {
  const v = programVersion();
  return Object.fromEntries(Object.entries(page).map(([k, x]) => [k, typeof x === 'string' ? x.replaceAll('{version}', v) : x]));
}

export async function build(outDir) {
  emptyDir(outDir);
  await copyWeb(outDir);
  buildFonts(outDir);
  await buildGroupPages(outDir);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    const { out } = parseArgs(process.argv.slice(2));
    await build(out);
  } catch (err) {
    console.error(`build.mjs: ${err.message}`);
    process.exit(1);
  }
}
