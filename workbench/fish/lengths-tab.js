// The tab "Tallas y condición": the sheet of fish rows and what follows from
// it — the length–weight relation per species with its scatter and the K
// bars, the condition table, the length structure with its histograms,
// anomalies and sexes — with the copies for a spreadsheet and undo on every
// action that takes something away.
//
// The sheet is drawn first and at once; the results follow, 700 ms after
// the last keystroke in the sheet, 500 ms after the last in the size at
// maturity. The histograms, far below, are drawn as they come near.
import { ictioStore, IND_KEYS, LEN_UNITS, LEN_KINDS } from './store.js';
import { speciesList, rowsBySpecies, sheetChip, sheetWarnings, setIndCell, removeIndRow, clearIndRows, maturityOf, setMaturity } from './ind.js';
import { indPaste, indPasteIsBlock, buildTable } from './ind-paste.js';
import {
  lwFits, fitted, condOf, condTable, lengthPanels, anomalyTable, sexTable, ratioText, LW_CITES, aDecimals, pText,
  classLabel, panelSummary, panelCaption, fitCopy, condCopy,
} from './lw.js';
import { isShown } from './common.js';
import { fishRows } from './page-data.js';
import { fishTbl } from './tbl.js';
import { makeGrid } from './lengths-grid.js';
import { lwScatterSvg, kBarsSvg, histSvg } from './charts.js';

export const RESULTS_DELAY = 700;
export const HIST_DELAY = 500;

const LEAD =
  'Una fila por pez: sitio, especie, longitud y peso (sexo y anomalías, opcionales). Con eso Aquor calcula la relación longitud–peso, el factor de condición y la estructura de tallas. Lo que falte sólo deja sin calcular el resultado que lo necesita.';
const BUILD = 'Armar la tabla de la pestaña 1 con estos individuos';
const BUILD_TIP = 'Cuenta los individuos (o suma los pesos) por especie y sitio y arma con eso la tabla de la pestaña 1';
const KIND_TEXT = { LT: 'total (LT)', LS: 'estándar (LS)', LF: 'furcal (LF)' };
const WIDTHS = ['auto', 5, 10, 20, 25, 50, 100];
const FIT_NOTE =
  'Lectura de b: cerca de 3 el pez crece en proporción (isometría); por encima de 3 engorda más de lo que se alarga (alometría positiva); por debajo, menos (alometría negativa). La prueba de b = 3 es una t de Student con n − 2 grados de libertad. K de Fulton = 100 · W / L³ (W en g, L en cm). Kn de Le Cren = W / (a · L^b), con la curva de la propia especie.';
const NO_FISH = 'Todavía no hay individuos cargados.';

// One tab per page context: what it keeps between drawings.
const TABS = new WeakMap();

// The width a chart host is laid out at (a chart is never drawn narrower
// than MIN_CHART), or `otherwise` while it has none (a hidden panel).
const MIN_CHART = 240;
const chartWidth = (el, otherwise) => Math.max(MIN_CHART, el.clientWidth || otherwise);

export function renderLengthsTab(ctx, host) {
  let tab = TABS.get(ctx);
  if (!tab) TABS.set(ctx, (tab = makeLengthsTab(ctx)));
  tab.render(host);
  return tab;
}

export function makeLengthsTab(ctx) {
  const { esc } = ctx;
  const fmt = (v, d) => ctx.fmt(v, d);
  let host = null;
  // Chosen on screen, not stored: the species of the scatter and of the
  // histograms, and the class width.
  let fitKey = null;
  let lenKey = null;
  let width = 'auto';
  let resTimer = null;
  let histTimer = null;
  let computed = null;
  let grid = null;

  const ind = () => ictioStore(ctx.state).ind;
  const $ = (sel) => host.querySelector(sel);

  // ---- what the results show, once per change of the state

  function compute() {
    const key = `${ctx.version()}\u0000${ctx.view}\u0000${ind().lu}`;
    if (computed && computed.key === key && computed.state === ctx.state) return computed.c;
    const tbl = fishTbl(ctx);
    const irows = fishRows(ctx, tbl.species);
    const list = speciesList(irows);
    const by = rowsBySpecies(irows);
    const fits = lwFits(by);
    const sites = tbl.active.filter(isShown);
    const c = { tbl, irows, list, by, fits, sites, cond: condTable(list, by, fits, tbl.active) };
    computed = { key, state: ctx.state, c };
    return c;
  }

  // ---- the head and the sheet

  function headHtml() {
    const { lu, lt } = ind();
    const unit = LEN_UNITS.map((u) => `<option value="${u}"${u === lu ? ' selected' : ''} data-notr>${u}</option>`).join('');
    const kind = LEN_KINDS.map((k) => `<option value="${k}"${k === lt ? ' selected' : ''}>${esc(KIND_TEXT[k])}</option>`).join('');
    return (
      `<div class="card"><div class="card-head"><h2>Tallas, peso y condición</h2></div>` +
      `<p class="intro">${esc(LEAD)}</p>` +
      `<div class="fish-controls"><label>Longitud <select id="fishLu" aria-label="Unidad de longitud">${unit}</select></label>` +
      `<select id="fishLt" aria-label="Tipo de longitud">${kind}</select>` +
      `<span class="actions"><button type="button" class="btn btn-small" id="fishLoad">Cargar de Excel</button>` +
      `<button type="button" class="btn btn-small" id="fishBuild" title="${esc(BUILD_TIP)}">${esc(BUILD)}</button>` +
      `<button type="button" class="btn btn-small" id="fishClear"${ind().rows.length === 0 ? ' aria-disabled="true"' : ''}>Vaciar</button></span></div></div>`
    );
  }

  function sheetCardHtml(c) {
    return (
      `<div class="card" id="fish-sheet-card"><div class="card-head"><h2>Planilla de individuos <span class="chip" id="fishChip">${esc(sheetChip(ind().rows.length, c.irows))}</span></h2></div>` +
      '<div id="fish-sheet"></div>' +
      `<p class="hint" id="fishWarn">${esc(sheetWarnings(c.irows))}</p></div>`
    );
  }

  // What the grid shows, as it is now.
  const gridModel = () => ({ rows: ind().rows, lu: ind().lu, sites: ctx.state.sites, species: ctx.views.viewSpecies(), dec: ctx.F.decimal });

  function drawSheet() {
    grid.draw();
    const clear = $('#fishClear');
    if (clear) clear.toggleAttribute('aria-disabled', ind().rows.length === 0);
  }

  // ---- results

  function fitTableHtml(c) {
    if (c.list.length === 0) return `<p class="empty">${esc(NO_FISH)}</p>`;
    const th = (name, sym) => `<th class="num"><span class="nm">${esc(name)}</span> <span class="sym" data-notr>${esc(sym)}</span></th>`;
    const head =
      '<tr><th class="rowhead">Especie</th>' + th('Peces', 'n') + th('Coeficiente', 'a') + th('Exponente', 'b') +
      '<th class="num">IC 95 % <small>de b</small></th>' + th('Ajuste', 'r²') + th('b = 3', 'p') +
      '<th>Lectura</th><th class="num">Rango (cm)</th></tr>';
    const body = c.list
      .map((s) => {
        const f = c.fits.get(s.key);
        const mark = s.inTable ? '' : ` <span class="warn" title="No está en la tabla de la pestaña 1">?</span>`;
        const name = `<th class="rowhead"><i data-notr>${esc(s.name)}</i>${mark}</th>`;
        if (!fitted(f)) return `<tr>${name}<td class="num">${f.n}</td><td colspan="7" class="muted">No se ajusta: ${esc(f.reason)}.</td></tr>`;
        const r2 = f.r2 === null ? '—' : fmt(f.r2, 3);
        return (
          `<tr>${name}<td class="num">${f.n}</td><td class="num">${esc(fmt(f.a, aDecimals(f.a)))}</td><td class="num"><b>${esc(fmt(f.b, 3))}</b></td>` +
          `<td class="num" data-notr>${esc(fmt(f.lo, 2))}–${esc(fmt(f.hi, 2))}</td><td class="num">${esc(r2)}</td><td class="num">${esc(pText(f.p, fmt))}</td>` +
          `<td>${esc(f.reading)}</td><td class="num" data-notr>${esc(fmt(f.lmin, 1))}–${esc(fmt(f.lmax, 1))}</td></tr>`
        );
      })
      .join('');
    return `<div class="table-wrap"><table class="data res" id="fish-fits"><thead>${head}</thead><tbody>${body}</tbody></table></div>`;
  }

  function fitCardHtml(c) {
    const fittedList = c.list.filter((s) => fitted(c.fits.get(s.key)));
    if (!fittedList.some((s) => s.key === fitKey)) fitKey = fittedList.length ? fittedList[0].key : null;
    const select = fittedList.length
      ? `<label class="fish-pick">Especie <select id="fishFitSp">${fittedList
          .map((s) => `<option value="${esc(s.key)}"${s.key === fitKey ? ' selected' : ''} data-notr>${esc(s.name)}</option>`)
          .join('')}</select></label>`
      : '';
    return (
      `<div class="card-head"><h2>Relación longitud–peso por especie</h2><div class="actions"><button type="button" class="btn btn-small" id="fishFitCopy">Copiar tabla para Excel</button></div></div>` +
      fitTableHtml(c) +
      select +
      `<div class="fish-pair"><div><div class="chart" id="fish-scatter"></div></div><div><p class="hint" id="fishKCap"></p><div class="chart" id="fish-kbars"></div></div></div>` +
      `<p class="hint">${esc(FIT_NOTE)}</p>`
    );
  }

  function drawFitCharts(c) {
    const sc = $('#fish-scatter');
    const kb = $('#fish-kbars');
    const cap = $('#fishKCap');
    if (!sc) return;
    if (fitKey === null) {
      sc.innerHTML = `<p class="empty">Sin relación ajustada.</p>`;
      kb.innerHTML = `<p class="empty">Sin datos de condición.</p>`;
      cap.textContent = '';
      return;
    }
    const fit = c.fits.get(fitKey);
    const rows = c.by.get(fitKey) || [];
    const fish = rows.filter((r) => r.Lcm !== null && r.W !== null);
    const name = c.list.find((s) => s.key === fitKey).name;
    // The stylesheet lays the two out side by side when the card is wide
    // enough, else one under the other: each is drawn at the width of its
    // column, read once for both (the columns are equal).
    const w = chartWidth(sc, 626);
    sc.innerHTML = lwScatterSvg(w, fish, fit, fmt);
    const cond = condOf(rows, fit, c.tbl.active);
    const svg = cond ? kBarsSvg(w, cond, fmt) : null;
    if (svg) {
      kb.innerHTML = svg;
      cap.textContent = `K de Fulton · ${name} · línea punteada: media de todos los sitios ${fmt(cond.all.K.mean, 2)}`;
    } else {
      kb.innerHTML = `<p class="empty">Sin peces con longitud y peso por sitio.</p>`;
      cap.textContent = '';
    }
  }

  function condCardHtml(c) {
    const head =
      `<div class="card-head"><h2>Condición por especie y sitio</h2><div class="actions"><button type="button" class="btn btn-small" id="fishCondCopy">Copiar tabla para Excel</button></div></div>`;
    if (c.cond.length === 0) return head + `<p class="empty">Hacen falta peces con longitud y peso.</p>`;
    const cols = [...c.sites.map((s) => `<th class="num"><b class="mono" data-notr>${esc(s.code || s.name)}</b></th>`), '<th class="num">Todos</th>'];
    const sub = c.sites.map(() => '<th class="num muted">media (n)</th>').join('') + '<th class="num muted">media (n)</th>';
    const cell = (x) =>
      x.n === 0 ? '<td class="num">—</td>' : `<td class="num" data-notr>${esc(fmt(x.mean, 2))}${x.n > 1 ? ` ± ${esc(fmt(x.sd, 2))}` : ''} (${x.n})</td>`;
    const body = c.cond
      .map((e) => {
        const row = (label, which, first) =>
          `<tr>${first ? `<th class="rowhead" rowspan="${e.cond.all.Kn ? 2 : 1}"><i data-notr>${esc(e.name)}</i></th>` : ''}<td data-notr>${label}</td>` +
          e.cond.sites.map((s) => cell(s[which])).join('') + cell(e.cond.all[which]) + '</tr>';
        return row('K', 'K', true) + (e.cond.all.Kn ? row('Kn', 'Kn', false) : '');
      })
      .join('');
    return (
      head +
      `<div class="table-wrap"><table class="data res" id="fish-cond"><thead><tr><th class="rowhead">Especie</th><th>Índice</th>${cols.join('')}</tr>` +
      `<tr><th></th><th></th>${sub}</tr></thead><tbody>${body}</tbody></table></div>`
    );
  }

  // Species with at least one length, in the order of the species list.
  const withLengths = (c) => c.list.filter((s) => (c.by.get(s.key) || []).some((r) => r.L !== null));

  function lengthCardHtml(c) {
    const list = withLengths(c);
    if (!list.some((s) => s.key === lenKey)) lenKey = list.length ? list[0].key : null;
    const head = `<div class="card-head"><h2>Estructura de tallas</h2></div>`;
    if (lenKey === null) return head + `<p class="empty">Hacen falta peces con longitud.</p>`;
    const m = maturityOf(ctx.state, lenKey);
    const controls =
      `<div class="fish-controls" id="fishLenControls"><label>Especie <select id="fishLenSp">${list
        .map((s) => `<option value="${esc(s.key)}"${s.key === lenKey ? ' selected' : ''} data-notr>${esc(s.name)}</option>`)
        .join('')}</select></label>` +
      `<label>Clase <select id="fishWidth">${WIDTHS.map((w) =>
        `<option value="${w}"${w === width ? ' selected' : ''}${w === 'auto' ? '' : ' data-notr'}>${w === 'auto' ? 'automática' : w}</option>`).join('')}</select></label>` +
      `<label>Talla de madurez <input id="fishMat" class="fish-mat" inputmode="decimal" placeholder="—" value="${m === null ? '' : esc(ctx.decOut(m))}"> <span data-notr>${esc(ind().lu)}</span></label></div>`;
    return head + controls + '<div id="fish-hists"></div>';
  }

  function drawHists(c = compute()) {
    const box = $('#fish-hists');
    if (!box || lenKey === null) return;
    const maturity = maturityOf(ctx.state, lenKey);
    const res = lengthPanels(c.by.get(lenKey) || [], c.tbl.active, { width, maturity });
    if (!res) {
      box.innerHTML = `<p class="empty">Hacen falta peces con longitud.</p>`;
      return;
    }
    const lu = ind().lu;
    const panels = res.panels
      .map((p, i) => `<div class="fish-hist"><p class="hint">${esc(panelCaption(p, fmt))}</p><div class="chart" data-p="${i}"></div></div>`)
      .join('');
    const headRow = res.panels.map((p) => (p.site ? `<th class="num"><span data-notr>${esc(p.site.code || p.site.name)}</span></th>` : '<th class="num">Todos</th>')).join('');
    const rows = [];
    for (let i = 0; i < res.bins.k; i++) {
      rows.push(
        `<tr><th class="rowhead" data-notr>${esc(classLabel(res.bins, i, fmt))}</th>` +
        res.panels.map((p) => `<td class="num">${p.counts[i] === 0 ? '·' : p.counts[i]}</td>`).join('') + '</tr>',
      );
    }
    rows.push(
      `<tr class="pooled"><th class="rowhead">n · media ± desvío · mín–máx</th>` +
      res.panels.map((p) => `<td class="num" data-notr>${esc(panelSummary(p, fmt))}</td>`).join('') + '</tr>',
    );
    box.innerHTML =
      `<div class="fish-hists">${panels}</div>` +
      `<div class="table-wrap"><table class="data res" id="fish-classes"><thead><tr><th class="rowhead">Clase de talla (${esc(lu)})</th>${headRow}</tr></thead>` +
      `<tbody>${rows.join('')}</tbody></table></div>`;
    // The panels' width from one reading of the layout: the stylesheet's
    // columns are equal, so the first panel's width serves for all.
    const first = box.querySelector('.fish-hist .chart');
    const w = first ? chartWidth(first, 305) : 305;
    box.querySelectorAll('.fish-hist .chart').forEach((el, i) => {
      const p = res.panels[i];
      ctx.drawWhenNear(el, () => {
        el.innerHTML = histSvg(w, res.bins, p.counts, res.top, lu, maturity, fmt);
      });
    });
  }

  function anomCardHtml(c) {
    const head = `<div class="card-head"><h2>Anomalías externas y sexos</h2></div>`;
    const tab = anomalyTable(c.irows, c.tbl.active);
    if (!tab) return head + `<p class="empty">${esc(NO_FISH)}</p>`;
    const th = (name, sym) => `<th class="num"><span class="nm">${esc(name)}</span> <span class="sym" data-notr>${esc(sym)}</span></th>`;
    const body = tab
      .map((e) => {
        const label = e.site ? `<b class="mono" data-notr>${esc(e.site.code || e.site.name)}</b>` : 'Todos';
        const none = e.n === 0;
        return (
          `<tr${e.site ? '' : ' class="pooled"'}><th class="rowhead">${label}</th><td class="num">${e.n}</td>` +
          `<td class="num">${none ? '—' : e.anom}</td><td class="num">${none ? '—' : esc(fmt(e.pct, 1)) + ' %'}</td></tr>`
        );
      })
      .join('');
    let html =
      head +
      `<div class="table-wrap"><table class="data res" id="fish-anom"><thead><tr><th class="rowhead">Sitio</th>${th('Peces', 'n')}${th('Con anomalías', 'DELT')}<th class="num">%</th></tr></thead>` +
      `<tbody>${body}</tbody></table></div>`;
    const sexes = sexTable(c.list, c.by);
    if (sexes.length > 0) {
      const rows = sexes
        .map((s) =>
          `<tr><th class="rowhead"><i data-notr>${esc(s.name)}</i></th><td class="num">${s.M}</td><td class="num">${s.H}</td><td class="num">${s.J}</td>` +
          `<td class="num">${s.none}</td><td class="num">${esc(ratioText(s, fmt))}</td></tr>`)
        .join('');
      html +=
        `<div class="table-wrap"><table class="data res" id="fish-sexes"><thead><tr><th class="rowhead">Especie</th><th class="num">Machos</th><th class="num">Hembras</th>` +
        `<th class="num">Juveniles / indet.</th><th class="num">Sin dato</th>${th('Proporción', 'M:H')}</tr></thead><tbody>${rows}</tbody></table></div>`;
    }
    return html;
  }

  const citesHtml = () => `<div class="card fish-cites">${LW_CITES.map((t) => `<p class="hint" data-notr>${esc(t)}</p>`).join('')}</div>`;

  // Draws every result card (the sheet stays as it is).
  function drawResults() {
    window.clearTimeout(resTimer);
    resTimer = null;
    if (!host || !host.isConnected) return;
    const c = compute();
    $('#fishChip').textContent = sheetChip(ind().rows.length, c.irows);
    $('#fishWarn').textContent = sheetWarnings(c.irows);
    $('#fish-fit-card').innerHTML = fitCardHtml(c);
    drawFitCharts(c);
    wireFit();
    // The cards further down are drawn when they come near the window.
    const cond = $('#fish-cond-card');
    ctx.drawWhenNear(cond, () => {
      const now = compute();
      cond.innerHTML = condCardHtml(now);
      // A copy is made from the data as they are when it is clicked.
      const copy = cond.querySelector('#fishCondCopy');
      if (copy)
        copy.onclick = () => {
          const at = compute();
          ctx.copyTable(condCopy(at.cond, at.sites, ctx.F.decimal));
        };
    });
    const len = $('#fish-len-card');
    ctx.drawWhenNear(len, () => {
      const now = compute();
      // The size at maturity is not rewritten while it is being typed.
      const mat = $('#fishMat');
      if (mat && document.activeElement === mat) drawHists(now);
      else {
        len.innerHTML = lengthCardHtml(now);
        wireLength();
        drawHists(now);
      }
    });
    const anom = $('#fish-anom-card');
    ctx.drawWhenNear(anom, () => {
      anom.innerHTML = anomCardHtml(compute());
    });
  }

  // ---- the whole tab

  function render(panel) {
    host = panel;
    window.clearTimeout(resTimer);
    const c = compute();
    panel.innerHTML =
      headHtml() +
      sheetCardHtml(c) +
      '<div class="card" id="fish-fit-card"></div><div class="card fish-lazy" id="fish-cond-card"></div>' +
      '<div class="card fish-lazy" id="fish-len-card"></div><div class="card fish-lazy" id="fish-anom-card"></div>' +
      citesHtml();
    wireHead();
    grid = makeGrid($('#fish-sheet'), gridModel, gridHandlers, esc);
    grid.draw();
    drawResults();
  }

  const redraw = () => {
    if (host && host.isConnected) render(host);
  };
  // After a change of the rows: the sheet at once, the results right after.
  const afterRows = () => {
    if (!host || !host.isConnected) return;
    drawSheet();
    window.clearTimeout(resTimer);
    resTimer = window.setTimeout(drawResults, 0);
  };

  // Wraps a change whose result says whether it changed anything.
  const checked = (fn) => () => {
    const res = fn();
    return res && res.ok === false ? { ...res, unchanged: true } : res;
  };

  const gridHandlers = {
    type(r, c, text) {
      const appended = setIndCell(ctx.state, r - 1, IND_KEYS[c - 1], text, ctx.lang);
      ctx.touch();
      if (appended) grid.appended(r, c);
      window.clearTimeout(resTimer);
      resTimer = window.setTimeout(drawResults, RESULTS_DELAY);
    },
    paste(r, c, text) {
      if (!indPasteIsBlock(text)) return false;
      ctx.undoable(null, checked(() => indPaste(ctx.state, text, r, c, ctx.lang)), (why) => (why === 'undo' ? redraw() : afterRows()));
      return true;
    },
    remove(r) {
      ctx.undoable('Se quitó la fila', () => removeIndRow(ctx.state, r - 1), (why) => (why === 'undo' ? redraw() : afterRows()));
    },
  };

  function wireHead() {
    $('#fishLoad').onclick = () => ctx.openLoadDialog('ind');
    $('#fishLu').onchange = (ev) => {
      ind().lu = ev.target.value;
      ctx.touch();
      redraw();
    };
    $('#fishLt').onchange = (ev) => {
      ind().lt = ev.target.value;
      ctx.touch();
      redraw();
    };
    $('#fishClear').onclick = () => {
      if (ind().rows.length === 0) return;
      ctx.undoable('Se vació la planilla de individuos', () => clearIndRows(ctx.state), redraw);
    };
    $('#fishBuild').onclick = () => {
      const c = compute();
      ctx.undoable(
        null,
        checked(() => buildTable(ctx.state, c.irows, { species: c.tbl.species, unit: ctx.unitOf().id, newId: ctx.newId })),
        () => {
          ctx.drawTab('tab-datos');
          redraw();
        },
      );
    };
  }

  function wireFit() {
    const copyFit = $('#fishFitCopy');
    if (copyFit)
      copyFit.onclick = () => {
        const at = compute();
        ctx.copyTable(fitCopy(at.list, at.fits, ctx.F.decimal));
      };
    const sp = $('#fishFitSp');
    if (sp)
      sp.onchange = () => {
        fitKey = sp.value;
        drawFitCharts(compute());
      };
  }

  function wireLength() {
    const lsp = $('#fishLenSp');
    if (lsp)
      lsp.onchange = () => {
        lenKey = lsp.value;
        const m = maturityOf(ctx.state, lenKey);
        $('#fishMat').value = m === null ? '' : ctx.decOut(m);
        drawHists();
      };
    const w = $('#fishWidth');
    if (w)
      w.onchange = () => {
        width = w.value === 'auto' ? 'auto' : Number(w.value);
        drawHists();
      };
    const mat = $('#fishMat');
    if (mat)
      mat.oninput = () => {
        setMaturity(ctx.state, lenKey, mat.value, ctx.lang);
        ctx.touch();
        window.clearTimeout(histTimer);
        histTimer = window.setTimeout(() => {
          if (host && host.isConnected) drawHists();
        }, HIST_DELAY);
      };
  }

  return {
    render,
    // For the workbook: the class width chosen on screen.
    width: () => width,
    // Draws the pending results at once (the tests and the figures).
    flush: drawResults,
  };
}

// The class width chosen on screen for the length classes ('auto' until the
// tab was drawn), which the workbook follows.
export const classWidthOf = (ctx) => {
  const tab = TABS.get(ctx);
  return tab ? tab.width() : 'auto';
};
