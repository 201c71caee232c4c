// Nygaard's phytoplankton quotients without their page: reading the group
// text of a taxon, counting the taxa of each group present at a site, the
// five quotients, the reading of a simple quotient against its reference
// ranges and the composite's class on the chosen scale.
//
// The record kept in state: state.fito = { escala: 'nygaard' | 'ternaria' }
// (absent or unknown: the first scale).
import { normTax, classOf } from './common.js';

export const NY_GROUPS = [
  { key: 'cian', label: 'Cianobacterias', short: 'Cian.', col: '#1baf7a' },
  { key: 'chlo', label: 'Chlorococcales', short: 'Chloroc.', col: '#6a9f2b' },
  { key: 'desm', label: 'Desmidiáceas', short: 'Desm.', col: '#2a78d6' },
  { key: 'cent', label: 'Diatomeas centrales', short: 'Centr.', col: '#e3b505' },
  { key: 'penn', label: 'Diatomeas pennadas', short: 'Penn.', col: '#b0381d' },
  { key: 'eugl', label: 'Euglenofitas', short: 'Eugl.', col: '#8a5cc2' },
  { key: 'otro', label: 'Otro', short: 'Otro', col: '#9aa293' },
];
export const NY_KEYS = NY_GROUPS.map((g) => g.key);
export const NY_LABEL = Object.fromEntries(NY_GROUPS.map((g) => [g.key, g.label]));
// Taxa without a recognised group.
export const NY_NONE = { label: 'Sin grupo reconocido', col: '#d7dbd0' };
export const NY_OTRO_TIP = 'No entra en ningún cociente de Nygaard';

// The quotients, in order. Reference ranges are closed intervals, as
// tabulated for Nygaard's simple quotients; a correction from the published
// source touches this table and its tests only.
export const NY_Q = [
  {
    key: 'cian', name: 'Cianofíceo', formula: 'Cianobacterias / Desmidiáceas',
    num: ['cian'], den: ['desm'], reason: 'sin desmidiáceas', oli: [0, 0.4], eu: [0.1, 3],
  },
  {
    key: 'chlo', name: 'Clorofíceo', formula: 'Chlorococcales / Desmidiáceas',
    num: ['chlo'], den: ['desm'], reason: 'sin desmidiáceas', oli: [0, 0.7], eu: [0.2, 9],
  },
  {
    key: 'diat', name: 'Diatomeas', formula: 'Centrales / Pennadas',
    num: ['cent'], den: ['penn'], reason: 'sin diatomeas pennadas', oli: [0, 0.3], eu: [0, 1.75],
  },
  {
    key: 'eugl', name: 'Euglenofíceo', formula: 'Euglenofitas / (Cianobacterias + Chlorococcales)',
    num: ['eugl'], den: ['cian', 'chlo'], reason: 'sin cianobacterias ni Chlorococcales', oli: [0, 0.7], eu: [0, 1],
  },
  {
    key: 'comp', name: 'Compuesto',
    formula: '(Cianobacterias + Chlorococcales + Centrales + Euglenofitas) / Desmidiáceas',
    num: ['cian', 'chlo', 'cent', 'eugl'], den: ['desm'], reason: 'sin desmidiáceas', oli: null, eu: null,
  },
];
export const NY_QBY = Object.fromEntries(NY_Q.map((q) => [q.key, q]));

export const NY_CITA =
  'Nygaard, G. (1949). Hydrobiological studies on some Danish ponds and lakes. Part II: The quotient hypothesis and some new or little known phytoplankton organisms. Det Kongelige Danske Videnskabernes Selskab, Biologiske Skrifter 7 (1): 1-293.';

// Scales of the composite quotient, the first being the default.
export const NY_SCALES = [
  {
    key: 'nygaard',
    label: 'Nygaard (1949)',
    cita: NY_CITA,
    classes: [
      { test: (v) => v < 1, name: 'Oligotrófico', meaning: 'Menor que 1: aguas pobres en nutrientes', col: 'azul', range: '< 1' },
      {
        test: () => true, name: 'Eutrófico',
        meaning: '1 o más: aguas ricas en nutrientes (valores cercanos a 1 con desmidiáceas pueden indicar distrofia)',
        col: 'naranja', range: '≥ 1',
      },
    ],
    lines: [1],
  },
  {
    key: 'ternaria',
    label: 'Escala de tres clases (2014)',
    cita: 'Escala de tres clases del cociente compuesto publicada en 2014.',
    classes: [
      { test: (v) => v < 2, name: 'Oligotrófico', meaning: 'Menor que 2', col: 'azul', range: '< 2' },
      { test: (v) => v <= 6, name: 'Mesotrófico', meaning: 'Entre 2 y 6', col: 'amarillo', range: '2–6' },
      { test: () => true, name: 'Eutrófico', meaning: 'Mayor que 6', col: 'naranja', range: '> 6' },
    ],
    lines: [2, 6],
  },
];

// The scale in force for a stored state.fito.
export function nyScale(fito) {
  const k = fito && typeof fito === 'object' ? fito.escala : undefined;
  return NY_SCALES.find((s) => s.key === k) || NY_SCALES[0];
}

// ---- reading the group text

// Orders whose group is beyond doubt, as the online classification reads
// them too (compared with the whole normalised text).
const words = (text) => new Set(text.split(' '));
export const ORD_CENTRALES = words(
  'aulacoseirales melosirales paraliales orthoseirales stephanopyxales coscinodiscales asterolamprales arachnoidiscales ' +
  'rhizosoleniales corethrales leptocylindrales chaetocerotales thalassiosirales stephanodiscales triceratiales biddulphiales ' +
  'hemiaulales lithodesmiales cymatosirales anaulales attheyales eupodiscales stictocyclales stictodiscales',
);
export const ORD_PENNADAS = words(
  'fragilariales tabellariales licmophorales rhaphoneidales ardissoneales toxariales striatellales rhabdonematales ' +
  'cyclophorales eunotiales lyrellales mastogloiales cymbellales achnanthales cocconeidales naviculales thalassiophysales ' +
  'dictyoneidales bacillariales rhopalodiales surirellales amphipleurales diadesmidiales plagiotropidales',
);
export const ORD_CHLOROCOC = words('sphaeropleales chlorellales chlorococcales protosiphonales oocystales chlorosarcinales sphaeropleaceae');
export const ORD_OTROS_VERDES = words(
  'chlamydomonadales volvocales oedogoniales ulotrichales ulvales cladophorales zygnematales klebsormidiales microsporales ' +
  'chaetophorales trentepohliales prasiolales',
);
// Typed as a group, "Zygnematales" does not decide: it holds the desmids'
// relatives as well as (in older keys) the desmids themselves.
const ORD_OTROS_TYPED = new Set([...ORD_OTROS_VERDES].filter((o) => o !== 'zygnematales'));

const DIAT_PREFIX = '^(?:diatom[ae]ceas? )?(?:diatomeas? )?';
const RULES = [
  ['cian', /^(?:cian|cyan|myxo|mixo|chroococ|oscillator|nostoc|synechococ|pseudanabaen|blue.?green|algas? ?verde ?azul)/],
  ['chlo', /^(?:chlorococ|clorococ)/],
  ['desm', /desmid|closteriac|peniac|gonatozygac/],
  ['cent', new RegExp(DIAT_PREFIX + '(?:central|centric)|coscinodiscophyc|mediophyc')],
  ['penn', new RegExp(DIAT_PREFIX + '(?:pennal|pennad|pennat|penal|penad|penat)|fragilariophyc')],
  ['eugl', /euglen/],
  ['otro', /^(?:otr[oa]|outr[oa]|other|dino|pyrrho|crypto|cripto|chryso|criso|xantho|haptoph|volvoc|raphidoph)/],
];

// A whole order name: the diatom orders first ("diadesmidiales" is a
// pennate order, not a desmid one).
function orderGroup(n) {
  if (ORD_CENTRALES.has(n)) return 'cent';
  if (ORD_PENNADAS.has(n)) return 'penn';
  if (ORD_CHLOROCOC.has(n)) return 'chlo';
  if (ORD_OTROS_TYPED.has(n)) return 'otro';
  return null;
}

const memo = new Map();

// A group text as a group key, null (empty) or '?' (not recognised).
export function nyGroup(text) {
  const n = normTax(text);
  if (n === '') return null;
  let g = memo.get(n);
  if (g !== undefined) return g;
  g = orderGroup(n) || '?';
  if (g === '?') {
    for (const [key, re] of RULES) {
      if (re.test(n)) {
        g = key;
        break;
      }
    }
  }
  if (memo.size >= 5000) memo.clear();
  memo.set(n, g);
  return g;
}

// Names of higher taxa that are read as one group beyond doubt, as the
// guide and the tooltips name them.
export const NY_CLASS_READ = [
  { names: ['Cyanophyceae', 'Cyanobacteria'], key: 'cian' },
  { names: ['Euglenophyceae'], key: 'eugl' },
  { names: ['Desmidiales', 'Desmidiaceae'], key: 'desm' },
  { names: ['Coscinodiscophyceae', 'Mediophyceae'], key: 'cent' },
  { names: ['Fragilariophyceae'], key: 'penn' },
];

// Names of higher taxa that do not decide a group, and are not guessed:
// { id, test (on the normalised text), name (as written in the texts), why,
// may (the groups its taxa may belong to) }.
export const NY_UNDECIDED = [
  {
    id: 'bacillario', test: /bacillariophy/, name: 'Bacillariophyceae', may: ['cent', 'penn'],
    why: 'Bacillariophyceae no decide el grupo: en el uso antiguo reúne todas las diatomeas y en el actual sólo las pennadas rafídeas',
  },
  {
    id: 'diatom', test: /diatom/, name: 'Diatomeas', may: ['cent', 'penn'],
    why: 'Diatomeas, sin más, no decide el grupo',
  },
  {
    id: 'chloro', test: /chloroph|clorof|verde/, name: 'Chlorophyceae', may: ['chlo', 'desm', 'otro'],
    why: 'Chlorophyceae no decide el grupo: es más amplia que las Chlorococcales (y en claves antiguas incluye las desmidiáceas)',
  },
  {
    id: 'zygnema', test: /zygnem|conjug/, name: 'Zygnematophyceae', may: ['desm', 'otro'],
    why: 'Zygnematophyceae no decide el grupo: es más amplia que las desmidiáceas (Zygnema, Spirogyra, Mougeotia)',
  },
];
export const NY_ONLINE_TIP =
  'Deja la celda vacía y la clasificación en línea (bajo la tabla) propone el grupo por el género, o escribe el grupo a mano';

// The undecided name of a group text that is not recognised, or null.
export function nyUndecided(text) {
  if (nyGroup(text) !== '?') return null;
  const n = normTax(text);
  return NY_UNDECIDED.find((u) => u.test.test(n)) || null;
}

// Advice for a group text that is not recognised.
export function nyHint(text) {
  const n = normTax(text);
  if (/diatom|bacillar/.test(n)) return 'Indica si es una diatomea central o pennada: cada una va en un cociente distinto';
  if (/chloroph|clorof|verde|zygnem|conjug/.test(n)) return 'Indica si es Chlorococcales, Desmidiáceas u Otro';
  return 'Grupo no reconocido: usa Cianobacterias, Chlorococcales, Desmidiáceas, Diatomeas centrales, Diatomeas pennadas, Euglenofitas u Otro';
}

// How a recognised text was read, when it is a name of a higher taxon
// rather than the group's own label: "Cyanophyceae se lee como
// Cianobacterias". Null otherwise.
export function nyReadAs(text) {
  const g = nyGroup(text);
  if (g === null || g === '?') return null;
  const t = String(text).trim();
  const n = normTax(t);
  if (n === normTax(NY_LABEL[g]) || (g === 'otro' && /^(?:otr|outr|other)/.test(n))) return null;
  return `${t} se lee como ${NY_LABEL[g]}`;
}

// The tooltip of a "Grupo" cell: the group's label (and how a class name
// was read), the advice for an unrecognised text (with what an undecided
// class name means and where to find the group), or nothing for an empty
// cell.
export function nyCellTip(text) {
  const g = nyGroup(text);
  if (g === null) return '';
  if (g === '?') {
    const u = nyUndecided(text);
    return u ? `${u.why} · ${nyHint(text)} · ${NY_ONLINE_TIP}` : nyHint(text);
  }
  const read = nyReadAs(text);
  if (g === 'otro') return read ? `${read} · ${NY_OTRO_TIP}` : NY_OTRO_TIP;
  return read || NY_LABEL[g];
}

// ---- counting and quotients

// The group of every taxon of the view (undefined for a taxon without a
// name), worked out once per drawing.
export const taxonGroups = (species) =>
  species.map((sp) => (String(sp.name ?? '').trim() === '' ? undefined : nyGroup(sp.grupo)));

// The quotients from the counts per group: per key { v } or { v: null, reason }.
export function nyQuotients(cnt) {
  const q = {};
  for (const Q of NY_Q) {
    let num = 0;
    let den = 0;
    for (const k of Q.num) num += cnt[k];
    for (const k of Q.den) den += cnt[k];
    q[Q.key] = den > 0 ? { v: num / den } : { v: null, reason: Q.reason };
  }
  return q;
}

// One site: every taxon of the view with a name and a value > 0 counts
// once in S and in its group, whatever its value. cellVal(sp, site) reads a
// cell; vec, when given, holds the site's values already read, by taxon
// position. Gives { cnt, S, q, sinGrupo, dudosos, fuera, fueraQ }: `fuera`
// counts the present taxa left out for want of a recognised group, and
// `fueraQ`, per quotient, those of them that may belong to one of its
// terms (any taxon without a group or with an unknown text may; an
// undecided class name only where its groups enter): such a quotient is
// partial, its terms partly unknown.
export function nygaardSite(species, site, cellVal, groups = taxonGroups(species), vec = null) {
  const cnt = { cian: 0, chlo: 0, desm: 0, cent: 0, penn: 0, eugl: 0, otro: 0 };
  const sinGrupo = [];
  const dudosos = [];
  const fueraQ = Object.fromEntries(NY_Q.map((Q) => [Q.key, 0]));
  const leftOut = (text) => {
    const u = text === null ? null : nyUndecided(text);
    for (const Q of NY_Q) if (!u || TERMS[Q.key].some((k) => u.may.includes(k))) fueraQ[Q.key]++;
  };
  let S = 0;
  for (let i = 0; i < species.length; i++) {
    const g = groups[i];
    if (g === undefined) continue;
    if (!((vec ? vec[i] : cellVal(species[i], site)) > 0)) continue;
    S++;
    if (g === null) {
      sinGrupo.push(String(species[i].name).trim());
      leftOut(null);
    } else if (g === '?') {
      dudosos.push(String(species[i].name).trim());
      leftOut(species[i].grupo);
    } else cnt[g]++;
  }
  return { cnt, S, q: nyQuotients(cnt), sinGrupo, dudosos, fuera: sinGrupo.length + dudosos.length, fueraQ };
}

// The groups that enter each quotient.
const TERMS = Object.fromEntries(NY_Q.map((Q) => [Q.key, [...Q.num, ...Q.den]]));

// The taxa left out of a computed quotient of a site that may belong to
// its terms (0 when it is whole, or has no value).
export const nyLeftOut = (r, key) => (r.q[key].v !== null && r.fueraQ ? r.fueraQ[key] : 0);

// The mark of a partial quotient: "*3" for three taxa left out.
export const nyMark = (n) => (n > 0 ? `*${n}` : '');
export const NY_PARTIAL_TIP = (n) =>
  n === 1
    ? 'Cociente parcial: quedó fuera 1 taxón del sitio sin grupo reconocido que podría entrar en él'
    : `Cociente parcial: quedaron fuera ${n} taxones del sitio sin grupo reconocido que podrían entrar en él`;
export const NY_PARTIAL_NOTE =
  '*n: cociente parcial: n taxones del sitio sin grupo reconocido que podrían entrar en él quedaron fuera; el valor puede cambiar cuando tengan grupo.';

// The named taxa of the view that need a group, by the text they hold:
// [{ text (as first typed; '' for an empty cell), undecided (an entry of
// NY_UNDECIDED or null), names }], undecided class names first in the
// order of NY_UNDECIDED, then other texts not recognised in table order,
// then the empty cells.
export function nyNeedGroups(species) {
  const by = new Map();
  for (const sp of species) {
    const name = String(sp.name ?? '').trim();
    if (name === '') continue;
    const g = nyGroup(sp.grupo);
    if (g !== null && g !== '?') continue;
    const text = g === null ? '' : String(sp.grupo).trim();
    const key = normTax(text);
    let e = by.get(key);
    if (!e) by.set(key, (e = { text, undecided: g === null ? null : nyUndecided(text), names: [] }));
    e.names.push(name);
  }
  const rank = (e) => (e.text === '' ? NY_UNDECIDED.length + 1 : e.undecided ? NY_UNDECIDED.indexOf(e.undecided) : NY_UNDECIDED.length);
  return [...by.values()].map((e, i) => ({ e, i })).sort((a, b) => rank(a.e) - rank(b.e) || a.i - b.i).map((x) => x.e);
}

// Every site, the groups read once.
export function nygaardRows(sites, species, cellVal) {
  const groups = taxonGroups(species);
  return sites.map((site) => nygaardSite(species, site, cellVal, groups));
}

// ---- readings

const numText = (x, dec) => String(x).replace('.', dec);
// "0–0,4" with the interface's decimal mark.
export const nyRange = ([lo, hi], dec = ',') => `${numText(lo, dec)}–${numText(hi, dec)}`;

// The reading of a simple quotient's value: { name, text }, or null for the
// composite or a missing value. Overlap first, then oligotrophic, then
// eutrophic or above it, else out of range; bounds included.
export function nyReading(quotient, v, dec = ',') {
  const Q = typeof quotient === 'string' ? NY_QBY[quotient] : quotient;
  if (!Q || !Q.oli || typeof v !== 'number' || !Number.isFinite(v)) return null;
  const inOli = v >= Q.oli[0] && v <= Q.oli[1];
  const inEu = v >= Q.eu[0] && v <= Q.eu[1];
  if (inOli && inEu) return { name: 'Superpuesto', text: 'El valor cae en los dos rangos: no discrimina' };
  if (inOli) return { name: 'Oligotrófico', text: `Dentro del rango oligotrófico (${nyRange(Q.oli, dec)})` };
  if (inEu) return { name: 'Eutrófico', text: `Dentro del rango eutrófico (${nyRange(Q.eu, dec)})` };
  if (v > Q.eu[1]) return { name: 'Eutrófico', text: `Por encima del rango eutrófico (${nyRange(Q.eu, dec)})` };
  return { name: 'Fuera de rango', text: 'Fuera de los rangos de referencia' };
}

// The class of a composite value on a scale (null without a value).
export const nyClass = (scale, v) => classOf(scale.classes, v);

// ---- the site row

// Adds the site's result and its composite quotient to its analysis row.
// env: { species, cellVal, groups? (taxonGroups(species), shared by the
//        sites of a drawing), vec? (the site's values by taxon position) }
export function fitoAddToRow(row, site, env) {
  const r = nygaardSite(env.species, site, env.cellVal, env.groups || taxonGroups(env.species), env.vec || null);
  row.ny = r;
  row.NyComp = r.q.comp.v;
  return row;
}

export const FITO_VARS = [{ k: 'NyComp', label: 'Cociente compuesto de Nygaard', sym: 'Nyg', d: 2 }];

// ---- notes

// The notes of one site: { sinGrupo, dudosos, sinCalc } texts, each empty
// when there is nothing to say; `sinCalc` (muted on the page) lists the
// quotients without value with their reasons.
export function nyNoteParts(r) {
  const sinCalc = NY_Q.filter((Q) => r.q[Q.key].v === null)
    .map((Q) => `${Q.name.toLowerCase()} (${r.q[Q.key].reason})`)
    .join('; ');
  return {
    sinGrupo: r.sinGrupo.length ? r.sinGrupo.join(', ') : '',
    dudosos: r.dudosos.length ? r.dudosos.join(', ') : '',
    sinCalc: sinCalc ? 'no se calcula: ' + sinCalc : '',
  };
}
export const NY_NOTES_FOOT =
  'Los taxones sin grupo o con grupo no reconocido no entran en ningún cociente. «s/c»: sin calcular porque el denominador es cero.';
export const NY_NO_NOTES = 'Todos los taxones presentes tienen un grupo reconocido.';
