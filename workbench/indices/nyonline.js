// The Nygaard group of a phytoplankton taxon from the higher classification
// that the species-match service gives for its name, without the page: the
// mapping of a classification to a group, the pending rows, a lookup run
// over them (three at a time), what the run writes into the rows, and the
// texts of the card and the messages.
//
// A cached answer (state.taxref, see taxa/taxon.js) gains, once classified:
//   grupo: 'cian' | 'chlo' | 'desm' | 'cent' | 'penn' | 'eugl' | 'otro' | ''
//   revisar: the reason to review it (only when grupo is '')
// state.tax.auto === false: no lookup after a paste or a load.
import { normTax, taxParts, taxKey, taxEntry } from '../taxa/taxon.js';
import { nyGroup, NY_LABEL, ORD_CENTRALES, ORD_PENNADAS, ORD_CHLOROCOC, ORD_OTROS_VERDES } from './nygaard.js';
import { isObj } from '../frame/state.js';

// The order lists are those the group text is read with.
export { ORD_CENTRALES, ORD_PENNADAS, ORD_CHLOROCOC, ORD_OTROS_VERDES };

const any = (text, parts) => parts.some((p) => text.includes(p));
const raw = (a, k) => (isObj(a) && typeof a[k] === 'string' ? a[k].trim() : '');

// A diatom's group by its order, else by its class: 'cent', 'penn', or
// null when neither says.
function diatomGroup(ord, cls) {
  if (ORD_CENTRALES.has(ord)) return 'cent';
  if (ORD_PENNADAS.has(ord)) return 'penn';
  if (any(cls, ['coscinodiscophy', 'mediophy'])) return 'cent';
  if (cls.includes('fragilariophy')) return 'penn';
  return null;
}

// The group of an answer: { grupo: key or null, revisar: reason or null }.
// The first rule that applies decides.
export function taxGrupo(a) {
  const div = normTax(raw(a, 'division'));
  const cls = normTax(raw(a, 'clase'));
  const ord = normTax(raw(a, 'orden'));
  const fam = normTax(raw(a, 'familia'));
  const reino = normTax(raw(a, 'reino'));
  const ok = (grupo) => ({ grupo, revisar: null });
  const review = (revisar) => ({ grupo: null, revisar });
  const where = () => raw(a, 'orden') || raw(a, 'clase') || 'orden desconocido';
  const diatomOrder = ORD_CENTRALES.has(ord) || ORD_PENNADAS.has(ord);

  if (
    any(div, ['cyanobacter', 'cyanophy']) ||
    any(cls, ['cyanophyc', 'cyanobacteri']) ||
    (reino === 'bacteria' && any(ord, ['cyano', 'nostoc', 'oscillator', 'chroococ', 'synechococ']))
  ) return ok('cian');
  // An order of either diatom list is never a desmid order
  // ("diadesmidiales" holds "desmidiales").
  if ((ord.includes('desmidiales') && !diatomOrder) || any(fam, ['desmidiaceae', 'closteriaceae', 'gonatozygaceae', 'peniaceae'])) return ok('desm');
  if (div.includes('eugleno') || cls.includes('eugleno') || any(ord, ['euglenida', 'euglenales'])) return ok('eugl');
  if (div.includes('bacillariophy') || any(cls, ['bacillariophy', 'coscinodiscophy', 'mediophy', 'fragilariophy']) || diatomOrder) {
    const grupo = diatomGroup(ord, cls);
    return grupo ? ok(grupo) : review(`Diatomea (${where()}): indica si es central o pennada`);
  }
  if (ORD_CHLOROCOC.has(ord)) return ok('chlo');
  if (ORD_OTROS_VERDES.has(ord)) return ok('otro');
  if (any(div, ['chlorophyta', 'charophyta'])) return review(`Alga verde (${where()}): indica si va como Chlorococcales, Desmidiáceas u Otro`);
  const others = ['myzozoa', 'dinoflagell', 'cryptophyta', 'haptophyta', 'ochrophyta', 'chrysophy', 'xanthophy', 'raphidophy', 'eustigmatophy', 'rhodophyta', 'glaucophyta'];
  if (any(div, others) || any(cls, others)) return ok('otro');
  if (!div && !cls && !ord) return review('Sin clasificación');
  return review(`Clasificación no prevista (${[raw(a, 'division'), raw(a, 'clase'), raw(a, 'orden')].filter(Boolean).join(' · ')})`);
}

// An answer with its group members, as the cache keeps it.
export function withGrupo(answer) {
  const g = taxGrupo(answer);
  const out = { ...answer, grupo: g.grupo || '' };
  if (g.grupo) delete out.revisar;
  else out.revisar = g.revisar;
  return out;
}

const named = (sp) => String(sp.name ?? '').trim() !== '';

// The cleaned query name of a row's name, kept for the names seen last
// (the card reads every row at every drawing of the sheet).
const PARTS_CAP = 20000;
const partsMemo = new Map();
function partsOf(name) {
  const s = String(name);
  let p = partsMemo.get(s);
  if (p === undefined) {
    p = taxParts(s);
    if (partsMemo.size >= PARTS_CAP) partsMemo.clear();
    partsMemo.set(s, p);
  }
  return p;
}

// The pending rows: a name, and a group text that is empty (a text that
// names no group is the user's and is left alone).
export const taxPendientes = (species, key = 'grupo') => species.filter((sp) => named(sp) && nyGroup(sp[key]) === null);

// The pending rows by query name: [{ key, parts, rows }] in table order;
// rows whose name cannot be cleaned are left out.
export function taxJobs(rows) {
  const byKey = new Map();
  for (const sp of rows) {
    const parts = partsOf(sp.name);
    if (!parts) continue;
    const key = taxKey(parts.consulta);
    let job = byKey.get(key);
    if (!job) byKey.set(key, (job = { key, parts, rows: [] }));
    job.rows.push(sp);
  }
  return [...byKey.values()];
}

// The lookups of a run. For each name without a cached answer, `ask(parts)`
// is called, at most `width` at once, from a shared queue; after the first
// failure no further name is asked (requests already sent finish; nothing is
// retried). Resolves to { answers: Map key → new answer (classified, with
// its time), error (the first failure's message or null), queried }.
export async function taxAsk(jobs, { cached, ask, width = 3, now = () => new Date().toISOString() }) {
  const answers = new Map();
  let error = null;
  let queried = 0;
  const queue = jobs.filter((j) => !cached(j.key));
  let next = 0;
  const worker = async () => {
    while (error === null && next < queue.length) {
      const job = queue[next++];
      try {
        const a = await ask(job.parts);
        queried++;
        answers.set(job.key, { ...withGrupo(a), fecha: now() });
      } catch (e) {
        if (error === null) error = e && typeof e.message === 'string' ? e.message : String(e);
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, queue.length) }, worker));
  return { answers, error, queried };
}

// The end of a run on the current state: the new answers go to the cache,
// and each name's group is written into the rows of the name that are still
// pending now. Cached answers without group members are classified on the
// way. Gives the counters { completados, revisar, sinResultado }.
export function taxApply(state, species, answers, key = 'grupo') {
  if (!isObj(state.taxref)) state.taxref = {};
  for (const [k, a] of answers) state.taxref[k] = a;
  const out = { completados: 0, revisar: 0, sinResultado: 0 };
  for (const job of taxJobs(taxPendientes(species, key))) {
    let e = taxEntry(state.taxref, job.key);
    if (!e) continue;
    if (typeof e.grupo !== 'string') e = state.taxref[job.key] = withGrupo(e);
    if (e.grupo && NY_LABEL[e.grupo]) {
      for (const sp of job.rows) sp[key] = NY_LABEL[e.grupo];
      out.completados += job.rows.length;
    } else if (e.match === 'ninguna') out.sinResultado++;
    else out.revisar += job.rows.length;
  }
  return out;
}

// Whether the end of a run will write some group: a pending name whose new
// or cached answer has one.
export function taxWillWrite(species, taxref, answers, key = 'grupo') {
  return taxJobs(taxPendientes(species, key)).some((job) => {
    const a = answers.get(job.key) || taxEntry(taxref, job.key);
    return !!a && !!(typeof a.grupo === 'string' ? a.grupo : withGrupo(a).grupo);
  });
}

// ---- texts

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

export const NOTHING_PENDING = 'Todos los taxones ya tienen grupo';

// The message after a run.
export function taxMessage({ error, completados, revisar, sinResultado }) {
  if (error) return `No se pudo consultar la clasificación: ${error}. Escribe los grupos a mano o reintenta cuando haya internet.`;
  const parts = [];
  if (completados) parts.push(plural(completados, 'grupo completado', 'grupos completados'));
  if (revisar) parts.push(`${revisar} para revisar`);
  if (sinResultado) parts.push(`${sinResultado} sin resultado`);
  return 'Clasificación desde GBIF: ' + (parts.length ? parts.join(' · ') : 'sin cambios');
}

export const AUTO_ON = 'Al pegar una tabla se completarán los grupos desde GBIF';
export const AUTO_OFF = 'Ya no se consulta al pegar: usa el botón cuando quieras';
export const taxAutoOn = (state) => !(isObj(state) && isObj(state.tax) && state.tax.auto === false);

// The source of the answers, as the card names it.
export const taxSource = (host = 'api.gbif.org') => `GBIF · ${host}/v1/species/match`;

// The button's label: { text, disabled }.
export function taxButton(running, pending) {
  if (running) return { text: 'Consultando…', disabled: true };
  if (pending === 0) return { text: 'Nada pendiente', disabled: true };
  return { text: pending === 1 ? `Completar ${pending} taxón` : `Completar ${pending} taxones`, disabled: false };
}

// The status line: the run going on or the last one, then the rows with a
// group. `last`: { error, queried, completados, revisar, sinResultado } or null.
export function taxStatus({ running, last, named: n, withGroup }) {
  const out = [];
  if (running) out.push('Consultando…');
  else if (last && last.error) out.push(`Sin conexión con GBIF: ${last.error}`);
  else if (last) {
    let s = `Última consulta: ${plural(last.queried, 'taxón', 'taxones')} · ${last.completados} completados`;
    if (last.revisar) s += ` · ${last.revisar} para revisar`;
    if (last.sinResultado) s += ` · ${last.sinResultado} sin resultado`;
    out.push(s);
  }
  out.push(n === 0 ? 'Primero carga la tabla.' : `${withGroup} de ${n} con grupo.`);
  return out;
}

// The rows of the card's table: the named rows whose query name has a
// cached answer. [{ name, consulta, genero (matched at genus level),
// estado (lower case, when not ACCEPTED), clasif, grupo (label or null),
// revisar, sinResultado }]
export function taxTable(species, taxref, key = 'grupo') {
  const out = [];
  for (const sp of species) {
    if (!named(sp)) continue;
    const parts = partsOf(sp.name);
    if (!parts) continue;
    const e = taxEntry(taxref, taxKey(parts.consulta));
    if (!e) continue;
    const g = nyGroup(sp[key]);
    const estado = typeof e.estado === 'string' && e.estado !== '' && e.estado.toUpperCase() !== 'ACCEPTED' ? e.estado.toLowerCase() : '';
    const clasif = ['reino', 'division', 'clase', 'orden', 'familia'].map((k) => raw(e, k)).filter(Boolean).join(' · ');
    const grupoE = typeof e.grupo === 'string' ? e.grupo : withGrupo(e).grupo;
    out.push({
      name: String(sp.name).trim(),
      consulta: raw(e, 'nombre') || parts.consulta,
      genero: e.match === 'genero',
      estado,
      clasif: clasif || '—',
      grupo: g && g !== '?' ? NY_LABEL[g] : null,
      revisar: !grupoE && e.match !== 'ninguna' ? (typeof e.revisar === 'string' ? e.revisar : withGrupo(e).revisar) : '',
      sinResultado: e.match === 'ninguna',
    });
  }
  return out;
}

// Rows with a name, and those with a recognised group.
export function taxCounts(species, key = 'grupo') {
  let n = 0;
  let withGroup = 0;
  for (const sp of species) {
    if (!named(sp)) continue;
    n++;
    const g = nyGroup(sp[key]);
    if (g !== null && g !== '?') withGroup++;
  }
  return { named: n, withGroup };
}

export const TAX_SUBTITLE = (source) =>
  `Grupo de Nygaard según la clasificación de ${source}. Lo consultado queda guardado: la próxima vez no hace falta internet.`;
export const TAX_FOOT = (source) =>
  `Fuente: ${source}. GBIF no siempre trae la nomenclatura de algas al día: el grupo es una propuesta y la última palabra es de quien determinó el material. Los taxones marcados «revisar» no se completan solos.`;
