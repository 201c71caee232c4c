// The ordination tab: the sites placed by their taxa (PCoA, NMDS, CA or
// the PCA of the Hellinger-transformed table), the per-site variables
// fitted onto the layout as arrows, and the tables behind the chart. The
// NMDS starts and the permutations of the fitted variables run as a job of
// the frame's job service, with its progress line and "Cancelar".
import { INDICES } from '../beta.js';
import { drawInto } from '../../charts/hover.js';
import { progressLine } from '../../frame/progress-line.js';
import * as O from './model.js';
import { ordinationSvg, shepardSvg } from './ord-chart.js';
import { groupLook } from '../../charts/palette.js';

const LABELLED = [0, 5, 10, 20];

function controlsHtml(p, settings, esc, factors = []) {
  const seg = (name, list, cur, attr) =>
    `<div class="seg" role="group" aria-label="${esc(name)}"><span class="hint">${esc(name)}</span>` +
    list.map((x) => `<button type="button" class="btn btn-small" data-${attr}="${esc(x.key)}" aria-pressed="${x.key === cur}"><span data-notr>${esc(x.name)}</span></button>`).join('') +
    '</div>';
  const opt = (list, cur) => list.map((x) => `<option value="${esc(x.key)}"${String(x.key) === String(cur) ? ' selected' : ''}>${esc(x.name)}</option>`).join('');
  const dist = p.method === 'pcoa' || p.method === 'nmds';
  return (
    '<div class="ord-controls">' +
    seg('Método', O.METHODS, p.method, 'ord-m') +
    (dist ? `<label>Similitud <select id="ordIdx">${opt(INDICES, p.index)}</select></label>` : '') +
    (p.method === 'nmds'
      ? `<label>Dimensiones <select id="ordK">${opt([{ key: 2, name: '2' }, { key: 3, name: '3' }], p.k)}</select></label>` +
        `<label>Inicios <input id="ordStarts" class="num-in" inputmode="numeric" size="4" value="${esc(String(settings.starts))}"></label>` +
        `<label>Semilla <input id="ordSeed" class="num-in" inputmode="numeric" size="8" value="${esc(String(settings.seed))}"></label>` +
        `<label>Transformación <select id="ordTr">${opt(O.TRANSFORMS, p.transform)}</select></label>`
      : '') +
    (p.method === 'ca' ? `<label>Escalado <select id="ordSc">${opt([{ key: 2, name: '2 (taxones)' }, { key: 1, name: '1 (sitios)' }], p.scaling)}</select></label>` : '') +
    `<label>Permutaciones <input id="ordPerm" class="num-in" inputmode="numeric" size="6" value="${esc(String(settings.permutations))}"></label>` +
    `<label class="chip-check"><input type="checkbox" id="ordAll"${p.all ? ' checked' : ''}> Todas las flechas (no sólo p &lt; 0,05)</label>` +
    `<label>Nombres de taxones <select id="ordTx">${opt(LABELLED.map((k) => ({ key: k, name: String(k) })), p.labelled)}</select></label>` +
    (factors.length
      ? `<label class="group-by">Colorear por grupo <select id="ordGroups"><option value="">${esc('ninguno')}</option>` +
        factors.map((f) => `<option value="${esc(f.k)}" data-notr${f.k === p.groupBy ? ' selected' : ''}>${esc(f.name)}</option>`).join('') +
        '</select></label>'
      : '') +
    '</div>'
  );
}

function skeletonHtml(esc) {
  return (
    '<div class="card" id="ordHead"></div>' +
    '<div class="card" id="ordCard"><div id="ordControls"></div><div id="ordJob"></div>' +
    '<p class="intro" id="ordSub"></p><p class="note" id="ordNote"></p>' +
    '<div class="ord-charts"><div class="chart" id="ordPlot"></div><div class="chart" id="ordShepard"></div></div>' +
    '<div id="ordTables"></div>' +
    `<p class="hint">${esc(FOOT)}</p></div>`
  );
}

const LEAD = 'Cada punto es un sitio, ubicado por su composición de taxones: sitios cercanos tienen comunidades parecidas. Las flechas son las variables por sitio ajustadas sobre los dos primeros ejes; su largo crece con r.';
const FOOT =
  'Los dos ejes tienen la misma escala: las distancias se leen tal como se ven. En PCoA y NMDS los taxones son promedios ponderados de los sitios; en CA y PCA, sus propios puntajes. Una flecha indica hacia dónde crece la variable; su p sale de permutaciones con semilla.';

function tablesHtml(res, rows, fits, esc, f) {
  const name = (j) => O.axisName(res.method, j);
  const k = Math.min(3, res.axes.length);
  const eig = O.eigenRows(res);
  let html = '<div class="pca-tables">';
  if (eig.length) {
    html +=
      '<div class="table-wrap"><div class="card-head"><h3>Autovalores</h3><div class="actions"><button type="button" class="btn btn-small" data-ocopy="eig">Copiar tabla</button></div></div>' +
      '<table class="data res" id="ordEig"><thead><tr><th>Eje</th><th class="num">Autovalor</th><th class="num">% explicado</th><th class="num">% acumulado</th></tr></thead><tbody>' +
      eig.map((r) => `<tr><th class="rowhead" data-notr>${esc(name(r.j))}</th><td class="num">${f(r.value, 4)}</td><td class="num">${f(r.share, 1)}</td><td class="num">${r.cum === null ? '—' : f(r.cum, 1)}</td></tr>`).join('') +
      '</tbody></table></div>';
  }
  if (res.method === 'nmds') {
    html +=
      '<div class="table-wrap"><h3>NMDS</h3><table class="data res" id="ordStress"><tbody>' +
      `<tr><th class="rowhead">Estrés 1</th><td class="num">${f(res.stress, 4)}</td></tr>` +
      `<tr><th class="rowhead">Dimensiones</th><td class="num">${f(res.k, 0)}</td></tr>` +
      `<tr><th class="rowhead">Inicios</th><td class="num">${f(res.starts, 0)}</td></tr>` +
      `<tr><th class="rowhead">Mejor inicio</th><td class="num">${f(res.start + 1, 0)}</td></tr>` +
      `<tr><th class="rowhead">Veces que se repitió</th><td class="num">${f(res.same, 0)}</td></tr>` +
      `<tr><th class="rowhead">Semilla</th><td class="num" data-notr>${esc(String(res.seed))}</td></tr>` +
      '</tbody></table></div>';
  }
  const cols = Array.from({ length: k }, (_, j) => `<th class="num" data-notr>${esc(name(j + 1))}</th>`).join('');
  const fitRows = fits.filter((x) => x.fit);
  if (fitRows.length) {
    html +=
      '<div class="table-wrap"><div class="card-head"><h3>Variables ajustadas</h3><div class="actions"><button type="button" class="btn btn-small" data-ocopy="fit">Copiar tabla</button></div></div>' +
      `<table class="data res" id="ordFit"><thead><tr><th>Variable</th><th class="num" data-notr>${esc(name(1))}</th><th class="num" data-notr>${esc(name(2))}</th><th class="num">r²</th><th class="num">p</th><th class="num">n</th></tr></thead><tbody>` +
      fitRows
        .map((x) => {
          const sig = x.fit.p !== null && x.fit.p < 0.05;
          const p = x.fit.p === null ? '…' : f(x.fit.p, 3);
          return `<tr><th class="rowhead">${esc(x.v.label)}</th><td class="num">${f(x.fit.heads[0], 3)}</td><td class="num">${f(x.fit.heads[1], 3)}</td><td class="num">${sig ? `<b>${f(x.fit.r2, 3)}</b>` : f(x.fit.r2, 3)}</td><td class="num">${p}</td><td class="num">${f(x.fit.n, 0)}</td></tr>`;
        })
        .join('') +
      '</tbody></table></div>';
  }
  html += '</div>';
  html +=
    `<details class="formulas"><summary>Puntajes por sitio</summary><div class="table-wrap"><div class="actions"><button type="button" class="btn btn-small" data-ocopy="scores">Copiar tabla</button></div>` +
    `<table class="data res" id="ordScores"><thead><tr><th>Sitio</th>${cols}</tr></thead><tbody>` +
    rows.map((r, i) => `<tr><th class="rowhead" data-notr>${esc(r.s.code || r.s.name || '')}</th>${res.axes.slice(0, k).map((a) => `<td class="num">${f(a.sites[i], 3)}</td>`).join('')}</tr>`).join('') +
    '</tbody></table></div></details>';
  return html;
}

// Fills the tab in host with the record of the work (rec), the choices p
// and the groups' colours and hulls; onCopy(what) copies a table.
function showInto(host, rec, p, groups, ctx, onCopy) {
  const { esc } = ctx;
  const sub = host.querySelector('#ordSub');
  const note = host.querySelector('#ordNote');
  const plot = host.querySelector('#ordPlot');
  const shep = host.querySelector('#ordShepard');
  const tables = host.querySelector('#ordTables');
  const failed = rec.job?.failed;
  if (rec.error || (!rec.res && (failed || !rec.pending))) {
    sub.textContent = rec.error || failed || '';
    note.textContent = '';
    drawInto(plot, `<p class="empty">${esc(rec.error || failed || '')}</p>`, ctx);
    drawInto(shep, '', ctx);
    tables.innerHTML = '';
    return;
  }
  if (!rec.res) {
    sub.textContent = 'Calculando…';
    note.textContent = '';
    drawInto(plot, '<p class="empty">Calculando…</p>', ctx);
    drawInto(shep, '', ctx);
    tables.innerHTML = '';
    return;
  }
  const res = rec.res;
  if (!res.axes.length) {
    sub.textContent = O.NO_AXES;
    note.textContent = '';
    drawInto(plot, `<p class="empty">${esc(O.NO_AXES)}</p>`, ctx);
    drawInto(shep, '', ctx);
    tables.innerHTML = '';
    return;
  }
  const n = rec.data.rows.length;
  const m = O.methodOf(res.method);
  sub.textContent = `${m.title} · ${n} sitios · ${res.taxa.length} taxones`;

  const parts = O.noteParts(res, { fmt: ctx.fmt, sites: n });
  if (!rec.fit.length) parts.push(O.FIT_NONE);
  else if (rec.pending) parts.push('Las p de las variables se están calculando.');
  else if (failed) parts.push(failed);
  note.replaceChildren(...parts.map((t) => {
    const span = document.createElement('span');
    span.textContent = t + ' ';
    return span;
  }));
  // Without a Shepard diagram the chart takes the whole width.
  host.querySelector('.ord-charts').classList.toggle('one', res.method !== 'nmds');
  const W = Math.max(320, plot.clientWidth || 640);
  const data = O.chartData(res, { ...rec.data, fits: rec.fits, all: p.all, labelled: p.labelled, fmt: ctx.fmt, ...groups });
  drawInto(plot, ordinationSvg(W, data, ctx.fmt, { hover: true }), ctx);
  if (res.method === 'nmds') {
    drawInto(shep, shepardSvg(Math.max(300, shep.clientWidth || 480), res.shepard, ctx.fmt, { stress: res.stress, name: INDICES.find((x) => x.key === res.index).name }), ctx);
  } else drawInto(shep, '', ctx);
  tables.innerHTML = tablesHtml(res, rec.data.rows, rec.fits, esc, ctx.fmt);
  for (const b of tables.querySelectorAll('[data-ocopy]')) b.addEventListener('click', () => onCopy(b.dataset.ocopy));
}

// The controls' events: choices in page memory (p) redraw through redraw
// or show; stored settings go through setStored(key, input).
function wireControls(c, p, { redraw, show, setStored }) {
  for (const b of c.querySelectorAll('[data-ord-m]')) b.addEventListener('click', () => { p.method = b.dataset.ordM; redraw(); });
  const on = (id, fn) => { const el = c.querySelector(id); if (el) el.addEventListener('change', () => fn(el)); };
  on('#ordIdx', (el) => { p.index = el.value; redraw(); });
  on('#ordK', (el) => { p.k = Number(el.value); redraw(); });
  on('#ordTr', (el) => { p.transform = el.value; redraw(); });
  on('#ordSc', (el) => { p.scaling = Number(el.value); redraw(); });
  on('#ordAll', (el) => { p.all = el.checked; show(); });
  on('#ordTx', (el) => { p.labelled = Number(el.value); show(); });
  on('#ordGroups', (el) => { p.groupBy = el.value; show(); });
  on('#ordStarts', (el) => setStored('inicios', el));
  on('#ordSeed', (el) => setStored('semilla', el));
  on('#ordPerm', (el) => setStored('permutaciones', el));
}

// Runs the job `input` for the record mine.record (mine: { abort, nmds,
// record }) with the progress line in host; onOut(out) gets the answer
// while `current()` is still mine; a failure or a cancel is written into
// mine.failed and shown through reshow().
function runJob(ctx, host, input, mine, { current, clear, onOut, reshow }) {
  const line = {
    host: host.querySelector('#ordJob'),
    text: (q) => {
      const pct = q && q.total ? Math.floor((100 * q.done) / q.total) : 0;
      return mine.nmds ? `Calculando el NMDS… ${ctx.fmt(pct)} %` : `Permutando las variables ajustadas… ${ctx.fmt(pct)} %`;
    },
  };
  ctx.jobs.run('ordination', input, { signal: mine.abort.signal, progressLine: line }).then(
    (out) => {
      if (current() !== mine) return;
      clear();
      onOut(out);
    },
    (e) => {
      if (current() !== mine) return;
      clear();
      mine.failed = e?.name === 'JobCancelled' ? 'Cálculo cancelado.' : 'No se pudo completar el cálculo.';
      reshow(mine.record);
    },
  );
}

// Runs the NMDS's parts (jobs side by side) for mine.record with one
// progress line for all of them and its "Cancelar"; onOut(outs) gets their
// answers, in the parts' order, while `current()` is still mine.
function runParts(ctx, host, inputs, mine, { current, clear, onOut, reshow }) {
  const total = inputs.reduce((t, x) => t + (x.nmds.to - x.nmds.from), 0);
  const doneBy = inputs.map(() => 0);
  const line = progressLine(host.querySelector('#ordJob'), {
    text: (q) => `Calculando el NMDS… ${ctx.fmt(q && q.total ? Math.floor((100 * q.done) / q.total) : 0)} %`,
    onCancel: () => mine.abort.abort(),
  });
  const jobs = inputs.map((input, i) =>
    ctx.jobs.run('ordination', input, {
      signal: mine.abort.signal,
      progress: (q) => {
        doneBy[i] = q.done;
        line.update({ done: doneBy.reduce((a, b) => a + b, 0), total });
      },
    }));
  Promise.all(jobs).then(
    (outs) => {
      line.done();
      if (current() !== mine) return;
      clear();
      onOut(outs);
    },
    (e) => {
      line.done();
      mine.abort.abort();
      if (current() !== mine) return;
      clear();
      mine.failed = e?.name === 'JobCancelled' ? 'Cálculo cancelado.' : 'No se pudo completar el cálculo.';
      reshow(mine.record);
    },
  );
}

// The colours and hulls of factor f over the ordered site rows: a colour per
// site of a level (null without one), a hull per level of three sites or more.
export function groupsOf(f, rows) {
  const level = rows.map((r) => f.levels.indexOf(f.levelOf(r.s.id)));
  const colours = level.map((l) => (l >= 0 ? groupLook(l).color : null));
  const hulls = f.levels
    .map((_, l) => ({ members: level.flatMap((x, i) => (x === l ? [i] : [])), colour: groupLook(l).color }))
    .filter((h) => h.members.length >= 3);
  return { colours, hulls };
}

export function makeOrdination(ctx) {
  const { esc, D } = ctx;
  // Page memory: the method and its choices.
  const p = { method: 'pcoa', index: 'bc', k: 2, transform: 'none', scaling: 2, all: false, labelled: 0, groupBy: '' };
  const factors = () => ctx.registry.siteFactors.flatMap((f) => (typeof f === 'function' ? f(ctx) : f));
  let host = null;
  // What was worked for one table and choice: { key, table, data, res,
  // fits, pending }.
  let done = null;
  let running = null;
  // Colours and hulls handed in by a caller (site groups), plain arrays.
  let groups = { colours: null, hulls: null };

  const envVars = () => ctx.registry.envVars.flatMap((v) => (typeof v === 'function' ? v(ctx) : v));
  const settings = () => O.settingsOf(ctx.state);

  function keyOf() {
    const s = settings();
    const k = p.method === 'nmds' ? `${p.index}|${p.k}|${p.transform}|${s.seed}|${s.starts}` : p.method === 'pcoa' ? p.index : p.method === 'ca' ? String(p.scaling) : '';
    return `${p.method}|${k}|${s.permutations}|${s.seed}`;
  }

  function stop() {
    running?.abort.abort();
    running = null;
  }

  const hooks = {
    current: () => running,
    clear: () => { running = null; },
    reshow: (rec) => { if (done === rec) show(); },
  };

  // Works the ordination of the current table and choice: at once on the
  // page, with the permutations as a job; or the whole NMDS as a job.
  function work() {
    const t = ctx.rows();
    const key = keyOf();
    if (done && done.key === key && done.table === t) return done;
    stop();
    const data = O.ordSites(t);
    const s = settings();
    const fit = O.fittable(envVars(), data.rows);
    const rec = { key, table: t, data, fit, res: null, fits: [], pending: false, error: null };
    done = rec;
    if (data.rows.length < 3) {
      rec.error = O.TOO_FEW;
      return rec;
    }
    const mine = { abort: new AbortController(), record: rec, nmds: p.method === 'nmds' };
    // The permutations of the fitted variables, once the ordination is in.
    const permute = () => {
      const axes = rec.res.axes.length > 0;
      rec.fits = fit.length && axes ? O.fitsNow(rec.res, fit) : [];
      if (!fit.length || !axes || !(s.permutations > 0)) return;
      rec.pending = true;
      const next = { abort: new AbortController(), record: rec, nmds: false };
      running = next;
      rec.job = next;
      runJob(ctx, host, O.fitJobInput(rec.res, fit, s), next, { ...hooks, onOut: (out) => {
        rec.fits = O.fitsFromJob(out.fits, fit);
        rec.pending = false;
        if (done === rec) show();
      } });
    };
    if (p.method === 'nmds') {
      // The starts in parts side by side, one part per worker.
      const parts = Math.max(1, Math.min(8, Number(ctx.jobs.size) || 1));
      const { M, inputs } = O.nmdsJobInputs(data.vectors, { index: p.index, k: p.k, transform: p.transform, settings: s, parts });
      rec.pending = true;
      running = mine;
      rec.job = mine;
      runParts(ctx, host, inputs, mine, { ...hooks, onOut: (outs) => {
        rec.res = O.nmdsCombine(outs, M, data.vectors, { index: p.index, transform: p.transform, k: p.k, seed: s.seed });
        rec.pending = false;
        permute();
        if (done === rec) show();
      } });
      return rec;
    }
    rec.res = O.ordinate(p.method, data.vectors, { index: p.index, scaling: p.scaling });
    permute();
    if (!rec.job) rec.job = mine;
    return rec;
  }

  function show() {
    if (!host || !host.isConnected) return;
    const f = p.groupBy ? factors().find((x) => x.k === p.groupBy) : null;
    showInto(host, done, p, f && done?.data ? groupsOf(f, done.data.rows) : groups, ctx, copy);
  }

  function copy(what) {
    const rec = done;
    if (!rec?.res) return;
    const num = ctx.copyNum;
    const text = what === 'eig' ? O.eigenText(rec.res, num) : what === 'fit' ? O.fitsText(rec.fits, rec.res, num) : O.scoresText(rec.res, rec.data.rows, num);
    ctx.copyTable(text);
  }

  const redraw = () => {
    if (host) render(host);
  };

  function setStored(key, input) {
    const res = ctx.undoable('Ajuste de la ordenación guardado', () => O.setSetting(ctx.state, key, input.value), redraw);
    if (res && res.invalid) {
      ctx.toast('Valor no válido');
      input.value = String({ semilla: settings().seed, inicios: settings().starts, permutaciones: settings().permutations }[key]);
    }
  }

  function render(panel) {
    if (host !== panel || !panel.querySelector('#ordCard')) {
      host = panel;
      panel.innerHTML = skeletonHtml(esc);
    }
    const chip = D.MULTI ? ` <span class="chip accent">${esc(ctx.views.viewLabel())}</span>` : '';
    host.querySelector('#ordHead').innerHTML = `<div class="card-head"><h2>Ordenación de la comunidad${chip}</h2></div><p class="intro">${esc(LEAD)}</p>`;
    const list = factors();
    if (p.groupBy && !list.some((f) => f.k === p.groupBy)) p.groupBy = '';
    host.querySelector('#ordControls').innerHTML = controlsHtml(p, settings(), esc, list);
    wireControls(host.querySelector('#ordControls'), p, { redraw, show, setStored });
    work();
    show();
  }

  return {
    render,
    // The choices on screen and the work done for them (for the workbook
    // and the tests).
    choice: () => ({ ...p }),
    result: () => done,
    busy: () => running !== null,
    // Site colours and group hulls from a caller: colours a CSS colour per
    // ordered site (or null), hulls [{ members, colour }] (or null).
    setGroups(colours = null, hulls = null) {
      groups = { colours, hulls };
      if (host && done?.res) show();
    },
  };
}
