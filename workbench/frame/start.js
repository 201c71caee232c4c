// The page's start: what the program and the data file say, the notices
// about what was read, the conversions of earlier editions, and the changes
// kept in the browser meanwhile.
import { REVISION_HEADER } from './save.js';
import { keptKeys, keptOffer, stateDiff, unreadKey } from './kept.js';
import { readableState, validState, convertLegacy } from './state.js';
import { wellFormed } from './text.js';
import { getItem, removeItem, storedKeys } from './browser-store.js';

const PING_EVERY = 20000;
const $ = (sel) => document.querySelector(sel);

// What the page says when the data file is there but could not be read
// ({0}: the program's reason).
export const UNREAD_NOTICE =
  'No se pudo leer el archivo de datos ({0}). Para no borrarlo, Aquor no guarda nada en él hasta poder leerlo: lo que cambies queda en este navegador. Cierra el programa que lo tenga abierto y pulsa «Reintentar».';
export const UNREAD_STATUS = 'No se pudo leer el archivo de datos';
// A conversion not made because the old content could not be kept aside.
const NOT_CONVERTED =
  'Los datos guardados por la versión anterior no se pudieron copiar aparte, así que se dejaron como estaban. Cierra la ventana y vuelve a abrir Aquor; si sigue, avisa.';

// Every text the user types or pastes passes here before any feature reads
// it: a lone half of a surrogate pair becomes U+FFFD (text.js). A paste whose
// text is not whole is stopped and given again, repaired, to the same
// element; a typed value is repaired in place.
export function keepTextWhole(doc) {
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

// The data file as the program answers for it: its text, null (no file
// yet) or { unread: the program's reason }. Takes the revision for the saver.
function askData(saver) {
  return window.fetch('api/datos', { cache: 'no-store' }).then(async (res) => {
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
}

// The program's identity when it is this workbench's, else null.
async function askInfo(appId) {
  try {
    const res = await window.fetch('api/info', { cache: 'no-store' });
    if (res.ok) {
      const info = await res.json();
      if (info && info.app === appId) return info;
    }
  } catch {
    // no program: the browser's copy
  }
  return null;
}

// A ping answered while a save is failing means the server is back: the
// pending change goes at once, without waiting for the next edit.
function ping(saver) {
  window.fetch('api/ping', { cache: 'no-store' })
    .then((res) => { if (res.ok) saver.retryFailed(); })
    .catch(() => {});
}

// The save bar, with the data file's place and its folder button; the ping
// from then on.
function showSaveBar(appInfo, saver) {
  $('#savebar').hidden = false;
  $('#savePath').textContent = ' · Aquor guarda cada cambio en ' + appInfo.archivo;
  $('#openFolder').onclick = () =>
    window.fetch('api/abrir-carpeta', { method: 'POST', headers: { 'X-Aquor': '1' } }).catch(() => {});
  ping(saver);
  window.setInterval(() => ping(saver), PING_EVERY);
}

// Asks for the identity and the data together; the data count only when
// the identity is this workbench's. Gives { appInfo, raw, unread }: the
// stored text or null (no file yet), and { reason } when the program
// answered but the data file could not be read (raw is then what was
// changed in the browser meanwhile).
export async function readStored(G, saver) {
  const local = location.hostname === '127.0.0.1' || location.hostname === 'localhost';
  if (!local) return { appInfo: null, raw: getItem('local', G.key), unread: null };
  const datos = askData(saver);
  const appInfo = await askInfo(G.appId);
  if (!appInfo) return { appInfo: null, raw: getItem('local', G.key), unread: null };
  let raw = await datos;
  let unread = null;
  if (raw && typeof raw === 'object') {
    unread = { reason: raw.unread };
    // The changes made while the file could not be read, if any, are
    // where the work goes on.
    raw = getItem('local', unreadKey(G.key));
  }
  showSaveBar(appInfo, saver);
  return { appInfo, raw, unread };
}

// Keeps an old content where no later save or run replaces it; gives the
// words that name the place, or nothing when it could not be kept.
export async function keepAside(raw, { appInfo, key }) {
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
  const name = key + '-anterior-' + Date.now().toString(36);
  try {
    window.localStorage.setItem(name, raw);
    return `el almacenamiento de este navegador (clave «${name}»)`;
  } catch {
    return null;
  }
}

// Converts a state of an earlier edition, the old content kept aside first;
// nothing is converted when it could not be kept. Gives whether a notice
// was shown. deps: state, G, raw, keep(raw) (keepAside), showNotice,
// saveStatus, apply(state) (takes the converted state as a change).
export async function convertEarlier({ state, G, raw, keep, showNotice, saveStatus, apply }) {
  const conv = convertLegacy(structuredClone(state), G);
  if (!conv.kind) return false;
  const place = conv.text.includes('{0}') ? await keep(raw) : '';
  if (place === null) {
    showNotice(NOT_CONVERTED, true);
  } else {
    apply(conv.state);
    showNotice(conv.text.replace('{0}', place));
    if (conv.status) saveStatus(conv.status);
  }
  return true;
}

// The notice's button: closes it, or with the file unread, reloads.
export function noticeButton(shown, unread) {
  if (!shown) $('#notice').hidden = true;
  $('#noticeOk').onclick = () => { $('#notice').hidden = true; };
  if (unread) {
    $('#noticeOk').textContent = 'Reintentar';
    $('#noticeOk').onclick = () => window.location.reload();
  }
}

// The first state kept in the browser worth offering (while the file could
// not be read, or after another window's save): { key, kind, state, diff },
// or null. What holds nothing that could be applied, or only what the file
// holds already, is removed on the way.
function nextKept(key, current, newId) {
  for (const { key: k, kind } of keptKeys(storedKeys('local'), key)) {
    let parsed = null;
    try {
      parsed = JSON.parse(getItem('local', k));
    } catch {
      parsed = null;
    }
    if (!validState(parsed)) {
      removeItem('local', k);
      continue;
    }
    const kept = readableState(parsed, newId);
    const diff = stateDiff(current, kept.state);
    if (JSON.stringify(kept.state) === JSON.stringify(current)) {
      removeItem('local', k);
      continue;
    }
    return { key: k, kind, state: kept.state, diff };
  }
  return null;
}

// Offers, one at a time, the states kept in browser storage: what they
// change in the file, and whether to apply them over it (apply(state)) or
// drop them. Each stays stored until the user decides.
export function offerKept({ key, state, newId, apply }) {
  const box = $('#kept');
  if (!box) return;
  const kept = nextKept(key, state(), newId);
  if (!kept) {
    box.hidden = true;
    return;
  }
  const offer = keptOffer(kept.kind, kept.diff);
  $('#keptText').textContent = offer.text;
  $('#keptApply').textContent = offer.apply;
  $('#keptDrop').textContent = offer.drop;
  const done = () => {
    removeItem('local', kept.key);
    box.hidden = true;
    offerKept({ key, state, newId, apply });
  };
  $('#keptApply').onclick = () => {
    apply(kept.state);
    done();
  };
  $('#keptDrop').onclick = done;
  box.hidden = false;
}
