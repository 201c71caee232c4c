// Reading a chosen file for the load dialog, as a job of the frame's job
// service: plain data in, plain data out, nothing of the document. It runs
// in a worker (or, where the page has none, on the page) and does all the
// heavy part: the bytes read with progress, the checks of size, the
// workbook inflated and parsed, every sheet as tab-separated text.
import { DOMParser as XmlDomParser } from '@xmldom/xmldom';
import { LoadError, readTableFile, sheetText, fileKind, boxSplit, TABLE_TOO_BIG, OLD_XLS, UNEXPECTED } from './load.js';
import { STATE_LIMIT, utf8Length } from '../frame/save.js';

// The largest file read at all. What fits in the data file (64 MB) is far
// smaller as a workbook and at most a few times larger as a text file.
export const MAX_FILE = 512 * 1024 * 1024;
export const FILE_TOO_BIG = 'pesa más de 512 MB: es más de lo que la página puede leer';
export { TABLE_TOO_BIG, UNEXPECTED };
export const sheetTooBig = (name) => `La hoja «${name}» ocupa más de 64 MB como texto, más de lo que Aquor puede guardar: divídela en partes más pequeñas.`;
export const UNREADABLE = 'el sistema no dejó leerlo: puede estar abierto en otro programa, o haberse movido o cambiado mientras se leía';

// The same XML parser wherever the job runs (a worker has none of its
// own), failing on every error as the page's parser does.
export class StrictParser extends XmlDomParser {
  constructor() {
    super({
      onError: (level, msg) => {
        if (level !== 'warning') throw new Error(msg);
      },
    });
  }
}

// A table whose text alone passes the data file's limit cannot be saved:
// what the workbench keeps of a table is never shorter than its cells.
const tooBig = (text) => text.length > STATE_LIMIT || (text.length * 3 > STATE_LIMIT && utf8Length(text) > STATE_LIMIT);

const encoder = new TextEncoder();
// A text split for the box, the lines it does not show as bytes.
function boxOf(text) {
  const part = boxSplit(text);
  return { shown: part.shown, rest: part.rest === null ? null : encoder.encode(part.rest), more: part.more };
}

// How often the reading reports its progress: every so many bytes.
const STEP = 4 * 1024 * 1024;

// A Blob's (a File's) bytes, with { step: 'read', done, total } reports.
async function readBlob(blob, progress) {
  const total = blob.size;
  const out = new Uint8Array(total);
  let at = 0;
  let told = 0;
  progress({ step: 'read', done: 0, total });
  try {
    const reader = blob.stream().getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (at + value.length > total) throw new LoadError(UNREADABLE);
      out.set(value, at);
      at += value.length;
      if (at - told >= STEP) {
        told = at;
        progress({ step: 'read', done: at, total });
      }
    }
  } catch (e) {
    if (e instanceof LoadError || e?.name === 'JobCancelled') throw e;
    throw new LoadError(UNREADABLE, String(e?.message ?? e));
  }
  if (at !== total) throw new LoadError(UNREADABLE);
  progress({ step: 'read', done: at, total });
  return out;
}

// The job.
//   input  { name, file (a Blob) or bytes (a Uint8Array), lang, hint }
//   progress(p)  { step: 'read', done, total } while the bytes are read,
//          then { step: 'table' } while they become the table
// Gives { box, error, sheets, pick }: the text for the box, split as the
// box shows it ({ shown, rest, more } as boxSplit gives them, so the page
// does not go through a long text again; the rest as its UTF-8 bytes,
// handed over without a copy), and the message for the dialog's error
// line (null when none); for a workbook also sheets, [{ name, box, error }]
// for each of its sheets in order, and pick, the index of the one shown
// (null and -1 for a text file). An old .xls is refused unread.
// Fails with a LoadError whose reason, in the program's words, goes after
// "No se pudo leer el archivo: ".
export async function readTableJob(input, progress = () => {}) {
  const { name, lang = 'es', hint } = input;
  try {
    const size = input.file ? input.file.size : input.bytes.length;
    if (fileKind(name) === 'xls') throw new LoadError(OLD_XLS);
    if (size > MAX_FILE) throw new LoadError(FILE_TOO_BIG);
    const bytes = input.file ? await readBlob(input.file, progress) : input.bytes;
    progress({ step: 'table' });
    const r = await readTableFile(name, bytes, { lang, hint, DOMParser: StrictParser, maxText: STATE_LIMIT });
    if (!r.sheets) {
      if (tooBig(r.text)) throw new LoadError(TABLE_TOO_BIG);
      return { box: boxOf(r.text), error: null, sheets: null, pick: -1 };
    }
    const sheets = r.sheets.map((s, i) => {
      const shown = i === r.pick ? r : sheetText(s, lang);
      if (tooBig(shown.text)) return { name: s.name, box: boxOf(''), error: sheetTooBig(s.name) };
      return { name: s.name, box: boxOf(shown.text), error: shown.error ?? null };
    });
    const { box, error } = sheets[r.pick];
    return { box, error, sheets, pick: r.pick };
  } catch (e) {
    if (e instanceof LoadError || e?.name === 'JobCancelled') throw e;
    // Whatever else fails (a string too long for the engine, memory) is
    // said in the program's words; what failed is kept as the detail.
    throw new LoadError(UNEXPECTED, String(e?.message ?? e));
  }
}
