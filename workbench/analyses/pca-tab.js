// Tab 4, "Correlación y PCA": richness and abundance against diversity, the
// correlation of the physico-chemical variables with the community, and a
// principal component analysis on the variables the user picks.
import { regression, fmtP, pcaCompute } from './stats.js';
import { drawScatter } from './charts/scatter.js';
import { biplot, variance } from './charts/biplot.js';
import { shownSites } from './alpha.js';
import { siteRow } from './alfa-tab.js';
import { fqKey, fqLabel, fqWithData } from '../entry/fq.js';

const LEAD =
  'Cada punto es un sitio de monitoreo. La recta resume la tendencia entre sitios y la banda sombreada es su intervalo de confianza del 95 %.';
const PCA_FOOT =
  'El PCA trabaja con las variables estandarizadas (media 0, desvío 1), así la abundancia no pesa más sólo por tener números grandes. Las flechas muestran la correlación de cada variable con los dos ejes, escaladas para verse junto a los sitios: sitios hacia donde apunta una flecha tienen valores altos de esa variable. Qué variables entran lo decides tú; si dos están muy correlacionadas, el primer eje queda dominado por ellas.';
const FQC_NONE =
  'Todavía no hay variables fisicoquímicas con valores en al menos 3 sitios. Se cargan en la pestaña 2, Diversidad alfa (son opcionales).';
const FQC_FOOT =
  'Muchas correlaciones a la vez: alguna puede salir significativa por azar. Una correlación no demuestra causa. Los valores bajo el límite de detección no entran.';

export const DIVS = [
  { k: 'H', label: 'Shannon (H′)', sym: 'H′', d: 2, button: 'Shannon H′' },
  { k: 'Simp', label: 'Simpson (1 − D)', sym: '1 − D', d: 2, button: 'Simpson 1 − D' },
];

const START = ['S', 'N', 'J', 'H'];

// Background of a correlation cell: red for r ≥ 0, blue below, alpha
// 0.6·min(1, |r|); white text beyond |r| 0.75.
export function corrLook(r) {
  const a = Math.round(0.6 * Math.min(1, Math.abs(r)) * 1000) / 1000;
  const bg = r >= 0 ? `rgba(176, 56, 29, ${a})` : `rgba(42, 120, 214, ${a})`;
  return { bg, white: Math.abs(r) > 0.75 };
}

// A label without its trailing parenthesised part: "Densidad total (N)" →
// "Densidad total".
export const bareLabel = (label) => String(label).replace(/\s*\([^()]*\)\s*$/, '');

export function makePca(app) {
  const { esc, G, D } = app;
  const FQ = G.fq || [];
  const storeKey = `${G.key}-pca`;
  let div = 'H';
  let fqSel = null;
  let bioSel = 'H';
  let host = null;
  let sel = START.slice();

  const nLabel = () => app.unitOf().nLabel || 'Abundancia (N)';
  const nShort = () => app.unitOf().nShort || 'Abundancia';
  const idxVars = () => app.registry.idxVars.map((v) => (typeof v === 'function' ? v(app) : v)).flat();

  const fqDefs = () => FQ.map((v) => ({ k: fqKey(v), label: fqLabel(v, app.state), sym: v.name, d: 2, fq: v }));
  const bioVars = () => [
    { k: 'S', label: 'Riqueza (S)', sym: 'S', d: 0 },
    { k: 'N', label: nLabel(), sym: 'N', d: 0 },
    { k: 'H', label: 'Shannon (H′)', sym: 'H′', d: 2 },
    { k: 'Simp', label: 'Simpson (1 − D)', sym: '1 − D', d: 2 },
    { k: 'J', label: 'Pielou (J′)', sym: 'J′', d: 2 },
    { k: 'Mg', label: 'Margalef (DMg)', sym: 'DMg', d: 2 },
    ...idxVars(),
  ];
  const baseVars = () => [
    { k: 'S', label: 'Riqueza', sym: 'S', d: 0 },
    { k: 'N', label: nShort(), sym: 'N', d: 0 },
    { k: 'J', label: 'Equitatividad de Pielou', sym: 'J′', d: 3 },
    { k: 'H', label: 'Shannon', sym: 'H′', d: 3 },
    { k: 'Simp', label: 'Simpson', sym: '1 − D', d: 3 },
    ...(D.SF ? [{ k: 'C', label: 'Altitud', sym: 'Alt (m)', d: 0 }] : []),
  ];
  const pcaVarDefs = () => [...baseVars(), ...idxVars(), ...fqDefs()];

  // The rows of the analysis: the sites in it that have a code or a name.
  const analysisRows = () => shownSites(app.views.activeSites()).map((s) => siteRow(app, s));

  function restoreChoice() {
    let text = null;
    try {
      text = window.sessionStorage.getItem(storeKey);
    } catch {
      text = null;
    }
    if (!text) return;
    const known = new Set(pcaVarDefs().map((v) => v.k));
    const keys = text.split(',').filter((k) => known.has(k));
    if (keys.length >= 2) sel = keys;
  }

  function storeChoice() {
    try {
      window.sessionStorage.setItem(storeKey, sel.join(','));
    } catch {
      // A window without storage keeps the choice for this page only.
    }
  }

  const col = (rows, k) => rows.map((r) => (typeof r[k] === 'number' && Number.isFinite(r[k]) ? r[k] : null));
  const sitesOf = (rows) => rows.map((r) => r.s);

  // ---- the scatter plots

  function scatterHtml() {
    const y = DIVS.find((x) => x.k === div);
    const xs = [
      { id: 'pcaS', title: 'Riqueza y diversidad', x: { label: 'Riqueza (S)' } },
      { id: 'pcaN', title: `${nShort()} y diversidad`, x: { label: nLabel() } },
    ];
    return (
      '<div class="card"><div class="card-head"><h2>Comunidad y diversidad</h2>' +
      '<div class="seg" role="group" aria-label="Diversidad"><span class="hint">Diversidad</span>' +
      DIVS.map((d) => `<button type="button" class="btn btn-small" data-div="${d.k}" aria-pressed="${d.k === div}">${esc(d.button)}</button>`).join('') +
      '</div></div><div class="pca-pair">' +
      xs
        .map(
          (c) =>
            `<div class="card chart-card"><div class="card-head"><h3>${esc(c.title)}</h3></div>` +
            `<p class="hint">${esc(`${c.x.label} en x · ${y.label} en y`)}</p><div class="chart" id="${c.id}"></div></div>`,
        )
        .join('') +
      '</div><p class="hint" id="pcaFoot"></p></div>'
    );
  }

  function drawScatters(rows, widths) {
    const y = DIVS.find((x) => x.k === div);
    const Y = col(rows, y.k);
    const sites = sitesOf(rows);
    let last = null;
    [['pcaS', 'S', { label: 'Riqueza (S)', sym: 'S', d: 0 }], ['pcaN', 'N', { label: nLabel(), sym: 'N', d: 0 }]].forEach(
      ([id, k, xa], i) => {
        const drawn = drawScatter(host.querySelector('#' + id), sites, col(rows, k), Y, xa, y, app, widths[i]);
        if (drawn && drawn.reg.ok) last = drawn.reg;
      },
    );
    let foot = 'La r de Pearson mide cuánto se alinean los sitios sobre la recta: cerca de 1 o −1, mucho; cerca de 0, nada. ';
    if (last) {
      foot += `Con ${last.n} sitios, |r| tiene que superar ${app.fmt(last.rCrit, 2)} para que p < ${app.fmt(0.05, 2)}: con pocos sitios, tómalo como orientativo. `;
    }
    foot += 'La pendiente dice cuánto cambia la diversidad por cada unidad más en el eje x.';
    host.querySelector('#pcaFoot').textContent = foot;
  }

  // ---- correlation with the physico-chemical variables

  function fqcHtml(rows, withData) {
    if (!D.HAS_FQ) return '';
    const head = '<div class="card-head"><h2>Correlación con variables fisicoquímicas</h2></div>';
    if (withData.length === 0) return `<div class="card" id="fqc-card">${head}<p class="intro">${esc(FQC_NONE)}</p></div>`;
    const bio = bioVars();
    const defs = fqDefs().filter((d) => withData.includes(d.fq));
    const cells = defs
      .map((f) => {
        const X = col(rows, f.k);
        const tds = bio
          .map((b) => {
            const reg = regression(X, col(rows, b.k));
            const on = f.k === fqSel && b.k === bioSel ? ' sel' : '';
            if (!reg.ok) {
              return `<td class="num fqc${on}" data-f="${esc(f.k)}" data-b="${esc(b.k)}" title="${esc(reg.why)}">—</td>`;
            }
            const look = corrLook(reg.r);
            const star = reg.p < 0.05;
            const tip = `r = ${app.fmt(reg.r, 3)} · p ${fmtP(reg.p, app.fmt)} · n = ${reg.n}`;
            const txt = app.fmt(reg.r, 2) + (star ? '*' : '');
            return (
              `<td class="num fqc${on}${look.white ? ' white' : ''}" data-f="${esc(f.k)}" data-b="${esc(b.k)}" style="background:${look.bg}"` +
              ` title="${esc(tip)}" data-notr>${star ? `<b>${esc(txt)}</b>` : esc(txt)}</td>`
            );
          })
          .join('');
        return `<tr><th class="rowhead">${esc(f.label)}</th>${tds}</tr>`;
      })
      .join('');
    const th = bio.map((b) => `<th class="num"><span class="sym" data-notr>${esc(b.sym)}</span><br><span class="nm">${esc(bareLabel(b.label))}</span></th>`).join('');
    const opt = (list, cur) => list.map((v) => `<option value="${esc(v.k)}"${v.k === cur ? ' selected' : ''}>${esc(v.label)}</option>`).join('');
    return (
      `<div class="card" id="fqc-card">${head}` +
      `<p class="intro">${esc(`r de Pearson entre cada variable fisicoquímica y la comunidad (${rows.length} sitios). En negrita y con *, p < 0,05. Haz clic en una celda para ver su gráfico.`)}</p>` +
      `<div class="table-wrap"><table class="data res fqc-matrix" id="fqc-matrix"><thead><tr><th class="rowhead"></th>${th}</tr></thead><tbody>${cells}</tbody></table></div>` +
      '<div class="fqc-pick">' +
      `<label>Variable fisicoquímica <select id="fqcF">${opt(defs, fqSel)}</select></label>` +
      `<label>Variable de la comunidad <select id="fqcB">${opt(bio, bioSel)}</select></label></div>` +
      '<div class="chart" id="fqcPlot"></div><p class="hint" id="fqcFoot"></p></div>'
    );
  }

  function drawPair(rows, width) {
    const plot = host.querySelector('#fqcPlot');
    if (!plot) return;
    const f = fqDefs().find((d) => d.k === fqSel);
    const b = bioVars().find((v) => v.k === bioSel);
    if (!f || !b) return;
    const drawn = drawScatter(plot, sitesOf(rows), col(rows, f.k), col(rows, b.k), f, b, app, width);
    const reg = drawn ? drawn.reg : null;
    host.querySelector('#fqcFoot').textContent =
      (reg && reg.ok ? `Con ${reg.n} sitios, |r| tiene que superar ${app.fmt(reg.rCrit, 2)} para que p < ${app.fmt(0.05, 2)}. ` : '') + FQC_FOOT;
  }

  // ---- PCA

  // The chips offered: base variables always, index variables, and the
  // physico-chemical variables with data.
  function offered(withData) {
    const fq = fqDefs().filter((d) => withData.includes(d.fq));
    return { base: baseVars(), idx: idxVars(), fq };
  }

  function chipsHtml(o) {
    const chip = (v, withSym) =>
      `<label class="chip-check"><input type="checkbox" value="${esc(v.k)}"${sel.includes(v.k) ? ' checked' : ''}> ${esc(v.label)}` +
      (withSym ? ` <i data-notr>${esc(v.sym)}</i>` : '') +
      '</label>';
    return (
      '<fieldset class="pca-vars" id="pcaVars"><legend>Variables del PCA</legend>' +
      o.base.map((v) => chip(v, true)).join('') +
      o.idx.map((v) => chip(v, false)).join('') +
      o.fq.map((v) => chip(v, false)).join('') +
      '</fieldset>'
    );
  }

  function noteText(res, chosen) {
    const out = [];
    if (res.dropped && res.dropped.length) {
      const codes = res.dropped.map((r) => r.s.code || r.s.name).join(', ');
      const reason = chosen.some((v) => v.k === 'C')
        ? ' (por ejemplo, la altitud)'
        : chosen.some((v) => v.fq)
          ? ' (por ejemplo, un fisicoquímico vacío o bajo el límite de detección)'
          : '';
      out.push(
        `Quedan fuera ${codes}: les falta algún valor en las variables elegidas${reason}, o tienen una sola ${G.taxOne || 'especie'} y Pielou no se puede calcular.`,
      );
    }
    if (res.constant && res.constant.length) out.push(`${res.constant.map((v) => v.label).join(', ')} no cambia entre sitios y no entra.`);
    if (res.high && res.high.length) {
      out.push(
        res.high.map((h) => `${h.a.label} y ${h.b.label} están muy correlacionadas (r = ${app.fmt(h.r, 2)})`).join('; ') +
          ': el primer eje queda dominado por ellas.',
      );
    }
    return out.join(' ');
  }

  function tablesHtml(res) {
    const f = app.fmt;
    const k3 = Math.min(3, res.comps.length);
    const cps = Array.from({ length: k3 }, (_, j) => `<th class="num">CP ${j + 1}</th>`).join('');
    const eig =
      '<table class="data res" id="pcaEig"><thead><tr><th>Eje</th><th class="num">Autovalor</th><th class="num">% varianza</th><th class="num">% acumulado</th></tr></thead><tbody>' +
      res.comps.map((c, j) => `<tr><th class="rowhead">CP ${j + 1}</th><td class="num">${f(c.lam, 3)}</td><td class="num">${f(c.pct, 1)}</td><td class="num">${f(c.cum, 1)}</td></tr>`).join('') +
      '</tbody></table>';
    const cell = (v, strong) => `<td class="num">${strong ? `<b>${f(v, 2)}</b>` : f(v, 2)}</td>`;
    const load =
      `<h3>Cargas: correlación de cada variable con el eje</h3><table class="data res" id="pcaLoad"><thead><tr><th>Variable</th>${cps}</tr></thead><tbody>` +
      res.vars
        .map((v, i) => `<tr><th class="rowhead">${esc(v.label)} <span class="muted" data-notr>${esc(v.sym)}</span></th>${res.comps.slice(0, k3).map((c) => cell(c.loadings[i], Math.abs(c.loadings[i]) >= 0.7)).join('')}</tr>`)
        .join('') +
      '</tbody></table>';
    const scores =
      `<table class="data res" id="pcaScores"><thead><tr><th>Sitio</th>${cps}</tr></thead><tbody>` +
      res.used.map((r, i) => `<tr><th class="rowhead" data-notr>${esc(r.s.code || r.s.name)}</th>${res.comps.slice(0, k3).map((c) => cell(c.scores[i], false)).join('')}</tr>`).join('') +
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

  function pcaHtml(o) {
    return (
      '<div class="card" id="pca-card"><div class="card-head"><h2>Análisis de componentes principales (PCA)</h2></div>' +
      chipsHtml(o) +
      '<p class="intro" id="pcaSub"></p><p class="note" id="pca-warn" hidden></p>' +
      '<div class="pca-charts"><div class="chart" id="pcaBiplot"></div><div class="chart" id="pcaVar"></div></div>' +
      '<div id="pcaTables"></div>' +
      `<p class="hint">${esc(PCA_FOOT)}</p></div>`
    );
  }

  function drawPca(rows, o, widths) {
    const defs = pcaVarDefs().filter((v) => sel.includes(v.k));
    const res = pcaCompute(rows, defs);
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
      return res;
    }
    const note = noteText(res, defs);
    warn.textContent = note;
    warn.hidden = note === '';
    const cum = res.comps[Math.min(1, res.comps.length - 1)].cum;
    sub.textContent = `${res.n} sitios · ${res.p} variables estandarizadas · CP 1 y CP 2 explican ${app.fmt(cum, 1)} % de la varianza`;
    biplot(bi, res, app, widths[0]);
    variance(va, res, app, widths[1]);
    tables.innerHTML = tablesHtml(res);
    return res;
  }

  // ---- the tab

  function render(appArg, panel) {
    // Chart widths of the drawing before, read while the layout is clean.
    const known = host === panel
      ? ['#pcaS', '#pcaN', '#fqcPlot', '#pcaBiplot', '#pcaVar'].map((id) => panel.querySelector(id)?.clientWidth || 0)
      : [];
    host = panel;
    const rows = analysisRows();
    const withData = fqWithData(rows, FQ);
    const withKeys = withData.map(fqKey);
    if (!withKeys.includes(fqSel)) fqSel = withKeys[0] ?? null;
    const o = offered(withData);
    const allowed = new Set([...o.base, ...o.idx, ...o.fq].map((v) => v.k));
    sel = sel.filter((k) => allowed.has(k));
    const chip = D.MULTI ? ` <span class="chip accent">${esc(app.views.viewLabel())}</span>` : '';
    panel.innerHTML =
      `<div class="card"><div class="card-head"><h2>Correlación y PCA${chip}</h2></div><p class="intro">${esc(LEAD)}</p></div>` +
      scatterHtml() +
      fqcHtml(rows, withData) +
      pcaHtml(o);
    const ids = ['#pcaS', '#pcaN', '#fqcPlot', '#pcaBiplot', '#pcaVar'];
    const widths = known.length && known.every((w, i) => w > 0 || !panel.querySelector(ids[i])) ? known : ids.map((id) => panel.querySelector(id)?.clientWidth || 0);
    drawScatters(rows, widths.slice(0, 2));
    drawPair(rows, widths[2]);
    drawPca(rows, o, widths.slice(3));
    wire();
  }

  const redraw = () => {
    if (host) render(app, host);
  };

  function wire() {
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
    for (const box of host.querySelectorAll('#pcaVars input[type=checkbox]')) {
      box.addEventListener('change', () => {
        const checked = [...host.querySelectorAll('#pcaVars input[type=checkbox]')].filter((x) => x.checked).map((x) => x.value);
        if (checked.length < 2) {
          box.checked = true;
          app.toast('El PCA necesita al menos dos variables');
          return;
        }
        sel = pcaVarDefs().map((v) => v.k).filter((k) => checked.includes(k));
        storeChoice();
        redraw();
      });
    }
  }

  return {
    render, restoreChoice, analysisRows, pcaVarDefs, bioVars,
    choice: () => sel.slice(), pair: () => [fqSel, bioSel], diversity: () => div,
  };
}

export const pcaFeature = {
  tabs: [{ id: 'tab-pca', n: 4, render: (app, panel) => app.pca.render(app, panel) }],
  boot: [(app) => { app.pca = makePca(app); app.pca.restoreChoice(); }],
};
