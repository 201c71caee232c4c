// The tests on site groups as one feature: the tab "Grupos de sitios" and
// its workbook sheet. The factors come from the siteFactors point, the
// similarities from the similarities point; nothing here names who gives
// them.
import { makeGroups, resultTables } from './groups-tab.js';
import { groupsSheet } from './book.js';
import { planRun, runInput } from './run.js';
import { groupsJob } from './groups-job.js';

export function groupsFeature(ctx) {
  const tab = makeGroups(ctx);
  // The run of the settings shown, on the page's thread, through the job
  // service (for the tests: the same answer as the worker's).
  const runHere = () => {
    const plan = planRun(ctx, tab.settings());
    if (plan.error || plan.why) return null;
    return ctx.jobs.here('groups', runInput(plan).input);
  };
  // The workbook's sheet: the answer shown when it is for the table and
  // settings of now, else the same job run here.
  const sheet = (book) => {
    const plan = planRun(ctx, tab.settings());
    // A workbench without site factors has no such sheet.
    if (plan.error) return null;
    if (plan.why) return groupsSheet(book, { message: plan.why });
    const shown = tab.result();
    const out = shown && shown.key === plan.key && shown.table === plan.table ? shown.out : groupsJob(runInput(plan).input);
    return groupsSheet(book, { plan, out, tables: resultTables(plan, out) });
  };
  return {
    name: 'groups',
    api: { ...tab, runHere },
    // After the page's own tabs (the bar numbers them by their place).
    tabs: [{ id: 'tab-grupos', frag: 'grupos', n: 8, title: 'Grupos de sitios', render: (panel) => tab.render(panel) }],
    sheets: [{ n: 8.5, build: sheet }],
    // The choices behind the sheet "Grupos de sitios", where there are factors.
    bookParams: [() => {
      const st = tab.settings();
      if (planRun(ctx, st).error) return [];
      return [
        { label: 'Grupos de sitios: similitud', value: { bc: 'Bray-Curtis', jac: 'Jaccard', mh: 'Morisita-Horn' }[st.index] || st.index },
        { label: 'Grupos de sitios: permutaciones', value: st.count },
        { label: 'Grupos de sitios: semilla', value: st.seed },
        { ref: true, value: 'Anderson, M. J. (2001). A new method for non-parametric multivariate analysis of variance. Austral Ecology 26: 32-46.' },
        { ref: true, value: 'Dufrêne, M. y Legendre, P. (1997). Species assemblages and indicator species. Ecological Monographs 67: 345-366.' },
      ];
    }],
  };
}
