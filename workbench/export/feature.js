// "Exportar a Excel": one workbook with the data table, the results of every
// analysis and their charts, built from what the features registered as
// sheets, then saved: through the program into the group's folder, handed
// to an embedding viewer's downloads, or downloaded by the browser.
/* global __VERSION__ */
import { exportMeta, makeBook, buildSheets } from '../workbook/book.js';
import { withExportHost, prepareFigure, rasteriseTogether, exportFonts } from '../workbook/figure.js';
import { pictureGroups } from '../workbook/frame.js';
import { workbookBlob, XLSX_MIME } from '../workbook/workbook.js';

const VERSION = typeof __VERSION__ !== 'undefined' ? __VERSION__ : '';

export const LABEL = 'Exportar a Excel';
export const BUSY = 'Preparando…';
export const EMPTY = 'La tabla está vacía: pega tus datos antes de exportar';
export const FAILED = 'No se pudo exportar el Excel: ';
export const SAVED_MS = 14000;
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

export function makeExporter(ctx, { button = () => document.getElementById('exportBtn'), now = () => new Date(), version = VERSION } = {}) {
  let running = false;

  const meta = (date = now()) => exportMeta({ G: ctx.G, label: ctx.D.MULTI ? ctx.views.viewLabel() : '', date });

  // Every cell and every chart's SVG in one pass over the state, with no
  // wait in between, so that an edit made meanwhile cannot split the sheets;
  // then the pictures are drawn and the package is written. With bytes
  // false the workbook is given as its Blob alone (not held a second time
  // as an array).
  async function buildExport({ pictures = null, date = now(), bytes = true } = {}) {
    const m = meta(date);
    const fonts = !pictures && ctx.appInfo ? await exportFonts() : null;
    const book = makeBook({
      G: ctx.G, meta: m, version, unitPlural: ctx.unitOf().plural, gear: gearOf(ctx), pictures: pictures || pagePictures(ctx, fonts),
    });
    const t0 = performance.now();
    buildSheets(ctx.registry.sheets, book);
    const t1 = performance.now();
    // Pictures of one size are drawn together, a sheet of them at a time.
    const todo = book.figures.filter((fig) => !fig.png);
    await eachAtMost(pictureGroups(todo), RASTER_AT_ONCE, async (group) => {
      const done = await rasteriseTogether(group.map((i) => todo[i]));
      group.forEach((i, k) => { todo[i].png = done[k].png; });
    });
    for (const fig of book.figures) for (const im of fig.uses || []) im.png = fig.png;
    const t2 = performance.now();
    const blob = await workbookBlob(book.sheets, book.styles, m.title, { tr: ctx.tr, creator: ctx.G.nombre, date });
    // How long each step took, in ms: the sheets with the charts' SVG, the
    // pictures, the package.
    const timing = { sheets: t1 - t0, pictures: t2 - t1, package: performance.now() - t2 };
    return { blob, bytes: bytes ? new Uint8Array(await blob.arrayBuffer()) : null, name: m.name, book, timing };
  }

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
    try {
      const out = await buildExport({ bytes: false });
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
      console.error(e);
      ctx.toastActions(FAILED + (e && e.message ? e.message : String(e)), [], 10000);
    } finally {
      running = false;
      if (btn) {
        btn.disabled = false;
        btn.textContent = LABEL;
      }
    }
  }

  return { exportExcel, buildExport, exportMeta: () => meta(), running: () => running };
}

// The registration: the button's action, wired at start-up.
export function exportFeature(ctx) {
  const ex = makeExporter(ctx);
  return {
    name: 'export',
    api: ex,
    boot: [
      () => {
        const btn = document.getElementById('exportBtn');
        if (btn) btn.onclick = () => ex.exportExcel();
      },
    ],
  };
}
