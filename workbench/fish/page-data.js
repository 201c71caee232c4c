// The interpreted fish rows of the page, read once per change of the rows or
// of the table's texts and shared by every tab and by the per-site values.
import { ictioStore } from './store.js';
import { makeRowCache } from './ind.js';

const cache = makeRowCache();

// The interpreted fish rows of the page's state.
export function fishRows(ctx, species = ctx.views.viewSpecies()) {
  return cache.get(ictioStore(ctx.state).ind, { sites: ctx.state.sites, species, lang: ctx.lang });
}
