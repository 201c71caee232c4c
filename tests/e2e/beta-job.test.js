// The beta tab's work off the page on a large table, in the browser: the
// job's answer from a real worker equals the same module run on the page
// (here()), to the last bit; the progress line with "Cancelar"; the page
// answers key presses within a frame while the job runs; a newer state
// cancels the job and only its own answer is drawn; "Cancelar" leaves the
// state and the tab as they were.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, waitFor, sleep } from './harness.js';
import { tableState } from '../../bench/tab-timing.mjs';

after(closeBrowser);

// In the page: the job's input for the sites' vectors, the entries above 0
// of each site in taxon order with their totals and sums of squares, and
// the sites the tab compares (those with a value above 0).
const PAGE_HELPERS = () => {
  window.betaInputOf = (vectors) => {
    const n = vectors.length;
    const len = n ? vectors[0].length : 0;
    const off = new Int32Array(n + 1);
    const N = new Float64Array(n);
    const Q = new Float64Array(n);
    const idx = [];
    const val = [];
    vectors.forEach((v, i) => {
      let s = 0;
      let q = 0;
      for (let t = 0; t < len; t++) {
        if (v[t] > 0) {
          idx.push(t);
          val.push(v[t]);
          s += v[t];
          q += v[t] * v[t];
        }
      }
      off[i + 1] = idx.length;
      N[i] = s;
      Q[i] = q;
    });
    return { n, len, off, idx: Int32Array.from(idx), val: Float64Array.from(val), N, Q };
  };
  window.comparedVectors = () => {
    const t = window.aquor.rows();
    return t.active.map((s) => t.vecOf(s)).filter((v) => v.some((x) => x > 0));
  };
  window.sameBytes = (a, b) => {
    if (a.constructor !== b.constructor || a.length !== b.length) return false;
    const x = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
    const y = new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
    for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
    return true;
  };
};

const SMALL = {
  formato: 2, unit: 'individuos', example: false,
  sites: [{ id: 'a', code: 'P1', name: '' }, { id: 'b', code: 'P2', name: '' }, { id: 'c', code: 'P3', name: '' }],
  species: [
    { name: 'Daphnia', counts: { a: 10, c: 10 } },
    { name: 'Bosmina', counts: { b: 4 } },
    { name: 'Cyclops', counts: { a: 3, b: 3 } },
  ],
};

test('a worker\'s answer equals the same job run on the page, bit for bit, and the hand-worked matrices', async () => {
  await withWorkbench({ id: 'zooplancton', state: SMALL, hash: '#beta' }, async (page) => {
    await page.evaluate(PAGE_HELPERS);
    const got = await page.evaluate(async () => {
      const out = [];
      // The hand-worked table, then a random one with repeated sites.
      let s = 9;
      const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
      const random = Array.from({ length: 300 }, () => Array.from({ length: 40 }, () => (rnd() < 0.2 ? Math.ceil(rnd() * 50) : 0)));
      for (let i = 100; i < 160; i++) random[i] = [...random[i - 100]];
      for (const vectors of [[[10, 0, 3], [0, 4, 3], [10, 0, 0]], random.filter((v) => v.some((x) => x > 0))]) {
        const w = await window.aquor.jobs.run('beta', window.betaInputOf(vectors));
        const h = await window.aquor.jobs.here('beta', window.betaInputOf(vectors));
        const same = [];
        for (const k of ['jac', 'mh', 'bc']) {
          same.push(window.sameBytes(w.cells[k], h.cells[k]));
          for (const part of ['left', 'right', 'h']) same.push(window.sameBytes(w.trees[k][part], h.trees[k][part]));
          same.push(Object.is(w.trees[k].r, h.trees[k].r));
        }
        out.push({ n: w.n, same, first: { jac: [...w.cells.jac.subarray(0, 3)], mh: [...w.cells.mh.subarray(0, 3)], bc: [...w.cells.bc.subarray(0, 3)] } });
      }
      return { out, workers: window.aquor.jobs.workers() };
    });
    assert.ok(got.workers >= 1, 'the job ran in a worker');
    for (const o of got.out) assert.ok(o.same.every(Boolean), `n ${o.n}: ${o.same}`);
    // P1 against P1, P2, P3: Jaccard 1, 1/3, 1/2; Morisita-Horn 1, 0.1712,
    // 0.9353; Bray-Curtis 1, 0.3, 20/23.
    const [hand] = got.out;
    assert.equal(hand.n, 3);
    const near = (a, b) => Math.abs(a - b) < 5e-5;
    [[hand.first.jac, [1, 1 / 3, 0.5]], [hand.first.mh, [1, 0.1712, 0.9353]], [hand.first.bc, [1, 0.3, 20 / 23]]].forEach(([g, w]) =>
      assert.ok(g.every((v, i) => near(v, w[i])), `${g} against ${w}`));
  });
});

// 3000 sites × 200 taxa: the work takes about a second off the page.
const BIG = tableState({ taxa: 200, sites: 3000, fill: 0.15, seed: 5 });
// Twice the taxa, more filled: a job long enough for key presses while it
// runs, now that it builds one tree.
const BIGGER = tableState({ taxa: 400, sites: 3000, fill: 0.2, seed: 5 });

// The tab's dendrograms drawn since watchDraws(), each by its caption.
const watchDraws = (page) =>
  page.evaluate(() => {
    window.draws = [];
    new MutationObserver(() => {
      const svg = document.querySelector('#betaDendro svg');
      if (svg && svg !== window.lastSvg) {
        window.lastSvg = svg;
        window.draws.push(document.querySelector('#betaCap').textContent);
      }
    }).observe(document.querySelector('#betaCluster'), { childList: true, subtree: true, characterData: true });
  });
const busy = (page) => page.evaluate(() => !!document.querySelector('#betaMaps.beta-busy'));
const rOf = (page) =>
  page.evaluate(async () => {
    const h = await window.aquor.jobs.here('beta', window.betaInputOf(window.comparedVectors()));
    return window.aquor.fmt(h.trees.mh.r, 3);
  });

test('a large table: progress line, input answered within a frame, a newer state cancels the job, Cancelar leaves all as it was', async () => {
  await withWorkbench({ id: 'zooplancton', state: BIGGER, hash: '#beta' }, async (page) => {
    await page.evaluate(PAGE_HELPERS);
    // The first drawing, by a job.
    await page.waitForFunction(() => !document.querySelector('#betaMaps.beta-busy') && document.querySelector('#betaDendro svg'), null, { timeout: 120000 });
    const first = await page.textContent('#betaCap');
    assert.match(first, new RegExp(`cofenética ${(await rOf(page)).replace(',', '\\,')}$`));

    const line = '#betaJob .job-progress:not([hidden])';
    // A change of the state (its save finished first, as it is on the
    // page's thread): the job runs again; a key press every 100 ms meanwhile.
    await page.evaluate(async () => {
      window.delays = [];
      document.addEventListener('keydown', (e) => {
        if (document.querySelector('#betaMaps.beta-busy')) window.delays.push(performance.now() - e.timeStamp);
      });
      window.aquor.touch();
      await window.aquor.flushSave(false);
      window.aquor.drawTab('tab-beta');
    });
    assert.ok(await busy(page), 'the job is under way');
    await page.waitForSelector(line, { timeout: 5000 });
    assert.match(await page.textContent(line), /^Calculando la similitud entre sitios… \d+ % Cancelar$/);
    const trips = [];
    while (await busy(page)) {
      const t0 = performance.now();
      await page.keyboard.press('Shift');
      trips.push(performance.now() - t0);
      await sleep(100);
    }
    const delays = await page.evaluate(() => window.delays);
    assert.ok(delays.length >= 3, `keys answered during the job: ${delays.length}`);
    assert.ok(Math.max(...delays) < 16, `key delays ${delays.map((d) => d.toFixed(1))} (round trips ${trips.map((d) => d.toFixed(1))})`);
    await page.waitForFunction(() => !document.querySelector('#betaJob .job-progress'));

    // An edit while a job runs: the first half of the sites take the counts
    // of the second half. The job is started anew, and only its answer is
    // drawn.
    await watchDraws(page);
    await page.evaluate(async () => {
      window.aquor.touch();
      await window.aquor.flushSave(false);
      window.aquor.drawTab('tab-beta');
    });
    assert.ok(await busy(page), 'the job is under way');
    await sleep(150);
    const stateBefore = await page.evaluate(() => JSON.stringify(window.aquor.state));
    await page.evaluate(() => {
      for (const sp of window.aquor.state.species) {
        for (let i = 0; i < 1500; i++) {
          const v = sp.counts['s' + (i + 1500)];
          if (v === undefined) delete sp.counts['s' + i];
          else sp.counts['s' + i] = v;
        }
      }
      window.aquor.touch();
      window.aquor.drawTab('tab-beta');
    });
    await page.waitForFunction(() => window.draws.length > 0 && !document.querySelector('#betaJob .job-progress'), null, { timeout: 60000 });
    await sleep(300);
    const drawn = await page.evaluate(() => window.draws);
    // Drawn once, for the edited state, whose r differs from the one before.
    const rNew = await rOf(page);
    assert.ok(!first.endsWith(`cofenética ${rNew}`), `the edit changes r: ${first}, ${rNew}`);
    assert.equal(drawn.length, 1, `drawings: ${drawn}`);
    assert.ok(drawn[0].endsWith(`cofenética ${rNew}`), `${drawn[0]} for r ${rNew}`);
    assert.notEqual(stateBefore, await page.evaluate(() => JSON.stringify(window.aquor.state)));

    // Cancelar: the state and the tab stay as they were.
    const tab = () => page.evaluate(() => ({ state: JSON.stringify(window.aquor.state), dendro: document.querySelector('#betaDendro').innerHTML, cap: document.querySelector('#betaCap').textContent, maps: document.querySelector('#betaMaps').innerHTML.length }));
    const was = await tab();
    await page.evaluate(() => {
      window.draws = [];
      window.aquor.touch();
      window.aquor.drawTab('tab-beta');
    });
    await page.waitForSelector(line, { timeout: 5000 });
    await page.click(`${line} button`);
    await waitFor(async () => !(await busy(page)) && !(await page.$('#betaJob .job-progress')), { what: 'the job stopped' });
    await sleep(1500);
    assert.deepEqual(await tab(), was);
    assert.deepEqual(await page.evaluate(() => window.draws), []);
    assert.equal(await page.evaluate(() => window.aquor.jobs.workers()), 0, 'the cancelled job\'s worker is ended');

    // A job that ends while another tab is shown: its answer is kept, and
    // the tab is drawn from it when it is shown again, with no new job.
    await page.evaluate(async () => {
      window.aquor.touch();
      await window.aquor.flushSave(false);
      window.aquor.drawTab('tab-beta');
      window.aquor.selectTab(window.aquor.tabs[0].id);
    });
    assert.ok(await page.$eval('#p-beta', (p) => p.hidden));
    await waitFor(async () => !(await busy(page)), { timeout: 60000, what: 'the job ended' });
    await page.evaluate(() => {
      window.draws = [];
      window.aquor.selectTab('tab-beta');
    });
    assert.equal(await busy(page), false, 'no new job');
    await sleep(100);
    assert.equal((await page.evaluate(() => window.draws)).length, 1);
  });
});

test('the progress line in English and Portuguese', async () => {
  const want = {
    en: /^Working out the similarity between sites… \d+ % Cancel$/,
    pt: /^Calculando a similaridade entre locais… \d+ % Cancelar$/,
  };
  for (const [lang, re] of Object.entries(want)) {
    await withWorkbench({ id: 'zooplancton', state: BIG, lang, hash: '#beta' }, async (page) => {
      await page.waitForFunction(() => !document.querySelector('#betaMaps.beta-busy') && document.querySelector('#betaDendro svg'), null, { timeout: 120000 });
      await page.evaluate(async () => {
        window.aquor.touch();
        await window.aquor.flushSave(false);
        window.aquor.drawTab('tab-beta');
      });
      const line = '#betaJob .job-progress:not([hidden])';
      await page.waitForSelector(line, { timeout: 5000 });
      await waitFor(async () => re.test((await page.textContent(line)) || ''), { what: `${lang}: ${await page.textContent(line)}` });
    });
  }
});

test('the tree shown comes with the matrices; the other two follow in a job of their own, and a press on their index draws them', async () => {
  await withWorkbench({ id: 'zooplancton', state: BIG, hash: '#datos' }, async (page) => {
    await page.evaluate(PAGE_HELPERS);
    // What each beta job asks for, in order.
    await page.evaluate(() => {
      window.asked = [];
      const W = window.Worker;
      window.Worker = class extends W {
        postMessage(m, transfer) {
          if (m && m.name === 'beta') window.asked.push({ trees: m.input.trees, matrices: m.input.matrices !== false });
          return super.postMessage(m, transfer);
        }
      };
    });
    await page.evaluate(() => window.aquor.selectTab('tab-beta'));
    await page.waitForFunction(() => !document.querySelector('#betaMaps.beta-busy') && document.querySelector('#betaDendro svg'), null, { timeout: 120000 });
    await waitFor(() => page.evaluate(() => window.asked.length === 2), { timeout: 60000, what: 'the second job' });
    await sleep(2000);
    assert.deepEqual(await page.evaluate(() => window.asked), [
      { trees: ['mh'], matrices: true },
      { trees: ['jac', 'bc'], matrices: false },
    ]);
    // Jaccard's tree, from the second job: its r is the page's own run's.
    const want = await page.evaluate(async () => {
      const h = await window.aquor.jobs.here('beta', window.betaInputOf(window.comparedVectors()));
      return window.aquor.fmt(h.trees.jac.r, 3);
    });
    await page.click('[data-cl="jac"]');
    assert.match(await page.textContent('#betaCap'), new RegExp(`^Jaccard .*cofenética ${want.replace(',', '\\,')}$`));
    assert.equal((await page.evaluate(() => window.asked)).length, 2, 'no further job');
  });
});
