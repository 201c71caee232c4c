// The diatom indices of the phytobenthos workbench, one feature: the tab
// "Índices de diatomeas" (the tables with their scale and classes, the
// results per site, the profiles, the taxa without entry, the matching of
// taxa to entries with the user's choices), the values in the site rows and
// the index variables, the code dictionary's names beside the codes of the
// sheet, the load targets of the tables and of the dictionary, and the
// workbook's sheet "6 Índices de diatomeas".
import { tablesInUse, choicesOf, loadTable, removeTable, setTable, choose } from './store.js';
import { dicMap, parseDic, readScale, readClasses, NO_ROWS } from './tables.js';
import { matchTaxa, looksLikeCode } from './match.js';
import { siteIndex } from './calc.js';
import { readRefs, writeDic } from './refs.js';
import { diatCopyText, taxonLabel, LOAD_TEXTS, NO_DIC_ROWS } from './text.js';
import * as V from './view.js';
import { diatSheet } from './book.js';
import { isObj } from '../frame/state.js';
import { bioBarsSvg } from '../charts/bars.js';
import { chartOf } from './book.js';

export const DIAT_TAB = 'tab-diat';
const varKey = (t) => `diat_${t.id}`;

// What every site of one change shares: the tables in use and each taxon's
// entry in each of them.
export function diatPrepare({ state, refs, dic, species }) {
  const tables = tablesInUse(state, refs);
  const names = species.map((sp) => sp.name);
  const match = tables.map((t) => matchTaxa(t, names, dic, choicesOf(state, t.id)));
  return { tables, names, match };
}

// The site's results into its row: row.diat (one result per table) and
// each table's shown value under its variable's key.
export function diatAddToRow(row, vec, prep) {
  row.diat = prep.tables.map((t, k) => siteIndex(t, prep.match[k].entries, vec));
  prep.tables.forEach((t, k) => {
    row[varKey(t)] = row.diat[k].value;
  });
}

export const diatVars = (tables) => tables.map((t) => ({ k: varKey(t), label: t.nombre, sym: t.nombre, d: 2 }));

// The references read at start-up, the dictionary made from them and the
// tables and matches of the current change.
function makeEnv(ctx) {
  const refs = { ibd: null, dic: null };
  let dicSeen;
  let dic = new Map();
  const dicNow = () => {
    if (refs.dic !== dicSeen) {
      dicSeen = refs.dic;
      dic = dicMap(refs.dic);
    }
    return dic;
  };
  let prep = null;
  // The references are no part of the state: what was prepared before
  // they were read (or changed) is prepared again.
  let refsSeen = { ibd: undefined, dic: undefined };
  const prepared = () => {
    if (refsSeen.ibd !== refs.ibd || refsSeen.dic !== refs.dic) {
      refsSeen = { ibd: refs.ibd, dic: refs.dic };
      prep = null;
    }
    const key = `${ctx.version()}\u0000${ctx.view}`;
    if (!prep || prep.key !== key) prep = { key, value: diatPrepare({ state: ctx.state, refs, dic: dicNow(), species: ctx.views.viewSpecies() }) };
    return prep.value;
  };
  // What the tab, the copy and the sheet show.
  const compute = (open = new Set()) => {
    const P = prepared();
    const rows = ctx.rows().rows;
    return {
      sites: rows.map((r) => r.s), tables: P.tables, match: P.match, res: P.tables.map((_, k) => rows.map((r) => r.diat[k])),
      nTaxa: P.names.length, label: (j) => taxonLabel(P.names[j], dicNow()), open,
    };
  };
  return { refs, dicNow, prepared, compute };
}

// The tab: its drawing and its controls.
function makeTab(ctx, env) {
  let host = null;
  const open = new Set();
  const pen = () => ({
    esc: ctx.esc, num: (v, d) => ctx.fmt(v, d), dec: ctx.F.decimal,
    date: (iso) => {
      const d = new Date(iso);
      return iso && Number.isFinite(d.getTime()) ? d.toLocaleDateString(ctx.F.locale) : '';
    },
  });

  function render(panel) {
    host = panel;
    const c = env.compute(open);
    const p = pen();
    panel.innerHTML =
      `<div class="card"><div class="card-head"><h2>Índices de diatomeas</h2></div><p class="intro">${ctx.esc(V.DIAT_LEAD)}</p></div>` +
      V.tablesHtml(p, c.tables, env.dicNow().size) + V.resultsHtml(p, c) + V.chartsHtml(p, c) +
      '<div id="diat-later-fills"></div><div id="diat-later-missing"></div>' + V.matchHtml(p, c) + V.formulasHtml(p);
    drawCharts(c);
    // The profiles and the taxa without entry (long with many sites) are
    // written when they come near the window.
    for (const [id, html] of [['fills', V.fillsHtml], ['missing', V.missingHtml]]) {
      const el = panel.querySelector(`#diat-later-${id}`);
      ctx.drawWhenNear(el, () => {
        el.innerHTML = html(p, c);
      });
    }
    for (const d of panel.querySelectorAll('details.diat-match')) {
      const k = c.tables.findIndex((t) => t.id === d.dataset.id);
      const fill = () => {
        const body = d.querySelector('.diat-match-body');
        if (d.open && body.childElementCount === 0) {
          body.innerHTML = V.matchRowsHtml(p, c.tables[k], c.match[k], `diat-list-${k}`);
          wireChoices(body);
        }
      };
      d.addEventListener('toggle', () => {
        if (d.open) open.add(d.dataset.id);
        else open.delete(d.dataset.id);
        fill();
      });
      fill();
    }
    wire(c);
  }

  const redraw = () => {
    if (host && ctx.currentTab() === DIAT_TAB) render(host);
  };

  // Each table's bars, drawn when they come near the window.
  function drawCharts(c) {
    const fmt = (v, d) => ctx.fmt(v, d);
    c.tables.forEach((t, k) => {
      const el = host.querySelector(`#diat-chart-${CSS.escape(t.id)}`);
      if (!el) return;
      const ch = chartOf(t, c.res[k], fmt);
      ctx.drawWhenNear(el, () => {
        el.innerHTML = bioBarsSvg(Math.max(320, el.clientWidth || 640), c.sites, ch.values, ch.classes, t.nombre, ch.lines, 2, null, fmt);
      });
    });
  }

  function wire(c) {
    host.querySelector('#diat-copy').onclick = () => {
      if (c.sites.length === 0 || c.tables.length === 0) {
        ctx.toast('No hay sitios para copiar');
        return;
      }
      ctx.copyTable(diatCopyText({ sites: c.sites, tables: c.tables, res: c.res, dec: ctx.F.decimal }));
    };
    for (const b of host.querySelectorAll('#diat-tables [data-act]')) {
      b.onclick = () => {
        const act = b.dataset.act;
        if (act.startsWith('load-')) ctx.openLoadDialog(`diat:${act.slice(5)}`);
        else if (act === 'remove') {
          const t = c.tables.find((x) => x.id === b.dataset.id);
          ctx.undoable(`Se quitó la tabla ${t ? t.nombre : ''}`, () => removeTable(ctx.state, b.dataset.id), redraw);
        }
      };
    }
    for (const input of host.querySelectorAll('#diat-tables input[data-f]')) input.addEventListener('change', () => fieldChanged(c, input));
  }

  function fieldChanged(c, input) {
    const id = input.dataset.id;
    const t = c.tables.find((x) => x.id === id);
    if (!t) return;
    const f = input.dataset.f;
    const field = (name) => host.querySelector(`#diat-tables input[data-f="${name}"][data-id="${id}"]`).value;
    let props;
    if (f === 'nombre') props = { nombre: input.value.trim() || t.nombre };
    else if (f === 'clases') props = { clases: readClasses(input.value) };
    else props = { escala: readScale(field('a'), field('b')) };
    ctx.undoable('Tabla cambiada', () => setTable(ctx.state, id, props), redraw);
  }

  function wireChoices(body) {
    for (const input of body.querySelectorAll('input.diat-choice')) {
      input.addEventListener('change', () => {
        const t = input.value.trim();
        ctx.undoable(t === '' ? 'Se volvió a la entrada propuesta' : 'Entrada elegida', () => choose(ctx.state, input.dataset.id, input.dataset.key, t === '' ? null : t), redraw);
      });
    }
  }

  return { render, redraw };
}

// The load targets: a weighted-average or a profile table (kept in the
// state, with undo) and the code dictionary (the shared reference file in
// the program, state.ref.dic outside it).
function loadTargets(ctx, env, redrawTab) {
  const { refs } = env;
  // A new dictionary changes the names beside the codes of the sheet too.
  const redrawBoth = () => {
    redrawTab();
    ctx.drawHome();
  };
  const tableTarget = (tipo) => ({
    id: `diat:${tipo}`, title: LOAD_TEXTS[tipo].title, text: LOAD_TEXTS[tipo].text, button: LOAD_TEXTS[tipo].button,
    sheetHint: tipo === 'perfil' ? /perfil|ibd|profile/i : /indice|ips|tdi|idp|sapro|index/i,
    load(text, { fileName = null } = {}) {
      const probe = loadTable({}, tipo, text, fileName);
      if (!probe.ok) return NO_ROWS[tipo];
      const res = ctx.undoable((r) => r.toast, () => loadTable(ctx.state, tipo, text, fileName), redrawTab);
      return res && res.refused ? res.refused : undefined;
    },
  });

  const dicTarget = {
    id: 'diat:dic', title: LOAD_TEXTS.dic.title, text: LOAD_TEXTS.dic.text, button: LOAD_TEXTS.dic.button,
    sheetHint: /codig|code|dic/i,
    load(text) {
      const value = parseDic(text);
      if (value.rows.length === 0) return NO_DIC_ROWS;
      const msg = `Diccionario de códigos guardado: ${value.rows.length} códigos`;
      if (!ctx.appInfo) {
        ctx.undoable(msg, () => {
          if (!isObj(ctx.state.ref)) ctx.state.ref = {};
          ctx.state.ref.dic = value;
          refs.dic = value;
        }, (why) => {
          if (why !== 'change') refs.dic = isObj(ctx.state.ref) ? ctx.state.ref.dic ?? null : null;
          redrawBoth();
        });
        return undefined;
      }
      const before = refs.dic;
      writeDic(value).then((err) => {
        if (err) {
          ctx.toast(err);
          return;
        }
        const put = (v) => {
          refs.dic = v;
          writeDic(v).then((e) => e && ctx.toast(e));
        };
        ctx.undoable(msg, {
          apply: () => {
            refs.dic = value;
            return {};
          },
          revert: () => put(before),
          reapply: () => put(value),
        }, redrawBoth);
      });
      return undefined;
    },
  };
  return [tableTarget('media'), tableTarget('perfil'), dicTarget];
}

export function diatomFeature(ctx) {
  const env = makeEnv(ctx);
  const tab = makeTab(ctx, env);
  // The data sheet: a code's name from the dictionary beside it.
  const nameNote = (app, sp) => {
    const t = String(sp.name ?? '').trim();
    if (!looksLikeCode(t)) return null;
    const n = env.dicNow().get(t.toUpperCase());
    return n ? { text: n, title: `Código del diccionario: ${n}` } : null;
  };
  return {
    name: 'diat',
    api: { render: tab.render, compute: () => env.compute(), refs: env.refs },
    extraKeys: ['diat', 'ref'],
    boot: [() => readRefs(ctx, env.refs)],
    tabs: [{ id: DIAT_TAB, frag: 'diatomeas', n: 5, title: 'Índices de diatomeas', render: (panel) => tab.render(panel) }],
    rowAdditions: [(row, site, c, vec) => diatAddToRow(row, vec || ctx.views.vec(site, ctx.views.viewSpecies()), env.prepared())],
    idxVars: [() => diatVars(env.prepared().tables)],
    loadTargets: loadTargets(ctx, env, tab.redraw),
    sheet: { nameNote },
    // Without a table in use the workbook keeps its five sheets.
    sheets: [{
      n: 6,
      build: (book) => {
        const c = env.compute();
        return c.tables.length ? diatSheet(book, { ...c, fmt: ctx.fmt, dec: ctx.F.decimal, locale: ctx.F.locale }) : undefined;
      },
    }],
  };
}
