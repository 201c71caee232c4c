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

// Builds the dialog for a page (ctx: the features' context); the document
// part is made on the first opening. Gives { open(id) }: opens the dialog
// for the registered target `id`, false when no target has that id.
export function makeLoadDialog(ctx) {
  const { D, registry, lang, F } = ctx;
  let el = null;
  let target = null;
  let sheets = null;
  // The name of the file the box's text came from (null: pasted or typed).
  let fileName = null;
  // The lines of a long text that the box does not show (null: it shows
  // the whole text), as text or, from a file, as UTF-8 bytes; they are
  // loaded after the box's lines.
  let rest = null;
  // Counts the readings, so that a slow one finished after another file
  // was chosen (or the dialog reopened) is dropped.
  let reading = 0;
  // The reading under way: its AbortController and the timer of its
  // progress line.
  let job = null;

  const $ = (sel) => el.querySelector(sel);
  const setError = (text) => {
    $('#loadError').textContent = text || '';
  };
  function setName(text, isFile) {
    const name = $('#loadName');
    // A file's name is shown as written; the initial words are translated.
    if (isFile) name.setAttribute('data-notr', '');
    else name.removeAttribute('data-notr');
    name.textContent = text;
  }
  // Puts a text in the box: a long one shows its first lines, with a line
  // under the box that says how many more are kept. showPart takes the text
  // already split (boxSplit).
  const showText = (text) => showPart(boxSplit(text));
  function showPart(part) {
    rest = part.rest;
    $('#loadBox').value = part.shown;
    const more = $('#loadMore');
    more.hidden = rest === null;
    more.textContent = rest === null ? '' : moreLines(part.shown.split('\n').length, part.more);
  }
  function dropRest() {
    rest = null;
    $('#loadMore').hidden = true;
    $('#loadMore').textContent = '';
  }

  function showSheets(list, pick) {
    const sel = $('#loadSheet');
    sel.replaceChildren(...(list || []).map((s, i) => new Option(s.name, String(i))));
    if (list && list.length) sel.value = String(pick);
    $('#loadSheetBox').hidden = !list || list.length < 2;
  }

  function build() {
    el = document.createElement('dialog');
    el.className = 'load-dialog';
    el.id = 'loadDialog';
    el.setAttribute('aria-labelledby', 'loadTitle');
    el.innerHTML =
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
    $('#loadBox').placeholder = D.BIOTIC ? EXAMPLE_MACRO : EXAMPLE_GROUPED;
    document.body.appendChild(el);
    $('#loadPick').addEventListener('click', () => $('#loadFile').click());
    $('#loadFile').addEventListener('change', () => {
      const file = $('#loadFile').files[0];
      if (file) chosen(file);
    });
    $('#loadSheet').addEventListener('change', () => {
      const s = sheets && sheets[Number($('#loadSheet').value)];
      if (!s) return;
      showPart(s.box);
      setError(s.error);
    });
    $('#loadStop').addEventListener('click', () => {
      stopReading();
      setName(NO_FILE, false);
      $('#loadFile').value = '';
    });
    // Replacing the whole text of the box (selecting all of it and typing,
    // pasting or deleting) leaves out the kept lines too.
    $('#loadBox').addEventListener('beforeinput', () => {
      const box = $('#loadBox');
      if (rest !== null && box.selectionStart === 0 && box.selectionEnd === box.value.length) dropRest();
    });
    $('#loadCancel').addEventListener('click', close);
    // Escape closes the dialog without close(): the reading ends too.
    el.addEventListener('close', stopReading);
    $('#loadGo').addEventListener('click', load);
  }

  // Ends the reading under way, if any: its job is cancelled and what it
  // would give is dropped.
  function stopReading() {
    reading++;
    if (!job) return;
    clearTimeout(job.timer);
    job.abort.abort();
    job = null;
    $('#loadProgress').hidden = true;
  }

  function close() {
    stopReading();
    if (el && el.open) el.close();
  }

  function showProgress(p) {
    const line = $('#loadProgressText');
    if (p.step === 'read' && p.total > 0) line.textContent = readingText(F.fmt(Math.floor((100 * p.done) / p.total)));
    else if (p.step === 'table') line.textContent = PREPARING;
  }

  async function chosen(file) {
    stopReading();
    const mine = reading;
    setName(file.name, true);
    sheets = null;
    fileName = null;
    showSheets(null);
    setError('');
    // The box holds nothing of an earlier file or paste while this one is read.
    showText('');
    const abort = new AbortController();
    job = { abort, timer: setTimeout(() => { $('#loadProgress').hidden = false; }, PROGRESS_AFTER) };
    showProgress({ step: 'read', done: 0, total: 1 });
    const input = { name: file.name, file, lang, hint: target.sheetHint ? [...target.sheetHint] : undefined };
    let r = null;
    let failure = null;
    try {
      r = await ctx.jobs.run('readTable', input, {
        signal: abort.signal,
        progress: (p) => {
          if (mine === reading) showProgress(p);
        },
      });
    } catch (e) {
      failure = e;
    }
    if (mine !== reading) return;
    clearTimeout(job.timer);
    job = null;
    $('#loadProgress').hidden = true;
    if (failure) {
      showText('');
      // Only the reader's own reasons are shown; anything else is said in
      // the program's words.
      setError(readFailure(typeof failure.reason === 'string' ? failure.reason : UNEXPECTED));
      return;
    }
    sheets = r.sheets || null;
    fileName = file.name;
    showSheets(sheets, r.pick);
    showPart(r.box);
    setError(r.error);
  }

  function load() {
    // The kept lines of a long text follow the box's lines, read alike.
    const box = $('#loadBox').value;
    const more = typeof rest === 'string' || rest === null ? rest : new TextDecoder().decode(rest);
    const text = boxText(more === null || !/\S/.test(box) ? box : box + (box.endsWith('\n') ? '' : '\n') + more);
    if (text === null) {
      setError(EMPTY_BOX);
      return;
    }
    const refused = target.load(text, { fileName });
    if (typeof refused === 'string' && refused !== '') {
      setError(refused);
      return;
    }
    close();
  }

  function open(id) {
    const t = registry.loadTargets.find((x) => x.id === id);
    if (!t) return false;
    if (!el) build();
    stopReading();
    target = t;
    sheets = null;
    fileName = null;
    $('#loadTitle').textContent = textOf(t.title);
    $('#loadText').textContent = textOf(t.text);
    $('#loadGo').textContent = textOf(t.button);
    $('#loadFile').value = '';
    setName(NO_FILE, false);
    showSheets(null);
    showText('');
    setError('');
    if (!el.open) el.showModal();
    $('#loadBox').focus();
    return true;
  }

  return { open, close };
}
