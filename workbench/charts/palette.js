// Colours and shapes of site groups in every chart that shows a factor:
// the Okabe–Ito palette (told apart with the common colour blindnesses and
// in grey print by their lightness), each level also with a shape of its
// own, so that a chart printed in black still tells the groups apart; and
// the legend that names them.
import { el, text, px } from './svg.js';
import { textWidth } from './measure.js';

// Okabe & Ito (2008), without its black (the ink of the charts) and its
// yellow (too light on white paper), in an order where neighbours differ
// most; after eight levels the colours come round again with other shapes.
export const GROUP_COLORS = ['#0072B2', '#E69F00', '#009E73', '#D55E00', '#CC79A7', '#56B4E9', '#7A5C00', '#5B5B5B'];
export const SHAPES = ['circle', 'square', 'triangle', 'diamond', 'triangleDown', 'cross'];

// A level's look: { color, shape }.
export const groupLook = (i) => ({ color: GROUP_COLORS[i % GROUP_COLORS.length], shape: SHAPES[i % SHAPES.length] });

// A marker of radius r centred at (x, y), filled with the level's colour
// and outlined in the surface colour (class g-mk).
export function marker(look, x, y, r = 5) {
  const a = { class: 'g-mk', fill: look.color };
  switch (look.shape) {
    case 'square':
      return el('rect', { ...a, x: x - r * 0.88, y: y - r * 0.88, width: r * 1.76, height: r * 1.76 });
    case 'triangle':
      return el('path', { ...a, d: `M${px(x)} ${px(y - r * 1.1)}L${px(x + r)} ${px(y + r * 0.75)}L${px(x - r)} ${px(y + r * 0.75)}Z` });
    case 'triangleDown':
      return el('path', { ...a, d: `M${px(x)} ${px(y + r * 1.1)}L${px(x + r)} ${px(y - r * 0.75)}L${px(x - r)} ${px(y - r * 0.75)}Z` });
    case 'diamond':
      return el('path', { ...a, d: `M${px(x)} ${px(y - r * 1.2)}L${px(x + r * 1.2)} ${px(y)}L${px(x)} ${px(y + r * 1.2)}L${px(x - r * 1.2)} ${px(y)}Z` });
    case 'cross': {
      const w = r * 0.45;
      return el('path', {
        ...a,
        d: `M${px(x - w)} ${px(y - r)}H${px(x + w)}V${px(y - w)}H${px(x + r)}V${px(y + w)}H${px(x + w)}V${px(y + r)}H${px(x - w)}V${px(y + w)}H${px(x - r)}V${px(y - w)}H${px(x - w)}Z`,
      });
    }
    default:
      return el('circle', { ...a, cx: x, cy: y, r });
  }
}

const ROW_H = 20;
const GAP = 18;

// The legend: a title and one entry per level (marker and label), laid in
// rows that fit W from x. Gives { svg, height }.
//   title   the factor's name (data: written as it is)
//   levels  the level texts
export function legendSvg({ x, y, W, title, levels }) {
  const items = [];
  let cx = x;
  let row = 0;
  const head = `${title}:`;
  const headW = textWidth(head, 't-var') + 10;
  cx += headW;
  levels.forEach((l, i) => {
    const w = 16 + textWidth(String(l), 'dg-name') + GAP;
    if (cx + w > x + W && cx > x + headW) {
      row++;
      cx = x + headW;
    }
    const cy = y + row * ROW_H;
    items.push(marker(groupLook(i), cx + 5, cy - 4, 5), text({ class: 't-tick g-leg', x: cx + 15, y: cy }, String(l)));
    cx += w;
  });
  // The factor's name and its levels are data: never translated.
  const svg = el('g', { class: 'g-legend', 'data-notr': '' }, text({ class: 't-ax', x, y }, head) + items.join(''));
  return { svg, height: (row + 1) * ROW_H };
}
