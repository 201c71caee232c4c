// The effort card of the fish workbench in the browser:
// 1. 300 sites × 40 species (30 % filled), an effort at every site: the card
//    drawn anew (its element gone, as after a redraw of the sheet) and
//    brought up to date in place (the same sites, as after a refresh of the
//    sheet's totals), from the call to the second animation frame after it
//    and as the synchronous part alone;
// 2. 100 sites × 80 species, an effort at every site: one keystroke in a
//    cell of the sheet (the input event's handler, synchronously), with the
//    card following the totals and with the card's hook taken out.
// Prints medians over the runs, in ms; needs the built program.
//
//   node bench/effort_card.mjs [runs]
import { tableState, openTab, machine } from './tab-timing.mjs';

const runs = Number(process.argv[2] || 40);
const med = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const withEffort = (state) => {
  const values = {};
  state.sites.forEach((s, i) => { values[s.id] = String(1 + (i % 7)) + ',5'; });
  state.ictio = { esf: { values, unidad: 'horas-red' } };
  state.unidad = 'Red de espera';
  return state;
};

async function cardFigures() {
  const { page, close } = await openTab('peces', withEffort(tableState({ taxa: 40, sites: 300, fill: 0.3, names: true })), '#datos');
  try {
    const got = await page.evaluate(async (n) => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const out = { fresh: [], freshSync: [], inPlace: [], inPlaceSync: [], rows: 0 };
      for (let i = 0; i < n + 1; i++) {
        document.getElementById('effortCard').remove();
        await frame();
        let t0 = performance.now();
        window.aquor.fish.drawEffort();
        const sync = performance.now() - t0;
        await frame();
        const all = performance.now() - t0;
        t0 = performance.now();
        window.aquor.fish.drawEffort();
        const sync2 = performance.now() - t0;
        await frame();
        const all2 = performance.now() - t0;
        if (i > 0) {
          out.fresh.push(all); out.freshSync.push(sync); out.inPlace.push(all2); out.inPlaceSync.push(sync2);
        }
      }
      out.rows = document.querySelectorAll('#effortCard tbody tr').length;
      return out;
    }, runs);
    console.log(`300 sites (${got.rows} rows), card drawn anew: median ${med(got.freshSync).toFixed(2)} ms synchronous, ${med(got.fresh).toFixed(1)} ms to the next frame`);
    console.log(`300 sites, card brought up to date in place: median ${med(got.inPlaceSync).toFixed(2)} ms synchronous, ${med(got.inPlace).toFixed(1)} ms to the next frame`);
  } finally {
    await close();
  }
}

async function typingFigures() {
  const { page, close } = await openTab('peces', withEffort(tableState({ taxa: 80, sites: 100, fill: 0.3 })), '#datos');
  try {
    const got = await page.evaluate(async (n) => {
      const input = document.querySelector('#sheet input[data-r="3"][data-c="2"]');
      const hooks = window.aquor.registry.totals;
      const card = hooks.slice();
      const one = (v) => {
        input.value = String(v);
        const t0 = performance.now();
        input.dispatchEvent(new Event('input', { bubbles: true }));
        return performance.now() - t0;
      };
      const out = { with: [], without: [] };
      for (let i = 0; i < n + 1; i++) {
        // With and without the card, alternating, so that both see the same machine.
        hooks.splice(0, hooks.length, ...card);
        const a = one(10 + (i % 9));
        await new Promise((r) => setTimeout(r, 5));
        hooks.length = 0;
        const b = one(20 + (i % 9));
        await new Promise((r) => setTimeout(r, 5));
        if (i > 0) {
          out.with.push(a);
          out.without.push(b);
        }
      }
      hooks.splice(0, hooks.length, ...card);
      return out;
    }, runs * 3);
    console.log(`typing in a cell, 100 sites × 80 species: median ${med(got.with).toFixed(2)} ms with the card, ${med(got.without).toFixed(2)} ms without (difference ${(med(got.with) - med(got.without)).toFixed(2)} ms)`);
  } finally {
    await close();
  }
}

console.log(machine());
await cardFigures();
await typingFigures();
