// The tab "Tallas y condición": the sheet of fish rows and what follows from
// it — the length–weight relation per species with its scatter and the K
// bars, the condition table, the length structure with its histograms,
// anomalies and sexes — with the copies for a spreadsheet and undo on every
// action that takes something away.
//
// The sheet is drawn first and at once; the results follow, 700 ms after
// the last keystroke in the sheet, 500 ms after the last in the size at
// maturity. The histograms, far below, are drawn as they come near.
import { ictioStore, IND_KEYS } from './store.js';
import { speciesList, rowsBySpecies, sheetChip, sheetWarnings, setIndCell, removeIndRow, clearIndRows, maturityOf, setMaturity } from './ind.js';
import { indPaste, indPasteIsBlock, buildTable } from './ind-paste.js';
import { lwFits, condOf, condTable, lengthPanels, fitCopy, condCopy } from './lw.js';
import { isShown } from './common.js';
import { fishRows } from './page-data.js';
import { fishTbl } from './tbl.js';
import { makeGrid } from './lengths-grid.js';
import { lwScatterSvg, kBarsSvg, histSvg } from './charts.js';
import {
  keepChoice, headHtml, sheetCardHtml, fittedSpecies, fitCardHtml, condCardHtml, withLengths, lengthCardHtml, histsHtml, anomCardHtml,
  citesHtml, kCaption,
} from './lengths-html.js';

export const RESULTS_DELAY = 700;
export const HIST_DELAY = 500;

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

// What the results show, from the page as it is: the table, the fish read
// from the sheet, their species, the fits and the condition table.
function lengthsFigures(ctx) {
  const tbl = fishTbl(ctx);
  const irows = fishRows(ctx, tbl.species);
  const list = speciesList(irows);
  const by = rowsBySpecies(irows);
  const fits = lwFits(by);
  const sites = tbl.active.filter(isShown);
  return { tbl, irows, list, by, fits, sites, cond: condTable(list, by, fits, tbl.active) };
}

// The tab of one page context. What it keeps between drawings (`t`): the
// panel, what is chosen on screen and not stored (the species of the
// scatter and of the histograms, the class width), the timers, the figures
// of the last change and the sheet.
export function makeLengthsTab(ctx) {
  const t = {
    ctx, esc: ctx.esc, fmt: (v, d) => ctx.fmt(v, d),
    host: null, fitKey: null, lenKey: null, width: 'auto',
    resTimer: null, histTimer: null, computed: null, grid: null,
  };
  return {
    render: (panel) => render(t, panel),
    // For the workbook: the class width chosen on screen.
    width: () => t.width,
    // Draws the pending results at once (the tests and the figures).
    flush: () => drawResults(t),
  };
}

const ind = (t) => ictioStore(t.ctx.state).ind;
const $ = (t, sel) => t.host.querySelector(sel);
const shown = (t) => t.host && t.host.isConnected;

// The figures, once per change of the state.
function compute(t) {
  const { ctx } = t;
  const key = `${ctx.version()}\u0000${ctx.view}\u0000${ind(t).lu}`;
  if (t.computed && t.computed.key === key && t.computed.state === ctx.state) return t.computed.c;
  const c = lengthsFigures(ctx);
  t.computed = { key, state: ctx.state, c };
  return c;
}

// ---- the whole tab

function render(t, panel) {
  t.host = panel;
  window.clearTimeout(t.resTimer);
  const c = compute(t);
  panel.innerHTML =
    headHtml(ind(t), t.esc) +
    sheetCardHtml(ind(t).rows.length, c.irows, t.esc) +
    '<div class="card" id="fish-fit-card"></div><div class="card fish-lazy" id="fish-cond-card"></div>' +
    '<div class="card fish-lazy" id="fish-len-card"></div><div class="card fish-lazy" id="fish-anom-card"></div>' +
    citesHtml(t.esc);
  wireHead(t);
  // What the grid shows, as it is now.
  const model = () => ({ rows: ind(t).rows, lu: ind(t).lu, sites: t.ctx.state.sites, species: t.ctx.views.viewSpecies(), dec: t.ctx.F.decimal });
  t.grid = makeGrid($(t, '#fish-sheet'), model, gridHandlers(t), t.esc);
  t.grid.draw();
  drawResults(t);
}

const redraw = (t) => {
  if (shown(t)) render(t, t.host);
};

// Results drawn `ms` from now (the last call counts).
const resultsIn = (t, ms) => {
  window.clearTimeout(t.resTimer);
  t.resTimer = window.setTimeout(() => drawResults(t), ms);
};

// After a change of the rows: the sheet at once, the results right after.
const afterRows = (t) => {
  if (!shown(t)) return;
  t.grid.draw();
  const clear = $(t, '#fishClear');
  if (clear) clear.toggleAttribute('aria-disabled', ind(t).rows.length === 0);
  resultsIn(t, 0);
};

// Wraps a change whose result says whether it changed anything.
const checked = (fn) => () => {
  const res = fn();
  return res && res.ok === false ? { ...res, unchanged: true } : res;
};

// What the sheet of fish does with a typed cell, a pasted block and a
// removed row.
function gridHandlers(t) {
  const { ctx } = t;
  const after = (why) => (why === 'undo' ? redraw(t) : afterRows(t));
  return {
    type(r, c, text) {
      const appended = setIndCell(ctx.state, r - 1, IND_KEYS[c - 1], text, ctx.lang);
      ctx.touch();
      if (appended) t.grid.appended(r, c);
      resultsIn(t, RESULTS_DELAY);
    },
    paste(r, c, text) {
      if (!indPasteIsBlock(text)) return false;
      ctx.undoable(null, checked(() => indPaste(ctx.state, text, r, c, ctx.lang)), after);
      return true;
    },
    remove(r) {
      ctx.undoable('Se quitó la fila', () => removeIndRow(ctx.state, r - 1), after);
    },
  };
}

function wireHead(t) {
  const { ctx } = t;
  $(t, '#fishLoad').onclick = () => ctx.openLoadDialog('ind');
  $(t, '#fishLu').onchange = (ev) => {
    ind(t).lu = ev.target.value;
    ctx.touch();
    redraw(t);
  };
  $(t, '#fishLt').onchange = (ev) => {
    ind(t).lt = ev.target.value;
    ctx.touch();
    redraw(t);
  };
  $(t, '#fishClear').onclick = () => {
    if (ind(t).rows.length === 0) return;
    ctx.undoable('Se vació la planilla de individuos', () => clearIndRows(ctx.state), () => redraw(t));
  };
  $(t, '#fishBuild').onclick = () => {
    const c = compute(t);
    ctx.undoable(
      null,
      checked(() => buildTable(ctx.state, c.irows, { species: c.tbl.species, unit: ctx.unitOf().id, newId: ctx.newId })),
      () => {
        ctx.drawHome();
        redraw(t);
      },
    );
  };
}

// ---- results

// Draws every result card (the sheet stays as it is).
function drawResults(t) {
  window.clearTimeout(t.resTimer);
  t.resTimer = null;
  if (!shown(t)) return;
  const { ctx, esc, fmt } = t;
  const c = compute(t);
  $(t, '#fishChip').textContent = sheetChip(ind(t).rows.length, c.irows);
  $(t, '#fishWarn').textContent = sheetWarnings(c.irows);
  t.fitKey = keepChoice(fittedSpecies(c), t.fitKey);
  $(t, '#fish-fit-card').innerHTML = fitCardHtml(c, t.fitKey, esc, fmt);
  drawFitCharts(t, c);
  wireFit(t);
  // The cards further down are drawn when they come near the window.
  const cond = $(t, '#fish-cond-card');
  ctx.drawWhenNear(cond, () => {
    cond.innerHTML = condCardHtml(compute(t), esc, fmt);
    // A copy is made from the data as they are when it is clicked.
    const copy = cond.querySelector('#fishCondCopy');
    if (copy)
      copy.onclick = () => {
        const at = compute(t);
        ctx.copyTable(condCopy(at.cond, at.sites, ctx.F.decimal));
      };
  });
  const len = $(t, '#fish-len-card');
  ctx.drawWhenNear(len, () => drawLengthCard(t, len, compute(t)));
  const anom = $(t, '#fish-anom-card');
  ctx.drawWhenNear(anom, () => {
    anom.innerHTML = anomCardHtml(compute(t), esc, fmt);
  });
}

function drawFitCharts(t, c) {
  const { fitKey, fmt } = t;
  const sc = $(t, '#fish-scatter');
  const kb = $(t, '#fish-kbars');
  const cap = $(t, '#fishKCap');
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
    cap.textContent = kCaption(name, cond, fmt);
  } else {
    kb.innerHTML = `<p class="empty">Sin peces con longitud y peso por sitio.</p>`;
    cap.textContent = '';
  }
}

function wireFit(t) {
  const copyFit = $(t, '#fishFitCopy');
  if (copyFit)
    copyFit.onclick = () => {
      const at = compute(t);
      t.ctx.copyTable(fitCopy(at.list, at.fits, t.ctx.F.decimal));
    };
  const sp = $(t, '#fishFitSp');
  if (sp)
    sp.onchange = () => {
      t.fitKey = sp.value;
      drawFitCharts(t, compute(t));
    };
}

// The length card for the species chosen (the first with lengths when the
// one chosen has none any more); the size at maturity is not rewritten
// while it is being typed.
function drawLengthCard(t, card, c) {
  const mat = $(t, '#fishMat');
  if (mat && document.activeElement === mat) {
    drawHists(t, c);
    return;
  }
  const list = withLengths(c);
  t.lenKey = keepChoice(list, t.lenKey);
  const maturity = t.lenKey === null ? null : maturityOf(t.ctx.state, t.lenKey);
  card.innerHTML = lengthCardHtml({ list, key: t.lenKey, width: t.width, maturity, lu: ind(t).lu, decOut: t.ctx.decOut }, t.esc);
  wireLength(t);
  drawHists(t, c);
}

function drawHists(t, c = compute(t)) {
  const box = $(t, '#fish-hists');
  if (!box || t.lenKey === null) return;
  const { ctx, fmt } = t;
  const maturity = maturityOf(ctx.state, t.lenKey);
  const res = lengthPanels(c.by.get(t.lenKey) || [], c.tbl.active, { width: t.width, maturity });
  const lu = ind(t).lu;
  box.innerHTML = histsHtml(res, lu, t.esc, fmt);
  if (!res) return;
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

function wireLength(t) {
  const { ctx } = t;
  const lsp = $(t, '#fishLenSp');
  if (lsp)
    lsp.onchange = () => {
      t.lenKey = lsp.value;
      const m = maturityOf(ctx.state, t.lenKey);
      $(t, '#fishMat').value = m === null ? '' : ctx.decOut(m);
      drawHists(t);
    };
  const w = $(t, '#fishWidth');
  if (w)
    w.onchange = () => {
      t.width = w.value === 'auto' ? 'auto' : Number(w.value);
      drawHists(t);
    };
  const mat = $(t, '#fishMat');
  if (mat)
    mat.oninput = () => {
      setMaturity(ctx.state, t.lenKey, mat.value, ctx.lang);
      ctx.touch();
      window.clearTimeout(t.histTimer);
      t.histTimer = window.setTimeout(() => {
        if (shown(t)) drawHists(t);
      }, HIST_DELAY);
    };
}

// The class width chosen on screen for the length classes ('auto' until the
// tab was drawn), which the workbook follows.
export const classWidthOf = (ctx) => {
  const tab = TABS.get(ctx);
  return tab ? tab.width() : 'auto';
};
