// Files the page makes for the user (a chart as SVG or PNG, a table as CSV):
// in the program, stored through the server in the group's folder under a
// free name near the one proposed, with "Abrir" and "Ver en la carpeta" in
// the toast as workbooks have; outside it, downloaded by the browser.

// The kinds of file, by ending: the server stores no other (api/exportar's
// tipo), and the browser is told their type.
export const FILE_TYPES = {
  svg: 'image/svg+xml',
  png: 'image/png',
  csv: 'text/csv;charset=utf-8',
};

export const FILE_SAVED_MS = 14000;
// How long a downloaded file's address lives.
const URL_LIFE_MS = 60000;

// A name proposed for a file, without its ending: the parts that are not
// empty joined by " - ", each on one line without the characters file
// systems refuse (the server cleans the name again).
export function fileStem(parts) {
  return parts
    // eslint-disable-next-line no-control-regex -- control characters are what it removes
    .map((p) => String(p ?? '').replace(/[\\/:*?"<>|\u0000-\u001f]+/g, ' ').replace(/\s+/g, ' ').trim())
    .filter((p) => p !== '')
    .join(' - ');
}

// saveFile(bytes, stem, ext) → the name the file was stored or downloaded
// under (null when it could not be saved; the toast says why). bytes: a
// Uint8Array, a string (UTF-8) or a Blob. server(): whether the page runs
// in the program; fetch is the page's.
export function makeFiles({ server, toast, toastActions, fetch = (...a) => window.fetch(...a) }) {
  const open = (nombre, modo) =>
    fetch('api/abrir-exportacion', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Aquor': '1' },
      body: JSON.stringify({ nombre, modo }),
    }).catch(() => {});

  const download = (blob, file) => {
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = file;
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    window.setTimeout(() => URL.revokeObjectURL(url), URL_LIFE_MS);
  };

  async function saveFile(bytes, stem, ext) {
    const type = FILE_TYPES[ext];
    if (!type) throw new Error('unknown file kind: ' + ext);
    const blob = bytes instanceof Blob ? bytes : new Blob([bytes], { type });
    if (!server()) {
      const file = `${stem}.${ext}`;
      download(blob, file);
      toastActions(`Archivo descargado: ${file}`, [], 6000);
      return file;
    }
    try {
      const res = await fetch(`api/exportar?nombre=${encodeURIComponent(stem)}&tipo=${ext}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/octet-stream', 'X-Aquor': '1' },
        body: blob,
      });
      if (!res.ok) {
        const text = (await res.text().catch(() => '')).trim();
        throw new Error(text || `el programa respondió ${res.status}`);
      }
      const ans = await res.json();
      const stored = String(ans.nombre || `${stem}.${ext}`);
      toastActions(
        `Archivo guardado: ${stored}`,
        [
          { label: 'Abrir', run: () => open(stored, 'abrir') },
          { label: 'Ver en la carpeta', run: () => open(stored, 'carpeta') },
        ],
        FILE_SAVED_MS,
      );
      return stored;
    } catch (e) {
      toastActions(`No se pudo guardar el archivo: ${e && e.message ? e.message : String(e)}`, [], 10000);
      return null;
    }
  }
  return { saveFile };
}
