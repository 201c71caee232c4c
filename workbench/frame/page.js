// The workbench frame in the page: start-up, saving, tabs, toast, tooltip,
// language buttons, the ping, and the context through which features reach
// all of it.
import { derive, unitOf } from './config.js';
import { example, convertLegacy, makeIdGen, readStoredState, noticeText, loadedStatus, readableState, validState } from './state.js';
import { makeViews, esc } from './views.js';
import { makeFormat } from './format.js';
import { makeSaver, CONFLICT_NOTICE, REVISION_HEADER, SAVE_HELD, fitsSaving, STATE_TOO_BIG } from './save.js';
import { keptKeys, keptOffer, stateDiff, unreadKey } from './kept.js';
import { illFormedText, wellFormed } from './text.js';
import { makeRegistry } from './registry.js';
import { makeSiteRows } from './rows.js';
import { baseVars } from './sitevars.js';
import { makeNear } from './near.js';
import { makeHistory, snapshotStep } from './history.js';
import { makeJobs } from './jobs.js';
import { withProgressLine } from './progress-line.js';

const PING_EVERY = 20000;
// The longest a due save waits for the page to be idle, in ms.
const IDLE_WAIT = 200;
// What a tab shows while this version has no content for it.
export const NOT_YET = 'Esta sección todavía no está disponible en esta versión.';
// What the export button says while this version writes no workbook.
export const NO_EXPORT = 'La exportación a Excel todavía no está disponible en esta versión.';
// What the page says when the data file is there but could not be read
// ({0}: the program's reason).
export const UNREAD_NOTICE =
  'No se pudo leer el archivo de datos ({0}). Para no borrarlo, Aquor no guarda nada en él hasta poder leerlo: lo que cambies queda en este navegador. Cierra el programa que lo tenga abierto y pulsa «Reintentar».';
export const UNREAD_STATUS = 'No se pudo leer el archivo de datos';
// A save refused because a text is not whole ({0}: the text, repaired).
export const SAVE_BROKEN_TEXT =
  'No se pudo guardar: el texto «{0}» tiene medio carácter (la mitad de un emoji o de un símbolo). Corrígelo y se guardará.';
export const SAVE_REFUSED = 'No se pudo guardar: el programa no aceptó los datos ({0}).';

// The status for a save the server refused as invalid: the broken text
// when the state holds one, else the server's words.
export function refusedText(state, answer) {
  const bad = illFormedText(state);
  if (bad !== null) return SAVE_BROKEN_TEXT.replace('{0}', wellFormed(bad).slice(0, 80));
  return SAVE_REFUSED.replace('{0}', String(answer || '').trim() || '400');
}

// Every text the user types or pastes passes here before any feature reads
// it: a lone half of a surrogate pair becomes U+FFFD (text.js). A paste whose
// text is not whole is stopped and given again, repaired, to the same
// element; a typed value is repaired in place.
function keepTextWhole(doc) {
  const repair = (ev) => {
    const el = ev.target;
    if (el && typeof el.value === 'string') {
      const v = wellFormed(el.value);
      if (v !== el.value) el.value = v;
    }
  };
  doc.addEventListener('input', repair, true);
  doc.addEventListener('change', repair, true);
  doc.addEventListener('paste', (ev) => {
    const dt = ev.clipboardData;
    if (!dt) return;
    const text = dt.getData('text/plain');
    const whole = wellFormed(text);
    if (whole === text) return;
    ev.preventDefault();
    ev.stopImmediatePropagation();
    const again = new DataTransfer();
    again.setData('text/plain', whole);
    const el = ev.target;
    const taken = !el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: again, bubbles: true, cancelable: true }));
    // A paste no feature took goes into the field, as the browser would
    // have put it (it does not for a paste given by the page).
    if (!taken && typeof el.setRangeText === 'function' && typeof el.value === 'string') {
      el.setRangeText(whole, el.selectionStart ?? el.value.length, el.selectionEnd ?? el.value.length, 'end');
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }
  }, true);
}

// The tab a page opens on: the one the address names, else the one
// remembered for this window, else the home tab; one this workbench lacks
// gives way to the home tab. `available`: the page's tabs { id, frag, home },
// in order (without a home tab, the first stands for it).
export function startTab(hash, remembered, available) {
  const frag = String(hash || '').replace(/^#/, '');
  const named = available.find((t) => t.frag === frag);
  const home = (available.find((t) => t.home) || available[0]).id;
  const wanted = named ? named.id : remembered || home;
  return available.some((t) => t.id === wanted) ? wanted : home;
}

// The tabs of a page: those registered that the page wants (`when`), in
// the order of their numbers. Each needs an id, a fragment, a number and a
// title, and no two share an id or a fragment.
export function pageTabs(registered, ctx) {
  const out = registered.filter((t) => typeof t.when !== 'function' || t.when(ctx) !== false);
  const seen = new Set();
  for (const t of out) {
    for (const k of ['id', 'frag', 'title']) if (typeof t[k] !== 'string' || t[k] === '') throw new Error(`a tab needs its ${k}: ${t.id}`);
    if (typeof t.n !== 'number') throw new Error(`a tab needs its number: ${t.id}`);
    for (const key of [t.id, '#' + t.frag]) {
      if (seen.has(key)) throw new Error('two tabs share ' + key);
      seen.add(key);
    }
  }
  return out;
}

// The tab bar's buttons and panels as HTML: a tab without a drawing says
// that this version has none.
export function tabsHtml(tabs) {
  return {
    buttons: tabs
      .map((t) => `<button type="button" role="tab" class="tab" id="${esc(t.id)}" aria-controls="p-${esc(t.frag)}" aria-selected="false" tabindex="-1"><span class="n">${esc(t.n)}</span><span class="t">${esc(t.title)}</span></button>`)
      .join(''),
    panels: tabs
      .map((t) => {
        const body = typeof t.render === 'function' ? '' : `<div class="card"><p class="empty">${esc(NOT_YET)}</p></div>`;
        return `<section class="panel" id="p-${esc(t.frag)}" role="tabpanel" aria-labelledby="${esc(t.id)}" hidden>${body}</section>`;
      })
      .join(''),
  };
}

// The tab next to `id` in `available` for an arrow key, wrapping around.
export function nextTab(available, id, key) {
  const i = available.indexOf(id);
  const step = key === 'ArrowRight' ? 1 : available.length - 1;
  return available[(i + step) % available.length];
}

export const $ = (sel, root = document) => root.querySelector(sel);

function store(kind) {
  try {
    return kind === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}
const getItem = (kind, key) => {
  try {
    return store(kind)?.getItem(key) ?? null;
  } catch {
    return null;
  }
};
const setItem = (kind, key, value) => {
  try {
    store(kind)?.setItem(key, value);
  } catch {
    // storage unavailable: skipped
  }
};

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
  let appInfo = null;
  // Counts the changes of the state: what a tab computed for one count
  // stands until the next change.
  let version = 0;

  // ---- saving

  const saveStatus = (text, warn) => {
    const el = $('#saveStatus');
    if (!el) return;
    el.textContent = text;
    el.classList.toggle('warn', !!warn);
  };
  // The time of day of the save bar (a formatter costs more to make than
  // to use).
  let clockFormat = null;
  const clock = () =>
    (clockFormat ??= new Intl.DateTimeFormat(F.locale, { hour: '2-digit', minute: '2-digit', hourCycle: lang === 'en' ? 'h12' : 'h23' }));
  const saver = makeSaver({
    serialize: () => JSON.stringify(frame.state),
    get server() { return !!appInfo; },
    key: G.key,
    storage: {
      setItem: (k, v) => { const s = store('local'); if (s) s.setItem(k, v); },
      getItem: (k) => getItem('local', k),
    },
    refused: (answer) => refusedText(frame.state, answer),
    conflict: () => {
      showNotice(CONFLICT_NOTICE, true);
      const button = $('#noticeOk');
      button.textContent = 'Recargar';
      button.onclick = () => window.location.reload();
    },
    // A text body is copied on the page's thread while the request starts
    // (a tenth of a second for a large table); a Blob's bytes are handed
    // over as they are.
    fetch: (url, init = {}) =>
      window.fetch(url, typeof init.body === 'string' ? { ...init, body: new Blob([init.body], { type: 'application/json' }) } : init),
    // The delayed save waits further for a moment when the page has nothing
    // to draw, so that writing out a large state does not hold up a frame.
    timers: {
      set: (fn, ms) => {
        const h = { timer: null, idle: null };
        h.timer = window.setTimeout(() => {
          h.timer = null;
          if (typeof window.requestIdleCallback !== 'function') return fn();
          h.idle = window.requestIdleCallback(() => {
            h.idle = null;
            fn();
          }, { timeout: IDLE_WAIT });
        }, ms);
        return h;
      },
      clear: (h) => {
        if (h.timer !== null) window.clearTimeout(h.timer);
        if (h.idle !== null) window.cancelIdleCallback(h.idle);
      },
    },
    status: saveStatus,
    savedText: () => 'Guardado a las ' + clock().format(new Date()),
  });
  const touch = () => {
    version++;
    saver.save();
  };

  // ---- toast and tooltip

  let toastTimer = null;
  // The lines the toast shows and its buttons.
  let toastLines = [];
  let toastButtons = [];
  const hideToast = () => {
    window.clearTimeout(toastTimer);
    $('#toast').hidden = true;
    toastLines = [];
    toastButtons = [];
  };
  // opts.keep: a message that follows from the one shown (the name lookup
  // after a paste) goes under it instead of replacing it; without actions
  // of its own, the buttons shown stay.
  const toastActions = (msg, actions = [], ms = 14000, { keep = false } = {}) => {
    const box = $('#toast');
    const kept = keep && !box.hidden;
    toastLines = kept ? [...toastLines, msg] : [msg];
    if (!kept || actions.length) toastButtons = actions;
    const el = $('#toastMsg');
    el.replaceChildren(
      ...toastLines.map((line, i) => {
        if (i === 0) return document.createTextNode(line);
        const span = document.createElement('span');
        span.className = 'toast-line';
        span.textContent = line;
        return span;
      }),
    );
    const holder = $('#toastActions');
    const buttons = toastButtons;
    holder.innerHTML = buttons.map((a, i) => `<button type="button" class="btn btn-small" data-i="${i}">${esc(a.label)}</button>`).join('');
    holder.querySelectorAll('button').forEach((b) => {
      b.onclick = () => {
        hideToast();
        buttons[Number(b.dataset.i)].run();
      };
    });
    box.hidden = false;
    window.clearTimeout(toastTimer);
    toastTimer = window.setTimeout(hideToast, kept ? Math.max(ms, 7000) : ms);
  };
  const toast = (msg, undo, how = {}) =>
    toastActions(msg, undo ? [{ label: 'Deshacer', run: undo }] : [], undo ? 7000 : 3000, how);

  // ---- undo and redo

  // Every change of the workbench is a step of the history; the toast's
  // "Deshacer", Ctrl+Z and Ctrl+Y walk it. Features with edits of their
  // own (a typed cell) add their steps through `record`.
  const history = makeHistory();
  const restoreText = (text) => {
    frame.state = JSON.parse(text);
  };
  const stateText = () => JSON.stringify(frame.state);
  // What closes an edit in progress before the history moves (a feature's
  // typed cell becomes a step of its own first).
  const editClosers = [];
  const closeEdits = (target = null) => {
    for (const fn of editClosers) fn(target);
  };
  const redrawShown = () => {
    redrawHome();
    if (current && current !== home) drawTab(current);
  };

  // A step of the history made of a change and what redraws after it.
  //   undo(), redo()  change app.state back and forth
  //   after(how)      redraws; how is 'undo' (also after a redo: the state
  //                   was put back from the history)
  function record({ undo, redo, after = redrawShown, size }) {
    const step = {
      undo() { undo(); touch(); after('undo'); },
      redo() { redo(); touch(); after('undo'); },
      size,
    };
    history.push(step);
    return step;
  }

  // A step that puts back the whole state as it was in `before` (text).
  const recordSnapshot = (before, after = redrawShown) =>
    record({ ...snapshotStep(before, { get: stateText, set: restoreText }), after });

  // Typing in a field outside the features' own edits: the state as it was
  // at the first keystroke, made a step when the field is left (or the
  // history moves) and the state changed meanwhile.
  let typing = null;
  const closeTyping = () => {
    if (!typing) return;
    const { before, at } = typing;
    typing = null;
    if (version !== at) recordSnapshot(before);
  };
  editClosers.push((target) => {
    if (!typing || target !== typing.el) closeTyping();
  });
  const onTyping = (ev) => {
    const el = ev.target;
    dirty = el;
    if (!(el instanceof Element) || el.closest('[data-own-undo], [data-notr]')) return;
    if (typing && typing.el === el) return;
    closeTyping();
    typing = { el, before: stateText(), at: version };
  };

  // Ctrl+Z undoes and Ctrl+Y (Ctrl+Shift+Z) redoes the last change of the
  // workbench, except in a field being typed in: there the browser undoes
  // its keystrokes.
  let dirty = null;
  const textField = (el) =>
    el instanceof HTMLTextAreaElement || (el instanceof HTMLElement && el.isContentEditable) ||
    (el instanceof HTMLInputElement && !['checkbox', 'radio', 'button', 'submit', 'reset', 'file', 'range', 'color'].includes(el.type));
  const onUndoKey = (ev) => {
    if (!(ev.ctrlKey || ev.metaKey) || ev.altKey) return;
    const k = ev.key.toLowerCase();
    const undo = k === 'z' && !ev.shiftKey;
    const redo = k === 'y' || (k === 'z' && ev.shiftKey);
    if (!undo && !redo) return;
    if (textField(ev.target) && ev.target === dirty) return;
    ev.preventDefault();
    if (undo) undoLast();
    else redoLast();
  };

  function undoLast() {
    closeEdits();
    if (!history.canUndo()) {
      toast('No hay nada para deshacer');
      return false;
    }
    history.undo();
    toastActions('Se deshizo el último cambio', [{ label: 'Rehacer', run: redoLast }], 7000);
    return true;
  }
  function redoLast() {
    closeEdits();
    if (!history.canRedo()) {
      toast('No hay nada para rehacer');
      return false;
    }
    history.redo();
    toastActions('Se rehízo el cambio', [{ label: 'Deshacer', run: undoLast }], 7000);
    return true;
  }

  // One change of the state, announced in the toast with "Deshacer".
  //   message  the toast's text, or a function of what the change gave
  //            (null: the change's own `message`)
  //   change   a function that changes app.state (in place or by assigning a
  //            new one): undo brings back the whole state as it was; or
  //            { apply, revert, reapply } for a small edit that knows its
  //            inverse (revert and reapply get what apply gave, and work on
  //            the state as it is then, not on objects they kept)
  //   after    redraws what changed; called with 'change' or 'undo' and
  //            what the change gave
  //   how      { keep }: the message goes under the one shown (toastActions)
  // A change that gives false or { unchanged: true } changed nothing: its
  // message is shown without undo. Gives what the change gave.
  // A whole-state change that makes the state longer and past what the
  // server saves is taken back before anything is saved or drawn of it:
  // the toast says why, `after` redraws the state as it was, and the change
  // gives { unchanged: true, refused: the text }. (A change that shortens a
  // state already too big goes through.)
  const undoable = (message, change, after = () => {}, how = {}) => {
    closeEdits();
    const own = typeof change !== 'function';
    const before = own ? null : stateText();
    const res = own ? change.apply() : change();
    const text = typeof message === 'function' ? message(res) : message ?? (res && res.message);
    if (res === false || (res && res.unchanged)) {
      if (text) toast(text, undefined, how);
      return res;
    }
    const afterText = own ? null : stateText();
    if (!own && afterText.length > before.length && !fitsSaving(afterText)) {
      restoreText(before);
      version++;
      after('undo', res);
      toast(STATE_TOO_BIG);
      return { unchanged: true, refused: STATE_TOO_BIG };
    }
    touch();
    after('change', res);
    const step = own
      ? record({ undo: () => change.revert(res), redo: () => change.reapply(res), after: (why) => after(why, res) })
      : record({ ...snapshotStep(before, { get: stateText, set: restoreText }), after: (why) => after(why, res) });
    toast(text, () => {
      history.undoTo(step);
    }, how);
    return res;
  };

  const showTip = (html, ev) => {
    const tip = $('#tip');
    tip.innerHTML = html;
    tip.hidden = false;
    const w = tip.offsetWidth;
    const h = tip.offsetHeight;
    let x = ev.clientX + 14;
    let y = ev.clientY + 14;
    if (x + w > window.innerWidth - 8) x = ev.clientX - 14 - w;
    if (y + h > window.innerHeight - 8) y = ev.clientY - 14 - h;
    tip.style.left = Math.max(8, x) + 'px';
    tip.style.top = Math.max(8, y) + 'px';
  };
  const hideTip = () => {
    const tip = $('#tip');
    if (tip) tip.hidden = true;
  };

  // ---- copying

  const trCells = opts.trCells || ((t) => t);
  const copyText = async (text) => {
    const out = trCells(text);
    try {
      await navigator.clipboard.writeText(out);
      return true;
    } catch {
      const ta = document.createElement('textarea');
      ta.value = out;
      ta.setAttribute('readonly', '');
      ta.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0';
      document.body.appendChild(ta);
      ta.select();
      let ok = false;
      try {
        ok = document.execCommand('copy');
      } catch {
        ok = false;
      }
      ta.remove();
      return ok;
    }
  };
  const copyTable = async (text) => {
    const ok = await copyText(text);
    toast(ok ? 'Tabla copiada: pégala en Excel' : 'No se pudo copiar desde el navegador');
    return ok;
  };

  // ---- notices

  // With `append`, a notice already shown keeps its words and its warning,
  // and these follow in an element of their own, so each notice is
  // translated whole and on its own.
  const showNotice = (text, warn = false, { append = false } = {}) => {
    const shown = !$('#notice').hidden && $('#noticeText').textContent !== '';
    if (append && shown) {
      const more = document.createElement('span');
      more.textContent = text;
      $('#noticeText').append(' ', more);
    } else $('#noticeText').textContent = text;
    if (!(append && shown)) $('#notice').classList.toggle('warn', warn);
    $('#notice').hidden = false;
  };

  // Keeps an old content where no later save or run replaces it; gives the
  // words that name the place, or nothing when it could not be kept.
  async function keepAside(raw) {
    if (appInfo) {
      try {
        const res = await window.fetch('api/conservar', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Aquor': '1' },
          body: raw,
        });
        if (!res.ok) return null;
        const ans = await res.json();
        return `${ans.nombre}, en la carpeta de datos`;
      } catch {
        return null;
      }
    }
    const key = G.key + '-anterior-' + Date.now().toString(36);
    try {
      window.localStorage.setItem(key, raw);
      return `el almacenamiento de este navegador (clave «${key}»)`;
    } catch {
      return null;
    }
  }

  // ---- tabs (those the features registered, known once they are; the
  // context hands them on)

  let available = [];
  let home = null;
  let current = null;
  const tabOf = (id) => available.find((t) => t.id === id);
  const panelOf = (id) => document.getElementById('p-' + tabOf(id).frag);
  const redrawHome = () => {
    if (home) drawTab(home);
  };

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
    get appInfo() { return appInfo; },
    // The text the state was read from at start-up (the data file, or the
    // browser's copy outside the program); null when there was none or the
    // file could not be read.
    storedText: () => storedRaw,
    version: () => version,
    // The state members the features keep beside the table (extraKeys).
    extraKeys: () => [...new Set(registry.extraKeys)],
    unitOf: unit,
    touch, save: saver.save, flushSave: saver.flushSave,
    toast, toastActions, hideToast, showTip, hideTip, copyText, copyTable, showNotice, keepAside, undoable,
    // The history: a feature's own step (record), the state as text for a
    // step that puts it back whole (stateText, recordSnapshot), what closes
    // a feature's edit in progress (onCloseEdit: fn(target), target being
    // what takes the focus, or null when the history moves), and undo and
    // redo themselves.
    record, recordSnapshot, stateText, onCloseEdit: (fn) => editClosers.push(fn), undo: () => undoLast(), redo: () => redoLast(),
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
    selectTab: (id) => selectTab(id),
    drawTab: (id) => drawTab(id),
    currentTab: () => current,
    // Opens the load dialog for the target registered as `id` (loadTargets);
    // false when there is none or the page has no dialog.
    openLoadDialog: (id) => openLoadDialog(id),
  };
  ctx.rows = makeSiteRows({
    views, siteField: D.SF, version: () => version, view: () => frame.view, additions: () => registry.rowAdditions, ctx,
  });
  Object.freeze(ctx);
  for (const f of features) registry.register(f, ctx);
  available = pageTabs(registry.tabs, ctx);
  home = (available.find((t) => t.home) || available[0] || {}).id ?? null;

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

  function buildTabs() {
    const html = tabsHtml(available);
    $('#tabs').innerHTML = html.buttons;
    $('#panels').innerHTML = html.panels;
    const ids = available.map((t) => t.id);
    for (const t of available) {
      const btn = document.getElementById(t.id);
      btn.addEventListener('click', () => selectTab(t.id));
      btn.addEventListener('keydown', (ev) => {
        if (ev.key !== 'ArrowRight' && ev.key !== 'ArrowLeft') return;
        ev.preventDefault();
        const next = nextTab(ids, t.id, ev.key);
        selectTab(next);
        document.getElementById(next).focus();
      });
    }
  }

  function drawTab(id) {
    const t = tabOf(id);
    if (t && typeof t.render === 'function') t.render(panelOf(id));
  }
  function selectTab(id) {
    if (!available.some((t) => t.id === id)) id = available[0].id;
    current = id;
    for (const t of available) {
      const on = t.id === id;
      const btn = document.getElementById(t.id);
      btn.setAttribute('aria-selected', on ? 'true' : 'false');
      btn.tabIndex = on ? 0 : -1;
      document.getElementById('p-' + t.frag).hidden = !on;
    }
    hideTip();
    if (id !== home) drawTab(id);
    setItem('session', G.key + '-tab', id);
  }

  // Redraws the visible analysis after a change of the width.
  let lastWidth = 0;
  let resizeTimer = null;
  const onResize = () => {
    window.clearTimeout(resizeTimer);
    resizeTimer = window.setTimeout(() => {
      const w = window.innerWidth;
      if (Math.abs(w - lastWidth) < 8) return;
      lastWidth = w;
      if (current && current !== home) drawTab(current);
      for (const fn of registry.resize) fn(ctx);
    }, 150);
  };

  // ---- language buttons

  function setupLang() {
    // Whether the language chosen goes into the data too (stateLang).
    const inData = !registry.stateLang.includes(false);
    document.querySelectorAll('#langs [data-lang]').forEach((b) => {
      const code = b.dataset.lang;
      b.setAttribute('aria-pressed', code === lang ? 'true' : 'false');
      b.addEventListener('click', async () => {
        if (code === lang) return;
        setItem('local', 'aquor-lang', code);
        if (inData) {
          frame.state.lang = code;
          saver.markPending();
        }
        if (appInfo) {
          try {
            await window.fetch('api/idioma', {
              method: 'PUT',
              headers: { 'Content-Type': 'application/json', 'X-Aquor': '1' },
              body: JSON.stringify({ idioma: code }),
            });
          } catch {
            // the reload follows whatever was stored
          }
        }
        if (inData) await saver.flushSave(false);
        window.location.reload();
      });
    });
  }

  // ---- start-up

  // Set when the program answered but the data file could not be read:
  // { reason } in the program's words.
  let unread = null;
  let storedRaw = null;

  // Asks for the identity and the data together; the data count only when
  // the identity is this workbench's. Gives the stored text or null (no
  // file yet); any other answer about the data sets `unread`.
  async function readStored() {
    const local = location.hostname === '127.0.0.1' || location.hostname === 'localhost';
    if (!local) return getItem('local', G.key);
    const datos = window.fetch('api/datos', { cache: 'no-store' }).then(async (res) => {
      if (res.status === 200) {
        saver.setRevision(res.headers.get(REVISION_HEADER));
        return res.text();
      }
      if (res.status === 204) {
        saver.setRevision(res.headers.get(REVISION_HEADER));
        return null;
      }
      const text = await res.text().catch(() => '');
      return { unread: text.trim() || String(res.status) };
    }).catch(() => ({ unread: 'el programa no respondió' }));
    try {
      const res = await window.fetch('api/info', { cache: 'no-store' });
      if (res.ok) {
        const info = await res.json();
        if (info && info.app === G.appId) appInfo = info;
      }
    } catch {
      appInfo = null;
    }
    if (!appInfo) return getItem('local', G.key);
    let raw = await datos;
    if (raw && typeof raw === 'object') {
      unread = { reason: raw.unread };
      // The changes made while the file could not be read, if any, are
      // where the work goes on.
      raw = getItem('local', unreadKey(G.key));
    }
    $('#savebar').hidden = false;
    $('#savePath').textContent = ' · Aquor guarda cada cambio en ' + appInfo.archivo;
    $('#openFolder').onclick = () =>
      window.fetch('api/abrir-carpeta', { method: 'POST', headers: { 'X-Aquor': '1' } }).catch(() => {});
    ping();
    window.setInterval(ping, PING_EVERY);
    return raw;
  }

  async function boot() {
    keepTextWhole(document);
    const raw = await readStored();
    storedRaw = unread || typeof raw !== 'string' ? null : raw;
    const read = readStoredState(raw, G, newId);
    frame.state = read.state;
    version++;
    let noticeShown = false;
    if (unread) {
      // Nothing goes to the file until it has been read.
      saver.hold(unreadKey(G.key), SAVE_HELD);
      showNotice(UNREAD_NOTICE.replace('{0}', unread.reason), true);
      noticeShown = true;
    } else if (read.notice) {
      showNotice(noticeText(read.notice, read.notice.keep ? await keepAside(raw) : null), true);
      noticeShown = true;
    }
    if (appInfo) saveStatus(unread ? UNREAD_STATUS : loadedStatus(frame.state), !!unread);

    setupLang();

    // Conversions of earlier editions' files; the old content is kept aside
    // first, and nothing is converted when it could not be kept.
    const conv = unread ? { kind: null } : convertLegacy(structuredClone(frame.state), G);
    if (conv.kind) {
      const place = conv.text.includes('{0}') ? await keepAside(raw) : '';
      if (place === null) {
        showNotice(
          'Los datos guardados por la versión anterior no se pudieron copiar aparte, así que se dejaron como estaban. Cierra la ventana y vuelve a abrir Aquor; si sigue, avisa.',
          true,
        );
      } else {
        frame.state = conv.state;
        touch();
        showNotice(conv.text.replace('{0}', place));
        if (conv.status) saveStatus(conv.status);
      }
      noticeShown = true;
    }
    if (!noticeShown) $('#notice').hidden = true;
    $('#noticeOk').onclick = () => { $('#notice').hidden = true; };
    if (unread) {
      $('#noticeOk').textContent = 'Reintentar';
      $('#noticeOk').onclick = () => window.location.reload();
    }

    // Until a feature gives the export button its action.
    $('#exportBtn').onclick = () => toast(NO_EXPORT);
    for (const fn of registry.boot) await fn(ctx);

    $('#meta').textContent = '';
    buildTabs();
    redrawHome();
    selectTab(startTab(location.hash, getItem('session', G.key + '-tab'), available));
    lastWidth = window.innerWidth;
    window.addEventListener('resize', onResize);
    window.addEventListener('pagehide', () => saver.flushSave(true));
    document.addEventListener('keydown', onUndoKey);
    document.addEventListener('input', onTyping, true);
    document.addEventListener('focusin', (ev) => {
      if (ev.target !== dirty) dirty = null;
      closeEdits(ev.target);
    });
    $('#back').addEventListener('click', (ev) => {
      ev.preventDefault();
      window.setTimeout(() => { window.location.href = '/'; }, 700);
    });
    if (appInfo && !unread) offerKept();
    document.documentElement.classList.remove('i18n-wait');
    app.readyAt = performance.now();  // since the navigation started
    app.ready = true;
  }

  // ---- changes kept in the browser instead of the file

  // Offers, one at a time, the states kept in browser storage while the
  // file could not be read or after another window's save: what they change
  // in the file, and whether to apply them over it or drop them. Each stays
  // stored until the user decides.
  function offerKept() {
    const box = $('#kept');
    if (!box) return;
    const s = store('local');
    let keys = [];
    try {
      keys = s ? Object.keys(s) : [];
    } catch {
      keys = [];
    }
    for (const { key, kind } of keptKeys(keys, G.key)) {
      const text = getItem('local', key);
      let parsed = null;
      try {
        parsed = JSON.parse(text);
      } catch {
        parsed = null;
      }
      if (!validState(parsed)) {
        // Nothing that could be applied is kept there.
        try {
          s.removeItem(key);
        } catch {
          // storage unavailable
        }
        continue;
      }
      const kept = readableState(parsed, newId);
      const diff = stateDiff(frame.state, kept.state);
      if (JSON.stringify(kept.state) === JSON.stringify(frame.state)) {
        // The file holds them already: nothing to offer.
        try {
          s.removeItem(key);
        } catch {
          // storage unavailable
        }
        continue;
      }
      const offer = keptOffer(kind, diff);
      $('#keptText').textContent = offer.text;
      $('#keptApply').textContent = offer.apply;
      $('#keptDrop').textContent = offer.drop;
      const done = () => {
        try {
          s.removeItem(key);
        } catch {
          // storage unavailable: nothing to remove
        }
        box.hidden = true;
        offerKept();
      };
      $('#keptApply').onclick = () => {
        undoable('Se aplicaron los cambios guardados en este navegador', () => {
          frame.state = kept.state;
        }, redrawShown);
        done();
      };
      $('#keptDrop').onclick = done;
      box.hidden = false;
      return;
    }
    box.hidden = true;
  }

  // A ping answered while a save is failing means the server is back: the
  // pending change goes at once, without waiting for the next edit.
  function ping() {
    window.fetch('api/ping', { cache: 'no-store' })
      .then((res) => { if (res.ok) saver.retryFailed(); })
      .catch(() => {});
  }

  // What the page publishes (window.aquor): the context, the frame's own
  // handles, and what each feature publishes under its name.
  const app = Object.create(ctx);
  Object.assign(app, registry.apis, { boot, tabs: available, i18n: opts.i18n || { miss: new Set(), stats: null }, ready: false, readyAt: null });
  return app;
}
