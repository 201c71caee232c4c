// Drawing what comes near the window: an element far below (or in a hidden
// panel) is drawn when it gets within `below` px under the window (or
// `above` px over it), once. Without IntersectionObserver everything is
// drawn at once.
//
// An element that already shows an earlier drawing never shows it out of
// date: when it is near the window it is drawn again at once; otherwise it
// is hidden (attribute data-waiting, see the stylesheet) until its new
// drawing is made, so neither its figures nor its buttons can be used
// stale. An empty element simply waits, so what is on screen paints first.

// Whether the element's box is laid out within the margins of the window.
export function isNear(rect, viewHeight, { above = 0, below = 100 } = {}) {
  if (!rect || (rect.width === 0 && rect.height === 0)) return false;
  return rect.bottom >= -above && rect.top <= viewHeight + below;
}

export function makeNear({ above = 0, below = 100 } = {}) {
  const jobs = new Map();
  let observer = null;
  const margins = { above, below };
  const run = (el) => {
    const draw = jobs.get(el);
    jobs.delete(el);
    if (observer) observer.unobserve(el);
    el.removeAttribute('data-waiting');
    if (draw) draw();
  };
  return {
    // Draws `draw()` when `el` comes near; a later call for the same
    // element replaces the drawing it waits for.
    drawWhenNear(el, draw) {
      if (typeof IntersectionObserver !== 'function') {
        draw();
        return;
      }
      observer ??= new IntersectionObserver(
        (entries) => {
          for (const e of entries) if (e.isIntersecting && jobs.has(e.target)) run(e.target);
        },
        { rootMargin: `${above}px 0px ${below}px 0px` },
      );
      for (const old of jobs.keys()) {
        if (!old.isConnected) {
          jobs.delete(old);
          observer.unobserve(old);
        }
      }
      jobs.set(el, draw);
      if (el.firstChild) {
        if (isNear(el.getBoundingClientRect(), window.innerHeight, margins)) {
          run(el);
          return;
        }
        el.setAttribute('data-waiting', '');
      }
      observer.observe(el);
    },
    // Whether a drawing still waits for `el`.
    waiting: (el) => jobs.has(el),
  };
}
