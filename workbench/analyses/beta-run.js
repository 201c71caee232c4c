// The beta tab's work on a large table, run as the frame's job "beta"
// (beta-job.js) off the page, with the frame's progress line. One job at a
// time: a newer table cancels the one under way, and only the answer for
// the table still shown reaches the tab.
import * as B from './beta.js';
import { JOB_SITES, betaInput, betaResult } from './beta-job.js';

const working = (pct) => `Calculando la similitud entre sitios… ${pct} %`;

export function makeBetaRun(ctx) {
  // The job under way: its table and its AbortController; then the job of
  // the other trees (`rest`), which the tab does not wait for.
  let running = null;
  let rest = null;
  let shownIn = null;
  function stop() {
    running?.abort.abort();
    running = null;
    shownIn?.querySelector('#betaMaps')?.classList.remove('beta-busy');
  }
  function stopRest() {
    rest?.abort();
    rest = null;
  }
  // The trees the tab does not show, as a job of their own once it is
  // drawn: each goes into the tab's record k unless the page made it
  // meanwhile (a press on its index).
  function restOf(k, first, still) {
    stopRest();
    const others = B.INDICES.map((x) => x.key).filter((key) => key !== first && !k.trees[key]);
    const job = others.length ? betaInput(k.c.vectors) : null;
    if (!job) return;
    const abort = new AbortController();
    rest = abort;
    ctx.jobs.run('beta', { ...job.input, trees: others, matrices: false }, { transfer: job.transfer, signal: abort.signal }).then(
      (out) => {
        if (rest !== abort) return;
        rest = null;
        if (!still()) return;
        const r = betaResult(out);
        for (const key of others) k.trees[key] ??= r.trees[key];
      },
      () => {
        if (rest === abort) rest = null;
      },
    );
  }
  // Starts the work for table t when it is large, and gives true; once the
  // answer is in, if t is still the table, draw(k, shown) hands the tab its
  // record of the work ({ table, c, M, trees }), to draw when the tab in
  // host is shown (a hidden tab keeps it for its next drawing). The
  // answer holds the tree of index `first` (the one the tab shows); the
  // others follow in a job of their own. False for a small table: the
  // page does the work itself.
  function start(t, host, draw, first = 'mh') {
    if (running && running.table === t) return true;
    stop();
    stopRest();
    const c = B.comparedSites(t.active, t.vecOf);
    const job = c.sites.length >= JOB_SITES ? betaInput(c.vectors) : null;
    if (!job) return false;
    const mine = { table: t, abort: new AbortController() };
    running = mine;
    shownIn = host;
    host.querySelector('#betaMaps').classList.add('beta-busy');
    const progressLine = {
      host: host.querySelector('#betaJob'),
      text: (p) => working(ctx.fmt(p && p.total ? Math.floor((100 * p.done) / p.total) : 0)),
    };
    const still = () => ctx.rows() === t;
    const shown = () => host.isConnected && !host.hidden;
    ctx.jobs.run('beta', { ...job.input, trees: [first] }, { transfer: job.transfer, signal: mine.abort.signal, progressLine }).then(
      (out) => {
        if (running !== mine) return;
        stop();
        const r = betaResult(out);
        if (!still()) return;
        const k = { table: t, c, M: r.M, trees: r.trees };
        draw(k, shown());
        restOf(k, first, still);
      },
      (e) => {
        if (running !== mine) return;
        stop();
        // Cancelled by hand: the tab stays as it was. A job that failed
        // (a worker out of memory) leaves the work to the page.
        if (e?.name !== 'JobCancelled' && still() && shown()) draw({ table: t, c, M: B.simMatrices(c.vectors), trees: {} }, true);
      },
    );
    return true;
  }
  return {
    start,
    stop: () => {
      stop();
      stopRest();
    },
    busy: () => running !== null,
  };
}
