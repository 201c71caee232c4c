// The constrained ordination as one feature: its tab and its workbook
// sheet, for every workbench.
import { makeRestricted, triplotData } from './tab.js';
import { restrictedSheet } from './book.js';
import { constrainedJob } from './model.js';
import { METHOD_NAMES, AGAINST } from './view.js';

const SIM_NAMES = { bc: 'Bray-Curtis', jac: 'Jaccard', mh: 'Morisita-Horn' };

// The workbook's record of the settings: method, similarity, permutations
// and seed, the Mantel test, and the references of the methods.
function restrictedParams(st) {
  const against = AGAINST.find((a) => a.key === st.against) || AGAINST[0];
  return [
    { label: 'Ordenación restringida: método', value: { text: METHOD_NAMES[st.method] } },
    { label: 'Ordenación restringida: similitud de db-RDA y Mantel', value: SIM_NAMES[st.index] },
    { label: 'Ordenación restringida: permutaciones', value: st.count },
    { label: 'Ordenación restringida: semilla', value: st.seed },
    { label: 'Prueba de Mantel', value: { text: `${st.mantel === 'spearman' ? 'Spearman' : 'Pearson'} · frente a: ${against.name}` } },
    { ref: true, value: 'Legendre, P. y Legendre, L. (2012). Numerical ecology, 3.ª ed. Elsevier, Ámsterdam (RDA, CCA, db-RDA, partición de la variación, prueba de Mantel).' },
    { ref: true, value: 'Blanchet, F. G., Legendre, P. y Borcard, D. (2008). Forward selection of explanatory variables. Ecology 89: 2623-2632.' },
  ];
}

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
    // The choices behind the sheet "Restringida y Mantel".
    bookParams: [() => restrictedParams(tab.settings())],
  };
}
