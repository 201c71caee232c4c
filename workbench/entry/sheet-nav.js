// Moving through the sheet and the part of it kept in the document: where a
// key takes the focus, and which rows and columns to draw for a scroll
// position. Pure: the sheet passes in what it measured.

// Where a key pressed in a cell takes the focus.
//   at    the cell: { r, c } for a number, name or header cell, { r, a } for
//         an attribute cell
//   key   the key's name; shift whether Shift is held
//   atStart, atEnd   whether the caret is at the start or end of the text
//   nAttrs           the number of attribute columns
//   attrsLeft        whether they stand left of the names
// Gives null when the key is not a movement (left to the browser), else
// { to } with to = { r, c } or { r, a }, or null when the move leads nowhere
// (the key is still taken).
export function moveTarget(at, key, opts = {}) {
  const { shift = false } = opts;
  const up = (key === 'Enter' && shift) || key === 'ArrowUp';
  const down = !up && (key === 'Enter' || key === 'ArrowDown');
  if (up || down) return { to: { ...at, r: at.r + (up ? -1 : 1) } };
  if (key !== 'ArrowRight' && key !== 'ArrowLeft') return null;
  return at.a === undefined ? cellSideways(at, key === 'ArrowRight', opts) : attrSideways(at, key === 'ArrowRight', opts);
}

// Right or left from a number, name or header cell.
function cellSideways({ r, c }, right, { atStart = false, atEnd = false, nAttrs = 0, attrsLeft = false }) {
  if (right) {
    if (!atEnd) return null;
    if (c === 0 && r >= 1 && !attrsLeft && nAttrs) return { to: { r, a: 0 } };
    return { to: { r, c: c + 1 } };
  }
  if (!atStart) return null;
  if (c === 0 && r >= 1 && attrsLeft && nAttrs) return { to: { r, a: nAttrs - 1 } };
  if (c === 1 && r >= 1 && !attrsLeft && nAttrs) return { to: { r, a: nAttrs - 1 } };
  return { to: c > 0 ? { r, c: c - 1 } : null };
}

// Right or left from an attribute cell.
function attrSideways({ r, a }, right, { atStart = false, atEnd = false, nAttrs = 0, attrsLeft = false }) {
  if (right) {
    if (!atEnd) return null;
    return { to: a + 1 < nAttrs ? { r, a: a + 1 } : { r, c: attrsLeft ? 0 : 1 } };
  }
  if (!atStart) return null;
  return { to: a > 0 ? { r, a: a - 1 } : attrsLeft ? null : { r, c: 0 } };
}

// Whether a cell exists: rows 0..nRows (the ghost row is nRows), columns
// 0..nCols (the ghost column is nCols), attributes on rows 1..nRows - 1.
export function cellExists(to, { nRows, nCols, nAttrs }) {
  if (!to || to.r < 0 || to.r > nRows) return false;
  if (to.a !== undefined) return to.r >= 1 && to.r < nRows && to.a >= 0 && to.a < nAttrs;
  return to.c >= 0 && to.c <= nCols;
}

// The span of items (rows or columns, numbered first..last) to have in the
// document for a scroll offset and a visible length, all in pixels: the
// visible ones and `buffer` more on each side.
//   offset   how far the box is scrolled past the first item
//   length   the visible length of the box (the window's, while the box
//            has not been laid out)
//   size     one item's size
export function span({ offset, length, size, count, buffer, first = 1 }) {
  if (count <= 0) return { from: first, to: first - 1 };
  const last = first + count - 1;
  const a = first + Math.max(0, Math.floor(offset / size));
  const b = first + Math.ceil((offset + length) / size);
  return { from: Math.max(first, Math.min(last, a - buffer)), to: Math.min(last, b + buffer) };
}

// Whether the drawn span still holds the items now visible (the buffer
// taken off the wanted span).
export function covers(drawn, want, buffer, first, last) {
  const from = Math.min(last, want.from === first ? first : want.from + buffer);
  const to = Math.max(first, want.to === last ? last : want.to - buffer);
  return drawn.from <= from && drawn.to >= to;
}
