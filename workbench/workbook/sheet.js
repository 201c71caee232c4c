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

export class XSheet {
  constructor(name) {
    this.name = name;
    this.cells = new Map(); // row → Map(column → cell)
    this.widths = {}; // column → width in character units
    this.images = []; // { row, col, png, w, h, descr }
    this.freeze = null; // [row, column] of the first scrolling cell
  }

  #put(row, col, cell) {
    let r = this.cells.get(row);
    if (!r) this.cells.set(row, (r = new Map()));
    r.set(col, cell);
  }

  // A value cell: a number, a text (translated when written) or a raw text.
  // An undefined value leaves the cell as it was.
  set(row, col, value, style = 0) {
    if (value === undefined) return this;
    this.#put(row, col, { v: value, s: style });
    return this;
  }

  // A text cell that is never translated.
  raw(row, col, text, style = 0) {
    if (text === undefined) return this;
    return this.set(row, col, raw(text), style);
  }

  // A formula (without the leading "=") with its cached value.
  fx(row, col, formula, cached, style = 0) {
    this.#put(row, col, { f: String(formula).replace(/^=/, ''), v: cached, s: style });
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
    return this.cells.get(row)?.get(col);
  }
}
