// A small "Descargar" menu on every chart of the page: whichever tab or
// card drew a chart host (an element of class `chart` holding an SVG), the
// frame shows the button at its top right corner while the pointer is over
// it. The menu's items are what features registered at `chartMenu`
// ({ label, run(host) }); the frame names none.

export const MENU_LABEL = 'Descargar';

// The chart host under an element, if it holds a chart.
const hostOf = (el) => {
  const h = el && typeof el.closest === 'function' ? el.closest('.chart') : null;
  if (!h || h.closest('.chart-export')) return null;
  return h.querySelector('svg') ? h : null;
};

// items(): the registered entries, read when the menu opens.
export function installChartMenu({ items, hideTip = () => {} }) {
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.className = 'chart-menu-btn';
  btn.id = 'chartMenuBtn';
  btn.textContent = MENU_LABEL;
  btn.setAttribute('aria-haspopup', 'menu');
  btn.hidden = true;
  const menu = document.createElement('div');
  menu.className = 'chart-menu';
  menu.id = 'chartMenu';
  menu.setAttribute('role', 'menu');
  menu.hidden = true;
  document.body.append(btn, menu);

  let host = null;
  let timer = null;
  const place = (el, at) => {
    const r = at.getBoundingClientRect();
    el.style.top = `${window.scrollY + r.top + 4}px`;
    el.style.left = `${window.scrollX + r.right - el.offsetWidth - 4}px`;
  };
  const closeMenu = () => {
    menu.hidden = true;
    btn.setAttribute('aria-expanded', 'false');
  };
  const hide = () => {
    if (!menu.hidden) return;
    btn.hidden = true;
    host = null;
  };
  const show = (h) => {
    window.clearTimeout(timer);
    if (host !== h) closeMenu();
    host = h;
    btn.hidden = false;
    place(btn, h);
  };
  document.addEventListener('pointerover', (ev) => {
    const h = hostOf(ev.target);
    if (h) show(h);
    else if (ev.target === btn || menu.contains(ev.target)) window.clearTimeout(timer);
    else if (host) {
      window.clearTimeout(timer);
      timer = window.setTimeout(hide, 400);
    }
  });
  const openMenu = () => {
    if (!host) return;
    hideTip();
    menu.replaceChildren(
      ...items().map((it) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.setAttribute('role', 'menuitem');
        b.textContent = it.label;
        b.addEventListener('click', async () => {
          const h = host;
          closeMenu();
          hide();
          if (h) await it.run(h);
        });
        return b;
      }),
    );
    menu.hidden = false;
    btn.setAttribute('aria-expanded', 'true');
    const r = btn.getBoundingClientRect();
    menu.style.top = `${window.scrollY + r.bottom + 2}px`;
    menu.style.left = `${Math.max(0, window.scrollX + r.right - menu.offsetWidth)}px`;
    menu.querySelector('button')?.focus();
  };
  btn.addEventListener('click', () => (menu.hidden ? openMenu() : closeMenu()));
  // From the keyboard: a chart host takes the focus (Tab), shows the button,
  // and Enter, the space bar or the menu key open the menu; Escape closes
  // it and gives the focus back to the chart.
  let opener = null;
  const focusable = (node) => {
    if (node.nodeType !== 1) return;
    const hosts = node.matches('.chart') ? [node] : node.querySelectorAll('.chart');
    for (const h of hosts) if (!h.hasAttribute('tabindex') && !h.closest('.chart-export')) h.setAttribute('tabindex', '0');
  };
  focusable(document.body);
  new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) focusable(n);
  }).observe(document.body, { childList: true, subtree: true });
  document.addEventListener('focusin', (ev) => {
    const h = ev.target.matches && ev.target.matches('.chart') ? hostOf(ev.target) : null;
    if (h) show(h);
  });
  document.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && !menu.hidden) {
      closeMenu();
      (opener && opener.isConnected ? opener : btn).focus();
      return;
    }
    const h = ev.target.matches && ev.target.matches('.chart') ? hostOf(ev.target) : null;
    if (h && (ev.key === 'Enter' || ev.key === ' ' || ev.key === 'ContextMenu')) {
      ev.preventDefault();
      opener = h;
      show(h);
      openMenu();
    }
  });
  document.addEventListener('pointerdown', (ev) => {
    if (!menu.hidden && ev.target !== btn && !menu.contains(ev.target)) {
      closeMenu();
      hide();
    }
  });
  // For the tests and the keyboard: the menu of a given host.
  return { btn, menu, open: (h) => { show(h); openMenu(); }, host: () => host };
}
