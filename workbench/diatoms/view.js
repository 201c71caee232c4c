// The tab "Índices de diatomeas" as pure HTML builders. p: { esc, num(v, d),
// dec, date(iso) } writes escaped text, numbers for people, the decimal
// mark and a load date. Names typed by the user (tables, classes, taxa)
// are data: the translation leaves them alone.
import { classChipStyle } from '../charts/bars.js';
import { classesText, classRange, PROFILE_CLASSES } from './tables.js';
import { VIA } from './match.js';

export const DIAT_LEAD =
  'Índices de diatomeas por sitio con las tablas de indicadores que cargues: promedios ponderados (IPS, TDI, índice sapróbico de Sládeček, IDP…) y perfiles de siete clases (IBD). Aquor no trae tablas: se usan las que cargues y la tabla IBD guardada en la carpeta de datos.';
export const DIAT_EMPTY = 'Primero carga la tabla de taxones en la pestaña 1.';
export const DIAT_NO_TABLES = 'Todavía no hay tablas: carga una tabla de índice ponderado o de perfiles.';
export const TABLES_INTRO =
  'Índice ponderado: columnas «Taxón» (o «Código»), «s» (sensibilidad) y «v» (peso indicador). Perfiles: «Taxón» (o «Código»), «1» a «7» (probabilidad de cada clase) y «v». Filas opcionales antes de la tabla: «Índice», «Escala» (a y b) y una fila «Clase» por clase (límite y nombre).';
export const FORMULAS = [
  ['Índice ponderado', 'valor = Σ aⱼ · vⱼ · sⱼ / Σ aⱼ · vⱼ   (aⱼ: abundancia relativa del taxón j, sⱼ: su sensibilidad, vⱼ: su peso indicador)'],
  ['Índice de perfiles', 'Fᵢ = Σ aⱼ · vⱼ · pᵢⱼ / Σ aⱼ · vⱼ, valor = Σ i · Fᵢ   (pᵢⱼ: probabilidad de la clase i para el taxón j)'],
  ['Escala', 'valor mostrado = a × valor + b   (por ejemplo IPS: a = 4,75, b = −3,75; TDI: a = 25, b = −25)'],
  ['Cobertura', 'parte de la abundancia del sitio cuyos taxones tienen entrada en la tabla'],
];
export const CLASS_HINT = 'Clases: límite y nombre, separados por «;», de la mejor a la peor. Límites de mayor a menor: cada uno es el mínimo de su clase; de menor a mayor: el máximo.';
export const CHOICE_HINT =
  'Cada taxón toma la entrada propuesta. Escribe otra entrada (nombre o código) para cambiarla, «-» para dejar el taxón sin entrada; borra lo escrito para volver a la propuesta.';

const data = (p, t) => `<span data-notr>${p.esc(t)}</span>`;
const kindText = (t) => (t.tipo === 'perfil' ? 'perfiles de 7 clases' : 'promedio ponderado');

// A class chip: the class's name on its colour.
export function chip(p, c, range = '') {
  if (!c) return '<span class="muted">—</span>';
  return `<span class="chip cls" style="${classChipStyle(c.col)}"${range ? ` title="${p.esc(range)}"` : ''}><span data-notr>${p.esc(c.nombre)}</span></span>`;
}

// What a table's line says: kind, entries, file and date.
export function tableLineParts(t, date) {
  const parts = [kindText(t), `${t.filas.length} entradas`];
  if (t.guardada) parts.push('tabla IBD guardada en la carpeta de datos');
  else parts.push(`archivo «${t.archivo}»`);
  const d = date(t.cargada);
  if (d) parts.push(`cargada el ${d}`);
  return parts;
}

function tableCard(p, t) {
  const num = (v) => String(v).replace('.', p.dec);
  const parts = tableLineParts(t, p.date).map((x) => `<span>${p.esc(x)}</span>`).join(' · ');
  const remove = t.guardada ? '' : `<button type="button" class="btn btn-small" data-act="remove" data-id="${p.esc(t.id)}">Quitar</button>`;
  return (
    `<div class="diat-table" data-id="${p.esc(t.id)}"><h3>${data(p, t.nombre)}</h3><p class="hint">${parts}</p>` +
    '<div class="diat-fields">' +
    `<label>Nombre <input type="text" data-f="nombre" data-id="${p.esc(t.id)}" value="${p.esc(t.nombre)}"></label> ` +
    `<label>Escala: a <input type="text" class="num-in" data-f="a" data-id="${p.esc(t.id)}" value="${p.esc(num(t.escala.a))}"></label> ` +
    `<label><span data-notr>b</span> <input type="text" class="num-in" data-f="b" data-id="${p.esc(t.id)}" value="${p.esc(num(t.escala.b))}"></label> ` +
    `<label class="diat-cls">Clases <input type="text" data-f="clases" data-id="${p.esc(t.id)}" value="${p.esc(classesText(t.clases, p.dec))}" placeholder="17 Muy buena; 13 Buena; 9 Moderada; 5 Mala; 1 Muy mala"></label> ` +
    `${remove}</div></div>`
  );
}

// The tables card: the buttons, the dictionary's state and one block per table.
export function tablesHtml(p, tables, dicSize) {
  const dic = dicSize > 0 ? `Diccionario de códigos: ${dicSize} códigos` : 'Sin diccionario de códigos: los códigos de cuatro letras se buscan sólo entre los de cada tabla.';
  const body = tables.length ? tables.map((t) => tableCard(p, t)).join('') : `<p class="empty">${p.esc(DIAT_NO_TABLES)}</p>`;
  return (
    '<div class="card" id="diat-tables"><div class="card-head"><h2>Tablas de indicadores</h2><div class="actions">' +
    '<button type="button" class="btn btn-small" data-act="load-media">Cargar tabla de índice ponderado</button>' +
    '<button type="button" class="btn btn-small" data-act="load-perfil">Cargar tabla de perfiles</button>' +
    '<button type="button" class="btn btn-small" data-act="load-dic">Cargar diccionario de códigos</button></div></div>' +
    `<p class="intro">${p.esc(TABLES_INTRO)}</p><p class="hint" id="diat-dic">${p.esc(dic)}</p>` +
    `<p class="hint">${p.esc(CLASS_HINT)}</p>${body}</div>`
  );
}

const pct = (p, v) => (v === null ? '—' : `${p.num(100 * v, 1)} %`);

// The results: one row per site, for each table its value, class and coverage.
export function resultsHtml(p, c) {
  const copy = '<div class="actions"><button type="button" class="btn btn-small" id="diat-copy">Copiar tabla para Excel</button></div>';
  const head = `<div class="card" id="diat-results"><div class="card-head"><h2>Resultados por sitio</h2>${copy}</div>`;
  if (c.sites.length === 0) return `${head}<p class="empty">${p.esc(DIAT_EMPTY)}</p></div>`;
  if (c.tables.length === 0) return `${head}<p class="empty">${p.esc(DIAT_NO_TABLES)}</p></div>`;
  const top = c.tables.map((t) => `<th colspan="3" class="diat-ix">${data(p, t.nombre)}</th>`).join('');
  const sub = c.tables.map(() => '<th class="num">Valor</th><th>Clase</th><th class="num">Cobertura</th>').join('');
  const body = c.sites.map((s, i) => {
    const name = s.name ? ` <span class="muted">${p.esc(s.name)}</span>` : '';
    const cells = c.tables.map((t, k) => {
      const r = c.res[k][i];
      const range = r.cls ? classRange(t.clases, r.cls.i, (v) => p.num(v, Number.isInteger(v) ? 0 : 2)) : '';
      const missing = r.missing.length ? ` title="${p.esc(`${r.missing.length} taxones sin entrada`)}"` : '';
      return `<td class="num" data-ix="${p.esc(t.id)}">${p.esc(p.num(r.value, 2))}</td><td data-cls="${p.esc(t.id)}">${chip(p, r.cls, range)}</td>` +
        `<td class="num${r.cover !== null && r.cover < 1 ? ' warn' : ''}" data-cover="${p.esc(t.id)}"${missing}>${p.esc(pct(p, r.cover))}</td>`;
    }).join('');
    return `<tr data-site="${p.esc(s.code)}"><th class="rowhead"><b class="mono">${p.esc(s.code)}</b>${name}</th>${cells}</tr>`;
  }).join('');
  return (
    `${head}<p class="hint">Cobertura: parte de la abundancia del sitio cuyos taxones tienen entrada en la tabla. Bajo 100 % hay taxones sin entrada: se listan más abajo.</p>` +
    `<div class="table-wrap"><table class="data diat" id="diat-table"><thead><tr><th class="rowhead" rowspan="2">Sitio</th>${top}</tr><tr>${sub}</tr></thead>` +
    `<tbody>${body}</tbody></table></div></div>`
  );
}

// The profile tables' class fills per site.
export function fillsHtml(p, c) {
  const prof = c.tables.map((t, k) => [t, k]).filter(([t]) => t.tipo === 'perfil');
  if (prof.length === 0 || c.sites.length === 0) return '';
  const heads = Array.from({ length: PROFILE_CLASSES }, (_, i) => `<th class="num" data-notr>F${i + 1}</th>`).join('');
  const blocks = prof.map(([t, k]) => {
    const rows = c.sites.map((s, i) => {
      const f = c.res[k][i].fills;
      const cells = Array.from({ length: PROFILE_CLASSES }, (_, j) => `<td class="num">${p.esc(f ? pct(p, f[j]) : '—')}</td>`).join('');
      return `<tr data-site="${p.esc(s.code)}"><th class="rowhead"><b class="mono">${p.esc(s.code)}</b></th>${cells}</tr>`;
    }).join('');
    return `<h3>${data(p, t.nombre)}</h3><div class="table-wrap"><table class="data diat-fills" data-id="${p.esc(t.id)}"><thead><tr><th class="rowhead">Sitio</th>${heads}</tr></thead><tbody>${rows}</tbody></table></div>`;
  }).join('');
  return `<div class="card" id="diat-fills"><div class="card-head"><h2>Perfiles por sitio</h2></div><p class="hint">Fᵢ: parte del peso de los taxones con entrada que cae en la clase i.</p>${blocks}</div>`;
}

// The taxa without entry, per site and table.
export function missingHtml(p, c) {
  if (c.sites.length === 0 || c.tables.length === 0) return '';
  const items = [];
  c.sites.forEach((s, i) => {
    const parts = c.tables.map((t, k) => {
      const m = c.res[k][i].missing;
      return m.length ? `${data(p, t.nombre)}: ${data(p, m.map((j) => c.label(j)).join(', '))}` : '';
    }).filter(Boolean);
    if (parts.length) items.push(`<li data-site="${p.esc(s.code)}"><b class="mono">${p.esc(s.code)}</b> ${parts.join(' · ')}</li>`);
  });
  const body = items.length ? `<ul class="notes">${items.join('')}</ul>` : '<p class="empty">Todos los taxones presentes tienen entrada en las tablas.</p>';
  return `<div class="card" id="diat-missing"><div class="card-head"><h2>Taxones sin entrada</h2></div>${body}</div>`;
}

// The matching card: one closed block per table, its rows drawn when opened.
export function matchHtml(p, c) {
  if (c.tables.length === 0 || c.nTaxa === 0) return '';
  const blocks = c.tables.map((t, k) => {
    const m = c.match[k];
    const named = m.rows.filter(Boolean);
    const found = named.filter((r) => r.entry).length;
    const open = c.open.has(t.id) ? ' open' : '';
    return `<details class="diat-match" data-id="${p.esc(t.id)}"${open}><summary>${data(p, t.nombre)} · <span>${p.esc(`${found} de ${named.length} taxones con entrada`)}</span></summary><div class="diat-match-body"></div></details>`;
  }).join('');
  return `<div class="card" id="diat-match-card"><div class="card-head"><h2>Taxones y entradas de cada tabla</h2></div><p class="hint">${p.esc(CHOICE_HINT)}</p>${blocks}</div>`;
}

const entryText = (e) => (e ? (e.n ? (e.c ? `${e.n} (${e.c})` : e.n) : e.c) : '');

// The rows of one table's matching: taxon (with its dictionary name), the
// proposal and how it was found, and the user's choice.
export function matchRowsHtml(p, t, m, listId) {
  const seen = new Set();
  const rows = m.rows.filter((r) => r && !seen.has(r.key) && seen.add(r.key)).map((r) => {
    const dic = r.dicName ? ` <span class="muted">${data(p, r.dicName)}</span>` : '';
    const prop = r.proposed ? `${data(p, entryText(r.proposed))} · <span class="muted">${p.esc(VIA[r.via])}</span>` : `<span class="muted">${p.esc(VIA.ninguna)}</span>`;
    const state = r.chosen !== null ? `<span class="diat-how" data-how="${r.how}">${p.esc(VIA[r.how])}</span>` : '';
    return `<tr data-key="${p.esc(r.key)}"${r.entry ? '' : ' class="diat-none"'}><td class="sp">${data(p, r.name)}${dic}</td><td>${prop}</td>` +
      `<td><input type="text" class="diat-choice" data-notr data-id="${p.esc(t.id)}" data-key="${p.esc(r.key)}" list="${listId}" value="${p.esc(r.chosen ?? '')}" placeholder="${p.esc(entryText(r.proposed) || '-')}"> ${state}</td></tr>`;
  }).join('');
  const opts = t.filas.map((e) => `<option value="${p.esc(e.n || e.c)}">`).join('');
  return `<datalist id="${listId}">${opts}</datalist><table class="data diat-rows"><thead><tr><th>Taxón</th><th>Propuesta</th><th>Elegida por ti</th></tr></thead><tbody>${rows}</tbody></table>`;
}

// The charts card: one class-coloured bar chart per table, drawn later.
export function chartsHtml(p, c) {
  if (c.sites.length === 0 || c.tables.length === 0) return '';
  const charts = c.tables.map((t) => `<div class="chart-box"><h3>${data(p, t.nombre)}</h3><div class="chart" id="diat-chart-${p.esc(t.id)}"></div></div>`).join('');
  return `<div class="card" id="diat-charts"><div class="card-head"><h2>Índices por sitio</h2></div><p class="hint">Color según las clases de cada tabla.</p>${charts}</div>`;
}

export function formulasHtml(p) {
  const rows = FORMULAS.map(([k, v]) => `<tr><th>${p.esc(k)}</th><td>${p.esc(v)}</td></tr>`).join('');
  return `<div class="card"><details class="formulas"><summary>Fórmulas</summary><table class="data"><tbody>${rows}</tbody></table></details></div>`;
}
