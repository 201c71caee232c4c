// The page's saver (save.js) bound to the browser: the state as text, its
// storage, the server's answers, the save bar and the timers that wait for
// the page to be idle.
import { makeSaver, CONFLICT_NOTICE } from './save.js';
import { store, getItem } from './browser-store.js';
import { illFormedText, wellFormed } from './text.js';

// The longest a due save waits for the page to be idle, in ms.
const IDLE_WAIT = 200;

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

// The save bar's status line.
export const saveStatus = (text, warn) => {
  const el = document.querySelector('#saveStatus');
  if (!el) return;
  el.textContent = text;
  el.classList.toggle('warn', !!warn);
};

// The delayed save waits further for a moment when the page has nothing to
// draw, so that writing out a large state does not hold up a frame.
const idleTimers = {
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
};

// deps: state() (the state to save), key (the group's storage key),
// server() (whether the program answered), showNotice, locale, lang.
export function makePageSaver({ state, key, server, showNotice, locale, lang }) {
  // The time of day of the save bar (a formatter costs more to make than
  // to use).
  let clockFormat = null;
  const clock = () =>
    (clockFormat ??= new Intl.DateTimeFormat(locale, { hour: '2-digit', minute: '2-digit', hourCycle: lang === 'en' ? 'h12' : 'h23' }));
  return makeSaver({
    serialize: () => JSON.stringify(state()),
    get server() { return server(); },
    key,
    storage: {
      setItem: (k, v) => { const s = store('local'); if (s) s.setItem(k, v); },
      getItem: (k) => getItem('local', k),
    },
    refused: (answer) => refusedText(state(), answer),
    conflict: () => {
      showNotice(CONFLICT_NOTICE, true);
      const button = document.querySelector('#noticeOk');
      button.textContent = 'Recargar';
      button.onclick = () => window.location.reload();
    },
    // A text body is copied on the page's thread while the request starts
    // (a tenth of a second for a large table); a Blob's bytes are handed
    // over as they are.
    fetch: (url, init = {}) =>
      window.fetch(url, typeof init.body === 'string' ? { ...init, body: new Blob([init.body], { type: 'application/json' }) } : init),
    timers: idleTimers,
    status: saveStatus,
    savedText: () => 'Guardado a las ' + clock().format(new Date()),
  });
}
