// The alpha diversity in the workbook: the indices per site with the pooled
// row, the formulas and the physico-chemical values (sheet 2), and the four
// paired-line charts (sheet 3).
import { FIRST, PLAIN_W, finish } from '../workbook/book.js';
import { meanC } from '../frame/rows.js';
import { baseVars } from '../frame/sitevars.js';
import { pearson, isNum as num } from '../frame/numeric.js';
import { ALPHA_CODES, alphaCharts } from './alpha.js';
import { lineChartSvg } from '../charts/line.js';

const WHOLE = new Set(['S', 'N', 'C']);
const blank = (t) => t === undefined || t === null || String(t).trim() === '';

const FORMULAS = [
  ['Shannon', 'H′ = −Σ pᵢ · ln pᵢ   (pᵢ = nᵢ / N)'],
  ['Simpson', '1 − D'],
  ['Dominancia de Simpson', 'D = Σ pᵢ²'],
  ['Margalef', 'DMg = (S − 1) / ln N'],
  ['Equitatividad de Pielou', 'J′ = H′ / ln S'],
];

// The index columns of the configuration in the table's order: { key, head }.
export function alphaHeads(codes, unit, siteField) {
  const vars = baseVars(unit, siteField);
  const want = new Set(codes);
  const out = ALPHA_CODES.filter((k) => want.has(k)).map((k) => ({ key: k, head: vars.find((v) => v.key === k).label }));
  if (siteField) out.push({ key: 'C', head: siteField.label });
  return out;
}

// Sheet 2. opts: { rows (the site rows), pooled, codes (the configuration's
// alpha list), unit, siteField, env (the physico-chemical variables, each
// { k, label, text(site) }) }.
export const alphaSheet = (book, opts) => finish(alphaSheetSteps(book, opts));

// The same as steps (see buildSheets): a pause may come after every few
// rows.
export function* alphaSheetSteps(book, { rows, pooled, codes, unit, siteField = null, env = [] }) {
  const S = book.S;
  const sh = book.sheet('2 Índices alfa', 'Diversidad alfa por sitio', `Sitios en el análisis: ${rows.length}.`);
  const cols = alphaHeads(codes, unit, siteField);
  sh.row(FIRST, 0, ['Sitio', 'Nombre'], S.head);
  cols.forEach((c, j) => sh.set(FIRST, 2 + j, c.head, S.headR));
  let r = FIRST + 1;
  for (const row of rows) {
    sh.raw(r, 0, row.s.code ?? '', S.codeB);
    sh.raw(r, 1, row.s.name ?? '', S.txt);
    cols.forEach((c, j) => {
      const v = row[c.key];
      sh.set(r, 2 + j, num(v) ? v : '', WHOLE.has(c.key) ? S.gen : S.d3);
    });
    r++;
    if (r % 64 === 0) yield;
  }
  sh.set(r, 0, 'Total (γ)', S.poolL);
  sh.set(r, 1, 'Todos los sitios del análisis', S.poolL);
  cols.forEach((c, j) => {
    const v = c.key === 'C' ? meanC(rows) : pooled[c.key];
    sh.set(r, 2 + j, num(v) ? v : '', WHOLE.has(c.key) ? S.poolG : S.pool3);
  });
  sh.setFreeze(FIRST + 1, 1);

  r += 2;
  sh.set(r++, 0, 'Fórmulas', S.h2);
  for (const [name, f] of FORMULAS) {
    sh.set(r, 0, name, S.txt2);
    sh.set(r++, 2, f, S.txt);
  }
  if (unit.note) {
    r++;
    sh.set(r++, 0, unit.note, S.note);
  }
  const typed = env.filter((v) => typeof v.text === 'function');
  if (rows.some((row) => typed.some((v) => !blank(v.text(row.s))))) {
    r++;
    sh.set(r++, 0, 'Variables fisicoquímicas', S.h2);
    sh.set(r, 0, 'Sitio', S.head);
    sh.set(r, 1, '', S.head);
    typed.forEach((v, j) => sh.set(r, 2 + j, v.label, S.headR));
    r++;
    for (const row of rows) {
      sh.raw(r, 0, row.s.code ?? '', S.codeB);
      typed.forEach((v, j) => {
        const t = String(v.text(row.s) ?? '').trim();
        if (t === '') return;
        const x = row[v.k];
        if (num(x) && !/^[<>]/.test(t)) sh.set(r, 2 + j, x, S.gen);
        else sh.raw(r, 2 + j, t, S.txt2);
      });
      r++;
      if (r % 64 === 0) yield;
    }
    sh.set(r++, 0, 'Valores como «<0,01» (bajo el límite de detección) se muestran como texto y no entran en las correlaciones.', S.note);
  }
  if (siteField && siteField.note) {
    r++;
    sh.set(r++, 0, siteField.note, S.note);
  }
  r++;
  sh.set(r, 0, 'Una celda vacía indica que el índice no se puede calcular (por ejemplo, Pielou con un solo taxón o Margalef con N = 1).', S.note);
  sh.setWidths(0, [12, 22, 11, 13, 13, 15, 14, 15, 16, 12]);
  return sh;
}

export const CHART_W = 640;

// Sheet 3. opts: { rows, unit, invertD (the dominance axis inverted on
// screen), fmt (numbers in the texts) }.
export const alphaChartsSheet = (book, opts) => finish(alphaChartsSheetSteps(book, opts));

// The same as steps (see buildSheets): a pause may come after each chart.
export function* alphaChartsSheetSteps(book, { rows, unit, invertD = false, fmt }) {
  const sh = book.sheet(
    '3 Gráficos alfa',
    'Diversidad alfa · gráficos por sitio',
    'Cada eje y se ajusta al rango de su propia variable. La r de Pearson resume cuánto se mueven juntas las dos variables entre sitios.',
  );
  for (let c = 0; c < 40; c++) sh.widths[c] = PLAIN_W;
  const sites = rows.map((r) => r.s);
  const figs = [];
  for (const ch of alphaCharts(unit)) {
    const a = rows.map((r) => r[ch.A.key]);
    const b = rows.map((r) => r[ch.B.key]);
    const r = pearson(a, b);
    const inv = ch.id === 'hd' && invertD;
    const subtitle =
      `${ch.A.label} · ${ch.B.label}` + (inv ? ' (eje invertido)' : '') + ' · r de Pearson ' + (r === null ? '—' : `= ${fmt(r, 2)}`);
    const draw = () => lineChartSvg({ W: CHART_W, sites, A: ch.A, B: ch.B, a, b, invertB: inv, fmt });
    figs.push({ fig: book.chart(CHART_W, draw, { title: ch.title, subtitle }), title: ch.title });
    yield;
  }
  let row = FIRST;
  for (let k = 0; k < figs.length; k += 2) {
    const pair = figs.slice(k, k + 2);
    let col = 0;
    let tall = 0;
    for (const { fig, title } of pair) {
      tall = Math.max(tall, book.img(sh, row, col, fig, title));
      col += sh.colsFor(fig.w, col) + 1;
    }
    row += tall + 1;
  }
  return sh;
}
