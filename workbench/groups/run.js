// What a run of the tests on groups is made of, from the features' context:
// the factors chosen, the sites tested, the similarity, the seed and the
// count; and the job's input built from them. Shared by the tab and the
// workbook sheet.
import { DEFAULT_SEED, DEFAULT_PERMUTATIONS } from '../stats/random.js';
import { groupSites, cannotTest, dissimilarities, packRows } from './data.js';
import { groupsInput } from './groups-job.js';

export const NO_FACTORS =
  'No hay factores de sitios. En la tabla de datos, agrega bajo los códigos de sitio una fila que empiece con «Grupo:» (por ejemplo «Grupo: tramo») y el nivel de cada sitio; se lee al pegar o cargar la tabla.';

// The settings a run is made with (page memory, the same after each drawing).
export const newSettings = () => ({ k: null, k2: '', interaction: true, index: 'bc', count: DEFAULT_PERMUTATIONS, seed: DEFAULT_SEED });

export const factorsOf = (ctx) => ctx.registry.siteFactors.flatMap((f) => (typeof f === 'function' ? f(ctx) : f));

// The sites compared: those of the analysis whose vector has a value above 0.
function compared(t) {
  const sites = [];
  const vectors = [];
  for (const s of t.active) {
    const v = t.vecOf(s);
    if (v.some((x) => x > 0)) {
      sites.push(s);
      vectors.push(v);
    }
  }
  return { sites, vectors };
}

// The run for the settings on the table shown: { error } when there are no
// factors, else { table, factors, f, f2, sim, gs, why, taxa, key }, why the
// reason the tests cannot be made (or null).
export function planRun(ctx, settings) {
  const factors = factorsOf(ctx);
  if (!factors.length) return { error: NO_FACTORS };
  const f = factors.find((x) => x.k === settings.k) || factors[0];
  const f2 = settings.k2 && settings.k2 !== f.k ? factors.find((x) => x.k === settings.k2) || null : null;
  const sims = ctx.registry.similarities;
  const sim = sims.find((x) => x.key === settings.index) || sims.find((x) => x.key === 'bc') || sims[0];
  const table = ctx.rows();
  const c = compared(table);
  const gs = groupSites({ sites: c.sites, vectors: c.vectors, factor: f, factor2: f2 });
  const why = sim ? cannotTest(gs) : 'No hay índices de similitud en esta página.';
  const key = JSON.stringify([f.k, f2 ? f2.k : '', settings.interaction, sim ? sim.key : '', settings.count, settings.seed]);
  return { table, factors, f, f2, sim, gs, why, taxa: table.species.map((sp) => String(sp.name ?? '')), key, settings: { ...settings } };
}

// The job's input of a run that can be made.
export function runInput(plan) {
  const { gs, sim, settings } = plan;
  const D = dissimilarities(sim.matrix(gs.vectors));
  const { X, S } = packRows(gs.vectors);
  return groupsInput({
    n: gs.sites.length, D, X, S, g: gs.g.slice(), g2: gs.g2 ? gs.g2.slice() : null,
    interaction: settings.interaction, seed: settings.seed, count: settings.count,
  });
}
