// The ordination in the workbook: the sheet "Ordenación de la comunidad",
// with the eigenvalues and site scores of the principal coordinates on
// each of the three similarities, of the correspondence analysis and of
// the Hellinger PCA, the NMDS (stress, scores, its settings and seed), the
// variables fitted onto each, and the charts of the ordination on the tab.
import { FIRST, PLAIN_W } from '../../workbook/book.js';
import { INDICES } from '../beta.js';
import { siteLabel } from '../../frame/text.js';
import * as O from './model.js';
import { ordinationJob } from './ord-job.js';
import { ordinationSvg, shepardSvg } from './ord-chart.js';

export const SHEET_NAME = 'Ordenación';
const SCORE_COL = 7;
const PIC_COL = 12;
const PLOT_W = 640;
const AXES = 3;

// One ordination's block from row r: its title, eigenvalues, site scores
// (first AXES axes) and fitted variables side by side; gives the next row.
function block(sh, S, { title, note, res, rows, fits }, r) {
  sh.set(r++, 0, title, S.h2);
  for (const t of note) sh.set(r++, 0, t, S.note);
  const top = r;
  const name = (j) => O.axisName(res.method, j);
  // Eigenvalues.
  let re = top;
  const eig = O.eigenRows(res);
  if (eig.length) {
    sh.set(re, 0, 'Eje', S.head);
    sh.row(re++, 1, ['Autovalor', '% explicado', '% acumulado'], S.headR);
    for (const e of eig) {
      sh.raw(re, 0, name(e.j), S.txt);
      sh.set(re, 1, e.value, S.d4);
      sh.set(re, 2, e.share, S.p1);
      sh.set(re++, 3, e.cum === null ? '' : e.cum, S.p1);
    }
  } else {
    sh.set(re, 0, 'Estrés 1', S.colB);
    sh.set(re++, 1, res.stress, S.d4);
  }
  // Site scores beside them, from column SCORE_COL.
  const k = Math.min(AXES, res.axes.length);
  let rs = top;
  sh.set(rs, SCORE_COL, 'Sitio', S.head);
  for (let j = 0; j < k; j++) sh.raw(rs, SCORE_COL + 1 + j, name(j + 1), S.headR);
  rs++;
  rows.forEach((row, i) => {
    sh.raw(rs, SCORE_COL, siteLabel(row.s), S.txt);
    for (let j = 0; j < k; j++) sh.set(rs, SCORE_COL + 1 + j, res.axes[j].sites[i], S.d4);
    rs++;
  });
  // Fitted variables under the eigenvalues.
  re++;
  const fitted = fits.filter((f) => f.fit);
  if (fitted.length) {
    sh.set(re++, 0, 'Variables ajustadas (ejes 1 y 2)', S.colB);
    sh.set(re, 0, 'Variable', S.head);
    sh.raw(re, 1, name(1), S.headR);
    sh.raw(re, 2, name(2), S.headR);
    sh.row(re++, 3, ['r²', 'p', 'n'], S.headR);
    for (const f of fitted) {
      const sig = f.fit.p !== null && f.fit.p < 0.05;
      sh.set(re, 0, f.v.label, S.txt);
      sh.set(re, 1, f.fit.heads[0], S.d3);
      sh.set(re, 2, f.fit.heads[1], S.d3);
      sh.set(re, 3, f.fit.r2, sig ? S.d3B : S.d3);
      sh.set(re, 4, f.fit.p === null ? '' : f.fit.p, S.d3);
      sh.set(re++, 5, f.fit.n, S.int);
    }
  }
  return Math.max(re, rs) + 2;
}

// The NMDS for the workbook: the tab's answer when it is for this table
// and these settings, else worked here by the same module as the job.
function nmdsFor(data, choice, settings, fit, tabDone, prepared = null, most = NMDS_BOOK_SITES) {
  if (prepared) return prepared.nmds;
  const same = tabNmds(data.table, choice, settings, tabDone);
  if (same) return same;
  if (data.rows.length > most) return null;
  const { M, inputs } = O.nmdsJobInputs(data.vectors, { index: choice.index, k: choice.k, transform: choice.transform, settings });
  const res = O.nmdsCombine(inputs.map((input) => ordinationJob(input)), M, data.vectors, { index: choice.index, transform: choice.transform, k: choice.k, seed: settings.seed });
  return { res, fits: fitsFor(res, fit, settings) };
}

// The fitted variables of an ordination worked here, with permutations.
function fitsFor(res, fit, settings) {
  if (!fit.length || !res.axes.length) return [];
  const out = ordinationJob(O.fitJobInput(res, fit, settings));
  return O.fitsFromJob(out.fits, fit);
}

// The NMDS's settings from row r; gives the next row.
function nmdsSettings(sh, S, nres, r) {
  sh.set(r++, 0, 'Ajustes del NMDS', S.colB);
  const tr = O.TRANSFORMS.find((t) => t.key === nres.transform) || O.TRANSFORMS[0];
  const settingRows = [
    ['Similitud', INDICES.find((x) => x.key === nres.index).name, true],
    ['Dimensiones', nres.k],
    ['Inicios', nres.starts],
    ['Semilla', nres.seed],
    ['Mejor inicio', nres.start + 1],
    ['Veces que se repitió', nres.same],
    ['Transformación', tr.name],
    ['Estrés 1', nres.stress],
  ];
  for (const [label, v, noTr] of settingRows) {
    sh.set(r, 0, label, S.txt);
    if (typeof v === 'number') sh.set(r, 1, v, Number.isInteger(v) ? S.int : S.d4);
    else if (noTr) sh.raw(r, 1, v, S.txt);
    else sh.set(r, 1, v, S.txt);
    r++;
  }
  return r;
}

// Above this many sites the workbook holds the NMDS only when the tab has
// worked it (its starts take minutes there): the sheet says so.
export const NMDS_BOOK_SITES = 300;
export const NMDS_LATER = 'Con más de 300 sitios, el NMDS entra en el libro cuando se calcula en la pestaña «Ordenación»: elige NMDS, espera a que termine y vuelve a exportar.';

// The tab's NMDS when it is the one of this table, choice and settings.
function tabNmds(table, choice, settings, tabDone) {
  const M0 = tabDone?.res?.method === 'nmds' ? tabDone : null;
  if (M0 && M0.table === table && !M0.pending && M0.res.index === choice.index && M0.res.k === choice.k && M0.res.transform === choice.transform && M0.res.seed === settings.seed && M0.res.starts === settings.starts) {
    return { res: M0.res, fits: M0.fits };
  }
  return null;
}

// The ordinations of the sheet, each with the options it is worked with.
const sheetMethods = (choice) => [
  ...INDICES.map((x) => ({ key: 'pcoa:' + x.key, method: 'pcoa', opts: { index: x.key } })),
  { key: 'ca', method: 'ca', opts: { scaling: choice.scaling } },
  { key: 'pca', method: 'pca', opts: {} },
];

// What the sheet's work depends on: the table, the tab's choices of the
// NMDS and the CA, the stored settings.
const workKey = (table, choice, settings) => ({ table, text: JSON.stringify([choice.index, choice.k, choice.transform, choice.scaling, settings]) });

// The sheet's work done as jobs off the page (run(name, input) → the job's
// answer), so that a large table does not hold the page while the workbook
// is built: every ordination with its fitted variables, and the NMDS (the
// tab's when it is the same one). Gives what ordinationSheet takes as
// `prepared`, or null for too few sites.
export async function prepareSheet({ table, vars, settings, choice, tabDone = null }, run, parts = 4) {
  const data = { ...O.ordSites(table), table };
  if (data.rows.length < 3) return null;
  const fit = O.fittable(vars, data.rows);
  const fitsOf = async (res) => {
    if (!fit.length || !res.axes.length) return [];
    return O.fitsFromJob((await run('ordination', O.fitJobInput(res, fit, settings))).fits, fit);
  };
  const one = async (m) => {
    const res = (await run('ordination', { ordinate: { method: m.method, vectors: data.vectors, opts: m.opts }, nmds: null, fit: null })).ord;
    return [m.key, { res, fits: await fitsOf(res) }];
  };
  const nmds = async () => {
    const same = tabNmds(table, choice, settings, tabDone);
    if (same) return same;
    if (data.rows.length > NMDS_BOOK_SITES) return null;
    const { M, inputs } = O.nmdsJobInputs(data.vectors, { index: choice.index, k: choice.k, transform: choice.transform, settings, parts });
    const outs = await Promise.all(inputs.map((input) => run('ordination', input)));
    const res = O.nmdsCombine(outs, M, data.vectors, { index: choice.index, transform: choice.transform, k: choice.k, seed: settings.seed });
    return { res, fits: await fitsOf(res) };
  };
  const [done, nm] = await Promise.all([Promise.all(sheetMethods(choice).map(one)), nmds()]);
  return { ...workKey(table, choice, settings), results: new Map(done), nmds: nm };
}

// The charts of the ordination on the tab beside the first block, and the
// Shepard diagram of the NMDS.
function sheetPictures(book, sh, S, { shown, nres, nmTop, data, choice, n, fmt }) {
  // The charts of the ordination on the tab, beside the first block.
  const res = shown.res;
  if (!res.axes.length) {
    sh.set(FIRST, PIC_COL, O.NO_AXES, S.sub);
    return;
  }
  const cd = O.chartData(res, { ...data, fits: shown.fits, all: choice.all, labelled: choice.labelled, fmt });
  const title = `${O.methodOf(res.method).title}`;
  const fig = book.chart(PLOT_W, () => ordinationSvg(PLOT_W, cd, fmt), { title, subtitle: `${n} sitios · ${cd.arrows.length} variables ajustadas` });
  const rowsPic = book.img(sh, FIRST, PIC_COL, fig, 'Ordenación de los sitios');
  if (res.method === 'nmds') {
    const name = INDICES.find((x) => x.key === res.index).name;
    const sf = book.chart(520, () => shepardSvg(520, res.shepard, fmt, { stress: res.stress, name }), { title: 'Diagrama de Shepard', subtitle: `Estrés 1 = ${fmt(res.stress, 4)}` });
    book.img(sh, FIRST + rowsPic + 1, PIC_COL, sf, 'Diagrama de Shepard del NMDS');
  } else if (nres) {
    // The Shepard diagram of the NMDS computed for the sheet, beside its block.
    const name = INDICES.find((x) => x.key === nres.index).name;
    const sf = book.chart(520, () => shepardSvg(520, nres.shepard, fmt, { stress: nres.stress, name }), { title: 'Diagrama de Shepard', subtitle: `Estrés 1 = ${fmt(nres.stress, 4)}` });
    book.img(sh, nmTop, PIC_COL, sf, 'Diagrama de Shepard del NMDS');
  }
}

// The NMDS's block from row r, or the note saying when it enters the
// workbook; gives the next row.
function nmdsBlock(sh, S, { nm, rows, n, fmt }, r) {
  if (!nm) {
    sh.set(r++, 0, O.methodOf('nmds').title, S.h2);
    sh.set(r++, 0, NMDS_LATER, S.note);
    return r + 1;
  }
  r = block(sh, S, { title: O.methodOf('nmds').title, note: O.noteParts(nm.res, { fmt, sites: n }), res: nm.res, rows, fits: nm.fits }, r);
  return nmdsSettings(sh, S, nm.res, r);
}

// The sheet. opts: { table (ctx.rows()), vars (the catalogue's per-site
// variables), settings (stored: seed, starts, permutations), choice (the
// tab's: method, index, k, transform, scaling, all, labelled), tabDone
// (the tab's work, or null), prepared (prepareSheet's answer for the same
// table, choice and settings, or null: the work is then done here), fmt }.
// nmdsSites: the most sites whose NMDS the sheet works itself.
export function ordinationSheet(book, { table, vars, settings, choice, tabDone = null, prepared = null, fmt, nmdsSites }) {
  const S = book.S;
  const sh = book.sheet(
    SHEET_NAME,
    'Ordenación de la comunidad',
    'Sitios ubicados por su composición de taxones. PCoA sobre 1 − similitud; CA y PCA de Hellinger sobre la tabla de taxones; variables por sitio ajustadas sobre los ejes 1 y 2 (cosenos directores, r², p por permutaciones).',
  );
  sh.widths[0] = 26;
  for (let c = 1; c < 40; c++) sh.widths[c] = c === SCORE_COL ? 18 : c < 11 ? 11 : PLAIN_W;
  const data = { ...O.ordSites(table), table };
  const n = data.rows.length;
  let r = FIRST;
  if (n < 3) {
    sh.set(r, 0, O.TOO_FEW, S.sub);
    return sh;
  }
  const fit = O.fittable(vars, data.rows);
  sh.set(r++, 0, `${n} sitios · semilla ${settings.seed} · ${settings.permutations} permutaciones`, S.note);
  if (!fit.length) sh.set(r++, 0, O.FIT_NONE, S.note);
  r++;
  const shown = {};
  // The PCoA of the tab's similarity: the chart when the NMDS is not here.
  let pcoaShown = null;
  const key = workKey(table, choice, settings);
  const ready = prepared && prepared.table === key.table && prepared.text === key.text ? prepared : null;
  for (const m of sheetMethods(choice)) {
    const got = ready?.results.get(m.key);
    const res = got ? got.res : O.ordinate(m.method, data.vectors, m.opts);
    const fits = got ? got.fits : fitsFor(res, fit, settings);
    if (choice.method === m.method && (m.method !== 'pcoa' || choice.index === m.opts.index)) Object.assign(shown, { res, fits });
    if (m.method === 'pcoa' && m.opts.index === choice.index) pcoaShown = { res, fits };
    const title = m.method === 'pcoa' ? `PCoA · ${INDICES.find((x) => x.key === m.opts.index).name}` : O.methodOf(m.method).title;
    r = block(sh, S, { title, note: O.noteParts(res, { fmt, sites: n }), res, rows: data.rows, fits }, r);
  }
  const nm = nmdsFor(data, choice, settings, fit, tabDone, ready, nmdsSites);
  if (choice.method === 'nmds' && nm) Object.assign(shown, nm);
  if (!shown.res) Object.assign(shown, pcoaShown);
  const nres = nm ? nm.res : null;
  const nmTop = r;
  r = nmdsBlock(sh, S, { nm, rows: data.rows, n, fmt }, r);
  r++;

  sheetPictures(book, sh, S, { shown, nres, nmTop, data, choice, n, fmt });
  return sh;
}
