// Copying a table to the clipboard, translated cell by cell (trCells), with
// the page's hidden text field as the way round a clipboard that refuses;
// and the same table as a CSV file (csvOfCopy): one format, two ways out.

// The words of the buttons that copy a result table: beside each of them
// the frame puts a CSV button (csv-buttons.js). A copy button with other
// words carries the class COPY_CLASS instead.
export const COPY_LABELS = ['Copiar tabla para Excel', 'Copiar tabla', 'Copiar matriz'];
export const COPY_CLASS = 'copy-table';

// The CSV of a copied table (tab-separated lines, already translated and
// with the language's decimal mark): in Spanish and Portuguese cells are
// separated by ";" (their decimal mark is the comma), in English by ",";
// a cell holding the separator, a quote or a line break is quoted, its
// quotes doubled; lines end in CR LF; the text starts with a byte-order
// mark, so that a spreadsheet reads the accents as UTF-8. Every cell is the
// copy's cell, unchanged.
export const csvSeparator = (lang) => (lang === 'en' ? ',' : ';');

export function csvOfCopy(text, lang) {
  const sep = csvSeparator(lang);
  const needs = sep === ',' ? /[",\r\n]/ : /[";\r\n]/;
  let body = String(text ?? '');
  if (body.endsWith('\n')) body = body.slice(0, -1);
  const lines = body.split('\n');
  const out = new Array(lines.length);
  for (let i = 0; i < lines.length; i++) {
    const cells = lines[i].split('\t');
    for (let k = 0; k < cells.length; k++) {
      const c = cells[k];
      if (needs.test(c)) cells[k] = '"' + c.replace(/"/g, '""') + '"';
    }
    out[i] = cells.join(sep);
  }
  return '\ufeff' + out.join('\r\n') + '\r\n';
}

// copyText(text) → whether it was copied; copyTable(text) also says so in
// the toast. captureCopy(fn) runs fn (a copy button's action) with the
// clipboard set aside: gives the text the action copied (translated as
// the clipboard would have it), or null when it copied nothing; nothing
// reaches the clipboard and the action hears nothing back (its promise
// never settles), so it tells nothing in the toast.
export function makeCopy({ trCells, toast }) {
  let capture = null;
  // The older way: a hidden field selected and copied.
  const copyByField = (out) => {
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
  };
  const copyText = async (text) => {
    const out = trCells(text);
    if (capture) {
      capture.text = out;
      return new Promise(() => {});
    }
    try {
      await navigator.clipboard.writeText(out);
      return true;
    } catch {
      return copyByField(out);
    }
  };
  const copyTable = (text) => {
    if (capture) return copyText(text);
    return copyText(text).then((ok) => {
      toast(ok ? 'Tabla copiada: pégala en Excel' : 'No se pudo copiar desde el navegador');
      return ok;
    });
  };
  const captureCopy = (fn) => {
    const mine = { text: null };
    capture = mine;
    try {
      fn();
    } finally {
      capture = null;
    }
    return mine.text;
  };
  return { copyText, copyTable, captureCopy };
}
