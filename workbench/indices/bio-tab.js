// Tab 5 of the macroinvertebrate workbench, "Índices bióticos": the guide,
// the score tables with their loading, switching and removing, the ABI's
// reference value, the results per site with their classes, the notes, three
// class-coloured charts, the class tables and the copy for a spreadsheet.
// The indices themselves are computed once per change, in the site rows.
import {
  BIO_IDX, BMWP_CLASSES, ASPT_CLASSES, abiClasses, BMWP_LINES, ASPT_LINES, abiLines, ABI_REF_CITA, ASPT_CITA, ASPT_LIST,
  ASPT_ROUND, ABI_NOTE, BMWP_CLASS_NOTE, ABI_CLASS_NOTE, BMWP_CHART_SUB, ASPT_CHART_SUB,
} from './bio-tables.js';
import {
  refTab, loadedTab, complementOn, abiRef, setAbiRef, bioPrepare, bioAddToRow, BIO_VARS, abiAltWarn, removeRefTable,
  setComplement,
} from './bio.js';
import { bioCopyText, bioNoteParts, BIO_NO_NOTES, BIO_EMPTY, tableLine, refLoadTarget, scoreDec } from './bio-text.js';
import { classOf, withDec } from './common.js';
import { bioBarsSvg, classChipStyle } from '../charts/bars.js';
import { readNumber, decimalOf } from '../frame/numeric.js';
import { bioSheet, bioBookInput } from './bio-book.js';

// Above this many sites the charts wait until they come near the window.
const LAZY_ROWS = 40;
// The reference field redraws the tab this long after the last key.
const REF_DELAY = 500;

const IDS = ['bmwp', 'bmwpc', 'abi'];

export const BIO_LEAD =
  "BMWP', ASPT' y ABI por sitio, calculados con las familias de la tabla de la pestaña 1. Estos índices usan presencia: cuántos individuos haya de cada familia no cambia el puntaje.";
export { BIO_EMPTY };

// The guide's three columns: name, subtitle, when, how, mind.
const GUIDE = [
  {
    id: 'bmwp', name: "BMWP' del NOA", sub: 'Índice principal del Noroeste Argentino',
    when: 'Ríos y arroyos de montaña y pedemonte del Noroeste Argentino; es el índice principal para la región.',
    how: 'Suma del puntaje (1 a 10) de cada familia presente. Las familias que la tabla del NOA no tiene se completan con la tabla boliviana (BMWP/Bol), si está activada.',
    mind: 'Es una suma: depende del esfuerzo de muestreo. Compara sólo sitios muestreados con el mismo método.',
  },
  {
    id: 'aspt', name: "ASPT'", sub: 'Puntaje promedio por familia',
    when: "Siempre junto al BMWP', nunca solo.",
    how: "BMWP' dividido por el número de familias con puntaje. Al ser un promedio, depende menos del esfuerzo de muestreo.",
    mind: 'Con pocas familias, una sola mueve mucho el valor.',
  },
  {
    id: 'abi', name: 'ABI', sub: 'Andean Biotic Index',
    when: 'Ríos altoandinos desde 2000 m s.n.m. hasta el límite de las nieves.',
    how: 'Suma del puntaje de cada familia presente, con su propia tabla.',
    mind: 'Bajo 2000 m no está calibrado: se calcula igual y se marca con un aviso junto al valor.',
  },
];

const RULES = [
  ['Familias sin puntaje', 'Una familia presente que no está en la tabla no suma nada; se informa por sitio, debajo de los resultados.'],
  ['Familia antes que orden', 'Una familia con entrada propia usa su puntaje, aunque una entrada de varias familias cubra su orden.'],
  ['Chironomidae rojos', 'Para puntuarlos aparte, cárgalos en la tabla como una fila «Chironomidae (rojos)».'],
  ['Scirtidae y Helodidae', 'Cualquiera de los dos nombres encuentra el puntaje.'],
];

export function makeBio(ctx) {
  const { esc } = ctx;
  let host = null;
  // Which tables show their entries, and which has its paste box open.
  const shown = new Set();
  let refTimer = null;

  const bio = () => ctx.state.bio;
  const dec = () => decimalOf(ctx.lang);
  const num = (v, d) => ctx.fmt(v, d);

  // ---- pieces of markup

  // A class chip: the class name on its class colour, the meaning and range
  // in its tooltip. Roman numerals are left as written.
  const chip = (c, { notr = false } = {}) => {
    if (!c) return '<span class="muted">—</span>';
    const name = notr ? `<span data-notr>${esc(c.name)}</span>` : esc(c.name);
    return `<span class="chip cls" style="${classChipStyle(c.col)}" title="${esc(`${c.meaning} · rango ${withDec(c.range, dec())}`)}">${name}</span>`;
  };

  // A stored name or source line is data: the translation leaves it alone.
  const data = (t) => `<span data-notr>${esc(t)}</span>`;
  // The ASPT' class note: which classes these are (a sentence of ours, the
  // citation inside it stays as written), then the classes and the
  // rounding, which the dictionaries give with the language's decimal mark.
  const asptNote = () => `<span>${esc(ASPT_CITA)}</span> <span>${esc(ASPT_LIST)}</span> <span>${esc(ASPT_ROUND)}</span>`;

  function guideHtml() {
    const cols = GUIDE.map((g) => {
      const cita = g.id === 'aspt' ? BIO_IDX.bmwp.cita : BIO_IDX[g.id].cita;
      const extra = g.id === 'aspt' ? asptNote() : g.id === 'abi' ? esc(ABI_NOTE) : '';
      return (
        `<div class="bio-col" data-guide="${g.id}"><h3>${esc(g.name)}</h3><p class="hint">${esc(g.sub)}</p>` +
        `<p><b>Cuándo usarlo:</b> ${esc(g.when)}</p><p><b>Cómo se calcula:</b> ${esc(g.how)}</p>` +
        `<p><b>Para tener en cuenta:</b> ${esc(g.mind)}</p>` +
        (extra ? `<p class="hint">${extra}</p>` : '') +
        `<p class="hint bio-cita">${data(cita)}</p>` +
        (g.id === 'abi' ? `<p class="hint bio-cita">${data(ABI_REF_CITA)}</p>` : '') +
        '</div>'
      );
    }).join('');
    const rules = RULES.map(([h, t]) => `<li><b>${esc(h)}.</b> ${esc(t)}</li>`).join('');
    return (
      `<div class="card" id="bio-guide"><div class="card-head"><h2>Qué índice usar</h2></div>` +
      `<div class="bio-guide">${cols}</div><ul class="bio-rules">${rules}</ul></div>`
    );
  }

  function entriesHtml(id, tab) {
    const anyOrden = tab.rows.some((r) => r.orden);
    const head = `<tr><th>Familia o grupo</th><th class="num">Puntaje</th>${anyOrden ? '<th>Orden</th>' : ''}</tr>`;
    const body = tab.rows
      .map((r) => `<tr><td>${data(r.name)}</td><td class="num">${esc(num(r.score, scoreDec(r.score)))}</td>${anyOrden ? `<td>${data(r.orden)}</td>` : ''}</tr>`)
      .join('');
    return (
      `<div class="bio-entries" data-entries="${id}"><p class="hint">${esc(`${BIO_IDX[id].short}: ${tab.rows.length} entradas`)}</p>` +
      `<div class="table-wrap tall"><table class="data res"><thead>${head}</thead><tbody>${body}</tbody></table></div></div>`
    );
  }



  function tablesHtml() {
    const lines = IDS.map((id) => {
      const tab = refTab(bio(), id);
      const loaded = loadedTab(bio(), id);
      const line = tableLine(id, tab);
      let status;
      if (!tab) status = esc(line.status);
      else {
        const src = tab.builtIn ? tab.fuente : tab.archivo;
        // The source line of a built-in table is this program's text; a
        // file name is the user's.
        const own = tab.builtIn || src === 'tabla pegada';
        status = `<span>${esc(`Cargada: ${tab.rows.length} entradas`)}</span> · ${own ? `<span>${esc(src)}</span>` : data(src)}`;
      }
      const off = id === 'bmwpc' && !tab;
      const buttons = [
        `<button type="button" class="btn btn-small" data-act="load" data-id="${id}">${off ? 'Cargar tabla' : 'Reemplazar'}</button>`,
      ];
      if (id === 'bmwpc') buttons.push(`<button type="button" class="btn btn-small" data-act="switch" data-id="${id}">${off ? 'Activar' : 'Desactivar'}</button>`);
      if (tab) buttons.push(`<button type="button" class="btn btn-small" data-act="view" data-id="${id}" aria-expanded="${shown.has(id)}">Ver</button>`);
      if (loaded) {
        buttons.push(`<button type="button" class="btn btn-small" data-act="remove" data-id="${id}">${id === 'bmwpc' ? 'Quitar' : 'Volver a la de Aquor'}</button>`);
      }
      return (
        `<div class="bio-table" data-tab="${id}"><div class="bio-table-line"><div><b>${esc(line.title)}</b>` +
        `<div class="hint bio-status">${status}</div></div><div class="actions">${buttons.join('')}</div></div>` +
        (tab && shown.has(id) ? entriesHtml(id, tab) : '') +
        '</div>'
      );
    }).join('');
    return `<div class="card" id="bio-tables"><div class="card-head"><h2>Tablas de puntaje</h2></div>${lines}</div>`;
  }

  function refHtml(R) {
    const k = abiClasses(R);
    const chips = k.map((c) => `${chip(c)} <span class="num">${esc(c.range)}</span>`).join(' · ');
    return (
      `<div class="bio-ref"><label for="bio-abiref">Valor de referencia del ABI para la cuenca</label> ` +
      `<input id="bio-abiref" class="num" inputmode="decimal" placeholder="96" value="${esc(ctx.decOut(R))}">` +
      `<span class="hint bio-ref-classes">Clases: ${chips}</span></div>`
    );
  }

  // The results of every site of the analysis: { sites, rows (bioticRow), alt, R }.
  function compute() {
    const t = ctx.rows();
    const rows = t.rows.filter((r) => r.bio);
    return { sites: rows.map((r) => r.s), rows: rows.map((r) => r.bio), alt: rows.map((r) => r.C), R: abiRef(bio()) };
  }

  function resultsHtml(c) {
    const copy = `<div class="actions"><button type="button" class="btn btn-small" id="bio-copy">Copiar tabla para Excel</button></div>`;
    const headOf = (sym, name, title = '') =>
      `<th class="num"${title ? ` title="${esc(title)}"` : ''}><span class="sym" data-notr>${esc(sym)}</span> <span class="nm">${esc(name)}</span></th>`;
    if (c.sites.length === 0) {
      return `<div class="card" id="bio-results"><div class="card-head"><h2>Resultados por sitio</h2>${copy}</div><p class="empty">${esc(BIO_EMPTY)}</p></div>`;
    }
    const abiK = abiClasses(c.R);
    const head =
      '<tr><th class="rowhead">Sitio</th>' +
      headOf('Alt', 'Altitud (m)', 'Se carga en la pestaña 2, Diversidad alfa') +
      headOf('F', 'Familias') +
      headOf("BMWP'", 'Puntaje') +
      '<th>Clase</th>' +
      headOf('n', 'Con puntaje', 'Familias que encontraron puntaje en la tabla') +
      headOf("ASPT'", "BMWP' / n") +
      '<th>Clase</th>' +
      headOf('ABI', 'Puntaje') +
      '<th>Clase</th></tr>';
    const body = c.rows
      .map((r, i) => {
        const s = c.sites[i];
        const name = s.name ? ` <span class="muted">${esc(s.name)}</span>` : '';
        const warn = abiAltWarn(c.alt[i]);
        const mark = warn ? ` <span class="bio-alt warn" data-warn="${warn.kind}" title="${esc(warn.tip)}">${esc(warn.mark)}</span>` : '';
        return (
          `<tr data-site="${esc(s.code)}"><th class="rowhead"><b class="mono">${esc(s.code)}</b>${name}</th>` +
          `<td class="num">${esc(num(c.alt[i], 0))}</td><td class="num">${r.F}</td>` +
          `<td class="num">${esc(num(r.BMWP, 0))}</td><td data-cls="bmwp">${chip(classOf(BMWP_CLASSES, r.BMWP), { notr: true })}</td>` +
          `<td class="num">${r.bmwp.n}</td><td class="num">${esc(num(r.ASPT, 2))}</td><td data-cls="aspt">${chip(classOf(ASPT_CLASSES, r.ASPT))}</td>` +
          `<td class="num">${esc(num(r.ABI, 0))}${mark}</td><td data-cls="abi">${chip(classOf(abiK, r.ABI))}</td></tr>`
        );
      })
      .join('');
    return (
      `<div class="card" id="bio-results"><div class="card-head"><h2>Resultados por sitio</h2>${copy}</div>` +
      `<p class="hint">Pasa el cursor sobre una clase para ver su significado y su rango.</p>` +
      `<div class="table-wrap tall"><table class="data res" id="bio-table"><thead>${head}</thead><tbody>${body}</tbody></table></div>` +
      '<div id="bio-notes"></div></div>'
    );
  }

  function notesHtml(c) {
    const items = [];
    c.rows.forEach((r, i) => {
      const parts = bioNoteParts(r, num);
      if (parts.length === 0) return;
      const html = parts
        .map((p) => `<span class="${p.muted ? 'muted' : ''}"><b>${esc(p.head)}</b>: ${data(p.text)}</span>`)
        .join(' · ');
      items.push(`<li data-site="${esc(c.sites[i].code)}"><b class="mono">${esc(c.sites[i].code)}</b> ${html}</li>`);
    });
    return items.length ? `<ul class="bio-notes">${items.join('')}</ul>` : `<p class="hint">${esc(BIO_NO_NOTES)}</p>`;
  }

  // The notes stand below the results: with many sites they are written
  // when they come near the window, after what is on screen.
  function drawNotes(c) {
    const el = host.querySelector('#bio-notes');
    if (!el) return;
    const draw = () => {
      el.innerHTML = notesHtml(c);
    };
    if (c.sites.length > LAZY_ROWS) ctx.drawWhenNear(el, draw);
    else draw();
  }

  // The three charts: id, title, subtitle, values, classes, limit lines, decimals.
  const chartDefs = (c) => [
    {
      id: 'bmwp', title: "BMWP' por sitio", sub: BMWP_CHART_SUB, label: "BMWP'",
      values: c.rows.map((r) => r.BMWP), classes: BMWP_CLASSES, lines: BMWP_LINES.map((v) => ({ value: v, label: String(v) })), d: 0,
    },
    {
      id: 'aspt', title: "ASPT' por sitio", sub: ASPT_CHART_SUB, label: "ASPT'",
      values: c.rows.map((r) => r.ASPT), classes: ASPT_CLASSES, lines: ASPT_LINES.map((v) => ({ value: v, label: ctx.decOut(v) })), d: 2,
    },
    {
      id: 'abi', title: 'ABI por sitio', sub: 'Color según las clases calculadas con el valor de referencia', label: 'ABI',
      values: c.rows.map((r) => r.ABI), classes: abiClasses(c.R), lines: abiLines(c.R).map((v) => ({ value: v, label: String(v) })), d: 0,
    },
  ];

  function chartsHtml(c) {
    if (c.sites.length === 0) return '<div class="bio-charts" id="bio-charts"></div>';
    return (
      '<div class="bio-charts" id="bio-charts">' +
      chartDefs(c)
        .map((ch) => `<div class="card chart-card" data-chart="${ch.id}"><div class="card-head"><h3>${esc(ch.title)}</h3></div><p class="hint">${esc(ch.sub)}</p><div class="chart" id="bio-chart-${ch.id}"></div></div>`)
        .join('') +
      '</div>'
    );
  }

  function drawCharts(c) {
    if (c.sites.length === 0) return;
    const lazy = c.sites.length > LAZY_ROWS;
    for (const ch of chartDefs(c)) {
      const el = host.querySelector(`#bio-chart-${ch.id}`);
      const draw = () => {
        el.innerHTML = bioBarsSvg(Math.max(320, el.clientWidth || 640), c.sites, ch.values, ch.classes, ch.label, ch.lines, ch.d, null, num);
      };
      if (lazy) ctx.drawWhenNear(el, draw);
      else draw();
    }
  }

  function classTablesHtml(R) {
    const table = (title, scale, noteHtml, notr) =>
      `<div class="bio-classes"><h3>${esc(title)}</h3><table class="data res"><thead><tr><th>Clase</th><th>Rango</th><th>Significado</th></tr></thead><tbody>` +
      scale.map((c) => `<tr><td>${chip(c, { notr })}</td><td class="num">${esc(withDec(c.range, dec()))}</td><td>${esc(c.meaning)}</td></tr>`).join('') +
      `</tbody></table><p class="hint">${noteHtml}</p></div>`;
    const Rtext = num(R, Number.isInteger(R) ? 0 : 1);
    return (
      `<details class="card bio-class-tables" id="bio-class-tables"><summary>Clases de calidad de cada índice</summary><div class="bio-guide">` +
      table("BMWP' del NOA", BMWP_CLASSES, esc(BMWP_CLASS_NOTE), true) +
      table("ASPT'", ASPT_CLASSES, asptNote(), false) +
      table(`ABI · referencia de la cuenca ${Rtext}`, abiClasses(R), esc(ABI_CLASS_NOTE), false) +
      '</div></details>'
    );
  }

  // ---- drawing

  function render(panel) {
    host = panel;
    window.clearTimeout(refTimer);
    refTimer = null;
    const c = compute();
    const open = panel.querySelector('#bio-class-tables')?.open === true;
    panel.innerHTML =
      `<div class="card"><div class="card-head"><h2>Índices bióticos de calidad del agua</h2></div><p class="intro">${esc(BIO_LEAD)}</p></div>` +
      guideHtml() +
      tablesHtml() +
      `<div class="card" id="bio-ref">${refHtml(c.R)}</div>` +
      resultsHtml(c) +
      chartsHtml(c) +
      classTablesHtml(c.R);
    if (open) panel.querySelector('#bio-class-tables').open = true;
    drawNotes(c);
    drawCharts(c);
    wire(c);
  }

  const redraw = () => {
    if (host && ctx.currentTab() === 'tab-bio') render(host);
  };

  // ---- changes

  const target = (id) => loadTarget(ctx, id, redraw);

  // The load dialog, with the score table as its target.
  const openLoad = (id) => ctx.openLoadDialog(`ref:${id}`);

  function wire(c) {
    host.querySelector('#bio-copy').onclick = () => {
      if (c.sites.length === 0) {
        ctx.toast('No hay sitios para copiar');
        return;
      }
      ctx.copyTable(bioCopyText({ sites: c.sites, rows: c.rows, alt: c.alt, R: c.R, dec: dec() }));
    };
    for (const b of host.querySelectorAll('#bio-tables [data-act]')) {
      const id = b.dataset.id;
      b.onclick = () => {
        switch (b.dataset.act) {
          case 'load':
            openLoad(id);
            break;
          case 'switch': {
            const on = !complementOn(bio());
            ctx.undoable(
              on ? 'Complemento boliviano activado' : "Complemento boliviano desactivado: el BMWP' usa sólo la tabla del NOA",
              () => setComplement(ctx.state, on),
              redraw,
            );
            break;
          }
          case 'view':
            if (shown.has(id)) shown.delete(id);
            else shown.add(id);
            render(host);
            break;
          case 'remove':
            ctx.undoable(`Se quitó la tabla de ${BIO_IDX[id].short}`, () => removeRefTable(ctx.state, id), redraw);
            break;
          default:
        }
      };
    }
    wireRef();
  }

  function wireRef() {
    const input = host.querySelector('#bio-abiref');
    input.addEventListener('input', () => {
      const t = input.value.trim();
      setAbiRef(ctx.state, t === '' ? null : readNumber(t, dec()));
      ctx.touch();
      window.clearTimeout(refTimer);
      refTimer = window.setTimeout(() => {
        refTimer = null;
        const typed = input.value;
        const focused = document.activeElement === input;
        render(host);
        if (!focused) return;
        const again = host.querySelector('#bio-abiref');
        again.value = typed;
        again.focus();
        again.setSelectionRange(typed.length, typed.length);
      }, REF_DELAY);
    });
    // Without the focus the field shows the value in force.
    input.addEventListener('blur', () => {
      input.value = ctx.decOut(abiRef(bio()));
    });
  }

  return { render, compute, openLoad, target };
}

// The load target of a score table ("ref:{id}"): what the load dialog shows
// (title, text, button, the sheet it prefers) and load(text, { fileName }),
// which stores the table with an undo in its toast, or gives the message
// that refuses it (fileName null: a pasted text). done() redraws what shows
// the tables.
export function loadTarget(ctx, id, done = () => {}) {
  const t = refLoadTarget(id);
  return {
    ...t,
    id: t.key,
    sheetHint: t.sheet,
    load(text, { fileName = null } = {}) {
      const message = t.check(text);
      if (message) return message;
      const res = ctx.undoable((r) => r.toast, () => t.apply(ctx.state, text, fileName), done);
      return res && res.refused ? res.refused : undefined;
    },
  };
}

// The registration: the tab, the indices in every site row, the variables
// offered to correlation, PCA and the workbook, the three load targets and
// the workbook's sheet 6.
export function bioFeature(ctx) {
  const tab = makeBio(ctx);
  // What every site of one change shares: each family matched once.
  let prep = null;
  const prepared = () => {
    const key = `${ctx.version()}\u0000${ctx.view}`;
    if (!prep || prep.key !== key) prep = { key, value: bioPrepare(ctx.views.viewSpecies(), ctx.state.bio) };
    return prep.value;
  };
  return {
    name: 'bio',
    api: tab,
    extraKeys: ['bio'],
    tabs: [{ id: 'tab-bio', frag: 'bio', n: 5, title: 'Índices bióticos', when: (c) => c.G.biotic === true, render: (panel) => tab.render(panel) }],
    rowAdditions: [(row, site) => bioAddToRow(row, site, { prep: prepared(), cellVal: ctx.views.cellVal })],
    idxVars: BIO_VARS,
    loadTargets: IDS.map((id) => tab.target(id)),
    sheets: [{ n: 6, build: (book) => bioSheet(book, bioBookInput(ctx)) }],
  };
}
