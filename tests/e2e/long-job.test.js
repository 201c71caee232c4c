// A job of about ten seconds off the page, in the browser, on a workbench
// served by the real program: the beta tab's matrices and trees of 3000
// sites. A key typed into a text box every 100 ms reaches its input
// handler within 16 ms all along; the progress line appears once the job
// has lasted 300 ms (a shorter job shows none); "Cancelar" leaves the state
// and the page as they were.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor, sleep } from './harness.js';
import { tableState } from '../../bench/tab-timing.mjs';

after(closeBrowser);

// 3000 sites × 1400 taxa, four cells in five filled: the job takes about
// ten seconds on a quiet machine.
const LONG = tableState({ taxa: 1400, sites: 3000, fill: 0.8, seed: 9 });
// 600 sites × 20 taxa: a job too (from 500 sites on), of a few
// milliseconds.
const SHORT = tableState({ taxa: 20, sites: 600, fill: 0.3, seed: 9 });

const LINE = '#betaJob .job-progress';
const busy = (page) => page.evaluate(() => !!document.querySelector('#betaMaps.beta-busy'));

// In the page: a text box outside every feature (its typing is no edit of
// the table) whose input handler notes how long each key waited, and a
// watch on the progress line: when the job began and when its line showed.
const probe = () => {
  const box = document.createElement('input');
  box.id = 'probeBox';
  box.setAttribute('data-own-undo', '');
  box.style.position = 'fixed';
  box.style.top = '0';
  box.style.left = '0';
  document.body.appendChild(box);
  window.waits = [];
  box.addEventListener('input', (e) => window.waits.push(performance.now() - e.timeStamp));
  window.lineShown = null;
  new MutationObserver(() => {
    const el = document.querySelector('#betaJob .job-progress');
    if (el && !el.hidden && window.lineShown === null) window.lineShown = performance.now();
  }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
};

// Starts the tab's job for the table as it is now (a change of the state,
// its save finished first): gives when it started.
const startJob = (page) =>
  page.evaluate(async () => {
    window.aquor.touch();
    await window.aquor.flushSave(false);
    window.lineShown = null;
    const at = performance.now();
    window.jobFrom = at;
    window.aquor.drawTab('tab-beta');
    return at;
  });

test('a job of ten seconds: keys typed every 100 ms answered within 16 ms, its progress line after 300 ms', { timeout: 900000 }, async (t) => {
  await withWorkbench({ id: 'zooplancton', state: LONG, hash: '#beta' }, async (page) => {
    // The first drawing, from the job the tab starts when shown.
    await page.waitForFunction(() => !document.querySelector('#betaMaps.beta-busy') && document.querySelector('#betaDendro svg'), null, { timeout: 600000 });
    await page.evaluate(probe);
    await page.focus('#probeBox');
    const from = await startJob(page);
    assert.ok(await busy(page), 'the job is under way');
    let keys = 0;
    while (await busy(page)) {
      await page.keyboard.type('a');
      keys++;
      await sleep(100);
    }
    const got = await page.evaluate(() => ({ waits: window.waits, lineShown: window.lineShown, now: performance.now(), text: document.querySelector('#probeBox').value }));
    const lasted = got.now - from;
    const longest = Math.max(...got.waits);
    t.diagnostic(`the job lasted ${(lasted / 1000).toFixed(1)} s; ${got.waits.length} keys, the longest wait ${longest.toFixed(1)} ms; the line shown after ${Math.round(got.lineShown - from)} ms`);
    assert.ok(lasted > 7000, `a long job: ${Math.round(lasted)} ms`);
    assert.equal(got.waits.length, keys, 'every key reached its handler');
    assert.equal(got.text.length, keys, 'and the box');
    assert.ok(got.waits.length >= 50, `${got.waits.length} keys`);
    assert.ok(longest < 16, `key waits ${got.waits.map((w) => w.toFixed(1)).join(' ')}`);
    // The line, once the job had lasted 300 ms (and not much later).
    assert.ok(got.lineShown !== null, 'the progress line was shown');
    assert.ok(got.lineShown - from >= 300 && got.lineShown - from < 1500, `shown after ${got.lineShown - from} ms`);
    await waitFor(() => page.evaluate(() => !document.querySelector('#betaJob .job-progress')), { what: 'the line gone' });
  });
});

test('"Cancelar" on a long job leaves the state and the page as they were; a short job shows no line', { timeout: 900000 }, async () => {
  await withWorkbench({ id: 'zooplancton', state: LONG, hash: '#beta' }, async (page) => {
    await page.waitForFunction(() => !document.querySelector('#betaMaps.beta-busy') && document.querySelector('#betaDendro svg'), null, { timeout: 600000 });
    await page.evaluate(probe);
    const view = () => page.evaluate(() => ({
      state: JSON.stringify(window.aquor.state),
      tab: document.querySelector('#p-beta').innerHTML.length,
      dendro: document.querySelector('#betaDendro').innerHTML,
      cap: document.querySelector('#betaCap').textContent,
      maps: [...document.querySelectorAll('#betaMaps [data-map]')].map((m) => m.innerHTML.length),
    }));
    const was = await view();
    await startJob(page);
    await page.waitForSelector(`${LINE}:not([hidden])`, { timeout: 5000 });
    await sleep(500);
    await page.click(`${LINE} button`);
    await waitFor(async () => !(await busy(page)) && !(await page.$(LINE)), { what: 'the job stopped' });
    await sleep(1000);
    assert.deepEqual(await view(), was);
    assert.equal(await page.evaluate(() => window.aquor.jobs.workers()), 0, 'the cancelled job\'s worker is ended');
  });
  await withWorkbench({ id: 'zooplancton', state: SHORT, hash: '#beta' }, async (page) => {
    await page.waitForFunction(() => !document.querySelector('#betaMaps.beta-busy') && document.querySelector('#betaDendro svg'), null, { timeout: 60000 });
    await page.evaluate(probe);
    await page.evaluate(() => {
      window.started = 0;
      const run = window.aquor.jobs.run;
      window.aquor.jobs.run = (...a) => {
        window.started++;
        return run(...a);
      };
    });
    await startJob(page);
    await waitFor(async () => !(await busy(page)), { what: 'the short job ended' });
    await sleep(400);
    const got = await page.evaluate(() => ({ started: window.started, shown: window.lineShown, took: performance.now() - window.jobFrom }));
    // The job of the tree shown, then the one of the other two trees.
    assert.equal(got.started, 2, 'the jobs ran');
    assert.equal(got.shown, null, 'no progress line for a short job');
  });
});
