// The community ordination as one feature: its tab, after the page's own
// tabs and the tests on site groups, the settings it keeps in the state (`ord`:
// the NMDS seed and starts, the permutations), and its workbook sheet.
import { makeOrdination } from './ord-tab.js';
import { ordinationSheet, prepareSheet } from './book-ord.js';
import { settingsOf, methodOf, TRANSFORMS } from './model.js';

export function ordinationFeature(ctx) {
  const tab = makeOrdination(ctx);
  const envVars = () => ctx.registry.envVars.flatMap((v) => (typeof v === 'function' ? v(ctx) : v));
  const opts = () => ({ table: ctx.rows(), vars: envVars(), settings: settingsOf(ctx.state), choice: tab.choice(), tabDone: tab.result() });
  // The sheet's work, done as jobs before the workbook's sheets are built.
  let prepared = null;
  const prepare = async (c, { run }) => {
    prepared = null;
    prepared = await prepareSheet(opts(), run, Math.max(1, (ctx.jobs?.size ?? 4)));
  };
  const sheet = (book) => ordinationSheet(book, { ...opts(), prepared, fmt: ctx.fmt });
  return {
    name: 'ordination',
    api: tab,
    tabs: [{ id: 'tab-ord', frag: 'ord', n: 9, title: 'Ordenación', render: (panel) => tab.render(panel) }],
    extraKeys: ['ord'],
    // After the sheets of the group's own analyses and of the site groups.
    sheets: [{ n: 9, build: sheet }],
    bookPrepare: [prepare],
    // The choices behind the sheet "Ordenación".
    bookParams: [() => {
      const st = settingsOf(ctx.state);
      const p = tab.choice();
      return [
        { label: 'Ordenación: método en pantalla', value: { text: methodOf(p.method).title } },
        { label: 'Ordenación: transformación', value: { text: (TRANSFORMS.find((t) => t.key === p.transform) || TRANSFORMS[0]).name } },
        { label: 'NMDS: inicios', value: st.starts },
        { label: 'NMDS: semilla', value: st.seed },
        { label: 'Variables ajustadas: permutaciones', value: st.permutations },
        { ref: true, value: 'Kruskal, J. B. (1964). Nonmetric multidimensional scaling: a numerical method. Psychometrika 29: 115-129.' },
      ];
    }],
  };
}
