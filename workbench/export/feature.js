// "Exportar a Excel": one workbook with the data table, the results of every
// analysis and their charts, built from what the features registered as
// sheets, then saved: through the program into the group's folder, handed
// to an embedding viewer's downloads, or downloaded by the browser.
/* global __VERSION__ */
import { progressLine } from '../frame/progress-line.js';
import { exportMeta, makeBook, buildSheets, buildSheetsApart, runApart, nextTurn } from '../workbook/book.js';
import { withExportHost, prepareFigure, rasteriseTogether, exportFonts, exportFontBytes } from '../workbook/figure.js';
import { pictureGroups } from '../workbook/frame.js';
import { workbookBlob, workbookBlobByJobs, XLSX_MIME } from '../workbook/workbook.js';
import { chartSvgFile, svgFilePng, paintedPng } from '../workbook/chart-file.js';
import { chartSource } from '../charts/source.js';
import { fileStem } from '../frame/files.js';
import { paramsSheet } from './params.js';

const VERSION = typeof __VERSION__ !== 'undefined' ? __VERSION__ : '';

export const LABEL = 'Exportar a Excel';
export const BUSY = 'Preparando…';
export const EMPTY = 'La tabla está vacía: pega tus datos antes de exportar';
export const FAILED = 'No se pudo exportar el Excel: ';
export const SAVED_MS = 14000;
export const exportingText = (pct) => `Exportando el libro… ${pct} %`;
// How much of the progress line the pictures take (the package the rest).
const PICTURES_SHARE = 0.2;
export const URL_LIFE_MS = 60000;
const DL_DONE = 'Libro de Excel descargado';
const DL_DECLINED = 'Descarga cancelada';
const DL_WAITING = 'Ya hay una descarga esperando confirmación';
const DL_REFUSED = 'Esta vista no permite descargar el Excel. Usa la aplicación de escritorio de Aquor.';
const DL_PLAIN = 'Libro de Excel generado. Si la descarga no aparece, usa la aplicación de escritorio de Aquor.';

// The text a failed download through a viewer shows, by the failure's code.
export function viewerMessage(code) {
  if (code === 'declined') return DL_DECLINED;
  if (code === 'rate_limited') return DL_WAITING;
  return DL_REFUSED;
}

// Pictures drawn in the page: each chart drawn off screen in the light
// theme and framed at once (its size is known while the cells are written),
// rasterised afterwards, in the page's language and locale.
const pagePictures = (ctx, fonts) => ({
  prepare: (width, draw, opts) =>
    prepareFigure(withExportHost(width, draw), { tr: ctx.tr, trTree: ctx.trTree, locale: ctx.locale, ...opts, fonts }),
});

// Pictures rasterised at once: reading an image and encoding a PNG run
// beside the page's thread, so a few at a time keep the processors busy.
export const RASTER_AT_ONCE = 3;

// Runs work(item) for every item, at most `n` at a time; rejects with the
// first failure.
export async function eachAtMost(items, n, work) {
  let next = 0;
  const lane = async () => {
    while (next < items.length) await work(items[next++]);
  };
  await Promise.all(Array.from({ length: Math.min(n, items.length) }, lane));
}

// The viewer's downloads capability, when the page is embedded in a viewer
// that offers one: window.AQUOR_VIEWER.capability('downloads') gives (or
// promises) an object whose save({ blob, filename }) resolves when saved and
// rejects with an error carrying a `code` otherwise.
async function viewerDownloads() {
  const viewer = globalThis.AQUOR_VIEWER;
  if (!viewer || typeof viewer.capability !== 'function') return null;
  try {
    const cap = await viewer.capability('downloads');
    return cap && typeof cap.save === 'function' ? cap : null;
  } catch {
    return null;
  }
}

// The sampling gear of the table where the configuration lists gears: the
// stored one when it is one of them, else the first; null without gears.
export function gearOf(ctx) {
  const list = ctx.D.SAMPLING;
  if (!list || list.length === 0) return null;
  return list.includes(ctx.state.unidad) ? ctx.state.unidad : list[0];
}

// How many times the sheets are built with pauses before an export that
// keeps being overtaken by edits builds them in one pass.
const MAX_APART = 2;

const cancelled = () => Object.assign(new Error('cancelled'), { name: 'JobCancelled' });

// The book's sheets, built in pieces between tasks from one state (see
// buildExport): first the site rows the analyses share, then each sheet.
async function sheetsOf(ctx, newBook, signal) {
  for (let tries = 0; ; tries++) {
    const book = newBook();
    if (tries >= MAX_APART || typeof ctx.version !== 'function') {
      buildSheets(ctx.registry.sheets, book);
      return book;
    }
    const at = ctx.version();
    const opts = { pause: nextTurn, still: () => ctx.version() === at && !signal?.aborted };
    const rows = typeof ctx.rows?.steps === 'function' ? await runApart(ctx.rows.steps(), opts) : { ok: true };
    if (rows.ok && (await buildSheetsApart(ctx.registry.sheets, book, opts))) return book;
    if (signal?.aborted) throw cancelled();
  }
}

// Every picture of the book that has no PNG yet, drawn. Painted pictures are
// painted by a job each (in a worker where the platform paints off the
// page); the SVG ones on the page, where the only SVG reader is. Pictures of
// one size are drawn together, a sheet of them at a time.
async function drawPictures(book, { run, size, signal, progress }) {
  const todo = book.figures.filter((fig) => !fig.png);
  let drawn = 0;
  const tellPicture = () => progress((PICTURES_SHARE * ++drawn) / todo.length);
  const painted = run ? todo.filter((fig) => typeof fig.paint === 'function' && fig.painter) : [];
  const svgs = todo.filter((fig) => !painted.includes(fig));
  const faces = painted.length ? await exportFontBytes() : [];
  await Promise.all([
    eachAtMost(painted, Math.max(1, size), async (fig) => {
      const { painter, data, fonts: used, frame, w, h } = fig;
      let out;
      try {
        out = await run('paintFigure', { painter, data, fonts: used, frame, w, h, faces }, { signal });
      } catch (e) {
        // A worker that cannot paint (no OffscreenCanvas): the page paints.
        if (e && e.name === 'JobCancelled') throw e;
        [out] = await rasteriseTogether([fig]);
      }
      fig.png = out.png;
      tellPicture();
    }),
    eachAtMost(pictureGroups(svgs), RASTER_AT_ONCE, async (group) => {
      const done = await rasteriseTogether(group.map((i) => svgs[i]));
      group.forEach((i, k) => {
        svgs[i].png = done[k].png;
        tellPicture();
      });
    }),
  ]);
  if (signal?.aborted) throw cancelled();
}

// The workbook stored by the program under a free name near `name`; gives
// the name it was stored under.
async function upload(blob, name) {
  const res = await window.fetch(`api/exportar?nombre=${encodeURIComponent(name)}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/octet-stream', 'X-Aquor': '1' },
    body: blob,
  });
  if (!res.ok) {
    const text = (await res.text().catch(() => '')).trim();
    throw new Error(text || `el programa respondió ${res.status}`);
  }
  const ans = await res.json();
  return String(ans.nombre || `${name}.xlsx`);
}

const openStored = (nombre, modo) =>
  window
    .fetch('api/abrir-exportacion', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Aquor': '1' },
      body: JSON.stringify({ nombre, modo }),
    })
    .catch(() => {});

// Outside the program: the workbook downloaded by the browser.
function download(blob, file) {
  const url = URL.createObjectURL(blob.type ? blob : new Blob([blob], { type: XLSX_MIME }));
  const a = document.createElement('a');
  a.href = url;
  a.download = file;
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  window.setTimeout(() => URL.revokeObjectURL(url), URL_LIFE_MS);
}

export function makeExporter(ctx, { button = () => document.getElementById('exportBtn'), now = () => new Date(), version = VERSION } = {}) {
  let running = false;

  const meta = (date = now()) => exportMeta({ G: ctx.G, label: ctx.D.MULTI ? ctx.views.viewLabel() : '', date });

  // Every cell and every chart's SVG from one state: the page answers
  // between sheets, and an edit made meanwhile starts the sheets again (the
  // third time they are built in one pass, with no wait); then the pictures
  // are drawn and the package is written, both through
  // the job service (off the page where it has workers; on the page with
  // here, the same bytes). With bytes false the workbook is given as its
  // Blob alone (not held a second time as an array). progress(p) hears the
  // share done, 0 … 1; signal cancels (the promise rejects with the job
  // service's JobCancelled).
  async function buildExport({ pictures = null, date = now(), bytes = true, here = false, signal, progress = () => {} } = {}) {
    const jobs = ctx.jobs;
    const run = jobs ? (here ? jobs.here : jobs.run) : null;
    const m = meta(date);
    const fonts = !pictures && ctx.appInfo ? await exportFonts() : null;
    const data = await dataFingerprint(ctx);
    const newBook = () => Object.assign(makeBook({
      G: ctx.G, meta: m, version, unitPlural: ctx.unitOf().plural, gear: gearOf(ctx), pictures: pictures || pagePictures(ctx, fonts),
    }), { params: { data, date, version } });
    const t0 = performance.now();
    // What the sheets need that would hold the page: worked as jobs first.
    if (run) {
      const prep = (name, input) => run(name, input, { signal });
      await Promise.all(ctx.registry.bookPrepare.map((f) => f(ctx, { run: prep, signal })));
      if (signal?.aborted) throw cancelled();
    }
    const book = await sheetsOf(ctx, newBook, signal);
    if (signal?.aborted) throw cancelled();
    const t1 = performance.now();
    await drawPictures(book, { run, size: jobs?.size ?? 1, signal, progress });
    for (const fig of book.figures) for (const im of fig.uses || []) im.png = fig.png;
    const t2 = performance.now();
    const options = { tr: ctx.tr, creator: ctx.G.nombre, date };
    const blob = run
      ? await workbookBlobByJobs(book.sheets, book.styles, m.title, {
        ...options, run, signal, progress: (p) => progress(PICTURES_SHARE + ((1 - PICTURES_SHARE) * p.done) / Math.max(1, p.total)),
      })
      : await workbookBlob(book.sheets, book.styles, m.title, options);
    // How long each step took, in ms: the sheets with the charts' SVG, the
    // pictures, the package.
    const timing = { sheets: t1 - t0, pictures: t2 - t1, package: performance.now() - t2 };
    return { blob, bytes: bytes ? new Uint8Array(await blob.arrayBuffer()) : null, name: m.name, book, timing };
  }

  async function exportExcel() {
    if (running) return;
    const st = ctx.state;
    if (!st.species.length || !st.sites.length) {
      ctx.toast(EMPTY);
      return;
    }
    running = true;
    const btn = button();
    if (btn) {
      btn.disabled = true;
      btn.textContent = BUSY;
    }
    ctx.hideTip();
    const abort = new AbortController();
    // The frame's progress line, shown once the export lasts.
    let line = progressLine(document.body, {
      text: (p) => exportingText(ctx.F.fmt(p ?? 0)),
      onCancel: () => abort.abort(),
      cls: 'export-progress',
    });
    try {
      const out = await buildExport({
        bytes: false,
        signal: abort.signal,
        progress: (p) => line?.update(Math.min(100, Math.floor(100 * p))),
      });
      // Cancelled: nothing is written. Once built, the workbook is stored
      // whole: the line and its "Cancelar" go.
      if (abort.signal.aborted) throw cancelled();
      line.done();
      line = null;
      if (ctx.appInfo) {
        const stored = await upload(out.blob, out.name);
        ctx.toastActions(
          `Excel guardado: ${stored}`,
          [
            { label: 'Abrir', run: () => openStored(stored, 'abrir') },
            { label: 'Ver en la carpeta', run: () => openStored(stored, 'carpeta') },
          ],
          SAVED_MS,
        );
      } else {
        const file = `${out.name}.xlsx`;
        const viewer = await viewerDownloads();
        if (viewer) {
          try {
            await viewer.save({ blob: out.blob, filename: file });
            ctx.toast(DL_DONE);
          } catch (e) {
            ctx.toast(viewerMessage(e && e.code));
          }
        } else {
          download(out.blob, file);
          ctx.toastActions(DL_PLAIN, [], 8000);
        }
      }
    } catch (e) {
      if (e && e.name === 'JobCancelled') return;
      console.error(e);
      ctx.toastActions(FAILED + (e && e.message ? e.message : String(e)), [], 10000);
    } finally {
      line?.done();
      running = false;
      if (btn) {
        btn.disabled = false;
        btn.textContent = LABEL;
      }
    }
  }

  return { exportExcel, buildExport, exportMeta: () => meta(), running: () => running };
}

// The data file's fingerprint for the workbook: in the program, the
// SHA-256 of the file as it is on disk once the last change is saved (the
// server indents what it stores, so only it can say); outside, of the text
// this browser keeps. null when neither can be had.
async function dataFingerprint(ctx) {
  try {
    if (ctx.appInfo) {
      await ctx.flushSave();
      const res = await window.fetch('api/huella');
      if (res.status !== 200) return null;
      const ans = await res.json();
      return { archivo: ans.archivo, bytes: ans.bytes, sha256: ans.sha256, where: 'el archivo tal como está guardado en la carpeta del grupo' };
    }
    if (!globalThis.crypto?.subtle) return null;
    const bytes = new TextEncoder().encode(JSON.stringify(ctx.state));
    const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    const hex = Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('');
    return { archivo: ctx.G.key, bytes: bytes.length, sha256: hex, where: 'el texto que guarda este navegador (fuera del programa)' };
  } catch {
    return null;
  }
}

// What was counted: the sites and taxa of the table, the sites that enter
// the analysis and the taxa with records in them (the pooled richness).
function countsOf(ctx) {
  const st = ctx.state;
  const t = ctx.rows();
  return { sites: st.sites.length, sitesIn: t.shown.length, taxa: st.species.length, taxaIn: t.pooled?.S ?? 0 };
}

// The sheet "Parámetros y versión", after every other.
function paramsEntry(ctx) {
  return {
    n: 1000,
    build: (book) => {
      const p = book.params || { data: null, date: new Date(), version: VERSION };
      const params = ctx.registry.bookParams.flatMap((x) => (typeof x === 'function' ? x(ctx) : x) || []);
      return paramsSheet(book, {
        G: ctx.G, version: p.version, stamp: fullStamp(p.date), view: ctx.D.MULTI ? ctx.views.viewLabel() : '',
        unit: ctx.unitOf().plural, gear: gearOf(ctx), lang: ctx.lang, data: p.data, counts: countsOf(ctx), params,
      });
    },
  };
}

const two = (n) => String(n).padStart(2, '0');
// Date, time to the second and the offset from UTC.
function fullStamp(d) {
  const off = -d.getTimezoneOffset();
  const sign = off < 0 ? '−' : '+';
  const a = Math.abs(off);
  return `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())} (UTC${sign}${two(Math.floor(a / 60))}:${two(a % 60)})`;
}

// ---- charts as files

// The chart of a host as an SVG file: its whole drawing when the host has
// one (a map shown a part at a time), translated; else what it shows.
export function chartSvgOf(ctx, host) {
  const src = chartSource(host);
  const text = src ? src.svg() : host.querySelector('svg').outerHTML;
  return chartSvgFile(text, { tr: ctx.tr, translate: !!src && ctx.lang !== 'es' });
}

// Its PNG at `dpi`: painted where the host has a drawing to paint.
export async function chartPngOf(ctx, host, dpi) {
  const src = chartSource(host);
  const drawing = src && typeof src.paint === 'function' ? src.paint() : null;
  if (drawing) return paintedPng(drawing, dpi);
  return svgFilePng(chartSvgOf(ctx, host), dpi);
}

// The name of a chart's file: the workbench, its view, the chart.
const chartStem = (ctx, label) => fileStem([ctx.G.nombre, ctx.D.MULTI ? ctx.views.viewLabel() : '', label || 'Gráfico']);

export const CHART_ITEMS = [
  { label: 'Descargar SVG', kind: 'svg' },
  { label: 'Descargar PNG para pantalla (96 ppp)', kind: 'png', dpi: 96 },
  { label: 'Descargar PNG para imprimir (300 ppp)', kind: 'png', dpi: 300 },
];

function chartMenu(ctx) {
  const fail = (e) => {
    console.error(e);
    ctx.toastActions(`No se pudo guardar el gráfico: ${e && e.message ? e.message : String(e)}`, [], 10000);
    return null;
  };
  return CHART_ITEMS.map((it) => ({
    label: it.label,
    run: async (host) => {
      try {
        const svg = chartSvgOf(ctx, host);
        if (it.kind === 'svg') return await ctx.saveFile(svg.svg, chartStem(ctx, svg.label), 'svg');
        const png = await chartPngOf(ctx, host, it.dpi);
        return await ctx.saveFile(png.png, chartStem(ctx, svg.label), 'png');
      } catch (e) {
        return fail(e);
      }
    },
  }));
}

// The registration: the button's action, wired at start-up; the sheet
// "Parámetros y versión"; the charts' menu items.
export function exportFeature(ctx) {
  const ex = makeExporter(ctx);
  return {
    name: 'export',
    api: { ...ex, chartSvgOf: (host) => chartSvgOf(ctx, host), chartPngOf: (host, dpi) => chartPngOf(ctx, host, dpi) },
    boot: [
      () => {
        const btn = document.getElementById('exportBtn');
        if (btn) btn.onclick = () => ex.exportExcel();
      },
    ],
    sheets: [paramsEntry(ctx)],
    chartMenu: chartMenu(ctx),
  };
}
