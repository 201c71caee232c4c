// The effort card of the data tab, under the sheet: the effort unit, one
// effort per site, N and the CPUE of each site, and the footer. Drawn again
// after every refresh of the sheet's totals; only while effort applies.
import * as E from './effort.js';
import { fishTbl, nShortOf } from './tbl.js';

const TITLE = 'Esfuerzo de muestreo por sitio';
const SUBTITLE = 'Un valor por sitio, en la unidad que elijas. Con él Aquor calcula la CPUE (captura ÷ esfuerzo) por sitio y por especie.';
const UNIT_LABEL = 'Unidad de esfuerzo';
const UNIT_PLACEHOLDER = 'horas-red, m², minutos…';
const CLEAR = 'Vaciar esfuerzo';
// After the last keystroke: the card drawn again once typing stops.
export const EFFORT_REDRAW_MS = 600;
export const UNIT_REDRAW_MS = 800;

const siteLabel = (s) => {
  const code = String(s.code ?? '').trim();
  const name = String(s.name ?? '').trim();
  return code && name ? `${code} · ${name}` : code || name;
};

// How a number of the card is written: fmt(value, decimals), the page's.
const cpueHtml = (v, esc, fmt) => (v === null ? '—' : `<b>${esc(fmt(v, E.cpueDecimals(v)))}</b>`);
const nText = (v, fmt) => fmt(v, E.nDecimals(v));

// The card without its table: the unit, the clear button, the footer.
function effortFrameHtml(esc) {
  return (
    `<div class="card effort-card" id="effortCard"><div class="card-head"><h2>${esc(TITLE)} <span class="chip">opcional</span></h2>` +
    '<div class="actions">' +
    `<label class="unit">${esc(UNIT_LABEL)} <input type="text" id="effortUnit" list="effortUnits" autocomplete="off" placeholder="${esc(UNIT_PLACEHOLDER)}"></label>` +
    `<datalist id="effortUnits">${E.EFFORT_UNIT_SUGGESTIONS.map((u) => `<option value="${esc(u)}"></option>`).join('')}</datalist>` +
    `<button type="button" class="btn btn-small btn-ghost" id="effortClear">${esc(CLEAR)}</button></div></div>` +
    `<p class="intro">${esc(SUBTITLE)}</p><div class="effort-body"></div><p class="hint" id="effortFoot"></p></div>`
  );
}

// The table of the effort rows (effortRows): site, effort field, N, CPUE.
function effortTableHtml(list, unit, nShort, esc, fmt) {
  if (list.length === 0) return `<p class="empty">${esc(E.TXT_NO_SITES)}</p>`;
  const head =
    '<tr><th>Sitio</th>' +
    `<th class="num"><span class="sym" data-notr>E</span> <span class="nm">${esc(unit ? `Esfuerzo (${unit})` : 'Esfuerzo')}</span></th>` +
    `<th class="num"><span class="sym" data-notr>N</span> <span class="nm">${esc(nShort)}</span></th>` +
    '<th class="num"><span class="sym" data-notr>CPUE</span> <span class="nm" data-notr>N / E</span></th></tr>';
  const body = list
    .map((r, i) => {
      const code = String(r.site.code ?? '').trim() || String(r.site.name ?? '').trim();
      return (
        `<tr><td class="site" data-notr>${esc(siteLabel(r.site))}</td>` +
        `<td class="num"><input class="effort-in${r.invalid ? ' censored' : ''}" data-i="${i}" value="${esc(r.text)}" placeholder="—"` +
        ` aria-label="${esc(`Esfuerzo en ${code}`)}"${r.invalid ? ` title="${esc(E.TXT_INVALID)}"` : ''}></td>` +
        `<td class="num" data-n="${i}">${esc(nText(r.N, fmt))}</td><td class="num" data-cpue="${i}">${cpueHtml(r.cpue, esc, fmt)}</td></tr>`
      );
    })
    .join('');
  return `<div class="table-wrap"><table class="res effort"><thead>${head}</thead><tbody>${body}</tbody></table></div>`;
}

// What the drawn rows and headings are made of: the same shape is brought
// up to date in place, another one drawn again.
const effortShape = (unit, nShort, rows) =>
  `${unit}\u0001${nShort}\u0001` + rows.map((r) => `${r.site.id}\u0002${siteLabel(r.site)}`).join('\u0001');

// The row a key moves to from row i (Enter and ↓ down, Shift+Enter and ↑
// up), or null for any other key.
export function effortMove(ev, i) {
  if (ev.altKey || ev.ctrlKey || ev.metaKey) return null;
  if ((ev.key === 'Enter' && !ev.shiftKey) || ev.key === 'ArrowDown') return i + 1;
  if ((ev.key === 'Enter' && ev.shiftKey) || ev.key === 'ArrowUp') return i - 1;
  return null;
}

const mark = (input, invalid) => {
  input.classList.toggle('censored', invalid);
  if (invalid) input.title = E.TXT_INVALID;
  else input.removeAttribute('title');
};
const setText = (el, text) => {
  if (el && el.textContent !== text) el.textContent = text;
};

// The same rows: only what changed is written; the focused input keeps its
// text and caret. `drawn`: { cells { inputs, n, cpue }, shown [{ n, cpue }] }.
function updateInPlace(list, drawn, focused, esc, fmt) {
  list.forEach((r, i) => {
    const input = drawn.cells.inputs[i];
    if (input !== focused && input.value !== r.text) input.value = r.text;
    if (input.classList.contains('censored') !== r.invalid) mark(input, r.invalid);
    const was = drawn.shown[i];
    const n = nText(r.N, fmt);
    if (was.n !== n) drawn.cells.n[i].textContent = was.n = n;
    const cpue = cpueHtml(r.cpue, esc, fmt);
    if (was.cpue !== cpue) drawn.cells.cpue[i].innerHTML = was.cpue = cpue;
  });
}

// The body drawn again; the input of site `focusedId` gets the focus back
// with the caret at the end. Gives what updateInPlace works on.
function redrawBody(card, list, { unit, nShort, focusedId, rows }, esc, fmt) {
  card.querySelector('.effort-body').innerHTML = effortTableHtml(list, unit, nShort, esc, fmt);
  const cells = {
    inputs: [...card.querySelectorAll('input.effort-in')],
    n: [...card.querySelectorAll('td[data-n]')],
    cpue: [...card.querySelectorAll('td[data-cpue]')],
  };
  const shown = list.map((r) => ({ n: nText(r.N, fmt), cpue: cpueHtml(r.cpue, esc, fmt) }));
  const i = focusedId === null ? -1 : rows.findIndex((s) => s.id === focusedId);
  const el = i >= 0 ? cells.inputs[i] : null;
  if (el) {
    el.focus({ preventScroll: true });
    el.setSelectionRange(el.value.length, el.value.length);
  }
  return { cells, shown };
}

export function makeEffortCard(ctx) {
  const { esc } = ctx;
  let card = null;  // the card element, while drawn
  let rows = [];    // the effort sites drawn, in order
  let shape = '';   // what the drawn rows and headings were made of
  let timer = null;
  // The drawn rows' inputs and cells, and what their cells show.
  let drawn = { cells: { inputs: [], n: [], cpue: [] }, shown: [] };

  // The card's box under the sheet (the card slot's), while drawn.
  let box = null;
  const host = () => (box && box.isConnected ? box : null);
  const fmt = (v, d) => ctx.fmt(v, d);

  // Draws the card (or takes it away while effort does not apply). Rows of
  // the same sites under the same headings are brought up to date in place;
  // otherwise the body is drawn again. An input with the focus keeps it,
  // with the caret at the end of its text, and is never overwritten.
  function draw() {
    window.clearTimeout(timer);
    timer = null;
    const at = host();
    const tbl = fishTbl(ctx);
    if (!at || !E.effortApplies(tbl)) {
      if (card && card.isConnected) card.remove();
      card = null;
      return;
    }
    if (!card || !card.isConnected || card.parentNode !== at) {
      at.innerHTML = effortFrameHtml(esc);
      card = at.firstElementChild;
      shape = '';
      wire();
    }
    const model = E.effortRows(tbl);
    const unit = E.effortUnit(ctx.state);
    const nShort = nShortOf(ctx);
    const unitIn = card.querySelector('#effortUnit');
    if (document.activeElement !== unitIn && unitIn.value !== unit) unitIn.value = unit;

    const nextShape = effortShape(unit, nShort, model.rows);
    const focused = document.activeElement;
    const inCard = !!focused && card.contains(focused) && focused.classList.contains('effort-in');
    const focusedId = inCard && rows[Number(focused.dataset.i)] ? rows[Number(focused.dataset.i)].id : null;
    if (nextShape !== shape) {
      const sites = model.rows.map((r) => r.site);
      drawn = redrawBody(card, model.rows, { unit, nShort, focusedId, rows: sites }, esc, fmt);
      shape = nextShape;
      rows = sites;
    } else {
      updateInPlace(model.rows, drawn, focused, esc, fmt);
      rows = model.rows.map((r) => r.site);
    }
    setText(card.querySelector('#effortFoot'), E.effortFooter(model.k, model.n));
  }

  const later = (ms) => {
    window.clearTimeout(timer);
    timer = window.setTimeout(draw, ms);
  };

  // ---- editing

  function typed(input) {
    const site = rows[Number(input.dataset.i)];
    if (!site) return;
    E.setEffort(ctx.state, site.id, input.value, { lang: ctx.lang, typing: true });
    mark(input, E.effortInvalid(input.value, ctx.lang));
    ctx.touch();
    later(EFFORT_REDRAW_MS);
  }

  function focusRow(i) {
    const el = card && card.querySelector(`input.effort-in[data-i="${i}"]`);
    if (!el) return;
    el.focus();
    el.select();
  }

  function keyed(ev) {
    const input = ev.target;
    if (!input.classList.contains('effort-in')) return;
    const to = effortMove(ev, Number(input.dataset.i));
    if (to === null) return;
    ev.preventDefault();
    if (to >= 0 && to < rows.length) focusRow(to);
  }

  // After a change with undo: the card, and after an undo the whole data
  // tab (the sheet holds the rows of the state it drew).
  const after = (how) => {
    if (how === 'undo') ctx.drawHome();
    else draw();
  };

  function pasted(ev) {
    const input = ev.target;
    if (!input.classList.contains('effort-in')) return;
    const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
    const from = Number(input.dataset.i);
    const got = E.effortPaste(text, { sites: ctx.state.sites, rows, from });
    if (!got) return;
    ev.preventDefault();
    ctx.undoable(
      (res) => E.msgPasted(res.n),
      () => {
        const n = E.applyEffortPaste(ctx.state, got.entries, ctx.lang);
        return n === 0 ? { unchanged: true, n } : { n };
      },
      after,
    );
  }

  function clear() {
    ctx.undoable(E.MSG_CLEARED, () => {
      E.clearEffort(ctx.state);
      return { cleared: true };
    }, after);
  }

  function wire() {
    card.addEventListener('input', (ev) => {
      if (ev.target.id === 'effortUnit') {
        E.setEffortUnit(ctx.state, ev.target.value);
        ctx.touch();
        later(UNIT_REDRAW_MS);
      } else if (ev.target.classList.contains('effort-in')) typed(ev.target);
    });
    card.addEventListener('keydown', keyed);
    card.addEventListener('paste', pasted);
    card.querySelector('#effortClear').addEventListener('click', clear);
  }

  // Draws the card into the box the sheet gives it (its card slot).
  const drawInto = (holder) => {
    box = holder;
    draw();
  };
  return { draw, drawInto };
}
