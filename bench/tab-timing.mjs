// What the tab benchmarks share: a program over a data folder holding one
// state, a 1366 × 900 page on a workbench tab, and the timing of repeated
// drawings of that tab up to the painted frame.
import os from 'node:os';
import { Home, Program, newPage, openWorkbench, closeBrowser } from '../tests/e2e/harness.js';

export const machine = () => `machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}`;

// Opens group `id` at `hash` over `state`; gives { page, close }.
export async function openTab(id, state, hash) {
  const home = new Home();
  home.writeState(id, state);
  const program = await Program.start(home);
  const page = await newPage({ viewport: { width: 1366, height: 900 } });
  await openWorkbench(page, program.base, id, hash);
  const close = async () => {
    await closeBrowser();
    await program.stop();
    home.remove();
  };
  return { page, close };
}

// Draws the tab of feature `name` (window.aquor[name].render) into panel
// `panelId` runs + 1 times, the first not counted; each time runs from the
// call to the second animation frame after it. Gives the sorted times.
export const timeRenders = (page, name, panelId, runs) =>
  page.evaluate(
    async ([feature, id, k]) => {
      const out = [];
      const panel = document.getElementById(id);
      for (let i = 0; i < k + 1; i++) {
        const t0 = performance.now();
        window.aquor[feature].render(window.aquor, panel);
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        if (i > 0) out.push(performance.now() - t0);
      }
      return out.sort((a, b) => a - b);
    },
    [name, panelId, runs],
  );

// "median … ms to the next frame (min …, max …), n draws".
export const summary = (times) =>
  `median ${times[Math.floor(times.length / 2)].toFixed(0)} ms to the next frame ` +
  `(min ${times[0].toFixed(0)}, max ${times[times.length - 1].toFixed(0)}), ${times.length} draws`;
