// Copying a table to the clipboard, translated cell by cell (trCells), with
// the page's hidden text field as the way round a clipboard that refuses.

// copyText(text) → whether it was copied; copyTable(text) also says so in
// the toast.
export function makeCopy({ trCells, toast }) {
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
    try {
      await navigator.clipboard.writeText(out);
      return true;
    } catch {
      return copyByField(out);
    }
  };
  const copyTable = async (text) => {
    const ok = await copyText(text);
    toast(ok ? 'Tabla copiada: pégala en Excel' : 'No se pudo copiar desde el navegador');
    return ok;
  };
  return { copyText, copyTable };
}
