// The tab "Grupos de sitios": the factor (and a second one), the
// similarity, the permutations and their seed; PERMANOVA, the pairs,
// PERMDISP, ANOSIM, SIMPER and IndVal, each with its note and its copy.
// The permutations run as the job "groups" off the page, one at a time: a
// newer table or setting cancels the run under way, "Cancelar" stops it.
import { permutationMatrix, permutationText, readCount, readSeed, MAX_PERMUTATIONS } from '../stats/random.js';
import * as T from './data.js';
import { newSettings, planRun, runInput } from './run.js';

const working = (pct) => `Permutando… ${pct} %`;
// The most positions a copied permutation matrix holds (some 60 MB of text).
const MAX_COPY = 1e7;

// A table as HTML: numbers through fmt, data never translated, marked rows
// in bold.
export function tableHtml(t, { esc, fmt }) {
  const cell = (c) => {
    if (typeof c === 'string') return `<td>${esc(c)}</td>`;
    if (c.raw !== undefined) return `<td data-notr>${esc(c.raw)}</td>`;
    return `<td class="num">${esc(fmt(c.v, c.d))}</td>`;
  };
  const head = t.head.map((h, j) => `<th${j ? ' class="num"' : ''}>${esc(h)}</th>`).join('');
  const rows = t.rows.map((r) => `<tr${r.mark ? ' class="g-mark"' : ''}>${r.cells.map(cell).join('')}</tr>`).join('');
  return `<div class="table-wrap"><table class="data grp-table"><thead><tr>${head}</tr></thead><tbody>${rows}</tbody></table></div>`;
}

// Every table of a run's answer, by the id of its copy button.
export function resultTables(plan, out) {
  const { gs, taxa } = plan;
  const names = [plan.f.name, plan.f2 ? plan.f2.name : null];
  const counts = gs.levels.map((_, l) => gs.g.filter((x) => x === l).length);
  const tables = {
    permanova: T.permanovaTable(out.permanova, names, out.count),
    pairwise: T.pairwiseTable(out.pairwise, gs.levels, out.count),
    permdisp: T.dispersionTable(out.betadisper, gs.levels, counts),
    indval: T.indvalTable(out.indval, gs.levels, taxa, out.count),
  };
  out.simper.forEach((p, i) => (tables['simper' + i] = T.simperTable(p, gs.levels, taxa)));
  return tables;
}

function controlsHtml(plan, s, esc) {
  const opt = (v, label, on) => `<option value="${esc(v)}"${on ? ' selected' : ''}>${esc(label)}</option>`;
  const fs = plan.factors.map((f) => opt(f.k, f.name, f.k === plan.f.k)).join('');
  const fs2 = opt('', 'ninguno', !plan.f2) + plan.factors.filter((f) => f.k !== plan.f.k).map((f) => opt(f.k, f.name, plan.f2 && f.k === plan.f2.k)).join('');
  return (
    '<div class="grp-controls">' +
    `<label>Factor <select id="grpFactor" data-notr>${fs}</select></label>` +
    `<label>Segundo factor <select id="grpFactor2">${fs2}</select></label>` +
    `<label><input type="checkbox" id="grpInter"${s.interaction ? ' checked' : ''}${plan.f2 ? '' : ' disabled'}> con interacción</label>` +
    `<label>Similitud <select id="grpIndex">${plan.sims.map((x) => opt(x.key, x.name, x.key === plan.sim.key)).join('')}</select></label>` +
    `<label>Permutaciones <input id="grpCount" class="grp-num" inputmode="numeric" value="${esc(String(s.count))}" title="${esc(`De 1 a ${MAX_PERMUTATIONS}`)}"></label>` +
    `<label>Semilla <input id="grpSeed" class="grp-num" inputmode="numeric" value="${esc(String(s.seed))}"></label>` +
    '<button type="button" class="btn btn-small" id="grpCopyPerm">Copiar permutaciones</button>' +
    '</div>'
  );
}

const card = (id, title, note, body, esc, copy = true) =>
  `<div class="card grp-card" id="${id}"><div class="card-head"><h3>${esc(title)}</h3>` +
  (copy ? `<div class="actions"><button type="button" class="btn btn-small" data-copy="${id.replace(/^grp-/, '')}">Copiar tabla</button></div>` : '') +
  `</div>${body}<p class="hint grp-note">${esc(note)}</p></div>`;

// The answer's cards.
export function resultHtml(plan, out, tables, { esc, fmt }) {
  const { gs } = plan;
  const pd = T.pDecimals(out.count);
  const val = (v, d) => `<span data-notr>${esc(fmt(v, d))}</span>`;
  const disp = out.betadisper;
  const an = out.anosim;
  const pairsOf = (p) => `${gs.levels[p.a]} – ${gs.levels[p.b]}`;
  return (
    card('grp-permanova', 'PERMANOVA', T.NOTES.permanova, tableHtml(tables.permanova, { esc, fmt }), esc) +
    (out.pairwise.length > 1 ? card('grp-pairwise', 'PERMANOVA por pares', T.NOTES.pairwise, tableHtml(tables.pairwise, { esc, fmt }), esc) : '') +
    card(
      'grp-permdisp', 'PERMDISP · dispersión dentro de los grupos', T.NOTES.permdisp,
      `<p class="grp-stat">${esc(`F = ${fmt(disp.F, 4)} · gl ${fmt(disp.dfB, 0)} y ${fmt(disp.dfW, 0)} · p = ${fmt(disp.p, pd)}`)}</p>` + tableHtml(tables.permdisp, { esc, fmt }),
      esc,
    ) +
    card(
      'grp-anosim', 'ANOSIM', T.NOTES.anosim,
      an.error ? `<p class="empty">${esc('ANOSIM necesita algún nivel con dos sitios o más.')}</p>` : `<p class="grp-stat" data-notr>${esc(`R = ${fmt(an.R, 4)} · p = ${fmt(an.p, pd)}`)}</p>`,
      esc, false,
    ) +
    `<div class="card grp-card" id="grp-simper"><div class="card-head"><h3>${esc('SIMPER · aporte de cada taxón a la disimilitud')}</h3></div>` +
    `<p class="hint grp-note">${esc(T.NOTES.simper)}</p><p class="note grp-caution">${esc(T.NOTES.simperCaution)}</p>` +
    out.simper
      .map(
        (p, i) =>
          `<div class="grp-pair"><div class="card-head"><h4><span data-notr>${esc(pairsOf(p))}</span> · ${esc('disimilitud media')} ${val(p.overall, 4)}</h4>` +
          `<div class="actions"><button type="button" class="btn btn-small" data-copy="simper${i}">Copiar tabla</button></div></div>` +
          tableHtml(tables['simper' + i], { esc, fmt }) + '</div>',
      )
      .join('') +
    '</div>' +
    card('grp-indval', 'IndVal · taxones indicadores', T.NOTES.indval, tableHtml(tables.indval, { esc, fmt }), esc)
  );
}

// The controls: each change of a setting redraws (and so runs again).
function wireControls(host, settings, ctx, redraw) {
  const on = (id, fn) => host.querySelector(id)?.addEventListener('change', (e) => {
    fn(e.target);
    redraw();
  });
  on('#grpFactor', (el) => (settings.k = el.value));
  on('#grpFactor2', (el) => (settings.k2 = el.value));
  on('#grpInter', (el) => (settings.interaction = el.checked));
  on('#grpIndex', (el) => (settings.index = el.value));
  const numberField = (id, read, key, bad) =>
    on(id, (el) => {
      const v = read(el.value);
      if (v === null) ctx.toast(bad);
      else settings[key] = v;
    });
  numberField('#grpCount', readCount, 'count', `Las permutaciones van de 1 a ${MAX_PERMUTATIONS}`);
  numberField('#grpSeed', readSeed, 'seed', 'La semilla es un número entero de 0 a 4294967295');
}

// fn, called again while it runs, runs once more after it instead of inside it.
function unnested(fn) {
  let busy = false;
  let again = false;
  const run = (arg) => {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    try {
      fn(arg);
    } finally {
      busy = false;
    }
    if (again) {
      again = false;
      run(arg);
    }
  };
  return run;
}

export function makeGroups(ctx) {
  const { esc } = ctx;
  const settings = newSettings();
  let host = null;
  // The last answer: { key, table, plan, out }.
  let done = null;
  // The run under way: { key, table, abort }.
  let running = null;

  const current = (plan) => done && done.key === plan.key && done.table === plan.table;
  function stop() {
    running?.abort.abort();
    running = null;
  }

  const planNow = () => {
    const p = planRun(ctx, settings);
    if (!p.error) p.sims = ctx.registry.similarities;
    return p;
  };

  function start(p) {
    if (running && running.key === p.key && running.table === p.table) return;
    stop();
    const job = runInput(p);
    const mine = { key: p.key, table: p.table, abort: new AbortController() };
    running = mine;
    const progressLine = {
      host: host.querySelector('#grpJob'),
      text: (q) => working(ctx.fmt(q && q.total ? Math.floor((100 * q.done) / q.total) : 0)),
    };
    ctx.jobs.run('groups', job.input, { transfer: job.transfer, signal: mine.abort.signal, progressLine }).then(
      (out) => {
        if (running !== mine) return;
        running = null;
        done = { key: p.key, table: p.table, plan: p, out };
        if (host && host.isConnected) render(host);
      },
      (e) => {
        if (running !== mine) return;
        running = null;
        if (host && host.isConnected) {
          const box = host.querySelector('#grpOut');
          if (box) box.innerHTML = `<p class="empty">${esc(e?.name === 'JobCancelled' ? 'Cálculo cancelado. Cambia algo o vuelve a la pestaña para calcular de nuevo.' : 'No se pudo calcular: ' + (e?.message || e))}</p>`;
        }
      },
    );
  }

  function wire(p) {
    wireControls(host, settings, ctx, () => render(host));
    host.querySelector('#grpCopyPerm')?.addEventListener('click', () => copyPermutations(p));
    for (const b of host.querySelectorAll('[data-copy]')) b.addEventListener('click', () => copyTable(b.dataset.copy));
  }

  function copyPermutations(p) {
    if (p.error || p.why) return;
    const cells = p.gs.sites.length * settings.count;
    if (cells > MAX_COPY) {
      ctx.toast(`La matriz de permutaciones tiene ${cells} posiciones: es demasiado grande para copiarla. Usa menos permutaciones.`);
      return;
    }
    const m = permutationMatrix(p.gs.sites.length, settings.count, settings.seed);
    ctx.copyText(permutationText(m)).then((ok) =>
      ctx.toast(ok ? `Permutaciones copiadas: ${settings.count} con la semilla ${settings.seed}` : 'No se pudo copiar desde el navegador'),
    );
  }

  function copyTable(id) {
    if (!done) return;
    const t = resultTables(done.plan, done.out)[id];
    if (t) ctx.copyTable(T.tableText(t, { tr: (s) => s, copyNum: ctx.copyNum }));
  }

  // A drawing replaces the controls; a field left that way sends its change
  // during the drawing: that one comes after it, never inside it.
  const render = unnested((panel) => draw(panel));
  function draw(panel) {
    host = panel;
    const p = planNow();
    if (p.error) {
      stop();
      panel.innerHTML = `<div class="card"><div class="card-head"><h2>Grupos de sitios</h2></div><p class="empty">${esc(p.error)}</p></div>`;
      return;
    }
    settings.k = p.f.k;
    const fmt = ctx.fmt;
    const left = p.gs.left
      ? `<p class="note" id="grpLeft">${esc(p.gs.left === 1 ? `1 sitio sin nivel en «${p.f.name}»${p.f2 ? ` o «${p.f2.name}»` : ''} queda fuera de las pruebas.` : `${p.gs.left} sitios sin nivel en «${p.f.name}»${p.f2 ? ` o «${p.f2.name}»` : ''} quedan fuera de las pruebas.`)}</p>`
      : '';
    const order = p.gs.sites.length ? `<p class="hint" id="grpSites">${esc('Sitios de la prueba, en el orden de la matriz de permutaciones:')} <span data-notr>${esc(p.gs.sites.map((s) => s.code).join(', '))}</span></p>` : '';
    // A run's progress line stays through a drawing.
    const line = [...(panel.querySelector('#grpJob')?.childNodes || [])];
    panel.innerHTML =
      '<div class="card"><div class="card-head"><h2>Grupos de sitios</h2></div>' +
      `<p class="intro">${esc('Pruebas de si la composición de los sitios difiere entre grupos y qué taxones hacen la diferencia.')}</p>` +
      controlsHtml(p, settings, esc) +
      `<p class="hint" id="grpPerms">${esc(`${p.settings.count} permutaciones con la semilla ${p.settings.seed} · disimilitud: 1 − ${p.sim.name}`)}</p>` +
      left + order + `<p class="hint grp-note">${esc(T.NOTES.perms)}</p></div>` +
      '<div id="grpJob"></div><div id="grpOut"></div>';
    panel.querySelector('#grpJob').append(...line);
    const out = panel.querySelector('#grpOut');
    if (p.why) {
      stop();
      out.innerHTML = `<div class="card"><p class="empty">${esc(p.why)}</p></div>`;
    } else if (current(p)) {
      out.innerHTML = resultHtml(p, done.out, resultTables(p, done.out), { esc, fmt });
    } else {
      out.innerHTML = `<div class="card"><p class="empty">${esc('Calculando…')}</p></div>`;
      start(p);
    }
    wire(p);
  }

  return {
    render,
    settings: () => ({ ...settings }),
    set: (s) => {
      Object.assign(settings, s);
      if (host) render(host);
    },
    // The answer shown ({ plan, out }) or null, for the workbook and the tests.
    result: () => done,
    busy: () => running !== null,
  };
}
