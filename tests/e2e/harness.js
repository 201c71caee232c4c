// Runs the real program with a home folder of its own and drives Debian's
// Chromium against it. The program finds no browser on PATH, so it opens no
// window and keeps itself alive on the pings of the pages.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { programVersion } from '../../workbench/build.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const EXE = process.env.AQUOR_EXE || path.join(ROOT, 'build/release/aquor');
export const WEB = path.join(path.dirname(EXE), 'web');
// The program's version, as the build gives it to the server and the pages.
export const VERSION = programVersion();

// The sheets of the community analyses that end every workbook, after the
// workbench's own, as each language names them.
export const LAST_SHEETS = {
  es: ['Rarefacción y riqueza', 'Ordenación', 'Restringida y Mantel', 'Parámetros y versión'],
  en: ['Rarefaction and richness', 'Ordination', 'Constrained and Mantel', 'Parameters and version'],
};
// The tabs of the community analyses that follow every workbench's own.
export const LAST_TABS = ['tab-rare', 'tab-grupos', 'tab-ord', 'tab-restr'];

export const GROUPS = {
  macro: { sub: 'Macroinvertebrados', file: 'datos-macroinvertebrados.json' },
  fitoplancton: { sub: 'Fitoplancton', file: 'datos-fitoplancton.json' },
  fitobentos: { sub: 'Fitobentos', file: 'datos-fitobentos.json' },
  zooplancton: { sub: 'Zooplancton', file: 'datos-zooplancton.json' },
  peces: { sub: 'Peces', file: 'datos-ictiologia.json' },
};

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Waits until the data file on disk satisfies `pred`, and gives it.
export const savedState = (home, id, pred, what) =>
  waitFor(() => {
    try {
      const s = home.readState(id);
      return pred(s) ? s : false;
    } catch {
      return false;
    }
  }, { what });

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(fn, { timeout = 10000, every = 25, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every);
  }
}

// A home folder with the data folder the program will use.
export class Home {
  constructor() {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-e2e-'));
    this.data = path.join(this.dir, 'Documents', 'Aquor Vizizozori');
  }
  groupDir(id) {
    return path.join(this.data, GROUPS[id].sub);
  }
  dataFile(id) {
    return path.join(this.groupDir(id), GROUPS[id].file);
  }
  write(rel, text) {
    const p = path.join(this.data, rel);
    fs.mkdirSync(path.dirname(p), { recursive: true });
    fs.writeFileSync(p, text);
  }
  writeState(id, state) {
    fs.mkdirSync(this.groupDir(id), { recursive: true });
    fs.writeFileSync(this.dataFile(id), typeof state === 'string' ? state : JSON.stringify(state));
  }
  readState(id) {
    return JSON.parse(fs.readFileSync(this.dataFile(id), 'utf8'));
  }
  remove() {
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// One run of the program.
export class Program {
  constructor(home, port) {
    this.home = home;
    this.port = port;
    this.base = `http://127.0.0.1:${port}/`;
  }
  // On a free port, or on `port` (a program started again where it ran).
  // The program asks the taxon service at `gbif` (by default an address
  // where nothing answers).
  static async start(home, port = null, { gbif = 'http://127.0.0.1:9' } = {}) {
    port ??= await freePort();
    const p = new Program(home, port);
    p.proc = spawn(EXE, [], {
      env: { HOME: home.dir, PATH: '/nonexistent', AQUOR_PORT: String(port), AQUOR_GBIF_URL: gbif },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    p.stderr = '';
    p.proc.stderr.on('data', (d) => { p.stderr += d; });
    await waitFor(async () => {
      try {
        const res = await fetch(p.base + 'api/info');
        return res.ok;
      } catch {
        return false;
      }
    }, { what: 'the program to answer' });
    return p;
  }
  async stop() {
    if (!this.proc || this.proc.exitCode !== null) return;
    const ended = new Promise((r) => this.proc.once('exit', r));
    this.proc.kill('SIGTERM');
    await ended;
  }
}

let browserPromise = null;
export function browser() {
  browserPromise ??= chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  return browserPromise;
}
export async function closeBrowser() {
  if (browserPromise) await (await browserPromise).close();
  browserPromise = null;
}

// A fresh browser context (its own storage) with a page whose errors are
// collected in page.errors.
export async function newPage(options = {}) {
  const b = await browser();
  const context = await b.newContext({ locale: 'es-AR', ...options });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  return page;
}

// Opens a workbench and waits until its start-up is over.
export async function openWorkbench(page, base, id, hash = '') {
  await page.goto(`${base}g/${id}/${hash}`);
  await page.waitForFunction(() => window.aquor && window.aquor.ready === true);
}

// Runs `body` with a fresh home folder and program, cleaning up after it.
export async function withProgram(body, prepare = () => {}) {
  const home = new Home();
  await prepare(home);
  const program = await Program.start(home);
  try {
    await body(program, home);
  } finally {
    await program.stop();
    home.remove();
  }
}

// Runs `body(page, home)` on a workbench opened over a fresh program: the
// data folder holds `state` for the group `id` (when given) and the
// language `lang` (when given); `pageOptions` go to the browser context;
// `gbif` is the address of the taxon service the program asks.
// The page must raise no error.
export async function withWorkbench({ id, state = null, lang = null, hash = '', pageOptions = {}, gbif }, body) {
  const home = new Home();
  if (state) home.writeState(id, state);
  if (lang) home.write('idioma.txt', lang + '\n');
  const program = await Program.start(home, null, { gbif });
  const page = await newPage(pageOptions);
  try {
    await openWorkbench(page, program.base, id, hash);
    await body(page, home);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
    await program.stop();
    home.remove();
  }
}

// Pastes text into an element the way the browser does on Ctrl+V.
export const paste = (page, selector, text) =>
  page.evaluate(([sel, t]) => {
    const el = document.querySelector(sel);
    el.focus();
    const dt = new DataTransfer();
    dt.setData('text/plain', t);
    el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, [selector, text]);

// The lines of the toast: the first message, and those shown under it (a
// name lookup after a paste).
export const toastLines = (page) =>
  page.evaluate(() => {
    const m = document.querySelector('#toastMsg');
    const more = [...m.querySelectorAll('.toast-line')].map((s) => s.textContent);
    const first = more.length ? m.textContent.slice(0, m.textContent.length - more.join('').length) : m.textContent;
    return [first, ...more];
  });
// The toast's newest message.
export const newestToast = async (page) => (await toastLines(page)).at(-1);

// The input of the sheet at (row, column).
export const cell = (r, c) => `#sheet input[data-r="${r}"][data-c="${c}"]`;

// The load dialog as a person sees it.
export const loadDialogState = (page) =>
  page.evaluate(() => {
    const d = document.querySelector('#loadDialog');
    const $ = (s) => d.querySelector(s);
    return {
      open: d.open,
      title: $('#loadTitle').textContent,
      text: $('#loadText').textContent,
      name: $('#loadName').textContent,
      sheets: $('#loadSheetBox').hidden ? null : [...$('#loadSheet').options].map((o) => o.textContent),
      sheet: $('#loadSheetBox').hidden ? null : $('#loadSheet').selectedOptions[0].textContent,
      box: $('#loadBox').value,
      error: $('#loadError').textContent,
      button: $('#loadGo').textContent,
    };
  });

// Chooses a file through the load dialog's button: a path, or { name, buffer }.
export async function chooseLoadFile(page, file) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#loadPick')]);
  await chooser.setFiles(typeof file === 'string' ? file : { mimeType: 'application/octet-stream', ...file });
}
