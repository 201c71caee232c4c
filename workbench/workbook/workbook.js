// The .xlsx package of a list of sheets.
import { XML_DECL, xmlClean } from './xml.js';
import { RawText } from './sheet.js';
import {
  contentTypesXml, rootRelsXml, coreXml, appXml, workbookXml, workbookRelsXml, worksheetChunks, TextCache, TextTable,
  drawingXml, relsXml, REL, printTitlesOf, sheetPlainSteps,
} from './parts.js';
import { zipChunks } from './zip.js';
import { runApart, nextTurn } from './book.js';

export const XLSX_MIME = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

const NAME_MAX = 31;
const NAME_BAD = /[:\\/?*[\]]/;

// The first `max` UTF-16 units of a text, a surrogate pair kept whole.
function head(s, max) {
  if (s.length <= max) return s;
  const c = s.charCodeAt(max - 1);
  return s.slice(0, c >= 0xd800 && c <= 0xdbff ? max - 1 : max);
}

// The sheet names as written: translated (unless raw), cut to 31
// characters, checked. A name that is empty, repeated (letter case aside),
// holds one of : \ / ? * [ ] or starts or ends with an apostrophe makes a
// workbook that spreadsheet programs refuse, so it throws.
export function sheetNames(sheets, tr = (s) => s) {
  const seen = new Map();
  return sheets.map((sh) => {
    const text = sh.name instanceof RawText ? sh.name.text : String(tr(sh.name) ?? '');
    const name = head(xmlClean(text), NAME_MAX);
    if (name.trim() === '') throw new Error('Hoja sin nombre');
    if (NAME_BAD.test(name)) throw new Error(`Nombre de hoja con un carácter no permitido: «${name}»`);
    if (name.startsWith("'") || name.endsWith("'")) throw new Error(`Nombre de hoja que empieza o termina con apóstrofo: «${name}»`);
    const key = name.toUpperCase();
    if (seen.has(key)) throw new Error(`Dos hojas con el mismo nombre: «${seen.get(key)}» y «${name}»`);
    seen.set(key, name);
    return name;
  });
}

const part = (body) => XML_DECL + body;

// Every file of the package in archive order: [{ name, data, stored }];
// a worksheet's data is an iterable over chunks of its UTF-8 bytes, written
// afresh each time it is iterated (so that the archive need never hold a
// sheet's whole text), the bytes of each distinct text made once for the
// workbook.
// options: tr (the interface translation), creator, date; table (a
// TextTable): the worksheets given as plain data instead, { name, plain,
// cells } (see sheetPlain; cells: how many), their texts in the table.
export function workbookFiles(sheets, styles, title, options = {}) {
  const steps = workbookFilesSteps(sheets, styles, title, options);
  for (;;) {
    const s = steps.next();
    if (s.done) return s.value;
  }
}

// The same as steps that yield while the plain sheets are made (after
// every few rows).
export function* workbookFilesSteps(sheets, styles, title, { tr = (s) => s, creator = '', date = new Date(), table = null } = {}) {
  if (!sheets.length) throw new Error('El libro no tiene hojas');
  const names = sheetNames(sheets, tr);
  const texts = table ? table.texts : new TextCache(tr);
  let picture = 0;
  let drawing = 0;
  const perSheet = [];
  for (let i = 0; i < sheets.length; i++) {
    const sh = sheets[i];
    const n = i + 1;
    const files = [];
    let d = 0;
    if (sh.images.length) {
      d = ++drawing;
      const rels = [];
      sh.images.forEach((im, k) => {
        const p = ++picture;
        if (!(im.png instanceof Uint8Array) || im.png.length === 0) throw new Error(`Figura sin imagen en la hoja «${names[i]}»`);
        files.push({ name: `xl/media/image${p}.png`, data: im.png, stored: true });
        rels.push([`rId${k + 1}`, REL.image, `../media/image${p}.png`]);
      });
      files.push({ name: `xl/drawings/drawing${d}.xml`, data: part(drawingXml(sh.images, tr)) });
      files.push({ name: `xl/drawings/_rels/drawing${d}.xml.rels`, data: part(relsXml(rels)) });
      files.push({
        name: `xl/worksheets/_rels/sheet${n}.xml.rels`,
        data: part(relsXml([['rId1', REL.drawing, `../drawings/drawing${d}.xml`]])),
      });
    }
    // Written piece by piece when the archive is made.
    const opts = { selected: i === 0, tr, texts };
    const name = `xl/worksheets/sheet${n}.xml`;
    if (table) files.push({ name, ...(yield* sheetPlainSteps(sh, { selected: i === 0, table })), cells: sh.size });
    else files.push({ name, data: { [Symbol.iterator]: () => worksheetChunks(sh, opts) } });
    perSheet.push({ n, drawing: d, files });
  }
  return [
    { name: '[Content_Types].xml', data: part(contentTypesXml(perSheet)) },
    { name: '_rels/.rels', data: part(rootRelsXml()) },
    { name: 'docProps/core.xml', data: part(coreXml(tr(title) ?? '', creator, date)) },
    { name: 'docProps/app.xml', data: part(appXml()) },
    { name: 'xl/workbook.xml', data: part(workbookXml(names, printTitlesOf(sheets))) },
    { name: 'xl/_rels/workbook.xml.rels', data: part(workbookRelsXml(sheets.length)) },
    { name: 'xl/styles.xml', data: part(styles.xml()) },
    ...perSheet.flatMap((s) => s.files),
  ];
}

// The workbook as a Blob of the .xlsx type, made from the archive's pieces
// (never first joined into one array).
export async function workbookBlob(sheets, styles, title, options = {}) {
  const files = workbookFiles(sheets, styles, title, options);
  const chunks = await zipChunks(files, { date: options.date, deflate: options.deflate });
  return new Blob(chunks, { type: XLSX_MIME });
}


// The buffers of a plain sheet's typed arrays, seven a block.
const plainBuffers = (p) => p.blocks.flatMap((b) => [b.rows, b.at, b.col, b.kind, b.sty, b.num, b.ref].map((a) => a.buffer));

// The workbook's Blob with its worksheets written and compressed by the job
// `bookSheet` (book-job.js), each sheet a job, all at once: run(name,
// input, opts) is the job service's run (or its here(); the same bytes
// either way). A sheet's cells, copied into a few typed arrays a block of
// rows, are handed to its job. progress(p) hears { done, total } in cells;
// signal cancels; pause() → a promise, the page's turn while the plain
// sheets are made. options as workbookBlob's.
export async function workbookBlobByJobs(sheets, styles, title, { run, progress = () => {}, signal, pause = nextTurn, ...options } = {}) {
  const table = new TextTable(new TextCache(options.tr));
  const files = (await runApart(workbookFilesSteps(sheets, styles, title, { ...options, table }), { pause })).value;
  const texts = table.pack();
  const parts = files.filter((f) => f.plain);
  const total = parts.reduce((n, f) => n + f.cells, 0);
  const done = parts.map(() => 0);
  const tell = () => progress({ done: done.reduce((a, b) => a + b, 0), total });
  await Promise.all(
    parts.map(async (f, i) => {
      const input = { sheet: f.plain, texts };
      f.plain = null;
      const res = await run('bookSheet', input, {
        signal,
        transfer: plainBuffers(input.sheet),
        progress: (p) => {
          done[i] = p;
          tell();
        },
      });
      f.packed = res.packed;
      done[i] = f.cells;
      tell();
    }),
  );
  const chunks = await zipChunks(files, { date: options.date });
  return new Blob(chunks, { type: XLSX_MIME });
}
