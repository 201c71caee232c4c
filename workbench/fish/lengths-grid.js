// The sheet of fish rows of the lengths tab: a corner cell that takes a
// whole pasted sheet, the six columns, a remove button per row, suggestions
// of the table's sites and species, the "+ pez" row that appends, at most
// 400 rows (and the line that says how many more), and the keys that move
// between cells. Only the rows near the scroll box's visible part are in the
// document; spacer rows stand for the others.
//
// Grid rows and columns: row 0 is the caption row (the corner at column 0),
// row r the stored row r − 1; columns 1 to 6 the fields in IND_KEYS order.
// The last grid row is the empty row, or the line of rows not drawn.
import { IND_KEYS } from './store.js';
import { IND_COLS, GRID_CAP, moreRowsLine } from './ind.js';
import { cleanText } from './common.js';
import { writeNumber } from '../frame/numeric.js';

export const CORNER_TIP = 'Haz clic aquí y pega tu planilla de individuos (Ctrl+V)';
const NUMERIC = new Set(['L', 'W']);
// Rows drawn beyond the visible ones on each side.
const BUFFER = 12;
// Column widths (em): the row number, the six fields, the remove button.
const WIDTHS = [3.6, 8, 14, 6.5, 6.5, 6, 10, 2.4];

// The suggestions: site codes (or names without a code) and species names.
function datalists(sites, species, esc) {
  const codes = [];
  const seen = new Set();
  for (const s of sites) {
    const t = cleanText(s.code) || cleanText(s.name);
    if (t !== '' && !seen.has(t)) {
      seen.add(t);
      codes.push(t);
    }
  }
  const names = [...new Set(species.map((sp) => cleanText(sp.name)).filter((t) => t !== ''))];
  const opts = (list) => list.map((t) => `<option value="${esc(t)}"></option>`).join('');
  return `<datalist id="fish-sites">${opts(codes)}</datalist><datalist id="fish-species">${opts(names)}</datalist>`;
}

function inputHtml(r, c, value, esc, ghost) {
  const key = IND_KEYS[c - 1];
  const list = key === 'sitio' ? ' list="fish-sites"' : key === 'especie' ? ' list="fish-species"' : '';
  const mode = NUMERIC.has(key) ? ' inputmode="decimal"' : '';
  const ph = ghost && c === 1 ? ' placeholder="+ pez"' : '';
  return `<td><input class="fg-in${NUMERIC.has(key) ? ' n' : ''}" data-r="${r}" data-c="${c}" value="${esc(value)}"${list}${mode}${ph} aria-label="${esc(IND_COLS[c - 1].caption)}"></td>`;
}

// The number of grid rows under the captions: the drawn fish rows and the
// empty row or the line of the rows not drawn.
export const gridRowCount = (n) => Math.min(n, GRID_CAP) + 1;

// A stored field as the cell shows it: a number with the decimal mark
// `dec`, a text as it is.
const asShown = (v, dec) => (typeof v === 'number' ? writeNumber(v, dec) : v);

// Grid row r (1 ≤ r ≤ gridRowCount) as HTML; dec: the decimal mark of the
// numbers.
export function rowHtml(rows, r, esc, dec = ',') {
  const shown = Math.min(rows.length, GRID_CAP);
  if (r <= shown) {
    const row = rows[r - 1];
    let cells = '';
    for (let c = 1; c <= 6; c++) cells += inputHtml(r, c, asShown(row[IND_KEYS[c - 1]], dec), esc, false);
    return (
      `<tr data-row="${r}"><th class="rowhead" data-notr>${r}</th>${cells}` +
      `<td class="fg-xc"><button type="button" class="fg-x" data-r="${r}" title="Quitar fila" aria-label="Quitar fila">×</button></td></tr>`
    );
  }
  if (rows.length > GRID_CAP) return `<tr class="fg-more" data-row="${r}"><td colspan="8" class="muted">${esc(moreRowsLine(rows.length - GRID_CAP))}</td></tr>`;
  let cells = '';
  for (let c = 1; c <= 6; c++) cells += inputHtml(r, c, '', esc, true);
  return `<tr class="ghost" data-row="${r}"><th class="rowhead"></th>${cells}<td class="fg-xc"></td></tr>`;
}

// The body: the rows of win = { from, to } between spacers of rowH pixels
// per row left out.
export function bodyHtml(rows, win, rowH, esc, dec = ',') {
  const count = gridRowCount(rows.length);
  const spacer = (n) => (n > 0 ? `<tr class="spacer" aria-hidden="true"><td colspan="8" style="height:${n * rowH}px"></td></tr>` : '');
  const out = [spacer(win.from - 1)];
  for (let r = win.from; r <= win.to; r++) out.push(rowHtml(rows, r, esc, dec));
  out.push(spacer(count - win.to));
  return out.join('');
}

// The rows to draw for a scroll offset and a visible height (pixels).
export function rowSpan({ offset, height, rowH, count, buffer = BUFFER }) {
  const a = 1 + Math.floor(offset / rowH);
  const b = 1 + Math.ceil((offset + height) / rowH);
  return { from: Math.max(1, Math.min(count, a - buffer)), to: Math.min(count, b + buffer) };
}

// Where a key sends the caret: { r, c } or null. len: the text's length,
// start/end: the selection.
export function moveOf(key, shift, r, c, { len, start, end }) {
  if (r === 0) return null;
  if ((key === 'Enter' && shift) || key === 'ArrowUp') return r > 1 ? { r: r - 1, c } : null;
  if (key === 'Enter' || key === 'ArrowDown') return { r: r + 1, c };
  if (key === 'ArrowRight' && start === len && end === len) return c < 6 ? { r, c: c + 1 } : null;
  if (key === 'ArrowLeft' && start === 0 && end === 0) return c > 1 ? { r, c: c - 1 } : null;
  return null;
}

// The whole grid as HTML: the corner, the heads, the rows of `win` and the
// lists the site and species fields offer. m: { rows, lu, sites, species,
// dec }.
function gridHtml(m, win, rowH, esc) {
  const head =
    `<tr><th class="corner"><input class="fg-in fg-corner" data-r="0" data-c="0" value="" placeholder="A1" title="${esc(CORNER_TIP)}" aria-label="${esc(CORNER_TIP)}"></th>` +
    IND_COLS.map((col) => `<th>${esc(col.key === 'L' ? `Longitud (${m.lu})` : col.caption)}</th>`).join('') +
    '<th class="fg-xh"></th></tr>';
  return (
    `<div class="table-wrap fish-grid-wrap"><table class="data fish-grid" id="fish-grid"><colgroup>${WIDTHS.map((w) => `<col style="width:${w}em">`).join('')}</colgroup>` +
    `<thead>${head}</thead><tbody>${bodyHtml(m.rows, win, rowH, esc, m.dec)}</tbody></table></div>` +
    datalists(m.sites, m.species, esc)
  );
}

// The grid's typing, keys, pastes and row buttons. count(): the rows the
// grid has; focusCell(r, c) → whether the cell could take the focus.
function listen(box, on, { count, focusCell }) {
box.addEventListener('input', (ev) => {
  const input = ev.target;
  if (!input.classList || !input.classList.contains('fg-in')) return;
  const r = Number(input.dataset.r);
  const c = Number(input.dataset.c);
  if (r === 0) {
    // The corner only takes pastes.
    input.value = '';
    return;
  }
  on.type(r, c, input.value);
});
box.addEventListener('keydown', (ev) => {
  const input = ev.target;
  if (!input.classList || !input.classList.contains('fg-in')) return;
  const r = Number(input.dataset.r);
  const c = Number(input.dataset.c);
  const to = moveOf(ev.key, ev.shiftKey, r, c, { len: input.value.length, start: input.selectionStart, end: input.selectionEnd });
  if (ev.key === 'Enter') ev.preventDefault();
  if (!to || to.r > count()) return;
  if (focusCell(to.r, to.c)) ev.preventDefault();
});
box.addEventListener('paste', (ev) => {
  const input = ev.target;
  if (!input.classList || !input.classList.contains('fg-in')) return;
  const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
  if (on.paste(Number(input.dataset.r), Number(input.dataset.c), text)) ev.preventDefault();
});
box.addEventListener('click', (ev) => {
  const b = ev.target.closest ? ev.target.closest('button.fg-x') : null;
  if (b) on.remove(Number(b.dataset.r));
});
}

// The grid inside `box`. model(): { rows, lu, sites, species } as they are
// now; on: { type(r, c, text), paste(r, c, text) → whether it was taken,
// remove(r) }.
export function makeGrid(box, model, on, esc) {
  let rowH = 30;
  let measured = false;
  let win = { from: 1, to: 0 };
  const wrap = () => box.querySelector('.fish-grid-wrap');
  const table = () => box.querySelector('#fish-grid');
  const count = () => gridRowCount(model().rows.length);

  function wanted() {
    const w = wrap();
    const height = Math.max(w ? w.clientHeight : 0, 600);
    return rowSpan({ offset: w ? w.scrollTop : 0, height, rowH, count: count() });
  }

  function focused() {
    const el = document.activeElement;
    if (!el || !el.classList || !el.classList.contains('fg-in') || !box.contains(el)) return null;
    return { r: el.dataset.r, c: el.dataset.c, s: el.selectionStart, e: el.selectionEnd };
  }
  function giveBack(f) {
    if (!f) return;
    const el = box.querySelector(`input.fg-in[data-r="${f.r}"][data-c="${f.c}"]`);
    if (!el) return;
    el.focus({ preventScroll: true });
    el.setSelectionRange(f.s, f.e);
  }

  // The whole grid, keeping the scroll position.
  function draw() {
    const m = model();
    const old = wrap();
    const top = old ? old.scrollTop : 0;
    win = wanted();
    box.innerHTML = gridHtml(m, win, rowH, esc);
    const w = wrap();
    if (top) w.scrollTop = top;
    w.addEventListener('scroll', onScroll);
    // A row's height is measured once, after the frame that lays the grid
    // out, so that drawing it never waits for a layout.
    if (!measured && m.rows.length > 0) {
      requestAnimationFrame(() => {
        const row = table() && table().querySelector('tbody tr[data-row]');
        if (measured || !row || row.offsetHeight === 0) return;
        measured = true;
        if (row.offsetHeight !== rowH) {
          rowH = row.offsetHeight;
          slide(true);
        }
      });
    }
  }

  // Draws the rows near the visible part when they are not all drawn (or
  // always, with force), keeping the focus.
  function slide(force = false) {
    const t = table();
    if (!t) return;
    const want = wanted();
    const n = count();
    const need = { from: want.from === 1 ? 1 : want.from + BUFFER, to: want.to === n ? n : want.to - BUFFER };
    if (!force && win.from <= need.from && win.to >= Math.min(need.to, n)) return;
    const f = focused();
    win = want;
    // The row being typed in stays in the document.
    if (f && Number(f.r) >= 1) win = { from: Math.min(win.from, Number(f.r)), to: Math.max(win.to, Math.min(n, Number(f.r))) };
    t.tBodies[0].innerHTML = bodyHtml(model().rows, win, rowH, esc, model().dec);
    giveBack(f);
  }

  let pending = false;
  function onScroll() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      slide();
    });
  }

  // Focuses cell (r, c), scrolling it into the drawn part first.
  function focusCell(r, c, { select = true } = {}) {
    if (r >= 1 && (r < win.from || r > win.to)) {
      const w = wrap();
      if (w) w.scrollTop = Math.max(0, (r - 3) * rowH);
      slide(true);
    }
    const el = box.querySelector(`input.fg-in[data-r="${r}"][data-c="${c}"]`);
    if (!el) return false;
    el.focus();
    if (select) el.select();
    else {
      const k = el.value.length;
      el.setSelectionRange(k, k);
    }
    return true;
  }

  listen(box, on, { count, focusCell });

  return {
    draw,
    // After a row was appended: the grid again, the caret back in (r, c).
    appended(r, c) {
      draw();
      focusCell(r, c, { select: false });
    },
  };
}
