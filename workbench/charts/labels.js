// Placement of point labels (scatter, biplot): each label takes the first
// of six spots around its point that overlaps least with the points, the
// obstacles and the labels placed before it.

const CHAR_W = 6.7;
// Spots tried, in order: offset from the point and text anchor.
const SPOTS = [
  [8, -7, 'start'],
  [8, 13, 'start'],
  [-8, -7, 'end'],
  [-8, 13, 'end'],
  [0, -12, 'middle'],
  [0, 21, 'middle'],
];
const OUTSIDE = 10000;

// A line obstacle (an arrow's shaft) costs as a band of this width.
const SEG_W = 2;

// Rectangles as { x0, y0, x1, y1 }; { x, y, w, h } is taken as well. Line
// segments are { x1, y1, x2, y2 }.
const rect = (r) => ('w' in r ? { x0: r.x, y0: r.y, x1: r.x + r.w, y1: r.y + r.h } : { x0: r.x0, y0: r.y0, x1: r.x1, y1: r.y1 });
const isSegment = (o) => 'x2' in o;

const overlap = (a, b) =>
  Math.max(0, Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0)) * Math.max(0, Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0));

// Length of the part of segment s inside box b (Liang–Barsky clipping).
export function clippedLength(s, b) {
  const dx = s.x2 - s.x1;
  const dy = s.y2 - s.y1;
  let t0 = 0;
  let t1 = 1;
  for (const [p, q] of [[-dx, s.x1 - b.x0], [dx, b.x1 - s.x1], [-dy, s.y1 - b.y0], [dy, b.y1 - s.y1]]) {
    if (p === 0) {
      if (q < 0) return 0;
    } else {
      const t = q / p;
      if (p < 0) t0 = Math.max(t0, t);
      else t1 = Math.min(t1, t);
    }
  }
  return t1 > t0 ? (t1 - t0) * Math.hypot(dx, dy) : 0;
}

// The boxes placed so far, found by a grid of square buckets: a new label's
// spot is weighed against the boxes near it only, not against every label
// placed (which made a plot of n sites cost n²). cost(b) sums the overlaps in
// the order the boxes were added, as a pass over all of them does (the boxes
// left out overlap by exactly 0), so the placement is the same to the bit.
// A box over very many buckets, or not finite, is weighed every time.
const BUCKET = 48;
const MANY = 1024;

class BoxGrid {
  constructor() {
    this.boxes = [];
    this.cells = new Map();
    this.always = [];
    this.seen = [];
    this.stamp = 0;
  }

  #span(b) {
    const gx0 = Math.floor(b.x0 / BUCKET);
    const gx1 = Math.floor(b.x1 / BUCKET);
    const gy0 = Math.floor(b.y0 / BUCKET);
    const gy1 = Math.floor(b.y1 / BUCKET);
    const ok = [gx0, gx1, gy0, gy1].every(Number.isFinite) && (gx1 - gx0 + 1) * (gy1 - gy0 + 1) <= MANY;
    return ok ? [gx0, gx1, gy0, gy1] : null;
  }

  add(b) {
    const id = this.boxes.length;
    this.boxes.push(b);
    this.seen.push(0);
    const sp = this.#span(b);
    if (!sp) {
      this.always.push(id);
      return;
    }
    for (let gx = sp[0]; gx <= sp[1]; gx++) {
      for (let gy = sp[2]; gy <= sp[3]; gy++) {
        const k = `${gx},${gy}`;
        const list = this.cells.get(k);
        if (list) list.push(id);
        else this.cells.set(k, [id]);
      }
    }
  }

  cost(b) {
    const sp = this.#span(b);
    if (!sp) {
      let all = 0;
      for (const r of this.boxes) all += overlap(b, r);
      return all;
    }
    const stamp = ++this.stamp;
    const ids = [];
    const take = (id) => {
      if (this.seen[id] !== stamp) {
        this.seen[id] = stamp;
        ids.push(id);
      }
    };
    for (const id of this.always) take(id);
    for (let gx = sp[0]; gx <= sp[1]; gx++) {
      for (let gy = sp[2]; gy <= sp[3]; gy++) {
        const list = this.cells.get(`${gx},${gy}`);
        if (list) for (const id of list) take(id);
      }
    }
    ids.sort((x, y) => x - y);
    let c = 0;
    for (const id of ids) c += overlap(b, this.boxes[id]);
    return c;
  }
}

// points: [{ x, y, text }]; box: the area labels should stay in; obstacles:
// further rectangles and line segments to keep clear of; opts.drop: leave
// out the labels that find no spot free of everything inside the box
// (crowded plots), so that no label covers another, a point or an obstacle.
// Gives per point { x, y, anchor, box }: the text position, its text-anchor
// and the label's box, or null for a label left out.
export function placeLabels(points, box, obstacles = [], { drop = false } = {}) {
  const area = rect(box);
  const placed = new BoxGrid();
  for (const p of points) placed.add({ x0: p.x - 6, y0: p.y - 6, x1: p.x + 6, y1: p.y + 6 });
  for (const o of obstacles) if (!isSegment(o)) placed.add(rect(o));
  const segments = obstacles.filter(isSegment);
  return points.map((p) => {
    const w = CHAR_W * [...String(p.text ?? p.label ?? '')].length + 2;
    let best = null;
    for (const [dx, dy, anchor] of SPOTS) {
      const x = p.x + dx;
      const y = p.y + dy;
      const x0 = anchor === 'start' ? x : anchor === 'end' ? x - w : x - w / 2;
      const b = { x0, y0: y - 9, x1: x0 + w, y1: y + 2 };
      let cost = placed.cost(b);
      for (const sg of segments) cost += SEG_W * clippedLength(sg, b);
      if (b.x0 < area.x0 || b.y0 < area.y0 || b.x1 > area.x1 || b.y1 > area.y1) cost += OUTSIDE;
      if (!best || cost < best.cost - 1e-9) best = { x, y, anchor, box: b, cost };
      if (cost === 0) break;
    }
    if (drop && best.cost > 0) return null;
    placed.add(best.box);
    return { x: best.x, y: best.y, anchor: best.anchor, box: best.box };
  });
}

// A chart whose crowded labels were left out says so under its plot: the
// number of points without a label and, on screen, where their names are.
export const NOTE_H = 18;
export const leftOutNote = (n, fmt, hover) =>
  `Sitios sin rótulo por superposición: ${fmt(n, 0)}` + (hover ? ' · pasa el cursor sobre un punto para ver su nombre' : '');

// How many of the labels given a text were left out.
export const leftOut = (placed, texts) => placed.filter((l, k) => l === null && String(texts[k] ?? '') !== '').length;

// Points drawn on one spot hide each other's hover: for each point, the
// others within `r` px of it, in order ([] when it stands alone).
export function samePlace(points, r = 3) {
  return points.map((p, i) => {
    const near = [];
    points.forEach((q, j) => {
      if (j !== i && Math.hypot(q.x - p.x, q.y - p.y) <= r) near.push(j);
    });
    return near;
  });
}

// The tooltip's line naming the sites on the same spot, or ''.
export const samePlaceLine = (labels) => (labels.length ? `También aquí: ${labels.join(', ')}` : '');
