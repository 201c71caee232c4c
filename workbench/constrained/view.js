// The texts and tables of the constrained ordination, as plain data (rows of
// cells) that the tab writes as HTML, the copy button copies and the
// workbook writes as cells. Pure: the result of the job in, rows out.

export const METHOD_NAMES = {
  rda: 'RDA (Hellinger)',
  cca: 'CCA',
  dbrda: 'db-RDA',
};
// What the Mantel test sets the community against; the last two only where
// every site of the analysis has its coordinates.
export const AGAINST = [
  { key: 'env', name: 'Variables ambientales' },
  { key: 'geo', name: 'Distancia geográfica' },
  { key: 'partial', name: 'Variables dada la distancia geográfica' },
];
const AGAINST_NAMES = Object.fromEntries(AGAINST.map((a) => [a.key, a.name]));
export const AXIS_PREFIX = { rda: 'RDA', cca: 'CCA', dbrda: 'dbRDA' };
export const RESIDUAL_PREFIX = { rda: 'PC', cca: 'CA', dbrda: 'MDS' };
export const INERTIA = { rda: 'Varianza', cca: 'Inercia (χ²)', dbrda: 'Suma de cuadrados' };

export const LEAD =
  'Cuánto de la comunidad explican las variables ambientales elegidas, y cuáles. RDA ordena la tabla transformada por Hellinger, CCA la tabla misma (distancias χ²), db-RDA la disimilitud elegida (1 − similitud).';
export const NOTE_TESTS =
  'Pruebas por permutación de las filas (modelo reducido): el modelo entero, cada variable en el orden de la lista (sumas de cuadrados secuenciales) y cada eje restringido, dados los anteriores; los ejes se prueban hasta el primero con p > 0,05. La semilla y el número de permutaciones dan siempre el mismo p.';
export const NOTE_VIF = 'Un factor de inflación de la varianza mayor que 10 indica una variable casi explicada por las demás: sus coeficientes y su flecha no son fiables.';
export const NOTE_SELECTION =
  'Selección hacia adelante por R² ajustado (Blanchet, Legendre y Borcard 2008): entra la variable que más sube el R² ajustado, mientras no supere el del modelo completo y su p, dadas las ya elegidas, no pase de 0,05.';
export const NOTE_VARPART =
  'Partición de la variación (Borcard, Legendre y Drapeau 1992; Peres-Neto et al. 2006): fracciones en R² ajustado; las compartidas no se prueban y pueden ser negativas.';
export const NOTE_MANTEL =
  'Prueba de Mantel entre la disimilitud de la comunidad (1 − similitud) y la distancia euclídea de las variables estandarizadas; p por permutación de los sitios.';
export const MANTEL_NOTES = {
  env: NOTE_MANTEL,
  geo: 'Prueba de Mantel entre la disimilitud de la comunidad (1 − similitud) y la distancia entre los sitios sobre la Tierra (km, fórmula del haversine); p por permutación de los sitios.',
  partial:
    'Prueba de Mantel parcial: la disimilitud de la comunidad frente a la distancia euclídea de las variables estandarizadas, descontada la distancia entre los sitios (km); p por permutación de los sitios.',
};

// The line of a Mantel test's result.
export function mantelLine(m, num) {
  const stat = m.method === 'spearman' ? 'ρ de Spearman' : 'r de Pearson';
  const what = m.against === 'geo' ? ' (distancia geográfica)' : m.against === 'partial' ? ' parcial (dada la distancia geográfica)' : '';
  return `${stat}${what} = ${num(m.r, 4)} · p = ${num(m.p, 3)}`;
}

// The distance-decay plot of a Mantel test: the community's similarity
// against the distance tested.
export function decayData(m, simName, fmt) {
  return {
    x: m.env, y: m.sim,
    xTitle: m.against === 'geo' ? 'Distancia geográfica (km)' : 'Distancia ambiental (variables estandarizadas)',
    yTitle: `Similitud (${simName})`,
    foot: `Mantel ${m.against === 'partial' ? 'parcial ' : ''}${m.method === 'spearman' ? 'ρ' : 'r'} = ${fmt(m.r, 3)} · p = ${fmt(m.p, 3)}`,
    label: m.against === 'geo' ? 'Similitud de la comunidad y distancia geográfica' : 'Similitud de la comunidad y distancia ambiental',
  };
}

// The axis names of a result: constrained then unconstrained.
export function axisNames(res) {
  const c = res.constrained ? res.constrained.eig.length : 0;
  const names = [];
  for (let k = 0; k < c; k++) names.push(`${AXIS_PREFIX[res.method]}${k + 1}`);
  res.residual.eig.forEach((_, k) => names.push(`${RESIDUAL_PREFIX[res.method]}${k + 1}`));
  return names;
}

// The inertia table: total, constrained, unconstrained with their shares,
// then R² and adjusted R². Rows of { label, value, share, d }.
export function inertiaRows(res) {
  const c = res.constrained ? res.constrained.tot : 0;
  return [
    { label: 'Total', value: res.tot, share: 1 },
    { label: 'Restringida', value: c, share: c / res.tot },
    { label: 'No restringida', value: res.residual.tot, share: res.residual.tot / res.tot },
    { label: 'R²', value: res.r2, share: null },
    { label: res.method === 'cca' ? 'R² ajustado (por permutaciones)' : 'R² ajustado', value: res.adj, share: null },
  ];
}

// The eigenvalues: each constrained axis and the first unconstrained ones,
// with their share of the total inertia and the cumulative share.
export function eigenRows(res, residualShown = 4) {
  const names = axisNames(res);
  const cEig = res.constrained ? res.constrained.eig : [];
  const list = [...cEig.map((v, k) => ({ name: names[k], value: v, constrained: true })),
    ...res.residual.eig.slice(0, residualShown).map((v, k) => ({ name: names[cEig.length + k], value: v, constrained: false }))];
  let cum = 0;
  return list.map((x) => {
    cum += x.value;
    return { ...x, share: x.value / res.tot, cum: cum / res.tot };
  });
}

// The tests: the model, each term, each axis tested, the residual.
export function testRows(res) {
  if (!res.tests) return [];
  const t = res.tests;
  const names = axisNames(res);
  return [
    { label: 'Modelo', df: t.model.df, chi: t.model.chi, F: t.model.F, p: t.model.p, kind: 'model' },
    ...t.terms.map((x) => ({ label: x.name, df: x.df, chi: x.chi, F: x.F, p: x.p, kind: 'term' })),
    ...res.axes.map((a, k) => ({ label: names[k], df: 1, chi: a.eig, F: a.F, p: a.p, kind: 'axis' })),
    { label: 'Residuo', df: t.residual.df, chi: t.residual.chi, F: null, p: null, kind: 'residual' },
  ];
}

// The inflation factors, with the warning of each variable: 'alta' above 10,
// 'alias' for a variable that is a combination of the others.
export const vifRows = (res) => res.vif.map((v) => ({ name: v.name, vif: v.vif, flag: v.vif === null ? 'alias' : v.vif > 10 ? 'alta' : null }));

// The fractions of the variance partitioning, in vegan's order and names.
export function varpartRows(vp) {
  if (!vp) return [];
  const f = vp.fractions;
  const s = vp.sets;
  const name = (i) => `X${i + 1} (${s[i].join(', ')})`;
  if (s.length === 2) {
    return [
      { label: `[a] ${name(0)} sola`, value: f.a },
      { label: `[b] ${name(1)} sola`, value: f.b },
      { label: '[c] compartida', value: f.c },
      { label: '[d] residuo', value: f.d },
    ];
  }
  return [
    { label: `[a] ${name(0)} sola`, value: f.a },
    { label: `[b] ${name(1)} sola`, value: f.b },
    { label: `[c] ${name(2)} sola`, value: f.c },
    { label: '[d] compartida por X1 y X2', value: f.d },
    { label: '[e] compartida por X2 y X3', value: f.e },
    { label: '[f] compartida por X1 y X3', value: f.f },
    { label: '[g] compartida por las tres', value: f.g },
    { label: '[h] residuo', value: f.h },
  ];
}

// A p-value as the tables write it.
export const pText = (p, fmt) => (p === null || p === undefined ? '' : fmt(p, 3));

// Every table of a result as rows of cells (texts of the program, { raw }
// for data such as variable and axis names, [number, decimals], null for
// nothing), in the order the tab shows them: what the copy and the
// workbook write. num(v, d) formats a number for the copy.
export function resultTables(res, input) {
  const inertia = inertiaRows(res);
  const blocks = [];
  blocks.push({
    title: `${METHOD_NAMES[res.method]} · ${input.n} sitios · ${input.p} taxones`,
    head: ['', INERTIA[res.method], 'Proporción del total'],
    rows: inertia.map((r) => [r.label, [r.value, 4], r.share === null ? null : [r.share, 4]]),
  });
  blocks.push({
    title: 'Autovalores',
    head: ['Eje', 'Autovalor', 'Proporción del total', 'Acumulada'],
    rows: eigenRows(res).map((r) => [{ raw: r.name }, [r.value, 4], [r.share, 4], [r.cum, 4]]),
  });
  blocks.push({
    title: `Pruebas por permutación · ${res.count} permutaciones · semilla ${res.seed}`,
    head: ['', 'gl', INERTIA[res.method], 'F', 'p'],
    rows: testRows(res).map((r) => [r.kind === 'term' || r.kind === 'axis' ? { raw: r.label } : r.label, [r.df, 0], [r.chi, 4], r.F === null ? null : [r.F, 4], r.p === null ? null : [r.p, 3]]),
  });
  blocks.push({
    title: 'Factores de inflación de la varianza',
    head: ['Variable', 'VIF'],
    rows: vifRows(res).map((v) => [{ raw: v.name }, v.vif === null ? 'alias' : [v.vif, 3]]),
  });
  if (res.selection) {
    blocks.push({
      title: 'Selección hacia adelante',
      head: ['Paso', 'Variable', 'R² ajustado', 'F', 'p'],
      rows: res.selection.chosen.map((c, k) => [[k + 1, 0], { raw: c.name }, [c.adj, 4], [c.F, 4], [c.p, 3]]),
    });
  }
  if (res.varpart) {
    blocks.push({ title: 'Partición de la variación', head: ['Fracción', 'R² ajustado'], rows: varpartRows(res.varpart).map((r) => [r.label, [r.value, 4]]) });
  }
  if (res.mantel) {
    blocks.push({
      title: 'Prueba de Mantel',
      head: ['Método', 'Frente a', 'r', 'p'],
      rows: [[res.mantel.method === 'spearman' ? 'Spearman' : 'Pearson', AGAINST_NAMES[res.mantel.against], [res.mantel.r, 4], [res.mantel.p, 3]]],
    });
  }
  return blocks;
}

const cellText = (t) => String(t ?? '').replace(/[\t\r\n]+/g, ' ');
const copyCell = (c, num) => {
  if (Array.isArray(c)) return Number.isFinite(c[0]) ? num(c[0], c[1]) : '';
  return cellText(c && typeof c === 'object' ? c.raw : c);
};

// The tables as text for a spreadsheet: tab-separated cells, a blank line
// between tables.
export function copyText(res, input, num) {
  return resultTables(res, input)
    .map((b) => [[b.title], b.head, ...b.rows].map((row) => row.map((c) => copyCell(c, num)).join('\t')).join('\n'))
    .join('\n\n');
}
