// The tab "IBI" as HTML, card by card: pure functions of the figures
// (ibi.js) and of the fish record. `esc` escapes text for HTML,
// `fmt(value, decimals)` writes a number in the page's language, `decOut`
// writes a number back into a field.
import {
  RASGOS, IBI_METRICS, traitOf, observed, ibiNotes, coverageTip, metricDecimals, needText, settingsFooter, SCORE_COL, CITES, PROPOSE_TIP,
} from './ibi.js';
import { speciesKey, cleanText, ownGet } from './common.js';
import { classChipStyle } from '../charts/bars.js';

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

// Rows of the traits table drawn beyond the visible ones on each side.
const TRAIT_BUFFER = 5;

const chip = (esc, text, col, tip) =>
  `<span class="ibi-chip" style="${classChipStyle(col)}"${tip ? ` title="${esc(tip)}"` : ''}>${esc(text)}</span>`;

// ---- traits

// The species of the traits table: those in view with a name.
export const namedSpecies = (species) => species.filter((sp) => cleanText(sp.name) !== '');

// The rows { from, to } of a traits table of n rows `rowH` px high to have
// in the document for a scroll box scrolled to `top` and `height` px high
// (at least 700): those in view and TRAIT_BUFFER more on each side.
export function traitsWindow(top, height, n, rowH) {
  const h = Math.max(height, 700);
  const from = Math.max(0, Math.floor(top / rowH) - TRAIT_BUFFER);
  return { from: Math.min(from, Math.max(0, n - 1)), to: Math.min(n - 1, Math.ceil((top + h) / rowH) + TRAIT_BUFFER) };
}

// Whether the rows drawn (`win`) no longer cover those in view for the
// window wanted now (`want`, traitsWindow) of n rows: the buffers may run
// short, the rows in view may not.
export function traitsStale(win, want, n) {
  const need = { from: want.from === 0 ? 0 : want.from + TRAIT_BUFFER, to: want.to === n - 1 ? n - 1 : want.to - TRAIT_BUFFER };
  return !(win.from <= need.from && win.to >= need.to);
}

function traitRowHtml(rasgos, sp, i, esc) {
  const key = speciesKey(sp.name);
  const sels = RASGOS.map((r) => {
    const cur = traitOf(rasgos, key, r.key);
    const opts = ['<option value="">—</option>']
      .concat(r.values.map((v) => `<option value="${v.id}"${v.id === cur ? ' selected' : ''}>${esc(v.caption)}</option>`))
      .join('');
    return `<td><select class="ibi-trait" data-i="${i}" data-t="${r.key}" aria-label="${esc(r.caption)}">${opts}</select></td>`;
  }).join('');
  return `<tr data-i="${i}"><th class="rowhead"><i data-notr>${esc(cleanText(sp.name))}</i></th>${sels}</tr>`;
}

// The rows of `list` in `win`; spacer rows of `rowH` px stand for the others.
export function traitsBody(list, rasgos, win, rowH, esc) {
  const spacer = (n) => (n > 0 ? `<tr class="spacer" aria-hidden="true"><td colspan="5" style="height:${n * rowH}px"></td></tr>` : '');
  const out = [spacer(win.from)];
  for (let i = win.from; i <= win.to; i++) out.push(traitRowHtml(rasgos, list[i], i, esc));
  out.push(spacer(list.length - 1 - win.to));
  return out.join('');
}

// The traits table with the rows of `win` (list: namedSpecies).
export function traitsHtml(list, rasgos, win, rowH, esc) {
  if (list.length === 0) return `<p class="empty">${esc(NO_SPECIES)}</p>`;
  const head = '<tr><th class="rowhead">Especie</th>' + RASGOS.map((r) => `<th>${esc(r.caption)}</th>`).join('') + '</tr>';
  return `<div class="table-wrap ibi-traits-wrap" tabindex="0" id="ibi-traits-wrap"><table class="data ibi-traits" id="ibi-traits"><thead>${head}</thead><tbody>${traitsBody(list, rasgos, win, rowH, esc)}</tbody></table></div>`;
}

// ---- settings

function observedText(comp, m, esc, fmt) {
  const o = observed(comp, m);
  if (o && o.reason === undefined) {
    const d = m.id === 'N' ? 1 : m.d;
    const pct = m.pct ? ' %' : '';
    return `<span data-notr>${esc(fmt(o.min, d))}–${esc(fmt(o.max, d))}${pct}</span>`;
  }
  return `<span class="muted">sin datos${o && o.reason ? ': ' + esc(o.reason) : ''}</span>`;
}

// The metrics with whether they enter, their limits and the values seen.
export function settingsHtml(comp, settings, { esc, fmt, decOut }) {
  const lim = (m, which) => {
    const st = ownGet(settings, m.id);
    const v = st && typeof st[which] === 'number' && Number.isFinite(st[which]) ? decOut(st[which]) : '';
    return `<td class="num"><input class="ibi-lim" id="ibi-${which}-${m.id}" data-m="${m.id}" data-w="${which}" inputmode="decimal" placeholder="—" value="${esc(v)}" aria-label="${esc(`${which === 't5' ? 'Límite 5' : 'Límite 3'} · ${m.short}`)}"></td>`;
  };
  const body = IBI_METRICS.map((m) => {
    const st = ownGet(settings, m.id);
    const on = !!(st && st.on === true);
    const o = observed(comp, m);
    const faded = !(o && o.reason === undefined);
    return (
      `<tr${faded ? ' class="faded"' : ''}><td><input type="checkbox" class="ibi-on" data-m="${m.id}"${on ? ' checked' : ''} aria-label="${esc(`Incluir ${m.name}`)}"></td>` +
      `<td>${esc(m.name)}</td><td title="${esc(DIR_TIP)}"><span data-notr>${ARROW[m.dir]}</span></td><td>${esc(needText(m))}</td>` +
      lim(m, 't5') + lim(m, 't3') + `<td class="num">${observedText(comp, m, esc, fmt)}</td></tr>`
    );
  }).join('');
  return (
    `<div class="table-wrap"><table class="data ibi-set" id="ibi-set"><thead><tr><th>Entra</th><th>Métrica</th><th>Dir.</th><th>Necesita</th>` +
    `<th class="num">Límite 5</th><th class="num">Límite 3</th><th class="num">Valores observados</th></tr></thead><tbody>${body}</tbody></table></div>` +
    `<p class="hint" id="ibi-set-foot">${esc(settingsFooter(settings))}</p>`
  );
}

// ---- results

// One metric's cell of a site: its value (a star and a title where the
// coverage is short, the reason where there is none) and its score.
function metricCell(m, res, esc, fmt) {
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
  const score = res.score === null ? '' : `<br>${chip(esc, String(res.score), SCORE_COL[res.score])}`;
  return `<td class="num"${title ? ` title="${esc(title)}"` : ''}>${inner}${score}</td>`;
}

// A site's row: its metrics, the sum with the maximum, the percentage and
// the class. K: the number of metrics that enter.
function siteRow(comp, r, K, esc, fmt) {
  const label = r.site.name ? ` <span class="muted">${esc(r.site.name)}</span>` : '';
  const cells = comp.shown.map((m) => metricCell(m, r.results[m.id], esc, fmt)).join('');
  const sum =
    r.sum === null
      ? '—'
      : `<b>${r.sum}</b><br><small>de ${r.max}${r.k < K ? ` (${r.k} de ${K} métricas)` : ''}</small>`;
  const pct = r.pct === null ? '—' : `${esc(fmt(r.pct, 0))} %`;
  const cls = r.cls ? chip(esc, r.cls.name, r.cls.col, r.cls.meaning) : '—';
  return `<tr><th class="rowhead"><b class="mono" data-notr>${esc(r.site.code || r.site.name)}</b>${label}</th>${cells}<td class="num">${sum}</td><td class="num">${pct}</td><td>${cls}</td></tr>`;
}

// The results of every site, the notes, and the box of the bars.
export function resultsHtml(comp, esc, fmt) {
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
  const body = comp.rows.map((r) => siteRow(comp, r, K, esc, fmt)).join('');
  const notes = ibiNotes(comp);
  return (
    `<div class="table-wrap"><table class="data res ibi-res" id="ibi-res"><thead>${head}</thead><tbody>${body}</tbody></table></div>` +
    (notes.length ? `<ul class="ibi-notes" id="ibi-notes">${notes.map((n) => `<li>${esc(n)}</li>`).join('')}</ul>` : '') +
    '<div class="chart" id="ibi-bars"></div>'
  );
}

// ---- classes

// The classes with their cuts (the first four editable).
export function classesHtml(classes, cortes, esc, decOut) {
  const body = classes
    .map((k, i) => {
      const range =
        i < 4
          ? `≥ <input class="ibi-cut" id="ibi-cut-${i}" data-i="${i}" inputmode="decimal" value="${esc(decOut(cortes[i]))}" aria-label="${esc(`Corte de ${k.name}`)}"> %`
          : `<span data-notr>${esc(k.range)}</span>`;
      return `<tr><td>${chip(esc, k.name, k.col, k.meaning)}</td><td>${range}</td><td>${esc(k.meaning)}</td></tr>`;
    })
    .join('');
  return (
    `<div class="table-wrap"><table class="data ibi-classes" id="ibi-classes"><thead><tr><th>Clase</th><th>IBI (% del máximo)</th><th>Significado</th></tr></thead>` +
    `<tbody>${body}</tbody></table></div><p class="hint">${esc(CLASSES_FOOT)}</p>`
  );
}

// ---- the tab

// The whole tab: the lead, the traits, the settings, the results' card
// (its body drawn when it comes near) and the classes. parts: the HTML of
// the traits table, the settings and the classes, and whether any metric
// enters.
export function ibiPageHtml({ traits, settings, classes, scoring }, esc) {
  const resSub = scoring ? RES_SUB_ON : RES_SUB_OFF;
  return (
    `<div class="card"><div class="card-head"><h2>Índice de Integridad Biótica (IBI) de peces</h2></div><p class="intro">${esc(LEAD)}</p></div>` +
    `<div class="card" id="ibi-traits-card"><div class="card-head"><h2>Rasgos por especie</h2><div class="actions">` +
    `<button type="button" class="btn btn-small" id="ibiTraitsLoad">Cargar de Excel</button>` +
    `<button type="button" class="btn btn-small" id="ibiTraitsClear">Vaciar rasgos</button></div></div>` +
    `<p class="intro">${esc(TRAITS_SUB)}</p>${traits}<p class="hint">${TRAITS_FOOT}</p></div>` +
    `<div class="card" id="ibi-set-card"><div class="card-head"><h2>Métricas y límites de puntaje</h2><div class="actions">` +
    `<button type="button" class="btn btn-small" id="ibiPropose" title="${esc(PROPOSE_TIP)}">Proponer límites</button>` +
    `<button type="button" class="btn btn-small" id="ibiClearLimits">Quitar límites</button></div></div>` +
    `<p class="intro">${esc(SET_SUB)}</p>${settings}</div>` +
    `<div class="card" id="ibi-res-card"><div class="card-head"><h2>Resultados por sitio</h2><div class="actions">` +
    `<button type="button" class="btn btn-small" id="ibiCopy">Copiar tabla para Excel</button></div></div>` +
    `<p class="intro">${esc(resSub)}</p><div id="ibi-res-body" class="fish-lazy"></div></div>` +
    `<div class="card" id="ibi-classes-card"><div class="card-head"><h2>Clases</h2></div><p class="intro">${esc(CLASSES_SUB)}</p>${classes}</div>` +
    `<div class="card fish-cites">${CITES.map((t) => `<p class="hint" data-notr>${esc(t)}</p>`).join('')}</div>`
  );
}
