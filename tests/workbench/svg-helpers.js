// What the chart tests share: a formatter like the Spanish pages' and a
// reader of SVG text that fails on anything not well formed.
import assert from 'node:assert/strict';

// A number formatter with a decimal comma, like the Spanish pages.
export const fmt = (v, d) => v.toFixed(d).replace('.', ',');

// Reads SVG text into a tree, failing on anything that is not well formed
// (unbalanced tags, stray '<', unquoted attributes).
export function parseSvg(src) {
  const root = { name: '#root', attrs: {}, children: [], text: '' };
  const stack = [root];
  const re = /<(\/?)([a-zA-Z][\w-]*)((?:\s+[\w:-]+="[^"<]*")*)\s*(\/?)>|([^<]+)|(<)/g;
  let m;
  while ((m = re.exec(src))) {
    if (m[6]) throw new Error('stray < at ' + m.index);
    if (m[5] !== undefined) {
      stack[stack.length - 1].text += m[5];
      continue;
    }
    const [, close, name, attrText, self] = m;
    if (close) {
      const top = stack.pop();
      if (!top || top.name !== name) throw new Error(`</${name}> closes <${top && top.name}>`);
      continue;
    }
    const attrs = {};
    for (const a of attrText.matchAll(/([\w:-]+)="([^"]*)"/g)) attrs[a[1]] = a[2];
    const node = { name, attrs, children: [], text: '' };
    stack[stack.length - 1].children.push(node);
    if (!self) stack.push(node);
  }
  if (stack.length !== 1) throw new Error('unclosed <' + stack[stack.length - 1].name + '>');
  assert.equal(root.children.length, 1, 'one root element');
  return root.children[0];
}
export const all = (node) => [node, ...node.children.flatMap(all)];
export const find = (svg, name, cls) => all(svg).filter((n) => n.name === name && (cls === undefined || n.attrs.class === cls));
export const num = (n, a) => Number(n.attrs[a]);

export const close = (actual, expected, what) =>
  assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual} instead of ${expected}`);
