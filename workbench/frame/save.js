// Saving the state: a burst of changes gives one save 400 ms after the last;
// a failed save keeps the change pending so that the next change, or the
// closing of the page, tries again.

export const SAVE_DELAY = 400;
export const KEEPALIVE_LIMIT = 60000;
export const SAVE_FAILED = 'No se pudo guardar. Cierra la ventana y vuelve a abrir Aquor; si sigue, avisa.';

// deps: { serialize() → text, server (bool), key, storage, fetch, timers:
// {set, clear}, status(text, warn), savedText() → "Guardado a las HH:MM" }
export function makeSaver(deps) {
  let timer = null;
  let pending = false;
  let inFlight = null;

  function save() {
    pending = true;
    if (timer !== null) deps.timers.clear(timer);
    timer = deps.timers.set(() => {
      timer = null;
      flushSave(false);
    }, SAVE_DELAY);
  }

  async function send(text, keep) {
    deps.status('Guardando…', false);
    try {
      const res = await deps.fetch('api/datos', {
        method: 'PUT',
        headers: { 'Content-Type': 'application/json', 'X-Aquor': '1' },
        body: text,
        keepalive: !!keep && text.length < KEEPALIVE_LIMIT,
      });
      if (!res.ok) throw new Error(String(res.status));
      deps.status(deps.savedText(), false);
      return true;
    } catch {
      pending = true;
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
      try {
        deps.storage.setItem(deps.key, text);
      } catch {
        // a full or missing store: nothing to do
      }
      return true;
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
  };
}
