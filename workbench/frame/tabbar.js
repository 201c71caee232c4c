// The tab bar: the tabs the features registered, their buttons and panels,
// which one is shown, and the redrawing after a change or a new width.
import { esc } from './views.js';

// What a tab shows while this version has no content for it.
export const NOT_YET = 'Esta sección todavía no está disponible en esta versión.';

// The tab a page opens on: the one the address names, else the one
// remembered for this window, else the home tab; one this workbench lacks
// gives way to the home tab. `available`: the page's tabs { id, frag, home },
// in order (without a home tab, the first stands for it).
export function startTab(hash, remembered, available) {
  const frag = String(hash || '').replace(/^#/, '');
  const named = available.find((t) => t.frag === frag);
  const home = (available.find((t) => t.home) || available[0]).id;
  const wanted = named ? named.id : remembered || home;
  return available.some((t) => t.id === wanted) ? wanted : home;
}

// The tabs of a page: those registered that the page wants (`when`), in
// the order of their numbers. Each needs an id, a fragment, a number and a
// title, and no two share an id or a fragment.
export function pageTabs(registered, ctx) {
  const out = registered.filter((t) => typeof t.when !== 'function' || t.when(ctx) !== false);
  const seen = new Set();
  for (const t of out) {
    for (const k of ['id', 'frag', 'title']) if (typeof t[k] !== 'string' || t[k] === '') throw new Error(`a tab needs its ${k}: ${t.id}`);
    if (typeof t.n !== 'number') throw new Error(`a tab needs its number: ${t.id}`);
    for (const key of [t.id, '#' + t.frag]) {
      if (seen.has(key)) throw new Error('two tabs share ' + key);
      seen.add(key);
    }
  }
  return out;
}

// The tab bar's buttons and panels as HTML: a tab without a drawing says
// that this version has none. The buttons are numbered in their order: a
// tab's number places it among the features' tabs, and a page without
// some of them still counts 1, 2, 3… without a gap.
export function tabsHtml(tabs) {
  return {
    buttons: tabs
      .map((t, i) => `<button type="button" role="tab" class="tab" id="${esc(t.id)}" aria-controls="p-${esc(t.frag)}" aria-selected="false" tabindex="-1"><span class="n">${i + 1}</span><span class="t">${esc(t.title)}</span></button>`)
      .join(''),
    panels: tabs
      .map((t) => {
        const body = typeof t.render === 'function' ? '' : `<div class="card"><p class="empty">${esc(NOT_YET)}</p></div>`;
        return `<section class="panel" id="p-${esc(t.frag)}" role="tabpanel" aria-labelledby="${esc(t.id)}" hidden>${body}</section>`;
      })
      .join(''),
  };
}

// The tab next to `id` in `available` for an arrow key, wrapping around.
export function nextTab(available, id, key) {
  const i = available.indexOf(id);
  const step = key === 'ArrowRight' ? 1 : available.length - 1;
  return available[(i + step) % available.length];
}

// The page's tab bar over the tabs given to `use` (once the features have
// registered). deps: hideTip(), remember(id) (keeps the tab shown for this
// window), resized() (what else redraws after a new width).
export function makeTabBar({ hideTip, remember, resized }) {
  let available = [];
  let home = null;
  let current = null;
  const tabOf = (id) => available.find((t) => t.id === id);
  const panelOf = (id) => document.getElementById('p-' + tabOf(id).frag);

  function drawTab(id) {
    const t = tabOf(id);
    if (t && typeof t.render === 'function') t.render(panelOf(id));
  }
  const redrawHome = () => {
    if (home) drawTab(home);
  };
  // The home tab and the one shown over it.
  const redrawShown = () => {
    redrawHome();
    if (current && current !== home) drawTab(current);
  };

  function selectTab(id) {
    if (!available.some((t) => t.id === id)) id = available[0].id;
    current = id;
    for (const t of available) {
      const on = t.id === id;
      const btn = document.getElementById(t.id);
      btn.setAttribute('aria-selected', on ? 'true' : 'false');
      btn.tabIndex = on ? 0 : -1;
      document.getElementById('p-' + t.frag).hidden = !on;
    }
    hideTip();
    if (id !== home) drawTab(id);
    remember(id);
  }

  function build() {
    const html = tabsHtml(available);
    document.querySelector('#tabs').innerHTML = html.buttons;
    document.querySelector('#panels').innerHTML = html.panels;
    const ids = available.map((t) => t.id);
    for (const t of available) {
      const btn = document.getElementById(t.id);
      btn.addEventListener('click', () => selectTab(t.id));
      btn.addEventListener('keydown', (ev) => {
        if (ev.key !== 'ArrowRight' && ev.key !== 'ArrowLeft') return;
        ev.preventDefault();
        const next = nextTab(ids, t.id, ev.key);
        selectTab(next);
        document.getElementById(next).focus();
      });
    }
  }

  // Redraws the visible analysis after a change of the width.
  let lastWidth = 0;
  let resizeTimer = null;
  const onResize = () => {
    window.clearTimeout(resizeTimer);
    resizeTimer = window.setTimeout(() => {
      const w = window.innerWidth;
      if (Math.abs(w - lastWidth) < 8) return;
      lastWidth = w;
      if (current && current !== home) drawTab(current);
      resized();
    }, 150);
  };
  // Builds the bar, draws the home tab and shows `id`; redraws on a new width.
  const show = (id) => {
    build();
    redrawHome();
    selectTab(id);
    lastWidth = window.innerWidth;
    window.addEventListener('resize', onResize);
  };

  return {
    // Takes the page's tabs (pageTabs): the home tab is the one marked so,
    // else the first.
    use(tabs) {
      available = tabs;
      home = (available.find((t) => t.home) || available[0] || {}).id ?? null;
    },
    tabs: () => available,
    current: () => current,
    drawTab, selectTab, redrawShown, redrawHome, show,
  };
}
