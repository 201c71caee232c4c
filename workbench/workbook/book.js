// What every sheet of the results workbook shares: the export stamp and the
// proposed file name, the header rows, and the pictures, asked for while the
// cells are written and drawn afterwards. Pure: the pictures' drawing is
// handed in (`pictures`), so that the sheets can be built without a page.
import { XSheet } from './sheet.js';
import { XStyles } from './styles.js';
import { frameLayout } from './frame.js';

const two = (n) => String(n).padStart(2, '0');

// The export stamp of a local date and time: DD/MM/YYYY HH:MM for the cells,
// YYYY-MM-DD HH.MM for the file name.
export function stampOf(date) {
  const d = `${two(date.getDate())}/${two(date.getMonth() + 1)}/${date.getFullYear()}`;
  const t = `${two(date.getHours())}:${two(date.getMinutes())}`;
  const fileDay = `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
  return { cell: `${d} ${t}`, file: `${fileDay} ${two(date.getHours())}.${two(date.getMinutes())}` };
}

// The export's stamp and names: { stamp (for the cells), name (proposed,
// without extension), title (the document's), label (the view's, in
// subgrouped configurations; else '') }.
export function exportMeta({ G, label = '', date = new Date() }) {
  const s = stampOf(date);
  const name = `${G.nombre}${label ? ` - ${label}` : ''} ${s.file}`;
  return { stamp: s.cell, stampFile: s.file, name, title: `${G.nombre} · resultados`, label };
}

// The first row of a sheet's tables (Excel's row 6).
export const FIRST = 5;

// Column widths: the default width of the columns that pictures lie over.
export const PLAIN_W = 9.140625;

// The pictures of a sheet drawn without a page: the chart's size is read
// from its SVG root, the frame's from the frame rules, and the PNG is a
// placeholder. For building the cells alone (and for tests).
export const plainPictures = {
  prepare(width, draw, opts) {
    const out = draw();
    // A drawing to paint carries its size.
    if (out && typeof out.paint === 'function') {
      const L = frameLayout(out.width, out.height, opts);
      return { w: L.w, h: L.h, opts, painted: out };
    }
    const text = typeof out === 'string' ? out : out.svg;
    const m = /<svg\b[^>]*>/.exec(text);
    const attr = (name) => {
      const a = m && new RegExp(`\\s${name}="([0-9.]+)"`).exec(m[0]);
      return a ? Number(a[1]) : NaN;
    };
    const cw = attr('width');
    const ch = attr('height');
    if (!(cw > 0 && ch > 0)) throw new Error('El gráfico no se pudo dibujar');
    const L = frameLayout(cw, ch, opts);
    return { svg: text, w: L.w, h: L.h, opts };
  },
};

// One workbook being built: the styles, the stamp line, the sheets and
// their pictures. G: the configuration (its display name); meta: from
// exportMeta; version: the page's; unitPlural: the measure's plural;
// gear: the sampling gear, named after the measure where the configuration
// lists gears (else null); pictures.prepare(width, draw, opts) → { w, h, … }:
// a framed chart, its size known at once, drawn later (figures keeps them
// in order, each with the sheet pictures that show it).
export function makeBook({ G, meta, version = '', unitPlural = '', gear = null, pictures = plainPictures }) {
  const styles = new XStyles();
  const S = styles.s;
  const figures = [];
  const book = {
    styles,
    S,
    meta,
    figures,
    sheets: [],
    // A new sheet with its header rows: the title, the view's label, the
    // stamp line and the first note (when given).
    sheet(name, title, note) {
      const sh = new XSheet(name);
      sh.set(0, 0, title, S.title);
      if (meta.label) sh.set(1, 0, meta.label, S.sub);
      const gearText = gear ? ` · arte de muestreo: ${gear}` : '';
      sh.set(2, 0, `Exportado el ${meta.stamp} con ${G.nombre} v${version} · medida: ${unitPlural}${gearText}`, S.note);
      if (note) sh.set(3, 0, note, S.note);
      return sh;
    },
    // A chart drawn `width` pixels wide by draw() (the chart's SVG text, or
    // a drawing { svg }), framed with opts { title, subtitle, ramp, note }.
    // Gives the figure { w, h } at once; its picture comes later.
    chart(width, draw, opts = {}) {
      const fig = pictures.prepare(width, draw, opts);
      figures.push(fig);
      return fig;
    },
    // Anchors a figure at a cell; gives the rows it covers.
    img(sh, row, col, fig, descr) {
      const rows = sh.img(row, col, { png: fig.png || null, w: fig.w, h: fig.h }, descr);
      const im = sh.images[sh.images.length - 1];
      (fig.uses ??= []).push(im);
      return rows;
    },
  };
  return book;
}

// A colour [r, g, b] as an ARGB text for a cell fill or font.
export const argb = (rgb) => 'FF' + rgb.map((c) => c.toString(16).padStart(2, '0').toUpperCase()).join('');

// The sheets the features registered, built in their order (a sheet's `n`,
// then registration order) into `book`. Each entry: { n, build(book) → XSheet
// or a list of them, or nothing }. A build may instead give its steps: a
// generator that yields between pieces of its work (a few rows of cells, a
// row of a matrix) and returns the sheet (or the list, or nothing); run in
// one pass its steps write what the build would have written at once.
const inOrder = (entries) => entries.map((e, i) => ({ e, i })).sort((a, b) => (a.e.n ?? 99) - (b.e.n ?? 99) || a.i - b.i);

export const isSteps = (x) => !!x && typeof x.next === 'function' && typeof x[Symbol.iterator] === 'function';

// What a build gives once its steps (if it has them) are all run.
export function finish(out) {
  if (!isSteps(out)) return out;
  for (;;) {
    const s = out.next();
    if (s.done) return s.value;
  }
}

const keep = (book, out) => {
  for (const sh of Array.isArray(out) ? out : out ? [out] : []) book.sheets.push(sh);
};

export function buildSheets(entries, book) {
  for (const { e } of inOrder(entries)) keep(book, finish(e.build(book)));
  return book.sheets;
}

// A pause that lets the page handle what waits (input, drawing) and then
// goes on at once: the scheduler's yield where the browser has it (timers
// of 0 ms chained come 4 ms apart at best), else a timer.
export function nextTurn() {
  const sch = globalThis.scheduler;
  if (sch && typeof sch.yield === 'function') return sch.yield();
  return new Promise((r) => setTimeout(r, 0));
}

// The longest stretch of work, in ms, between two pauses of the page.
export const SLICE_MS = 16;

// Runs steps (a generator, or a plain value) with a pause whenever the
// work since the last one took `slice` ms; gives { ok, value }: ok false
// (the steps left unfinished) as soon as still() says, after a pause, that
// the state is no longer the one the work began from.
export async function runApart(steps, { pause, still = () => true, slice = SLICE_MS, now = () => performance.now() }) {
  if (!isSteps(steps)) return { ok: true, value: steps };
  let since = now();
  for (;;) {
    const s = steps.next();
    if (s.done) return { ok: true, value: s.value };
    if (now() - since >= slice) {
      await pause();
      if (!still()) return { ok: false };
      since = now();
    }
  }
}

// The sheets built with pauses (pause() → a promise), within each build
// when it has steps and after each entry, so that the page answers
// meanwhile; gives false, with the sheets left unfinished, as soon as
// still() says the state is no longer the one the first sheets were built
// from (sheets of two states would disagree).
export async function buildSheetsApart(entries, book, { pause, still, slice = SLICE_MS, now }) {
  for (const { e } of inOrder(entries)) {
    const out = await runApart(e.build(book), { pause, still, slice, now });
    if (!out.ok) return false;
    keep(book, out.value);
    await pause();
    if (!still()) return false;
  }
  return true;
}
