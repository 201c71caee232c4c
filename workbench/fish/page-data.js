// What the fish tabs read from the page: the table as the fish modules take
// it, and the interpreted fish rows, read once per change of the rows or of
// the table's texts and shared by every tab and by the per-site values.
import { ictioStore } from './store.js';
import { makeRowCache } from './ind.js';

// The table of the page in the form effort.js describes.
export function tableOf(ctx) {
  return {
    state: ctx.state,
    sites: ctx.state.sites,
    active: ctx.views.activeSites(),
    species: ctx.views.viewSpecies(),
    cellVal: ctx.views.cellVal,
    unit: ctx.unitOf().id,
    ictio: ctx.G.ictio === true,
    lang: ctx.lang,
  };
}

const cache = makeRowCache();

// The interpreted fish rows of the page's state.
export function fishRows(ctx, species = ctx.views.viewSpecies()) {
  return cache.get(ictioStore(ctx.state).ind, { sites: ctx.state.sites, species, lang: ctx.lang });
}
