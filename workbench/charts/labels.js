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

// points: [{ x, y, text }]; box: the area labels should stay in; obstacles:
// further rectangles and line segments to keep clear of; opts.drop: leave
// out the labels that find no spot free of everything inside the box
// (crowded plots), so that no label covers another, a point or an obstacle.
// Gives per point { x, y, anchor, box }: the text position, its text-anchor
// and the label's box, or null for a label left out.
export function placeLabels(points, box, obstacles = [], { drop = false } = {}) {
  const area = rect(box);
  const placed = [
    ...points.map((p) => ({ x0: p.x - 6, y0: p.y - 6, x1: p.x + 6, y1: p.y + 6 })),
    ...obstacles.filter((o) => !isSegment(o)).map(rect),
  ];
  const segments = obstacles.filter(isSegment);
  return points.map((p) => {
    const w = CHAR_W * [...String(p.text ?? p.label ?? '')].length + 2;
    let best = null;
    for (const [dx, dy, anchor] of SPOTS) {
      const x = p.x + dx;
      const y = p.y + dy;
      const x0 = anchor === 'start' ? x : anchor === 'end' ? x - w : x - w / 2;
      const b = { x0, y0: y - 9, x1: x0 + w, y1: y + 2 };
      let cost = 0;
      for (const r of placed) cost += overlap(b, r);
      for (const sg of segments) cost += SEG_W * clippedLength(sg, b);
      if (b.x0 < area.x0 || b.y0 < area.y0 || b.x1 > area.x1 || b.y1 > area.y1) cost += OUTSIDE;
      if (!best || cost < best.cost - 1e-9) best = { x, y, anchor, box: b, cost };
      if (cost === 0) break;
    }
    if (drop && best.cost > 0) return null;
    placed.push(best.box);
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
