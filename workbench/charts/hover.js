// Hover over a chart written into its host: each `hit` area (a rectangle
// over a band, or a circle around a point) shows the crosshair at its
// record's centre, when the chart has one, and the tooltip of its record.
// The host listens once, for all its areas, and reads the records of its
// latest drawing.

const HITS = Symbol('hits');

// The hover area under the pointer, if any.
const hitArea = (target) => {
  if (!target || typeof target.closest !== 'function') return null;
  return target.closest('rect.hit') || target.closest('circle.hit');
};

// Writes a drawing ({ svg, hits }) into its host and wires its hover. A text
// in place of the drawing (a message, or '' to clear) leaves no hover areas.
export function drawInto(host, drawing, app) {
  const ok = typeof drawing !== 'string';
  host.innerHTML = ok ? drawing.svg : drawing;
  attachHover(host, ok ? drawing.hits : [], app);
  return ok ? drawing : null;
}

// hits: the records the drawing gave ({ x, y, w, h, html }: the area's
// bounding box and the tooltip), indexed by the areas' data-i.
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
    const area = hitArea(ev.target);
    const hit = area && host[HITS][Number(area.getAttribute('data-i'))];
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
