// Changes a page kept in browser storage instead of the data file: those of
// a window whose saves were refused because another window had saved, and
// those made while the data file could not be read. Where they are kept,
// and what sets them apart from the file, for the offer to apply or drop
// them. Plain data in and out.
import { countOf, isObj } from './state.js';

// The browser-storage key of the first refused state of a workbench; later
// refusals, while that one waits for a decision, take this key with "-2",
// "-3"… so that none replaces another.
export const conflictKey = (key) => key + '-otra-ventana';
// The state changed while the data file could not be read.
export const unreadKey = (key) => key + '-sin-leer';

// The first conflict key not in use (`has(k)` tells whether k holds one).
export function freeConflictKey(key, has) {
  const base = conflictKey(key);
  if (!has(base)) return base;
  let n = 2;
  while (has(base + '-' + n)) n++;
  return base + '-' + n;
}

// The kept states among the storage keys `keys`, in the order they are
// offered: the one made while the file could not be read, then the refused
// ones, oldest first. Gives [{ key, kind: 'sin-leer' | 'otra-ventana' }].
export function keptKeys(keys, key) {
  const base = conflictKey(key);
  const nth = (k) => (k === base ? 1 : Number(k.slice(base.length + 1)));
  const refused = keys
    .filter((k) => k === base || (k.startsWith(base + '-') && /^[1-9]\d*$/.test(k.slice(base.length + 1))))
    .sort((a, b) => nth(a) - nth(b))
    .map((k) => ({ key: k, kind: 'otra-ventana' }));
  return keys.includes(unreadKey(key)) ? [{ key: unreadKey(key), kind: 'sin-leer' }, ...refused] : refused;
}

const LIST_MAX = 6;
const norm = (t) => String(t ?? '').trim().replace(/\s+/g, ' ').toLowerCase();
const list = (xs) => (xs.length > LIST_MAX ? xs.slice(0, LIST_MAX).join(', ') + ', …' : xs.join(', '));

// What the kept state `kept` changes in the state of the file `file`:
// sites (by code) and taxa (by name) it adds or lacks, the values that
// differ between the sites and taxa both have, and whether anything else
// differs (physico-chemical values, fish records, options).
export function stateDiff(file, kept) {
  const sitesOf = (s) => (Array.isArray(s.sites) ? s.sites.filter(isObj) : []);
  const taxaOf = (s) => (Array.isArray(s.species) ? s.species.filter(isObj) : []);
  const byCode = (s) => new Map(sitesOf(s).map((x) => [norm(x.code), x]));
  const byName = (s) => new Map(taxaOf(s).map((x) => [norm(x.name), x]));
  const fs = byCode(file);
  const ks = byCode(kept);
  const ft = byName(file);
  const kt = byName(kept);
  const sitesAdded = [...ks].filter(([c]) => !fs.has(c)).map(([, x]) => String(x.code));
  const sitesGone = [...fs].filter(([c]) => !ks.has(c)).map(([, x]) => String(x.code));
  const taxaAdded = [...kt].filter(([n]) => !ft.has(n)).map(([, x]) => String(x.name));
  const taxaGone = [...ft].filter(([n]) => !kt.has(n)).map(([, x]) => String(x.name));
  let values = 0;
  for (const [n, a] of ft) {
    const b = kt.get(n);
    if (!b) continue;
    for (const [c, sa] of fs) {
      const sb = ks.get(c);
      if (sb && countOf(a, sa.id) !== countOf(b, sb.id)) values++;
    }
  }
  const rest = (s) => JSON.stringify(Object.entries(s).filter(([k]) => k !== 'sites' && k !== 'species').sort(([a], [b]) => (a < b ? -1 : 1)));
  return { sitesAdded, sitesGone, taxaAdded, taxaGone, values, others: rest(file) !== rest(kept) };
}

// The differences in words, one part per kind, joined by " · ".
export function diffText(d) {
  const parts = [];
  if (d.sitesAdded.length) parts.push('Sitios que se agregan: ' + list(d.sitesAdded));
  if (d.sitesGone.length) parts.push('Sitios que se quitan: ' + list(d.sitesGone));
  if (d.taxaAdded.length) parts.push('Taxones que se agregan: ' + list(d.taxaAdded));
  if (d.taxaGone.length) parts.push('Taxones que se quitan: ' + list(d.taxaGone));
  if (d.values) parts.push(d.values === 1 ? '1 valor distinto' : `${d.values} valores distintos`);
  if (d.others) parts.push('otros datos distintos (fisicoquímicos, peces u opciones)');
  return parts.length ? parts.join(' · ') : 'no hay diferencias con el archivo';
}

// The offer for one kept state: its text and the labels of its two
// buttons (apply the kept state over the file; drop it).
export function keptOffer(kind, diff) {
  const what = diffText(diff);
  if (kind === 'sin-leer')
    return {
      text: `Mientras el archivo de datos no se podía leer, lo que cambiaste quedó en este navegador. Frente al archivo: ${what}.`,
      apply: 'Quedarme con mis cambios',
      drop: 'Quedarme con el archivo',
    };
  return {
    text: `Hay cambios de otra ventana que no se guardaron porque el archivo había cambiado. Frente al archivo: ${what}.`,
    apply: 'Aplicarlos sobre el archivo',
    drop: 'Descartarlos',
  };
}
