// The tooltip that follows the pointer over a chart.

// Where a tip w × h goes for a pointer at (px, py) in a window winW × winH:
// 14 px below and right of the pointer, on the other side where it would
// pass within 8 px of the window's right or bottom edge, and never within
// 8 px of its left or top edge.
export function tipPlace(px, py, w, h, winW, winH) {
  let x = px + 14;
  let y = py + 14;
  if (x + w > winW - 8) x = px - 14 - w;
  if (y + h > winH - 8) y = py - 14 - h;
  return { x: Math.max(8, x), y: Math.max(8, y) };
}

// The tip of the page (#tip): showTip(html, pointer event), hideTip().
export function makeTip() {
  const showTip = (html, ev) => {
    const tip = document.querySelector('#tip');
    tip.innerHTML = html;
    tip.hidden = false;
    const at = tipPlace(ev.clientX, ev.clientY, tip.offsetWidth, tip.offsetHeight, window.innerWidth, window.innerHeight);
    tip.style.left = at.x + 'px';
    tip.style.top = at.y + 'px';
  };
  const hideTip = () => {
    const tip = document.querySelector('#tip');
    if (tip) tip.hidden = true;
  };
  return { showTip, hideTip };
}
