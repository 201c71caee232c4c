// Small builders for chart SVG text. Colours come from the style classes
// (see the Charts section of style.css); only data colours go inline.
import { esc } from '../frame/text.js';

export { esc };

// Coordinates are written to 0.1 px.
export const px = (v) => String(Math.round(v * 10) / 10);

// Attribute text from an object; null/undefined/false attributes are left out.
export function attrs(a) {
  let out = '';
  for (const [k, v] of Object.entries(a)) {
    if (v === null || v === undefined || v === false) continue;
    out += ` ${k}="${typeof v === 'number' ? px(v) : esc(v)}"`;
  }
  return out;
}

export const el = (name, a, body) =>
  body === undefined ? `<${name}${attrs(a)}/>` : `<${name}${attrs(a)}>${body}</${name}>`;

export const text = (a, s) => el('text', a, esc(s));

export const line = (cls, x1, y1, x2, y2) => el('line', { class: cls, x1, y1, x2, y2 });

// The root element of a chart.
export function svgRoot(W, H, label, body) {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" class="chart-svg" viewBox="0 0 ${px(W)} ${px(H)}"` +
    ` width="${px(W)}" height="${px(H)}" role="img" aria-label="${esc(label)}">${body}</svg>`
  );
}

// Path of a bar from the base y0 up to y, x..x+w, its two top corners
// rounded. Empty when the bar is 0.5 px high or less.
export function roundedBar(x, w, y0, y) {
  const h = y0 - y;
  if (!(h > 0.5)) return '';
  // Narrow bars keep their corners within their own width.
  const r = Math.min(4, h, w / 2);
  return (
    `M${px(x)} ${px(y0)}V${px(y + r)}Q${px(x)} ${px(y)} ${px(x + r)} ${px(y)}` +
    `H${px(x + w - r)}Q${px(x + w)} ${px(y)} ${px(x + w)} ${px(y + r)}V${px(y0)}Z`
  );
}

// Site codes under the bands of a site axis (see siteAxis); turned labels
// end at their band's centre and rise to the right. A cut code carries its
// whole text as its title.
export function siteCodes(sites, sx, base) {
  const y = base + sx.below;
  return sx.labels
    .map(({ i, text: t, cut }) => {
      const x = sx.centres[i];
      const a = sx.rotate
        ? { class: 't-x', x, y, 'text-anchor': 'end', transform: codeTurn(x, y) }
        : { class: 't-x', x, y, 'text-anchor': 'middle' };
      return cut ? el('text', a, esc(t) + el('title', {}, esc(sites[i].code))) : text(a, t);
    })
    .join('');
}

// The turn of a site code anchored at (x, y): −45° about a point 4 px right
// of and 4 px above the anchor.
export const codeTurn = (x, y) => `rotate(-45 ${px(x + 4)} ${px(y - 4)})`;
