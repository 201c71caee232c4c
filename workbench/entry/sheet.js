// The data tab: the taxa-by-site sheet, edited like a small spreadsheet.
// Recognition, replacement, cells and totals are pure functions in
// table.js, the sheet's HTML in sheet-view.js, keys and the drawn part's
// arithmetic in sheet-nav.js. Bound to the document: the drawn part and
// the totals in sheet-draw.js, typing in sheet-edit.js, changes with undo
// in sheet-paste.js, the events in sheet-wire.js; this module draws the
// tab and registers the feature.
import * as T from './table.js';
import * as V from './sheet-view.js';
import * as S from './sheet-draw.js';
import { closeEdit } from './sheet-edit.js';
import { gridPasteText, replaceTable, loadTable, transpose } from './sheet-paste.js';
import { wire } from './sheet-wire.js';
import { SLOTS } from '../frame/registry.js';
import { mainLoadText } from './load.js';
import { dataSheetSteps } from './book-sheet.js';
import { readFactors } from './factors.js';

const HINT = 'Clic en A1 y Ctrl+V pega la tabla entera · Enter o flechas para moverte · escribe en «+ sitio» o «+ taxón» para agregar';

// The sheet's members, as sheet-draw.js describes them.
function newSheet(app) {
  const { G, D, esc, registry } = app;
  return {
    app, G, D, esc, registry, panel: null, grid: { sites: [], rows: [] }, attrs: [],
    win: { rows: { from: 1, to: 0 }, cols: { from: 1, to: 0 } }, rowH: 29, colW: 84, measured: false, lastTotals: null,
    // Cells where something was typed or pasted that counts as 0 (a negative
    // number, a text): shown as written, marked, until the row goes. Not
    // stored: the data file keeps positive counts only.
    zeroed: new WeakMap(),
    editing: null, widening: false, closerSet: false,
  };
}

// Redraws the whole tab from the state.
function redraw(sh) {
  const { app, G, D, esc, panel } = sh;
  if (!panel) return;
  T.normalizeSimpleInPlace(app.state, D);
  // A missing or unknown gear is shown as the first one; stored with the
  // next save.
  const gear = T.gearOf(app.state, D);
  if (gear !== null) app.state.unidad = gear;
  for (const fn of S.hooks(sh, 'beforeDraw')) fn(app);
  sh.grid = { sites: T.sheetSites(app.state, D, app.view), rows: T.sheetRows(app.state, D, app.view) };
  sh.attrs = T.attrsOf(G, D, app.view);
  const oldWrap = S.wrapEl(sh);
  const scroll = oldWrap ? [oldWrap.scrollTop, oldWrap.scrollLeft] : [0, 0];
  sh.win = S.wanted(sh, oldWrap, S.FIRST_ROW_BUFFER, S.FIRST_COL_BUFFER);
  const head = V.sheetHeadHtml({ G, D, pl: T.viewPlural(G, D, app.view), unitId: app.unitOf().id, gear: T.gearOf(app.state, D), esc });
  panel.innerHTML =
    `<div class="card sheet-card">${head}<div class="table-wrap sheet-wrap">${V.tableHtml(S.model(sh))}</div>` +
    `<p class="summary" id="sheetSummary"></p><p class="hint">${esc(HINT)}</p></div><div class="sheet-after"></div>`;
  const wrap = S.wrapEl(sh);
  // Setting a scroll position lays the table out at once: only when there
  // is one to keep.
  if (scroll[0] || scroll[1]) [wrap.scrollTop, wrap.scrollLeft] = scroll;
  // Typing in the cells makes steps of the sheet's own (closeEdit).
  S.tableEl(sh).setAttribute('data-own-undo', '');
  wire(sh);
  // The other features' cards under the sheet, drawn with it.
  app.drawSlot(panel.querySelector('.sheet-after'), SLOTS.sheetAfter, { now: true });
  S.updateTotals(sh);
  // A row's height and a column's width are measured once, on the first
  // drawing with rows and sites (which lays the table out at once); the
  // window drawn already covers the visible part.
  if (!sh.measured && sh.grid.rows.length && sh.grid.sites.length >= 2 && wrap.offsetParent !== null) {
    sh.measured = true;
    if (S.measure(sh)) S.slide(sh, true, true);
  }
  S.widenLater(sh);
  for (const fn of S.hooks(sh, 'afterDraw')) fn(app, panel);
}

// The data tab: the taxa-by-site sheet, edited like a small spreadsheet.
export function makeSheet(app) {
  const sh = newSheet(app);
  sh.redraw = () => redraw(sh);
  return {
    render(appArg, host) {
      sh.panel = host;
      if (!sh.closerSet) {
        app.onCloseEdit((target) => closeEdit(sh, target));
        sh.closerSet = true;
      }
      sh.redraw();
    },
    redraw: sh.redraw,
    updateTotals: () => S.updateTotals(sh),
    gridPasteText: (text, r, c) => gridPasteText(sh, text, r, c),
    replaceTable: (text) => replaceTable(sh, text),
    loadTable: (text) => loadTable(sh, text),
    transpose: () => transpose(sh),
  };
}

export function sheetFeature(ctx) {
  const sheet = makeSheet(ctx);
  const { G, D } = ctx;
  const book = (b) =>
    dataSheetSteps(b, { state: ctx.state, G, D, view: ctx.view, unit: ctx.unitOf(), famAuto: D.FAMAUTO, lang: ctx.lang });
  // The taxa table as the load dialog's target.
  const main = {
    id: 'main',
    title: 'Cargar tabla de Excel',
    text: () => mainLoadText({
      plural: D.MULTI ? T.viewPlural(G, D, ctx.view) : '',
      labels: T.attrsOf(G, D, ctx.view).map((a) => a.label),
    }),
    button: 'Cargar tabla',
    load: (text) => sheet.loadTable(text),
  };
  return {
    name: 'sheet',
    api: sheet,
    tabs: [{ id: 'tab-datos', frag: 'datos', n: 1, title: 'Tabla de datos', home: true, render: (host) => sheet.render(ctx, host) }],
    // What earlier editions kept beside the table on every workbench,
    // whichever features the page holds now (the taxon lookups, the score
    // tables, the reference lists, two members no feature reads any more):
    // a new table keeps it, as those editions did. Each feature also names
    // the members it keeps itself.
    extraKeys: ['bio', 'ibd', 'fito', 'tax', 'taxref', 'ref', 'omniFijo', 'ambi'],
    // The site factors typed or pasted as rows of levels, for the other features.
    siteFactors: [(c) => readFactors(c.state)],
    loadTargets: [main],
    sheets: [{ n: 1, build: book }],
  };
}
