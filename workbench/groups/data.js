// What the tests on groups take from the sites and give back as tables:
// the sites tested (those with records and a level), their levels, the
// dissimilarities, and each test's result as a table of plain cells that
// the tab, the copy and the workbook write each in their way. Pure.

// The sites of a run: those compared (with records) that have a level of
// the factor (and of the second one, when there is one), in table order.
//   sites, vectors  the compared sites and their abundance vectors
//   factor, factor2 { k, name, levels, levelOf(siteId) } (factor2 or null)
// Gives { sites, vectors, g, g2, levels, levels2, left } with g the level
// index per site (levels in the factor's order, only those present), left
// the number of compared sites without a level.
export function groupSites({ sites, vectors, factor, factor2 = null }) {
  const has = (f, s) => {
    const v = f.levelOf(s.id);
    return typeof v === 'string' && v !== '';
  };
  const keep = [];
  sites.forEach((s, i) => {
    if (has(factor, s) && (!factor2 || has(factor2, s))) keep.push(i);
  });
  const present = (f) => {
    const seen = new Set(keep.map((i) => f.levelOf(sites[i].id)));
    return f.levels.filter((l) => seen.has(l));
  };
  const levels = present(factor);
  const levels2 = factor2 ? present(factor2) : null;
  return {
    sites: keep.map((i) => sites[i]),
    vectors: keep.map((i) => vectors[i]),
    g: Int32Array.from(keep, (i) => levels.indexOf(factor.levelOf(sites[i].id))),
    g2: factor2 ? Int32Array.from(keep, (i) => levels2.indexOf(factor2.levelOf(sites[i].id))) : null,
    levels,
    levels2,
    left: sites.length - keep.length,
  };
}

// Why a run cannot be made, or null: fewer than two levels, or no level
// with two sites (nothing to compare within).
export function cannotTest(gs) {
  if (gs.levels.length < 2) return 'Hacen falta al menos dos niveles con sitios relevados.';
  const counts = new Map();
  for (const l of gs.g) counts.set(l, (counts.get(l) || 0) + 1);
  if (![...counts.values()].some((c) => c >= 2)) return 'Hace falta algún nivel con dos sitios o más.';
  if (gs.levels2 && gs.levels2.length < 2) return 'El segundo factor necesita al menos dos niveles con sitios.';
  return null;
}

// The dissimilarities 1 − similarity of a similarity matrix (an array of n
// rows), 0 on the diagonal.
export function dissimilarities(M) {
  const n = M.length;
  const D = new Float64Array(n * n);
  for (let i = 0; i < n; i++) for (let j = 0; j < n; j++) D[i * n + j] = i === j ? 0 : 1 - M[i][j];
  return D;
}

// The abundances in one array, row by row (n × S).
export function packRows(vectors) {
  const n = vectors.length;
  const S = n ? vectors[0].length : 0;
  const X = new Float64Array(n * S);
  vectors.forEach((v, i) => X.set(v, i * S));
  return { X, S };
}

// ---- the tables

// A table: { head: [texts], rows: [[cells]] } where a cell is a number
// { v, d } (d decimals), a text (translated) or { raw } (data: names,
// levels), and { mark } on a row marks it (the 70 % of SIMPER, p < 0.05).
const num = (v, d) => ({ v: typeof v === 'number' && Number.isFinite(v) ? v : null, d });
const raw = (text) => ({ raw: String(text) });

// Decimals of a permutation p: enough to tell 1 / (count + 1) apart.
export const pDecimals = (count) => Math.max(3, Math.ceil(Math.log10(count + 1)));

const TERM_NAMES = (names) => [raw(names[0]), raw(names[1] ?? ''), raw(`${names[0]} × ${names[1] ?? ''}`)];

export function permanovaTable(res, names, count) {
  const pd = pDecimals(count);
  const label = TERM_NAMES(names);
  const rows = res.terms.map((t) => ({ cells: [label[t.term], num(t.df, 0), num(t.ss, 4), num(t.r2, 4), num(t.F, 4), num(t.p, pd)], mark: t.p !== null && t.p < 0.05 }));
  rows.push({ cells: ['Residuos', num(res.residual.df, 0), num(res.residual.ss, 4), num(res.residual.r2, 4), '', ''] });
  rows.push({ cells: ['Total', num(res.total.df, 0), num(res.total.ss, 4), num(1, 4), '', ''] });
  return { head: ['Término', 'gl', 'SC', 'R²', 'F', 'p'], rows };
}

export function pairwiseTable(pairs, levels, count) {
  const pd = pDecimals(count);
  return {
    head: ['Par de niveles', 'Sitios', 'F', 'R²', 'p', 'p (Holm)'],
    rows: pairs.map((x) => ({
      cells: [raw(`${levels[x.a]} – ${levels[x.b]}`), num(x.n, 0), num(x.F, 4), num(x.r2, 4), num(x.p, pd), num(x.pHolm, pd)],
      mark: x.pHolm !== null && x.pHolm < 0.05,
    })),
  };
}

export function dispersionTable(res, levels, counts) {
  return {
    head: ['Nivel', 'Sitios', 'Distancia media al centroide'],
    rows: levels.map((l, i) => ({ cells: [raw(l), num(counts[i], 0), num(res.centroidDistance[i], 4)] })),
  };
}

// A line of results: the statistic and its p.
export function dispersionLine(res, count) {
  return { F: num(res.F, 4), df: `${res.dfB}, ${res.dfW}`, p: num(res.p, pDecimals(count)) };
}

export function simperTable(pair, levels, taxa) {
  return {
    head: ['Taxón', 'Contribución media', 'Desvío', 'Razón', `Media en ${levels[pair.a]}`, `Media en ${levels[pair.b]}`, '% acumulado'],
    rows: pair.taxa
      .filter((t) => t.average > 0)
      .map((t) => ({
        cells: [raw(taxa[t.k]), num(t.average, 4), num(t.sd, 4), num(t.ratio, 3), num(t.ava, 2), num(t.avb, 2), num(100 * t.cusum, 1)],
        mark: t.in70,
      })),
  };
}

export function indvalTable(res, levels, taxa, count) {
  const pd = pDecimals(count);
  const rows = res.taxa
    .slice()
    .sort((x, y) => y.best - x.best || x.k - y.k)
    .map((t) => ({
      cells: [raw(taxa[t.k]), raw(levels[t.max]), num(t.A[t.max], 4), num(t.B[t.max], 4), num(t.best, 4), num(t.p, pd)],
      mark: t.p !== null && t.p < 0.05,
    }));
  return { head: ['Taxón', 'Nivel del máximo', 'A (especificidad)', 'B (fidelidad)', 'IndVal', 'p'], rows };
}

// A table as tab-separated lines: texts translated by tr, data as written,
// numbers through copyNum.
export function tableText(t, { tr, copyNum }) {
  const cell = (c) => (typeof c === 'string' ? tr(c) : c.raw !== undefined ? c.raw : c.v === null ? '' : copyNum(c.v, c.d));
  return [t.head.map((h) => tr(h)).join('\t'), ...t.rows.map((r) => r.cells.map(cell).join('\t'))].join('\n');
}

// The notes, one per test: what it tests and how to read it.
export const NOTES = {
  permanova:
    'PERMANOVA: prueba si la composición media (el centroide) difiere entre los niveles, sobre la disimilitud elegida (1 − similitud). R² es la parte de la variación entre sitios que explica cada término; p es la parte de las permutaciones con una F tan grande como la observada. Con dos factores las sumas de cuadrados se agregan en orden (primero el primer factor), como adonis2(by = "terms"). Un p bajo también puede venir de una dispersión distinta entre grupos: léelo junto a PERMDISP.',
  pairwise:
    'PERMANOVA por pares: cada par de niveles, sólo con sus sitios. El p de Holm corrige por el número de pares; el p sin corregir va al lado.',
  permdisp:
    'PERMDISP: prueba si la dispersión (la distancia media de los sitios al centroide de su grupo, en coordenadas principales, con la corrección de los autovalores negativos) difiere entre niveles. Un p bajo dice que unos grupos son más variables que otros.',
  anosim:
    'ANOSIM: compara los rangos de las disimilitudes entre grupos con los de dentro de los grupos. R va de −1 a 1: cerca de 0 los grupos no se separan; cerca de 1 cada sitio se parece más a los de su grupo que a los demás.',
  simper:
    'SIMPER: cuánto aporta cada taxón a la disimilitud de Bray-Curtis media entre los sitios de dos niveles. En negrita, los taxones que suman el 70 % de la diferencia.',
  simperCaution:
    'Cuidado: SIMPER no es una prueba. Los taxones abundantes y variables aportan mucho aunque no distingan a los grupos; una razón alta (contribución sobre desvío) indica un aporte más parejo entre pares de sitios. Para saber qué taxones distinguen a un grupo, mira IndVal.',
  indval:
    'IndVal (Dufrêne y Legendre 1997): A es la especificidad (la abundancia media del taxón en el nivel sobre la suma de sus medias en todos los niveles), B la fidelidad (la parte de los sitios del nivel donde está) e IndVal = A · B, en el nivel de su máximo. p: el máximo IndVal del taxón con los niveles permutados entre sitios.',
  perms:
    'Las permutaciones salen de una sola semilla: la misma semilla da los mismos p en cada corrida y en cada equipo. «Copiar permutaciones» copia la matriz (una permutación por fila, posiciones desde 1, en el orden de los sitios de la prueba): en R, P <- as.matrix(read.table("clipboard")) y permutations = P dan los mismos p. Los pares usan la matriz de la misma semilla para su número de sitios.',
};
