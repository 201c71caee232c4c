// Tab 5 of the macroinvertebrate workbench, "Índices bióticos": the guide,
// the score tables with their loading, switching and removing, the ABI's
// reference value, the results per site with their classes, the notes, three
// class-coloured charts, the class tables and the copy for a spreadsheet.
// The indices themselves are computed once per change, in the site rows.
import { BIO_IDX } from './bio-tables.js';
import {
  complementOn, abiRef, setAbiRef, bioPrepare, bioAddToRow, BIO_VARS, removeRefTable, setComplement,
} from './bio.js';
import { bioCopyText, BIO_EMPTY, refLoadTarget } from './bio-text.js';
import { bioBarsSvg } from '../charts/bars.js';
import { readNumber, decimalOf } from '../frame/numeric.js';
import { bioSheetSteps, bioBookInput, bioParams } from './bio-book.js';
import { guideHtml, tablesHtml, refHtml, resultsHtml, notesHtml, chartDefs, chartsHtml, classTablesHtml } from './bio-html.js';
import { makeMacro, macroPrepare } from './macro-part.js';
import { macroBookPart } from './macro-book.js';

// Above this many sites the charts wait until they come near the window.
const LAZY_ROWS = 40;
// The reference field redraws the tab this long after the last key.
const REF_DELAY = 500;

const IDS = ['bmwp', 'bmwpc', 'abi'];

export const BIO_LEAD =
  "BMWP', ASPT' y ABI por sitio, calculados con las familias de la tabla de la pestaña 1. Estos índices usan presencia: cuántos individuos haya de cada familia no cambia el puntaje.";
export { BIO_EMPTY };

// The three class-coloured charts into `host`; with many sites each is
// drawn when it comes near the window.
function drawBioCharts(host, c, ctx) {
  const num = (v, d) => ctx.fmt(v, d);
  if (c.sites.length === 0) return;
  const lazy = c.sites.length > LAZY_ROWS;
  for (const ch of chartDefs(c, ctx.decOut)) {
    const el = host.querySelector(`#bio-chart-${ch.id}`);
    const draw = () => {
      el.innerHTML = bioBarsSvg(Math.max(320, el.clientWidth || 640), c.sites, ch.values, ch.classes, ch.label, ch.lines, ch.d, null, num);
    };
    if (lazy) ctx.drawWhenNear(el, draw);
    else draw();
  }
}
export function makeBio(ctx, macro = null) {
  const { esc } = ctx;
  let host = null;
  // Which tables show their entries, and which has its paste box open.
  const shown = new Set();
  let refTimer = null;

  const bio = () => ctx.state.bio;
  const dec = () => decimalOf(ctx.lang);
  const num = (v, d) => ctx.fmt(v, d);
  // What the markup is written with: escaping, numbers, the decimal mark.
  const pen = { esc, num, get dec() { return dec(); }, decOut: (v) => ctx.decOut(v) };

  // The results of every site of the analysis: { sites, rows (bioticRow), alt, R }.
  function compute() {
    const t = ctx.rows();
    const rows = t.rows.filter((r) => r.bio);
    return { sites: rows.map((r) => r.s), rows: rows.map((r) => r.bio), alt: rows.map((r) => r.C), R: abiRef(bio()) };
  }

  // The notes stand below the results: with many sites they are written
  // when they come near the window, after what is on screen.
  function drawNotes(c) {
    const el = host.querySelector('#bio-notes');
    if (!el) return;
    const draw = () => {
      el.innerHTML = notesHtml(pen, c);
    };
    if (c.sites.length > LAZY_ROWS) ctx.drawWhenNear(el, draw);
    else draw();
  }

  const drawCharts = (c) => drawBioCharts(host, c, ctx);


  // ---- drawing

  function render(panel) {
    host = panel;
    window.clearTimeout(refTimer);
    refTimer = null;
    const c = compute();
    const open = panel.querySelector('#bio-class-tables')?.open === true;
    panel.innerHTML =
      `<div class="card"><div class="card-head"><h2>Índices bióticos de calidad del agua</h2></div><p class="intro">${esc(BIO_LEAD)}</p></div>` +
      guideHtml(pen) +
      tablesHtml(pen, bio(), shown) +
      `<div class="card" id="bio-ref">${refHtml(pen, c.R)}</div>` +
      resultsHtml(pen, c) +
      chartsHtml(pen, c) +
      classTablesHtml(pen, c.R) +
      '<div id="macro-more"></div>';
    if (open) panel.querySelector('#bio-class-tables').open = true;
    // The metrics beyond BMWP' and the user's own tables, below.
    if (macro) macro.render(panel.querySelector('#macro-more'), BIO_EMPTY, redraw);
    drawNotes(c);
    drawCharts(c);
    wire(c);
  }

  const redraw = () => {
    if (host && ctx.currentTab() === 'tab-bio') render(host);
  };

  // ---- changes

  const target = (id) => loadTarget(ctx, id, redraw);

  // The load dialog, with the score table as its target.
  const openLoad = (id) => ctx.openLoadDialog(`ref:${id}`);

  function wire(c) {
    host.querySelector('#bio-copy').onclick = () => {
      if (c.sites.length === 0) {
        ctx.toast('No hay sitios para copiar');
        return;
      }
      ctx.copyTable(bioCopyText({ sites: c.sites, rows: c.rows, alt: c.alt, R: c.R, dec: dec() }));
    };
    for (const b of host.querySelectorAll('#bio-tables [data-act]')) {
      const id = b.dataset.id;
      b.onclick = () => {
        switch (b.dataset.act) {
          case 'load':
            openLoad(id);
            break;
          case 'switch': {
            const on = !complementOn(bio());
            ctx.undoable(
              on ? 'Complemento boliviano activado' : "Complemento boliviano desactivado: el BMWP' usa sólo la tabla del NOA",
              () => setComplement(ctx.state, on),
              redraw,
            );
            break;
          }
          case 'view':
            if (shown.has(id)) shown.delete(id);
            else shown.add(id);
            render(host);
            break;
          case 'remove':
            ctx.undoable(`Se quitó la tabla de ${BIO_IDX[id].short}`, () => removeRefTable(ctx.state, id), redraw);
            break;
          default:
        }
      };
    }
    wireRef();
  }

  function wireRef() {
    const input = host.querySelector('#bio-abiref');
    input.addEventListener('input', () => {
      const t = input.value.trim();
      setAbiRef(ctx.state, t === '' ? null : readNumber(t, dec()));
      ctx.touch();
      window.clearTimeout(refTimer);
      refTimer = window.setTimeout(() => {
        refTimer = null;
        const typed = input.value;
        const focused = document.activeElement === input;
        render(host);
        if (!focused) return;
        const again = host.querySelector('#bio-abiref');
        again.value = typed;
        again.focus();
        again.setSelectionRange(typed.length, typed.length);
      }, REF_DELAY);
    });
    // Without the focus the field shows the value in force.
    input.addEventListener('blur', () => {
      input.value = ctx.decOut(abiRef(bio()));
    });
  }

  return { render, compute, openLoad, target };
}

// The load target of a score table ("ref:{id}"): what the load dialog shows
// (title, text, button, the sheet it prefers) and load(text, { fileName }),
// which stores the table with an undo in its toast, or gives the message
// that refuses it (fileName null: a pasted text). done() redraws what shows
// the tables.
export function loadTarget(ctx, id, done = () => {}) {
  const t = refLoadTarget(id);
  return {
    ...t,
    id: t.key,
    // The dialog takes the hint as words (the sheet's regular expression is
    // a plain alternation of them).
    sheetHint: t.sheet.source.split('|'),
    load(text, { fileName = null } = {}) {
      const message = t.check(text);
      if (message) return message;
      const res = ctx.undoable((r) => r.toast, () => t.apply(ctx.state, text, fileName), done);
      return res && res.refused ? res.refused : undefined;
    },
  };
}

// The registration: the tab, the indices in every site row, the variables
// offered to correlation, PCA and the workbook, the three load targets and
// the workbook's sheet 6.
export function bioFeature(ctx) {
  // What every site of one change shares: each family matched once.
  let prep = null;
  const prepared = () => {
    const key = `${ctx.version()}\u0000${ctx.view}`;
    if (!prep || prep.key !== key) prep = { key, value: bioPrepare(ctx.views.viewSpecies(), ctx.state.bio) };
    return prep.value;
  };
  // The same for the metrics beyond BMWP'.
  let mprep = null;
  const macroPrepared = () => {
    const key = `${ctx.version()}\u0000${ctx.view}`;
    if (!mprep || mprep.key !== key) mprep = { key, value: macroPrepare(ctx.views.viewSpecies(), ctx.state.bio) };
    return mprep.value;
  };
  const macro = makeMacro(ctx, macroPrepared);
  const tab = makeBio(ctx, macro);
  return {
    name: 'bio',
    api: tab,
    extraKeys: ['bio'],
    tabs: [{ id: 'tab-bio', frag: 'bio', n: 5, title: 'Índices bióticos', when: (c) => c.G.biotic === true, render: (panel) => tab.render(panel) }],
    rowAdditions: [
      (row, site) => bioAddToRow(row, site, { prep: prepared(), cellVal: ctx.views.cellVal }),
      (row, site, c, vec) => macro.rowAdd(row, vec || ctx.views.vec(site, ctx.views.viewSpecies())),
    ],
    idxVars: [...BIO_VARS, () => macro.vars()],
    loadTargets: [...IDS.map((id) => tab.target(id)), ...macro.targets],
    sheets: [{
      n: 6,
      * build(book) {
        const input = bioBookInput(ctx);
        const sh = yield* bioSheetSteps(book, input);
        macroBookPart(book, sh, { ...input, prep: macroPrepared() });
        return sh;
      },
    }],
    bookParams: [(c) => bioParams(c.state.bio, { locale: c.F.locale })],
  };
}
