// Translation of the Spanish interface into English or Portuguese at run
// time. The dictionary holds exact phrases and patterns with placeholders;
// what it does not know (taxon and site names, numbers, typed data) stays.

const MEMO_CAP = 20000;
const MISS_CAP = 2000;
const MAX_DEPTH = 4;

const LETTER = /[A-Za-zÁÉÍÓÚáéíóúÑñ]/;
// A sentence ends at ".", "!" or "?" followed by one blank and a capital.
const BOUNDARY = /[.!?] (?=[A-ZÁÉÍÓÚ¿¡«])/;
const SENTENCE_SPLIT = /(?<=[.!?]) (?=[A-ZÁÉÍÓÚ¿¡«])/;
const SEPARATORS = ['. ', ' · ', ': ', '; '];
const PLACEHOLDER = /\{(#|t)?(\d+)\}/g;

export const normKey = (s) => String(s).replace(/\s+/g, ' ').trim();
const escapeRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// One pattern key compiled: its matcher, the placeholder numbers in the
// order they stand in the key, the target text, and how long its literal
// part is (longer literals are tried first).
export function compilePattern(key, target) {
  const nums = [];
  let re = '^';
  let literal = 0;
  let last = 0;
  for (const m of key.matchAll(PLACEHOLDER)) {
    const lit = key.slice(last, m.index);
    literal += lit.length;
    re += lit.split(' ').map(escapeRe).join('\\s+');
    const kind = m[1];
    nums.push(Number(m[2]));
    if (kind === '#') re += '([-−+]?[0-9.,]+)';
    else if (kind === 't') re += '([^\\s·:;,]{1,40}(?: [^\\s·:;,]{1,40}){0,2})';
    else re += '([\\s\\S]*?)';
    last = m.index + m[0].length;
  }
  const tail = key.slice(last);
  literal += tail.length;
  re += tail.split(' ').map(escapeRe).join('\\s+') + '$';
  return { re: new RegExp(re), nums, target, literal, multi: BOUNDARY.test(key), key };
}

// The tables of one language, built once.
export function compileDict(dict) {
  const exact = new Map();
  const patterns = [];
  for (const [rawKey, target] of Object.entries(dict || {})) {
    const key = normKey(rawKey);
    PLACEHOLDER.lastIndex = 0;
    if (/\{(#|t)?\d+\}/.test(key)) patterns.push(compilePattern(key, target));
    else exact.set(key, target);
  }
  // Longest literal first; equal lengths keep the dictionary's order.
  patterns.sort((a, b) => b.literal - a.literal);
  return { exact, patterns };
}

export function makeTranslator(lang, dict) {
  const spanish = lang === 'es';
  const { exact, patterns } = spanish ? { exact: new Map(), patterns: [] } : compileDict(dict);
  const memo = new Map();
  const miss = new Set();
  const MISS = Symbol('miss');

  // Translates a part inside a larger text: its trimmed core is replaced, the
  // blanks around it stay. Gives null when the core has no translation.
  function inner(part, d) {
    const core = part.trim();
    if (core === '' || !LETTER.test(core)) return null;
    const t = trCore(core, d);
    if (t === null) return null;
    const at = part.indexOf(core);
    return part.slice(0, at) + t + part.slice(at + core.length);
  }

  // A text made of parts joined by one of the separators, each part
  // translated alone: the separator under which most parts translate.
  function bySeparators(c, d) {
    let best = null;
    let bestScore = 0;
    for (const sep of SEPARATORS) {
      if (!c.includes(sep)) continue;
      const parts = c.split(sep);
      let hits = 0;
      const out = parts.map((part) => {
        const t = part.trim() === '' ? null : inner(part, d + 1);
        if (t !== null) hits++;
        return t ?? part;
      });
      const score = hits / parts.length;
      if (hits > 0 && score > bestScore) {
        bestScore = score;
        best = out.join(sep);
      }
      if (bestScore === 1) break;
    }
    return best;
  }

  function trCore(c, d) {
    const m = memo.get(c);
    if (m !== undefined) return m === MISS ? null : m;
    let result = exact.has(c) ? exact.get(c) : null;
    if (result === null && d < MAX_DEPTH) {
      const multi = BOUNDARY.test(c);
      for (const p of patterns) {
        if (multi && !p.multi) continue;
        const match = p.re.exec(c);
        if (!match) continue;
        const caps = new Map();
        p.nums.forEach((n, i) => { if (!caps.has(n)) caps.set(n, match[i + 1] ?? ''); });
        result = p.target.replace(/\{(\d+)\}/g, (_, n) => {
          const cap = caps.get(Number(n)) ?? '';
          return inner(cap, d + 1) ?? cap;
        });
        break;
      }
      if (result === null && c.endsWith(':')) {
        const t = trCore(c.slice(0, -1), d + 1);
        if (t !== null) result = t + ':';
      }
      if (result === null && multi) {
        const sentences = c.split(SENTENCE_SPLIT);
        const done = sentences.map((s) => trCore(s, d + 1));
        if (done.some((t) => t !== null)) result = done.map((t, i) => t ?? sentences[i]).join(' ');
      }
      if (result === null) result = bySeparators(c, d);
    }
    if ((result !== null || d === 0) && memo.size < MEMO_CAP) memo.set(c, result === null ? MISS : result);
    return result;
  }

  function tr(text) {
    if (spanish || text === null || text === undefined) return text;
    const s = String(text);
    const lead = s.match(/^\s*/)[0];
    const trail = s.slice(lead.length).match(/\s*$/)[0];
    const core = s.slice(lead.length, s.length - trail.length);
    if (core === '' || !LETTER.test(core)) return text;
    const key = normKey(core);
    const t = trCore(key, 0);
    if (t === null) {
      if (miss.size < MISS_CAP) miss.add(key);
      return text;
    }
    return lead + t + trail;
  }

  function trCells(text) {
    if (spanish) return text;
    return String(text)
      .split('\n')
      .map((line) => line.split('\t').map(tr).join('\t'))
      .join('\n');
  }

  return { tr, trCells, miss, lang };
}

// ---- the document

const ATTRS = ['title', 'placeholder', 'aria-label', 'alt'];
const SKIP_PARENTS = new Set(['SCRIPT', 'STYLE', 'TEXTAREA']);

// Keeps the document translated: a first pass over everything, then every
// change through a mutation observer. The engine remembers what it wrote into
// each node, so its own writes are never translated twice.
export function translateDocument(doc, T) {
  const written = new WeakMap();     // text node → last text written
  const writtenAttr = new WeakMap(); // element → { attribute: last value written }

  const insideNotr = (el) => !!(el && el.closest && el.closest('[data-notr]'));

  function textNode(node, notr) {
    const parent = node.parentElement;
    if (!parent || SKIP_PARENTS.has(parent.tagName)) return;
    if (notr === undefined ? insideNotr(parent) : notr) return;
    const data = node.data;
    if (written.get(node) === data) return;
    const t = T.tr(data);
    if (t !== data) {
      node.data = t;
      written.set(node, t);
    }
  }

  function attr(el, name, notr) {
    const v = el.getAttribute(name);
    if (v === null) return;
    if (notr === undefined ? insideNotr(el) : notr) return;
    const mine = writtenAttr.get(el);
    if (mine && mine[name] === v) return;
    const t = v.includes('\n') ? T.trCells(v) : T.tr(v);
    if (t === v) return;
    el.setAttribute(name, t);
    const rec = mine || {};
    rec[name] = t;
    if (!mine) writtenAttr.set(el, rec);
  }

  function walk(node, notr) {
    if (node.nodeType === 3) return textNode(node, notr);
    if (node.nodeType !== 1) return;
    const here = notr || node.hasAttribute('data-notr');
    for (const a of ATTRS) if (node.hasAttribute(a)) attr(node, a, here);
    if (SKIP_PARENTS.has(node.tagName)) return;
    for (let c = node.firstChild; c; c = c.nextSibling) walk(c, here);
  }

  function trTree(node) {
    if (!node) return;
    if (node.nodeType === 3) return textNode(node);
    walk(node, insideNotr(node.parentElement) || (node.hasAttribute && node.hasAttribute('data-notr')));
  }

  // Time spent translating, for the benchmarks and the curious.
  const stats = { firstPassMs: 0, observedMs: 0 };
  const now = () => doc.defaultView.performance.now();

  // The walk takes in the <title> too.
  let t0 = now();
  trTree(doc.documentElement);
  stats.firstPassMs = now() - t0;

  const observer = new doc.defaultView.MutationObserver((records) => {
    t0 = now();
    for (const r of records) {
      if (r.type === 'childList') {
        for (const n of r.addedNodes) if (n.isConnected) trTree(n);
      } else if (r.type === 'characterData') {
        if (r.target.isConnected) textNode(r.target);
      } else if (r.type === 'attributes') {
        attr(r.target, r.attributeName);
      }
    }
    stats.observedMs += now() - t0;
  });
  observer.observe(doc.documentElement, {
    childList: true, characterData: true, subtree: true, attributes: true, attributeFilter: ATTRS,
  });

  const win = doc.defaultView;
  for (const name of ['alert', 'confirm', 'prompt']) {
    const orig = win[name];
    if (typeof orig === 'function') win[name] = (msg, ...rest) => orig.call(win, T.tr(msg), ...rest);
  }
  doc.documentElement.classList.remove('i18n-wait');
  return { trTree, observer, stats };
}
