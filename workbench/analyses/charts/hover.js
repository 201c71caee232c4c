// Hover over a chart written into its host: each `hit` rectangle shows the
// crosshair at its band's centre and the tooltip of its record.

// hits: the records the drawing gave, indexed by the rectangles' data-i.
export function attachHover(host, hits, app) {
  const xhair = host.querySelector('.xhair');
  const hide = () => {
    if (xhair) xhair.setAttribute('visibility', 'hidden');
    app.hideTip();
  };
  for (const rectEl of host.querySelectorAll('rect.hit')) {
    const hit = hits[Number(rectEl.getAttribute('data-i'))];
    if (!hit) continue;
    rectEl.addEventListener('pointermove', (ev) => {
      if (xhair) {
        const cx = String(Math.round((hit.x + hit.w / 2) * 10) / 10);
        xhair.setAttribute('x1', cx);
        xhair.setAttribute('x2', cx);
        xhair.setAttribute('visibility', 'visible');
      }
      app.showTip(hit.html, ev);
    });
    rectEl.addEventListener('pointerleave', hide);
  }
}
