// A workbench without a page for the workbook tests: the frame's context
// made of its pure parts, the features registered on it, the workbook built
// with stub pictures (the chart's size from its SVG, a small PNG), and the
// result read back with openpyxl.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { CONFIGS, derive, unitOf } from '../../workbench/frame/config.js';
import { makeFormat } from '../../workbench/frame/format.js';
import { makeViews, esc } from '../../workbench/frame/views.js';
import { makeRegistry } from '../../workbench/frame/registry.js';
import { makeSiteRows } from '../../workbench/frame/rows.js';
import { makeTranslator } from '../../workbench/frame/i18n.js';
import { sheetFeature } from '../../workbench/entry/sheet.js';
import { fqFeature } from '../../workbench/entry/fq-sheet.js';
import { analysesFeature } from '../../workbench/analyses/feature.js';
import { makeExporter } from '../../workbench/export/feature.js';
import { makeJobs } from '../../workbench/frame/jobs.js';
import { JOBS } from '../../workbench/jobs-list.js';
import { plainPictures } from '../../workbench/workbook/book.js';
import { solidPng, PYTHON } from './xlsx-helpers.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const I18N = path.join(HERE, '../../workbench/frame/i18n');

// The page's context for one configuration and state. opts: view, lang
// (translation with the shipped dictionary), famAuto, features (more
// registrations), boot (run the start-up hooks).
export function fakeApp(id, state, { view, lang = 'es', famAuto = false, features = [], boot = false } = {}) {
  const G = CONFIGS[id];
  const D = { ...derive(G), FAMAUTO: famAuto };
  const registry = makeRegistry();
  const frame = { G, D, state, view: view ?? D.initialView };
  const views = makeViews(frame);
  const F = makeFormat(lang);
  const T = lang === 'es' ? null : makeTranslator(lang, JSON.parse(fs.readFileSync(path.join(I18N, `${lang}.json`), 'utf8')));
  let version = 1;
  const toasts = [];
  const ctx = {
    G, D, F, lang, views, registry, esc,
    fmt: F.fmt, copyNum: F.copyNum, decOut: F.decOut, dec: F.dec,
    tr: T ? T.tr : (t) => t,
    get state() { return frame.state; },
    set state(s) { frame.state = s; version++; },
    get view() { return frame.view; },
    appInfo: null,
    storedText: () => null,
    version: () => version,
    touch: () => { version++; },
    unitOf: () => unitOf(G, frame.state),
    idxVars: () => registry.idxVars.flatMap((v) => (typeof v === 'function' ? v(ctx) : v)),
    toast: (m) => toasts.push(m),
    toastActions: (m, actions) => toasts.push(m, actions),
    hideTip: () => {},
    // The job service without workers: its jobs run here, as where the
    // platform has none.
    jobs: makeJobs({ modules: JOBS }),
    toasts,
    miss: T ? T.miss : new Set(),
  };
  ctx.rows = makeSiteRows({ views, siteField: D.SF, version: () => version, view: () => frame.view, additions: () => registry.rowAdditions, ctx });
  for (const f of [sheetFeature, fqFeature, analysesFeature, ...features]) registry.register(f, ctx);
  if (boot) for (const fn of registry.boot) fn(ctx);
  return ctx;
}

// Pictures without a page: the size from the chart's SVG and the frame
// rules, a solid PNG of that size; every chart's SVG text is kept.
export function stubPictures() {
  const drawn = [];
  return {
    drawn,
    prepare(width, draw, opts) {
      const fig = plainPictures.prepare(width, draw, opts);
      drawn.push({ width, ...fig });
      return { ...fig, png: solidPng(4, 4, [42, 120, 214]) };
    },
  };
}

export const DATE = new Date(2026, 9, 13, 9, 41, 7);

// The workbook of a context, built with stub pictures: { bytes, name, book, pictures }.
export async function exportOf(ctx) {
  const pictures = stubPictures();
  const ex = makeExporter(ctx, { button: () => null, now: () => DATE, version: '0.6.1' });
  const out = await ex.buildExport({ pictures, date: DATE });
  return { ...out, pictures };
}

// A workbook written to a temporary file and read by openpyxl
// (read_xlsx.py): { sheets: [{ title, cells, images, freeze, widths }], … }.
export function openpyxlRead(bytes, { dataOnly = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-book-'));
  try {
    const file = path.join(dir, 'libro.xlsx');
    fs.writeFileSync(file, bytes);
    const r = spawnSync(PYTHON, [path.join(HERE, 'read_xlsx.py'), file, ...(dataOnly ? ['--data-only'] : [])], {
      encoding: 'utf8', maxBuffer: 1 << 28,
    });
    if (r.status !== 0) throw new Error(`read_xlsx.py: ${r.stderr}`);
    return JSON.parse(r.stdout);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

export const openpyxlMissing = () => {
  if (!fs.existsSync(PYTHON)) return `${PYTHON} is missing (bash scripts/setup installs it)`;
  const r = spawnSync(PYTHON, ['-c', 'import openpyxl, PIL'], { encoding: 'utf8' });
  return r.status === 0 ? false : 'python3-openpyxl or python3-pil is missing (bash scripts/setup installs them)';
};

// A built sheet read cell by cell (0-based rows and columns): a cell's value
// (a number, or its text), its style, the first row whose cell in `col`
// reads `text` (-1 if none), and n values of a row from a column on.
export const val = (sh, r, c) => {
  const cell = sh.cell(r, c);
  return cell === undefined ? undefined : typeof cell.v === 'number' ? cell.v : String(cell.v);
};
export const sty = (sh, r, c) => sh.cell(r, c)?.s;
export const rowOf = (sh, text, col = 0) => {
  for (const [r, row] of sh.cells) if (row.get(col) && String(row.get(col).v) === text) return r;
  return -1;
};
export const rowVals = (sh, r, from, n) => Array.from({ length: n }, (_, i) => val(sh, r, from + i));
