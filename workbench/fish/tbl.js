// The table as the fish modules read it, from the features' context: every
// site, the sites in the analysis, the taxa in view, the cell values, the
// measure, whether the fish workbench is on and the language.
export function fishTbl(ctx) {
  const { views } = ctx;
  return {
    state: ctx.state,
    sites: ctx.state.sites,
    active: views.activeSites(),
    species: views.viewSpecies(),
    cellVal: views.cellVal,
    unit: ctx.unitOf().id,
    ictio: ctx.G.ictio === true,
    lang: ctx.lang,
  };
}

// The measure's short name of N ("Abundancia" when it has none).
export const nShortOf = (ctx) => ctx.unitOf().nShort || 'Abundancia';
