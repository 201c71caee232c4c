// Species traits and the multimetric IBI without their page: the traits and
// their reading, loading traits from pasted text, the twelve metrics at a
// site, scoring, the site's IBI and class, proposing limits, the copied
// table and the per-site variables IBI and pExo.
//
// Traits are keyed by the species key and read and written through own
// members only, so a pasted "__proto__" is a name like any other.
import { ictioStore, DEFAULT_CORTES } from './store.js';
import { isShown, speciesKey, cleanText, ownGet, ownSet, ownDelete, fishNum, firstOf, pastedLines } from './common.js';
import { copyNum } from '../frame/format.js';
import { isNum as finite } from '../frame/numeric.js';
import { effortOf, anyEffort } from './effort.js';
import { classChipColours } from '../charts/bars.js';

// ---- traits

export const RASGOS = [
  {
    key: 'origen', caption: 'Origen',
    values: [
      { id: 'nativa', caption: 'Nativa', begins: ['nat', 'autócton', 'autocton', 'endém', 'endem'] },
      { id: 'exotica', caption: 'Exótica', begins: ['exót', 'exot', 'introd', 'alócton', 'alocton', 'invas'] },
    ],
  },
  {
    key: 'tol', caption: 'Tolerancia',
    values: [
      { id: 'intolerante', caption: 'Intolerante', begins: ['intol', 'sensib'] },
      { id: 'intermedia', caption: 'Intermedia', begins: ['interm', 'moder'] },
      { id: 'tolerante', caption: 'Tolerante', begins: ['tol'] },
    ],
  },
  {
    key: 'gremio', caption: 'Gremio trófico',
    values: [
      { id: 'omnivoro', caption: 'Omnívoro', begins: ['omn', 'onív', 'oniv'] },
      { id: 'insectivoro', caption: 'Insectívoro / invertívoro', begins: ['ins', 'invert', 'bentóf', 'bentof'] },
      { id: 'piscivoro', caption: 'Piscívoro', begins: ['pisc', 'carn', 'ictio'] },
      { id: 'herbivoro', caption: 'Herbívoro / detritívoro', begins: ['herb', 'detrit', 'alg', 'iliof', 'perif'] },
    ],
  },
  {
    key: 'hab', caption: 'Hábitat',
    values: [
      { id: 'bentonica', caption: 'Bentónica', begins: ['bent', 'fondo', 'demers'] },
      { id: 'columna', caption: 'Columna de agua', begins: ['col', 'pelág', 'pelag', 'nect', 'agua', 'water'] },
    ],
  },
];
export const RASGO_BY = Object.fromEntries(RASGOS.map((r) => [r.key, r]));

// A typed trait value: the id of the first value (in table order) whose
// prefixes begin the trimmed text, or whose id is the lower-cased text;
// '' for an empty text; null when it is not recognised.
// The text is also tried without its accents, so that "iliófago" begins
// with "iliof" as "omnívoro" begins with "omniv".
const bare = (s) => s.normalize('NFD').replace(/\p{M}/gu, '');
export function rasgoParse(traitKey, text) {
  const t = String(text ?? '').trim().toLowerCase();
  if (t === '') return '';
  const trait = RASGO_BY[traitKey];
  if (!trait) return null;
  const b = bare(t);
  for (const v of trait.values) {
    if (v.id === t || v.begins.some((p) => t.startsWith(p) || b.startsWith(bare(p)))) return v.id;
  }
  return null;
}

const isRec = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// The stored value id of a species' trait, or null (unset or not a value
// of the trait).
export function traitOf(rasgos, key, traitKey) {
  const e = ownGet(rasgos, key);
  if (!isRec(e)) return null;
  const v = ownGet(e, traitKey);
  return RASGO_BY[traitKey] && RASGO_BY[traitKey].values.some((x) => x.id === v) ? v : null;
}

// Sets a trait (id) or removes it (''); an entry left empty goes.
export function setTrait(state, key, traitKey, id) {
  const rasgos = ictioStore(state).rasgos;
  let e = ownGet(rasgos, key);
  if (!isRec(e)) e = {};
  if (id) e[traitKey] = id;
  else delete e[traitKey];
  if (Object.keys(e).length === 0) ownDelete(rasgos, key);
  else ownSet(rasgos, key, e);
}

export function clearTraits(state) {
  ictioStore(state).rasgos = {};
}
export const MSG_TRAITS_CLEARED = 'Se vaciaron los rasgos';

// ---- loading traits from text

export const ERR_TRAITS_LINES = 'Hacen falta una fila de encabezados y al menos una especie.';
export const ERR_TRAITS_COLUMNS =
  'No se reconocen columnas de rasgos: la primera fila tiene que decir Origen, Tolerancia, Gremio trófico o Hábitat.';

const HEAD = {
  origen: (h) => h.startsWith('orig') || /nativ|exót|exot/u.test(h),
  tol: (h) => h.startsWith('toler'),
  gremio: (h) => h.startsWith('gremio') || /tróf|trof|troph|guild|feeding|diet|dieta|alimen/u.test(h),
  hab: (h) => /^(hábit|habit|uso)/u.test(h) || h.includes('posici'),
};

// Loads pasted traits into the state (in place). viewKeys: the species keys
// of the taxa in view. Gives { error } (nothing changed) or { n, traits,
// notInTable, unrecognised, message }.
export function rasgosPaste(state, text, viewKeys) {
  const lines = pastedLines(text);
  if (lines.length < 2) return { error: ERR_TRAITS_LINES };
  const head = lines[0].map((c) => c.toLowerCase());
  let nameCol = head.findIndex((h) => /^(especie|tax|nombre)/u.test(h));
  if (nameCol < 0) nameCol = 0;
  const cols = {};
  head.forEach((h, i) => {
    if (i === nameCol) return;
    for (const r of RASGOS) if (cols[r.key] === undefined && HEAD[r.key](h)) cols[r.key] = i;
  });
  const used = RASGOS.filter((r) => cols[r.key] !== undefined);
  if (used.length === 0) return { error: ERR_TRAITS_COLUMNS };
  const keys = viewKeys instanceof Set ? viewKeys : new Set(viewKeys);
  let n = 0;
  const notInTable = [];
  const unrecognised = [];
  for (const cells of lines.slice(1)) {
    const name = cleanText(cells[nameCol]);
    if (name === '') continue;
    const key = speciesKey(name);
    if (!keys.has(key) && !notInTable.includes(name)) notInTable.push(name);
    for (const r of used) {
      const cell = cells[cols[r.key]] ?? '';
      const id = rasgoParse(r.key, cell);
      if (id === '') continue;
      if (id === null) unrecognised.push(`${name}: ${cell.trim()}`);
      else {
        setTrait(state, key, r.key, id);
        n++;
      }
    }
  }
  const traits = used.map((r) => r.caption.toLowerCase());
  let message = `Rasgos cargados: ${n} valores (${traits.join(', ')})`;
  if (notInTable.length > 0) message += ' · especies que no están en la tabla: ' + firstOf(notInTable, 4);
  if (unrecognised.length > 0) message += ' · valores no reconocidos: ' + firstOf(unrecognised, 3, '; ');
  return { n, traits, notInTable, unrecognised, message };
}

// ---- metrics

// dir: 'up' rises with integrity, 'down' falls. need: the trait, 'ind' for
// the fish rows of tab 5, or null. kind: 'S' (richness of the trait value
// `is`), 'p' (percentage of individuals of the value), or the metric's own
// rule. propose: 'tri' (trisection of the observed maximum) or [t5, t3].
export const IBI_METRICS = [
  { id: 'S', name: 'Riqueza total de especies', short: 'S', dir: 'up', need: null, pct: false, d: 0, propose: 'tri' },
  { id: 'Snat', name: 'Riqueza de especies nativas', short: 'S nat', dir: 'up', need: 'origen', is: 'nativa', kind: 'S', pct: false, d: 0, propose: 'tri' },
  { id: 'Sint', name: 'Riqueza de especies intolerantes', short: 'S intol', dir: 'up', need: 'tol', is: 'intolerante', kind: 'S', pct: false, d: 0, propose: 'tri' },
  { id: 'Sben', name: 'Riqueza de especies bentónicas', short: 'S bent', dir: 'up', need: 'hab', is: 'bentonica', kind: 'S', pct: false, d: 0, propose: 'tri' },
  { id: 'pNat', name: '% de individuos de especies nativas', short: '% nat', dir: 'up', need: 'origen', is: 'nativa', kind: 'p', pct: true, d: 1, propose: [80, 50] },
  { id: 'pExo', name: '% de individuos de especies exóticas', short: '% exót', dir: 'down', need: 'origen', is: 'exotica', kind: 'p', pct: true, d: 1, propose: [5, 20] },
  { id: 'pTol', name: '% de individuos de especies tolerantes', short: '% tol', dir: 'down', need: 'tol', is: 'tolerante', kind: 'p', pct: true, d: 1, propose: [5, 20] },
  { id: 'pOmn', name: '% de individuos omnívoros', short: '% omn', dir: 'down', need: 'gremio', is: 'omnivoro', kind: 'p', pct: true, d: 1, propose: [20, 45] },
  { id: 'pIns', name: '% de individuos insectívoros / invertívoros', short: '% ins', dir: 'up', need: 'gremio', is: 'insectivoro', kind: 'p', pct: true, d: 1, propose: [45, 20] },
  { id: 'pPis', name: '% de individuos piscívoros', short: '% pisc', dir: 'up', need: 'gremio', is: 'piscivoro', kind: 'p', pct: true, d: 1, propose: [5, 1] },
  { id: 'N', name: 'Abundancia total (N o CPUE del sitio)', short: 'N', dir: 'up', need: null, pct: false, d: 'n', propose: 'tri' },
  { id: 'pAnom', name: '% de individuos con anomalías (DELT)', short: '% DELT', dir: 'down', need: 'ind', pct: true, d: 1, propose: [2, 5] },
];
export const METRIC_BY = Object.fromEntries(IBI_METRICS.map((m) => [m.id, m]));

// Decimals of a value on screen: N has 1 when fractional, else none.
export const metricDecimals = (m, v) => (m.d === 'n' ? (Number.isInteger(v) ? 0 : 1) : m.d);

// What a metric needs, as the settings table says it.
export function needText(m) {
  if (m.need === 'ind') return 'individuos (pestaña 5)';
  return m.need ? RASGO_BY[m.need].caption.toLowerCase() : '—';
}

export const WHY_NO_FISH = 'sin individuos cargados en la pestaña 5';
export const WHY_NO_SPECIES = 'sin especies presentes';
export const whyNoTrait = (traitKey) => `ninguna especie presente tiene ${RASGO_BY[traitKey].caption.toLowerCase()}`;

// The value of a metric at a site:
//   site = { present: [{ key, name, v, traits? }], N, cpue, fish: { n, anom } | null }
//     present  the taxa in view with a name and a value above 0 there
//              (traits, when given: each trait's value id or null, read
//              once for all sites)
//     N        the sum of their values
//     cpue     the site's CPUE when there is any effort and the site has an
//              effort, else null
//     fish     the fish rows of tab 5 at the site (null when none)
//   rasgos     the traits record
// Gives { value, coverage, missing: [names], reason }.
export function ibiMetricValue(m, site, rasgos) {
  const none = (reason, missing = []) => ({ value: null, coverage: 0, missing, reason });
  if (m.id === 'S') return { value: site.present.length, coverage: 1, missing: [], reason: null };
  if (m.id === 'N') return { value: site.cpue !== null && site.cpue !== undefined ? site.cpue : site.N, coverage: 1, missing: [], reason: null };
  if (m.id === 'pAnom') {
    if (!site.fish || site.fish.n === 0) return none(WHY_NO_FISH);
    return { value: (100 * site.fish.anom) / site.fish.n, coverage: 1, missing: [], reason: null };
  }
  if (site.present.length === 0) return none(WHY_NO_SPECIES);
  let nt = 0;
  let count = 0;
  let part = 0;
  let withTrait = 0;
  const missing = [];
  for (const p of site.present) {
    const t = p.traits ? p.traits[m.need] : traitOf(rasgos, p.key, m.need);
    if (t === null) {
      missing.push(p.name);
      continue;
    }
    withTrait++;
    nt += p.v;
    if (t === m.is) {
      count++;
      part += p.v;
    }
  }
  if (withTrait === 0) return none(whyNoTrait(m.need), missing);
  const coverage = site.N > 0 ? nt / site.N : 0;
  return { value: m.kind === 'S' ? count : (100 * part) / nt, coverage, missing, reason: null };
}

// ---- scoring

// A metric enters when it is marked and both limits are numbers.
export const isActive = (setting) => isRec(setting) && setting.on === true && finite(setting.t5) && finite(setting.t3);

// 5, 3 or 1, or null when the metric is not active or has no value.
export function ibiScore(m, setting, value) {
  if (!isActive(setting) || !finite(value)) return null;
  if (m.dir === 'up') return value >= setting.t5 ? 5 : value >= setting.t3 ? 3 : 1;
  return value <= setting.t5 ? 5 : value <= setting.t3 ? 3 : 1;
}

// ---- classes

export const IBI_CLASS_DEFS = [
  { name: 'Excelente', col: '#2a78d6', meaning: 'Integridad comparable a la de un sitio sin alteración' },
  { name: 'Buena', col: '#2e964a', meaning: 'Riqueza algo menor que la esperada; especies sensibles presentes' },
  { name: 'Regular', col: '#e3b505', meaning: 'Faltan especies intolerantes; dominan tolerantes y omnívoros' },
  { name: 'Pobre', col: '#eb6834', meaning: 'Pocas especies, mayoría tolerantes; peces en mal estado' },
  { name: 'Muy pobre', col: '#c62828', meaning: 'Casi sin peces, o sólo tolerantes con anomalías' },
];
// The ink of a chip on a class or score colour: the one rule of the class chips.
export const chipInk = (col) => classChipColours(col).ink;
export const SCORE_COL = { 5: '#2e964a', 3: '#e3b505', 1: '#eb6834' };

// A cut in a range text: 1 decimal when fractional, else none.
export function cutText(c, dec = ',') {
  const s = Number.isInteger(c) ? String(c) : c.toFixed(1);
  return dec === '.' ? s : s.replace('.', dec);
}

// The five classes of the cuts c0 to c3, tested in order (a value on a cut
// goes to the upper class): [{ name, col, meaning, range, test(v) }].
export function ibiClasses(cortes = DEFAULT_CORTES, dec = ',') {
  const c = cortes.map((x) => cutText(x, dec));
  const ranges = [`≥ ${c[0]} %`, `${c[1]}–${c[0]} %`, `${c[2]}–${c[1]} %`, `${c[3]}–${c[2]} %`, `< ${c[3]} %`];
  return IBI_CLASS_DEFS.map((k, i) => ({
    ...k,
    range: ranges[i],
    test: i < 4 ? (v) => v >= cortes[i] : () => true,
  }));
}

export function classOfPct(classes, pct) {
  if (!finite(pct)) return null;
  return classes.find((k) => k.test(pct)) || null;
}

// The IBI of a site from its scores: { sum, k, max, pct, cls } (sum, pct
// and cls null when nothing scored).
export function siteIbi(scores, classes) {
  let sum = 0;
  let k = 0;
  for (const s of scores) {
    if (s === null || s === undefined) continue;
    sum += s;
    k++;
  }
  if (k === 0) return { sum: null, k: 0, max: 0, pct: null, cls: null };
  const pct = (100 * sum) / (5 * k);
  return { sum, k, max: 5 * k, pct, cls: classOfPct(classes, pct) };
}

// ---- the whole tab

// The per-site inputs of the metrics, for every IBI site (the sites in the
// analysis with a code or a name). tbl as in effort.js; irows: interpreted
// fish rows (ind.js).
export function ibiSiteInputs(tbl, irows = []) {
  const sites = tbl.active.filter(isShown);
  const rasgos = ictioStore(tbl.state).rasgos;
  const all = tbl.species.map((sp) => {
    const named = String(sp.name ?? '').trim() !== '';
    const key = named ? speciesKey(sp.name) : '';
    const traits = named ? Object.fromEntries(RASGOS.map((r) => [r.key, traitOf(rasgos, key, r.key)])) : null;
    return { sp, named, key, name: named ? cleanText(sp.name) : '', traits };
  });
  const withEffort = anyEffort(tbl);
  const fish = new Map();
  for (const r of irows) {
    if (!r.site) continue;
    let f = fish.get(r.site.id);
    if (!f) fish.set(r.site.id, (f = { n: 0, anom: 0 }));
    f.n++;
    if (r.anom) f.anom++;
  }
  return sites.map((site) => {
    const present = [];
    let N = 0;
    let total = 0;
    for (const x of all) {
      const v = tbl.cellVal(x.sp, site);
      total += v;
      if (x.named && v > 0) {
        present.push({ key: x.key, name: x.name, v, traits: x.traits });
        N += v;
      }
    }
    let cpue = null;
    if (withEffort) {
      const e = effortOf(tbl.state, site.id, tbl.lang);
      // The site's CPUE: every taxon in view over the effort.
      if (e !== null) cpue = total / e;
    }
    return { site, present, N, cpue, fish: fish.get(site.id) || null };
  });
}

// Everything the tab, the copy and the variables show:
// { rows: [{ site, results: { id: { value, coverage, missing, reason,
//   score } }, sum, k, max, pct, cls }], active: [metric], shown: [metric],
//   classes }
export function ibiCompute(tbl, irows = [], dec = ',') {
  const ic = ictioStore(tbl.state);
  const settings = ic.ibi.metrics;
  const classes = ibiClasses(ic.ibi.cortes, dec);
  const active = IBI_METRICS.filter((m) => isActive(ownGet(settings, m.id)));
  const rows = ibiSiteInputs(tbl, irows).map((input) => {
    const results = {};
    const scores = [];
    for (const m of IBI_METRICS) {
      const r = ibiMetricValue(m, input, ic.rasgos);
      r.score = ibiScore(m, ownGet(settings, m.id), r.value);
      results[m.id] = r;
      scores.push(r.score);
    }
    return { site: input.site, results, ...siteIbi(scores, classes) };
  });
  const shown = IBI_METRICS.filter((m) => active.includes(m) || rows.some((r) => r.results[m.id].value !== null));
  return { rows, active, shown, classes };
}

// The smallest and largest value of a metric over the sites, or the reason
// of the first site when none has a value (null without sites).
export function observed(comp, m) {
  let min = Infinity;
  let max = -Infinity;
  for (const r of comp.rows) {
    const v = r.results[m.id].value;
    if (v === null) continue;
    if (v < min) min = v;
    if (v > max) max = v;
  }
  if (min <= max) return { min, max };
  return comp.rows.length > 0 ? { reason: comp.rows[0].results[m.id].reason } : null;
}

// What a site's row lacks: the present species without a trait that one of
// the shown metrics needs (distinct names), and the active metrics without
// a score with the reason of each, "{short} ({reason})" joined by "; ".
export function siteGaps(comp, r) {
  const names = [];
  for (const m of comp.shown) for (const n of r.results[m.id].missing) if (!names.includes(n)) names.push(n);
  const unscored = comp.active.filter((m) => r.results[m.id].score === null);
  const list = unscored.map((m) => `${m.short} (${r.results[m.id].reason || 'sin valor'})`).join('; ');
  return { names, unscored, list };
}

// The notes under the results: one line per case.
export function ibiNotes(comp) {
  const out = [];
  const K = comp.active.length;
  for (const r of comp.rows) {
    const code = r.site.code || r.site.name;
    const { names, unscored, list } = siteGaps(comp, r);
    if (names.length > 0) out.push(`${code} especies sin rasgo que quedan fuera de alguna métrica: ${names.join(', ')}`);
    if (K > 0 && unscored.length > 0) out.push(`${code} IBI con ${r.k} de ${K} métricas: ${list}`);
  }
  return out;
}

// The "*" tooltip of a partly covered value, or null.
export function coverageTip(m, res) {
  if (!(res.coverage > 0 && res.coverage < 1)) return null;
  return `Calculada sobre el ${Math.round(100 * res.coverage)} % de los individuos (el resto son especies sin ${RASGO_BY[m.need].caption.toLowerCase()})`;
}

// ---- settings

export const PROPOSAL_NOTE =
  'Los límites propuestos siguen tres reglas: para la riqueza y la abundancia, el máximo observado dividido en tercios (Karr y col., 1986); para omnívoros, insectívoros, piscívoros y anomalías, los cortes fijos de Karr (1981); para especies nativas, exóticas y tolerantes, cortes propios de Aquor, sin cita. Son un punto de partida, no una calibración.';
export const PROPOSE_TIP =
  'Riqueza y abundancia: tercios del máximo observado (Karr y col., 1986). Porcentajes: cortes fijos de Karr (1981) o propios de Aquor.';
export const CITES = [
  'Karr, J. R. (1981). Assessment of biotic integrity using fish communities. Fisheries 6 (6): 21-27.',
  'Karr, J. R., Fausch, K. D., Angermeier, P. L., Yant, P. R. y Schlosser, I. J. (1986). Assessing biological integrity in running waters: a method and its rationale. Illinois Natural History Survey, Special Publication 5.',
];

// The settings footer.
export function settingsFooter(settings) {
  const active = IBI_METRICS.filter((m) => isActive(ownGet(settings, m.id)));
  let s = active.length > 0
    ? `${active.length} métricas entran en el IBI (máximo ${5 * active.length} puntos).`
    : 'Ninguna métrica tiene límites: el IBI no se calcula. Marca las métricas y escribe sus límites, o usa «Proponer límites».';
  const half = IBI_METRICS.filter((m) => {
    const st = ownGet(settings, m.id);
    return isRec(st) && st.on === true && !isActive(st);
  });
  if (half.length > 0) s += ` Marcadas pero sin los dos límites (no entran): ${half.map((m) => m.short).join(', ')}.`;
  return s + ' ' + PROPOSAL_NOTE;
}

const settingOf = (state, id) => {
  const metrics = ictioStore(state).ibi.metrics;
  let st = ownGet(metrics, id);
  if (!isRec(st)) {
    st = {};
    ownSet(metrics, id, st);
  }
  return st;
};

export function setMetricOn(state, id, on) {
  settingOf(state, id).on = !!on;
}

// Stores a limit ('t5' or 't3') read from typed text; an unreadable or
// empty text removes it. Gives the stored number or null.
export function setLimit(state, id, which, text, lang = 'es') {
  const st = settingOf(state, id);
  const v = fishNum(String(text ?? ''), lang);
  if (v === null) delete st[which];
  else st[which] = v;
  return v;
}

// Stores cut i read from typed text; an unreadable text changes nothing.
// Gives whether it was stored.
export function setCut(state, i, text, lang = 'es') {
  const v = fishNum(String(text ?? ''), lang);
  if (v === null || !(i >= 0 && i < 4)) return false;
  ictioStore(state).ibi.cortes[i] = v;
  return true;
}

export function clearLimits(state) {
  ictioStore(state).ibi.metrics = {};
}
export const MSG_LIMITS_CLEARED = 'Se quitaron los límites: el IBI no se calcula hasta cargar otros';

// ---- proposing limits

const RICHNESS = new Set(['S', 'Snat', 'Sint', 'Sben']);

// Rounding of a trisection limit: richness up to a whole number (with a
// tolerance of 1e-9, at least 1), N to 3 significant digits.
function roundLimit(id, x) {
  if (RICHNESS.has(id)) return Math.max(1, Math.ceil(x - 1e-9));
  return Number(x.toPrecision(3));
}

// The limits proposed from the values over the IBI sites: Map id → { t5,
// t3 } for every metric with a value (and, for trisection, a largest value
// above 0).
export function ibiPropose(comp) {
  const out = new Map();
  for (const m of IBI_METRICS) {
    const vals = comp.rows.map((r) => r.results[m.id].value).filter(finite);
    if (vals.length === 0) continue;
    if (m.propose === 'tri') {
      const M = Math.max(...vals);
      if (!(M > 0)) continue;
      const t5 = roundLimit(m.id, (2 * M) / 3);
      out.set(m.id, { t5, t3: Math.min(roundLimit(m.id, M / 3), t5) });
    } else out.set(m.id, { t5: m.propose[0], t3: m.propose[1] });
  }
  return out;
}

// Stores the proposal: each proposed metric marked with its limits. Gives
// the toast text.
export function applyProposal(state, proposal) {
  for (const [id, { t5, t3 }] of proposal) Object.assign(settingOf(state, id), { on: true, t5, t3 });
  return proposal.size > 0
    ? `Límites propuestos para ${proposal.size} métricas: revísalos y ajústalos a tu cuenca`
    : 'No hay métricas con datos para proponer límites';
}

// ---- the copied table

// Tab-separated lines (Spanish; the page translates them cell by cell).
export function ibiCopy(comp, dec = ',') {
  const head = ['Sitio', 'Nombre'];
  for (const m of IBI_METRICS) head.push(m.name, `Puntaje ${m.short}`);
  head.push('IBI', 'Máximo', 'Métricas', '% del máximo', 'Clase');
  const lines = [head];
  for (const r of comp.rows) {
    const cells = [r.site.code ?? '', r.site.name ?? ''];
    for (const m of IBI_METRICS) {
      const res = r.results[m.id];
      cells.push(copyNum(res.value, m.pct ? 1 : 3, { dec, trim: true }), res.score === null ? '' : String(res.score));
    }
    cells.push(r.sum === null ? '' : String(r.sum), r.max > 0 ? String(r.max) : '', String(r.k), copyNum(r.pct, 1, { dec, trim: true }), r.cls ? r.cls.name : '');
    lines.push(cells);
  }
  return lines.map((l) => l.join('\t')).join('\n');
}

// ---- per-site variables

// Whether some taxon in view has an origin.
export function someOrigin(state, species) {
  const rasgos = ictioStore(state).rasgos;
  return species.some((sp) => traitOf(rasgos, speciesKey(sp.name), 'origen') !== null);
}

export const IBI_VAR = { k: 'IBI', label: 'IBI (% del máximo)', sym: 'IBI', d: 1 };
export const PEXO_VAR = { k: 'pExo', label: '% de individuos exóticos', sym: '% exót', d: 1 };
