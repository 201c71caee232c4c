// Widths of chart texts, from the table of the page fonts' advance widths
// (widths.js), so that a drawing can size and cut its labels without asking
// the document to lay anything out.
import { RANGES, WIDTHS } from './widths.js';

// The faces of the label classes: face in the table and size in px.
export const FACES = {
  't-x': ['mono400', 11],
  't-pt': ['mono400', 11],
  'dg-code': ['mono500', 12],
  'dg-name': ['sans400', 12],
  't-var': ['sans600', 12.5],
  't-tax': ['sans400', 10.5],
};

const INDEX = new Map();
{
  let k = 0;
  for (const [first, count] of RANGES) for (let c = first; c < first + count; c++) INDEX.set(c, k++);
}

// Characters outside the table: combining marks take no room, wide scripts a
// whole em, anything else 0.6 em (a little over the average Latin letter).
function fallback(c) {
  if (c >= 0x300 && c < 0x370) return 0;
  return c >= 0x1100 ? 1000 : 600;
}

// Width in thousandths of an em of one character of a face's table.
const advance = (table, ch) => {
  const c = ch.codePointAt(0);
  const k = INDEX.get(c);
  return k === undefined ? fallback(c) : table[k];
};

// Width in px of the text s written in the class's face.
export function textWidth(s, cls) {
  const [face, size] = FACES[cls];
  const table = WIDTHS[face];
  let w = 0;
  for (const ch of String(s ?? '')) w += advance(table, ch);
  return (w * size) / 1000;
}

// The text cut to fit maxW px in the class's face, its last character an
// ellipsis when it was cut: { text, cut }. Nothing fits below the width of
// the ellipsis: the text is then empty.
export function fitText(s, maxW, cls) {
  const whole = String(s ?? '');
  const [face, size] = FACES[cls];
  const table = WIDTHS[face];
  const chars = [...whole];
  const ws = chars.map((ch) => advance(table, ch));
  const max = (maxW * 1000) / size;
  if (ws.reduce((a, b) => a + b, 0) <= max) return { text: whole, cut: false };
  let w = advance(table, '…');
  let n = 0;
  while (n < chars.length && w + ws[n] <= max) w += ws[n++];
  return { text: n > 0 ? chars.slice(0, n).join('') + '…' : '', cut: true };
}
