// The tab "IBI": the traits of each species, the metrics that enter with
// their scoring limits, the site results with their scores and classes, the
// classes with their editable cuts. Every change saves at once; typed limits
// and cuts redraw 700 ms after the last keystroke with the caret where it
// was; what takes something away can be undone.
import { ictioStore } from './store.js';
import {
  RASGOS, IBI_METRICS, traitOf, setTrait, clearTraits, MSG_TRAITS_CLEARED, rasgosPaste, ibiCompute, observed, ibiNotes,
  coverageTip, metricDecimals, needText, settingsFooter, setMetricOn, setLimit, setCut, clearLimits,
  MSG_LIMITS_CLEARED, ibiPropose, applyProposal, ibiCopy, SCORE_COL, cutText, CITES, PROPOSE_TIP,
} from './ibi.js';
import { speciesKey, cleanText, ownGet } from './common.js';
import { fishRows } from './page-data.js';
import { fishTbl } from './tbl.js';
import { bioBarsSvg, classChipStyle } from '../charts/bars.js';

export const EDIT_DELAY = 700;

const LEAD =
  'El IBI es un índice multimétrico: cada métrica de la comunidad puntúa 5, 3 o 1 según se parezca a lo esperable en un sitio sin alteración, y el IBI es la suma de los puntajes. No existe una versión calibrada para el NOA, así que el profesional define qué métricas entran y sus límites para la cuenca; Aquor puntúa, suma, clasifica y deja escrito lo que se usó.';
const TRAITS_SUB =
  'Las especies salen de la tabla de la pestaña 1. Completa lo que sepas: cada rasgo habilita sus métricas. Una especie sin rasgo queda fuera de esa métrica (se informa), no bloquea el cálculo.';
const TRAITS_FOOT =
  'Origen: nativa o exótica (introducida, como <i data-notr>Oncorhynchus mykiss</i>). Tolerancia a la degradación del hábitat y la calidad del agua: intolerante, intermedia o tolerante. Gremio trófico del adulto: omnívoro, insectívoro/invertívoro, piscívoro, herbívoro/detritívoro. Hábitat: bentónica o de columna de agua. También se puede pegar una tabla con esas columnas.';
const SET_SUB =
  'Marca las métricas que entran y escribe los límites: con ↑ la métrica sube con la integridad (≥ límite 5 puntúa 5, ≥ límite 3 puntúa 3, el resto 1); con ↓ baja (≤ límite 5 puntúa 5, ≤ límite 3 puntúa 3, el resto 1).';
const RES_SUB_ON =
  'Valor de cada métrica y, debajo, su puntaje (5 · 3 · 1). IBI = suma de puntajes; % = IBI sobre el máximo posible con las métricas que pudieron calcularse en ese sitio.';
const RES_SUB_OFF = 'Las métricas se muestran igual aunque no haya límites; sin límites no hay puntaje ni IBI.';
const CLASSES_SUB =
  'Como el número de métricas lo eliges tú, el IBI se expresa también como porcentaje del máximo posible (5 puntos por métrica) y la clase sale de ese porcentaje. Los cortes se pueden cambiar.';
const CLASSES_FOOT =
  'Escala orientativa propia de Aquor, proporcional a las cinco clases del primer IBI de peces publicado (que con 12 métricas van de 12 a 60 puntos). Un valor justo en el corte va a la clase superior. Si tu cuenca tiene una versión regional del IBI con sus propias clases, úsala y declárala en el informe.';
const NO_SPECIES = 'Primero carga la tabla de especies en la pestaña 1.';
const DIR_TIP = 'Dirección: ↑ sube con la integridad, ↓ baja';
const ARROW = { up: '↑', down: '↓' };

const TABS = new WeakMap();
// Rows of the traits table drawn beyond the visible ones on each side.
const TRAIT_BUFFER = 5;

export function renderIbiTab(ctx, host) {
  let tab = TABS.get(ctx);
  if (!tab) TABS.set(ctx, (tab = makeIbiTab(ctx)));
  tab.render(host);
  return tab;
}

export function makeIbiTab(ctx) {
  const { esc } = ctx;
  const fmt = (v, d) => ctx.fmt(v, d);
  let host = null;
  let timer = null;
  let traitsWin = { from: 0, to: -1 };
  let traitH = 33;
  let traitMeasured = false;
  const $ = (sel) => host.querySelector(sel);

  function compute() {
    const tbl = fishTbl(ctx);
    const comp = ibiCompute(tbl, fishRows(ctx, tbl.species), ctx.F.decimal);
    return { tbl, comp, ic: ictioStore(ctx.state) };
  }

  const chip = (text, col, tip) =>
    `<span class="ibi-chip" style="${classChipStyle(col)}"${tip ? ` title="${esc(tip)}"` : ''}>${esc(text)}</span>`;

  // ---- traits

  // The species of the traits table: those in view with a name.
  const named = (c) => c.tbl.species.filter((sp) => cleanText(sp.name) !== '');

  function traitRowHtml(c, sp, i) {
    const key = speciesKey(sp.name);
    const sels = RASGOS.map((r) => {
      const cur = traitOf(c.ic.rasgos, key, r.key);
      const opts = ['<option value="">—</option>']
        .concat(r.values.map((v) => `<option value="${v.id}"${v.id === cur ? ' selected' : ''}>${esc(v.caption)}</option>`))
        .join('');
      return `<td><select class="ibi-trait" data-i="${i}" data-t="${r.key}" aria-label="${esc(r.caption)}">${opts}</select></td>`;
    }).join('');
    return `<tr data-i="${i}"><th class="rowhead"><i data-notr>${esc(cleanText(sp.name))}</i></th>${sels}</tr>`;
  }

  // Only the rows near the scroll box's visible part are in the document;
  // spacer rows stand for the others.
  function traitsBody(c, win) {
    const list = named(c);
    const spacer = (n) => (n > 0 ? `<tr class="spacer" aria-hidden="true"><td colspan="5" style="height:${n * traitH}px"></td></tr>` : '');
    const out = [spacer(win.from)];
    for (let i = win.from; i <= win.to; i++) out.push(traitRowHtml(c, list[i], i));
    out.push(spacer(list.length - 1 - win.to));
    return out.join('');
  }

  function traitsWanted(n) {
    const wrap = host && host.querySelector('#ibi-traits-wrap');
    const top = wrap ? wrap.scrollTop : 0;
    const height = Math.max(wrap ? wrap.clientHeight : 0, 700);
    const from = Math.max(0, Math.floor(top / traitH) - TRAIT_BUFFER);
    return { from: Math.min(from, Math.max(0, n - 1)), to: Math.min(n - 1, Math.ceil((top + height) / traitH) + TRAIT_BUFFER) };
  }

  function traitsHtml(c) {
    const list = named(c);
    if (list.length === 0) return `<p class="empty">${esc(NO_SPECIES)}</p>`;
    traitsWin = traitsWanted(list.length);
    const head = '<tr><th class="rowhead">Especie</th>' + RASGOS.map((r) => `<th>${esc(r.caption)}</th>`).join('') + '</tr>';
    return `<div class="table-wrap ibi-traits-wrap" tabindex="0" id="ibi-traits-wrap"><table class="data ibi-traits" id="ibi-traits"><thead>${head}</thead><tbody>${traitsBody(c, traitsWin)}</tbody></table></div>`;
  }

  // Draws the rows that came into view after a scroll.
  function slideTraits(c) {
    const table = host && host.querySelector('#ibi-traits');
    if (!table) return;
    const n = named(c).length;
    const want = traitsWanted(n);
    const need = { from: want.from === 0 ? 0 : want.from + TRAIT_BUFFER, to: want.to === n - 1 ? n - 1 : want.to - TRAIT_BUFFER };
    if (traitsWin.from <= need.from && traitsWin.to >= need.to) return;
    traitsWin = want;
    table.tBodies[0].innerHTML = traitsBody(c, traitsWin);
  }

  // ---- settings

  function observedText(c, m) {
    const o = observed(c.comp, m);
    if (o && o.reason === undefined) {
      const d = m.id === 'N' ? 1 : m.d;
      const pct = m.pct ? ' %' : '';
      return `<span data-notr>${esc(fmt(o.min, d))}–${esc(fmt(o.max, d))}${pct}</span>`;
    }
    return `<span class="muted">sin datos${o && o.reason ? ': ' + esc(o.reason) : ''}</span>`;
  }

  function settingsHtml(c) {
    const settings = c.ic.ibi.metrics;
    const lim = (m, which) => {
      const st = ownGet(settings, m.id);
      const v = st && typeof st[which] === 'number' && Number.isFinite(st[which]) ? ctx.decOut(st[which]) : '';
      return `<td class="num"><input class="ibi-lim" id="ibi-${which}-${m.id}" data-m="${m.id}" data-w="${which}" inputmode="decimal" placeholder="—" value="${esc(v)}" aria-label="${esc(`${which === 't5' ? 'Límite 5' : 'Límite 3'} · ${m.short}`)}"></td>`;
    };
    const body = IBI_METRICS.map((m) => {
      const st = ownGet(settings, m.id);
      const on = !!(st && st.on === true);
      const o = observed(c.comp, m);
      const faded = !(o && o.reason === undefined);
      return (
        `<tr${faded ? ' class="faded"' : ''}><td><input type="checkbox" class="ibi-on" data-m="${m.id}"${on ? ' checked' : ''} aria-label="${esc(`Incluir ${m.name}`)}"></td>` +
        `<td>${esc(m.name)}</td><td title="${esc(DIR_TIP)}"><span data-notr>${ARROW[m.dir]}</span></td><td>${esc(needText(m))}</td>` +
        lim(m, 't5') + lim(m, 't3') + `<td class="num">${observedText(c, m)}</td></tr>`
      );
    }).join('');
    return (
      `<div class="table-wrap"><table class="data ibi-set" id="ibi-set"><thead><tr><th>Entra</th><th>Métrica</th><th>Dir.</th><th>Necesita</th>` +
      `<th class="num">Límite 5</th><th class="num">Límite 3</th><th class="num">Valores observados</th></tr></thead><tbody>${body}</tbody></table></div>` +
      `<p class="hint" id="ibi-set-foot">${esc(settingsFooter(settings))}</p>`
    );
  }

  // ---- results

  function resultsHtml(c) {
    const { comp } = c;
    if (comp.rows.length === 0) return `<p class="empty">${esc(NO_SPECIES)}</p>`;
    const K = comp.active.length;
    const head =
      '<tr><th class="rowhead">Sitio</th>' +
      comp.shown
        .map((m) => {
          const on = comp.active.includes(m);
          return (
            `<th class="num" title="${esc(m.name)}"><span class="sym" data-notr>${ARROW[m.dir]}</span> <span class="nm">${esc(m.short)}</span>` +
            (on ? '' : ` <span class="muted" title="Sin límites: no puntúa">·</span>`) + '</th>'
          );
        })
        .join('') +
      `<th class="num"><span class="nm">Suma</span> <span class="sym" data-notr>IBI</span></th><th class="num">% máx.</th><th>Clase</th></tr>`;
    const body = comp.rows
      .map((r) => {
        const label = r.site.name ? ` <span class="muted">${esc(r.site.name)}</span>` : '';
        const cells = comp.shown
          .map((m) => {
            const res = r.results[m.id];
            const tip = coverageTip(m, res);
            let inner;
            let title = '';
            if (res.value === null) {
              inner = '—';
              if (res.reason) title = res.reason;
            } else {
              inner = `<span data-notr>${esc(fmt(res.value, metricDecimals(m, res.value)))}${m.pct ? ' %' : ''}</span>`;
              if (tip) {
                inner += '<sup>*</sup>';
                title = tip;
              }
            }
            const score = res.score === null ? '' : `<br>${chip(String(res.score), SCORE_COL[res.score])}`;
            return `<td class="num"${title ? ` title="${esc(title)}"` : ''}>${inner}${score}</td>`;
          })
          .join('');
        const sum =
          r.sum === null
            ? '—'
            : `<b>${r.sum}</b><br><small>de ${r.max}${r.k < K ? ` (${r.k} de ${K} métricas)` : ''}</small>`;
        const pct = r.pct === null ? '—' : `${esc(fmt(r.pct, 0))} %`;
        const cls = r.cls ? chip(r.cls.name, r.cls.col, r.cls.meaning) : '—';
        return `<tr><th class="rowhead"><b class="mono" data-notr>${esc(r.site.code || r.site.name)}</b>${label}</th>${cells}<td class="num">${sum}</td><td class="num">${pct}</td><td>${cls}</td></tr>`;
      })
      .join('');
    const notes = ibiNotes(comp);
    return (
      `<div class="table-wrap"><table class="data res ibi-res" id="ibi-res"><thead>${head}</thead><tbody>${body}</tbody></table></div>` +
      (notes.length ? `<ul class="ibi-notes" id="ibi-notes">${notes.map((n) => `<li>${esc(n)}</li>`).join('')}</ul>` : '') +
      '<div class="chart" id="ibi-bars"></div>'
    );
  }

  function drawBars(c) {
    const box = $('#ibi-bars');
    if (!box) return;
    const { comp } = c;
    const withPct = comp.rows.some((r) => r.pct !== null);
    if (comp.active.length === 0 || !withPct) {
      box.innerHTML = '';
      return;
    }
    const cortes = c.ic.ibi.cortes;
    const lines = cortes.map((v) => ({ value: v, label: `${cutText(v, ctx.F.decimal)} %` }));
    const sites = comp.rows.map((r) => r.site);
    const values = comp.rows.map((r) => r.pct);
    box.innerHTML = bioBarsSvg(Math.max(320, box.clientWidth || 640), sites, values, comp.classes, 'IBI (% del máximo)', lines, 0, 100, fmt);
  }

  // ---- classes

  function classesHtml(c) {
    const cortes = c.ic.ibi.cortes;
    const body = c.comp.classes
      .map((k, i) => {
        const range =
          i < 4
            ? `≥ <input class="ibi-cut" id="ibi-cut-${i}" data-i="${i}" inputmode="decimal" value="${esc(ctx.decOut(cortes[i]))}" aria-label="${esc(`Corte de ${k.name}`)}"> %`
            : `<span data-notr>${esc(k.range)}</span>`;
        return `<tr><td>${chip(k.name, k.col, k.meaning)}</td><td>${range}</td><td>${esc(k.meaning)}</td></tr>`;
      })
      .join('');
    return (
      `<div class="table-wrap"><table class="data ibi-classes" id="ibi-classes"><thead><tr><th>Clase</th><th>IBI (% del máximo)</th><th>Significado</th></tr></thead>` +
      `<tbody>${body}</tbody></table></div><p class="hint">${esc(CLASSES_FOOT)}</p>`
    );
  }

  // ---- the tab

  function render(panel) {
    host = panel;
    window.clearTimeout(timer);
    timer = null;
    const c = compute();
    const old = panel.querySelector('#ibi-traits-wrap');
    const traitsTop = old ? old.scrollTop : 0;
    const resSub = c.comp.active.length > 0 ? RES_SUB_ON : RES_SUB_OFF;
    panel.innerHTML =
      `<div class="card"><div class="card-head"><h2>Índice de Integridad Biótica (IBI) de peces</h2></div><p class="intro">${esc(LEAD)}</p></div>` +
      `<div class="card" id="ibi-traits-card"><div class="card-head"><h2>Rasgos por especie</h2><div class="actions">` +
      `<button type="button" class="btn btn-small" id="ibiTraitsLoad">Cargar de Excel</button>` +
      `<button type="button" class="btn btn-small" id="ibiTraitsClear">Vaciar rasgos</button></div></div>` +
      `<p class="intro">${esc(TRAITS_SUB)}</p>${traitsHtml(c)}<p class="hint">${TRAITS_FOOT}</p></div>` +
      `<div class="card" id="ibi-set-card"><div class="card-head"><h2>Métricas y límites de puntaje</h2><div class="actions">` +
      `<button type="button" class="btn btn-small" id="ibiPropose" title="${esc(PROPOSE_TIP)}">Proponer límites</button>` +
      `<button type="button" class="btn btn-small" id="ibiClearLimits">Quitar límites</button></div></div>` +
      `<p class="intro">${esc(SET_SUB)}</p>${settingsHtml(c)}</div>` +
      `<div class="card" id="ibi-res-card"><div class="card-head"><h2>Resultados por sitio</h2><div class="actions">` +
      `<button type="button" class="btn btn-small" id="ibiCopy">Copiar tabla para Excel</button></div></div>` +
      `<p class="intro">${esc(resSub)}</p><div id="ibi-res-body" class="fish-lazy"></div></div>` +
      `<div class="card" id="ibi-classes-card"><div class="card-head"><h2>Clases</h2></div><p class="intro">${esc(CLASSES_SUB)}</p>${classesHtml(c)}</div>` +
      `<div class="card fish-cites">${CITES.map((t) => `<p class="hint" data-notr>${esc(t)}</p>`).join('')}</div>`;
    if (traitsTop) $('#ibi-traits-wrap').scrollTop = traitsTop;
    wire(c);
    // The results stand below the traits and settings: drawn when they
    // come near the window.
    const res = $('#ibi-res-body');
    ctx.drawWhenNear(res, () => {
      res.innerHTML = resultsHtml(c);
      drawBars(c);
    });
    const wrap = $('#ibi-traits-wrap');
    if (wrap) {
      let pending = false;
      wrap.addEventListener('scroll', () => {
        if (pending) return;
        pending = true;
        requestAnimationFrame(() => {
          pending = false;
          slideTraits(c);
        });
      });
      // A row's height, measured once after the frame that lays it out.
      if (!traitMeasured) {
        requestAnimationFrame(() => {
          const row = host.querySelector('#ibi-traits tbody tr[data-i]');
          if (traitMeasured || !row || row.offsetHeight === 0) return;
          traitMeasured = true;
          if (row.offsetHeight !== traitH) {
            traitH = row.offsetHeight;
            traitsWin = { from: 0, to: -1 };
            slideTraits(c);
          }
        });
      }
    }
  }

  const redraw = () => {
    if (host && host.isConnected) render(host);
  };

  // Redraws and puts the caret back at the end of the field that had it.
  function redrawKeepingFocus() {
    timer = null;
    if (!host || !host.isConnected) return;
    const active = document.activeElement;
    const id = active && host.contains(active) ? active.id : '';
    render(host);
    if (!id) return;
    const el = host.querySelector('#' + id);
    if (!el) return;
    el.focus();
    if (typeof el.setSelectionRange === 'function') {
      const n = el.value.length;
      el.setSelectionRange(n, n);
    }
  }
  const later = () => {
    window.clearTimeout(timer);
    timer = window.setTimeout(redrawKeepingFocus, EDIT_DELAY);
  };

  function pasteTraits(text) {
    const keys = new Set(fishTbl(ctx).species.map((sp) => speciesKey(sp.name)).filter((k) => k !== ''));
    ctx.undoable(
      null,
      () => {
        const res = rasgosPaste(ctx.state, text, keys);
        return res.error ? { message: res.error, unchanged: true } : res;
      },
      redraw,
    );
  }

  function wire(c) {
    $('#ibiTraitsLoad').onclick = () => ctx.openLoadDialog('rasgos');
    $('#ibiTraitsClear').onclick = () => ctx.undoable(MSG_TRAITS_CLEARED, () => clearTraits(ctx.state), redraw);
    $('#ibiClearLimits').onclick = () => ctx.undoable(MSG_LIMITS_CLEARED, () => clearLimits(ctx.state), redraw);
    $('#ibiPropose').onclick = () =>
      ctx.undoable(
        null,
        () => {
          const proposal = ibiPropose(compute().comp);
          const message = applyProposal(ctx.state, proposal);
          return proposal.size > 0 ? { message } : { message, unchanged: true };
        },
        redraw,
      );
    $('#ibiCopy').onclick = () => ctx.copyTable(ibiCopy(compute().comp, ctx.F.decimal));

    const species = named(c);
    const card = $('#ibi-traits-card');
    card.addEventListener('change', (ev) => {
      const sel = ev.target;
      if (!sel.classList || !sel.classList.contains('ibi-trait')) return;
      const sp = species[Number(sel.dataset.i)];
      setTrait(ctx.state, speciesKey(sp.name), sel.dataset.t, sel.value);
      ctx.touch();
      redraw();
    });
    card.addEventListener('paste', (ev) => {
      const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
      if (!/[\t\n]/.test(text.replace(/\r?\n$/, ''))) return;
      ev.preventDefault();
      pasteTraits(text);
    });

    const set = $('#ibi-set-card');
    set.addEventListener('change', (ev) => {
      const box = ev.target;
      if (!box.classList || !box.classList.contains('ibi-on')) return;
      setMetricOn(ctx.state, box.dataset.m, box.checked);
      ctx.touch();
      redraw();
    });
    set.addEventListener('input', (ev) => {
      const input = ev.target;
      if (!input.classList || !input.classList.contains('ibi-lim')) return;
      setLimit(ctx.state, input.dataset.m, input.dataset.w, input.value, ctx.lang);
      ctx.touch();
      later();
    });
    $('#ibi-classes-card').addEventListener('input', (ev) => {
      const input = ev.target;
      if (!input.classList || !input.classList.contains('ibi-cut')) return;
      if (setCut(ctx.state, Number(input.dataset.i), input.value, ctx.lang)) ctx.touch();
      later();
    });
  }

  return { render, flush: () => timer !== null && redrawKeepingFocus() };
}
