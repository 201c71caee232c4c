// Site factors: named groupings of the sites (a reach upstream or
// downstream, a season), one level per site, kept with the sites. Pure.
//
// In the state: `factores`, the factors in order, [{ k, nombre }], and on
// each site `grupos`, { k: level text } for the factors where it has a
// level. Both are members an earlier edition carries untouched.
import { isObj } from '../frame/state.js';

// The first cell of a row of levels: "Grupo: tramo", "Factor: época",
// "Factor época", or the word alone (any case). "Grupo" needs its colon
// before a name: a taxon row whose attribute column starts the line may
// read "Grupo no identificado".
const FACTOR_ROW = /^(grupo|group|factor)(?:\s*(:)\s*(.*)|(\s*[-–—]\s*|\s+)(.*))?$/iu;

// The factor's name of a row's first cell, or null when the row is not one.
export function factorRowName(cell) {
  const m = FACTOR_ROW.exec(String(cell ?? '').trim());
  if (!m) return null;
  const [, word, colon, afterColon, sep, afterSep] = m;
  if (colon) return afterColon.trim() || word;
  if (sep === undefined) return word;
  return word.toLowerCase() === 'factor' && afterSep.trim() ? afterSep.trim() : null;
}

// How a factor's row is headed in the sheet.
export const factorLabel = (name) => `Grupo: ${name}`;

const keyOf = (s) => String(s ?? '').trim().toLowerCase().replace(/\s+/g, ' ');

// The stored factors that can be read: records with a text key and name.
export function storedFactors(state) {
  const list = Array.isArray(state.factores) ? state.factores : [];
  const seen = new Set();
  return list.filter((f) => {
    if (!isObj(f) || typeof f.k !== 'string' || f.k === '' || seen.has(f.k)) return false;
    seen.add(f.k);
    return true;
  });
}

// A site's level of factor k, or '' for none.
export function levelOf(site, k) {
  const g = site && isObj(site.grupos) ? site.grupos[k] : undefined;
  return typeof g === 'string' ? g.trim() : typeof g === 'number' ? String(g) : '';
}

// The factors as other features read them: [{ k, name, levels, levelOf }],
// levels in the order they first appear over the sites, levelOf(siteId)
// a site's level or null. Levels that differ only in case or blanks are one.
export function readFactors(state) {
  const byId = new Map(state.sites.map((s) => [s.id, s]));
  return storedFactors(state).map((f) => {
    const levels = [];
    const canon = new Map();
    for (const s of state.sites) {
      const v = levelOf(s, f.k);
      if (v === '' || canon.has(keyOf(v))) continue;
      canon.set(keyOf(v), v);
      levels.push(v);
    }
    const name = typeof f.nombre === 'string' && f.nombre.trim() !== '' ? f.nombre.trim() : f.k;
    return {
      k: f.k,
      name,
      levels,
      levelOf: (id) => {
        const v = levelOf(byId.get(id), f.k);
        return v === '' ? null : canon.get(keyOf(v));
      },
    };
  });
}

// A key for a new factor, unused among `list`.
function newKey(list) {
  const used = new Set(list.map((f) => f.k));
  let i = 1;
  while (used.has('f' + i)) i++;
  return 'f' + i;
}

// The factors after a table with rows of levels replaced the sheet:
// `pasted` [{ name, levelOf(site) → text }], `sites` the pasted sites
// (copies, changed in place), `all` every site of the new state. A pasted factor whose name is a stored one's
// takes its key; the pasted sites take their pasted levels (none where the
// cell was empty); other factors keep the levels of the sites that stay.
// Factors that no site has a level of any more go. Gives the list to store.
export function pasteFactors(stored, pasted, sites, all = sites) {
  const list = stored.map((f) => ({ ...f }));
  for (const p of pasted) {
    let f = list.find((x) => keyOf(x.nombre) === keyOf(p.name));
    if (!f) {
      f = { k: newKey(list), nombre: p.name };
      list.push(f);
    }
    for (const s of sites) {
      const v = String(p.levelOf(s) ?? '').trim();
      const g = isObj(s.grupos) ? { ...s.grupos } : {};
      if (v !== '') g[f.k] = v;
      else delete g[f.k];
      if (Object.keys(g).length) s.grupos = g;
      else delete s.grupos;
    }
  }
  return list.filter((f) => all.some((s) => levelOf(s, f.k) !== ''));
}

// Sets (text not blank) or clears the level of factor k at a site, in place.
export function setLevel(site, k, text) {
  const v = String(text ?? '').trim();
  const g = isObj(site.grupos) ? { ...site.grupos } : {};
  if (v !== '') g[k] = v;
  else delete g[k];
  if (Object.keys(g).length) site.grupos = g;
  else delete site.grupos;
}
