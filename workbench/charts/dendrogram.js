// Dendrogram of an average-linkage tree (see upgma in ../beta.js): leaves
// listed top to bottom with their code and name, similarity running from 1
// at the left edge of the plot to 0 at the right edge.
import { siteLabel } from '../frame/text.js';
import { px, el, text, line, svgRoot, esc } from './svg.js';
import { textWidth, fitText } from './measure.js';
import { drawInto } from './hover.js';
import { plotBox } from './axes.js';
import { groupLook, marker, legendSvg } from './palette.js';

const ROW = 30;
const M = { right: 24, top: 10, bottom: 44 };
const TICKS = [1, 0.8, 0.6, 0.4, 0.2, 0];
// Codes start at CODE_X; names at NAME_X at the earliest, GAP after the
// longest code; labels end GAP before the branches. The label column grows
// up to WIDEST of the drawing to hold them; when they still do not fit, codes
// keep up to CODE_SHARE of the room and names take the rest, or, when that
// is under NAME_LEAST, names are left out and codes take the whole room.
const CODE_X = 8;
const NAME_X = 62;
const GAP = 8;
const WIDEST = 0.4;
const CODE_SHARE = 0.6;
const NAME_LEAST = 40;

// Room of the leaf labels: the label column lc, where names start, and each
// leaf's code and name as written ({ text, cut }; a name left out is empty
// and cut). lc is the usual column, min(190, max(120, 0.26·W)), grown to
// hold the longest code and name when the drawing allows; what still does
// not fit is cut with an ellipsis.
export function leafLabels(W, sites) {
  const codes = sites.map((s) => String((s || {}).code ?? ''));
  const names = sites.map((s) => String((s || {}).name ?? ''));
  const codeW = Math.max(0, ...codes.map((c) => textWidth(c, 'dg-code')));
  const nameW = Math.max(0, ...names.map((t) => textWidth(t, 'dg-name')));
  const usual = Math.min(190, Math.max(120, 0.26 * W));
  const nameAt = (cw) => Math.max(NAME_X, CODE_X + cw + GAP);
  const need = nameW > 0 ? nameAt(codeW) + nameW + GAP : CODE_X + codeW + GAP;
  const lc = Math.max(usual, Math.min(need, WIDEST * W));
  const end = lc - GAP;
  const room = end - CODE_X;
  let codeRoom = nameW > 0 ? Math.max(CODE_SHARE * room, room - GAP - nameW) : room;
  let nameX = nameAt(Math.min(codeW, codeRoom));
  const withNames = nameW > 0 && end - nameX >= NAME_LEAST;
  if (!withNames) {
    codeRoom = room;
    nameX = nameAt(Math.min(codeW, codeRoom));
  }
  const noName = { text: '', cut: false };
  return {
    lc,
    nameX,
    codes: codes.map((c) => fitText(c, codeRoom, 'dg-code')),
    names: names.map((t) => (t === '' ? noName : withNames ? fitText(t, end - nameX, 'dg-name') : { text: '', cut: true })),
  };
}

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

// { W, sites, root, name, fmt, groups } → { svg, hits, width, height, leaves, nodes }.
// sites: [{ code, name }]; root: the tree; name: the index name;
// fmt(v, d): the number formatter. leaves lists the site indices top to
// bottom; nodes the inner nodes with their point { x, y, h, members }.
// hits holds the nodes' tooltips, then one per leaf whose code or name was
// cut, over its row of the label column. groups (or null): a factor whose
// levels mark the leaves, { name, levels, levelOf(site index) → level index
// or −1 }, named in a legend under the axis.
export function dendrogramSvg({ W, sites, root, name, fmt, groups = null }) {
  const leaves = leafOrder(root);
  const n = leaves.length;
  const lab = leafLabels(W, leaves.map((i) => sites[i] || {}));
  const lc = lab.lc;
  const plotH = M.top + ROW * n + M.bottom;
  const legend = groups ? legendSvg({ x: CODE_X, y: plotH + 8, W: W - 2 * CODE_X, title: groups.name, levels: groups.levels }) : null;
  const height = plotH + (legend ? legend.height + 10 : 0);
  const { right, top, base, pw } = plotBox(W, plotH, { ...M, left: lc });
  const xOf = (s) => lc + (1 - s) * pw;
  const out = [];

  // Grid, base line, ticks and axis title.
  out.push(el('g', { class: 'g-grid' }, TICKS.map((s) => line(null, xOf(s), top, xOf(s), base)).join('')));
  out.push(line('g-base', lc, base, right, base));
  out.push(
    TICKS.map((s) =>
      text({ class: 't-tick', x: xOf(s), y: base + 16, 'text-anchor': 'middle' }, fmt(s, s === 1 || s === 0 ? 0 : 1)),
    ).join(''),
  );
  out.push(text({ class: 't-ax', x: lc + pw / 2, y: plotH - 6, 'text-anchor': 'middle' }, `Similitud (${name})`));

  // Leaves.
  const slot = new Map();
  const cutLeaves = [];
  leaves.forEach((i, k) => {
    const y = top + ROW * k + ROW / 2;
    slot.set(i, y);
    const code = lab.codes[k];
    const nm = lab.names[k];
    out.push(
      text({ class: 'dg-code', x: CODE_X, y: y + 4 }, code.text),
      text({ class: 'dg-name', x: lab.nameX, y: y + 4 }, nm.text),
    );
    if (code.cut || nm.cut) cutLeaves.push({ i, y });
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
  if (groups) {
    for (const i of leaves) {
      const l = groups.levelOf(i);
      if (l >= 0) out.push(marker(groupLook(l), xOf(1), slot.get(i), 4.5));
    }
    out.push(legend.svg);
  }

  const hits = nodes.map((p) => ({
    x: p.x - 6,
    y: p.y - 6,
    w: 12,
    h: 12,
    html:
      `Similitud ${esc(fmt(p.h, 3))}` +
      `<br>${esc(p.members.map((i) => String((sites[i] || {}).code ?? '')).join(' · '))}`,
  }));
  for (const { i, y } of cutLeaves) {
    hits.push({ x: 0, y: y - ROW / 2, w: lc - GAP, h: ROW, html: `<b>${esc(siteLabel(sites[i] || {}))}</b>` });
  }
  out.push(hits.map((h, k) => el('rect', { class: 'hit', 'data-i': String(k), x: h.x, y: h.y, width: h.w, height: h.h })).join(''));

  const svg = svgRoot(W, height, `Dendrograma UPGMA (${name})`, out.join(''));
  return { svg, hits, width: W, height, leaves, nodes, labelW: lc, pw };
}

// Draws the dendrogram into its host at the host's width (measured
// beforehand when given) and wires the node tooltips.
export function dendrogram(host, sites, root, name, app, width = host.clientWidth, groups = null) {
  const W = Math.max(300, width || 700);
  return drawInto(host, dendrogramSvg({ W, sites, root, name, fmt: app.fmt, groups }), app);
}
