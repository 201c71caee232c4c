// The tab "Rarefacción y riqueza": the rarefaction curves of every site
// with the common n marked and the rarefied richness there, the richness
// estimators per site, the accumulation over the sites with the pooled
// estimators (a job of the frame's job service), the Hill numbers with the
// curves of one sample and their bootstrap bands (jobs too, shared among
// the workers), the diversity profiles and Hutcheson's test between two
// sites. Where the measure is not a count only the profiles and the
// observed Hill numbers are offered.
import * as V from './rare-view.js';
import { rareModel, countsCheck, settingsOf, pooledOf } from './rare-model.js';
import { hillCurves, bands, MAX_REPLICATES } from './hill.js';
import { hutcheson } from './rare.js';
import { poolInput, rarePoolJob } from './rare-job.js';
import { curvesChart } from '../charts/curves.js';
import { progressLine } from '../frame/progress-line.js';
import { readSeed } from '../stats/random.js';
import { rareSheet } from './book-rare.js';

const POOL_WORK = (pct) => `Calculando la acumulación de especies… ${pct} %`;
const BOOT_WORK = (pct) => `Calculando las bandas bootstrap… ${pct} %`;
const HILL_WORK = 'Calculando las curvas de números de Hill…';
// Samples of more individuals than this have their Hill curves worked out
// as a job; above BOOT_MOST no bootstrap is drawn (each replicate draws
// every individual again).
const HERE_MOST = 1e6;
export const BOOT_MOST = 5e6;
const Q_NAMES = ['q = 0 (riqueza)', 'q = 1 (exp Shannon)', 'q = 2 (inversa de Simpson)'];
const Q_COLOURS = ['#2a78d6', '#c62828', '#2e964a'];

// The chunks a bootstrap of B replicates is cut into for `workers` workers.
export function bootChunks(B, workers) {
  const k = Math.max(1, Math.min(workers, Math.ceil(B / 5)));
  const out = [];
  for (let i = 0; i < k; i++) {
    const from = Math.floor((i * B) / k);
    const to = Math.floor(((i + 1) * B) / k);
    if (to > from) out.push({ from, to });
  }
  return out;
}

// Runs one sample's bootstrap through the job service in chunks and gives
// the rows of all replicates in order. run: ctx.jobs.run or ctx.jobs.here.
export async function runBoot(run, { counts, sizes, seed, site, B, workers }, { signal, progress = () => {} } = {}) {
  const chunks = bootChunks(B, workers);
  const done = chunks.map(() => 0);
  const parts = await Promise.all(
    chunks.map((c, i) =>
      run('rareBoot', { counts: Float64Array.from(counts), sizes, seed, site, from: c.from, to: c.to }, {
        signal,
        progress: (p) => {
          done[i] = p.done;
          progress({ done: done.reduce((a, b) => a + b, 0), total: B });
        },
      }),
    ),
  );
  const row = parts.length ? parts[0].rows.length / (chunks[0].to - chunks[0].from) : 0;
  const rows = new Float64Array(B * row);
  parts.forEach((p, i) => rows.set(p.rows, chunks[i].from * row));
  return rows;
}

// The tab's page memory (st): its panel, what it computed, which sample the
// Hill curves show (hillAt, -1: the pooled sites) and which two sites the
// test compares (pair, by position), the accumulation and the bootstrap
// with their runs, and the sites' colours when a caller gives them.
const newMemory = () => ({ host: null, computed: null, hillAt: 0, pair: [0, 1], pool: null, poolRun: null, boot: null, bootRun: null, hill: null, hillRun: null, siteColours: null });

const how = (ctx) => ({ esc: ctx.esc, fmt: ctx.fmt });
const pct = (ctx, p) => ctx.fmt(p && p.total ? Math.floor((100 * p.done) / p.total) : 0);

// The sample the Hill curves are drawn for: its label, vector, place and
// size; a site without individuals gives way to the first site with some.
function hillSample(st, k) {
  const m = k.model;
  keepHillAt(st, m);
  if (st.hillAt >= 0) return { label: m.sites[st.hillAt].code ?? '', vec: k.vectors[st.hillAt], site: st.hillAt, n: m.N[st.hillAt] };
  const vec = pooledOf(k.vectors);
  return { label: V.POOLED, vec, site: -1, n: vec.reduce((a, b) => a + b, 0) };
}

function headHtml(k, ctx) {
  const { esc } = ctx;
  const m = k.model;
  const chip = ctx.D.MULTI ? ` <span class="chip accent">${esc(ctx.views.viewLabel())}</span>` : '';
  let html = `<div class="card-head"><h2>${esc(V.TITLE)}${chip}</h2></div><p class="intro">${esc(V.INTRO)}</p>`;
  if (!k.check.ok) return html + `<p class="notice-line" id="rareRefusal">${esc(k.check.why === 'unit' ? V.REFUSE_UNIT : V.REFUSE_WHOLE)}</p>`;
  const s = m.settings;
  return (
    html +
    '<div class="rare-settings">' +
    `<label>n común <input id="rareN" inputmode="numeric" size="7" placeholder="${esc(String(m.minN))}" value="${esc(s.n === null ? '' : String(s.n))}"></label> ` +
    `<label>Réplicas bootstrap <input id="rareB" inputmode="numeric" size="5" value="${esc(String(s.reps))}"></label> ` +
    `<label>Semilla <input id="rareSeed" inputmode="numeric" size="10" value="${esc(String(s.seed))}"></label>` +
    '</div>' +
    `<p class="hint">${esc(`Sin n común se usa el N más pequeño de los sitios: ${m.minN}.`)}</p>` +
    (m.nAsked !== null && m.nAsked !== m.n ? `<p class="hint">${esc(`El n pedido supera el N más pequeño de los sitios; se usa ${m.n}.`)}</p>` : '')
  );
}

const cardHtml = (esc, id, title, body, copy = null) =>
  `<div class="card" id="${id}"><div class="card-head"><h2>${esc(title)}</h2>` +
  (copy ? `<div class="actions"><button type="button" class="btn btn-small" data-copy="${copy}">Copiar tabla para Excel</button></div>` : '') +
  `</div>${body}</div>`;

function siteOptions(esc, m, chosen, withPooled) {
  const opts = withPooled ? [`<option value="-1"${chosen === -1 ? ' selected' : ''}>${esc(V.POOLED)}</option>`] : [];
  m.sites.forEach((s, i) => {
    if (m.N[i] > 0) opts.push(`<option value="${i}"${i === chosen ? ' selected' : ''} data-notr>${esc(V.siteText(s))}</option>`);
  });
  return opts.join('');
}

// A chosen site without individuals gives way to the first with some.
function keepHillAt(st, m) {
  if (st.hillAt >= 0 && !(m.N[st.hillAt] > 0)) st.hillAt = m.N.findIndex((x) => x > 0);
}

const hillCurvesHtml = (esc, m, st) =>
  `<div class="rare-settings"><label>Muestra <select id="rareHillSite">${siteOptions(esc, m, st.hillAt, true)}</select></label></div>` +
  `<h3>${esc('Rarefacción y extrapolación por tamaño de muestra')}</h3><div class="chart" id="rareHillChart"></div>` +
  `<h3>${esc('Curvas por cobertura de muestreo')}</h3><div class="chart" id="rareCoverChart"></div>` +
  '<p class="hint" id="rareBootNote"></p>' +
  '<div class="actions"><button type="button" class="btn btn-small" data-copy="curves">Copiar puntos de las curvas</button></div>';

const hutHtml = (esc, m, st) =>
  '<div class="rare-settings">' +
  `<label>Primer sitio <select id="rareHutA">${siteOptions(esc, m, st.pair[0], false)}</select></label> ` +
  `<label>Segundo sitio <select id="rareHutB">${siteOptions(esc, m, st.pair[1], false)}</select></label></div>` +
  '<div id="rareHutOut"></div>' +
  `<p class="hint">${esc(V.HUTCHESON_FORMULA)}</p>`;

// The cards: the first (the rarefaction curves with their table, or the
// profiles where the measure is no count) drawn at once, the rest after it
// is painted. { first, rest }.
function bodyHtml(k, st, ctx) {
  const { esc } = ctx;
  const m = k.model;
  const f = how(ctx);
  const withN = m.N.filter((x) => x > 0).length;
  if (!withN) return { first: `<div class="card"><p class="empty">${esc(V.NO_SITES)}</p></div>`, rest: '' };
  const profile = cardHtml(esc, 'rareProfileCard', 'Perfiles de diversidad (Rényi, números de Hill)',
    '<div class="chart" id="rareProfileChart"></div>' + V.formatTable(V.profileTable(m), f), 'profile');
  keepHillAt(st, m);
  const hill = cardHtml(esc, 'rareHillCard', 'Números de Hill', V.formatTable(V.hillTable(m), f) + (k.check.ok ? hillCurvesHtml(esc, m, st) : ''), 'hill');
  if (!k.check.ok) return { first: profile + hill, rest: '' };
  const first = cardHtml(esc, 'rareCurvesCard', 'Curvas de rarefacción',
    '<div class="chart" id="rareChart"></div>' + V.formatTable(V.rarefiedTable(m), f) +
    `<p class="hint">${esc('E[Sₙ] de Hurlbert: riqueza esperada en una muestra de n individuos, sin reposición (fórmula exacta).')}</p>`, 'rare');
  let rest = cardHtml(esc, 'rareEstCard', 'Estimadores de riqueza por sitio', V.formatTable(V.estimatorsTable(m), f), 'est');
  rest += cardHtml(esc, 'rareAccumCard', 'Acumulación de especies entre sitios', '<div class="chart" id="rareAccumChart"></div><div id="rareAccumTables"></div>', 'accum');
  rest += hill + profile;
  if (withN >= 2) rest += cardHtml(esc, 'rareHutCard', 'Comparación de dos sitios: prueba t de Hutcheson', hutHtml(esc, m, st), 'hut');
  return { first, rest };
}

// The pair of sites compared, kept among the sites with individuals.
function pairOf(st, m) {
  const ok = m.sites.map((_, i) => i).filter((i) => m.N[i] > 0);
  const a = ok.includes(st.pair[0]) ? st.pair[0] : ok[0];
  const b = ok.includes(st.pair[1]) && st.pair[1] !== a ? st.pair[1] : ok.find((i) => i !== a);
  st.pair = [a, b];
  return st.pair;
}

function drawHut(st, k, ctx) {
  const out = st.host.querySelector('#rareHutOut');
  if (!out) return null;
  const [a, b] = pairOf(st, k.model);
  const r = hutcheson(k.vectors[a], k.vectors[b]);
  out.innerHTML =
    '<table class="data res" id="rareHut"><tbody>' +
    V.hutchesonRows(r).map(([t, x, d]) => `<tr><th class="rowhead">${ctx.esc(t)}</th><td class="num">${ctx.esc(Number.isFinite(x) ? ctx.fmt(x, d) : '—')}</td></tr>`).join('') +
    '</tbody></table>';
  return r;
}

function drawCurves(st, k, ctx) {
  const el = st.host.querySelector('#rareChart');
  if (!el) return;
  const m = k.model;
  const series = [];
  const colours = [];
  m.sites.forEach((s, i) => {
    const c = m.curves[i];
    if (!c) return;
    series.push({ label: s.code ?? '', x: c.sizes, y: c.S });
    colours.push(st.siteColours ? st.siteColours[i] : undefined);
  });
  curvesChart(el, { series, colours, xTitle: 'Individuos (n)', yTitle: 'Riqueza esperada E[Sₙ]', mark: { x: m.n, text: `n = ${m.n}` } }, ctx);
}

function drawProfile(st, k, ctx) {
  const el = st.host.querySelector('#rareProfileChart');
  if (!el) return;
  const m = k.model;
  const at = m.scales.map((_, i) => i);
  const series = [];
  m.sites.forEach((s, i) => {
    if (m.profiles[i]) series.push({ label: s.code ?? '', x: at, y: m.profiles[i] });
  });
  if (m.pooledProfile) series.push({ label: V.POOLED, x: at, y: m.pooledProfile });
  curvesChart(el, { series, xTitle: 'Orden q', yTitle: 'Número de Hill', xTicks: at.map((i) => ({ at: i, text: V.ORDER_TEXT[i] })) }, ctx);
}

function accumSeries(a) {
  return [
    { label: 'Exacta', x: a.exact.sites, y: a.exact.richness, lo: a.exact.richness.map((s, i) => s - a.exact.sd[i]), hi: a.exact.richness.map((s, i) => s + a.exact.sd[i]) },
    { label: 'Rarefacción', x: a.rarefaction.sites, y: a.rarefaction.richness },
  ];
}

// The accumulation: what its job gave for this table, or the job started.
function drawAccum(st, k, ctx) {
  const box = st.host.querySelector('#rareAccumTables');
  if (!box) return;
  const m = k.model;
  if (m.N.filter((x) => x > 0).length < 2) {
    box.innerHTML = `<p class="empty">${ctx.esc(V.TOO_FEW)}</p>`;
    return;
  }
  if (st.pool && st.pool.key === k.key) {
    const a = st.pool.result;
    box.innerHTML =
      V.formatTable(V.accumTable(a), how(ctx)) +
      `<h3>${ctx.esc('Estimadores de riqueza del conjunto de sitios (incidencia)')}</h3>` +
      V.formatTable(V.poolTable(a.pool), how(ctx));
    curvesChart(st.host.querySelector('#rareAccumChart'), { series: accumSeries(a), colours: ['#2a78d6', '#eb6834'], xTitle: 'Sitios', yTitle: 'Riqueza' }, ctx);
    return;
  }
  if (st.poolRun && st.poolRun.key === k.key) return;
  st.poolRun?.abort.abort();
  const mine = { key: k.key, abort: new AbortController() };
  st.poolRun = mine;
  const job = poolInput(k.vectors.filter((_, i) => m.N[i] > 0));
  const progressLineOpt = { host: st.host.querySelector('#rareJob'), text: (p) => POOL_WORK(pct(ctx, p)) };
  ctx.jobs.run('rarePool', job.input, { transfer: job.transfer, signal: mine.abort.signal, progressLine: progressLineOpt }).then(
    (result) => {
      if (st.poolRun !== mine) return;
      st.poolRun = null;
      st.pool = { key: k.key, result };
      if (st.computed === k && st.host.isConnected) drawAccum(st, k, ctx);
    },
    () => {
      if (st.poolRun === mine) st.poolRun = null;
    },
  );
}

// The Hill curves of the chosen sample, with their bands when the bootstrap
// for these settings is in (else it is started).
function drawHill(st, k, ctx) {
  const el = st.host.querySelector('#rareHillChart');
  if (!el) return;
  const smp = hillSample(st, k);
  const bkey = `${k.key}\u0000${smp.site}`;
  const c = hillOf(st, k, ctx, smp, bkey);
  if (!c) return;
  const { reps, seed } = k.model.settings;
  const b = st.boot && st.boot.key === bkey ? st.boot.bands : null;
  const dashFrom = c.sizes.indexOf(c.n);
  const series = [0, 1, 2].map((q) => ({ label: Q_NAMES[q], x: c.sizes, y: c.D[q], lo: b?.lo[q], hi: b?.hi[q], dashFrom }));
  curvesChart(el, { series, colours: Q_COLOURS, xTitle: 'Individuos (m)', yTitle: 'Número de Hill', mark: { x: c.n, text: `n = ${c.n}` } }, ctx);
  const cov = [0, 1, 2].map((q) => ({ label: Q_NAMES[q], x: c.cover, y: c.D[q], dashFrom }));
  curvesChart(st.host.querySelector('#rareCoverChart'), { series: cov, colours: Q_COLOURS, xTitle: 'Cobertura de muestreo', yTitle: 'Número de Hill' }, ctx);
  const big = smp.n > BOOT_MOST;
  st.host.querySelector('#rareBootNote').textContent = b
    ? `Bandas del 95 %: bootstrap con ${reps} réplicas y semilla ${seed}. Línea continua: rarefacción; discontinua: extrapolación hasta 2n.`
    : big
      ? `Sin bandas bootstrap: la muestra tiene más de ${ctx.fmt(BOOT_MOST, 0)} individuos. Línea continua: rarefacción; discontinua: extrapolación hasta 2n.`
      : 'Línea continua: rarefacción; discontinua: extrapolación hasta 2n.';
  if (!b && !big) startBoot(st, k, ctx, { smp, c, bkey });
}

// The Hill curves of a sample: worked out here, or for a large sample
// taken from its job (null until it answers; the job then draws them).
function hillOf(st, k, ctx, smp, key) {
  if (smp.n <= HERE_MOST) return hillCurves(smp.vec);
  if (st.hill && st.hill.key === key) return st.hill.curves;
  if (st.hillRun && st.hillRun.key === key) return null;
  st.hillRun?.abort.abort();
  const mine = { key, abort: new AbortController() };
  st.hillRun = mine;
  const progressLineOpt = { host: st.host.querySelector('#rareBootJob'), text: () => HILL_WORK };
  ctx.jobs.run('rareHill', { counts: Float64Array.from(smp.vec) }, { signal: mine.abort.signal, progressLine: progressLineOpt }).then(
    (out) => {
      if (st.hillRun !== mine) return;
      st.hillRun = null;
      st.hill = { key, curves: out.curves };
      if (st.computed === k && st.host.isConnected) drawHill(st, k, ctx);
    },
    () => {
      if (st.hillRun === mine) st.hillRun = null;
    },
  );
  return null;
}

function startBoot(st, k, ctx, { smp, c, bkey }) {
  if (st.bootRun && st.bootRun.key === bkey) return;
  st.bootRun?.abort.abort();
  const { reps, seed } = k.model.settings;
  const mine = { key: bkey, abort: new AbortController() };
  st.bootRun = mine;
  const line = progressLine(st.host.querySelector('#rareBootJob'), { text: (p) => BOOT_WORK(pct(ctx, p)), onCancel: () => mine.abort.abort() });
  const input = { counts: smp.vec, sizes: c.sizes, seed, site: smp.site, B: reps, workers: ctx.jobs.size };
  runBoot(ctx.jobs.run, input, { signal: mine.abort.signal, progress: (p) => line.update(p) }).then(
    (rows) => {
      line.done();
      if (st.bootRun !== mine) return;
      st.bootRun = null;
      st.boot = { key: bkey, rows, bands: bands(c, rows, reps), curves: c, label: smp.label };
      if (st.computed === k && st.host.isConnected) drawHill(st, k, ctx);
    },
    () => {
      line.done();
      if (st.bootRun === mine) st.bootRun = null;
    },
  );
}

// The settings' fields: a valid value is stored (with undo), another puts
// the field back and says why.
function wireSettings(st, k, ctx, store) {
  const m = k.model;
  const read = (id, fn) => {
    const el = st.host.querySelector(id);
    if (el) el.addEventListener('change', () => fn(el.value.trim(), el));
  };
  read('#rareN', (t, el) => {
    if (t === '') return store({ n: null });
    const n = /^\d+$/.test(t) ? Number(t) : null;
    if (!n) {
      el.value = m.settings.n === null ? '' : String(m.settings.n);
      return ctx.toast('El n común tiene que ser un número entero de 1 en adelante.');
    }
    return store({ n });
  });
  read('#rareB', (t, el) => {
    const b = /^\d+$/.test(t) ? Number(t) : null;
    if (!b || b < 2 || b > MAX_REPLICATES) {
      el.value = String(m.settings.reps);
      return ctx.toast(`Las réplicas tienen que ser un número entero entre 2 y ${MAX_REPLICATES}.`);
    }
    return store({ reps: b });
  });
  read('#rareSeed', (t, el) => {
    const s = readSeed(t);
    if (s === null) {
      el.value = String(m.settings.seed);
      return ctx.toast('La semilla tiene que ser un número entero de 0 a 4294967295.');
    }
    return store({ seed: s });
  });
}

// The choices and copy buttons inside root.
function wireChoices(st, k, ctx, root) {
  const sel = root.querySelector('#rareHillSite');
  if (sel) sel.addEventListener('change', () => {
    st.hillAt = Number(sel.value);
    drawHill(st, k, ctx);
  });
  const ha = root.querySelector('#rareHutA');
  const hb = root.querySelector('#rareHutB');
  if (ha && hb) {
    const on = () => {
      st.pair = [Number(ha.value), Number(hb.value)];
      drawHut(st, k, ctx);
    };
    ha.addEventListener('change', on);
    hb.addEventListener('change', on);
  }
  for (const b of root.querySelectorAll('[data-copy]')) {
    b.addEventListener('click', () => {
      const text = copyOf(st, k, ctx, b.dataset.copy);
      if (text !== null) ctx.copyTable(text);
    });
  }
}

// The copy of one table for a spreadsheet (null while it is not in).
function copyOf(st, k, ctx, what) {
  const m = k.model;
  const num = ctx.copyNum;
  if (what === 'rare') return V.copyTable(V.rarefiedTable(m), num);
  if (what === 'est') return V.copyTable(V.estimatorsTable(m), num);
  if (what === 'accum') return st.pool && st.pool.key === k.key ? V.copyTable(V.accumTable(st.pool.result), num) + '\n\n' + V.copyTable(V.poolTable(st.pool.result.pool), num) : null;
  if (what === 'hill') return V.copyTable(V.hillTable(m), num);
  if (what === 'profile') return V.copyTable(V.profileTable(m), num);
  if (what === 'curves') {
    const smp = hillSample(st, k);
    const key = `${k.key}\u0000${smp.site}`;
    const b = st.boot && st.boot.key === key ? st.boot.bands : null;
    const c = smp.n <= HERE_MOST ? hillCurves(smp.vec) : st.hill && st.hill.key === key ? st.hill.curves : null;
    return c ? V.copyTable(V.curvesTable(c, b), num) : null;
  }
  const [a, b] = pairOf(st, m);
  const r = hutcheson(k.vectors[a], k.vectors[b]);
  return V.hutchesonRows(r).map(([t, x, d]) => `${t}\t${Number.isFinite(x) ? num(x, d) : ''}`).join('\n');
}

export function makeRare(ctx) {
  const st = newMemory();

  function compute() {
    const t = ctx.rows();
    const stored = ctx.state.rare;
    const key = `${ctx.version()}\u0000${ctx.view}\u0000${JSON.stringify(stored ?? null)}`;
    if (st.computed && st.computed.key === key && st.computed.table === t) return st.computed;
    const shown = t.shown;
    const vectors = shown.map((s) => t.vecOf(s));
    const check = countsCheck(ctx.unitOf(), vectors);
    const settings = settingsOf(stored);
    const model = rareModel({ sites: shown, vectors, counts: check.ok, settings, why: check.why });
    st.computed = { key, table: t, vectors, check, model };
    return st.computed;
  }

  function render(panel) {
    if (st.host !== panel) {
      st.host = panel;
      // The jobs' progress lines stand outside what each drawing rewrites.
      panel.innerHTML = '<div class="card" id="rareHead"></div><div id="rareJob"></div><div id="rareBootJob"></div><div id="rareBody"></div>';
    }
    const k = compute();
    st.host.querySelector('#rareHead').innerHTML = headHtml(k, ctx);
    const body = st.host.querySelector('#rareBody');
    const html = bodyHtml(k, st, ctx);
    body.innerHTML = html.first + '<div id="rareRest"></div>';
    if (!k.model.N.some((x) => x > 0)) return;
    // The first chart first: the rarefaction curves (or the profiles); the
    // other cards once it is painted.
    if (!k.check.ok) drawProfile(st, k, ctx);
    else {
      drawCurves(st, k, ctx);
      // A task queued from the next frame runs once that frame is painted.
      const later = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => setTimeout(fn, 0)) : setTimeout(fn, 0));
      later(() => {
        if (st.computed !== k || !st.host.isConnected) return;
        const rest = body.querySelector('#rareRest');
        rest.innerHTML = html.rest;
        drawAccum(st, k, ctx);
        drawHill(st, k, ctx);
        drawProfile(st, k, ctx);
        drawHut(st, k, ctx);
        wireChoices(st, k, ctx, rest);
      });
    }
    const store = (patch) => {
      const next = { ...settingsOf(ctx.state.rare), ...patch };
      ctx.undoable('Ajustes de rarefacción cambiados', () => {
        ctx.state.rare = next;
      }, () => st.host && render(st.host));
    };
    wireSettings(st, k, ctx, store);
    for (const card of body.querySelectorAll(':scope > .card')) wireChoices(st, k, ctx, card);
  }

  // One sample's bootstrap rows (site −1: the pooled sites), through the
  // workers or on the page, and the accumulation job's answer likewise.
  const bootRows = (site, { here = false } = {}) => {
    const k = compute();
    const vec = site >= 0 ? k.vectors[site] : pooledOf(k.vectors);
    const run = here ? ctx.jobs.here : ctx.jobs.run;
    const input = { counts: vec, sizes: hillCurves(vec).sizes, seed: k.model.settings.seed, site, B: k.model.settings.reps, workers: here ? 1 : ctx.jobs.size };
    return runBoot(run, input).then((rows) => Array.from(rows));
  };
  const poolRows = ({ here = false } = {}) => {
    const k = compute();
    const job = poolInput(k.vectors.filter((_, i) => k.model.N[i] > 0));
    return (here ? ctx.jobs.here : ctx.jobs.run)('rarePool', job.input, { transfer: job.transfer });
  };

  // The accumulation worked as a job for the workbook, when the tab has not
  // already (run(name, input): the export's job runner).
  async function preparePool(run) {
    const k = compute();
    if (st.pool && st.pool.key === k.key) return;
    const at = k.vectors.filter((_, i) => k.model.N[i] > 0);
    if (!k.check.ok || at.length < 2) return;
    const result = await run('rarePool', poolInput(at).input);
    if (st.computed === k) st.pool = { key: k.key, result };
  }

  return {
    render,
    compute,
    preparePool,
    // What the workbook and the tests read: the accumulation and the
    // bootstrap when they are in for the table shown.
    pool: () => (st.computed && st.pool && st.pool.key === st.computed.key ? st.pool.result : null),
    // The same, worked out here when the tab has not asked its job for it
    // (the workbook of a table whose tab was not opened), and kept.
    poolNow: () => {
      const k = compute();
      if (st.pool && st.pool.key === k.key) return st.pool.result;
      const at = k.vectors.filter((_, i) => k.model.N[i] > 0);
      if (!k.check.ok || at.length < 2) return null;
      st.pool = { key: k.key, result: rarePoolJob(poolInput(at).input) };
      return st.pool.result;
    },
    boot: () => (st.computed && st.boot && st.boot.key.startsWith(st.computed.key + '\u0000') ? st.boot : null),
    // The Hill curves of the sample shown, with its bands when they are
    // in: { label, curves, bands }, or null while a large sample's job runs.
    hillShown: () => {
      const k = compute();
      if (!k.check.ok || !k.model.N.some((x) => x > 0)) return null;
      const smp = hillSample(st, k);
      const key = `${k.key}\u0000${smp.site}`;
      const curves = smp.n <= HERE_MOST ? hillCurves(smp.vec) : st.hill && st.hill.key === key ? st.hill.curves : null;
      if (!curves) return null;
      return { label: smp.label, curves, bands: st.boot && st.boot.key === key ? st.boot.bands : null };
    },
    // A colour per site (a plain array in the sites' order, e.g. by site
    // group); none gives the curves' own colours in turn.
    setSiteColours(list) {
      st.siteColours = Array.isArray(list) ? list.slice() : null;
      if (st.host && st.host.isConnected && st.computed) drawCurves(st, st.computed, ctx);
    },
    bootRows,
    poolRows,
  };
}

// The registration: the tab, its sheet and the stored settings. The tab is
// the first of the shared analyses after the page's own; the sheet the first
// after the numbered ones.
export function rareFeature(ctx) {
  const tab = makeRare(ctx);
  return {
    name: 'rarefaction',
    api: tab,
    // The button's word is short, so that the fish workbench's seven tabs
    // stay on one line at 1280 px; the tab's heading and sheet say it whole.
    tabs: [{ id: 'tab-rare', frag: 'rarefaccion', n: 7, title: V.TAB, render: (panel) => tab.render(panel) }],
    sheets: [{ n: 8, build: (book) => {
      const k = tab.compute();
      return rareSheet(book, { model: k.model, vectors: k.vectors, pool: tab.poolNow(), hill: tab.hillShown(), fmt: ctx.fmt });
    } }],
    extraKeys: ['rare'],
    // The accumulation, the sheet's long work, off the page before the sheets.
    bookPrepare: [(c, { run }) => tab.preparePool(run)],
  };
}
