// The sheet of fish rows in tab 5: a corner cell that takes a whole pasted
// sheet, the six columns, a remove button per row, suggestions of the
// table's sites and species, the "+ pez" row that appends, at most 400 rows
// drawn, and the keys that move between cells.
//
// Grid rows and columns: row 0 is the caption row (the corner at column 0),
// row r the stored row r − 1; columns 1 to 6 the fields in IND_KEYS order.
import { IND_KEYS } from './store.js';
import { IND_COLS, GRID_CAP, moreRowsLine } from './ind.js';
import { cleanText } from './common.js';

export const CORNER_TIP = 'Haz clic aquí y pega tu planilla de individuos (Ctrl+V)';
const NUMERIC = new Set(['L', 'W']);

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

// The grid's HTML. rows: the stored fish rows; lu: the length unit.
export function gridHtml({ rows, lu, sites, species, esc }) {
  const caption = (col) => (col.key === 'L' ? `Longitud (${lu})` : col.caption);
  const head =
    `<tr><th class="corner"><input class="fg-in fg-corner" data-r="0" data-c="0" value="" placeholder="A1" title="${esc(CORNER_TIP)}" aria-label="${esc(CORNER_TIP)}"></th>` +
    IND_COLS.map((col) => `<th>${esc(caption(col))}</th>`).join('') +
    '<th class="fg-xh"></th></tr>';
  const shown = Math.min(rows.length, GRID_CAP);
  const parts = [];
  for (let i = 0; i < shown; i++) {
    const row = rows[i];
    const r = i + 1;
    let cells = '';
    for (let c = 1; c <= 6; c++) cells += inputHtml(r, c, row[IND_KEYS[c - 1]], esc, false);
    parts.push(
      `<tr><th class="rowhead" data-notr>${r}</th>${cells}` +
      `<td class="fg-xc"><button type="button" class="fg-x" data-r="${r}" title="Quitar fila" aria-label="Quitar fila">×</button></td></tr>`,
    );
  }
  if (rows.length > GRID_CAP) {
    parts.push(`<tr class="fg-more"><td colspan="8" class="muted">${esc(moreRowsLine(rows.length - GRID_CAP))}</td></tr>`);
  } else {
    const r = rows.length + 1;
    let cells = '';
    for (let c = 1; c <= 6; c++) cells += inputHtml(r, c, '', esc, true);
    parts.push(`<tr class="ghost"><th class="rowhead"></th>${cells}<td class="fg-xc"></td></tr>`);
  }
  return (
    `<div class="table-wrap fish-grid-wrap"><table class="data fish-grid" id="fish-grid"><thead>${head}</thead><tbody>${parts.join('')}</tbody></table></div>` +
    datalists(sites, species, esc)
  );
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

// Wires the grid inside `box` once (the listeners sit on the box and read
// the inputs' positions). on: { type(r, c, text), paste(r, c, text) →
// whether it was taken, remove(r) }.
export function wireGrid(box, on) {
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
    if (!to) return;
    const next = box.querySelector(`input.fg-in[data-r="${to.r}"][data-c="${to.c}"]`);
    if (!next) return;
    ev.preventDefault();
    next.focus();
    next.select();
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

// Puts the caret back into cell (r, c) after the grid was redrawn, at the
// end of its text.
export function refocus(box, r, c) {
  const input = box.querySelector(`input.fg-in[data-r="${r}"][data-c="${c}"]`);
  if (!input) return;
  input.focus();
  const n = input.value.length;
  input.setSelectionRange(n, n);
}
