// The tab "Ordenación restringida": RDA, CCA or db-RDA of the community on
// the water variables chosen, its permutation tests, inflation factors,
// forward selection, variance partitioning and the Mantel test, worked as
// one job off the page; the triplot, the distance-decay plot and the Venn
// diagram; the copy and the workbook sheet.
import { analysisInput, cannotRun, isCoordinate } from './input.js';
import * as V from './view.js';
import { permutationMatrix, permutationText, readCount, readSeed, DEFAULT_SEED, DEFAULT_PERMUTATIONS } from '../stats/random.js';
import { triplot } from '../charts/triplot.js';
import { decay, venn } from '../charts/decay.js';
import { isNum as present } from '../frame/numeric.js';

const SIMS = [
  { key: 'bc', name: 'Bray-Curtis' },
  { key: 'jac', name: 'Jaccard' },
  { key: 'mh', name: 'Morisita-Horn' },
];
const { AGAINST } = V;
const working = (pct) => `Calculando las pruebas por permutación… ${pct} %`;

// The settings kept for this window.
export const START = { method: 'rda', index: 'bc', vars: null, count: DEFAULT_PERMUTATIONS, seed: DEFAULT_SEED, select: false, sets: {}, mantel: 'pearson', against: 'env', factor: '', colour: '' };

export function readSettings(text) {
  try {
    const o = JSON.parse(text);
    if (!o || typeof o !== 'object') return { ...START };
    return {
      method: V.METHOD_NAMES[o.method] ? o.method : START.method,
      index: SIMS.some((s) => s.key === o.index) ? o.index : START.index,
      vars: Array.isArray(o.vars) ? o.vars.filter((k) => typeof k === 'string') : null,
      count: readCount(String(o.count)) ?? START.count,
      seed: readSeed(String(o.seed)) ?? START.seed,
      select: o.select === true,
      sets: o.sets && typeof o.sets === 'object' ? o.sets : {},
      mantel: o.mantel === 'spearman' ? 'spearman' : o.mantel === null ? null : 'pearson',
      against: AGAINST.some((a) => a.key === o.against) ? o.against : 'env',
      factor: typeof o.factor === 'string' ? o.factor : '',
      colour: typeof o.colour === 'string' ? o.colour : '',
    };
  } catch {
    return { ...START };
  }
}

// The variance partitioning's sets from the settings: the chosen variables'
// term indices by set (1, 2, 3), only the sets that have some; null for
// fewer than two.
export function setsOf(settings, chosen) {
  const by = [[], [], []];
  chosen.forEach((v, i) => {
    const s = Number(settings.sets[v.k]);
    if (s >= 1 && s <= 3) by[s - 1].push(i);
  });
  const sets = by.filter((x) => x.length);
  return sets.length >= 2 ? sets : null;
}

// A choice among the site factors ('' for none), as a select.
function factorSelect(id, label, factors, on, esc) {
  if (!factors.length) return '';
  const opts = factors.map((f) => `<option value="${esc(f.k)}" data-notr${f.k === on ? ' selected' : ''}>${esc(f.name)}</option>`).join('');
  return `<label>${esc(label)} <select id="${id}"><option value="">${esc('ninguno')}</option>${opts}</select></label>`;
}

function controlsHtml(st, env, chosen, esc, geo, factors = []) {
  const seg = (name, list, on) =>
    list.map((x) => `<button type="button" class="btn btn-small" data-${name}="${x.key}" aria-pressed="${x.key === on}">${esc(x.name)}</button>`).join('');
  const methods = Object.entries(V.METHOD_NAMES).map(([key, name]) => ({ key, name }));
  const chip = (v) => {
    const on = chosen.some((c) => c.k === v.k);
    const set = st.sets[v.k] || '';
    return (
      `<span class="chip-check restr-var"><label><input type="checkbox" value="${esc(v.k)}"${on ? ' checked' : ''}> ${esc(v.label)}</label>` +
      (on ? ` <select data-set="${esc(v.k)}" aria-label="Conjunto de la partición">${['', '1', '2', '3'].map((s) => `<option value="${s}"${String(set) === s ? ' selected' : ''} data-notr>${s ? 'X' + s : '—'}</option>`).join('')}</select>` : '') +
      '</span>'
    );
  };
  return (
    '<div class="card" id="restr-controls">' +
    `<div class="card-head"><h2>Modelo</h2><div class="seg" role="group" aria-label="Método">${seg('method', methods, st.method)}</div></div>` +
    `<div class="seg" role="group" aria-label="Similitud"><span class="hint">Similitud (db-RDA y Mantel)</span>${seg('index', SIMS, st.index)}</div>` +
    (env.length
      ? `<fieldset class="pca-vars" id="restrVars"><legend>Variables ambientales (X1, X2, X3: conjuntos de la partición de la variación)</legend>${env.map(chip).join('')}</fieldset>`
      : '<p class="empty">No hay variables ambientales con valores en al menos 3 sitios.</p>') +
    '<div class="restr-opts">' +
    `<label>Permutaciones <input type="number" id="restrCount" min="1" max="99999" value="${st.count}"></label>` +
    `<label>Semilla <input type="number" id="restrSeed" min="0" value="${st.seed}"></label>` +
    `<label><input type="checkbox" id="restrSelect"${st.select ? ' checked' : ''}> Selección hacia adelante</label>` +
    `<label>Mantel <select id="restrMantel"><option value="pearson"${st.mantel === 'pearson' ? ' selected' : ''}>Pearson</option><option value="spearman"${st.mantel === 'spearman' ? ' selected' : ''}>Spearman</option></select></label>` +
    factorSelect('restrFactor', 'Factor como restricción', factors, st.factor, esc) +
    factorSelect('restrColour', 'Colorear por grupo', factors, st.colour, esc) +
    `<label>Frente a <select id="restrAgainst">${AGAINST.filter((a) => geo || a.key === 'env').map((a) => `<option value="${a.key}"${a.key === st.against ? ' selected' : ''}>${esc(a.name)}</option>`).join('')}</select></label>` +
    '<button type="button" class="btn btn-small" id="restrCopy">Copiar tablas</button>' +
    '<button type="button" class="btn btn-small btn-ghost" id="restrPerm">Copiar permutaciones</button>' +
    '</div><div id="restrJob"></div></div>'
  );
}

// The result's tables as HTML.
function resultHtml(res, input, esc, fmt) {
  const inertia = V.inertiaRows(res);
  const num = (v, d) => (present(v) ? esc(fmt(v, d)) : '—');
  const pct = (v) => (present(v) ? esc(fmt(100 * v, 1)) + ' %' : '');
  const tests = V.testRows(res);
  const left = input.missing + input.empty;
  const used = `${input.n} sitios en el análisis` + (left ? ` · ${left} sin valor en alguna variable o sin taxones, fuera del análisis` : '');
  const vifs = V.vifRows(res);
  return (
    `<div class="card" id="restr-result"><div class="card-head"><h2>${esc(V.METHOD_NAMES[res.method])}</h2></div>` +
    `<p class="intro">${esc(used)}</p>` +
    '<div class="restr-tables"><div class="table-wrap"><table class="data res" id="restrInertia"><thead><tr><th></th>' +
    `<th class="num">${esc(V.INERTIA[res.method])}</th><th class="num">Proporción</th></tr></thead><tbody>` +
    inertia.map((r) => `<tr><th class="rowhead">${esc(r.label)}</th><td class="num">${num(r.value, 4)}</td><td class="num">${pct(r.share)}</td></tr>`).join('') +
    '</tbody></table></div>' +
    '<div class="table-wrap"><table class="data res" id="restrEig"><thead><tr><th>Eje</th><th class="num">Autovalor</th><th class="num">% de la inercia</th><th class="num">% acumulado</th></tr></thead><tbody>' +
    V.eigenRows(res).map((r) => `<tr${r.constrained ? '' : ' class="muted"'}><th class="rowhead" data-notr>${esc(r.name)}</th><td class="num">${num(r.value, 4)}</td><td class="num">${pct(r.share)}</td><td class="num">${pct(r.cum)}</td></tr>`).join('') +
    '</tbody></table></div></div>' +
    `<h3>Pruebas por permutación (${esc(fmt(res.count, 0))} permutaciones, semilla ${esc(String(res.seed))})</h3>` +
    '<div class="table-wrap"><table class="data res" id="restrTests"><thead><tr><th></th><th class="num">gl</th>' +
    `<th class="num">${esc(V.INERTIA[res.method])}</th><th class="num">F</th><th class="num">p</th></tr></thead><tbody>` +
    tests.map((r) => `<tr class="t-${r.kind}"><th class="rowhead" data-notr>${esc(r.label)}</th><td class="num">${num(r.df, 0)}</td><td class="num">${num(r.chi, 4)}</td><td class="num">${num(r.F, 3)}</td><td class="num">${r.p === null ? '' : (r.p < 0.05 ? '<b>' : '') + num(r.p, 3) + (r.p < 0.05 ? '</b>' : '')}</td></tr>`).join('') +
    `</tbody></table></div><p class="hint">${esc(V.NOTE_TESTS)}</p>` +
    '<h3>Factores de inflación de la varianza</h3><div class="table-wrap"><table class="data res" id="restrVif"><thead><tr><th>Variable</th><th class="num">VIF</th><th></th></tr></thead><tbody>' +
    vifs.map((v) => `<tr><th class="rowhead" data-notr>${esc(v.name)}</th><td class="num">${num(v.vif, 2)}</td><td>${v.flag === 'alias' ? esc('Combinación de las otras variables: fuera del modelo') : v.flag === 'alta' ? esc('Mayor que 10') : ''}</td></tr>`).join('') +
    `</tbody></table></div><p class="hint">${esc(V.NOTE_VIF)}</p>` +
    '<div class="chart" id="restrPlot"></div></div>' +
    selectionHtml(res, esc, num) + varpartHtml(res, esc, num) + mantelHtml(res, esc, num)
  );
}

function selectionHtml(res, esc, num) {
  if (!res.selection) return '';
  const s = res.selection;
  const rows = s.chosen.length
    ? s.chosen.map((c, k) => `<tr><td class="num">${k + 1}</td><th class="rowhead" data-notr>${esc(c.name)}</th><td class="num">${num(c.adj, 4)}</td><td class="num">${num(c.F, 3)}</td><td class="num">${num(c.p, 3)}</td></tr>`).join('')
    : `<tr><td colspan="5">${esc('Ninguna variable entra.')}</td></tr>`;
  return (
    '<div class="card" id="restr-selection"><div class="card-head"><h2>Selección hacia adelante</h2></div>' +
    `<p class="intro">${esc(`R² ajustado del modelo completo: ${num(s.full, 4)}`)}</p>` +
    '<div class="table-wrap"><table class="data res" id="restrSel"><thead><tr><th class="num">Paso</th><th>Variable</th><th class="num">R² ajustado</th><th class="num">F</th><th class="num">p</th></tr></thead>' +
    `<tbody>${rows}</tbody></table></div><p class="hint">${esc(V.NOTE_SELECTION)}</p></div>`
  );
}

function varpartHtml(res, esc, num) {
  if (!res.varpart) return '';
  return (
    '<div class="card" id="restr-varpart"><div class="card-head"><h2>Partición de la variación</h2></div>' +
    '<div class="restr-tables"><div class="table-wrap"><table class="data res" id="restrVarpart"><thead><tr><th>Fracción</th><th class="num">R² ajustado</th></tr></thead><tbody>' +
    V.varpartRows(res.varpart).map((r) => `<tr><th class="rowhead">${esc(r.label)}</th><td class="num">${num(r.value, 4)}</td></tr>`).join('') +
    `</tbody></table></div><div class="chart" id="restrVenn"></div></div><p class="hint">${esc(V.NOTE_VARPART)}</p></div>`
  );
}

function mantelHtml(res, esc, num) {
  if (!res.mantel) return '';
  const m = res.mantel;
  return (
    '<div class="card" id="restr-mantel"><div class="card-head"><h2>Prueba de Mantel</h2></div>' +
    `<p class="intro" id="restrMantelLine">${esc(V.mantelLine(m, num))}</p>` +
    `<div class="chart" id="restrDecay"></div><p class="hint">${esc(V.MANTEL_NOTES[m.against])}</p></div>`
  );
}

// The triplot's data from the result.
export function triplotData(res, input, taxonNames, fmt, factor = null) {
  const names = V.axisNames(res);
  const s = res.scores;
  const ax = (k) => s.sites[k] || new Array(input.n).fill(0);
  const share = (k) => (s.eig[k] ? `${names[k]} · ${fmt((100 * s.eig[k]) / res.tot, 1)} % de la inercia` : '');
  return {
    sites: input.sites.map((site, i) => ({ site, x: ax(0)[i], y: ax(1)[i] })),
    taxa: s.species.length ? taxonNames.map((name, j) => ({ name, x: s.species[0][j], y: s.species[1] ? s.species[1][j] : 0 })) : [],
    arrows: (res.constrained ? res.constrained.kept : []).map((name, j) => ({ sym: name, label: name, x: s.biplot[j][0], y: s.biplot[j][1] ?? 0 })),
    titles: [share(0), share(1)],
    label: `Triplot de ${V.METHOD_NAMES[res.method]}: sitios, taxones y variables en los dos primeros ejes`,
    groups: factor ? { name: factor.name, levels: factor.levels, of: input.sites.map((site) => factor.levels.indexOf(factor.levelOf(site.id))) } : null,
  };
}

// Draws a result ({ res, input, names }) into `out`, the sites coloured by
// the levels of `groups` (a factor, or null).
function drawResult(out, l, ctx, groups = null) {
  out.innerHTML = resultHtml(l.res, l.input, ctx.esc, ctx.fmt);
  const plot = out.querySelector('#restrPlot');
  triplot(plot, triplotData(l.res, l.input, l.names, ctx.fmt, groups), ctx);
  const vp = out.querySelector('#restrVenn');
  if (vp) {
    const rows = V.varpartRows(l.res.varpart);
    venn(vp, {
      sets: l.res.varpart.sets.map((s, i) => `X${i + 1}: ${s.join(', ')}`),
      fractions: rows.map((r, k) => ({ key: 'abcdefgh'[k], value: r.value })),
      label: 'Partición de la variación',
    }, ctx);
  }
  const dc = out.querySelector('#restrDecay');
  if (dc) {
    const m = l.res.mantel;
    decay(dc, {
      x: m.env, y: m.sim, xTitle: 'Distancia ambiental (variables estandarizadas)', yTitle: `Similitud (${SIMS.find((s) => s.key === m.index).name})`,
      foot: `Mantel ${m.method === 'spearman' ? 'ρ' : 'r'} = ${ctx.fmt(m.r, 3)} · p = ${ctx.fmt(m.p, 3)}`, label: 'Similitud de la comunidad y distancia ambiental',
    }, ctx);
  }
}

// Wires the controls of the tab in host: a change of a setting goes through
// change(f); copy() gives the result shown, or null.
function wireControls(host, { st, ctx, change, cur, copy }) {
  for (const b of host.querySelectorAll('[data-method]')) b.addEventListener('click', () => change(() => { st.method = b.dataset.method; }));
  for (const b of host.querySelectorAll('[data-index]')) b.addEventListener('click', () => change(() => { st.index = b.dataset.index; }));
  for (const box of host.querySelectorAll('#restrVars input[type=checkbox]')) {
    box.addEventListener('change', () => change(() => {
      st.vars = [...host.querySelectorAll('#restrVars input[type=checkbox]')].filter((x) => x.checked).map((x) => x.value);
    }));
  }
  for (const s of host.querySelectorAll('[data-set]')) s.addEventListener('change', () => change(() => { st.sets = { ...st.sets, [s.dataset.set]: s.value }; }));
  const num = (id, read, set) => {
    const el = host.querySelector(id);
    el.addEventListener('change', () => {
      const v = read(el.value);
      if (v === null) {
        ctx.toast(id === '#restrCount' ? 'El número de permutaciones va de 1 a 99 999.' : 'La semilla es un entero de 0 a 4 294 967 295.');
        return;
      }
      change(() => set(v));
    });
  };
  num('#restrCount', readCount, (v) => { st.count = v; });
  num('#restrSeed', readSeed, (v) => { st.seed = v; });
  host.querySelector('#restrSelect').addEventListener('change', (e) => change(() => { st.select = e.target.checked; }));
  host.querySelector('#restrMantel').addEventListener('change', (e) => change(() => { st.mantel = e.target.value; }));
  host.querySelector('#restrAgainst').addEventListener('change', (e) => change(() => { st.against = e.target.value; }));
  host.querySelector('#restrFactor')?.addEventListener('change', (e) => change(() => { st.factor = e.target.value; }));
  host.querySelector('#restrColour')?.addEventListener('change', (e) => change(() => { st.colour = e.target.value; }));
  host.querySelector('#restrCopy').addEventListener('click', () => {
    const l = copy();
    if (!l) return ctx.toast('Todavía no hay resultados que copiar.');
    ctx.copyTable(V.copyText(l.res, l.input, ctx.copyNum));
  });
  host.querySelector('#restrPerm').addEventListener('click', () => {
    if (cur.input.n < 2) return ctx.toast('Todavía no hay resultados que copiar.');
    ctx.copyTable(permutationText(permutationMatrix(cur.input.n, st.count, st.seed)));
  });
}

export function makeRestricted(ctx) {
  const { esc, G } = ctx;
  const storeKey = `${G.key}-restr`;
  let st = { ...START };
  let host = null;
  let last = null; // { key, res, input }
  let running = null;
  try {
    st = readSettings(window.sessionStorage.getItem(storeKey));
  } catch {
    st = { ...START };
  }
  const keep = () => {
    try {
      window.sessionStorage.setItem(storeKey, JSON.stringify(st));
    } catch {
      // storage refused
    }
  };
  const envVars = () => ctx.registry.envVars.flatMap((v) => (typeof v === 'function' ? v(ctx) : v));
  const factors = () => ctx.registry.siteFactors.flatMap((f) => (typeof f === 'function' ? f(ctx) : f));
  const factorOf = (k) => (k ? factors().find((f) => f.k === k) || null : null);

  // The variables with a number in at least 3 sites, and the chosen ones
  // among them (all of them at first).
  function lists(rows) {
    const env = envVars().filter((v) => rows.filter((r) => present(r[v.k])).length >= 3);
    // At first every variable but the coordinates, which the Mantel test
    // uses as a distance.
    // At most as many as the sites leave degrees of freedom for (n − 2).
    const chosen = st.vars ? env.filter((v) => st.vars.includes(v.k)) : env.filter((v) => !isCoordinate(v)).slice(0, Math.max(1, rows.length - 2));
    return { env, chosen };
  }

  // The job's input for the current state and settings, and its key.
  function current() {
    const t = ctx.rows();
    const { env, chosen } = lists(t.rows);
    const input = analysisInput(t.rows, t.vecOf, chosen, factorOf(st.factor));
    const why = cannotRun(input, chosen);
    const job = {
      method: st.method, index: st.index, n: input.n, p: input.p, Y: input.Y, terms: input.terms,
      count: st.count, seed: st.seed, select: st.select, sets: setsOf(st, chosen), mantel: st.mantel,
      against: input.geo ? st.against : 'env', lat: input.geo?.lat ?? null, lon: input.geo?.lon ?? null,
    };
    // The colours change the drawing, not the work.
    const key = JSON.stringify([ctx.version(), ctx.view, { ...st, colour: '' }, chosen.map((v) => v.k)]);
    return { t, env, chosen, input, why, job, key };
  }

  const stop = () => {
    running?.abort.abort();
    running = null;
  };

  function render(panel) {
    host = panel;
    const cur = current();
    const chip = ctx.D.MULTI ? ` <span class="chip accent">${esc(ctx.views.viewLabel())}</span>` : '';
    panel.innerHTML =
      `<div class="card"><div class="card-head"><h2>Ordenación restringida${chip}</h2></div><p class="intro">${esc(V.LEAD)}</p></div>` +
      controlsHtml(st, cur.env, cur.chosen, esc, !!cur.input.geo, factors()) + '<div id="restrOut"></div>';
    wire(cur);
    if (cur.why) {
      stop();
      panel.querySelector('#restrOut').innerHTML = `<div class="card"><p class="empty">${esc(cur.why)}</p></div>`;
      return;
    }
    if (last && last.key === cur.key) {
      drawResult(host.querySelector('#restrOut'), last, ctx, factorOf(st.colour));
      return;
    }
    run(cur);
  }

  function run(cur) {
    if (running && running.key === cur.key) return;
    stop();
    const mine = { key: cur.key, abort: new AbortController() };
    running = mine;
    host.querySelector('#restrOut').innerHTML = `<div class="card"><p class="hint">${esc('Calculando…')}</p></div>`;
    const progressLine = {
      host: host.querySelector('#restrJob'),
      text: (p) => working(ctx.fmt(p && p.total ? Math.floor((100 * p.done) / p.total) : 0)),
    };
    const input = { ...cur.job, Y: cur.job.Y.slice() };
    ctx.jobs.run('constrained', input, { transfer: [input.Y.buffer], signal: mine.abort.signal, progressLine }).then(
      (res) => {
        if (running !== mine) return;
        running = null;
        last = { key: cur.key, res, input: cur.input, names: cur.input.taxa.map((j) => cur.t.species[j].name) };
        if (host && host.isConnected) render(host);
      },
      (e) => {
        if (running !== mine) return;
        running = null;
        if (e?.name === 'JobCancelled') {
          if (host) host.querySelector('#restrOut').innerHTML = `<div class="card"><p class="hint">${esc('Cálculo cancelado. Cambia un ajuste para calcular de nuevo.')}</p></div>`;
          return;
        }
        if (host) host.querySelector('#restrOut').innerHTML = `<div class="card"><p class="empty">${esc('No se pudo calcular el modelo.')}</p></div>`;
      },
    );
  }

  const change = (f) => {
    f();
    keep();
    if (host) render(host);
  };

  const wire = (cur) => wireControls(host, { st, ctx, change, cur, copy: () => (last && last.key === cur.key ? last : null) });

  // What the workbook's sheet shows: the tab's result for the current state
  // and settings, or null when there is none yet.
  function forBook() {
    const cur = current();
    if (cur.why) return { why: cur.why };
    if (last && last.key === cur.key) return last;
    return { pending: cur };
  }

  return { render, forBook, settings: () => ({ ...st }), colourBy: () => factorOf(st.colour) };
}
