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

// Rectangles as { x0, y0, x1, y1 }; { x, y, w, h } is taken as well.
const rect = (r) => ('w' in r ? { x0: r.x, y0: r.y, x1: r.x + r.w, y1: r.y + r.h } : { x0: r.x0, y0: r.y0, x1: r.x1, y1: r.y1 });

const overlap = (a, b) =>
  Math.max(0, Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0)) * Math.max(0, Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0));

// points: [{ x, y, text }]; box: the area labels should stay in; obstacles:
// further rectangles to keep clear of. Gives per point { x, y, anchor, box }:
// the text position, its text-anchor and the label's box.
export function placeLabels(points, box, obstacles = []) {
  const area = rect(box);
  const placed = [
    ...points.map((p) => ({ x0: p.x - 6, y0: p.y - 6, x1: p.x + 6, y1: p.y + 6 })),
    ...obstacles.map(rect),
  ];
  return points.map((p) => {
    const w = CHAR_W * [...String(p.text ?? p.label ?? '')].length + 2;
    let best = null;
    for (const [dx, dy, anchor] of SPOTS) {
      const x = p.x + dx;
      const y = p.y + dy;
      const x0 = anchor === 'start' ? x : anchor === 'end' ? x - w : x - w / 2;
      const b = { x0, y0: y - 9, x1: x0 + w, y1: y + 2 };
      let cost = placed.reduce((s, r) => s + overlap(b, r), 0);
      if (b.x0 < area.x0 || b.y0 < area.y0 || b.x1 > area.x1 || b.y1 > area.y1) cost += OUTSIDE;
      if (!best || cost < best.cost - 1e-9) best = { x, y, anchor, box: b, cost };
      if (cost === 0) break;
    }
    placed.push(best.box);
    return { x: best.x, y: best.y, anchor: best.anchor, box: best.box };
  });
}
