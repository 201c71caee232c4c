// The tab "Tallas y condición" as HTML, card by card: pure functions of the
// figures (lw.js, ind.js) and of what is chosen on screen. `esc` escapes
// text for HTML, `fmt(value, decimals)` writes a number in the page's
// language.
import { LEN_UNITS, LEN_KINDS } from './store.js';
import { sheetChip, sheetWarnings } from './ind.js';
import {
  fitted, anomalyTable, sexTable, ratioText, LW_CITES, aDecimals, pText, classLabel, panelSummary, panelCaption,
} from './lw.js';

const LEAD =
  'Una fila por pez: sitio, especie, longitud y peso (sexo y anomalías, opcionales). Con eso Aquor calcula la relación longitud–peso, el factor de condición y la estructura de tallas. Lo que falte sólo deja sin calcular el resultado que lo necesita.';
const BUILD = 'Armar la tabla de la pestaña 1 con estos individuos';
const BUILD_TIP = 'Cuenta los individuos (o suma los pesos) por especie y sitio y arma con eso la tabla de la pestaña 1';
const KIND_TEXT = { LT: 'total (LT)', LS: 'estándar (LS)', LF: 'furcal (LF)' };
const WIDTHS = ['auto', 5, 10, 20, 25, 50, 100];
const FIT_NOTE =
  'Lectura de b: cerca de 3 el pez crece en proporción (isometría); por encima de 3 engorda más de lo que se alarga (alometría positiva); por debajo, menos (alometría negativa). La prueba de b = 3 es una t de Student con n − 2 grados de libertad. K de Fulton = 100 · W / L³ (W en g, L en cm). Kn de Le Cren = W / (a · L^b), con la curva de la propia especie.';
const NO_FISH = 'Todavía no hay individuos cargados.';
const NO_LENGTHS = 'Hacen falta peces con longitud.';

// The species chosen on screen while it is still offered, else the first
// offered (null when none is). `list`: [{ key }].
export function keepChoice(list, key) {
  if (list.some((s) => s.key === key)) return key;
  return list.length ? list[0].key : null;
}

// A column head with its name and its symbol.
const th = (esc, name, sym) => `<th class="num"><span class="nm">${esc(name)}</span> <span class="sym" data-notr>${esc(sym)}</span></th>`;

// The species' <option>s, `key` selected.
const speciesOptions = (list, key, esc) =>
  list.map((s) => `<option value="${esc(s.key)}"${s.key === key ? ' selected' : ''} data-notr>${esc(s.name)}</option>`).join('');

// The head card: the length's unit and kind, and the sheet's buttons.
// `ind`: { lu, lt, rows } of the fish record.
export function headHtml(ind, esc) {
  const { lu, lt } = ind;
  const unit = LEN_UNITS.map((u) => `<option value="${u}"${u === lu ? ' selected' : ''} data-notr>${u}</option>`).join('');
  const kind = LEN_KINDS.map((k) => `<option value="${k}"${k === lt ? ' selected' : ''}>${esc(KIND_TEXT[k])}</option>`).join('');
  return (
    `<div class="card"><div class="card-head"><h2>Tallas, peso y condición</h2></div>` +
    `<p class="intro">${esc(LEAD)}</p>` +
    `<div class="fish-controls"><label>Longitud <select id="fishLu" aria-label="Unidad de longitud">${unit}</select></label>` +
    `<select id="fishLt" aria-label="Tipo de longitud">${kind}</select>` +
    `<span class="actions"><button type="button" class="btn btn-small" id="fishLoad">Cargar de Excel</button>` +
    `<button type="button" class="btn btn-small" id="fishBuild" title="${esc(BUILD_TIP)}">${esc(BUILD)}</button>` +
    `<button type="button" class="btn btn-small" id="fishClear"${ind.rows.length === 0 ? ' aria-disabled="true"' : ''}>Vaciar</button></span></div></div>`
  );
}

// The card of the sheet: its chip and warnings (`rows`: the rows typed,
// `irows`: the fish read from them); the sheet goes in #fish-sheet.
export function sheetCardHtml(rows, irows, esc) {
  return (
    `<div class="card" id="fish-sheet-card"><div class="card-head"><h2>Planilla de individuos <span class="chip" id="fishChip">${esc(sheetChip(rows, irows))}</span></h2></div>` +
    '<div id="fish-sheet"></div>' +
    `<p class="hint" id="fishWarn">${esc(sheetWarnings(irows))}</p></div>`
  );
}

// The fit of each species in a row, or why it has none. `c`: { list, fits }.
function fitTableHtml(c, esc, fmt) {
  if (c.list.length === 0) return `<p class="empty">${esc(NO_FISH)}</p>`;
  const head =
    '<tr><th class="rowhead">Especie</th>' + th(esc, 'Peces', 'n') + th(esc, 'Coeficiente', 'a') + th(esc, 'Exponente', 'b') +
    '<th class="num">IC 95 % <small>de b</small></th>' + th(esc, 'Ajuste', 'r²') + th(esc, 'b = 3', 'p') +
    '<th>Lectura</th><th class="num">Rango (cm)</th></tr>';
  const body = c.list
    .map((s) => {
      const f = c.fits.get(s.key);
      const mark = s.inTable ? '' : ` <span class="warn" title="No está en la tabla de la pestaña 1">?</span>`;
      const name = `<th class="rowhead"><i data-notr>${esc(s.name)}</i>${mark}</th>`;
      if (!fitted(f)) return `<tr>${name}<td class="num">${f.n}</td><td colspan="7" class="muted">No se ajusta: ${esc(f.reason)}.</td></tr>`;
      const r2 = f.r2 === null ? '—' : fmt(f.r2, 3);
      return (
        `<tr>${name}<td class="num">${f.n}</td><td class="num">${esc(fmt(f.a, aDecimals(f.a)))}</td><td class="num"><b>${esc(fmt(f.b, 3))}</b></td>` +
        `<td class="num" data-notr>${esc(fmt(f.lo, 2))}–${esc(fmt(f.hi, 2))}</td><td class="num">${esc(r2)}</td><td class="num">${esc(pText(f.p, fmt))}</td>` +
        `<td>${esc(f.reading)}</td><td class="num" data-notr>${esc(fmt(f.lmin, 1))}–${esc(fmt(f.lmax, 1))}</td></tr>`
      );
    })
    .join('');
  return `<div class="table-wrap"><table class="data res" id="fish-fits"><thead>${head}</thead><tbody>${body}</tbody></table></div>`;
}

// The species whose relation could be fitted, in the list's order.
export const fittedSpecies = (c) => c.list.filter((s) => fitted(c.fits.get(s.key)));

// The card of the length–weight relation, `fitKey` the species of its
// charts (drawn afterwards into #fish-scatter and #fish-kbars).
export function fitCardHtml(c, fitKey, esc, fmt) {
  const list = fittedSpecies(c);
  const select = list.length ? `<label class="fish-pick">Especie <select id="fishFitSp">${speciesOptions(list, fitKey, esc)}</select></label>` : '';
  return (
    `<div class="card-head"><h2>Relación longitud–peso por especie</h2><div class="actions"><button type="button" class="btn btn-small" id="fishFitCopy">Copiar tabla para Excel</button></div></div>` +
    fitTableHtml(c, esc, fmt) +
    select +
    `<div class="fish-pair"><div><div class="chart" id="fish-scatter"></div></div><div><p class="hint" id="fishKCap"></p><div class="chart" id="fish-kbars"></div></div></div>` +
    `<p class="hint">${esc(FIT_NOTE)}</p>`
  );
}

// The condition of each species at each site shown and over all: K, and
// Kn where the species has a fitted curve. `c`: { cond, sites }.
export function condCardHtml(c, esc, fmt) {
  const head =
    `<div class="card-head"><h2>Condición por especie y sitio</h2><div class="actions"><button type="button" class="btn btn-small" id="fishCondCopy">Copiar tabla para Excel</button></div></div>`;
  if (c.cond.length === 0) return head + `<p class="empty">Hacen falta peces con longitud y peso.</p>`;
  const cols = [...c.sites.map((s) => `<th class="num"><b class="mono" data-notr>${esc(s.code || s.name)}</b></th>`), '<th class="num">Todos</th>'];
  const sub = c.sites.map(() => '<th class="num muted">media (n)</th>').join('') + '<th class="num muted">media (n)</th>';
  const cell = (x) =>
    x.n === 0 ? '<td class="num">—</td>' : `<td class="num" data-notr>${esc(fmt(x.mean, 2))}${x.n > 1 ? ` ± ${esc(fmt(x.sd, 2))}` : ''} (${x.n})</td>`;
  const body = c.cond
    .map((e) => {
      const row = (label, which, first) =>
        `<tr>${first ? `<th class="rowhead" rowspan="${e.cond.all.Kn ? 2 : 1}"><i data-notr>${esc(e.name)}</i></th>` : ''}<td data-notr>${label}</td>` +
        e.cond.sites.map((s) => cell(s[which])).join('') + cell(e.cond.all[which]) + '</tr>';
      return row('K', 'K', true) + (e.cond.all.Kn ? row('Kn', 'Kn', false) : '');
    })
    .join('');
  return (
    head +
    `<div class="table-wrap"><table class="data res" id="fish-cond"><thead><tr><th class="rowhead">Especie</th><th>Índice</th>${cols.join('')}</tr>` +
    `<tr><th></th><th></th>${sub}</tr></thead><tbody>${body}</tbody></table></div>`
  );
}

// Species with at least one length, in the order of the species list.
export const withLengths = (c) => c.list.filter((s) => (c.by.get(s.key) || []).some((r) => r.L !== null));

// The card of the length structure: its species, class width and size at
// maturity (the histograms go in #fish-hists). pick: { list (withLengths),
// key, width, maturity (null: none), lu, decOut }.
export function lengthCardHtml(pick, esc) {
  const head = `<div class="card-head"><h2>Estructura de tallas</h2></div>`;
  if (pick.key === null) return head + `<p class="empty">${esc(NO_LENGTHS)}</p>`;
  const m = pick.maturity;
  const controls =
    `<div class="fish-controls" id="fishLenControls"><label>Especie <select id="fishLenSp">${speciesOptions(pick.list, pick.key, esc)}</select></label>` +
    `<label>Clase <select id="fishWidth">${WIDTHS.map((w) =>
      `<option value="${w}"${w === pick.width ? ' selected' : ''}${w === 'auto' ? '' : ' data-notr'}>${w === 'auto' ? 'automática' : w}</option>`).join('')}</select></label>` +
    `<label>Talla de madurez <input id="fishMat" class="fish-mat" inputmode="decimal" placeholder="—" value="${m === null ? '' : esc(pick.decOut(m))}"> <span data-notr>${esc(pick.lu)}</span></label></div>`;
  return head + controls + '<div id="fish-hists"></div>';
}

// The histograms' boxes and the table of length classes, a column per
// panel (lengthPanels: { panels, bins }; null: no fish with a length). The
// charts go in the boxes .fish-hist .chart[data-p].
export function histsHtml(res, lu, esc, fmt) {
  if (!res) return `<p class="empty">${esc(NO_LENGTHS)}</p>`;
  const panels = res.panels
    .map((p, i) => `<div class="fish-hist"><p class="hint">${esc(panelCaption(p, fmt))}</p><div class="chart" data-p="${i}"></div></div>`)
    .join('');
  const headRow = res.panels.map((p) => (p.site ? `<th class="num"><span data-notr>${esc(p.site.code || p.site.name)}</span></th>` : '<th class="num">Todos</th>')).join('');
  const rows = [];
  for (let i = 0; i < res.bins.k; i++) {
    rows.push(
      `<tr><th class="rowhead" data-notr>${esc(classLabel(res.bins, i, fmt))}</th>` +
      res.panels.map((p) => `<td class="num">${p.counts[i] === 0 ? '·' : p.counts[i]}</td>`).join('') + '</tr>',
    );
  }
  rows.push(
    `<tr class="pooled"><th class="rowhead">n · media ± desvío · mín–máx</th>` +
    res.panels.map((p) => `<td class="num" data-notr>${esc(panelSummary(p, fmt))}</td>`).join('') + '</tr>',
  );
  return (
    `<div class="fish-hists">${panels}</div>` +
    `<div class="table-wrap"><table class="data res" id="fish-classes"><thead><tr><th class="rowhead">Clase de talla (${esc(lu)})</th>${headRow}</tr></thead>` +
    `<tbody>${rows.join('')}</tbody></table></div>`
  );
}

// The sexes of each species, when any fish has one (sexTable), or ''.
function sexesHtml(sexes, esc, fmt) {
  if (sexes.length === 0) return '';
  const rows = sexes
    .map((s) =>
      `<tr><th class="rowhead"><i data-notr>${esc(s.name)}</i></th><td class="num">${s.M}</td><td class="num">${s.H}</td><td class="num">${s.J}</td>` +
      `<td class="num">${s.none}</td><td class="num">${esc(ratioText(s, fmt))}</td></tr>`)
    .join('');
  return (
    `<div class="table-wrap"><table class="data res" id="fish-sexes"><thead><tr><th class="rowhead">Especie</th><th class="num">Machos</th><th class="num">Hembras</th>` +
    `<th class="num">Juveniles / indet.</th><th class="num">Sin dato</th>${th(esc, 'Proporción', 'M:H')}</tr></thead><tbody>${rows}</tbody></table></div>`
  );
}

// The card of external anomalies per site and of the sexes per species.
// `c`: { irows, list, by, tbl: { active } }.
export function anomCardHtml(c, esc, fmt) {
  const head = `<div class="card-head"><h2>Anomalías externas y sexos</h2></div>`;
  const tab = anomalyTable(c.irows, c.tbl.active);
  if (!tab) return head + `<p class="empty">${esc(NO_FISH)}</p>`;
  const body = tab
    .map((e) => {
      const label = e.site ? `<b class="mono" data-notr>${esc(e.site.code || e.site.name)}</b>` : 'Todos';
      const none = e.n === 0;
      return (
        `<tr${e.site ? '' : ' class="pooled"'}><th class="rowhead">${label}</th><td class="num">${e.n}</td>` +
        `<td class="num">${none ? '—' : e.anom}</td><td class="num">${none ? '—' : esc(fmt(e.pct, 1)) + ' %'}</td></tr>`
      );
    })
    .join('');
  return (
    head +
    `<div class="table-wrap"><table class="data res" id="fish-anom"><thead><tr><th class="rowhead">Sitio</th>${th(esc, 'Peces', 'n')}${th(esc, 'Con anomalías', 'DELT')}<th class="num">%</th></tr></thead>` +
    `<tbody>${body}</tbody></table></div>` +
    sexesHtml(sexTable(c.list, c.by), esc, fmt)
  );
}

export const citesHtml = (esc) => `<div class="card fish-cites">${LW_CITES.map((t) => `<p class="hint" data-notr>${esc(t)}</p>`).join('')}</div>`;

// The caption of the K bars for species `name` (cond: condOf).
export const kCaption = (name, cond, fmt) => `K de Fulton · ${name} · línea punteada: media de todos los sitios ${fmt(cond.all.K.mean, 2)}`;
