// Saving the state: a burst of changes gives one save 400 ms after the last;
// a failed save keeps the change pending so that the next change, the next
// answered ping, or the closing of the page tries again.
//
// Each save carries the revision of the file this page last loaded or saved.
// When another window has saved since, the server refuses (409): this page
// then keeps its state in browser storage, stops saving to the file, and says
// so, with a way to reload.

export const SAVE_DELAY = 400;
export const KEEPALIVE_LIMIT = 60000;
export const REVISION_HEADER = 'X-Aquor-Revision';
export const SAVE_FAILED = 'No se pudo guardar. Cierra la ventana y vuelve a abrir Aquor; si sigue, avisa.';
export const SAVE_CONFLICT = 'No se guardó: los datos cambiaron en otra ventana';
export const CONFLICT_NOTICE =
  'Estos datos se cambiaron en otra ventana de Aquor. Para no borrar esos cambios, lo que hiciste en esta ventana no se guardó en el archivo: quedó en el almacenamiento de este navegador. Recarga la página para seguir con los datos guardados.';

// The browser-storage key under which a page whose saves were refused keeps
// its state.
export const conflictKey = (key) => key + '-otra-ventana';

// The plain-text message of an error answer, or '' when there is none.
async function serverWords(res) {
  try {
    return typeof res.text === 'function' ? (await res.text()).trim() : '';
  } catch {
    return '';
  }
}

// deps: { serialize() → text, server (bool), key, storage, fetch, timers:
// {set, clear}, status(text, warn), savedText() → "Guardado a las HH:MM",
// conflict() (optional: called once when another window's save is found) }
export function makeSaver(deps) {
  let timer = null;
  let pending = false;
  let inFlight = null;
  let failed = false;
  let conflict = false;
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
        keepInBrowser(conflictKey(deps.key), text);
        deps.status(SAVE_CONFLICT, true);
        if (deps.conflict) deps.conflict();
        return false;
      }
      if (!res.ok) {
        // A write the system refused: the server says in its own words which
        // file, where, and why; that is what the person can act on.
        const words = res.status === 500 ? await serverWords(res) : '';
        pending = true;
        failed = true;
        deps.status(words || SAVE_FAILED, true);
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
    // The file belongs to the other window now: later changes of this one
    // go where the first refused one went.
    if (conflict) {
      keepInBrowser(conflictKey(deps.key), text);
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
      if (!failed || !pending || conflict || inFlight) return null;
      return flushSave(false);
    },
    inConflict: () => conflict,
  };
}
