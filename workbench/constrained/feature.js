// The constrained ordination as one feature: its tab and its workbook
// sheet, for every workbench.
import { makeRestricted, triplotData } from './tab.js';
import { restrictedSheet } from './book.js';
import { constrainedJob } from './model.js';

export function constrainedFeature(ctx) {
  const tab = makeRestricted(ctx);
  // The sheet: the tab's result for the state and settings shown, or the
  // same work done here when the tab has not run it.
  function sheet(book) {
    const b = tab.forBook();
    const settings = tab.settings();
    if (b.why) return restrictedSheet(book, { why: b.why, settings, fmt: ctx.fmt });
    let l = b;
    if (b.pending) {
      const cur = b.pending;
      l = { res: constrainedJob({ ...cur.job, Y: cur.job.Y.slice() }), input: cur.input, names: cur.input.taxa.map((j) => cur.t.species[j].name) };
    }
    return restrictedSheet(book, {
      res: l.res, input: l.input, settings, vars: l.input.terms.map((t) => t.name),
      triplot: triplotData(l.res, l.input, l.names, ctx.fmt, tab.colourBy()), fmt: ctx.fmt,
    });
  }
  return {
    name: 'constrained',
    api: tab,
    tabs: [{ id: 'tab-restr', frag: 'restringida', n: 10, title: 'Ordenación restringida', render: (panel) => tab.render(panel) }],
    sheets: [{ n: 9.5, build: sheet }],
  };
}
