// Dendrogram of an average-linkage tree (see upgma in ../beta.js): leaves
// listed top to bottom with their code and name, similarity running from 1
// at the left edge of the plot to 0 at the right edge.
import { px, el, text, line, svgRoot, esc } from './svg.js';
import { drawInto } from './hover.js';

const ROW = 30;
const M = { right: 24, top: 10, bottom: 44 };
const TICKS = [1, 0.8, 0.6, 0.4, 0.2, 0];

// Leaf site indices, depth first, left child before right child.
export function leafOrder(root) {
  const out = [];
  const walk = (node) => {
    if (!node) return;
    if (node.left === undefined) out.push(node.i);
    else {
      walk(node.left);
      walk(node.right);
    }
  };
  walk(root);
  return out;
}

// { W, sites, root, name, fmt } → { svg, hits, width, height, leaves, nodes }.
// sites: [{ code, name }]; root: the tree; name: the index name;
// fmt(v, d): the number formatter. leaves lists the site indices top to
// bottom; nodes the inner nodes with their point { x, y, h, members }.
export function dendrogramSvg({ W, sites, root, name, fmt }) {
  const leaves = leafOrder(root);
  const n = leaves.length;
  const lc = Math.min(190, Math.max(120, 0.26 * W));
  const pw = W - lc - M.right;
  const height = M.top + ROW * n + M.bottom;
  const base = M.top + ROW * n;
  const xOf = (s) => lc + (1 - s) * pw;
  const out = [];

  // Grid, base line, ticks and axis title.
  out.push(el('g', { class: 'g-grid' }, TICKS.map((s) => line(null, xOf(s), M.top, xOf(s), base)).join('')));
  out.push(line('g-base', lc, base, lc + pw, base));
  out.push(
    TICKS.map((s) =>
      text({ class: 't-tick', x: xOf(s), y: base + 16, 'text-anchor': 'middle' }, fmt(s, s === 1 || s === 0 ? 0 : 1)),
    ).join(''),
  );
  out.push(text({ class: 't-ax', x: lc + pw / 2, y: height - 6, 'text-anchor': 'middle' }, `Similitud (${name})`));

  // Leaves.
  const slot = new Map();
  leaves.forEach((i, k) => {
    const y = M.top + ROW * k + ROW / 2;
    slot.set(i, y);
    const s = sites[i] || {};
    out.push(
      text({ class: 'dg-code', x: 8, y: y + 4 }, String(s.code ?? '')),
      text({ class: 'dg-name', x: 62, y: y + 4 }, String(s.name ?? '')),
    );
  });

  // Inner nodes and their brackets, children before parents.
  const nodes = [];
  const links = [];
  const place = (node) => {
    if (node.left === undefined) return { x: xOf(1), y: slot.get(node.i) };
    const a = place(node.left);
    const b = place(node.right);
    const x = xOf(node.h);
    const y = (a.y + b.y) / 2;
    links.push(el('path', { class: 'dg-line', d: `M${px(a.x)} ${px(a.y)}H${px(x)}V${px(b.y)}H${px(b.x)}` }));
    nodes.push({ x, y, h: node.h, members: node.members });
    return { x, y };
  };
  if (root) place(root);
  out.push(links.join(''));
  out.push(nodes.map((p) => el('circle', { class: 'dg-node', cx: p.x, cy: p.y, r: 4 })).join(''));

  const hits = nodes.map((p) => ({
    x: p.x - 6,
    y: p.y - 6,
    w: 12,
    h: 12,
    html:
      `Similitud ${esc(fmt(p.h, 3))}` +
      `<br>${esc(p.members.map((i) => String((sites[i] || {}).code ?? '')).join(' · '))}`,
  }));
  out.push(hits.map((h, k) => el('rect', { class: 'hit', 'data-i': String(k), x: h.x, y: h.y, width: h.w, height: h.h })).join(''));

  const svg = svgRoot(W, height, `Dendrograma UPGMA (${name})`, out.join(''));
  return { svg, hits, width: W, height, leaves, nodes, labelW: lc, pw };
}

// Draws the dendrogram into its host at the host's width (measured
// beforehand when given) and wires the node tooltips.
export function dendrogram(host, sites, root, name, app, width = host.clientWidth) {
  const W = Math.max(300, width || 700);
  return drawInto(host, dendrogramSvg({ W, sites, root, name, fmt: app.fmt }), app);
}
