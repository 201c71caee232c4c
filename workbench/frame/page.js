// The workbench frame in the page: the context through which features reach
// the frame, and the start-up that puts the pieces together (the saver,
// toast, tooltip, notices, undo, tabs, language buttons and the start each
// sit in a module of their own).
import { derive, unitOf } from './config.js';
import { example, makeIdGen, readStoredState, noticeText, loadedStatus } from './state.js';
import { makeViews, esc } from './views.js';
import { makeFormat } from './format.js';
import { SAVE_HELD } from './save.js';
import { unreadKey } from './kept.js';
import { makeRegistry } from './registry.js';
import { makeSiteRows } from './rows.js';
import { baseVars } from './sitevars.js';
import { makeNear } from './near.js';
import { makeHistory } from './history.js';
import { makeJobs } from './jobs.js';
import { getItem, setItem } from './browser-store.js';
import { makeToast } from './toast.js';
import { makeTip } from './tip.js';
import { makeCopy, csvOfCopy } from './copy.js';
import { makeFiles } from './files.js';
import { installCsvButtons } from './csv-buttons.js';
import { installChartMenu } from './chart-menu.js';
import { makeNotice } from './notice.js';
import { makeChanges } from './changes.js';
import { makeTabBar, startTab, pageTabs } from './tabbar.js';
import { makePageSaver, saveStatus } from './page-saver.js';
import { setupLangButtons } from './lang-buttons.js';
import { keepTextWhole, readStored, keepAside, convertEarlier, noticeButton, offerKept, UNREAD_NOTICE, UNREAD_STATUS } from './start.js';

export { startTab, pageTabs, tabsHtml, nextTab, NOT_YET } from './tabbar.js';
export { refusedText, SAVE_BROKEN_TEXT, SAVE_REFUSED } from './page-saver.js';
export { UNREAD_NOTICE, UNREAD_STATUS } from './start.js';
import { withProgressLine } from './progress-line.js';

// What the export button says while this version writes no workbook.
export const NO_EXPORT = 'La exportación a Excel todavía no está disponible en esta versión.';

export const $ = (sel, root = document) => root.querySelector(sel);

// Builds the frame for one group page. `G` is the group's configuration,
// `features` the registrations of the features this page holds. opts:
// { lang, tr, trCells, trTree, i18n } (the translation engine's functions,
// identity without them; i18n { miss, stats }, what it found untranslated
// and its counts, published as app.i18n), loadDialog (ctx → { open(id) }: the
// load dialog, for ctx.openLoadDialog).
//
// Features receive the context (`ctx`, frozen: a feature keeps what it owns
// in its own closure); the page publishes `app`, the context plus the
// frame's own handles and each feature's `api` by name, as window.aquor.
export function createApp(G, features = [], opts = {}) {
  const D = derive(G, opts);
  const registry = makeRegistry();
  const lang = opts.lang || window.AQUOR_LANG || 'es';
  const F = makeFormat(lang);
  const frame = { G, D, state: example(G), view: D.initialView };
  const views = makeViews(frame);
  const newId = makeIdGen();
  // What start-up found (bootPage): the program's identity (null outside
  // it), { reason } when the data file could not be read, the text read.
  const start = { appInfo: null, unread: null, stored: null };
  // Counts the changes of the state: what a tab computed for one count
  // stands until the next change.
  let version = 0;
  const bump = () => { version++; };

  const showNotice = makeNotice();
  const saver = makePageSaver({ state: () => frame.state, key: G.key, server: () => !!start.appInfo, showNotice, locale: F.locale, lang });
  const touch = () => {
    version++;
    saver.save();
  };
  const { toast, toastActions, hideToast } = makeToast();
  const { showTip, hideTip } = makeTip();
  const trCells = opts.trCells || ((t) => t);
  const { copyText, copyTable, captureCopy } = makeCopy({ trCells, toast });
  const { saveFile } = makeFiles({ server: () => !!start.appInfo, toast, toastActions });
  const keepAsideHere = (raw) => keepAside(raw, { appInfo: start.appInfo, key: G.key });
  // The tabs the features registered, known once they are; the context
  // hands them on.
  const tabs = makeTabBar({
    hideTip,
    remember: (id) => setItem('session', G.key + '-tab', id),
    resized: () => { for (const fn of registry.resize) fn(ctx); },
  });
  const stateText = () => JSON.stringify(frame.state);
  const changes = makeChanges({
    history: makeHistory(), toast, toastActions, touch, version: () => version, bump, stateText,
    restoreText: (text) => { frame.state = JSON.parse(text); },
    redrawShown: () => tabs.redrawShown(),
  });
  const { record, recordSnapshot, undoable, onCloseEdit } = changes;

  // ---- the features' context

  const unit = () => unitOf(G, frame.state);
  const idxVars = () => registry.idxVars.flatMap((v) => (typeof v === 'function' ? v(ctx) : v));
  const near = makeNear();
  // The job service (jobs.js): opts.jobs { script, modules } from the page.
  const jobs = makeJobs(opts.jobs || {});
  const ctx = {
    G, D, F, lang, views, newId, registry, esc,
    // Pure modules run off the page's thread: jobs.run(name, input, { progress, signal,
    // transfer, progressLine: { host, text } }) (progress-line.js).
    jobs: { run: withProgressLine(jobs.run), here: jobs.here, size: jobs.size, workers: jobs.workers },
    fmt: F.fmt, dec: F.dec, decOut: F.decOut, copyNum: F.copyNum,
    // The locale of the numbers shown (Intl), and the translation engine:
    // tr(text), trCells(tab-separated text), trTree(element) in place.
    locale: F.locale,
    tr: opts.tr || ((t) => t), trCells, trTree: opts.trTree || (() => {}),
    get state() { return frame.state; },
    set state(s) {
      frame.state = s;
      version++;
    },
    get view() { return frame.view; },
    get appInfo() { return start.appInfo; },
    // The text the state was read from at start-up (the data file, or the
    // browser's copy outside the program); null when there was none or the
    // file could not be read.
    storedText: () => start.stored,
    version: () => version,
    // The state members the features keep beside the table (extraKeys).
    extraKeys: () => [...new Set(registry.extraKeys)],
    unitOf: unit,
    touch, save: saver.save, flushSave: saver.flushSave,
    toast, toastActions, hideToast, showTip, hideTip, copyText, copyTable, showNotice,
    // A copy button's action with the clipboard set aside (captureCopy(fn) →
    // the text it copied), that text as CSV in the language's convention
    // (csvText), and a file saved in the group's folder or downloaded
    // (saveFile(bytes, stem, 'svg' | 'png' | 'csv') → the name it got).
    captureCopy, csvText: (text) => csvOfCopy(text, lang), saveFile, keepAside: keepAsideHere, undoable,
    // The history: a feature's own step (record), the state as text for a
    // step that puts it back whole (stateText, recordSnapshot), what closes
    // a feature's edit in progress (onCloseEdit: fn(target), target being
    // what takes the focus, or null when the history moves), and undo and
    // redo themselves.
    record, recordSnapshot, stateText, onCloseEdit, undo: () => changes.undoLast(), redo: () => changes.redoLast(),
    // The site rows of the analyses, computed once per change (rows.js).
    rows: null,
    // The per-site variables: the catalogue's, and the index variables the
    // features offer.
    siteVars: () => baseVars(unit(), D.SF),
    idxVars,
    // Draws the cards registered for `slot` into holder, each in a box of
    // its own when it comes near the window ({ now: true }: at once).
    drawSlot: (holder, slot, how) => drawSlot(holder, slot, how),
    // Runs draw() when el comes near the window (at once without an observer).
    drawWhenNear: (el, draw) => near.drawWhenNear(el, draw),
    selectTab: (id) => tabs.selectTab(id),
    drawTab: (id) => tabs.drawTab(id),
    // Redraws the home tab (the data sheet), whichever feature owns it.
    drawHome: () => tabs.redrawHome(),
    currentTab: () => tabs.current(),
    // Opens the load dialog for the target registered as `id` (loadTargets);
    // false when there is none or the page has no dialog.
    openLoadDialog: (id) => openLoadDialog(id),
  };
  ctx.rows = makeSiteRows({
    views, siteField: D.SF, version: () => version, view: () => frame.view, additions: () => registry.rowAdditions, ctx,
  });
  Object.freeze(ctx);
  for (const f of features) registry.register(f, ctx);
  tabs.use(pageTabs(registry.tabs, ctx));

  // The load dialog, made on its first use by opts.loadDialog(ctx) → { open(id) }.
  let loadDialog = null;
  function openLoadDialog(id) {
    if (!opts.loadDialog) return false;
    loadDialog ??= opts.loadDialog(ctx);
    return loadDialog.open(id);
  }

  // Each card of `slot` in a box of its own, drawn when it comes near the
  // window (or at once, with now).
  function drawSlot(holder, slot, { now = false } = {}) {
    const cards = registry.cardsFor(slot);
    holder.replaceChildren();
    for (const card of cards) {
      const box = document.createElement('div');
      box.className = 'card-slot';
      holder.appendChild(box);
      if (now) card.render(box);
      else near.drawWhenNear(box, () => card.render(box));
    }
  }

  // What the page publishes (window.aquor): the context, the frame's own
  // handles, and what each feature publishes under its name.
  const app = Object.create(ctx);
  const boot = () => bootPage({ G, lang, frame, registry, ctx, app, saver, start, newId, bump, touch, showNotice, toast, tabs, changes });
  Object.assign(app, registry.apis, { boot, tabs: tabs.tabs(), i18n: opts.i18n || { miss: new Set(), stats: null }, ready: false, readyAt: null });
  return app;
}

// The notice about what start-up read: the file unread (nothing goes to it
// until it has been read), or what of it could not be read. Gives whether
// one is shown.
async function startNotice({ G, read, raw, unread, saver, showNotice, keep }) {
  if (unread) {
    saver.hold(unreadKey(G.key), SAVE_HELD);
    showNotice(UNREAD_NOTICE.replace('{0}', unread.reason), true);
    return true;
  }
  if (read.notice) {
    showNotice(noticeText(read.notice, read.notice.keep ? await keep(raw) : null), true);
    return true;
  }
  return false;
}

// The page's own listeners once it is drawn: the last save when it goes,
// undo keys and typing, and the way back home.
function listen({ saver, changes }) {
  window.addEventListener('pagehide', () => saver.flushSave(true));
  document.addEventListener('keydown', changes.onUndoKey);
  document.addEventListener('input', changes.onTyping, true);
  document.addEventListener('focusin', changes.onFocusIn);
  $('#back').addEventListener('click', (ev) => {
    ev.preventDefault();
    window.setTimeout(() => { window.location.href = '/'; }, 700);
  });
}

// The start of a page: what is stored, the notices, the language buttons,
// the features' boot steps, the tab bar, then what the browser kept.
async function bootPage(p) {
  const { G, frame, registry, ctx, saver, start, showNotice, toast, tabs, changes, newId } = p;
  keepTextWhole(document);
  const { appInfo, raw, unread } = await readStored(G, saver);
  Object.assign(start, { appInfo, unread, stored: unread || typeof raw !== 'string' ? null : raw });
  const read = readStoredState(raw, G, newId);
  frame.state = read.state;
  p.bump();
  const keep = (text) => keepAside(text, { appInfo, key: G.key });
  let noticeShown = await startNotice({ G, read, raw, unread, saver, showNotice, keep });
  if (appInfo) saveStatus(unread ? UNREAD_STATUS : loadedStatus(frame.state), !!unread);

  setupLangButtons({
    lang: p.lang,
    // Whether the language chosen goes into the data too (stateLang).
    inData: !registry.stateLang.includes(false),
    setLang: (code) => {
      frame.state.lang = code;
      saver.markPending();
    },
    saver,
    server: () => !!appInfo,
    remember: (code) => setItem('local', 'aquor-lang', code),
  });

  const apply = (state) => {
    frame.state = state;
    p.touch();
  };
  if (!unread && (await convertEarlier({ state: frame.state, G, raw, keep, showNotice, saveStatus, apply }))) noticeShown = true;
  noticeButton(noticeShown, unread);

  // Until a feature gives the export button its action.
  $('#exportBtn').onclick = () => toast(NO_EXPORT);
  for (const fn of registry.boot) await fn(ctx);
  // Every result table's CSV beside its copy button, every chart's menu.
  installCsvButtons(ctx);
  installChartMenu({ items: () => registry.chartMenu, hideTip: ctx.hideTip });

  $('#meta').textContent = '';
  tabs.show(startTab(location.hash, getItem('session', G.key + '-tab'), tabs.tabs()));
  listen({ saver, changes });
  if (appInfo && !unread) {
    offerKept({
      key: G.key, state: () => frame.state, newId,
      apply: (kept) => changes.undoable('Se aplicaron los cambios guardados en este navegador', () => {
        frame.state = kept;
      }, tabs.redrawShown),
    });
  }
  document.documentElement.classList.remove('i18n-wait');
  p.app.readyAt = performance.now();  // since the navigation started
  p.app.ready = true;
}
