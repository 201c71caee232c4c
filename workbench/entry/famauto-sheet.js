// The automatic family on the data sheet: proposals kept up to date at every
// drawing, after a name is typed and when a family cell is emptied, the look
// of the family cells, the family card below the sheet ("Familia de cada
// taxón") and the lookup of the names the genus list does not know. The
// proposals themselves come from famauto.js.
import * as F from './famauto.js';
import { FAMDIC } from './famdic-page.js';
import { attrsOf } from './table.js';
import { taxQuery, taxStore } from '../taxa/taxon.js';
import { SLOTS } from '../frame/registry.js';

// How long after the last key in a name cell its row is proposed again.
export const TYPE_DELAY = 350;
// How long after a pasted or loaded table the automatic lookup starts.
export const AUTO_DELAY = 60;

// The score tables' names, until the indices give theirs.
const NO_TABLES = Object.freeze([]);

export const CARD_TITLE = 'Familia de cada taxón';
const INTRO =
  "Aquor propone la familia a partir del género, la especie o la familia escrita en la columna del taxón, y con ella calcula el BMWP', el ASPT' y el ABI.";
const LEGEND_PROP = 'En azul';
const LEGEND_PROP_TAIL = 'las propuestas;';
const LEGEND_AMBER = 'en ámbar';
const LEGEND_AMBER_TAIL = 'las que corrigen una grafía o piden elegir. Lo que escribas tú no se toca; si borras una celda, vuelve la propuesta.';
const ONLINE_LABEL = 'Buscar en GBIF al pegar';
const ONLINE_HINT = 'Lo que no está en la lista incorporada se busca en GBIF; necesita internet la primera vez, después queda guardado';
const ACCEPT_LABEL = 'Aceptar propuestas';
const ACCEPT_HINT = 'Las propuestas pasan a contar como escritas por ti: ya no cambian si cambias el nombre';
const NOTHING_TO_REVIEW =
  'Nada para revisar: todas las familias salen de la lista incorporada, del propio nombre o las escribiste tú.';
// The list was compiled from regional keys, not taken from GBIF: the
// footnote says so, and says where the "consulta a GBIF" proposals come from.
const FOOTNOTE =
  'Lista incorporada: géneros de macroinvertebrados acuáticos con registros en Sudamérica, con la familia aceptada, reunidos por el equipo de Aquor a partir de claves regionales y literatura taxonómica (no proviene de GBIF). Funciona sin internet. Las propuestas marcadas «consulta a GBIF» vienen de la consulta en línea. Los ancílidos van como Ancylidae porque así los puntúan el BMWP\' y el ABI.';

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

// The label of the lookup button and whether it can be pressed.
export function searchButton(running, pending) {
  if (running) return { label: 'Consultando GBIF…', disabled: true };
  if (pending > 0) return { label: `Buscar ${pending} en GBIF`, disabled: false };
  return { label: 'Nada que buscar', disabled: true };
}

// The parts of the status line: [text, kind] with kind '' (plain), 'prop'
// (blue chip), 'amber' (amber chip) or 'warn'.
export function statusParts(s, { running = false, error = null } = {}) {
  if (s.t === 0) return [['Primero carga la tabla.', '']];
  const out = [[`${s.c} de ${s.t} con familia`, '']];
  if (s.prop > 0) out.push([plural(s.prop, 'propuesta de Aquor', 'propuestas de Aquor'), 'prop']);
  if (s.mine > 0) out.push([plural(s.mine, 'escrita por ti', 'escritas por ti'), '']);
  if (s.revisar > 0) out.push([`${s.revisar} para revisar`, 'amber']);
  if (s.sin > 0) out.push([`${s.sin} sin familia`, 'warn']);
  if (running) out.push(['Consultando…', '']);
  else if (error !== null && error !== undefined) out.push([`Sin conexión con GBIF (${error})`, 'warn']);
  return out;
}

// The card's HTML for the counts `s` (famSummary) and the round's state.
export function cardHtml(s, { running = false, error = null, online = true, esc }) {
  const btn = searchButton(running, s.pendientes);
  const chip = (text, kind) =>
    kind ? `<span class="chip ${kind === 'warn' ? 'warn' : `fam-${kind}`}">${esc(text)}</span>` : `<span>${esc(text)}</span>`;
  const status = statusParts(s, { running, error }).map(([t, k]) => chip(t, k)).join(' <span class="fam-dot">·</span> ');
  const review = s.t === 0
    ? ''
    : s.review.length === 0
      ? `<p class="hint fam-none">${esc(NOTHING_TO_REVIEW)}</p>`
      : '<div class="table-wrap fam-review-wrap"><table class="data fam-review"><thead><tr><th>Taxón</th><th>Familia</th><th>Por qué</th></tr></thead><tbody>' +
        s.review
          .map(({ sp, fam, why }) =>
            `<tr><td data-notr>${esc(String(sp.name ?? '').trim())}</td>` +
            `<td>${fam ? `<span data-notr>${esc(fam)}</span>` : '<span class="chip warn">sin familia</span>'}</td>` +
            `<td>${esc(why)}</td></tr>`)
          .join('') +
        '</tbody></table></div>';
  return (
    `<div class="card fam-card" id="famCard"><div class="card-head"><h2>${esc(CARD_TITLE)}</h2><div class="actions">` +
    `<label class="fam-switch" title="${esc(ONLINE_HINT)}"><input type="checkbox" id="famOnline"${online ? ' checked' : ''}> <span>${esc(ONLINE_LABEL)}</span></label>` +
    `<button type="button" class="btn btn-small" id="famBuscar"${btn.disabled ? ' disabled' : ''}>${esc(btn.label)}</button>` +
    `<button type="button" class="btn btn-small btn-ghost" id="famAceptar" title="${esc(ACCEPT_HINT)}"${s.aceptables > 0 ? '' : ' disabled'}>${esc(ACCEPT_LABEL)}</button>` +
    '</div></div>' +
    `<p class="intro">${esc(INTRO)} <span class="chip fam-prop">${esc(LEGEND_PROP)}</span> ${esc(LEGEND_PROP_TAIL)} ` +
    `<span class="chip fam-amber">${esc(LEGEND_AMBER)}</span> ${esc(LEGEND_AMBER_TAIL)}</p>` +
    `<p class="fam-status" id="famStatus">${status}</p>${review}` +
    `<p class="hint fam-foot">${esc(FOOTNOTE)}</p></div>`
  );
}

const isFamAttr = (a) => !!a && (a.kind === 'familia' || a.key === 'familia');

// The sheet's cell look for a family cell: { cls, title, placeholder }.
export function famLook(sp, a) {
  const c = F.famCellState(sp, a);
  const look = { cls: c.tone ? `fam-${c.tone}` : '', title: c.title };
  look.placeholder = c.placeholder === null ? a.placeholder || '' : c.placeholder;
  return look;
}

const speciesOf = (app) => (Array.isArray(app.state.species) ? app.state.species : []);

// The family column of the view: { a, i } or null.
function famAttrOf(app) {
  const list = attrsOf(app.G, app.D, app.view);
  const i = list.findIndex(isFamAttr);
  return i < 0 ? null : { a: list[i], i };
}

// Gives a drawn family cell the row's family and look; the text of the
// focused cell stays as the user has it.
function paintCell(input, sp, a, { value = true } = {}) {
  const look = famLook(sp, a);
  const text = typeof sp.familia === 'string' ? sp.familia : '';
  if (value && document.activeElement !== input && input.value !== text) input.value = text;
  input.placeholder = look.placeholder;
  input.title = look.title;
  const td = input.parentElement;
  if (td) td.className = `attr ${look.cls}`.trim();
}

// The family cell of the row whose name cell is `nameInput`, when that
// row still shows sp.
function familyInputOf(app, nameInput, sp) {
  const fa = famAttrOf(app);
  if (!fa) return null;
  let name = nameInput && nameInput.isConnected ? nameInput : null;
  if (!name && nameInput) name = document.querySelector(`#sheet input.nm[data-r="${nameInput.dataset.r}"]`);
  if (!name || name.value.trim() !== String(sp.name ?? '').trim()) return null;
  const tr = name.closest('tr');
  const input = tr && tr.querySelector(`input.at[data-a="${fa.i}"]`);
  return input ? { input, a: fa.a } : null;
}

// Redraws the sheet, keeping the focused cell.
function redrawSheet(app) {
  const el = document.activeElement;
  const f = el instanceof HTMLInputElement && el.closest('#sheet')
    ? { r: el.dataset.r, c: el.dataset.c, a: el.dataset.a, s: el.selectionStart, e: el.selectionEnd }
    : null;
  app.drawTab('tab-datos');
  if (!f) return;
  const sel = f.a !== undefined ? `#sheet input.at[data-r="${f.r}"][data-a="${f.a}"]` : `#sheet input[data-r="${f.r}"][data-c="${f.c}"]`;
  const back = document.querySelector(sel);
  if (!back) return;
  back.focus({ preventScroll: true });
  try {
    back.setSelectionRange(f.s, f.e);
  } catch {
    // not a text input
  }
}

// The proposals taken as the user's families, with undo.
function aceptar(app) {
  app.undoable(
    (res) => (res.unchanged ? null : F.famAceptarMessage(res.n)),
    () => {
      const n = F.famAceptar(speciesOf(app));
      return n > 0 ? { n } : { unchanged: true };
    },
    () => redrawSheet(app),
  );
}

// Binds the automatic family to a page. `dic` is the genus list; `fetch`
// and the timers may be given by tests.
export function makeFamAuto(app, { dic = FAMDIC, fetch = (...a) => window.fetch(...a) } = {}) {
  let running = false;
  let lastError = null;
  let holder = null;
  let cardFrame = 0;
  const typing = new Map();

  const species = () => speciesOf(app);
  const fctx = () => ({ dic, taxref: app.state.taxref, tableNames: NO_TABLES });

  // ---- the card

  function drawCard() {
    if (!holder || !holder.isConnected) return;
    let box = holder.querySelector('#famCard');
    if (!box) {
      box = document.createElement('div');
      holder.appendChild(box);
    } else box = box.parentElement;
    box.className = 'fam-slot';
    box.innerHTML = cardHtml(F.famSummary(species()), { running, error: lastError, online: F.famOnlineOn(app.state), esc: app.esc });
    box.querySelector('#famOnline').addEventListener('change', (ev) => {
      const msg = F.setFamOnline(app.state, ev.target.checked);
      app.touch();
      app.toast(msg);
    });
    box.querySelector('#famBuscar').addEventListener('click', () => famBuscarGBIF(false));
    box.querySelector('#famAceptar').addEventListener('click', () => aceptar(app));
  }
  // After an edit in a cell, once per frame.
  const drawCardSoon = () => {
    if (cardFrame) return;
    cardFrame = requestAnimationFrame(() => {
      cardFrame = 0;
      drawCard();
    });
  };

  // The row's proposal again, 350 ms after the last key in its name cell.
  function nameTyped(ctx, sp, nameInput) {
    if (!sp) return;
    window.clearTimeout(typing.get(sp));
    typing.set(sp, window.setTimeout(() => {
      typing.delete(sp);
      if (!species().includes(sp)) return;
      if (!F.famAutoSp(sp, fctx())) return;
      app.touch();
      const cell = familyInputOf(app, nameInput, sp);
      if (cell) paintCell(cell.input, sp, cell.a);
      drawCard();
    }, TYPE_DELAY));
  }

  // ---- the lookup

  async function famBuscarGBIF(auto = false) {
    if (running) return;
    const { rows, queries } = F.famPending(species());
    if (rows.length === 0) {
      if (!auto) app.toast('No queda nada por buscar en GBIF');
      return;
    }
    running = true;
    drawCard();
    const reino = app.D.FAM_REINO;
    const ask = (parts) => taxQuery(parts, reino, { fetch, server: !!app.appInfo });
    let res;
    try {
      res = await F.famLookup(queries, ask);
    } finally {
      running = false;
    }
    lastError = res.error;
    const fecha = new Date().toISOString();
    // The answers go in, and the undo snapshot is taken, only now: what was
    // typed while the requests ran stays on undo.
    app.undoable(
      () => F.famLookupMessage({ error: res.error, found: F.famFoundByLookup(rows.filter((sp) => species().includes(sp))), pending: rows.length }),
      () => {
        const stored = taxStore(app.state, res.answers, fecha);
        const changed = F.famAutoAll(species(), fctx());
        return stored > 0 || changed > 0 ? { stored, changed } : { unchanged: true };
      },
      () => redrawSheet(app),
      // After a paste the lookup's message goes under the paste's.
      { keep: auto },
    );
    // Nothing changed: the card still says the round is over.
    drawCard();
  }

  // After a whole table was pasted or loaded (the sheet was just drawn,
  // which proposed every row): the lookup, when it is on and needed.
  function famTrasCargar() {
    if (F.famAutoAll(species(), fctx()) > 0) {
      app.touch();
      redrawSheet(app);
    }
    if (F.famOnlineOn(app.state) && F.famPending(species()).rows.length > 0) {
      window.setTimeout(() => famBuscarGBIF(true), AUTO_DELAY);
    }
  }

  const sheet = {
    beforeDraw() {
      F.famAutoAll(species(), fctx());
    },
    attrLook(ctx, sp, a) {
      return isFamAttr(a) ? famLook(sp, a) : null;
    },
    // A family typed or pasted is the user's.
    attrTyped(ctx, sp, a, input) {
      if (!isFamAttr(a)) return;
      delete sp.famAuto;
      if (input) paintCell(input, sp, a, { value: false });
      drawCardSoon();
    },
    attrPasted(ctx, sp, a) {
      if (isFamAttr(a)) delete sp.famAuto;
    },
    // An emptied family cell gets its proposal back when it is left.
    attrLeft(ctx, sp, a, input) {
      if (!isFamAttr(a) || !sp) return false;
      if (F.famAutoSp(sp, fctx())) {
        app.touch();
        if (input) paintCell(input, sp, a, { value: false });
        if (input && input.value !== (sp.familia || '')) input.value = sp.familia || '';
        drawCard();
      }
      return false;
    },
    nameTyped,
  };

  // The card's box under the sheet, given at every drawing of the sheet.
  const drawInto = (box) => {
    holder = box;
    drawCard();
  };
  return { sheet, famBuscarGBIF, famTrasCargar, aceptar, drawCard, drawInto, running: () => running };
}

export function famFeature(ctx) {
  if (!ctx.D.FAMAUTO || !FAMDIC) return {};
  const fam = makeFamAuto(ctx);
  return {
    name: 'famauto',
    api: { famBuscarGBIF: fam.famBuscarGBIF, aceptar: fam.aceptar, running: fam.running },
    sheet: fam.sheet,
    extraKeys: ['tax', 'taxref'],
    cards: [{ slot: SLOTS.sheetAfter, render: (holder) => fam.drawInto(holder) }],
    afterTableLoad: () => fam.famTrasCargar(),
  };
}
