// The tab "IBI": the traits of each species, the metrics that enter with
// their scoring limits, the site results with their scores and classes, the
// classes with their editable cuts. Every change saves at once; typed limits
// and cuts redraw 700 ms after the last keystroke with the caret where it
// was; what takes something away can be undone.
import { ictioStore } from './store.js';
import {
  setTrait, clearTraits, MSG_TRAITS_CLEARED, rasgosPaste, ibiCompute, setMetricOn, setLimit, setCut, clearLimits,
  MSG_LIMITS_CLEARED, ibiPropose, applyProposal, ibiCopy, cutText,
} from './ibi.js';
import { speciesKey } from './common.js';
import { fishRows } from './page-data.js';
import { fishTbl } from './tbl.js';
import { bioBarsSvg } from '../charts/bars.js';
import {
  namedSpecies, traitsWindow, traitsStale, traitsBody, traitsHtml, settingsHtml, resultsHtml, classesHtml, ibiPageHtml,
} from './ibi-html.js';

export const EDIT_DELAY = 700;

const TABS = new WeakMap();

export function renderIbiTab(ctx, host) {
  let tab = TABS.get(ctx);
  if (!tab) TABS.set(ctx, (tab = makeIbiTab(ctx)));
  tab.render(host);
  return tab;
}

// The tab of one page context. What it keeps between drawings (`t`): the
// panel, the timer of a typed limit or cut, the rows of the traits table
// in the document and their height (measured once).
export function makeIbiTab(ctx) {
  const t = {
    ctx, esc: ctx.esc, fmt: (v, d) => ctx.fmt(v, d),
    host: null, timer: null, traitsWin: { from: 0, to: -1 }, traitH: 33, traitMeasured: false,
  };
  return { render: (panel) => render(t, panel), flush: () => t.timer !== null && redrawKeepingFocus(t) };
}

const $ = (t, sel) => t.host.querySelector(sel);
const shown = (t) => t.host && t.host.isConnected;

// What the tab shows, from the page as it is.
function compute(ctx) {
  const tbl = fishTbl(ctx);
  const comp = ibiCompute(tbl, fishRows(ctx, tbl.species), ctx.F.decimal);
  return { tbl, comp, ic: ictioStore(ctx.state) };
}

// The rows of the traits table wanted for the scroll box as it is now.
function traitsWanted(t, n) {
  const wrap = t.host && t.host.querySelector('#ibi-traits-wrap');
  return traitsWindow(wrap ? wrap.scrollTop : 0, wrap ? wrap.clientHeight : 0, n, t.traitH);
}

// Draws the rows that came into view after a scroll.
function slideTraits(t, c) {
  const table = t.host && t.host.querySelector('#ibi-traits');
  if (!table) return;
  const list = namedSpecies(c.tbl.species);
  const want = traitsWanted(t, list.length);
  if (!traitsStale(t.traitsWin, want, list.length)) return;
  t.traitsWin = want;
  table.tBodies[0].innerHTML = traitsBody(list, c.ic.rasgos, t.traitsWin, t.traitH, t.esc);
}

function drawBars(t, c) {
  const box = $(t, '#ibi-bars');
  if (!box) return;
  const { comp } = c;
  const withPct = comp.rows.some((r) => r.pct !== null);
  if (comp.active.length === 0 || !withPct) {
    box.innerHTML = '';
    return;
  }
  const cortes = c.ic.ibi.cortes;
  const lines = cortes.map((v) => ({ value: v, label: `${cutText(v, t.ctx.F.decimal)} %` }));
  const sites = comp.rows.map((r) => r.site);
  const values = comp.rows.map((r) => r.pct);
  box.innerHTML = bioBarsSvg(Math.max(320, box.clientWidth || 640), sites, values, comp.classes, 'IBI (% del máximo)', lines, 0, 100, t.fmt);
}

// ---- the tab

function render(t, panel) {
  const { ctx, esc, fmt } = t;
  t.host = panel;
  window.clearTimeout(t.timer);
  t.timer = null;
  const c = compute(ctx);
  const old = panel.querySelector('#ibi-traits-wrap');
  const traitsTop = old ? old.scrollTop : 0;
  const list = namedSpecies(c.tbl.species);
  if (list.length > 0) t.traitsWin = traitsWanted(t, list.length);
  panel.innerHTML = ibiPageHtml({
    traits: traitsHtml(list, c.ic.rasgos, t.traitsWin, t.traitH, esc),
    settings: settingsHtml(c.comp, c.ic.ibi.metrics, { esc, fmt, decOut: ctx.decOut }),
    classes: classesHtml(c.comp.classes, c.ic.ibi.cortes, esc, ctx.decOut),
    scoring: c.comp.active.length > 0,
  }, esc);
  if (traitsTop) $(t, '#ibi-traits-wrap').scrollTop = traitsTop;
  wire(t, c);
  // The results stand below the traits and settings: drawn when they
  // come near the window.
  const res = $(t, '#ibi-res-body');
  ctx.drawWhenNear(res, () => {
    res.innerHTML = resultsHtml(c.comp, esc, fmt);
    drawBars(t, c);
  });
  const wrap = $(t, '#ibi-traits-wrap');
  if (wrap) followTraits(t, wrap, c);
}

// The traits table follows its scroll box, and its rows' height is
// measured once after the frame that lays one out.
function followTraits(t, wrap, c) {
  let pending = false;
  wrap.addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      slideTraits(t, c);
    });
  });
  if (t.traitMeasured) return;
  requestAnimationFrame(() => {
    const row = t.host.querySelector('#ibi-traits tbody tr[data-i]');
    if (t.traitMeasured || !row || row.offsetHeight === 0) return;
    t.traitMeasured = true;
    if (row.offsetHeight !== t.traitH) {
      t.traitH = row.offsetHeight;
      t.traitsWin = { from: 0, to: -1 };
      slideTraits(t, c);
    }
  });
}

const redraw = (t) => {
  if (shown(t)) render(t, t.host);
};

// Redraws and puts the caret back at the end of the field that had it.
function redrawKeepingFocus(t) {
  t.timer = null;
  if (!shown(t)) return;
  const { host } = t;
  const active = document.activeElement;
  const id = active && host.contains(active) ? active.id : '';
  render(t, host);
  if (!id) return;
  const el = host.querySelector('#' + id);
  if (!el) return;
  el.focus();
  if (typeof el.setSelectionRange === 'function') {
    const n = el.value.length;
    el.setSelectionRange(n, n);
  }
}
const later = (t) => {
  window.clearTimeout(t.timer);
  t.timer = window.setTimeout(() => redrawKeepingFocus(t), EDIT_DELAY);
};

function pasteTraits(t, text) {
  const { ctx } = t;
  const keys = new Set(fishTbl(ctx).species.map((sp) => speciesKey(sp.name)).filter((k) => k !== ''));
  ctx.undoable(
    null,
    () => {
      const res = rasgosPaste(ctx.state, text, keys);
      return res.error ? { message: res.error, unchanged: true } : res;
    },
    () => redraw(t),
  );
}

// The buttons of the cards.
function wireButtons(t) {
  const { ctx } = t;
  const again = () => redraw(t);
  $(t, '#ibiTraitsLoad').onclick = () => ctx.openLoadDialog('rasgos');
  $(t, '#ibiTraitsClear').onclick = () => ctx.undoable(MSG_TRAITS_CLEARED, () => clearTraits(ctx.state), again);
  $(t, '#ibiClearLimits').onclick = () => ctx.undoable(MSG_LIMITS_CLEARED, () => clearLimits(ctx.state), again);
  $(t, '#ibiPropose').onclick = () =>
    ctx.undoable(
      null,
      () => {
        const proposal = ibiPropose(compute(ctx).comp);
        const message = applyProposal(ctx.state, proposal);
        return proposal.size > 0 ? { message } : { message, unchanged: true };
      },
      again,
    );
  $(t, '#ibiCopy').onclick = () => ctx.copyTable(ibiCopy(compute(ctx).comp, ctx.F.decimal));
}

// A field's own class, or false for an event from anything else.
const isField = (ev, cls) => !!ev.target.classList && ev.target.classList.contains(cls);

function wire(t, c) {
  const { ctx } = t;
  wireButtons(t);
  const species = namedSpecies(c.tbl.species);
  const card = $(t, '#ibi-traits-card');
  card.addEventListener('change', (ev) => {
    if (!isField(ev, 'ibi-trait')) return;
    const sel = ev.target;
    const sp = species[Number(sel.dataset.i)];
    setTrait(ctx.state, speciesKey(sp.name), sel.dataset.t, sel.value);
    ctx.touch();
    redraw(t);
  });
  card.addEventListener('paste', (ev) => {
    const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
    if (!/[\t\n]/.test(text.replace(/\r?\n$/, ''))) return;
    ev.preventDefault();
    pasteTraits(t, text);
  });

  const set = $(t, '#ibi-set-card');
  set.addEventListener('change', (ev) => {
    if (!isField(ev, 'ibi-on')) return;
    setMetricOn(ctx.state, ev.target.dataset.m, ev.target.checked);
    ctx.touch();
    redraw(t);
  });
  set.addEventListener('input', (ev) => {
    if (!isField(ev, 'ibi-lim')) return;
    const input = ev.target;
    setLimit(ctx.state, input.dataset.m, input.dataset.w, input.value, ctx.lang);
    ctx.touch();
    later(t);
  });
  $(t, '#ibi-classes-card').addEventListener('input', (ev) => {
    if (!isField(ev, 'ibi-cut')) return;
    const input = ev.target;
    if (setCut(ctx.state, Number(input.dataset.i), input.value, ctx.lang)) ctx.touch();
    later(t);
  });
}
