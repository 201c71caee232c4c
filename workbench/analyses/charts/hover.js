// Hover over a chart written into its host: each `hit` rectangle shows the
// crosshair at its band's centre and the tooltip of its record. The host
// listens once, for all its rectangles (a heat map has thousands), and reads
// the records of its latest drawing.

const HITS = Symbol('hits');

// hits: the records the drawing gave, indexed by the rectangles' data-i.
export function attachHover(host, hits, app) {
  const first = !(HITS in host);
  host[HITS] = hits;
  if (!first) return;
  const hide = () => {
    const xhair = host.querySelector('.xhair');
    if (xhair) xhair.setAttribute('visibility', 'hidden');
    app.hideTip();
  };
  host.addEventListener('pointermove', (ev) => {
    const rect = ev.target && typeof ev.target.closest === 'function' ? ev.target.closest('rect.hit') : null;
    const hit = rect && host[HITS][Number(rect.getAttribute('data-i'))];
    if (!hit) {
      hide();
      return;
    }
    const xhair = host.querySelector('.xhair');
    if (xhair) {
      const cx = String(Math.round((hit.x + hit.w / 2) * 10) / 10);
      xhair.setAttribute('x1', cx);
      xhair.setAttribute('x2', cx);
      xhair.setAttribute('visibility', 'visible');
    }
    app.showTip(hit.html, ev);
  });
  host.addEventListener('pointerleave', hide);
}
