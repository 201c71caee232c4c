// Correlation and PCA in the workbook (sheet 5): the two regressions of
// diversity on richness and abundance, the values per site with the index
// variables, the correlations with the physico-chemical variables, and the
// PCA's tables, each block with its pictures beside it from column K.
import { FIRST, PLAIN_W, finish } from '../workbook/book.js';
import { joined, raw } from '../workbook/sheet.js';
import { siteLabel } from '../frame/text.js';
import { isNum as num } from '../frame/numeric.js';
import { baseVars } from '../frame/sitevars.js';
import { regression, pcaCompute } from '../stats/stats.js';
import { DIVS, bareLabel } from './pca.js';
import { scatterSvg } from '../charts/scatter.js';
import { biplotSvg, varianceSvg } from '../charts/biplot.js';

const PIC_COL = 10;
const PLOT_W = 640;
const SCATTER_SUB = 'Sitios de monitoreo · recta de mínimos cuadrados con intervalo de confianza del 95 %';

const col = (rows, k) => rows.map((r) => (num(r[k]) ? r[k] : null));
const hasBoth = (X, Y) => X.some((x, i) => num(x) && num(Y[i]));

// Sheet 5. opts: { rows (the site rows), unit, siteField, idx (index
// variables { k, label, d }), lists (the tab's variable lists: community,
// env with data, pca.list), div (the diversity key on the y axes), pair
// ([physico-chemical key, community key] chosen on screen), choice (the PCA
// variable keys), fmt }.
// The note over the correlations: the number of sites each r was computed
// on, which is the sites with a value of both variables; a range when the
// variables have values at different sites.
export function correlationNote(regs) {
  const ns = regs.flat().map((reg) => reg.n).filter((n) => n > 0);
  const lo = ns.length ? Math.min(...ns) : 0;
  const hi = ns.length ? Math.max(...ns) : 0;
  const rest = 'En negrita, p < 0,05. Los valores bajo el límite de detección no entran.';
  if (lo === hi) return `n = ${lo} sitios con valores en ambas variables. ${rest}`;
  return `n = ${lo} a ${hi} sitios con valores en ambas variables, según el par (tabla «n (sitios con valor)»). ${rest}`;
}

// The correlations of the physico-chemical variables with the community's
// (r, p and n tables) and the scatter of the pair chosen, from row r;
// gives the next free row.
function* envBlock(book, sh, { rows, lists, pair, sites, fmt }, r) {
  const S = book.S;
  const st = book.styles;
  const env = lists.env;
  const top = r;
  const community = lists.community;
  sh.set(r++, 0, 'Correlación con variables fisicoquímicas (r de Pearson)', S.h2);
  const regs = env.map((f) => community.map((b) => regression(col(rows, f.k), col(rows, b.k))));
  yield;
  sh.set(r++, 0, correlationNote(regs), S.note);
  const p4B = st.xf({ num: '0.0000', font: { b: true } });
  const table = (at, cell) => {
    sh.set(at, 0, 'Variable', S.head);
    community.forEach((b, j) => sh.set(at, 1 + j, b.label, S.headR));
    env.forEach((f, i) => {
      sh.set(at + 1 + i, 0, f.label, S.txt);
      regs[i].forEach((reg, j) => {
        const [v, s] = cell(reg);
        sh.set(at + 1 + i, 1 + j, v, s);
      });
    });
    return at + 1 + env.length;
  };
  const sig = (reg) => reg.ok && reg.p < 0.05;
  r = table(r, (reg) => [reg.ok ? reg.r : '', sig(reg) ? S.d3B : S.d3]);
  r++;
  sh.set(r++, 0, 'p (bilateral)', S.colB);
  r = table(r, (reg) => [reg.ok ? reg.p : '', sig(reg) ? p4B : S.d4]);
  r++;
  sh.set(r++, 0, 'n (sitios con valor)', S.colB);
  r = table(r, (reg) => [reg.n, S.int]);

  const f = env.find((v) => v.k === pair[0]) || env[0];
  const b = (env.some((v) => v.k === pair[0]) && community.find((v) => v.k === pair[1])) || community.find((v) => v.k === 'H');
  const X = col(rows, f.k);
  const B = col(rows, b.k);
  let pic = 0;
  if (hasBoth(X, B)) {
    const title = `${bareLabel(f.label)} y ${bareLabel(b.label).toLowerCase()}`;
    const fig = book.chart(PLOT_W, () => scatterSvg(PLOT_W, sites, X, B, f, b, regression(X, B), fmt), { title, subtitle: SCATTER_SUB });
    pic = book.img(sh, top, PIC_COL, fig, 'Correlación con variable fisicoquímica');
    yield;
  }
  r = Math.max(r - 1 + 3, pic ? top + pic + 1 : 0);
  return r;
}

// The PCA of the variables chosen from row r: what entered, the tables
// and the biplot with the variance beside it.
function* pcaBlock(book, sh, { rows, lists, choice, fmt }, r) {
  const S = book.S;
  const pcaTop = r;
  sh.set(r++, 0, 'Análisis de componentes principales (PCA)', S.h2);
  const defs = lists.pca.list.filter((v) => choice.includes(v.k));
  const res = pcaCompute(rows, defs);
  yield;
  if (res.error) {
    sh.set(r, 0, res.error, S.sub);
    return;
  }
  r = pcaNotes(sh, S, res, fmt, r);
  pcaTables(sh, S, res, r);
  const cum = res.comps[Math.min(1, res.comps.length - 1)].cum;
  const bi = book.chart(PLOT_W, () => biplotSvg(PLOT_W, res, fmt), {
    title: 'PCA · biplot de sitios y variables',
    subtitle: `CP 1 y CP 2 explican ${fmt(cum, 1)} % de la varianza · ${res.n} sitios · ${res.p} variables`,
  });
  book.img(sh, pcaTop, PIC_COL, bi, 'PCA · biplot de sitios y variables');
  yield;
  const va = book.chart(420, () => varianceSvg(420, res, fmt), {
    title: 'Varianza explicada por eje',
    subtitle: 'Porcentaje de la varianza total de las variables estandarizadas',
  });
  book.img(sh, pcaTop, PIC_COL + sh.colsFor(bi.w, PIC_COL) + 1, va, 'Varianza explicada por eje');
}

// What entered the PCA and what did not, from row r; gives the next row.
function pcaNotes(sh, S, res, fmt, r) {
  sh.set(r++, 0,
    `Variables: ${res.vars.map((v) => `${v.label} (${v.sym})`).join(', ')}. Estandarizadas (media 0, desvío 1): PCA sobre la matriz de correlación. n = ${res.n} sitios.`,
    S.note);
  if (res.dropped.length) {
    sh.set(r++, 0, `Sitios que no entran (les falta alguna variable): ${res.dropped.map((x) => x.s.code || x.s.name).join(', ')}.`, S.note);
  }
  // Lists of labels and of pairs are translated item by item.
  if (res.constant.length) {
    const labels = joined(res.constant.map((v) => v.label), ', ', '.');
    sh.set(r++, 0, joined(['Variables que no cambian entre sitios y no entran:', labels], ' '), S.note);
  }
  if (res.high.length) {
    const pairs = joined(res.high.map((h) => joined([h.a.label, 'y', h.b.label, raw(`(r = ${fmt(h.r, 2)})`)], ' ')), '; ');
    sh.set(r++, 0, joined([joined(['Muy correlacionadas (|r| ≥ 0,9)', pairs], ': '), 'El primer eje queda dominado por ellas.'], '. '), S.note);
  }
  return r;
}

// The variance, loadings, scores and correlation tables from row r.
function pcaTables(sh, S, res, r) {
  r++;
  const cps = res.comps.map((_, j) => `CP ${j + 1}`);
  sh.set(r++, 0, 'Varianza explicada por eje', S.colB);
  sh.set(r, 0, 'Eje', S.head);
  sh.row(r++, 1, ['Autovalor', '% de la varianza', '% acumulado'], S.headR);
  res.comps.forEach((c, j) => {
    sh.set(r, 0, cps[j], S.txt);
    sh.set(r, 1, c.lam, S.d3);
    sh.row(r++, 2, [c.pct, c.cum], S.p1);
  });
  r++;
  sh.set(r++, 0, 'Cargas: correlación de cada variable con el eje', S.colB);
  sh.set(r, 0, 'Variable', S.head);
  sh.row(r++, 1, cps, S.headR);
  res.vars.forEach((v, i) => {
    sh.set(r, 0, `${v.label} (${v.sym})`, S.txt);
    res.comps.forEach((c, j) => sh.set(r, 1 + j, c.loadings[i], Math.abs(c.loadings[i]) >= 0.7 ? S.d3B : S.d3));
    r++;
  });
  r++;
  sh.set(r++, 0, 'Puntajes de los sitios', S.colB);
  sh.set(r, 0, 'Sitio', S.head);
  sh.row(r++, 1, cps, S.headR);
  res.used.forEach((row, i) => {
    sh.raw(r, 0, siteLabel(row.s), S.txt);
    res.comps.forEach((c, j) => sh.set(r, 1 + j, c.scores[i], S.d3));
    r++;
  });
  r++;
  sh.set(r++, 0, 'Matriz de correlación entre las variables', S.colB);
  sh.set(r, 0, '', S.head);
  res.vars.forEach((v, j) => sh.set(r, 1 + j, v.sym, S.headR));
  r++;
  res.vars.forEach((v, i) => {
    sh.set(r, 0, `${v.label} (${v.sym})`, S.txt);
    res.R[i].forEach((x, j) => sh.set(r, 1 + j, i === j ? 1 : x, i !== j && Math.abs(x) >= 0.9 ? S.d3B : S.d3));
    r++;
  });
  r++;
  sh.set(r, 0, 'Biplot: las flechas son las cargas (correlación con CP 1 y CP 2) escaladas para verse junto a los sitios. El signo de cada eje es arbitrario.', S.note);
}

export const pcaSheet = (book, opts) => finish(pcaSheetSteps(book, opts));

// The same as steps (see buildSheets): a pause may come after each chart
// and each block of rows.
export function* pcaSheetSteps(book, { rows, unit, siteField = null, idx = [], lists, div = 'H', pair = [], choice = [], fmt }) {
  const S = book.S;
  const sh = book.sheet('5 Correlación y PCA', 'Correlación entre sitios y análisis de componentes principales');
  sh.setWidths(0, [26, 15, 16, 9, 13, 10, 12, 12, 9, 3]);
  for (let c = PIC_COL; c < 40; c++) sh.widths[c] = PLAIN_W;
  const sites = rows.map((r) => r.s);
  const vars = baseVars(unit, siteField);
  const label = (k) => vars.find((v) => v.key === k).label;
  const y = DIVS.find((d) => d.k === div) || DIVS[0];
  const nLabel = label('N');
  const nShort = unit.nShort || 'Abundancia';

  // ---- regressions
  sh.set(FIRST, 0, 'Correlación de Pearson y regresión lineal', S.h2);
  sh.row(FIRST + 1, 0, ['Relación', 'Eje x', 'Eje y'], S.head);
  sh.row(FIRST + 1, 3, ['n', 'r de Pearson', 'p', 'Pendiente', 'Ordenada', 'R²'], S.headR);
  const Y = col(rows, y.k);
  const plots = [
    { title: 'Riqueza y diversidad', k: 'S', xa: { label: label('S'), sym: 'S', d: 0 } },
    { title: `${nShort} y diversidad`, k: 'N', xa: { label: nLabel, sym: 'N', d: 0 } },
  ];
  let r = FIRST + 2;
  let col0 = PIC_COL;
  let tallest = 0;
  for (const p of plots) {
    const X = col(rows, p.k);
    const reg = regression(X, Y);
    sh.set(r, 0, p.title, S.txt);
    sh.set(r, 1, p.xa.label, S.txt2);
    sh.set(r, 2, y.label, S.txt2);
    sh.set(r, 3, reg.n, S.int);
    if (reg.ok) {
      sh.set(r, 4, reg.r, S.d3B);
      sh.row(r, 5, [reg.p, reg.b1, reg.b0], S.d4);
      sh.set(r, 8, reg.r2, S.d3);
    } else sh.set(r, 4, reg.why, S.note);
    r++;
    if (hasBoth(X, Y)) {
      const fig = book.chart(PLOT_W, () => scatterSvg(PLOT_W, sites, X, Y, p.xa, y, reg, fmt), { title: p.title, subtitle: SCATTER_SUB });
      tallest = Math.max(tallest, book.img(sh, FIRST, col0, fig, p.title));
      col0 += sh.colsFor(fig.w, col0) + 1;
      yield;
    }
  }
  sh.set(r, 0, 'La banda sombreada de los gráficos es el intervalo de confianza del 95 % de la recta. p bilateral (t de Student con n − 2 grados de libertad).', S.note);
  r += 2;

  // ---- values per site
  sh.set(r++, 0, 'Valores por sitio', S.h2);
  const cols = [
    { k: 'S', head: label('S'), s: S.gen },
    { k: 'N', head: nLabel, s: S.gen },
    { k: 'H', head: label('H'), s: S.d3 },
    { k: 'Simp', head: label('Simp'), s: S.d3 },
    { k: 'J', head: label('J'), s: S.d3 },
    ...(siteField ? [{ k: 'C', head: siteField.label, s: S.gen }] : []),
    ...idx.map((v) => ({ k: v.k, head: v.label, s: v.d > 0 ? S.d2 : S.gen })),
  ];
  sh.row(r, 0, ['Sitio', 'Nombre'], S.head);
  cols.forEach((c, j) => sh.set(r, 2 + j, c.head, S.headR));
  r++;
  for (const row of rows) {
    sh.raw(r, 0, row.s.code ?? '', S.codeB);
    sh.raw(r, 1, row.s.name ?? '', S.txt);
    cols.forEach((c, j) => sh.set(r, 2 + j, num(row[c.k]) ? row[c.k] : '', c.s));
    r++;
    if (r % 64 === 0) yield;
  }
  r = Math.max(r - 1 + 3, tallest ? FIRST + tallest + 1 : 0);

  // ---- physico-chemical correlations
  if (lists.env.length > 0) r = yield* envBlock(book, sh, { rows, lists, pair, sites, fmt }, r);

  // ---- PCA
  yield* pcaBlock(book, sh, { rows, lists, choice, fmt }, r);
  return sh;
}
