// Tab 4, "Correlación y PCA": richness and abundance against diversity, the
// correlation of the physico-chemical variables with the community, and a
// principal component analysis on the variables the user picks.
import { joined } from '../workbook/sheet.js';
import { regression, fmtP, pcaCompute } from '../stats/stats.js';
import * as P from './pca.js';
import { drawScatter } from '../charts/scatter.js';
import { biplot, variance } from '../charts/biplot.js';
import { pcaSheetSteps } from './book-pca.js';

// The card of the two scatters, diversity `div` on y. n: { short, label }
// of the abundance.
function scatterHtml(div, n, esc) {
  const y = P.DIVS.find((x) => x.k === div);
  const xs = [
    { id: 'pcaS', title: 'Riqueza y diversidad', x: { label: 'Riqueza (S)' } },
    { id: 'pcaN', title: `${n.short} y diversidad`, x: { label: n.label } },
  ];
  return (
    '<div class="card"><div class="card-head"><h2>Comunidad y diversidad</h2>' +
    '<div class="seg" role="group" aria-label="Diversidad"><span class="hint">Diversidad</span>' +
    P.DIVS.map((d) => `<button type="button" class="btn btn-small" data-div="${d.k}" aria-pressed="${d.k === div}">${esc(d.button)}</button>`).join('') +
    '</div></div><div class="pca-pair">' +
    xs
      .map(
        (x) =>
          `<div class="card chart-card"><div class="card-head"><h3>${esc(x.title)}</h3></div>` +
          `<p class="hint">${esc(`${x.x.label} en x · ${y.label} en y`)}</p><div class="chart" id="${x.id}"></div></div>`,
      )
      .join('') +
    '</div><p class="hint" id="pcaFoot"></p></div>'
  );
}

// The matrix of r between the physico-chemical variables and the
// community's, with the pair chosen (pick: { fqSel, bioSel }) marked and
// its pickers; '' on a page without physico-chemical values.
function fqcHtml(c, hasFq, { fqSel, bioSel }, esc, fmt) {
  if (!hasFq) return '';
  const head = '<div class="card-head"><h2>Correlación con variables fisicoquímicas</h2></div>';
  if (c.L.env.length === 0) return `<div class="card" id="fqc-card">${head}<p class="intro">${esc(P.FQC_NONE)}</p></div>`;
  const cells = c.matrix
    .map(({ f, regs }) => {
      const tds = regs
        .map(({ b, reg }) => {
          const on = f.k === fqSel && b.k === bioSel ? ' sel' : '';
          if (!reg.ok) {
            return `<td class="num fqc${on}" data-f="${esc(f.k)}" data-b="${esc(b.k)}" title="${esc(reg.why)}">—</td>`;
          }
          const look = P.corrLook(reg.r);
          const star = reg.p < 0.05;
          const tip = `r = ${fmt(reg.r, 3)} · p ${fmtP(reg.p, fmt)} · n = ${reg.n}`;
          const txt = fmt(reg.r, 2) + (star ? '*' : '');
          return (
            `<td class="num fqc${on}${look.white ? ' white' : ''}" data-f="${esc(f.k)}" data-b="${esc(b.k)}" style="background:${look.bg}"` +
            ` title="${esc(tip)}" data-notr>${star ? `<b>${esc(txt)}</b>` : esc(txt)}</td>`
          );
        })
        .join('');
      return `<tr><th class="rowhead">${esc(f.label)}</th>${tds}</tr>`;
    })
    .join('');
  const th = c.L.community.map((b) => `<th class="num"><span class="sym" data-notr>${esc(b.sym)}</span><br><span class="nm">${esc(P.bareLabel(b.label))}</span></th>`).join('');
  const opt = (list, cur) => list.map((v) => `<option value="${esc(v.k)}"${v.k === cur ? ' selected' : ''}>${esc(v.label)}</option>`).join('');
  return (
    `<div class="card" id="fqc-card">${head}` +
    `<p class="intro">${esc(P.fqcIntro(c.rows.length))}</p>` +
    `<div class="table-wrap"><table class="data res fqc-matrix" id="fqc-matrix"><thead><tr><th class="rowhead"></th>${th}</tr></thead><tbody>${cells}</tbody></table></div>` +
    '<div class="fqc-pick">' +
    `<label>Variable fisicoquímica <select id="fqcF">${opt(c.L.env, fqSel)}</select></label>` +
    `<label>Variable de la comunidad <select id="fqcB">${opt(c.L.community, bioSel)}</select></label></div>` +
    '<div class="chart" id="fqcPlot"></div><p class="hint" id="fqcFoot"></p></div>'
  );
}

// The variables that may enter the PCA, those in `sel` checked.
function chipsHtml(o, sel, esc) {
  const chip = (v, withSym) =>
    `<label class="chip-check"><input type="checkbox" value="${esc(v.k)}"${sel.includes(v.k) ? ' checked' : ''}> ${esc(v.label)}` +
    (withSym ? ` <i data-notr>${esc(v.sym)}</i>` : '') +
    '</label>';
  return (
    '<fieldset class="pca-vars" id="pcaVars"><legend>Variables del PCA</legend>' +
    o.base.map((v) => chip(v, true)).join('') +
    o.idx.map((v) => chip(v, false)).join('') +
    o.env.map((v) => chip(v, false)).join('') +
    '</fieldset>'
  );
}

// The PCA's eigenvalues and loadings, and under a summary the scores and
// the correlation matrix.
function tablesHtml(res, esc, f) {
  const k3 = Math.min(3, res.comps.length);
  const cps = Array.from({ length: k3 }, (_, j) => `<th class="num">CP ${j + 1}</th>`).join('');
  const eig =
    '<table class="data res" id="pcaEig"><thead><tr><th>Eje</th><th class="num">Autovalor</th><th class="num">% varianza</th><th class="num">% acumulado</th></tr></thead><tbody>' +
    res.comps.map((x, j) => `<tr><th class="rowhead">CP ${j + 1}</th><td class="num">${f(x.lam, 3)}</td><td class="num">${f(x.pct, 1)}</td><td class="num">${f(x.cum, 1)}</td></tr>`).join('') +
    '</tbody></table>';
  const cell = (v, strong) => `<td class="num">${strong ? `<b>${f(v, 2)}</b>` : f(v, 2)}</td>`;
  const load =
    `<h3>Cargas: correlación de cada variable con el eje</h3><table class="data res" id="pcaLoad"><thead><tr><th>Variable</th>${cps}</tr></thead><tbody>` +
    res.vars
      .map((v, i) => `<tr><th class="rowhead">${esc(v.label)} <span class="muted" data-notr>${esc(v.sym)}</span></th>${res.comps.slice(0, k3).map((x) => cell(x.loadings[i], Math.abs(x.loadings[i]) >= 0.7)).join('')}</tr>`)
      .join('') +
    '</tbody></table>';
  const scores =
    `<table class="data res" id="pcaScores"><thead><tr><th>Sitio</th>${cps}</tr></thead><tbody>` +
    res.used.map((r, i) => `<tr><th class="rowhead" data-notr>${esc(r.s.code || r.s.name)}</th>${res.comps.slice(0, k3).map((x) => cell(x.scores[i], false)).join('')}</tr>`).join('') +
    '</tbody></table>';
  const corr =
    `<table class="data res" id="pcaR"><thead><tr><th>r de Pearson</th>${res.vars.map((v) => `<th class="num" data-notr>${esc(v.sym)}</th>`).join('')}</tr></thead><tbody>` +
    res.vars
      .map((v, i) => `<tr><th class="rowhead">${esc(v.label)}</th>${res.R[i].map((r, j) => (i === j ? '<td class="num">1</td>' : cell(r, Math.abs(r) >= 0.9))).join('')}</tr>`)
      .join('') +
    '</tbody></table>';
  return (
    `<div class="pca-tables"><div class="table-wrap">${eig}</div><div class="table-wrap">${load}</div></div>` +
    `<details class="formulas"><summary>Puntajes por sitio y matriz de correlación</summary><div class="table-wrap">${scores}</div><div class="table-wrap">${corr}</div></details>`
  );
}

const factorsOf = (ctx) => ctx.registry.siteFactors.flatMap((f) => (typeof f === 'function' ? f(ctx) : f));

// The levels of factor k as the biplot marks its rows (null for none).
function groupsOf(factors, k) {
  const f = factors.find((x) => x.k === k);
  return f ? { name: f.name, levels: f.levels, levelOf: (row) => f.levels.indexOf(row.s ? f.levelOf(row.s.id) : null) } : null;
}

// The PCA card, its charts and tables drawn afterwards.
function pcaHtml(o, sel, esc, groups) {
  const choice = groups.list.length
    ? `<div class="actions"><label class="group-by">Colorear por grupo <select id="pcaGroups"><option value="">${esc('ninguno')}</option>` +
      groups.list.map((f) => `<option value="${esc(f.k)}" data-notr${f.k === groups.by ? ' selected' : ''}>${esc(f.name)}</option>`).join('') +
      '</select></label></div>'
    : '';
  return (
    `<div class="card" id="pca-card"><div class="card-head"><h2>Análisis de componentes principales (PCA)</h2>${choice}</div>` +
    chipsHtml(o, sel, esc) +
    '<p class="intro" id="pcaSub"></p><p class="note" id="pca-warn" hidden></p>' +
    '<div class="pca-charts"><div class="chart" id="pcaBiplot"></div><div class="chart" id="pcaVar"></div></div>' +
    '<div id="pcaTables"></div>' +
    `<p class="hint">${esc(P.PCA_FOOT)}</p></div>`
  );
}

// Fills the PCA card in `host` with the result of the variables `defs`:
// what did not enter, the subtitle, the biplot, the variance and the tables
// (or the reason there is no PCA).
function showPca(host, res, defs, ctx, widths, groups = null) {
  const { esc, D } = ctx;
  const warn = host.querySelector('#pca-warn');
  const sub = host.querySelector('#pcaSub');
  const bi = host.querySelector('#pcaBiplot');
  const va = host.querySelector('#pcaVar');
  const tables = host.querySelector('#pcaTables');
  if (res.error) {
    sub.textContent = res.error;
    warn.hidden = true;
    warn.textContent = '';
    bi.innerHTML = `<p class="empty">${esc(res.error)}</p>`;
    va.innerHTML = '';
    tables.innerHTML = '';
    return;
  }
  const note = P.pcaNoteParts(res, defs, { taxSolo: D.TAX_SOLO, fmt: ctx.fmt });
  warn.replaceChildren(...note.map((t) => {
    const span = document.createElement('span');
    span.textContent = t;
    return span;
  }));
  warn.hidden = note.length === 0;
  sub.textContent = P.pcaSubtitle(res, ctx.fmt);
  biplot(bi, res, ctx, widths[0], groups);
  variance(va, res, ctx, widths[1]);
  tables.innerHTML = tablesHtml(res, esc, ctx.fmt);
}

// The PCA choice kept for this window: read back (null: none or none
// valid among `offered`), and kept. A window without storage keeps the
// choice for this page only.
function readChoice(key, offered) {
  let text = null;
  try {
    text = window.sessionStorage.getItem(key);
  } catch {
    text = null;
  }
  return P.readChoice(text, offered);
}
function keepChoice(key, sel) {
  try {
    window.sessionStorage.setItem(key, sel.join(','));
  } catch {
    // storage refused
  }
}

// A column of the rows: its numbers, null where a row has none.
const col = (rows, k) => rows.map((r) => (typeof r[k] === 'number' && Number.isFinite(r[k]) ? r[k] : null));
const sitesOf = (rows) => rows.map((r) => r.s);

// r of every environmental variable with every community variable.
function corrMatrix(rows, L) {
  return L.env.map((f) => {
    const X = col(rows, f.k);
    return { f, regs: L.community.map((b) => ({ b, reg: regression(X, col(rows, b.k)) })) };
  });
}

// The PCA's variable boxes: a choice of at least two goes to onChoice
// (P.choiceAfter); a box that would leave fewer stays checked.
function wireChoice(host, list, ctx, onChoice) {
  for (const box of host.querySelectorAll('#pcaVars input[type=checkbox]')) {
    box.addEventListener('change', () => {
      const checked = [...host.querySelectorAll('#pcaVars input[type=checkbox]')].filter((x) => x.checked).map((x) => x.value);
      const next = P.choiceAfter(checked, list);
      if (!next) {
        box.checked = true;
        ctx.toast('El PCA necesita al menos dos variables');
        return;
      }
      onChoice(next);
    });
  }
}

// A column of the rows, kept for the drawings of one change.
const column = (c, k) => {
  if (!c.cols.has(k)) c.cols.set(k, col(c.rows, k));
  return c.cols.get(k);
};

// The two scatters of the community against diversity `div`, and their
// foot.
function drawScatterPair(host, c, { div, nLabel }, ctx, widths) {
  const y = P.DIVS.find((x) => x.k === div);
  const Y = column(c, y.k);
  const sites = sitesOf(c.rows);
  let last = null;
  [['pcaS', 'S', { label: 'Riqueza (S)', sym: 'S', d: 0 }], ['pcaN', 'N', { label: nLabel, sym: 'N', d: 0 }]].forEach(
    ([id, k, xa], i) => {
      const drawn = drawScatter(host.querySelector('#' + id), sites, column(c, k), Y, xa, y, ctx, widths[i]);
      if (drawn && drawn.reg.ok) last = drawn.reg;
    },
  );
  host.querySelector('#pcaFoot').textContent = P.scatterFoot(last, ctx.fmt);
}

export function makePca(ctx) {
  const { esc, G, D } = ctx;
  const storeKey = `${G.key}-pca`;
  let div = 'H';
  let fqSel = null;
  let bioSel = 'H';
  let host = null;
  let sel = P.START.slice();
  // The variable lists and the correlation matrix, for one change and view;
  // the PCA, for one change, view and choice.
  let computed = null;
  let pcaDone = null;

  const nLabel = () => ctx.unitOf().nLabel || 'Abundancia (N)';
  const nShort = () => ctx.unitOf().nShort || 'Abundancia';
  const envVars = () => ctx.registry.envVars.flatMap((v) => (typeof v === 'function' ? v(ctx) : v));
  // The factor whose levels colour the biplot's sites ('' for none), page memory.
  let groupBy = '';
  const factors = () => factorsOf(ctx);
  const biplotGroups = () => groupsOf(factors(), groupBy);

  function lists(rows = ctx.rows().rows) {
    return P.varLists({ unit: ctx.unitOf(), siteField: D.SF, idx: ctx.idxVars(), env: envVars(), rows });
  }

  // The analysis rows: the site rows of the sites in the analysis that have
  // a code or a name (shared by every tab, computed once per change).
  const analysisRows = () => ctx.rows().rows;


  function compute() {
    const t = ctx.rows();
    const key = `${ctx.version()}\u0000${ctx.view}\u0000${ctx.state.unit}`;
    if (computed && computed.key === key && computed.table === t) return computed.c;
    const rows = t.rows;
    const L = lists(rows);
    const c = { rows, L, matrix: corrMatrix(rows, L), cols: new Map() };
    computed = { key, table: t, c };
    pcaDone = null;
    return c;
  }

  const restoreChoice = () => {
    const keys = readChoice(storeKey, lists([]).all.map((v) => v.k));
    if (keys) sel = keys;
  };
  const storeChoice = () => keepChoice(storeKey, sel);

  // ---- the scatter plots

  const drawScatters = (c, widths) => drawScatterPair(host, c, { div, nLabel: nLabel() }, ctx, widths);

  // ---- correlation with the physico-chemical variables

  function drawPair(c, width) {
    const plot = host.querySelector('#fqcPlot');
    if (!plot) return;
    const f = c.L.env.find((d) => d.k === fqSel);
    const b = c.L.community.find((v) => v.k === bioSel);
    if (!f || !b) return;
    const drawn = drawScatter(plot, sitesOf(c.rows), column(c, f.k), column(c, b.k), f, b, ctx, width);
    host.querySelector('#fqcFoot').textContent = P.pairFoot(drawn ? drawn.reg : null, ctx.fmt);
  }

  // ---- PCA

  function drawPca(c, widths) {
    const defs = c.L.pca.list.filter((v) => sel.includes(v.k));
    const key = defs.map((v) => v.k).join(',');
    if (!pcaDone || pcaDone.c !== c || pcaDone.key !== key) pcaDone = { c, key, res: pcaCompute(c.rows, defs) };
    const res = pcaDone.res;
    showPca(host, res, defs, ctx, widths, biplotGroups());
    return res;
  }

  // ---- the tab

  const IDS = ['#pcaS', '#pcaN', '#fqcPlot', '#pcaBiplot', '#pcaVar'];

  function render(panel) {
    // Chart widths of the drawing before, read while the layout is clean.
    const known = host === panel ? IDS.map((id) => panel.querySelector(id)?.clientWidth || 0) : [];
    host = panel;
    const c = compute();
    const envKeys = c.L.env.map((v) => v.k);
    if (!envKeys.includes(fqSel)) fqSel = envKeys[0] ?? null;
    sel = P.keepOffered(sel, c.L.pca.list);
    const chip = D.MULTI ? ` <span class="chip accent">${esc(ctx.views.viewLabel())}</span>` : '';
    panel.innerHTML =
      `<div class="card"><div class="card-head"><h2>Correlación y PCA${chip}</h2></div><p class="intro">${esc(P.LEAD)}</p></div>` +
      scatterHtml(div, { short: nShort(), label: nLabel() }, esc) +
      fqcHtml(c, D.HAS_FQ, { fqSel, bioSel }, esc, ctx.fmt) +
      pcaHtml(c.L.pca, sel, esc, { list: factors(), by: groupBy });
    const widths = known.length && known.every((w, i) => w > 0 || !panel.querySelector(IDS[i])) ? known : IDS.map((id) => panel.querySelector(id)?.clientWidth || 0);
    drawScatters(c, widths.slice(0, 2));
    drawPair(c, widths[2]);
    drawPca(c, widths.slice(3));
    wire(c);
  }

  const redraw = () => {
    if (host) render(host);
  };

  function wire(c) {
    host.querySelector('#pcaGroups')?.addEventListener('change', (e) => {
      groupBy = e.target.value;
      drawPca(c, IDS.slice(3).map((id) => host.querySelector(id)?.clientWidth || 0));
    });
    for (const b of host.querySelectorAll('[data-div]')) {
      b.addEventListener('click', () => {
        div = b.dataset.div;
        redraw();
      });
    }
    for (const td of host.querySelectorAll('td.fqc')) {
      td.addEventListener('click', () => {
        fqSel = td.dataset.f;
        bioSel = td.dataset.b;
        redraw();
      });
    }
    const f = host.querySelector('#fqcF');
    if (f) f.addEventListener('change', () => { fqSel = f.value; redraw(); });
    const b = host.querySelector('#fqcB');
    if (b) b.addEventListener('change', () => { bioSel = b.value; redraw(); });
    wireChoice(host, c.L.pca.list, ctx, (next) => {
      sel = next;
      storeChoice();
      redraw();
    });
  }

  // The workbook's sheet, with the choices on screen.
  function sheet(book) {
    const rows = ctx.rows().rows;
    const L = lists(rows);
    return pcaSheetSteps(book, {
      rows, unit: ctx.unitOf(), siteField: D.SF, idx: ctx.idxVars(), lists: L, div, pair: [fqSel, bioSel],
      choice: P.keepOffered(sel, L.pca.list), fmt: ctx.fmt,
    });
  }

  return {
    render, restoreChoice, analysisRows, lists, sheet, params: () => pcaParams(lists(), { sel, div, fqSel, bioSel }),
    choice: () => sel.slice(), pair: () => [fqSel, bioSel], diversity: () => div,
  };
}

// The choices the workbook records (sheet "Parámetros y versión"): the
// diversity of the scatter plots, the PCA's variables, the pair of the
// physico-chemical correlation. L: the variable lists (varLists).
function pcaParams(L, { sel, div, fqSel, bioSel }) {
  const name = (list, k) => {
    const v = list.find((x) => x.k === k);
    return v ? v.label : null;
  };
  const chosen = P.keepOffered(sel, L.pca.list).map((k) => name(L.pca.list, k)).filter(Boolean);
  const out = [
    { label: 'Diversidad de los gráficos de correlación', value: { text: P.DIVS.find((x) => x.k === div)?.label ?? div } },
    { label: 'Variables del PCA', value: chosen.length ? joined(chosen, ', ') : '—' },
    { label: 'PCA', value: { text: 'sobre la matriz de correlación (variables estandarizadas: media 0, desvío 1)' } },
  ];
  const f = name(L.env, fqSel);
  if (f) out.push({ label: 'Par de la correlación fisicoquímica', value: joined([f, name(L.community, bioSel) ?? bioSel], ' · ') });
  return out;
}

// The registration: the tab, drawn by a closure of its own; the stored PCA
// choice is read back once every feature has registered its variables.
export function pcaFeature(ctx) {
  const tab = makePca(ctx);
  return {
    name: 'pca',
    api: tab,
    tabs: [{ id: 'tab-pca', frag: 'pca', n: 4, title: 'Correlación y PCA', render: (panel) => tab.render(panel) }],
    boot: [() => tab.restoreChoice()],
    sheets: [{ n: 5, build: (book) => tab.sheet(book) }],
    bookParams: [() => tab.params()],
  };
}
