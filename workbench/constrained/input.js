// What the constrained analysis works on, from the analysis rows: the sites
// with taxa and with a number for every chosen variable (the others are left
// out and counted), the taxa present among them, and the variables as the
// model's terms. Pure.
import { isNum as present } from '../frame/numeric.js';

// rows: the analysis rows ({ s: site, [v.k]: value }); vecOf(site): its
// abundance vector; vars: the chosen variables ({ k, label, sym });
// factor (or null): a factor of the sites entering as a constraint, { name,
// levelOf(siteId) }, after the variables; a site without its level is left
// out as one without a value.
// Gives { sites, missing (sites left out for a missing value), empty (left
// out without taxa), n, p, Y (Float64Array n·p), taxa (their indices in the
// vectors), terms } .
export function analysisInput(rows, vecOf, vars, factor = null) {
  const used = [];
  let missing = 0;
  let empty = 0;
  const levelOf = (r) => (factor ? factor.levelOf(r.s.id) : null);
  for (const r of rows) {
    if (!vars.every((v) => present(r[v.k])) || (factor && (levelOf(r) === null || levelOf(r) === undefined || levelOf(r) === ''))) {
      missing++;
      continue;
    }
    const vec = vecOf(r.s);
    let total = 0;
    for (let j = 0; j < vec.length; j++) total += vec[j] > 0 ? vec[j] : 0;
    if (!(total > 0)) {
      empty++;
      continue;
    }
    used.push({ r, vec });
  }
  const len = used.length ? used[0].vec.length : 0;
  const taxa = [];
  for (let j = 0; j < len; j++) if (used.some((u) => u.vec[j] > 0)) taxa.push(j);
  const n = used.length;
  const p = taxa.length;
  const Y = new Float64Array(n * p);
  used.forEach((u, i) => taxa.forEach((j, k) => { Y[i * p + k] = u.vec[j] > 0 ? u.vec[j] : 0; }));
  const terms = vars.map((v) => ({ name: v.sym || v.label, values: Float64Array.from(used, (u) => u.r[v.k]) }));
  if (factor) terms.push({ name: factor.name, levels: used.map((u) => String(levelOf(u.r))) });
  // The sites' coordinates, when every site of the analysis has both.
  const coord = (k) => (used.length && used.every((u) => present(u.r[k])) ? Float64Array.from(used, (u) => u.r[k]) : null);
  const lat = coord(LAT);
  const lon = coord(LON);
  const geo = lat && lon && used.every((u, i) => Math.abs(lat[i]) <= 90 && Math.abs(lon[i]) <= 180) ? { lat, lon } : null;
  return { sites: used.map((u) => u.r.s), missing, empty, n, p, Y, taxa, terms, geo };
}

// The keys of the sites' coordinates among the water variables (decimal
// degrees), which the models leave out unless chosen.
export const LAT = 'fq:lat';
export const LON = 'fq:lon';
export const isCoordinate = (v) => v.k === LAT || v.k === LON;

// Why the analysis cannot run, or null: at least one variable, and more
// sites than variables plus one (the residual needs a degree of freedom).
export function cannotRun(input, vars) {
  if (!vars.length && !input.terms.length) return 'Elige al menos una variable ambiental.';
  if (input.n < 3) return 'Hacen falta al menos 3 sitios con taxones y con valor en todas las variables elegidas.';
  const df = input.terms.reduce((k, t) => k + (t.levels ? new Set(t.levels).size - 1 : 1), 0);
  if (input.n <= df + 1) return `Con ${df} grados de libertad en las restricciones hacen falta al menos ${df + 2} sitios con valor en todas ellas.`;
  if (input.p < 2) return 'Hacen falta al menos 2 taxones en los sitios del análisis.';
  return null;
}
