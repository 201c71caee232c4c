// What the ordination tab and its workbook sheet share: the methods and
// their settings, the sites taken, the tables of the results and their
// texts. Pure: plain data in, plain data out.
import { simMatrices, INDICES } from '../beta.js';
import { DEFAULT_SEED, DEFAULT_PERMUTATIONS, readCount, readSeed } from '../../stats/random.js';
import { taxaTable, pcoaOfSimilarity, correspondence, hellingerPca, weightedAverages, fitVectors } from './ordination.js';
import { DEFAULT_STARTS, MAX_STARTS, RMSELIM, RESLIM, pairsOf, shepard, chooseBest, postMDS } from './nmds.js';

export const METHODS = [
  { key: 'pcoa', name: 'PCoA', title: 'Coordenadas principales (PCoA)', axis: 'PCoA' },
  { key: 'nmds', name: 'NMDS', title: 'Escalamiento multidimensional no métrico (NMDS)', axis: 'NMDS' },
  { key: 'ca', name: 'CA', title: 'Análisis de correspondencias (CA)', axis: 'CA' },
  { key: 'pca', name: 'PCA Hellinger', title: 'PCA de los taxones tras la transformación de Hellinger', axis: 'CP' },
];
export const methodOf = (key) => METHODS.find((m) => m.key === key) || METHODS[0];

export const TRANSFORMS = [
  { key: 'none', name: 'Ninguna' },
  { key: 'sqrt', name: 'Raíz cuadrada' },
  { key: 'wisconsin', name: 'Raíz cuadrada y doble estandarización de Wisconsin' },
];

// The settings kept in the state (state.ord), with their defaults: the
// NMDS starts and seed, the permutations of the fitted variables.
export const DEFAULTS = { semilla: DEFAULT_SEED, inicios: DEFAULT_STARTS, permutaciones: DEFAULT_PERMUTATIONS };

// The stored settings, each read back or its default.
export function settingsOf(state) {
  const o = state && typeof state.ord === 'object' && state.ord ? state.ord : {};
  const seed = readSeed(o.semilla);
  const starts = readCount(o.inicios);
  const perms = readCount(o.permutaciones);
  return {
    seed: seed ?? DEFAULTS.semilla,
    starts: starts !== null && starts <= MAX_STARTS ? starts : DEFAULTS.inicios,
    permutations: perms ?? DEFAULTS.permutaciones,
  };
}

// One setting typed by the user into the state: { unchanged } when the
// text is not a valid value (the caller says so) or the same.
export function setSetting(state, key, text) {
  const read = key === 'semilla' ? readSeed(text) : readCount(text);
  if (read === null || (key === 'inicios' && read > MAX_STARTS)) return { unchanged: true, invalid: true };
  const cur = settingsOf(state);
  const now = { semilla: cur.seed, inicios: cur.starts, permutaciones: cur.permutations }[key];
  if (read === now) return { unchanged: true };
  state.ord = { ...(state.ord && typeof state.ord === 'object' ? state.ord : {}), [key]: read };
  return { key, value: read };
}

// The sites ordered: the analysis rows (sites in the analysis with a code
// or a name, table order) whose vector has a value above 0.
export function ordSites(t) {
  const rows = [];
  const vectors = [];
  for (const row of t.rows) {
    const v = t.vecOf(row.s);
    let any = false;
    for (let i = 0; i < v.length && !any; i++) any = v[i] > 0;
    if (!any) continue;
    rows.push(row);
    vectors.push(v);
  }
  return { rows, vectors, species: t.species || [] };
}

// The table transformed before the NMDS's dissimilarity, when asked (as
// vegan's metaMDS may do on its own; here only by choice): the square root,
// then, for Wisconsin, each taxon over its largest value and each site
// over its total.
export function transformVectors(vectors, key) {
  if (key !== 'sqrt' && key !== 'wisconsin') return vectors;
  const out = vectors.map((v) => Array.from(v, (x) => (x > 0 ? Math.sqrt(x) : 0)));
  if (key === 'wisconsin') {
    const len = out.length ? out[0].length : 0;
    for (let t = 0; t < len; t++) {
      let mx = 0;
      for (const v of out) mx = Math.max(mx, v[t]);
      if (mx > 0) for (const v of out) v[t] /= mx;
    }
    for (const v of out) {
      let s = 0;
      for (const x of v) s += x;
      if (s > 0) for (let t = 0; t < v.length; t++) v[t] /= s;
    }
  }
  return out;
}

// The variables that can be fitted: those of the catalogue with a value at
// 3 or more of the sites; each with its values (null where missing).
export function fittable(vars, rows) {
  const out = [];
  for (const v of vars) {
    const values = rows.map((r) => (typeof r[v.k] === 'number' && Number.isFinite(r[v.k]) ? r[v.k] : null));
    if (values.filter((x) => x !== null).length >= 3) out.push({ v, values });
  }
  return out;
}

// Axis name j (1-based) of a method.
export const axisName = (method, j) => `${methodOf(method).axis} ${j}`;

// An ordination that needs no random start, in a common shape: { method,
// index (similarity key, PCoA), values (all eigenvalues), axes [{ value,
// share, sites (Float64Array), taxa (Float64Array or null) }], taxa (the
// taxon indices kept), weights (CA's row weights, for the fitted
// variables), negatives, sumNeg }.
export function ordinate(method, vectors, { index = 'bc', scaling = 2, M = null } = {}) {
  const tab = taxaTable(vectors);
  if (method === 'pcoa') {
    const m = M || simMatrices(vectors, [index])[index];
    const r = pcoaOfSimilarity(m);
    const cols = r.axes.map((a) => a.scores);
    const wa = weightedAverages(cols.slice(0, 3), tab);
    return {
      method, index, values: r.values, negatives: r.negatives, sumNeg: r.sumNeg, taxa: tab.taxa, weights: null,
      axes: r.axes.map((a, j) => ({ value: a.value, share: a.share, sites: a.scores, taxa: wa[j] || null })),
    };
  }
  if (method === 'ca' || method === 'pca') {
    // The taxa's scores on the first three axes, as many as the tab and the
    // workbook show.
    const r = method === 'ca' ? correspondence(tab, { scaling, taxonAxes: 3 }) : hellingerPca(tab, { scaling: 2, taxonAxes: 3 });
    return {
      method, scaling: r.scaling, values: r.values, total: r.total, negatives: 0, sumNeg: 0, taxa: tab.taxa,
      weights: method === 'ca' ? r.rowWeights : null,
      axes: r.axes.map((a) => ({ value: a.value, share: a.share, sites: a.sites, taxa: a.taxa })),
    };
  }
  throw new Error('ordinate: ' + method);
}

// The first start of an NMDS: the principal coordinates of the same
// dissimilarity on the first k axes (as metaMDS starts), row-major n × k.
export function firstStart(M, k) {
  const r = pcoaOfSimilarity(M);
  const n = M.length;
  const x = new Float64Array(n * k);
  for (let c = 0; c < k; c++) {
    const s = r.axes[c]?.scores;
    for (let i = 0; i < n; i++) x[i * k + c] = s ? s[i] : 0;
  }
  return x;
}

// The jobs' inputs for an NMDS (see ord-job.js): the similarity matrix of
// `index` over the vectors (transformed as asked), the first start, and
// the starts split into `parts` runs of consecutive starts.
export function nmdsJobInputs(vectors, { index = 'bc', k = 2, transform = 'none', settings, parts = 1 }) {
  const tv = transformVectors(vectors, transform);
  const M = simMatrices(tv, [index])[index];
  const n = M.length;
  const cells = new Float64Array(n * n);
  for (let i = 0; i < n; i++) cells.set(M[i], i * n);
  const first = firstStart(M, k);
  const count = Math.max(1, Math.min(parts, settings.starts));
  const inputs = [];
  for (let q = 0; q < count; q++) {
    const from = Math.floor((q * settings.starts) / count);
    const to = Math.floor(((q + 1) * settings.starts) / count);
    inputs.push({ nmds: { n, k, cells, seed: settings.seed, first, from, to }, fit: null });
  }
  return { M, inputs };
}

// The NMDS from the jobs' answers (in any order): the best start as
// metaMDS chooses it, its configuration as metaMDS hands it out, in the
// common shape of an ordination, with its Shepard diagram and the taxa as
// weighted averages of the sites.
export function nmdsCombine(outs, M, vectors, { index, transform, k, seed }) {
  const n = M.length;
  const fits = outs.flatMap((o) => o.starts);
  const P = pairsOf(n, (i, j) => 1 - M[i][j]);
  const c = chooseBest(fits, n, k);
  const post = postMDS(c.best.raw, n, k, P);
  const x = post.x;
  const cols = Array.from({ length: k }, (_c, col) => Float64Array.from({ length: n }, (_i, i) => x[i * k + col]));
  const tab = taxaTable(transformVectors(vectors, transform));
  const wa = weightedAverages(cols, tab);
  return {
    method: 'nmds', index, transform, k, seed, stress: c.best.stress, start: c.best.start, starts: fits.length, same: c.same,
    stresses: c.stresses, halfchange: post.halfchange, taxa: tab.taxa, weights: null, values: null, negatives: 0, sumNeg: 0,
    x, axes: cols.map((col, j) => ({ value: null, share: null, sites: col, taxa: wa[j] })),
    shepard: shepard(P, x, k),
  };
}

// The fitted variables without permutations (drawn at once, before the
// job's p arrives), or from the job's answer.
export function fitsNow(res, fit) {
  const scores = [res.axes[0].sites, res.axes[1]?.sites || new Float64Array(res.axes[0].sites.length)];
  return fitVectors(scores, fit.map((f) => f.v), (v) => fit.find((f) => f.v === v).values, { weights: res.weights });
}
export function fitsFromJob(fits, fit) {
  return fits.map((x) => ({ v: fit.find((f) => f.v.k === x.k).v, fit: x.fit }));
}

// The fit job's input for an ordination computed on the page.
export function fitJobInput(res, fit, settings) {
  const scores = [res.axes[0].sites, res.axes[1]?.sites || new Float64Array(res.axes[0].sites.length)];
  return { nmds: null, fit: { scores, weights: res.weights, vars: fit.map((f) => ({ k: f.v.k, values: f.values })), permutations: settings.permutations, seed: settings.seed } };
}

// The arrows to draw: each fitted variable with its direction cosines and
// r; only those with p < 0.05 unless `all` (a variable without its p yet
// is left out of the significant ones).
export function arrowsOf(fits, { all = false } = {}) {
  return fits
    .filter((f) => f.fit && (all || (f.fit.p !== null && f.fit.p < 0.05)))
    .map((f) => ({ sym: f.v.sym || f.v.label, label: f.v.label, heads: f.fit.heads, r: f.fit.r, p: f.fit.p }));
}

// The taxa on the chart: their scores on the two axes and their total
// abundance, the most abundant first (the first `k` are named).
export function taxaMarks(res, vectors, species) {
  const a = res.axes[0]?.taxa;
  const b = res.axes[1]?.taxa;
  if (!a || !b) return [];
  const out = res.taxa.map((t, j) => {
    let tot = 0;
    for (const v of vectors) tot += v[t] || 0;
    return { name: species[t]?.name ?? '', x: a[j], y: b[j], total: tot };
  });
  return out.sort((p, q) => q.total - p.total);
}

// The eigenvalue table: per axis its eigenvalue, share (%) and cumulative
// share (%, none once an eigenvalue is negative), all axes including the
// negative ones of a PCoA.
export function eigenRows(res) {
  if (!res.values) return [];
  let sum = 0;
  let neg = false;
  for (const v of res.values) {
    sum += v;
    if (v < 0) neg = true;
  }
  const total = res.method === 'pcoa' ? sum : res.total;
  let c = 0;
  const tol = Math.sqrt(2.220446049250313e-16) * Math.abs(res.values[0] || 0);
  const rows = [];
  Array.from(res.values).forEach((v, j) => {
    if (res.method === 'pcoa' && !(Math.abs(v) > tol)) return;
    const share = (100 * Math.abs(v)) / total;
    c += share;
    rows.push({ j: j + 1, value: v, share, cum: neg ? null : c });
  });
  return rows;
}

// The axis titles of the chart: the axis name and its share.
export function axisTitles(res, fmt) {
  return [0, 1].map((j) => {
    const name = axisName(res.method, j + 1);
    const ax = res.axes[j];
    if (!ax || ax.share === null || ax.share === undefined) return name;
    return `${name} · ${fmt(100 * ax.share, 1)} %`;
  });
}

// The sentence on the transformation of the NMDS's data.
const TRANSFORM_NOTE = {
  none: 'Sin transformar los datos.',
  sqrt: 'Datos transformados: raíz cuadrada.',
  wisconsin: 'Datos transformados: raíz cuadrada y doble estandarización de Wisconsin.',
};

const indexName = (key) => (INDICES.find((x) => x.key === key) || INDICES[2]).name;

// The note under the chart: what was done, in words.
export function noteParts(res, { fmt, sites }) {
  const parts = [];
  if (res.method === 'pcoa') {
    parts.push(`Coordenadas principales de 1 − ${indexName(res.index)} entre ${sites} sitios.`);
    if (res.negatives > 0) {
      parts.push(
        `La disimilitud no es euclidiana: ${res.negatives} autovalores negativos (suma ${fmt(res.sumNeg, 4)}) se informan y no se corrigen; sus ejes no se dibujan y cada porcentaje es |autovalor| sobre la suma de todos.`,
      );
    }
  } else if (res.method === 'nmds') {
    parts.push(
      `NMDS de 1 − ${indexName(res.index)} en ${res.k} dimensiones: modelo global, estrés 1 de Kruskal, empates débiles; ${res.starts} inicios con semilla ${res.seed} (el primero, las coordenadas principales).`,
    );
    parts.push(
      res.halfchange
        ? 'Configuración centrada, en ejes principales y en unidades de medio cambio.'
        : 'Configuración centrada, en ejes principales y escalada por la mayor disimilitud.',
    );
    parts.push(TRANSFORM_NOTE[res.transform] || TRANSFORM_NOTE.none);
    parts.push(
      res.same > 0
        ? `La mejor solución se repitió ${res.same} veces (Procrustes: rmse < ${fmt(RMSELIM, 3)} y residuo máximo < ${fmt(RESLIM, 2)}).`
        : 'La mejor solución no se repitió: conviene probar más inicios.',
    );
  } else if (res.method === 'ca') {
    parts.push(`Análisis de correspondencias de la tabla de taxones (${sites} sitios), escalado ${res.scaling}.`);
  } else {
    parts.push(`PCA de la tabla de taxones tras la transformación de Hellinger (${sites} sitios), escalado 2.`);
  }
  return parts;
}

// The tables as text for a spreadsheet (ctx.copyTable): eigenvalues, site
// scores (first `axes` axes), fitted variables. num(v, d) writes a number
// with the language's decimal mark.
export function eigenText(res, num) {
  const lines = [['Eje', 'Autovalor', '% explicado', '% acumulado'].join('\t')];
  for (const r of eigenRows(res)) lines.push([axisName(res.method, r.j), num(r.value, 6), num(r.share, 2), r.cum === null ? '' : num(r.cum, 2)].join('\t'));
  return lines.join('\n');
}
export function scoresText(res, rows, num, axes = 3) {
  const k = Math.min(axes, res.axes.length);
  const head = ['Sitio', ...Array.from({ length: k }, (_, j) => axisName(res.method, j + 1))];
  const lines = [head.join('\t')];
  rows.forEach((r, i) => lines.push([String(r.s.code || r.s.name || ''), ...res.axes.slice(0, k).map((a) => num(a.sites[i], 6))].join('\t')));
  return lines.join('\n');
}
export function fitsText(fits, res, num) {
  const lines = [['Variable', axisName(res.method, 1), axisName(res.method, 2), 'r²', 'p', 'n'].join('\t')];
  for (const f of fits) {
    if (!f.fit) continue;
    lines.push([f.v.label, num(f.fit.heads[0], 4), num(f.fit.heads[1], 4), num(f.fit.r2, 4), f.fit.p === null ? '' : num(f.fit.p, 3), String(f.fit.n)].join('\t'));
  }
  return lines.join('\n');
}

// The chart's data from a result: the sites, their scores on axes 1 and 2,
// the taxa, the arrows, and the colours and hulls a caller hands in.
export function chartData(res, { rows, vectors, species, fits, all, labelled, fmt, colours = null, hulls = null }) {
  const zero = new Float64Array(rows.length);
  return {
    sites: rows.map((r) => ({ code: r.s.code || r.s.name || '', label: [r.s.code, r.s.name].filter(Boolean).join(' · ') })),
    x: res.axes[0].sites,
    y: res.axes[1]?.sites || zero,
    titles: axisTitles(res, fmt),
    axisNames: [axisName(res.method, 1), axisName(res.method, 2)],
    taxa: taxaMarks(res, vectors, species),
    labelled,
    arrows: arrowsOf(fits, { all }),
    colours,
    hulls,
    aria: `Ordenación de los sitios: ${methodOf(res.method).name}`,
  };
}

export const NO_AXES = 'La ordenación no tiene ejes: los sitios no difieren en su composición.';
export const TOO_FEW = 'Hacen falta al menos tres sitios relevados con registros.';
export const FIT_NONE = 'No hay variables por sitio con valores en al menos 3 sitios para ajustar.';
