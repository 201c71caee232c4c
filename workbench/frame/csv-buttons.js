// A "Guardar CSV" button beside every button that copies a result table,
// whichever tab or card drew it and whenever: the frame follows the
// document and adds it where a copy button appears without one. The CSV
// holds what the copy button copies (captureCopy runs the copy button's own
// action with the clipboard set aside), in the language's convention
// (csvOfCopy).
import { COPY_LABELS, COPY_CLASS } from './copy.js';
import { fileStem } from './files.js';

export const CSV_LABEL = 'Guardar CSV';
export const CSV_CLASS = 'csv-btn';

// The heading of the card a button sits in: what the table is.
function headingOf(btn) {
  const card = btn.closest('.card, .chart-card, section');
  const h = card && card.querySelector('h2, h3');
  return h ? h.textContent.trim() : '';
}

// ctx: the features' context (tr, lang, captureCopy, saveFile, G, D, views).
export function installCsvButtons(ctx, root = document.body) {
  const words = new Set(COPY_LABELS.flatMap((l) => [l, String(ctx.tr(l) ?? l)]));
  const isCopy = (b) =>
    b.tagName === 'BUTTON' && !b.classList.contains(CSV_CLASS) && (b.classList.contains(COPY_CLASS) || words.has(b.textContent.trim()));
  const add = (copy) => {
    const next = copy.nextElementSibling;
    if (next && next.classList.contains(CSV_CLASS)) return;
    const b = document.createElement('button');
    b.type = 'button';
    b.className = `${copy.className.replace(COPY_CLASS, '').trim() || 'btn btn-small'} ${CSV_CLASS}`;
    b.textContent = CSV_LABEL;
    b.title = 'La misma tabla que se copia, como archivo CSV (UTF-8)';
    b.addEventListener('click', () => saveCsv(ctx, copy));
    copy.insertAdjacentElement('afterend', b);
  };
  const scan = (node) => {
    if (node.nodeType !== 1) return;
    if (node.tagName === 'BUTTON') {
      if (isCopy(node)) add(node);
      return;
    }
    for (const b of node.querySelectorAll('button')) if (isCopy(b)) add(b);
  };
  scan(root);
  const obs = new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) scan(n);
  });
  obs.observe(root, { childList: true, subtree: true });
  return obs;
}

// The CSV of what `copy` copies, saved as a file named after the workbench
// and the table.
export async function saveCsv(ctx, copy) {
  const text = ctx.captureCopy(() => copy.click());
  if (text === null) return null;
  const stem = fileStem([ctx.G.nombre, ctx.D.MULTI ? ctx.views.viewLabel() : '', headingOf(copy) || 'Tabla']);
  return ctx.saveFile(ctx.csvText(text), stem, 'csv');
}
