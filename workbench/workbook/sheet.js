// One worksheet of a workbook being written: cells, column widths, frozen
// panes and pictures. Rows and columns are 0-based.

// A text written as it is, never translated: names and codes of taxa and
// sites, attribute texts, loaded table names, anything the user typed.
export class RawText {
  constructor(text) {
    this.text = String(text ?? '');
  }
  toString() {
    return this.text;
  }
}
export const raw = (text) => new RawText(text);

// A text made of parts joined by a separator, each part translated on its
// own (a raw part is written as it is, a joined part is joined in turn):
// a list of warnings, where one long text would be translated as a whole
// and could be read wrongly. `end` is written after the parts as it is
// (a closing period).
export class Joined {
  constructor(parts, sep = ' · ', end = '') {
    this.parts = parts;
    this.sep = sep;
    this.end = end;
  }
  toString() {
    return this.parts.map(String).join(this.sep) + this.end;
  }
}
export const joined = (parts, sep, end) => new Joined(parts, sep, end);

const ROW_PX = 20;

// What a stored cell is: a number (in the row's number column), another
// value (a text, a raw or joined text, null, ''), or a formula with its
// cached value.
export const NUM = 1;
export const VAL = 2;
export const FX = 3;

// The cells of one row as columns of typed arrays, ordered by column: no
// object per cell, numbers unboxed. val holds what is not a number (a
// value, or a formula's [formula, cached value]).
export class RowCells {
  constructor() {
    this.n = 0;
    this.col = new Int32Array(8);
    this.kind = new Uint8Array(8);
    this.sty = new Int32Array(8);
    this.num = new Float64Array(8);
    this.val = [];
  }

  #grow() {
    const cap = this.col.length * 2;
    const more = (A) => {
      const b = new A.constructor(cap);
      b.set(A);
      return b;
    };
    this.col = more(this.col);
    this.kind = more(this.kind);
    this.sty = more(this.sty);
    this.num = more(this.num);
  }

  // The slot of a column: its index when stored, else -(insertion point) - 1.
  find(c) {
    const n = this.n;
    if (n === 0 || this.col[n - 1] < c) return -n - 1;
    let lo = 0;
    let hi = n - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const x = this.col[mid];
      if (x < c) lo = mid + 1;
      else if (x > c) hi = mid - 1;
      else return mid;
    }
    return -lo - 1;
  }

  put(c, kind, num, val, sty) {
    let k = this.find(c);
    if (k < 0) {
      k = -k - 1;
      if (this.n === this.col.length) this.#grow();
      if (k < this.n) {
        // Written out of column order: the later cells move up one.
        this.col.copyWithin(k + 1, k, this.n);
        this.kind.copyWithin(k + 1, k, this.n);
        this.sty.copyWithin(k + 1, k, this.n);
        this.num.copyWithin(k + 1, k, this.n);
        this.val.splice(k, 0, undefined);
      }
      this.n++;
    }
    this.col[k] = c;
    this.kind[k] = kind;
    this.sty[k] = sty;
    this.num[k] = num;
    if (kind === NUM) {
      if (this.val.length > k) this.val[k] = undefined;
    } else {
      while (this.val.length < k) this.val.push(undefined);
      this.val[k] = val;
    }
  }

  // The cell at slot k as the record the sheet gives: { v, s } or { f, v, s }.
  record(k) {
    const s = this.sty[k];
    if (this.kind[k] === NUM) return { v: this.num[k], s };
    if (this.kind[k] === FX) return { f: this.val[k][0], v: this.val[k][1], s };
    return { v: this.val[k], s };
  }
}

// A map that refuses changes once filled: the sheet's cells as a reader
// sees them, which writing into would not change the sheet.
class ReadOnlyMap extends Map {
  #sealed = false;
  seal() {
    this.#sealed = true;
    return this;
  }
  set(k, v) {
    if (this.#sealed) throw new Error('sheet cells are written with set, raw or fx');
    return super.set(k, v);
  }
  delete() {
    throw new Error('sheet cells are written with set, raw or fx');
  }
  clear() {
    throw new Error('sheet cells are written with set, raw or fx');
  }
}

export class XSheet {
  #rows = new Map(); // row → RowCells
  #view = null;

  constructor(name) {
    this.name = name;
    this.widths = {}; // column → width in character units
    this.images = []; // { row, col, png, w, h, descr }
    this.freeze = null; // [row, column] of the first scrolling cell
  }

  #row(row) {
    let r = this.#rows.get(row);
    if (!r) this.#rows.set(row, (r = new RowCells()));
    this.#view = null;
    return r;
  }

  // The stored rows: [row, RowCells] in ascending row order.
  rowsInOrder() {
    return [...this.#rows.keys()].sort((a, b) => a - b).map((r) => [r, this.#rows.get(r)]);
  }

  // How many cells are stored.
  get size() {
    let n = 0;
    for (const r of this.#rows.values()) n += r.n;
    return n;
  }

  // The cells as a map row → (column → { v, s } or { f, v, s }), rows in
  // the order they were first written, columns in ascending order; made
  // when asked for, and read only (a reader's view: the writer reads the
  // rows themselves).
  get cells() {
    if (this.#view) return this.#view;
    const out = new ReadOnlyMap();
    for (const [r, row] of this.#rows) {
      const m = new ReadOnlyMap();
      for (let k = 0; k < row.n; k++) m.set(row.col[k], row.record(k));
      out.set(r, m.seal());
    }
    return (this.#view = out.seal());
  }

  // A value cell: a number, a text (translated when written) or a raw text.
  // An undefined value leaves the cell as it was.
  set(row, col, value, style = 0) {
    if (value === undefined) return this;
    const r = this.#row(row);
    if (typeof value === 'number') r.put(col, NUM, value, undefined, style);
    else r.put(col, VAL, 0, value, style);
    return this;
  }

  // A text cell that is never translated.
  raw(row, col, text, style = 0) {
    if (text === undefined) return this;
    return this.set(row, col, raw(text), style);
  }

  // A formula (without the leading "=") with its cached value.
  fx(row, col, formula, cached, style = 0) {
    this.#row(row).put(col, FX, 0, [String(formula).replace(/^=/, ''), cached], style);
    return this;
  }

  // Consecutive cells from `col`; style is one index or one per value.
  row(row, col, values, style = 0) {
    values.forEach((v, i) => this.set(row, col + i, v, Array.isArray(style) ? style[i] ?? 0 : style));
    return this;
  }

  // Widths in character units of consecutive columns from `col` on.
  setWidths(col, list) {
    list.forEach((w, i) => {
      if (w !== undefined && w !== null) this.widths[col + i] = w;
    });
    return this;
  }

  setFreeze(row, col) {
    this.freeze = row || col ? [row, col] : null;
    return this;
  }

  // A column's width on screen in pixels.
  colPx(col) {
    const w = this.widths[col];
    if (w === undefined || w === null) return 64;
    return Math.floor(((256 * w + 18) / 256) * 7);
  }

  // How many columns from `col` on cover `px` pixels.
  colsFor(px, col = 0) {
    let n = 0;
    let sum = 0;
    while (sum < px) sum += this.colPx(col + n++);
    return n;
  }

  // Anchors a picture ({ png, w, h }) at a cell; gives the rows it covers.
  img(row, col, fig, descr = '') {
    this.images.push({ row, col, png: fig.png, w: fig.w, h: fig.h, descr });
    return Math.ceil(fig.h / ROW_PX);
  }

  cell(row, col) {
    const r = this.#rows.get(row);
    if (!r) return undefined;
    const k = r.find(col);
    return k < 0 ? undefined : r.record(k);
  }
}
