// The workbook writer's jobs, run off the page's thread by the frame's job
// service (or on the page, with the same bytes):
//   bookSheet   a worksheet part written from its plain sheet (sheetPlain)
//               and compressed: { packed (packText's { data, size, crc, z }) }
//   paintFigure a painted figure (preparePainted, its painter named rather
//               than given) painted into its PNG: { png, w, h }
import { plainChunks, packedText } from './parts.js';
import { packText } from './zip.js';
import { paintPicture } from './figure.js';

export async function bookSheetJob({ sheet, texts }, progress = () => {}) {
  const textAt = packedText(texts);
  const pieces = { [Symbol.iterator]: () => plainChunks(sheet, textAt, progress) };
  const packed = await packText(pieces);
  return { packed };
}

// The font faces a worker paints with, added once to its own face set:
// [{ family, weight, style, unicodeRange, file, bytes }]. A page paints
// with the faces of its style sheet.
const added = new Set();
function addFaces(faces) {
  const set = globalThis.fonts;
  if (globalThis.document || !set || typeof set.add !== 'function' || typeof FontFace !== 'function') return;
  for (const f of faces || []) {
    if (added.has(f.file)) continue;
    added.add(f.file);
    try {
      set.add(new FontFace(f.family, f.bytes, { weight: f.weight, style: f.style || 'normal', unicodeRange: f.unicodeRange || 'U+0-10FFFF' }));
    } catch {
      // A face that cannot be read leaves the fallback.
    }
  }
}

// painters: { name: paint(ctx, data, { scale }) }, the painters a job may
// name.
export const paintFigureJob = (painters) => async ({ painter, faces, ...prep }) => {
  const paint = painters[painter];
  if (typeof paint !== 'function') throw new Error(`no painter named ${painter}`);
  addFaces(faces);
  return paintPicture({ ...prep, paint });
};
