// The water variables of the user's own, beside the configured five: how a
// header names one (its name and its unit label, the well-known variables
// a limnologist's table brings in Spanish, English and Portuguese), and the
// catalogue kept in state.fq.vars. Nothing here touches the document.
//
// The catalogue, in table order, after the configured variables:
//   state.fq.vars = [{ id, name, unit }]
//     id    a well-known variable's own id ('tp', 'no3', 'alt', …), so that
//           the same variable from two files is one variable; 'v1', 'v2', …
//           for any other
//     name  the name as the header wrote it, or as the user renamed it
//     unit  the unit label ('' for none): a label only, never a conversion
// Their values sit in state.fq.values beside the five's, under their ids.
// An earlier edition reads the five and leaves these members alone.

// Lower case without accents, with sub- and superscripts made plain
// ("NO₃⁻" → "no3−", "Fósforo" → "fosforo").
export const foldHeader = (s) => String(s ?? '').normalize('NFKD').replace(/\p{M}+/gu, '').toLowerCase().trim();

// A word ends where no letter follows.
const W = '(?!\\p{L})';
const re = (src) => new RegExp(src, 'u');

// The well-known variables, tried in this order on the folded header (the
// name before its unit first, then the whole header); the first that
// matches names it. `before` ones are tried before the configured five:
// suspended solids are no dissolved solids, an oxygen demand is no oxygen.
export const WELL_KNOWN = [
  { id: 'tss', before: true, re: re(`^(?:sst|tss|ss)${W}|solidos\\s+(?:totales\\s+)?(?:suspendidos|en\\s+suspension|suspensos|em\\s+suspensao)|suspended\\s+solids`) },
  { id: 'bod', before: true, re: re(`^(?:dbo|bod)(?![a-z])|demanda\\s+bioquimica|bio(?:chemical|logical)\\s+oxygen`) },
  { id: 'cod', before: true, re: re(`^(?:dqo|cod)${W}|demanda\\s+quimica|chemical\\s+oxygen`) },
  { id: 'tp', re: re(`^(?:tp|pt|ptot|p[\\s._-]*total)${W}|fosforo\\s+total|total\\s+phosphorus|phosphorus,?\\s+total`) },
  { id: 'po4', re: re(`^(?:p[\\s._-]*)?po4|^(?:srp|prs)${W}|fosfato|phosphate`) },
  { id: 'tn', re: re(`^(?:tn|nt|ntot|n[\\s._-]*total)${W}|nitrogeno\\s+total|total\\s+nitrogen|nitrogen,?\\s+total|nitrogenio\\s+total`) },
  { id: 'no3', re: re(`^(?:n[\\s._-]*)?no3|nitrato|nitrate`) },
  { id: 'no2', re: re(`^(?:n[\\s._-]*)?no2|nitrito|nitrite`) },
  { id: 'nh4', re: re(`^(?:n[\\s._-]*)?nh[34]|amonio|amonia|ammoni`) },
  { id: 'chla', re: re(`^chl(?:[\\s._-]*a)?${W}|clorofila|chlorophyll`) },
  { id: 'turb', re: re(`^(?:turbi|ntu${W}|fnu${W})`) },
  { id: 'secchi', re: re(`secchi|^transparen`) },
  { id: 'depth', re: re(`^(?:prof${W}|profundid|depth${W})`) },
  { id: 'width', re: re(`^(?:ancho|anchura|width|largura)${W}`) },
  { id: 'vel', re: re(`^(?:vel${W}|velocidad|velocidade|velocity|current\\s+velocity|flow\\s+velocity)`) },
  { id: 'flow', re: re(`^(?:caudal|discharge|vazao|q)${W}`) },
  { id: 'alt', re: re(`^(?:alt|altitud|altitude|elev|elevacion|elevation|cota|msnm)${W}`) },
  { id: 'lat', re: re(`^(?:lat|latitud|latitude)${W}`) },
  { id: 'lon', re: re(`^(?:lon|long|longitud|longitude)${W}`) },
  { id: 'subst', re: re(`^(?:sustrato|substrato|substrate)`) },
  { id: 'alk', re: re(`^(?:alcalinidad|alcalinidade|alkalinity)`) },
  { id: 'hard', re: re(`^(?:dureza|hardness)`) },
  { id: 'sal', re: re(`^(?:salinidad|salinidade|salinity|sal)${W}`) },
];

// Units of length: "Longitud (m)" is a length, not a longitude.
const LENGTHS = new Set(['m', 'km', 'cm', 'mm']);

// Words that are units when they close a header without brackets
// ("Profundidad m", "NO3 mg/L").
const UNIT_WORDS = new Set([
  'm', 'cm', 'mm', 'km', 'ntu', 'fnu', 'ftu', 'ppm', 'ppb', 'ppt', 'psu', 'msnm', 'masl', 'm.s.n.m.', 'mv', '°c', 'µs', 'us', 'ms',
]);
const looksUnit = (u) => u.length > 0 && u.length <= 16 && (/[/%°]/.test(u) || UNIT_WORDS.has(u.toLowerCase()));

// A header's name and unit: "PT (µg/L)" → PT, µg/L; "Turbidez [NTU]" →
// Turbidez, NTU; "Prof. (m)" → Prof., m; "Profundidad, m" and "NO3 mg/L"
// too; a header without a unit has '' for it.
export function readHeader(header) {
  const h = String(header ?? '').replace(/\s+/g, ' ').trim();
  const close = h.at(-1);
  if (close === ')' || close === ']') {
    const open = close === ')' ? '(' : '[';
    let depth = 0;
    for (let i = h.length - 1; i >= 0; i--) {
      if (h[i] === close) depth++;
      else if (h[i] === open && --depth === 0) {
        const name = h.slice(0, i).trim();
        const unit = h.slice(i + 1, -1).trim();
        return name ? { name, unit } : { name: h, unit: '' };
      }
    }
  }
  const comma = h.lastIndexOf(',');
  if (comma > 0 && looksUnit(h.slice(comma + 1).trim())) return { name: h.slice(0, comma).trim(), unit: h.slice(comma + 1).trim() };
  const blank = h.lastIndexOf(' ');
  if (blank > 0 && looksUnit(h.slice(blank + 1))) return { name: h.slice(0, blank).trim(), unit: h.slice(blank + 1) };
  return { name: h, unit: '' };
}

// The well-known variable a header names, or null. `before` chooses the
// ones tried before the configured five (true) or after them (false).
export function wellKnownOf(header, before = false) {
  const { name, unit } = readHeader(header);
  const n = foldHeader(name);
  const whole = foldHeader(header);
  const list = WELL_KNOWN.filter((w) => !!w.before === before);
  const hit = list.find((w) => w.re.test(n)) || list.find((w) => w.re.test(whole));
  if (!hit) return null;
  if (hit.id === 'lon' && LENGTHS.has(unit.toLowerCase())) return null;
  return hit.id;
}

// ---- the catalogue in state

const text = (t) => (typeof t === 'string' ? t.replace(/\s+/g, ' ').trim() : '');

// The ids this catalogue gives (a well-known variable's, or 'v{n}'): a
// stored one of another shape ("__proto__", a text with blanks) is no
// variable's.
const ID = /^[a-z][a-z0-9]{0,15}$/;

// The catalogue as stored, cleaned: entries with an id of their own (not
// one of the configured variables', not twice), a name (the id when it has
// none) and a unit label. A stored file that holds something else in their
// place gives what is usable of it.
export function ownVars(state, vars = []) {
  const list = state && state.fq && Array.isArray(state.fq.vars) ? state.fq.vars : [];
  const taken = new Set(vars.map((v) => v.id));
  const out = [];
  for (const o of list) {
    if (!o || typeof o !== 'object' || typeof o.id !== 'string' || !ID.test(o.id) || taken.has(o.id)) continue;
    taken.add(o.id);
    out.push({ id: o.id, name: text(o.name) || o.id, unit: text(o.unit) });
  }
  return out;
}

// A new id: the well-known one when it is free, else the first free 'v{n}'.
export function newVarId(taken, wanted = null) {
  if (wanted && !taken.has(wanted)) return wanted;
  for (let n = 1; ; n++) if (!taken.has('v' + n)) return 'v' + n;
}

// The variable a site field is kept in (the altitude of the
// macroinvertebrate workbench): the catalogue's 'alt' is the site field
// itself, stored on the site record, one value whichever place it is typed.
export const fieldVarId = (siteField) => (siteField && siteField.key === 'altitud' ? 'alt' : null);
