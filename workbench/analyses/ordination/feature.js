// The community ordination as one feature: its tab, after the tabs the
// page registered before it, the settings it keeps in the state (`ord`:
// the NMDS seed and starts, the permutations), and its workbook sheet.
import { makeOrdination } from './ord-tab.js';
import { ordinationSheet } from './book-ord.js';
import { settingsOf } from './model.js';

export function ordinationFeature(ctx) {
  const tab = makeOrdination(ctx);
  // The tab takes the number after the page's last tab so far.
  const before = ctx.registry.tabs.filter((t) => (typeof t.when === 'function' ? t.when(ctx) !== false : true));
  const n = Math.max(0, ...before.map((t) => t.n)) + 1;
  const envVars = () => ctx.registry.envVars.flatMap((v) => (typeof v === 'function' ? v(ctx) : v));
  const sheet = (book) =>
    ordinationSheet(book, {
      table: ctx.rows(), vars: envVars(), settings: settingsOf(ctx.state), choice: tab.choice(), tabDone: tab.result(), fmt: ctx.fmt,
    });
  return {
    name: 'ordination',
    api: tab,
    tabs: [{ id: 'tab-ord', frag: 'ord', n, title: 'Ordenación', render: (panel) => tab.render(panel) }],
    extraKeys: ['ord'],
    // After the sheets of the group's own analyses.
    sheets: [{ n: 7.5, build: sheet }],
  };
}
