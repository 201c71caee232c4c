// The browser's storage as the frame uses it: 'local' (kept across windows)
// or 'session' (this window's). Either may be missing or refuse (a page
// opened from disk, storage switched off): reads give null, writes are
// skipped.
export function store(kind) {
  try {
    return kind === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

export const getItem = (kind, key) => {
  try {
    return store(kind)?.getItem(key) ?? null;
  } catch {
    return null;
  }
};

export const setItem = (kind, key, value) => {
  try {
    store(kind)?.setItem(key, value);
  } catch {
    // storage unavailable: skipped
  }
};

// Removes a key, skipping storage that refuses.
export const removeItem = (kind, key) => {
  try {
    store(kind)?.removeItem(key);
  } catch {
    // storage unavailable: nothing to remove
  }
};

// The keys stored, none when storage refuses.
export const storedKeys = (kind) => {
  try {
    const s = store(kind);
    return s ? Object.keys(s) : [];
  } catch {
    return [];
  }
};
