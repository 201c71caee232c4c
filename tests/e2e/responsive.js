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

