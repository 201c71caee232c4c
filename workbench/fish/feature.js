// The fish workbench in the frame: the fish record carried through a new
// table, the effort card under the sheet, the fish values of the per-site
// rows and their variables, the per-site CPUE in the alpha tab, and the tabs
// "Tallas y condición" and "IBI".
import { ictioSiteValues, ictioAddToRow } from './vars.js';
import { makeEffortCard } from './effort-card.js';
import { fishTbl, nShortOf } from './tbl.js';
import { fishRows } from './page-data.js';
import { cpueCardHtml } from './cpue-card.js';
import { SLOTS } from '../frame/registry.js';
import { renderLengthsTab, classWidthOf } from './lengths-tab.js';
import { renderIbiTab } from './ibi-tab.js';
import { fishLoadTargets } from './load-targets.js';
import { ictioExportSheets, bookInput } from './book.js';
import { measuresToNumbers, measuresNotice } from './store.js';

export function fishFeature(ctx) {
  const card = makeEffortCard(ctx);
  // The interpreted fish rows of the current table, shared with the tabs.
  const irows = (tbl) => fishRows(ctx, tbl.species);

  // Every site's fish values and the variables offered, once per change of
  // the state, the view or the measure.
  let cache = null;
  function values() {
    const key = `${ctx.version()}\u0000${ctx.view}\u0000${ctx.state.unit}`;
    if (cache && cache.key === key && cache.state === ctx.state) return cache.values;
    const tbl = fishTbl(ctx);
    const v = ictioSiteValues(tbl, irows(tbl), nShortOf(ctx));
    cache = { key, state: ctx.state, values: v };
    return v;
  }

  return {
    name: 'fish',
    api: { values, drawEffort: () => card.draw(), fishTbl: () => fishTbl(ctx), irows: () => irows(fishTbl(ctx)) },
    extraKeys: ['ictio'],
    rowAdditions: [(row, site) => ictioAddToRow(row, site, values())],
    idxVars: [() => values().vars],
    totals: [() => card.draw()],
    sheets: [{ n: 6, build: (book) => ictioExportSheets(book, bookInput(ctx, classWidthOf(ctx))) }],
    tabs: [
      { id: 'tab-ind', frag: 'ind', n: 5, title: 'Tallas y condición', when: (c) => c.G.ictio === true, render: (host) => renderLengthsTab(ctx, host) },
      { id: 'tab-ibi', frag: 'ibi', n: 6, title: 'IBI', when: (c) => c.G.ictio === true, render: (host) => renderIbiTab(ctx, host) },
    ],
    cards: [
      { slot: SLOTS.alfaAfterTable, render: (holder) => { holder.innerHTML = cpueCardHtml(ctx, values()); } },
      { slot: SLOTS.sheetAfter, render: (holder) => card.drawInto(holder) },
    ],
    // The fish file holds no language.
    stateLang: false,
    loadTargets: fishLoadTargets(ctx),
    boot: [() => convertMeasures(ctx)],
  };
}

// Lengths and weights an earlier edition stored as typed become numbers at
// start-up, once the file as it was is kept aside; when it cannot be kept,
// nothing changes.
async function convertMeasures(ctx) {
  const raw = ctx.storedText();
  if (raw === null) return;
  const probe = measuresToNumbers(structuredClone({ ictio: ctx.state.ictio }), ctx.lang);
  if (probe.n === 0) return;
  const place = await ctx.keepAside(raw);
  if (place === null) return;
  measuresToNumbers(ctx.state, ctx.lang);
  ctx.touch();
  ctx.showNotice(measuresNotice(probe.decimal).replace('{0}', place), false, { append: true });
}
