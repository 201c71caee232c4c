// How the page answers while the load dialog reads a file: a timer in the
// page every 50 ms (how late each tick came) and a key press sent every
// 100 ms (how long each waited in the page before its handler ran, and
// its round trip from here). For the end-to-end tests and the benchmarks.
import { sleep, loadDialogState, chooseLoadFile } from './harness.js';

// Watches the page's answers while a file is read: a timer every 50 ms
// (how late each tick came), and the key presses sent every 100 ms (how
// long each waited in the page before its handler ran).
export const watch = (page) =>
  page.evaluate(() => {
    const w = { lag: 0, keys: [], ticks: 0 };
    let last = performance.now();
    w.timer = setInterval(() => {
      const now = performance.now();
      w.lag = Math.max(w.lag, now - last - 50);
      last = now;
      w.ticks++;
    }, 50);
    w.onKey = (e) => w.keys.push(performance.now() - e.timeStamp);
    document.addEventListener('keydown', w.onKey, true);
    window.__watch = w;
  });
export const watched = (page) =>
  page.evaluate(() => {
    const w = window.__watch;
    clearInterval(w.timer);
    document.removeEventListener('keydown', w.onKey, true);
    return { lag: w.lag, key: Math.max(0, ...w.keys), keys: w.keys.length, ticks: w.ticks };
  });

// Chooses a file and presses a key every 100 ms until the dialog shows a
// text or a message; gives what the dialog shows, how long it took and how
// the page answered meanwhile.
export async function readWatched(page, where) {
  await watch(page);
  const t0 = Date.now();
  await chooseLoadFile(page, where);
  let roundTrip = 0;
  for (;;) {
    const done = await page.evaluate(() => document.querySelector('#loadBox').value !== '' || document.querySelector('#loadError').textContent !== '');
    if (done) break;
    const k = Date.now();
    await page.keyboard.press('Shift');
    roundTrip = Math.max(roundTrip, Date.now() - k);
    await sleep(100);
  }
  const ms = Date.now() - t0;
  return { d: await loadDialogState(page), ms, roundTrip, ...(await watched(page)) };
}


// One export (buildExport, on the page with `here`, else through the job
// service) with the page's blocked stretches measured while key presses go
// every 100 ms: { done ('ok' or the error's text), ms (the export's time),
// task (the longest long task the page's observer saw, ms), sum (all of
// them, ms), key (the longest key-press wait, ms), keys (how many) }.
export async function probedExport(page, here) {
  await page.evaluate((onPage) => {
    window.__tasks = [];
    window.__keys = [];
    window.__probe?.disconnect();
    window.__probe = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__tasks.push(e.duration);
    });
    window.__probe.observe({ type: 'longtask' });
    if (!window.__keyHeard) {
      window.__keyHeard = true;
      document.addEventListener('keydown', (e) => window.__keys.push(performance.now() - e.timeStamp), true);
    }
    window.__done = null;
    const t0 = performance.now();
    window.aquor.export.buildExport({ here: onPage, bytes: false }).then(
      () => { window.__done = { done: 'ok', ms: performance.now() - t0 }; },
      (e) => { window.__done = { done: String(e) }; },
    );
  }, here);
  for (;;) {
    await page.keyboard.press('Shift');
    if (await page.evaluate(() => window.__done)) break;
    await sleep(100);
  }
  return page.evaluate(() => {
    window.__probe.disconnect();
    const t = window.__tasks;
    const most = (a) => a.reduce((m, x) => Math.max(m, x), 0);
    return { ...window.__done, task: most(t), sum: t.reduce((a, b) => a + b, 0), key: most(window.__keys), keys: window.__keys.length };
  });
}
