// Tab 2, "Diversidad alfa": per-site richness, abundance and diversity, the
// pooled row, four summary cards, the table with its copy for a spreadsheet,
// the altitude column of the macroinvertebrate workbench, the slot where
// other features put their cards (the physico-chemical one), and four charts.
import * as A from './alpha.js';
import { meanC, coverOf } from '../frame/rows.js';
import { decimalOf, pearson, readNumber } from '../frame/numeric.js';
import { lineChart } from '../charts/line.js';
import { SLOTS } from '../frame/registry.js';
import { alphaSheetSteps, alphaChartsSheetSteps } from './book-alpha.js';

// Above this many sites the charts wait until they come near the window.
const LAZY_ROWS = 40;
// What the table and the charts say without sites.
const NO_SITES = 'No hay sitios relevados.';

// The four summary cards. of: { unit, taxPl }.
function cardsHtml(c, of, esc, num) {
  const cards = A.alphaCards(c.stats, c.pooled, { unit: of.unit, taxPl: of.taxPl, fmt: num });
  return (
    '<div class="stats">' +
    cards
      .map((k) => `<div class="stat"><div class="stat-t">${esc(k.title)}</div><div class="stat-v">${esc(k.value)} <small>${esc(k.small)}</small></div></div>`)
      .join('') +
    '</div>'
  );
}

// The indices of every site and of the pool; with a per-site field (sf),
// its column of inputs and its mean.
function tableHtml(c, sf, { esc, num, decOut }) {
  if (c.rows.length === 0) return `<p class="empty">${esc(NO_SITES)}</p>`;
  const idx = c.columns.map((col) => col.code);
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
        ? `<td class="num sf"><input class="sf-in" inputmode="decimal" data-i="${i}" placeholder="—" aria-label="${esc(`${sf.label} de ${s.code}`)}" value="${esc(r.C === null ? '' : decOut(r.C))}"></td>`
        : '';
      return `<tr><th class="rowhead"><b class="mono">${esc(s.code)}</b>${name}</th>${idx.map((k) => cell(k, r[k])).join('')}${sfCell}</tr>`;
    })
    .join('');
  const sfMean = sf ? meanC(c.rows) : null;
  // The Total row stays at the foot of the scroll box, however long the
  // table: it is always in view.
  const tot =
    `<tr class="pooled"><th class="rowhead">Total (γ)</th>${idx.map((k) => cell(k, c.pooled[k])).join('')}` +
    (sf
      ? `<td class="num" id="sf-mean" title="Promedio de los sitios con altitud">${sfMean === null ? '—' : `${esc(num(sfMean, sf.d))} <small>prom.</small>`}</td>`
      : '') +
    '</tr>';
  return `<div class="table-wrap tall"><table class="data res" id="alfa-table"><thead>${head}</thead><tbody>${body}${tot}</tbody></table></div>`;
}

const FORMULAS = [
  ['Shannon', 'H′ = −Σ p<sub>i</sub> ln p<sub>i</sub>'],
  ['Dominancia de Simpson', 'D = Σ p<sub>i</sub>²'],
  ['Simpson (diversidad)', '1 − D'],
  ['Margalef', 'D<sub>Mg</sub> = (S − 1) / ln N'],
  ['Equitatividad de Pielou', 'J′ = H′ / ln S'],
];

// The four charts' cards (drawn afterwards into #chart-…).
function chartsHtml(c, invertD, esc, num) {
  // Without sites the charts would be empty axes: the card says what is missing.
  if (c.rows.length === 0) return `<div class="card" id="alfa-charts-empty"><p class="empty">${esc(NO_SITES)}</p></div>`;
  return (
    '<div class="alfa-charts" id="alfa-charts">' +
    c.charts
      .map(
        (ch) =>
          `<div class="card chart-card" data-chart="${ch.id}"><div class="card-head"><h3>${esc(ch.title)}</h3>` +
          `<span class="chip" title="Correlación de Pearson entre sitios"><span data-notr data-r="${ch.id}">${esc(A.rChip(ch.r, num))}</span></span></div>` +
          `<p class="hint">${esc(ch.A.label)} · ${esc(ch.B.label)}</p>` +
          (ch.id === 'hd'
            ? `<label class="hint"><input type="checkbox" id="invD"${invertD ? ' checked' : ''}> Invertir eje de dominancia</label>`
            : '') +
          `<div class="chart" id="chart-${ch.id}"></div></div>`,
      )
      .join('') +
    `</div><p class="hint">${esc(A.CHARTS_FOOT)}</p>`
  );
}

// The per-site field's inputs (the altitude): typing stores the value and
// brings the mean up to date; Enter and the arrows move between sites; a
// pasted column fills the sites from the one pasted into, with undo.
function wireSiteField(host, c, ctx, { render, num }) {
  const { esc, D } = ctx;
  const inputs = [...host.querySelectorAll('input.sf-in')];
  const store = (input) => {
    const site = c.rows[Number(input.dataset.i)].s;
    const t = input.value.trim();
    if (t === '') delete site[D.SF.key];
    else site[D.SF.key] = Math.max(0, readNumber(t, decimalOf(ctx.lang)) ?? 0);
    ctx.state.formato = 2;
    ctx.touch();
  };
  const refreshMean = () => {
    const mean = meanC(c.shown.map((s) => ({ C: coverOf(s, D.SF) })));
    const cell = host.querySelector('#sf-mean');
    if (cell) cell.innerHTML = mean === null ? '—' : `${esc(num(mean, D.SF.d))} <small>prom.</small>`;
  };
  for (const input of inputs) {
    input.addEventListener('input', () => {
      store(input);
      refreshMean();
    });
    // The cards below may show the field too (the physico-chemical sheet's
    // altitude): once the value is left, they are drawn again.
    input.addEventListener('change', () => ctx.drawSlot(host.querySelector('#alfaSlot'), SLOTS.alfaAfterTable));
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
      const snap = JSON.stringify(ctx.state);
      const lines = clean.split('\n');
      const from = Number(input.dataset.i);
      let n = 0;
      for (let k = 0; k < lines.length && from + k < inputs.length; k++) {
        const cell = lines[k].split('\t')[0];
        inputs[from + k].value = cell.trim();
        store(inputs[from + k]);
        n++;
      }
      render(host);
      ctx.toast(`Se pegaron ${n} valores de ${D.SF.short}`, () => {
        ctx.state = JSON.parse(snap);
        ctx.touch();
        render(host);
      });
    });
  }
}

export function makeAlfa(ctx) {
  const { esc, G, D } = ctx;
  let invertD = false;
  let host = null;
  // What the tab computed, and for which change and view.
  let computed = null;

  const unit = () => ctx.unitOf();
  const num = (v, d) => ctx.fmt(v, d);

  // What the tab shows, computed once per change of the state.
  function compute() {
    const t = ctx.rows();
    const key = `${ctx.version()}\u0000${ctx.view}\u0000${ctx.state.unit}`;
    if (computed && computed.key === key && computed.table === t) return computed.c;
    const rows = t.rows;
    const stats = A.alphaStats(rows, t.pooled, ctx.state.sites.length);
    const columns = A.alphaColumns(D.ALPHA, unit());
    const charts = A.alphaCharts(unit()).map((ch) => {
      const a = rows.map((r) => r[ch.A.key]);
      const b = rows.map((r) => r[ch.B.key]);
      return { ...ch, a, b, r: pearson(a, b) };
    });
    const c = { shown: t.shown, rows, pooled: t.pooled, stats, columns, charts };
    computed = { key, table: t, c };
    return c;
  }

  // The chart hosts' widths: those of the drawing before when there was one
  // (read before the tab is rewritten, the layout is still clean), else
  // measured once for the four.
  const hostWidths = (c) => c.charts.map((ch) => (host && host.querySelector(`#chart-${ch.id}`)?.clientWidth) || 0);

  // With many sites the charts stand far below the table: each is drawn
  // when it comes near the window, after what is on screen.
  function drawCharts(c, known = [], { lazy = false } = {}) {
    const charts = c.charts.map((ch) => ({ ch, el: host.querySelector(`#chart-${ch.id}`) }));
    const sites = c.rows.map((r) => r.s);
    const draw = (ch, el, width) => lineChart(el, sites, ch.a, ch.b, ch.A, ch.B, ch.id === 'hd' && invertD, ctx, width);
    if (lazy) {
      for (const { ch, el } of charts) ctx.drawWhenNear(el, () => draw(ch, el, el.clientWidth));
      return;
    }
    const widths = known.length === charts.length && known.every((w) => w > 0) ? known : charts.map(({ el }) => el.clientWidth);
    for (const [i, { ch, el }] of charts.entries()) draw(ch, el, widths[i]);
  }

  function render(panel) {
    const c = compute();
    const known = host === panel ? hostWidths(c) : [];
    host = panel;
    const chip = D.MULTI ? ` <span class="chip accent">${esc(ctx.views.viewLabel())}</span>` : '';
    const note = unit().note;
    panel.innerHTML =
      `<div class="card"><div class="card-head"><h2>Diversidad alfa${chip}</h2></div>` +
      `<p class="intro">${esc(A.alphaLead(unit()))}</p>` +
      cardsHtml(c, { unit: unit(), taxPl: G.taxPl || D.TAX_PL }, esc, num) +
      '</div>' +
      `<div class="card"><div class="card-head"><h2>Índices por sitio</h2><div class="actions"><button type="button" class="btn btn-small" id="alfaCopy">Copiar tabla para Excel</button></div></div>` +
      tableHtml(c, D.SF, { esc, num, decOut: ctx.decOut }) +
      `<details class="formulas"><summary>Fórmulas</summary><dl>${FORMULAS.map(([n, f]) => `<dt>${esc(n)}</dt><dd data-notr>${f}</dd>`).join('')}</dl></details></div>` +
      '<div id="alfaSlot"></div>' +
      (note ? `<p class="hint unit-note">${esc(note)}</p>` : '') +
      chartsHtml(c, invertD, esc, num);
    ctx.drawSlot(panel.querySelector('#alfaSlot'), SLOTS.alfaAfterTable);
    if (c.rows.length > 0) drawCharts(c, known, { lazy: c.rows.length > LAZY_ROWS });
    wire(c);
  }

  function wire(c) {
    host.querySelector('#alfaCopy').onclick = () => {
      const text = A.copyText({ rows: c.rows, total: c.pooled, columns: c.columns, siteField: D.SF, fmt: ctx.copyNum });
      ctx.copyTable(text);
    };
    const inv = host.querySelector('#invD');
    if (inv)
      inv.onchange = () => {
        invertD = inv.checked;
        drawCharts(c);
      };
    if (D.SF) wireSiteField(host, c, ctx, { render, num });
  }

  return { render, compute, invertD: () => invertD };
}

// The registration: the tab, drawn by a closure of its own.
export function alfaFeature(ctx) {
  const tab = makeAlfa(ctx);
  // The water variables as the workbook shows them: all of them, words
  // included, where a feature lists them so; else those correlated.
  const envVars = () => {
    const list = (point) => ctx.registry[point].flatMap((v) => (typeof v === 'function' ? v(ctx) : v));
    return ctx.registry.envTable.length ? list('envTable') : list('envVars');
  };
  return {
    name: 'alfa',
    api: tab,
    tabs: [{ id: 'tab-alfa', frag: 'alfa', n: 2, title: 'Diversidad alfa', render: (panel) => tab.render(panel) }],
    sheets: [
      {
        n: 2,
        build: (book) => {
          const t = ctx.rows();
          return alphaSheetSteps(book, {
            rows: t.rows, pooled: t.pooled, codes: ctx.D.ALPHA, unit: ctx.unitOf(), siteField: ctx.D.SF, env: envVars(),
          });
        },
      },
      {
        n: 3,
        build: (book) => alphaChartsSheetSteps(book, { rows: ctx.rows().rows, unit: ctx.unitOf(), invertD: tab.invertD(), fmt: ctx.fmt }),
      },
    ],
    bookParams: [
      () => [
        { label: 'Shannon (H′)', value: { text: 'logaritmo natural: H′ = −Σ pᵢ · ln pᵢ, pᵢ = nᵢ / N' } },
        { label: 'Simpson', value: { text: 'de la muestra sin corrección: 1 − D, D = Σ pᵢ²' } },
        { label: 'Pielou (J′)', value: { text: 'J′ = H′ / ln S; sin valor con un solo taxón' } },
        { label: 'Margalef (DMg)', value: { text: 'DMg = (S − 1) / ln N; sin valor con N ≤ 1' } },
        { label: 'Eje de dominancia de los gráficos alfa', value: { text: tab.invertD() ? 'invertido' : 'sin invertir' } },
      ],
    ],
  };
}
