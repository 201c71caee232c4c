// Which entry of an indicator table each taxon of the sheet takes, without
// the page. A name is tried, in this order: as written (its normal form);
// without its authority (genus, epithet and an infraspecific rank with its
// epithet); without the variety or form (genus and epithet); at the genus
// level, when the table holds the genus alone ("Navicula", "Navicula sp.");
// within the spelling tolerance (the genus, then the epithet among that
// genus's). A four-letter code is looked up among the table's codes, else
// resolved to its name through the code dictionary; a name the table does
// not know may still reach an entry through its code in the dictionary.
// Every result is a proposal: what the user chose for a taxon
// (state.diat.asig[table id][normal form of the taxon]) stands above it.
import { normTax, nearest, spellLimit } from '../taxa/taxon.js';

// The ways a taxon reaches an entry, as the tab names them.
export const VIA = Object.freeze({
  exacto: 'nombre exacto',
  autor: 'sin autor',
  variedad: 'sin variedad ni forma',
  genero: 'a nivel de género',
  grafia: 'grafía corregida',
  codigo: 'código',
  dic: 'código del diccionario',
  tuya: 'elegida por ti',
  ninguna: 'sin entrada',
  noesta: 'lo que escribiste no está en la tabla',
});

const QUALIFIER = /^(cf|aff|sp|spp|ssp|sp\.?nov|nov|indet|ind|gr|group|grupo|complex|s\.?l|s\.?str)$/;
const RANK = { var: 'var', variedad: 'var', f: 'f', fo: 'f', forma: 'f', subsp: 'subsp', ssp: 'subsp' };
const EPITHET = /^[a-z][a-z-]+$/;

// The forms of a name: { norm, full (genus epithet rank infra), species
// (genus epithet), genus, epithet }; the parts empty when the name gives
// none. Bracketed parts, authorities (capitalised words and years after the
// epithet) and qualifiers (cf., sp., …) are left out.
const formsMemo = new Map();
export function nameForms(name) {
  const key = String(name ?? '');
  let f = formsMemo.get(key);
  if (f) return f;
  const norm = normTax(key);
  const words = norm.replace(/\([^()]*\)/g, ' ').replace(/[,;]/g, ' ').split(' ').map((w) => w.replace(/\.+$/, '')).filter(Boolean);
  const raw = key.replace(/\([^()]*\)/g, ' ').split(/\s+/).filter(Boolean);
  const genus = words.length && /^[a-z][a-z-]+$/.test(words[0]) ? words[0] : '';
  let epithet = '';
  let rank = '';
  let infra = '';
  if (genus) {
    let i = 1;
    while (i < words.length && QUALIFIER.test(words[i])) i++;
    // An epithet is written in lower case: a capitalised word after the
    // genus is the authority.
    // (A name written all in capitals says nothing of that.)
    const caps = key === key.toUpperCase();
    const rawAt = (w) => raw.find((r) => normTax(r).replace(/\.+$/, '') === w) || w;
    if (i < words.length && EPITHET.test(words[i]) && (caps || !/^\p{Lu}/u.test(rawAt(words[i]))) && !RANK[words[i]]) {
      epithet = words[i];
      for (let j = i + 1; j < words.length - 1; j++) {
        if (RANK[words[j]] && EPITHET.test(words[j + 1])) {
          rank = RANK[words[j]];
          infra = words[j + 1];
          break;
        }
      }
    }
  }
  const species = genus && epithet ? `${genus} ${epithet}` : genus;
  const full = rank ? `${species} ${rank} ${infra}` : species;
  f = { norm, full, species, genus, epithet };
  if (formsMemo.size > 50000) formsMemo.clear();
  formsMemo.set(key, f);
  return f;
}

// A sheet name that is written as a code: four letters (a dictionary's
// codes may also have a digit).
export const looksLikeCode = (name) => /^[A-Za-z]{3}[A-Za-z0-9]$/.test(String(name ?? '').trim());

const first = (m, k, e) => {
  if (k && !m.has(k)) m.set(k, e);
};

// The lookup maps of a table, built once per table.
const indexMemo = new WeakMap();
export function tableIndex(table) {
  let ix = indexMemo.get(table);
  if (ix) return ix;
  const byNorm = new Map();
  const byFull = new Map();
  const bySpecies = new Map();
  const byGenusOnly = new Map();
  const byCode = new Map();
  const epithets = new Map();
  for (const e of table.filas) {
    if (e.c) first(byCode, e.c.toUpperCase(), e);
    if (!e.n) continue;
    const f = nameForms(e.n);
    first(byNorm, f.norm, e);
    first(byFull, f.full, e);
    if (!f.genus) continue;
    if (!f.epithet) {
      first(byGenusOnly, f.genus, e);
      continue;
    }
    // A variety's name without the variety is the species' own entry:
    // a species is never taken for one of its varieties.
    if (f.full === f.species) first(bySpecies, f.species, e);
    let list = epithets.get(f.genus);
    if (!list) epithets.set(f.genus, (list = []));
    if (!list.includes(f.epithet)) list.push(f.epithet);
  }
  const genera = [...new Set([...epithets.keys(), ...byGenusOnly.keys()])];
  ix = { byNorm, byFull, bySpecies, byGenusOnly, byCode, epithets, genera };
  indexMemo.set(table, ix);
  return ix;
}

const speciesEntry = (ix, species) => ix.bySpecies.get(species) || null;

// A name's entry by the name steps: { entry, via } or null.
function byName(ix, name) {
  const f = nameForms(name);
  if (!f.norm) return null;
  let e = ix.byNorm.get(f.norm);
  if (e) return { entry: e, via: 'exacto' };
  if (!f.genus) return null;
  e = ix.byFull.get(f.full);
  if (e) return { entry: e, via: 'autor' };
  if (f.epithet) {
    e = speciesEntry(ix, f.species);
    if (e) return { entry: e, via: 'variedad' };
  }
  e = ix.byGenusOnly.get(f.genus);
  if (e) return { entry: e, via: 'genero' };
  // Spelling: the genus as written or its nearest, then the epithet as
  // written or its nearest among that genus's.
  const genus = ix.epithets.has(f.genus) ? f.genus : nearest(f.genus, ix.genera, spellLimit(f.genus, 8));
  if (!genus) return null;
  if (f.epithet) {
    const list = ix.epithets.get(genus) || [];
    const ep = list.includes(f.epithet) ? f.epithet : nearest(f.epithet, list, spellLimit(f.epithet, 9));
    if (ep) {
      e = speciesEntry(ix, `${genus} ${ep}`);
      if (e) return { entry: e, via: 'grafia' };
    }
  }
  if (genus !== f.genus) {
    e = ix.byGenusOnly.get(genus);
    if (e) return { entry: e, via: 'grafia' };
  }
  return null;
}

// The reverse of the dictionary, name forms → code, built once per dictionary.
const reverseMemo = new WeakMap();
function reverseDic(dic) {
  let r = reverseMemo.get(dic);
  if (r) return r;
  r = new Map();
  for (const [code, name] of dic) {
    const f = nameForms(name);
    first(r, f.norm, code);
    first(r, f.full, code);
  }
  reverseMemo.set(dic, r);
  return r;
}

// The proposal for one sheet name: { entry, via, dicName } (entry null
// when none); dicName is the dictionary's name of a code, else ''.
export function proposeEntry(table, name, dic = new Map()) {
  const ix = tableIndex(table);
  const t = String(name ?? '').trim();
  let dicName = '';
  if (looksLikeCode(t)) {
    const code = t.toUpperCase();
    const e = ix.byCode.get(code);
    dicName = dic.get(code) || '';
    if (e) return { entry: e, via: 'codigo', dicName };
    if (dicName) {
      const hit = byName(ix, dicName);
      if (hit) return { ...hit, via: 'dic', dicName };
    }
  }
  const hit = byName(ix, t);
  if (hit) return { ...hit, dicName };
  if (ix.byCode.size && dic.size) {
    const f = nameForms(t);
    const rev = reverseDic(dic);
    const code = rev.get(f.norm) || rev.get(f.full);
    const e = code && ix.byCode.get(code);
    if (e) return { entry: e, via: 'dic', dicName };
  }
  return { entry: null, via: 'ninguna', dicName };
}

// The entry a typed choice names: its name, its name without authority or
// its code. null when the table has none. A choice of "-" (or "—", or
// "ninguna") is no entry at all: { none: true }.
export function entryNamed(table, typed) {
  const t = String(typed ?? '').trim();
  if (/^(-|—|–|ninguna|ninguno|none|nenhuma)$/i.test(t)) return { none: true };
  const ix = tableIndex(table);
  const f = nameForms(t);
  const e = ix.byNorm.get(f.norm) || ix.byCode.get(t.toUpperCase()) || (f.genus ? ix.byFull.get(f.full) : null);
  return e ? { entry: e } : null;
}

// The entry of every taxon for one table: { entries (entry or null, one per
// taxon), rows: [{ name, key, dicName, proposed, via, chosen, entry, how }] }
// where `proposed`/`via` is the proposal, `chosen` the user's text (or
// null), and `entry`/`how` what counts. chosen: { [normal form]: text }.
export function matchTaxa(table, names, dic = new Map(), chosen = {}) {
  const entries = new Array(names.length).fill(null);
  const rows = [];
  const memo = new Map();
  names.forEach((name, j) => {
    const key = normTax(name);
    if (!key) {
      rows.push(null);
      return;
    }
    let r = memo.get(key);
    if (!r) {
      const p = proposeEntry(table, name, dic);
      const typed = Object.prototype.hasOwnProperty.call(chosen, key) ? chosen[key] : null;
      let entry = p.entry;
      let how = p.via;
      if (typed !== null) {
        const hit = entryNamed(table, typed);
        entry = hit && hit.entry ? hit.entry : null;
        how = hit ? (hit.none ? 'ninguna' : 'tuya') : 'noesta';
      }
      r = { name, key, dicName: p.dicName, proposed: p.entry, via: p.via, chosen: typed, entry, how };
      memo.set(key, r);
    }
    rows.push(r);
    entries[j] = r.entry;
  });
  return { entries, rows };
}
