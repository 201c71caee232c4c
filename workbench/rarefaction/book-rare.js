// The rarefaction in the workbook: the sheet "Rarefacción y riqueza" with
// its settings (common n, bootstrap replicates, seed), the tables of the
// tab, the points of the rarefaction curves of every site and of the Hill
// curves of one sample, and the charts. Pure: the tab's model in.
import { FIRST, PLAIN_W } from '../workbook/book.js';
import * as V from './rare-view.js';
import { rarePoolJob, poolInput } from './rare-job.js';
import { curvesSvg } from '../charts/curves.js';

const CHART_W = 720;
const ok = (v) => typeof v === 'number' && Number.isFinite(v);

// Writes table t (see rare-view.js) from row r; gives the next free row.
// A site fills two columns, its code and its name.
function writeTable(sh, S, r, t) {
  const siteHead = t.heads[0] === 'Sitio';
  const heads = siteHead ? ['Sitio', 'Nombre', ...t.heads.slice(1)] : t.heads;
  heads.forEach((h, j) => sh.set(r, j, h, j === 0 || (siteHead && j === 1) ? S.head : S.headR));
  r++;
  for (const row of t.rows) {
    let c = 0;
    row.cells.forEach((cell, j) => {
      if (cell && typeof cell === 'object' && 'site' in cell) {
        sh.raw(r, c++, cell.site.code ?? '', S.codeB);
        sh.raw(r, c++, cell.site.name ?? '', S.txt);
      } else if (cell && typeof cell === 'object' && 'v' in cell) {
        const style = row.pooled ? (cell.d === 0 ? S.poolG : S.pool3) : cell.d === 0 ? S.gen : S.d3;
        sh.set(r, c++, ok(cell.v) ? cell.v : '', style);
      } else {
        sh.set(r, c++, String(cell ?? ''), row.pooled ? S.poolL : j === 0 ? S.txt2 : S.txt);
        if (j === 0 && siteHead) sh.set(r, c++, '', row.pooled ? S.poolL : S.txt);
      }
    });
    r++;
  }
  return r + 1;
}

const picture = (book, sh, r, draw, title, subtitle) => {
  const fig = book.chart(CHART_W, () => draw(CHART_W), { title, subtitle });
  return r + book.img(sh, r, 0, fig, title) + 1;
};

// The sheet. opts: { model (rareModel), vectors, pool (the accumulation
// job's result, or null: worked out here), hill (the Hill curves of the
// sample the tab shows: { label, curves, bands (or null) }, or null), fmt }.
export function rareSheet(book, { model: m, vectors, pool, hill = null, fmt }) {
  const S = book.S;
  const sh = book.sheet(V.TITLE, `${V.TITLE} · rarefacción, acumulación, estimadores y números de Hill`, V.INTRO);
  sh.setWidths(0, [14, 22, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13]);
  for (let c = 13; c < 40; c++) sh.widths[c] = PLAIN_W;
  let r = FIRST;
  const withN = m.N.filter((x) => x > 0).length;
  if (!withN) {
    sh.set(r, 0, V.NO_SITES, S.sub);
    return sh;
  }
  // The settings the sheet was made with.
  sh.set(r++, 0, 'Ajustes', S.h2);
  const setting = (label, value, style = S.gen) => {
    sh.set(r, 0, label, S.txt2);
    sh.set(r++, 2, value, style);
  };
  if (m.counts) {
    setting('n común (individuos)', m.n);
    setting('Réplicas bootstrap', m.settings.reps);
    setting('Semilla', m.settings.seed);
  } else {
    sh.set(r++, 0, m.why === 'whole' ? V.REFUSE_WHOLE : V.REFUSE_UNIT, S.note);
  }
  r++;
  const table = (title, t) => {
    sh.set(r++, 0, title, S.h2);
    r = writeTable(sh, S, r, t);
  };
  const at = m.sites.map((_, i) => i).filter((i) => m.N[i] > 0);
  if (m.counts) {
    table('Riqueza rarefactada (Hurlbert)', V.rarefiedTable(m));
    r = picture(book, sh, r, (W) => curvesSvg({
      W, fmt, hover: false, xTitle: 'Individuos (n)', yTitle: 'Riqueza esperada E[Sₙ]', mark: { x: m.n, text: `n = ${m.n}` },
      series: at.map((i) => ({ label: m.sites[i].code ?? '', x: m.curves[i].sizes, y: m.curves[i].S })),
    }).svg, 'Curvas de rarefacción', `n común = ${fmt(m.n, 0)}`);
    table('Estimadores de riqueza por sitio', V.estimatorsTable(m));
    if (at.length >= 2) {
      const a = pool || rarePoolJob(poolInput(at.map((i) => vectors[i])).input);
      table('Acumulación de especies entre sitios', V.accumTable(a));
      table('Estimadores de riqueza del conjunto de sitios (incidencia)', V.poolTable(a.pool));
      r = picture(book, sh, r, (W) => curvesSvg({
        W, fmt, hover: false, xTitle: 'Sitios', yTitle: 'Riqueza', colours: ['#2a78d6', '#eb6834'],
        series: [
          { label: 'Exacta', x: a.exact.sites, y: a.exact.richness, lo: a.exact.richness.map((s, i) => s - a.exact.sd[i]), hi: a.exact.richness.map((s, i) => s + a.exact.sd[i]) },
          { label: 'Rarefacción', x: a.rarefaction.sites, y: a.rarefaction.richness },
        ],
      }).svg, 'Acumulación de especies', 'Exacta ± d.e. y por rarefacción de los individuos');
    }
  }
  table('Números de Hill', V.hillTable(m));
  if (m.counts && hill) {
    const { label, curves: c, bands: b } = hill;
    sh.set(r++, 0, `Curvas de números de Hill de ${label}`, S.h2);
    if (b) sh.set(r++, 0, `Bandas del 95 %: bootstrap con ${m.settings.reps} réplicas y semilla ${m.settings.seed}.`, S.note);
    r = writeTable(sh, S, r, V.curvesTable(c, b));
    const dashFrom = c.sizes.indexOf(c.n);
    const names = ['q = 0', 'q = 1', 'q = 2'];
    r = picture(book, sh, r, (W) => curvesSvg({
      W, fmt, hover: false, xTitle: 'Individuos (m)', yTitle: 'Número de Hill', colours: ['#2a78d6', '#c62828', '#2e964a'], mark: { x: c.n, text: `n = ${c.n}` },
      series: [0, 1, 2].map((q) => ({ label: names[q], x: c.sizes, y: c.D[q], lo: b?.lo[q], hi: b?.hi[q], dashFrom })),
    }).svg, `Números de Hill de ${label}`, 'Rarefacción (continua) y extrapolación hasta 2n (discontinua)');
  }
  table('Perfiles de diversidad (Rényi, números de Hill)', V.profileTable(m));
  r = picture(book, sh, r, (W) => curvesSvg({
    W, fmt, hover: false, xTitle: 'Orden q', yTitle: 'Número de Hill',
    xTicks: m.scales.map((_, i) => ({ at: i, text: V.ORDER_TEXT[i] })),
    series: at.map((i) => ({ label: m.sites[i].code ?? '', x: m.scales.map((_, k) => k), y: m.profiles[i] })),
  }).svg, 'Perfiles de diversidad', 'vegan::renyi(hill = TRUE)');
  if (m.counts) {
    // Two rows per site, the sizes and the expected richness at each: a row
    // per point would make a sheet of tens of thousands of short rows.
    sh.set(r++, 0, 'Puntos de las curvas de rarefacción', S.h2);
    for (const i of at) {
      const cv = m.curves[i];
      [['Individuos (n)', cv.sizes, S.gen], ['E[Sₙ]', cv.S, S.d3]].forEach(([label, values, style]) => {
        sh.raw(r, 0, m.sites[i].code ?? '', S.codeB);
        sh.raw(r, 1, m.sites[i].name ?? '', S.txt);
        sh.set(r, 2, label, S.txt2);
        values.forEach((x, k) => sh.set(r, 3 + k, x, style));
        r++;
      });
    }
  }
  return sh;
}
