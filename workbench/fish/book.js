// The fish workbench's sheets of the results workbook, after the shared
// ones: "6 Peces · CPUE y tallas" (the effort and the CPUE per site and per
// species, the length–weight fits, the condition, the length classes, the
// anomalies, with the scatter, K bars and histograms from column N) and
// "7 IBI" (the results with their scores and classes, the warnings, the
// metrics and limits used, the classes, the traits, with the bar chart
// from column R). Pure: the book (workbook/book.js) draws the pictures, the
// model comes from the page (bookInput) or from a test.
import { PLAIN_W } from '../workbook/book.js';
import { joined } from '../workbook/sheet.js';
import { siteLabel } from '../frame/text.js';
import { isNum as num } from '../frame/numeric.js';
import { bioBarsSvg } from '../charts/bars.js';
import { ictioStore } from './store.js';
import { fishTbl, nShortOf } from './tbl.js';
import { fishRows } from './page-data.js';
import { effortApplies, anyEffort, effortRows, effortUnit, speciesCpue } from './effort.js';
import { speciesList, rowsBySpecies, maturityOf } from './ind.js';
import { lwFits, fitted, condTable, lengthPanels, anomalyTable, classLabel, LW_CITES, FIT_COLUMNS } from './lw.js';
import { lwScatterSvg, kBarsSvg, histSvg, lwEquation } from './charts.js';
import {
  ibiCompute, siteGaps, IBI_METRICS, RASGOS, RASGO_BY, traitOf, SCORE_COL, chipInk, cutText, PROPOSAL_NOTE, CITES, isActive,
} from './ibi.js';
import { speciesKey, cleanText, ownGet, isShown } from './common.js';

export const FISH_SHEET = '6 Peces · CPUE y tallas';
export const IBI_SHEET = '7 IBI';
const FISH_TITLE = 'Peces · esfuerzo, CPUE, tallas y condición';
const IBI_TITLE = 'Índice de Integridad Biótica (IBI) de peces';

// Sheet 6: pictures from column N; sheet 7: from column R.
const FISH_PIC_COL = 13;
const IBI_PIC_COL = 17;
const LAST_COL = 40;
const SCATTER_W = 560;
const KBARS_W = 520;
const HIST_W = 300;
const HIST_PER_ROW = 3;
const IBI_BARS_W = 640;

const blank = (v) => (num(v) ? v : '');
// The fit table's number columns in the workbook's order (the reading after them).
const FIT_NUMS = FIT_COLUMNS.filter((c) => c.key !== 'reading');
// "#2e964a" as an ARGB text.
const argbOf = (hex) => 'FF' + hex.replace('#', '').toUpperCase();

// What the sheets are built from, read from the page:
// { tbl, irows, nShort, fmt, dec, width }.
export function bookInput(ctx, width = 'auto') {
  const tbl = fishTbl(ctx);
  return { tbl, irows: fishRows(ctx, tbl.species), nShort: nShortOf(ctx), fmt: ctx.fmt, dec: ctx.F.decimal, width };
}

// Both sheets, or none when the configuration has no fish workbench.
// m: { tbl (effort.js), irows (interpreted fish rows), nShort (the
// measure's short name of N), fmt(v, d), dec (the decimal mark), width
// (the class width on screen: a number or 'auto') }.
export function ictioExportSheets(book, m) {
  if (m.tbl.ictio !== true) return [];
  return [fishSheet(book, m), ibiSheet(book, m)];
}

// ---- sheet 6

export function fishSheet(book, { tbl, irows, nShort = 'Abundancia', fmt, width = 'auto' }) {
  const S = book.S;
  const st = book.styles;
  const sh = book.sheet(FISH_SHEET, FISH_TITLE);
  sh.widths[0] = 28;
  for (let c = 1; c <= 11; c++) sh.widths[c] = 12;
  sh.widths[12] = 3;
  for (let c = FISH_PIC_COL; c < LAST_COL; c++) sh.widths[c] = PLAIN_W;
  const a6 = st.xf({ num: '0.000000' });
  const { lu, lt } = ictioStore(tbl.state).ind;
  let r = 3;

  r = effortBlock(sh, S, tbl, nShort, r);

  // ---- length–weight fits
  const list = speciesList(irows);
  const by = rowsBySpecies(irows);
  const fits = lwFits(by);
  sh.set(r++, 0, 'Relación longitud–peso por especie', S.h2);
  sh.set(r++, 0,
    `log₁₀ W = log₁₀ a + b · log₁₀ L, con L en cm y W en g, todos los sitios juntos; mínimo 5 peces. Longitud cargada: ${lt} en ${lu}. Intervalo de confianza del 95 % de b y prueba t de b = 3 (n − 2 g.l.).`,
    S.note);
  if (list.length === 0) sh.set(r++, 0, 'Sin individuos cargados.', S.note);
  else {
    const fitStyle = { 0: S.int, 1: S.p1, 3: S.d3, 4: S.d4, 6: a6 };
    sh.set(r, 0, 'Especie', S.head);
    sh.row(r, 1, FIT_NUMS.map((c) => c.bookHead || c.head), S.headR);
    sh.set(r++, 1 + FIT_NUMS.length, 'Lectura', S.head);
    for (const s of list) {
      const f = fits.get(s.key);
      sh.raw(r, 0, s.name, S.sp);
      sh.set(r, 1, f.n, S.int);
      if (!fitted(f)) sh.set(r, 2, `No se ajusta: ${f.reason}`, S.note);
      else {
        FIT_NUMS.forEach((c, j) => {
          if (c.key !== 'n') sh.set(r, 1 + j, blank(f[c.key]), c.bold ? S.d3B : fitStyle[c.bookD]);
        });
        sh.set(r, 1 + FIT_NUMS.length, f.reading, S.txt);
      }
      r++;
    }
  }

  // ---- condition
  const sites = tbl.active.filter(isShown);
  const cond = condTable(list, by, fits, tbl.active);
  r = condBlock(sh, S, sites, cond, r);

  // ---- length structure
  const lengths = lengthBlock(sh, S, { list, by, tbl, lt, lu, width, fmt }, r);
  r = lengths.r;

  r = anomBlock(sh, S, irows, tbl.active, r);

  // ---- citations
  r++;
  for (const c of LW_CITES) sh.raw(r++, 0, c, S.note);

  // ---- pictures from the fourth row, column N
  const pr = fitPictures(book, sh, { list, fits, by, cond, fmt }, 3);
  histPictures(book, sh, lengths.structures, { lu, fmt }, pr);
  return sh;
}

// ---- sheet 6's blocks

// The effort and the CPUE per site, and per species where there is effort;
// gives the next free row.
function effortBlock(sh, S, tbl, nShort, r) {
  if (!effortApplies(tbl)) return r;
  const some = anyEffort(tbl);
  const short = String(nShort).toLowerCase();
  sh.set(r++, 0, 'Esfuerzo de muestreo y CPUE por sitio', S.h2);
  if (some) {
    const unit = effortUnit(tbl.state);
    sh.set(r++, 0, `Unidad de esfuerzo: ${unit || 'no declarada'}. CPUE = ${short} del sitio ÷ esfuerzo. La CPUE por especie está más abajo.`, S.note);
  } else sh.set(r++, 0, 'Sin esfuerzo cargado: no se calculó la CPUE.', S.note);
  sh.set(r, 0, 'Sitio', S.head);
  sh.row(r++, 1, ['Esfuerzo', nShort, 'CPUE'], S.headR);
  for (const e of effortRows(tbl).rows) {
    sh.raw(r, 0, siteLabel(e.site), S.codeB);
    if (e.effort !== null) sh.set(r, 1, e.effort, S.gen);
    else if (e.text.trim() !== '') sh.raw(r, 1, e.text, S.note);
    sh.set(r, 2, e.N, S.gen);
    if (e.cpue !== null) sh.set(r, 3, e.cpue, S.d3);
    r++;
  }
  if (some) {
    r++;
    const sc = speciesCpue(tbl);
    sh.set(r++, 0, 'CPUE por especie y sitio', S.h2);
    sh.set(r, 0, 'Especie', S.head);
    sc.sites.forEach((s, j) => sh.raw(r, 1 + j, s.code || s.name, S.headR));
    r++;
    for (const row of sc.rows) {
      sh.raw(r, 0, row.name, S.sp);
      row.cpue.forEach((v, j) => sh.set(r, 1 + j, v, S.d3));
      r++;
    }
  }
  return r + 1;
}

// The condition of each species per site and over all: K and, with a
// fitted curve, Kn; gives the next free row.
function condBlock(sh, S, sites, cond, r) {
  r++;
  sh.set(r++, 0, 'Condición por especie y sitio', S.h2);
  sh.set(r++, 0, 'K de Fulton = 100·W/L³ (W en g, L en cm). Kn de Le Cren = W / (a·L^b) con la curva de la propia especie. Media, desvío y n por sitio.', S.note);
  if (cond.length === 0) sh.set(r++, 0, 'Sin peces con longitud y peso.', S.note);
  else {
    sh.row(r, 0, ['Especie', 'Índice', ''], S.head);
    sites.forEach((s, j) => {
      sh.raw(r, 3 + 3 * j, s.code || s.name, S.headR);
      sh.row(r, 4 + 3 * j, ['± desvío', 'n'], S.headR);
    });
    const tc = 3 + 3 * sites.length;
    sh.row(r++, tc, ['Todos', '± desvío', 'n'], S.headR);
    const cells = (x, c, meanStyle) => {
      if (x.n > 0) sh.set(r, c, x.mean, meanStyle);
      if (num(x.sd)) sh.set(r, c + 1, x.sd, S.d3);
      if (x.n > 0) sh.set(r, c + 2, x.n, S.int);
    };
    for (const e of cond) {
      for (const [label, which] of [['K de Fulton', 'K'], ['Kn de Le Cren', 'Kn']]) {
        if (!e.cond.all[which]) continue;
        sh.raw(r, 0, e.name, S.sp);
        sh.set(r, 1, label, S.txt);
        e.cond.sites.forEach((x, j) => cells(x[which], 3 + 3 * j, S.d3));
        cells(e.cond.all[which], tc, S.d3B);
        r++;
      }
    }
  }
  return r;
}

// The length classes of each species with lengths, per site and over
// all; gives the next free row and what the histograms are drawn from.
function lengthBlock(sh, S, { list, by, tbl, lt, lu, width, fmt }, r) {
  const withLengths = list.filter((s) => (by.get(s.key) || []).some((x) => x.L !== null));
  const structures = [];
  if (withLengths.length > 0) {
    r++;
    sh.set(r++, 0, `Estructura de tallas (${lt}, ${lu}) · frecuencias por clase y sitio`, S.h2);
    for (const s of withLengths) {
      const maturity = maturityOf(tbl.state, s.key);
      const res = lengthPanels(by.get(s.key), tbl.active, { width, maturity });
      structures.push({ s, res, maturity });
      r++;
      sh.raw(r, 0, s.name, S.sp);
      sh.set(r++, 1, `clase de ${fmt(res.bins.w, 0)} ${lu}` + (maturity !== null ? ` · talla de madurez ${fmt(maturity, 0)}` : ''), S.txt2);
      sh.set(r, 0, 'Clase de talla', S.head);
      res.panels.forEach((p, j) => {
        if (p.site) sh.raw(r, 1 + j, p.site.code || p.site.name, S.headR);
        else sh.set(r, 1 + j, 'Todos', S.headR);
      });
      r++;
      for (let i = 0; i < res.bins.k; i++) {
        sh.raw(r, 0, classLabel(res.bins, i, fmt), S.txt);
        res.panels.forEach((p, j) => sh.set(r, 1 + j, p.counts[i], S.int));
        r++;
      }
      sh.set(r, 0, 'n', S.colB);
      res.panels.forEach((p, j) => sh.set(r, 1 + j, p.n, S.int));
      r++;
      sh.set(r, 0, 'Media', S.colB);
      res.panels.forEach((p, j) => sh.set(r, 1 + j, p.mean, S.p1));
      r++;
      if (maturity !== null) {
        sh.set(r, 0, '% bajo la talla de madurez', S.colB);
        res.panels.forEach((p, j) => sh.set(r, 1 + j, p.below, S.p1));
        r++;
      }
    }
  }
  return { r, structures };
}

// The external anomalies per site, when any fish says; gives the next
// free row.
function anomBlock(sh, S, irows, active, r) {
  const anom = anomalyTable(irows, active);
  if (anom) {
    r++;
    sh.set(r++, 0, 'Anomalías externas (DELT) por sitio', S.h2);
    sh.set(r, 0, 'Sitio', S.head);
    sh.row(r++, 1, ['Peces', 'Con anomalías', '%'], S.headR);
    for (const e of anom) {
      if (!e.site) continue;
      sh.raw(r, 0, siteLabel(e.site), S.codeB);
      sh.set(r, 1, e.n, S.int);
      if (e.n > 0) {
        sh.set(r, 2, e.anom, S.int);
        sh.set(r, 3, e.pct, S.p1);
      }
      r++;
    }
  }
  return r;
}

// The scatter and the K bars of each fitted species, a row of pictures
// each from row `pr`; gives the row under them.
function fitPictures(book, sh, { list, fits, by, cond, fmt }, pr) {
  for (const s of list) {
    const fit = fits.get(s.key);
    if (!fitted(fit)) continue;
    const rows = by.get(s.key) || [];
    const fish = rows.filter((x) => x.Lcm !== null && x.W !== null);
    const sc = book.chart(SCATTER_W, () => lwScatterSvg(SCATTER_W, fish, fit, fmt), {
      title: `Longitud–peso · ${s.name}`,
      subtitle: `${lwEquation(fit, fmt)} · ${fit.reading}`,
    });
    let tall = book.img(sh, pr, FISH_PIC_COL, sc, 'Relación longitud–peso');
    const c = cond.find((x) => x.key === s.key);
    if (c && c.cond.sites.some((x) => x.K.n > 0)) {
      const kb = book.chart(KBARS_W, () => kBarsSvg(KBARS_W, c.cond, fmt), {
        title: `Factor de condición de Fulton por sitio · ${s.name}`,
        subtitle: 'Media ± desvío (n) · línea punteada: media de todos los sitios',
      });
      tall = Math.max(tall, book.img(sh, pr, FISH_PIC_COL + sh.colsFor(sc.w, FISH_PIC_COL) + 1, kb, 'Condición por sitio'));
    }
    pr += tall + 1;
  }
  return pr;
}

// The histograms of each species, HIST_PER_ROW to a row, from row `pr`.
function histPictures(book, sh, structures, { lu, fmt }, pr) {
  const lastPanel = (p) => (p.site ? siteLabel(p.site) : 'Todos los sitios');
  for (const { s, res, maturity } of structures) {
    let col = FISH_PIC_COL;
    let tall = 0;
    res.panels.forEach((p, i) => {
      if (i > 0 && i % HIST_PER_ROW === 0) {
        pr += tall + 1;
        col = FISH_PIC_COL;
        tall = 0;
      }
      const fig = book.chart(HIST_W, () => histSvg(HIST_W, res.bins, p.counts, res.top, lu, maturity, fmt), {
        title: `${s.name} · ${lastPanel(p)}`,
        subtitle: `n = ${p.n} · clase de ${fmt(res.bins.w, 0)} ${lu}`,
      });
      tall = Math.max(tall, book.img(sh, pr, col, fig, 'Histograma de tallas'));
      col += sh.colsFor(fig.w, col) + 1;
    });
    pr += tall + 2;
  }
}

// ---- sheet 7

const IBI_NOTE =
  'IBI multimétrico (Karr, 1981): cada métrica puntúa 5, 3 o 1 según los límites que el profesional fijó para la cuenca, y el IBI es la suma de los puntajes. No hay una versión calibrada para el NOA: los límites usados se declaran más abajo.';
const CLASSES_NOTE =
  'Escala propia de Aquor, proporcional a las cinco clases del primer IBI de peces publicado (de 12 a 60 puntos con 12 métricas). Un valor justo en un corte va a la clase superior.';
const DIR_TEXT = { up: 'sube con la integridad', down: 'baja con la integridad' };

// What a metric needs, as the sheet says it: the trait's caption,
// "individuos (anomalías)" or nothing.
const needOf = (m) => (m.need === 'ind' ? 'individuos (anomalías)' : m.need ? RASGO_BY[m.need].caption : '');

export function ibiSheet(book, { tbl, irows, fmt, dec = ',' }) {
  const S = book.S;
  const st = book.styles;
  const ic = ictioStore(tbl.state);
  const comp = ibiCompute(tbl, irows, dec);
  const K = comp.active.length;
  const sh = book.sheet(IBI_SHEET, IBI_TITLE, IBI_NOTE);
  sh.widths[0] = 30;
  sh.widths[1] = 22;
  for (let c = 2; c <= 15; c++) sh.widths[c] = 12;
  sh.widths[16] = 3;
  for (let c = IBI_PIC_COL; c < LAST_COL; c++) sh.widths[c] = PLAIN_W;
  sh.set(4, 0,
    K > 0
      ? `Métricas que entran: ${comp.active.map((m) => m.short).join(', ')} (máximo ${5 * K} puntos). % = IBI sobre el máximo posible con las métricas calculables en cada sitio.`
      : 'No había límites cargados: las métricas se informan sin puntaje y no hay IBI.',
    S.note);
  const chip = (col) => st.xf({ font: { b: true, sz: 10, color: chipInk(col) === '#fff' ? 'FFFFFFFF' : 'FF18200F' }, fill: argbOf(col), align: 'center' });
  const valueStyle = (m) => (m.pct ? S.p1 : m.id === 'N' ? S.d2 : S.int);

  // ---- results
  let r = ibiResults(sh, S, comp, { chip, valueStyle }, 6);

  // ---- warnings
  r++;
  sh.set(r++, 0, 'Avisos por sitio', S.h2);
  let warned = 0;
  for (const row of comp.rows) {
    const parts = siteWarnings(comp, row, fmt);
    if (parts.length === 0) continue;
    sh.raw(r, 0, row.site.code || row.site.name, S.codeB);
    sh.set(r++, 1, joined(parts, ' · '), S.txt);
    warned++;
  }
  if (warned === 0) sh.set(r++, 0, 'Todas las métricas se calcularon con todas las especies presentes.', S.note);

  // ---- metrics and limits
  r = ibiSettings(sh, S, ic.ibi.metrics, r);

  // ---- classes
  r++;
  sh.set(r++, 0, 'Clases (porcentaje del máximo posible)', S.h2);
  sh.row(r++, 0, ['Clase', 'Rango', 'Significado'], S.head);
  for (const k of comp.classes) {
    sh.set(r, 0, k.name, chip(k.col));
    sh.raw(r, 1, k.range, S.txt);
    sh.set(r++, 2, k.meaning, S.txt);
  }
  sh.set(r++, 0, CLASSES_NOTE, S.note);

  // ---- traits
  r = ibiTraits(sh, S, tbl.species, ic.rasgos, r);

  // ---- citations
  r++;
  for (const cite of CITES) sh.raw(r++, 0, cite, S.note);

  // ---- the bar chart at the seventh row, column R
  if (K > 0 && comp.rows.some((x) => x.pct !== null)) {
    const lines = ic.ibi.cortes.map((v) => ({ value: v, label: `${cutText(v, dec)} %` }));
    const fig = book.chart(
      IBI_BARS_W,
      () => bioBarsSvg(IBI_BARS_W, comp.rows.map((x) => x.site), comp.rows.map((x) => x.pct), comp.classes, 'IBI (% del máximo)', lines, 0, 100, fmt),
      { title: 'IBI por sitio', subtitle: `Porcentaje del máximo posible · ${K} métricas · color según la clase` },
    );
    book.img(sh, 6, IBI_PIC_COL, fig, 'IBI por sitio');
  }
  return sh;
}

// ---- sheet 7's blocks

// The results of every site: each metric's value and score, the sum, the
// maximum, the metrics counted, the percentage and the class; gives the
// next free row.
function ibiResults(sh, S, comp, { chip, valueStyle }, r) {
  sh.set(r++, 0, 'Resultados por sitio', S.h2);
  sh.row(r, 0, ['Sitio', 'Nombre'], S.head);
  let c = 2;
  for (const m of comp.shown) {
    sh.set(r, c++, m.short, S.headR);
    sh.set(r, c++, 'pts', S.headR);
  }
  sh.row(r, c, ['IBI', 'Máximo', 'Métricas', '% del máximo'], S.headR);
  sh.set(r, c + 4, 'Clase', S.head);
  r++;
  sh.setFreeze(r, 1);
  for (const row of comp.rows) {
    sh.raw(r, 0, row.site.code ?? '', S.codeB);
    sh.raw(r, 1, row.site.name ?? '', S.txt);
    c = 2;
    for (const m of comp.shown) {
      const res = row.results[m.id];
      if (res.value !== null) sh.set(r, c, res.value, valueStyle(m));
      if (res.score !== null) sh.set(r, c + 1, res.score, chip(SCORE_COL[res.score]));
      c += 2;
    }
    if (row.sum !== null) sh.set(r, c, row.sum, S.int);
    if (row.max > 0) sh.set(r, c + 1, row.max, S.int);
    sh.set(r, c + 2, row.k, S.int);
    if (row.pct !== null) sh.set(r, c + 3, row.pct, S.p1);
    if (row.cls) sh.set(r, c + 4, row.cls.name, chip(row.cls.col));
    r++;
  }
  return r;
}

// What the sheet warns of at a site (ibiCompute's row): the species left
// out of a metric for want of a trait, an IBI over fewer metrics than
// enter, and metrics computed over part of the fish.
function siteWarnings(comp, row, fmt) {
  const K = comp.active.length;
  const { names, unscored, list } = siteGaps(comp, row);
  const parts = [];
  if (names.length > 0) parts.push(`especies sin rasgo, fuera de alguna métrica: ${names.join(', ')}`);
  if (row.k > 0 && unscored.length > 0) parts.push(`IBI con ${row.k} de ${K} métricas; sin calcular: ${list}`);
  for (const m of comp.shown) {
    const cov = row.results[m.id].coverage;
    if (cov > 0 && cov < 1) parts.push(`${m.short} calculada sobre el ${fmt(100 * cov, 0)} % de los individuos`);
  }
  return parts;
}

// The metrics with their direction, whether they entered, their limits
// and what each needs; gives the next free row.
function ibiSettings(sh, S, metrics, r) {
  r++;
  sh.set(r++, 0, 'Métricas y límites usados', S.h2);
  sh.row(r, 0, ['Métrica', 'Dirección', 'Entra'], S.head);
  sh.row(r, 3, ['Límite 5', 'Límite 3'], S.headR);
  sh.set(r++, 5, 'Necesita', S.head);
  for (const m of IBI_METRICS) {
    const set = ownGet(metrics, m.id);
    sh.set(r, 0, m.name, S.txt);
    sh.set(r, 1, DIR_TEXT[m.dir], S.txt2);
    sh.set(r, 2, isActive(set) ? 'sí' : 'no', S.txt);
    if (set && num(set.t5)) sh.set(r, 3, set.t5, S.gen);
    if (set && num(set.t3)) sh.set(r, 4, set.t3, S.gen);
    const need = needOf(m);
    if (need) sh.set(r, 5, need, S.txt2);
    r++;
  }
  sh.set(r++, 0, PROPOSAL_NOTE, S.note);
  return r;
}

// The traits of each named species; gives the next free row.
function ibiTraits(sh, S, species, rasgos, r) {
  r++;
  sh.set(r++, 0, 'Rasgos por especie', S.h2);
  sh.row(r++, 0, ['Especie', ...RASGOS.map((t) => t.caption)], S.head);
  for (const sp of species) {
    const name = cleanText(sp.name);
    if (name === '') continue;
    const key = speciesKey(name);
    sh.raw(r, 0, name, S.sp);
    RASGOS.forEach((t, j) => {
      const id = traitOf(rasgos, key, t.key);
      if (id !== null) sh.set(r, 1 + j, t.values.find((v) => v.id === id).caption, S.txt);
    });
    r++;
  }
  return r;
}
