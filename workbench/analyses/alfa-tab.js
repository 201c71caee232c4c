// Tab 2, "Diversidad alfa": per-site richness, abundance and diversity, the
// pooled row, four summary cards, the table with its copy for a spreadsheet,
// the altitude column of the macroinvertebrate workbench, and four charts.
import * as A from './alpha.js';
import { lineChart } from './charts/line.js';
import { parseNum } from '../entry/table.js';

const FOOT =
  'Cada eje vertical se ajusta a su propia variable. La r de Pearson cerca de 1 indica que las dos variables suben y bajan juntas; cerca de −1, que van en sentidos opuestos.';

// The site row: the alpha record of the site's vector, its site-field value,
// then what other features add (in the order they registered).
export function siteRow(app, site) {
  const row = A.siteRowBase(site, app.views.vec(site), app.D.SF);
  for (const add of app.registry.rowAdditions) add(row, site, app);
  return row;
}

export function makeAlfa(app) {
  const { esc, G, D } = app;
  let invertD = false;
  let host = null;

  const unit = () => app.unitOf();
  const nShort = () => unit().nShort || 'Abundancia';
  const nLabel = () => unit().nLabel || 'Abundancia (N)';

  // What the tab shows, computed once per drawing.
  function compute() {
    const total = app.state.sites.length;
    const shown = A.shownSites(app.views.activeSites());
    const species = app.views.viewSpecies();
    const rows = shown.map((s) => siteRow(app, s));
    const pooled = A.pooledAlpha(shown, species, app.views.cellVal);
    const stats = A.alphaStats(rows, pooled, total);
    const columns = A.alphaColumns(D.ALPHA, unit());
    return { total, shown, rows, pooled, stats, columns };
  }

  const num = (v, d) => app.fmt(v, d);
  const nDec = (v) => (v !== null && Number.isInteger(v) ? 0 : 1);

  function cardsHtml(c) {
    const { stats, pooled } = c;
    const card = (title, value, small) =>
      `<div class="stat"><div class="stat-t">${esc(title)}</div><div class="stat-v">${esc(value)} <small>${esc(small)}</small></div></div>`;
    const na = stats.total - stats.shown;
    return (
      '<div class="stats">' +
      card('Riqueza total', num(pooled.S, 0), G.taxPl || D.TAX_PL) +
      card(`${nShort()} total`, num(pooled.N, nDec(pooled.N)), unit().plural) +
      card('Shannon medio por sitio', num(stats.meanH, 2), `H′ gamma ${num(pooled.H, 2)}`) +
      card('Sitios en el análisis', num(stats.shown, 0), `de ${num(stats.total, 0)}` + (na > 0 ? ` · ${num(na, 0)} NA` : '')) +
      '</div>'
    );
  }

  function tableHtml(c) {
    if (c.rows.length === 0) return `<p class="empty">No hay sitios relevados.</p>`;
    const idx = c.columns.map((col) => col.code);
    const sf = D.SF;
    const sym = (col) => esc(col.sym) + (col.sub ? `<sub>${esc(col.sub)}</sub>` : '');
    const head =
      '<tr><th class="rowhead">Sitio</th>' +
      c.columns.map((col) => `<th class="num"><span class="sym" data-notr>${sym(col)}</span> <span class="nm">${esc(col.name)}</span></th>`).join('') +
      (sf ? `<th class="num" title="${esc('Un valor por sitio. Escríbelo o pega una columna de valores.')}"><span class="sym" data-notr>${esc(sf.sym)}</span> <span class="nm">${esc(sf.label)}</span></th>` : '') +
      '</tr>';
    const cell = (k, v) => `<td class="num">${esc(num(v, A.displayDecimals(k, v)))}</td>`;
    const body = c.rows
      .map((r, i) => {
        const s = r.s;
        const name = s.name ? ` <span class="muted">${esc(s.name)}</span>` : '';
        const sfCell = sf
          ? `<td class="num sf"><input class="sf-in" inputmode="decimal" data-i="${i}" placeholder="—" aria-label="${esc(`${sf.label} de ${s.code}`)}" value="${esc(r.C === null ? '' : app.decOut(r.C))}"></td>`
          : '';
        return `<tr><th class="rowhead"><b class="mono">${esc(s.code)}</b>${name}</th>${idx.map((k) => cell(k, r[k])).join('')}${sfCell}</tr>`;
      })
      .join('');
    const sfMean = sf ? A.meanC(c.rows) : null;
    const tot =
      `<tr class="pooled"><th class="rowhead">Total (γ)</th>${idx.map((k) => cell(k, c.pooled[k])).join('')}` +
      (sf
        ? `<td class="num" id="sf-mean" title="Promedio de los sitios con altitud">${sfMean === null ? '—' : `${esc(num(sfMean, sf.d))} <small>prom.</small>`}</td>`
        : '') +
      '</tr>';
    return `<div class="table-wrap"><table class="data res" id="alfa-table"><thead>${head}</thead><tbody>${body}${tot}</tbody></table></div>`;
  }

  const FORMULAS = [
    ['Shannon', 'H′ = −Σ p<sub>i</sub> ln p<sub>i</sub>'],
    ['Dominancia de Simpson', 'D = Σ p<sub>i</sub>²'],
    ['Simpson (diversidad)', '1 − D'],
    ['Margalef', 'D<sub>Mg</sub> = (S − 1) / ln N'],
    ['Equitatividad de Pielou', 'J′ = H′ / ln S'],
  ];

  const CHARTS = () => [
    { id: 'sn', title: `Riqueza y ${nShort().toLowerCase()}`, A: { key: 'S', label: 'Riqueza (S)', d: 0 }, B: { key: 'N', label: nLabel(), d: 0 } },
    { id: 'hn', title: `Shannon y ${nShort().toLowerCase()}`, A: { key: 'H', label: 'Shannon (H′)', d: 2 }, B: { key: 'N', label: nLabel(), d: 0 } },
    { id: 'hd', title: 'Shannon y dominancia', A: { key: 'H', label: 'Shannon (H′)', d: 2 }, B: { key: 'D', label: 'Dominancia (D)', d: 2 } },
    { id: 'mm', title: 'Margalef y Shannon', A: { key: 'Mg', label: 'Margalef (DMg)', d: 2 }, B: { key: 'H', label: 'Shannon (H′)', d: 2 } },
  ];

  function chartsHtml() {
    return (
      '<div class="alfa-charts" id="alfa-charts">' +
      CHARTS()
        .map(
          (ch) =>
            `<div class="card chart-card" data-chart="${ch.id}"><div class="card-head"><h3>${esc(ch.title)}</h3>` +
            `<span class="chip" title="Correlación de Pearson entre sitios"><span data-notr data-r="${ch.id}"></span></span></div>` +
            `<p class="hint">${esc(ch.A.label)} · ${esc(ch.B.label)}</p>` +
            (ch.id === 'hd'
              ? `<label class="hint"><input type="checkbox" id="invD"${invertD ? ' checked' : ''}> Invertir eje de dominancia</label>`
              : '') +
            `<div class="chart" id="chart-${ch.id}"></div></div>`,
        )
        .join('') +
      `</div><p class="hint">${esc(FOOT)}</p>`
    );
  }

  // The chart hosts' widths: those of the drawing before when there was one
  // (read before the tab is rewritten, the layout is still clean), else
  // measured once for the four.
  const hostWidths = () => CHARTS().map((ch) => (host && host.querySelector(`#chart-${ch.id}`)?.clientWidth) || 0);

  function drawCharts(c, known = []) {
    const charts = CHARTS().map((ch) => ({ ch, el: host.querySelector(`#chart-${ch.id}`) }));
    const widths = known.length === charts.length && known.every((w) => w > 0) ? known : charts.map(({ el }) => el.clientWidth);
    const sites = c.rows.map((r) => r.s);
    for (const [i, { ch, el }] of charts.entries()) {
      const a = c.rows.map((r) => r[ch.A.key]);
      const b = c.rows.map((r) => r[ch.B.key]);
      lineChart(el, sites, a, b, ch.A, ch.B, ch.id === 'hd' && invertD, app, widths[i]);
      const r = A.pearson(a, b);
      host.querySelector(`[data-r="${ch.id}"]`).textContent = r === null ? 'r —' : `r = ${num(r, 2)}`;
    }
  }

  function render(appArg, panel) {
    const known = host === panel ? hostWidths() : [];
    host = panel;
    const c = compute();
    const chip = D.MULTI ? ` <span class="chip accent">${esc(app.views.viewLabel())}</span>` : '';
    const note = unit().note;
    panel.innerHTML =
      `<div class="card"><div class="card-head"><h2>Diversidad alfa${chip}</h2></div>` +
      `<p class="intro">Riqueza, ${esc(nShort().toLowerCase())} e índices de diversidad calculados sobre los sitios relevados.</p>` +
      cardsHtml(c) +
      '</div>' +
      `<div class="card"><div class="card-head"><h2>Índices por sitio</h2><div class="actions"><button type="button" class="btn btn-small" id="alfaCopy">Copiar tabla para Excel</button></div></div>` +
      tableHtml(c) +
      `<details class="formulas"><summary>Fórmulas</summary><dl>${FORMULAS.map(([n, f]) => `<dt>${esc(n)}</dt><dd data-notr>${f}</dd>`).join('')}</dl></details></div>` +
      '<div id="alfaAfterTable"></div>' +
      (note ? `<p class="hint unit-note">${esc(note)}</p>` : '') +
      chartsHtml();
    for (const fn of app.registry.alfaAfterTable || []) fn(app, panel.querySelector('#alfaAfterTable'));
    drawCharts(c, known);
    wire(c);
  }

  function wire(c) {
    host.querySelector('#alfaCopy').onclick = () => {
      const text = A.copyText({ rows: c.rows, total: c.pooled, columns: c.columns, siteField: D.SF, fmt: app.fmt });
      app.copyTable(text);
    };
    const inv = host.querySelector('#invD');
    if (inv)
      inv.onchange = () => {
        invertD = inv.checked;
        drawCharts(c);
      };
    if (!D.SF) return;
    const inputs = [...host.querySelectorAll('input.sf-in')];
    const store = (input) => {
      const site = c.rows[Number(input.dataset.i)].s;
      const t = input.value.trim();
      if (t === '') delete site[D.SF.key];
      else site[D.SF.key] = parseNum(t, app.lang);
      app.state.formato = 2;
      app.touch();
    };
    const refreshMean = () => {
      const mean = A.meanC(c.shown.map((s) => ({ C: A.coverOf(s, D.SF) })));
      const cell = host.querySelector('#sf-mean');
      if (cell) cell.innerHTML = mean === null ? '—' : `${esc(num(mean, D.SF.d))} <small>prom.</small>`;
    };
    for (const input of inputs) {
      input.addEventListener('input', () => {
        store(input);
        refreshMean();
      });
      input.addEventListener('keydown', (ev) => {
        const i = Number(input.dataset.i);
        let to = null;
        if ((ev.key === 'Enter' && ev.shiftKey) || ev.key === 'ArrowUp') to = inputs[i - 1];
        else if (ev.key === 'Enter' || ev.key === 'ArrowDown') to = inputs[i + 1];
        else return;
        ev.preventDefault();
        if (to) {
          to.focus();
          to.select();
        }
      });
      input.addEventListener('paste', (ev) => {
        const text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
        const clean = text.replace(/\r/g, '').replace(/\n+$/, '');
        if (!clean.includes('\n')) return;
        ev.preventDefault();
        const snap = JSON.stringify(app.state);
        const lines = clean.split('\n');
        const from = Number(input.dataset.i);
        let n = 0;
        for (let k = 0; k < lines.length && from + k < inputs.length; k++) {
          const cell = lines[k].split('\t')[0];
          inputs[from + k].value = cell.trim();
          store(inputs[from + k]);
          n++;
        }
        render(app, host);
        app.toast(`Se pegaron ${n} valores de ${D.SF.short}`, () => {
          app.state = JSON.parse(snap);
          app.touch();
          render(app, host);
        });
      });
    }
  }

  return { render, compute };
}

export const alfaFeature = {
  tabs: [{ id: 'tab-alfa', n: 2, render: (app, panel) => app.alfa.render(app, panel) }],
  boot: [(app) => { app.alfa = makeAlfa(app); }],
};
