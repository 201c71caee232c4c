// Saving the state: a burst of changes gives one save 400 ms after the last;
// a failed save keeps the change pending so that the next change, the next
// answered ping, or the closing of the page tries again.
//
// Each save carries the revision of the file this page last loaded or saved.
// When another window has saved since, the server refuses (409): this page
// then keeps its state in browser storage, stops saving to the file, and says
// so, with a way to reload. A page that could not read the file is held the
// same way from the start (hold), so that it never saves over a file it
// has not seen.

import { freeConflictKey } from './kept.js';

export const SAVE_DELAY = 400;
export const KEEPALIVE_LIMIT = 60000;
export const REVISION_HEADER = 'X-Aquor-Revision';
export const SAVE_FAILED = 'No se pudo guardar. Cierra la ventana y vuelve a abrir Aquor; si sigue, avisa.';
export const SAVE_CONFLICT = 'No se guardó: los datos cambiaron en otra ventana';
export const CONFLICT_NOTICE =
  'Estos datos se cambiaron en otra ventana de Aquor. Para no borrar esos cambios, lo que hiciste en esta ventana no se guardó en el archivo: quedó en el almacenamiento de este navegador. Recarga la página para seguir con los datos guardados: verás qué cambia lo tuyo y podrás aplicarlo sobre el archivo o descartarlo.';

// The most the server reads of a saved state (its body limit), in bytes of
// UTF-8.
export const STATE_LIMIT = 64 * 1024 * 1024;
export const STATE_TOO_BIG =
  'No se hizo el cambio: los datos ocuparían más de 64 MB, más de lo que Aquor puede guardar. Divide la tabla en partes más pequeñas.';

// The length of a text in bytes of UTF-8, without making them.
export function utf8Length(s) {
  let n = s.length;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c < 0x80) continue;
    if (c < 0x800) n += 1;
    else if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.length && (s.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      n += 2; // a pair: four bytes for two code units
      i++;
    } else n += 2;
  }
  return n;
}

// Whether a serialized state is within what the server reads. Texts that
// cannot reach the limit even at three bytes a code unit are not counted.
export const fitsSaving = (text) => text.length * 3 <= STATE_LIMIT || (text.length <= STATE_LIMIT && utf8Length(text) <= STATE_LIMIT);

export const SAVE_HELD = 'No se guardó en el archivo: no se pudo leer. Tus cambios quedan en este navegador.';

// The browser-storage keys of kept states (kept.js).
export { conflictKey } from './kept.js';

// The plain-text message of an error answer, or '' when there is none.
async function serverWords(res) {
  try {
    return typeof res.text === 'function' ? (await res.text()).trim() : '';
  } catch {
    return '';
  }
}

// What a save's answer other than 409 says when the save did not go
// through: { text for the save bar, failed (true: worth trying again once
// the server answers) }, or null for a save that went through. A 400 is
// the state refused as invalid (deps.refused words it); a 500 carries the
// server's own words of which file, where and why, which is what the
// person can act on.
async function refusal(res, deps) {
  if (res.status === 400) {
    let why = '';
    try { why = await res.text(); } catch { why = ''; }
    return { text: deps.refused ? deps.refused(why) : SAVE_FAILED, failed: false };
  }
  if (res.ok) return null;
  const words = res.status === 500 ? await serverWords(res) : '';
  return { text: words || SAVE_FAILED, failed: true };
}

// deps: { serialize() → text, server (bool), key, storage {getItem,
// setItem}, fetch, timers: {set, clear}, status(text, warn), savedText() →
// "Guardado a las HH:MM", conflict() (optional: called once when another
// window's save is found), refused(answer text) (optional: the status for a
// state the server refused as invalid) }
export function makeSaver(deps) {
  let timer = null;
  let pending = false;
  let inFlight = null;
  let failed = false;
  let conflict = false;
  // Where a held page keeps its state instead of the file (null: not held).
  let heldKey = null;
  let heldStatus = SAVE_CONFLICT;
  let revision = null;

  function save() {
    pending = true;
    if (timer !== null) deps.timers.clear(timer);
    timer = deps.timers.set(() => {
      timer = null;
      flushSave(false);
    }, SAVE_DELAY);
  }

  function keepInBrowser(key, text) {
    try {
      deps.storage.setItem(key, text);
    } catch {
      // a full or missing store: nothing to do
    }
  }

  async function send(text, keep) {
    deps.status('Guardando…', false);
    const headers = { 'Content-Type': 'application/json', 'X-Aquor': '1' };
    if (revision !== null) headers[REVISION_HEADER] = revision;
    try {
      const res = await deps.fetch('api/datos', {
        method: 'PUT',
        headers,
        body: text,
        keepalive: !!keep && text.length < KEEPALIVE_LIMIT,
      });
      if (res.status === 409) {
        conflict = true;
        failed = false;
        // A key of its own: an earlier refused state still waiting for a
        // decision is never replaced.
        const has = (k) => { try { return deps.storage.getItem(k) !== null; } catch { return false; } };
        heldKey = freeConflictKey(deps.key, has);
        heldStatus = SAVE_CONFLICT;
        keepInBrowser(heldKey, text);
        deps.status(SAVE_CONFLICT, true);
        if (deps.conflict) deps.conflict();
        return false;
      }
      const refused = await refusal(res, deps);
      if (refused !== null) {
        // The same state would be refused again (400): it waits for the
        // next change, and the status says why; any other failure is tried
        // again when the server answers.
        pending = true;
        failed = refused.failed;
        deps.status(refused.text, true);
        return false;
      }
      const next = res.headers?.get?.(REVISION_HEADER);
      if (next) revision = next;
      failed = false;
      deps.status(deps.savedText(), false);
      return true;
    } catch {
      pending = true;
      failed = true;
      deps.status(SAVE_FAILED, true);
      return false;
    }
  }

  async function flushSave(keep = false) {
    if (timer !== null) {
      deps.timers.clear(timer);
      timer = null;
    }
    // Saves go one after another, so an older state never lands after a
    // newer one. Leaving the page cannot wait: that save goes at once.
    if (inFlight && !keep) {
      await inFlight;
      if (inFlight) return flushSave(keep);
    }
    if (!pending) return true;
    pending = false;
    const text = deps.serialize();
    if (!deps.server) {
      keepInBrowser(deps.key, text);
      return true;
    }
    // The file belongs to the other window now (or could not be read):
    // later changes of this one go where the first refused one went.
    if (heldKey !== null) {
      keepInBrowser(heldKey, text);
      deps.status(heldStatus, true);
      return false;
    }
    const p = send(text, keep);
    inFlight = p;
    const ok = await p;
    if (inFlight === p) inFlight = null;
    return ok;
  }

  return {
    save,
    flushSave,
    markPending() {
      pending = true;
    },
    isPending: () => pending,
    // The revision the page loaded with the state.
    setRevision(r) {
      revision = r || null;
    },
    // The server answers again: a save that failed is tried at once.
    retryFailed() {
      if (!failed || !pending || heldKey !== null || inFlight) return null;
      return flushSave(false);
    },
    inConflict: () => conflict,
    // Keeps every later state under `key` in browser storage instead of
    // the file, with `status` in the save bar.
    hold(key, status = SAVE_HELD) {
      heldKey = key;
      heldStatus = status;
    },
    isHeld: () => heldKey !== null,
  };
}
