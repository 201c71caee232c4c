// The load dialog: a table read from a workbook or a delimited text file,
// shown as tab-separated text in an editable box, then handed to a target
// (the taxa table, the physico-chemical table, a score table…). Targets are
// what features register at the frame's `loadTargets` point (see
// frame/registry.js); the dialog knows none of them by name. The reading
// itself is in load.js, run off the page's thread as the frame's job
// "readTable" (read-job.js).
import { boxText, boxSplit, moreLines, readFailure, EMPTY_BOX, UNEXPECTED } from './load.js';

const CHOOSE = 'Elegir archivo…';
const NO_FILE = 'Excel (.xlsx) o CSV';
const PASTE_LINE = 'o pega aquí la tabla copiada. Lo que leas del archivo también aparece aquí y lo puedes revisar antes de cargar.';
const ACCEPT = '.xlsx,.xlsm,.csv,.txt,.tsv,.xls';
const STOP = 'Cancelar';
const PREPARING = 'Preparando la tabla…';
export const readingText = (pct) => `Leyendo el archivo… ${pct} %`;
// A reading that lasts longer than this shows its progress line.
export const PROGRESS_AFTER = 300;
// The box's example tables.
export const EXAMPLE_MACRO = 'Taxón\tS1\tS2\nBaetidae\t12\t4\nChironomidae\t30\t18\nHyalella\t5\t0';
export const EXAMPLE_GROUPED = 'Taxón\tGrupo\tP1\tP2\nMicrocystis sp.\tCianobacterias\t120\t35\nCosmarium sp.\tDesmidiáceas\t8\t14';

// A target's text member: a text, or a function giving it when the dialog
// opens.
const textOf = (v) => String((typeof v === 'function' ? v() : v) ?? '');

// The dialog's HTML.
const dialogHtml = () =>
  '<h2 id="loadTitle"></h2><p class="intro" id="loadText"></p>' +
  '<div class="load-file">' +
  `<button type="button" class="btn btn-small" id="loadPick">${CHOOSE}</button>` +
  `<input type="file" id="loadFile" accept="${ACCEPT}" hidden>` +
  `<span class="load-name" id="loadName">${NO_FILE}</span>` +
  '<label class="load-sheet" id="loadSheetBox" hidden>Hoja <select id="loadSheet" data-notr></select></label>' +
  '</div>' +
  `<p class="hint">${PASTE_LINE}</p>` +
  '<textarea id="loadBox" rows="12" spellcheck="false" autocomplete="off"></textarea>' +
  '<p class="hint load-more" id="loadMore" hidden></p>' +
  '<p class="load-progress" id="loadProgress" role="status" hidden><span id="loadProgressText"></span> ' +
  `<button type="button" class="btn btn-small btn-ghost" id="loadStop">${STOP}</button></p>` +
  '<p class="load-error" id="loadError" role="alert"></p>' +
  '<div class="actions"><button type="button" class="btn btn-ghost" id="loadCancel">Cancelar</button>' +
  '<button type="button" class="btn btn-primary" id="loadGo"></button></div>';

// The dialog `dlg`, whose members are:
//   ctx       the features' context
//   el        the dialog element, null before the first opening
//   target    the registered target it loads into
//   sheets    the workbook's sheets read, null for a text
//   fileName  the name of the file the box's text came from (null: pasted
//             or typed)
//   rest      the lines of a long text that the box does not show (null: it
//             shows the whole text), as text or, from a file, as UTF-8
//             bytes; they are loaded after the box's lines
//   reading   counts the readings, so that a slow one finished after another
//             file was chosen (or the dialog reopened) is dropped
//   job       the reading under way: its AbortController and the timer of
//             its progress line
const $ = (dlg, sel) => dlg.el.querySelector(sel);

function setError(dlg, text) {
  $(dlg, '#loadError').textContent = text || '';
}

function setName(dlg, text, isFile) {
  const name = $(dlg, '#loadName');
  // A file's name is shown as written; the initial words are translated.
  if (isFile) name.setAttribute('data-notr', '');
  else name.removeAttribute('data-notr');
  name.textContent = text;
}

// Puts a text in the box: a long one shows its first lines, with a line
// under the box that says how many more are kept. showPart takes the text
// already split (boxSplit).
const showText = (dlg, text) => showPart(dlg, boxSplit(text));

function showPart(dlg, part) {
  dlg.rest = part.rest;
  $(dlg, '#loadBox').value = part.shown;
  const more = $(dlg, '#loadMore');
  more.hidden = dlg.rest === null;
  more.textContent = dlg.rest === null ? '' : moreLines(part.shown.split('\n').length, part.more);
}

function dropRest(dlg) {
  dlg.rest = null;
  $(dlg, '#loadMore').hidden = true;
  $(dlg, '#loadMore').textContent = '';
}

function showSheets(dlg, list, pick) {
  const sel = $(dlg, '#loadSheet');
  sel.replaceChildren(...(list || []).map((s, i) => new Option(s.name, String(i))));
  if (list && list.length) sel.value = String(pick);
  $(dlg, '#loadSheetBox').hidden = !list || list.length < 2;
}

function build(dlg) {
  const el = document.createElement('dialog');
  dlg.el = el;
  el.className = 'load-dialog';
  el.id = 'loadDialog';
  el.setAttribute('aria-labelledby', 'loadTitle');
  el.innerHTML = dialogHtml();
  $(dlg, '#loadBox').placeholder = dlg.ctx.D.BIOTIC ? EXAMPLE_MACRO : EXAMPLE_GROUPED;
  document.body.appendChild(el);
  $(dlg, '#loadPick').addEventListener('click', () => $(dlg, '#loadFile').click());
  $(dlg, '#loadFile').addEventListener('change', () => {
    const file = $(dlg, '#loadFile').files[0];
    if (file) chosen(dlg, file);
  });
  $(dlg, '#loadSheet').addEventListener('change', () => {
    const s = dlg.sheets && dlg.sheets[Number($(dlg, '#loadSheet').value)];
    if (!s) return;
    showPart(dlg, s.box);
    setError(dlg, s.error);
  });
  $(dlg, '#loadStop').addEventListener('click', () => {
    stopReading(dlg);
    setName(dlg, NO_FILE, false);
    $(dlg, '#loadFile').value = '';
  });
  // Replacing the whole text of the box (selecting all of it and typing,
  // pasting or deleting) leaves out the kept lines too.
  $(dlg, '#loadBox').addEventListener('beforeinput', () => {
    const box = $(dlg, '#loadBox');
    if (dlg.rest !== null && box.selectionStart === 0 && box.selectionEnd === box.value.length) dropRest(dlg);
  });
  $(dlg, '#loadCancel').addEventListener('click', () => close(dlg));
  // Escape closes the dialog without close(): the reading ends too.
  el.addEventListener('close', () => stopReading(dlg));
  $(dlg, '#loadGo').addEventListener('click', () => load(dlg));
}

// Ends the reading under way, if any: its job is cancelled and what it
// would give is dropped.
function stopReading(dlg) {
  dlg.reading++;
  if (!dlg.job) return;
  clearTimeout(dlg.job.timer);
  dlg.job.abort.abort();
  dlg.job = null;
  $(dlg, '#loadProgress').hidden = true;
}

function close(dlg) {
  stopReading(dlg);
  if (dlg.el && dlg.el.open) dlg.el.close();
}

function showProgress(dlg, p) {
  const line = $(dlg, '#loadProgressText');
  if (p.step === 'read' && p.total > 0) line.textContent = readingText(dlg.ctx.F.fmt(Math.floor((100 * p.done) / p.total)));
  else if (p.step === 'table') line.textContent = PREPARING;
}

// Empties the dialog for a file being read.
function startReading(dlg, file) {
  stopReading(dlg);
  setName(dlg, file.name, true);
  dlg.sheets = null;
  dlg.fileName = null;
  showSheets(dlg, null);
  setError(dlg, '');
  // The box holds nothing of an earlier file or paste while this one is read.
  showText(dlg, '');
  const abort = new AbortController();
  dlg.job = { abort, timer: setTimeout(() => { $(dlg, '#loadProgress').hidden = false; }, PROGRESS_AFTER) };
  showProgress(dlg, { step: 'read', done: 0, total: 1 });
  return abort;
}

async function chosen(dlg, file) {
  const abort = startReading(dlg, file);
  const mine = dlg.reading;
  const { ctx, target } = dlg;
  const input = { name: file.name, file, lang: ctx.lang, hint: target.sheetHint ? [...target.sheetHint] : undefined };
  let r = null;
  let failure = null;
  try {
    r = await ctx.jobs.run('readTable', input, {
      signal: abort.signal,
      progress: (p) => {
        if (mine === dlg.reading) showProgress(dlg, p);
      },
    });
  } catch (e) {
    failure = e;
  }
  if (mine !== dlg.reading) return;
  clearTimeout(dlg.job.timer);
  dlg.job = null;
  $(dlg, '#loadProgress').hidden = true;
  if (failure) {
    showText(dlg, '');
    // Only the reader's own reasons are shown; anything else is said in
    // the program's words.
    setError(dlg, readFailure(typeof failure.reason === 'string' ? failure.reason : UNEXPECTED));
    return;
  }
  dlg.sheets = r.sheets || null;
  dlg.fileName = file.name;
  showSheets(dlg, dlg.sheets, r.pick);
  showPart(dlg, r.box);
  setError(dlg, r.error);
}

function load(dlg) {
  // The kept lines of a long text follow the box's lines, read alike.
  const box = $(dlg, '#loadBox').value;
  const { rest } = dlg;
  const more = typeof rest === 'string' || rest === null ? rest : new TextDecoder().decode(rest);
  const text = boxText(more === null || !/\S/.test(box) ? box : box + (box.endsWith('\n') ? '' : '\n') + more);
  if (text === null) {
    setError(dlg, EMPTY_BOX);
    return;
  }
  const refused = dlg.target.load(text, { fileName: dlg.fileName });
  if (typeof refused === 'string' && refused !== '') {
    setError(dlg, refused);
    return;
  }
  close(dlg);
}

function open(dlg, id) {
  const t = dlg.ctx.registry.loadTargets.find((x) => x.id === id);
  if (!t) return false;
  if (!dlg.el) build(dlg);
  stopReading(dlg);
  dlg.target = t;
  dlg.sheets = null;
  dlg.fileName = null;
  $(dlg, '#loadTitle').textContent = textOf(t.title);
  $(dlg, '#loadText').textContent = textOf(t.text);
  $(dlg, '#loadGo').textContent = textOf(t.button);
  $(dlg, '#loadFile').value = '';
  setName(dlg, NO_FILE, false);
  showSheets(dlg, null);
  showText(dlg, '');
  setError(dlg, '');
  if (!dlg.el.open) dlg.el.showModal();
  $(dlg, '#loadBox').focus();
  return true;
}

// Builds the dialog for a page (ctx: the features' context); the document
// part is made on the first opening. Gives { open(id) }: opens the dialog
// for the registered target `id`, false when no target has that id.
export function makeLoadDialog(ctx) {
  const dlg = { ctx, el: null, target: null, sheets: null, fileName: null, rest: null, reading: 0, job: null };
  return { open: (id) => open(dlg, id), close: () => close(dlg) };
}
