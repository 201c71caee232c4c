// Small text helpers shared by the frame and the drawings: escaping for
// HTML and SVG text, and how a site is named to people.

// Text made safe inside an element or a double-quoted attribute.
export const esc = (s) =>
  String(s ?? '').replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

// A site as people read it: its code, then its name when it has one.
export const siteLabel = (site) => (site.name ? site.code + ' · ' + site.name : site.code);

// A text that can be stored: every half of a surrogate pair that has lost
// its other half (an emoji cut in two by a paste or a typed character)
// becomes U+FFFD. Other texts come back as they are.
const LONE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
const LONE_ALL = new RegExp(LONE.source, 'g');
export const wellFormed = (s) => (LONE.test(s) ? s.replace(LONE_ALL, '\ufffd') : s);

// The first text (member name or value) in a plain value that holds a
// lone surrogate half, or null.
export function illFormedText(v) {
  const seen = [v];
  while (seen.length) {
    const x = seen.pop();
    if (typeof x === 'string') {
      if (wellFormed(x) !== x) return x;
    } else if (x !== null && typeof x === 'object') {
      for (const [k, y] of Object.entries(x)) {
        if (wellFormed(k) !== k) return k;
        seen.push(y);
      }
    }
  }
  return null;
}
