// The data tab: the taxa-by-site sheet, edited like a small spreadsheet.
// Recognition, replacement and totals are pure functions in table.js; this
// module draws the sheet and turns typing, keys and pastes into calls to them.
import * as T from './table.js';

const HINT = 'Clic en A1 y Ctrl+V pega la tabla entera · Enter o flechas para moverte · escribe en «+ sitio» o «+ taxón» para agregar';
const PASTE_HINT = 'Copia la tabla en Excel y pégala en la celda A1: la primera fila son los sitios y la primera columna, las especies';
const UNIT_HINT = 'Qué representan los números de la tabla. No cambia los cálculos, sólo cómo se nombran.';

export function makeSheet(app) {
  const { G, D, esc, registry } = app;
  let grid = { sites: [], rows: [] };
  let attrs = [];
  let panel = null;

  const view = () => app.view;
  const opts = () => ({ G, D, view: view(), newId: app.newId, lang: app.lang, attrs });
  const snapshot = () => JSON.stringify(app.state);
  const undoTo = (snap) => () => {
    app.state = JSON.parse(snap);
    app.touch();
    redraw();
  };
  const hooks = (name) => registry.sheet.filter((h) => typeof h[name] === 'function').map((h) => h[name]);

  // ---- drawing

  function attrCell(sp, a, ai, r) {
    const v = sp ? sp[a.key] || '' : '';
    const look = { cls: '', title: v ? '' : a.emptyTitle || '', placeholder: a.placeholder || '' };
    for (const fn of hooks('attrLook')) Object.assign(look, fn(app, sp, a) || {});
    if (!sp) return `<td class="attr ghost"></td>`;
    const list = a.list ? ` list="dl-${esc(a.key)}"` : '';
    return `<td class="attr ${look.cls}"><input class="at" data-r="${r}" data-a="${ai}" value="${esc(v)}" placeholder="${esc(look.placeholder)}" title="${esc(look.title)}"${list}></td>`;
  }

  function tableHtml() {
    const left = !!G.attrsLeft && attrs.length > 0;
    const ghostWord = (D.MULTI ? (D.SUBS.find((s) => s.id === view()) || {}).one || D.TAX_ONE : D.TAX_ONE).toLowerCase();
    const dec = (v) => (v === undefined ? '' : esc(app.decOut(v)));
    const out = [];
    const attrHeads = attrs.map((a) => `<th class="attr" title="${esc(a.help || '')}">${esc(a.label)}</th>`).join('');
    out.push(`<table class="data sheet${left ? ' attrs-left' : ''}" id="sheet"><thead><tr>`);
    if (left) out.push(attrHeads);
    out.push(`<th class="corner"><input class="a1" data-r="0" data-c="0" value="${esc(app.state.corner || '')}" placeholder="A1" title="Haz clic aquí y pega tu tabla de Excel (Ctrl+V)"></th>`);
    if (!left) out.push(attrHeads);
    grid.sites.forEach((s, j) => {
      out.push(`<th class="site"><input class="hd" data-r="0" data-c="${j + 1}" value="${esc(s.code)}"><button type="button" class="x" data-col="${j + 1}" title="Quitar columna" aria-label="Quitar columna">×</button></th>`);
    });
    const m = grid.sites.length;
    out.push(`<th class="site ghost"><input class="hd" data-r="0" data-c="${m + 1}" placeholder="+ sitio"></th><th class="num tot">Total</th></tr></thead><tbody>`);
    const rowHtml = (sp, i) => {
      const a = attrs.map((at, ai) => attrCell(sp, at, ai, i)).join('');
      const name = sp
        ? `<th class="rowhead"><input class="nm" data-r="${i}" data-c="0" value="${esc(sp.name)}"><button type="button" class="x" data-row="${i}" title="Quitar fila" aria-label="Quitar fila">×</button></th>`
        : `<th class="rowhead ghost"><input class="nm" data-r="${i}" data-c="0" placeholder="+ ${esc(ghostWord)}"></th>`;
      const cells = [];
      for (let j = 0; j < m; j++) {
        const v = sp && sp.counts ? sp.counts[grid.sites[j].id] : undefined;
        cells.push(`<td><input class="n" data-r="${i}" data-c="${j + 1}" value="${dec(v)}" placeholder="0"></td>`);
      }
      cells.push(`<td class="ghost"><input class="n" data-r="${i}" data-c="${m + 1}" placeholder="0"></td>`);
      return `<tr${sp ? '' : ' class="ghost"'}>${left ? a + name : name + a}${cells.join('')}<td class="num tot" data-tot="${i}"></td></tr>`;
    };
    grid.rows.forEach((sp, i) => out.push(rowHtml(sp, i + 1)));
    out.push(rowHtml(null, grid.rows.length + 1));
    out.push('</tbody><tfoot>');
    const lead = left ? attrs.length + 1 : 1 + attrs.length;
    for (const [key, label] of [['S', 'Riqueza (S)'], ['N', app.unitOf().nLabel || 'Abundancia (N)']]) {
      out.push(`<tr class="foot-${key}"><th class="rowhead" colspan="${lead}">${esc(label)}</th>`);
      for (let j = 0; j < m; j++) out.push(`<td class="num" data-f="${key}${j + 1}"></td>`);
      out.push(`<td class="ghost"></td><td class="num tot" data-f="${key}T"></td></tr>`);
    }
    out.push('</tfoot></table>');
    const lists = attrs
      .filter((a) => a.list)
      .map((a) => `<datalist id="dl-${esc(a.key)}">${a.list.map((v) => `<option value="${esc(v)}"></option>`).join('')}</datalist>`)
      .join('');
    return out.join('') + lists;
  }

  function headHtml() {
    const pl = T.viewPlural(G, D, view());
    const unitSel =
      G.units.length >= 2
        ? `<label class="unit" title="${esc(UNIT_HINT)}">Medida <select id="unitSel">${G.units
            .map((u) => `<option value="${esc(u.id)}"${u.id === app.unitOf().id ? ' selected' : ''}>${esc(u.label)}</option>`)
            .join('')}</select></label>`
        : '';
    return (
      `<div class="card-head"><h2>Tabla de ${esc(pl)} por sitio</h2><div class="actions">${unitSel}` +
      `<button type="button" class="btn btn-small" id="btnPasteA1" title="${esc(PASTE_HINT)}">Pegar tabla en A1</button>` +
      `<button type="button" class="btn btn-small btn-ghost" id="btnClear">Vaciar tabla</button></div></div>` +
      `<p class="intro">${esc(G.tablaIntro)}</p>`
    );
  }

  function redraw() {
    if (!panel) return;
    T.normalizeSimpleInPlace(app.state, D);
    for (const fn of hooks('beforeDraw')) fn(app);
    grid = { sites: T.sheetSites(app.state, D, view()), rows: T.sheetRows(app.state, D, view()) };
    attrs = T.attrsOf(G, D, view());
    panel.innerHTML =
      `<div class="card sheet-card">${headHtml()}<div class="table-wrap sheet-wrap">${tableHtml()}</div>` +
      `<p class="summary" id="sheetSummary"></p><p class="hint">${esc(HINT)}</p></div><div id="sheetAfter"></div>`;
    wire();
    updateTotals();
    for (const fn of hooks('afterDraw')) fn(app, panel);
  }

  // Row totals, the two footer rows and the summary, without redrawing.
  function updateTotals() {
    if (!panel) return;
    const t = T.totals(app.state, { G, D, view: view(), lang: app.lang });
    const table = panel.querySelector('#sheet');
    const set = (el, text) => { if (el && el.textContent !== text) el.textContent = text; };
    const totCells = table.querySelectorAll('td[data-tot]');
    t.rows.forEach((r, i) => set(totCells[i], r.text));
    const foot = table.tFoot;
    const sCells = foot.rows[0].querySelectorAll('td[data-f]');
    const nCells = foot.rows[1].querySelectorAll('td[data-f]');
    t.sites.forEach((s, j) => {
      set(sCells[j], s.textS);
      set(nCells[j], s.textN);
    });
    set(sCells[t.sites.length], t.total.textS);
    set(nCells[t.sites.length], t.total.textN);
    set(panel.querySelector('#sheetSummary'), t.summary);
    for (const fn of registry.totals) fn(app);
  }

  // ---- cells

  const cellAt = (r, c) => panel.querySelector(`#sheet input[data-r="${r}"][data-c="${c}"]`);
  const attrAt = (r, a) => panel.querySelector(`#sheet input.at[data-r="${r}"][data-a="${a}"]`);

  function focusInput(el, caret) {
    if (!el) return false;
    el.focus();
    if (caret === 'end') el.setSelectionRange(el.value.length, el.value.length);
    else el.select();
    return true;
  }

  function typed(input) {
    const r = Number(input.dataset.r);
    const c = Number(input.dataset.c);
    const text = input.value;
    if (T.ghostBlank(grid, r, c, text)) return;
    const { grew } = T.setGridCell(app.state, grid, r, c, text, opts());
    app.touch();
    if (grew) {
      redraw();
      focusInput(cellAt(r, c), 'end');
    } else if (r > 0 || c > 0) {
      updateTotals();
    }
    if (c === 0 && r >= 1) for (const fn of hooks('nameTyped')) fn(app, grid.rows[r - 1]);
  }

  function typedAttr(input) {
    const r = Number(input.dataset.r);
    const a = attrs[Number(input.dataset.a)];
    const sp = grid.rows[r - 1];
    if (!sp || !a) return;
    const v = input.value.trim();
    if (v) sp[a.key] = v;
    else delete sp[a.key];
    app.state.formato = 2;
    app.state.example = false;
    for (const fn of hooks('attrTyped')) fn(app, sp, a, input);
    app.stale.pca = true;
    app.touch();
  }

  // ---- keyboard

  function move(input, ev) {
    const isAttr = input.classList.contains('at');
    const r = Number(input.dataset.r);
    const atStart = input.selectionStart === 0 && input.selectionEnd === 0;
    const atEnd = input.selectionStart === input.value.length && input.selectionEnd === input.value.length;
    const left = !!G.attrsLeft;
    let target = null;
    const key = ev.key;
    if (!isAttr) {
      const c = Number(input.dataset.c);
      if (key === 'Enter' && ev.shiftKey) target = cellAt(r - 1, c);
      else if (key === 'Enter' || key === 'ArrowDown') target = cellAt(r + 1, c);
      else if (key === 'ArrowUp') target = cellAt(r - 1, c);
      else if (key === 'ArrowRight' && atEnd) {
        if (c === 0 && r >= 1 && !left && attrs.length) target = attrAt(r, 0);
        else target = cellAt(r, c + 1);
      } else if (key === 'ArrowLeft' && atStart) {
        if (c === 0 && r >= 1 && left && attrs.length) target = attrAt(r, attrs.length - 1);
        else if (c === 1 && r >= 1 && !left && attrs.length) target = attrAt(r, attrs.length - 1);
        else if (c > 0) target = cellAt(r, c - 1);
      } else return;
    } else {
      const a = Number(input.dataset.a);
      if (key === 'Enter' && ev.shiftKey) target = attrAt(r - 1, a);
      else if (key === 'Enter' || key === 'ArrowDown') target = attrAt(r + 1, a);
      else if (key === 'ArrowUp') target = attrAt(r - 1, a);
      else if (key === 'ArrowRight' && atEnd) target = a + 1 < attrs.length ? attrAt(r, a + 1) : cellAt(r, left ? 0 : 1);
      else if (key === 'ArrowLeft' && atStart) target = a > 0 ? attrAt(r, a - 1) : left ? null : cellAt(r, 0);
      else return;
    }
    ev.preventDefault();
    focusInput(target, 'select');
  }

  // ---- pasting

  function replaceTable(text) {
    const rec = T.parseSimple(text, { G, D, attrs, lang: app.lang });
    if (rec.error) {
      app.toast(rec.error);
      return false;
    }
    const snap = snapshot();
    const corner = T.cornerOf(rec, text);
    app.state = T.applySimple(rec, app.state, { G, D, view: view(), newId: app.newId, corner, attrs });
    app.touch();
    redraw();
    for (const fn of registry.afterTableLoad) fn(app);
    app.toast(T.pasteMessage(rec, { G, D, view: view(), attrs }), undoTo(snap));
    focusInput(cellAt(0, 0), 'select');
    return true;
  }

  function gridPasteText(text, r, c) {
    const block = T.splitBlock(text);
    if (T.replacesTable(block, r, c)) return replaceTable(text);
    const snap = snapshot();
    const res = T.pasteBlock(app.state, grid, r, c, block, opts());
    app.touch();
    redraw();
    app.toast(res.message, undoTo(snap));
    focusInput(cellAt(r, c), 'select');
    return true;
  }

  function pasteAttrs(text, r, a) {
    const lines = text.replace(/\r/g, '').replace(/\n+$/, '').split('\n');
    const snap = snapshot();
    let n = 0;
    lines.forEach((line, k) => {
      const sp = grid.rows[r - 1 + k];
      if (!sp) return;
      line.split('\t').forEach((cell, j) => {
        const at = attrs[a + j];
        if (!at) return;
        const v = cell.trim();
        if (v) sp[at.key] = v;
        else delete sp[at.key];
        for (const fn of hooks('attrPasted')) fn(app, sp, at, v);
      });
      n++;
    });
    app.state.formato = 2;
    app.state.example = false;
    app.stale.pca = true;
    app.touch();
    redraw();
    app.toast(`Se pegaron ${n} valores de ${attrs[a].label.toLowerCase()}`, undoTo(snap));
  }

  function onPaste(ev) {
    const input = ev.target;
    if (!(input instanceof HTMLInputElement) || !input.closest('#sheet')) return;
    const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
    if (input.classList.contains('at')) {
      if (!/\n/.test(text.replace(/\r/g, '').replace(/\n+$/, ''))) return;
      ev.preventDefault();
      pasteAttrs(text, Number(input.dataset.r), Number(input.dataset.a));
      return;
    }
    if (T.pastesAsText(text)) return;
    ev.preventDefault();
    gridPasteText(text, Number(input.dataset.r), Number(input.dataset.c));
  }

  // ---- wiring

  function wire() {
    const table = panel.querySelector('#sheet');
    table.addEventListener('input', (ev) => {
      const el = ev.target;
      if (el.classList.contains('at')) typedAttr(el);
      else if (el.dataset.c !== undefined) typed(el);
    });
    table.addEventListener('change', (ev) => {
      const el = ev.target;
      if (!el.classList.contains('at')) return;
      const sp = grid.rows[Number(el.dataset.r) - 1];
      const a = attrs[Number(el.dataset.a)];
      for (const fn of hooks('attrLeft')) if (fn(app, sp, a, el)) redraw();
    });
    table.addEventListener('keydown', (ev) => {
      if (ev.target instanceof HTMLInputElement && !ev.altKey && !ev.ctrlKey && !ev.metaKey) move(ev.target, ev);
    });
    table.addEventListener('paste', onPaste);
    table.addEventListener('click', (ev) => {
      const b = ev.target.closest('button.x');
      if (!b) return;
      const snap = snapshot();
      const res = b.dataset.row
        ? T.removeRow(app.state, grid.rows[Number(b.dataset.row) - 1])
        : T.removeColumn(app.state, grid.sites[Number(b.dataset.col) - 1], { D, view: view() });
      app.state = res.state;
      app.touch();
      redraw();
      app.toast(res.message, undoTo(snap));
    });
    const sel = panel.querySelector('#unitSel');
    if (sel)
      sel.addEventListener('change', () => {
        app.state.unit = sel.value;
        app.touch();
        updateTotals();
        const u = app.unitOf();
        const label = app.tr(u.label);
        const cut = label.indexOf('(');
        app.toast('Medida: ' + (cut < 0 ? label.toLowerCase() : label.slice(0, cut).toLowerCase() + label.slice(cut)));
        const foot = panel.querySelector('#sheet tfoot tr.foot-N th');
        if (foot) foot.textContent = u.nLabel || 'Abundancia (N)';
      });
    panel.querySelector('#btnClear').addEventListener('click', () => {
      const snap = snapshot();
      const res = T.clearTable(app.state, { G, D, view: view(), extraKeys: app.extraKeys() });
      if (!res.state) return app.toast(res.message);
      app.state = res.state;
      app.touch();
      redraw();
      app.toast(res.message, undoTo(snap));
    });
    panel.querySelector('#btnPasteA1').addEventListener('click', async () => {
      let text = '';
      try {
        text = await navigator.clipboard.readText();
      } catch {
        text = '';
      }
      if (/\t/.test(text) && /\n/.test(text)) gridPasteText(text, 0, 0);
      else {
        focusInput(cellAt(0, 0), 'select');
        app.toast('Haz clic en la celda A1 (arriba a la izquierda) y pega con Ctrl+V');
      }
    });
  }

  return {
    render(appArg, host) {
      panel = host;
      redraw();
    },
    redraw,
    updateTotals,
    gridPasteText,
    replaceTable,
  };
}

export const sheetFeature = {
  tabs: [{ id: 'tab-datos', n: 1, render: (app, host) => app.sheet.render(app, host) }],
  boot: [(app) => { app.sheet = makeSheet(app); }],
};
