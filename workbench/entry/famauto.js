// The automatic family of a macroinvertebrate taxon, without its page: the
// family proposed for a name (from the built-in genus list, the tables
// below, the cached lookup answers or a corrected spelling), applying the
// proposal to a taxon row, the visual state of the family cell, and what a
// lookup round does with its answers.
//
// Kept on each taxon row (the user's own entry is a `familia` without
// `famAuto`):
//   familia: text                     the family the indices use
//   famAuto: { via, de, nota?, orden?, opciones?, pendiente? }
// `dic` is the genus list: { fuente, fams: [[family, order, class]…],
// gen: { genus: index | [index…] } }.
import { normTax, capWord, taxParts, taxKey, taxEntry, taxClassText, nearest, spellLimit } from '../taxa/taxon.js';
import { FAMS, FAMILY_GROUP, KNOWN_EXTRA, familyGroupMap } from '../taxa/families.js';
import { isObj } from '../frame/state.js';

const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
const keysOf = (spec) => Object.fromEntries(Object.entries(spec).flatMap(([to, keys]) => keys.split(' ').map((k) => [k, to])));

// Groups above family that the score tables score as a whole.
export const FAM_GRUPOS = Object.freeze(keysOf({
  Oligochaeta: 'oligochaeta oligoqueta oligoquetos oligoqueto clitellata',
  Hirudinea: 'hirudinea hirudinida hirudineos sanguijuela sanguijuelas',
  Hydracarina: 'hydracarina hidracarina hydrachnidia hydrachnellae acari acarina acaros',
  Ostracoda: 'ostracoda ostracodos ostracodo',
  Turbellaria: 'turbellaria tricladida planarias turbelarios',
  Nematoda: 'nematoda nematodos nematodo',
  Nematomorpha: 'nematomorpha gordiacea',
  Collembola: 'collembola colembolos',
  Copepoda: 'copepoda copepodos',
  Cladocera: 'cladocera cladoceros',
  Hydrozoa: 'hydrozoa',
  Porifera: 'porifera',
  Bryozoa: 'bryozoa',
  Nemertea: 'nemertea',
}));

// Ranks too high for the indices: a warning instead of a proposal.
export const FAM_ORDENES = Object.freeze(new Set(('ephemeroptera plecoptera trichoptera odonata diptera coleoptera hemiptera '
  + 'heteroptera megaloptera lepidoptera neuroptera hymenoptera insecta amphipoda decapoda isopoda crustacea gastropoda '
  + 'bivalvia mollusca annelida arachnida').split(' ')));

// Subfamilies and tribes often written instead of the family.
export const FAM_SUB = Object.freeze(keysOf({
  Chironomidae: 'chironominae orthocladiinae tanypodinae diamesinae podonominae prodiamesinae telmatogetoninae tanytarsini chironomini',
  Ancylidae: 'ancylinae',
  Naididae: 'tubificinae naidinae',
  Hydroptilidae: 'hydroptilinae',
  Elmidae: 'elminae larainae',
  Simuliidae: 'simuliinae',
  Dytiscidae: 'dytiscinae hydroporinae colymbetinae',
  Tipulidae: 'tipulinae',
  Limoniidae: 'limoniinae',
  Baetidae: 'baetinae',
}));

// Old or frequent spellings that the distance correction does not reach.
export const FAM_VARIANTES = Object.freeze(keysOf({
  Elmidae: 'elminthidae helminthidae helmidae',
  Hyalellidae: 'hyalelidae',
  Palaemonidae: 'palemonidae',
  Tubificidae: 'tubificidae',
  Helodidae: 'helodidae',
}));

// Proposed as Ancylidae because the score tables score them so, although
// they are placed in Planorbidae today.
export const FAM_ANCYLIDAE = Object.freeze(new Set(
  'ancylus hebetancylus uncancylus gundlachia ferrissia anisancylus laevapex burnupia hebetancylinae'.split(' '),
));
const ANCYLID_ORDER = 'Hygrophila';

// What each source of a proposal is called.
export const FAM_VIA = Object.freeze({
  lista: 'lista incorporada de géneros de Sudamérica',
  gbif: 'consulta a GBIF',
  nombre: 'el nombre ya es una familia',
  grupo: 'grupo que los índices puntúan entero',
  corregido: 'grafía corregida',
  ambigua: 'género en más de una familia',
  orden: 'rango superior a familia',
  sin: 'sin resultado',
});

// ---- the tables built from a genus list, once per list

const tablesMemo = new WeakMap();

// Known families (lower case → capitalised): the list's, the family-to-group
// map's and a few older names the score tables use, "idae" names only.
// The genus keys, and the ancylid genera, are the spelling candidates.
export function famTables(dic) {
  let t = tablesMemo.get(dic);
  if (t) return t;
  const fams = Array.isArray(dic.fams) ? dic.fams : [];
  const gen = isObj(dic.gen) ? dic.gen : {};
  const famSet = new Map();
  const groups = familyGroupMap(fams);
  const names = [...fams.map((f) => f[0]), ...FAMS.map((f) => f[0]), ...Object.keys(FAMILY_GROUP), ...Object.keys(groups), ...KNOWN_EXTRA];
  for (const n of names) {
    const low = String(n).toLowerCase();
    if (low.endsWith('idae') && !famSet.has(low)) famSet.set(low, capWord(low));
  }
  const genKeys = Object.keys(gen);
  const spellKeys = [...genKeys, ...[...FAM_ANCYLIDAE].filter((g) => !own(gen, g))];
  t = { fams, gen, famSet, famKeys: [...famSet.keys()], genKeys, spellKeys };
  tablesMemo.set(dic, t);
  return t;
}

// The "idae" names of the score tables in use, without their bracketed part:
// lower case → the table's spelling. Built once per list of names.
const tableMemo = new WeakMap();
const EMPTY_NAMES = [];
function tableFams(names) {
  let m = tableMemo.get(names);
  if (m) return m;
  m = new Map();
  for (const raw of names) {
    const name = String(raw ?? '').replace(/\([^()]*\)/g, ' ').replace(/\s+/g, ' ').trim();
    const low = normTax(name);
    if (/^[a-z-]+idae$/.test(low) && !m.has(low)) m.set(low, name);
  }
  tableMemo.set(names, m);
  return m;
}

// The family (and order) of a genus entry; several families: the options.
function genusFamily(t, g) {
  const v = t.gen[g];
  const idx = (Array.isArray(v) ? v : [v]).filter((i) => Number.isInteger(i) && i >= 0 && i < t.fams.length);
  const names = [...new Set(idx.map((i) => t.fams[i][0]))];
  if (names.length === 0) return null;
  if (names.length > 1) return { opciones: names };
  const f = t.fams[idx[0]];
  return { fam: f[0], orden: f[1] || '' };
}

const MANGLED_END = /(?:i?d[a-z]{0,3}|ida[a-z]?|ae)$/;

const result = (fam, via, nota, extra) => {
  const r = { fam, via };
  if (nota) r.nota = nota;
  if (extra) {
    if (extra.orden) r.orden = extra.orden;
    if (extra.opciones) r.opciones = extra.opciones;
    if (extra.pendiente) r.pendiente = true;
  }
  return r;
};

// The words of a name for the rank tests: bracketed parts and quotes out,
// normal form, only a–z, blanks and hyphens.
const nameWords = (name) =>
  normTax(name.replace(/\([^()]*\)/g, ' ').replace(/[«»"'`]/g, ' '))
    .replace(/[^a-z\s-]/g, ' ')
    .split(/\s+/)
    .filter((w) => w !== '');

// Resolution without memo. `deps` collects what the result depends on
// besides the name and the list: the cache keys looked at, and whether the
// score tables' names were used.
function resolve(name, ctx, deps) {
  const nm = String(name ?? '').trim();
  if (nm === '') return null;
  const words = nameWords(nm);
  const w = words[0];
  if (!w) return null;
  const W = capWord(w);
  const t = famTables(ctx.dic);
  const above = rankResult(w, W);
  if (above) return above;
  if (w.endsWith('idae')) return familyResult(w, W, t, ctx, deps);

  // 5: the cleaned name.
  const p = taxParts(nm);
  if (!p) return null;
  const g = normTax(p.genero);
  const inList = own(t.gen, g);
  return (
    (words.length === 1 && !inList && mangledResult(w, W, t)) ||
    genusListResult(t, g, p, inList) ||
    cachedResult(p, ctx, deps) ||
    slipResult(t, g, p) ||
    // 11: nothing offline; the lookup may tell.
    result('', 'sin', 'no está en la lista incorporada', { pendiente: true })
  );
}

// 1–3: groups, subfamilies, higher ranks.
function rankResult(w, W) {
  if (own(FAM_GRUPOS, w)) return result(FAM_GRUPOS[w], 'grupo', 'grupo por encima de familia: los índices lo puntúan como grupo');
  if (own(FAM_SUB, w)) return result(FAM_SUB[w], 'lista', `${W} es una subfamilia o tribu de ${FAM_SUB[w]}`);
  if (FAM_ORDENES.has(w)) return result('', 'orden', `${W} es un orden o una clase: el BMWP' y el ABI necesitan la familia`);
  return null;
}

// 4: the name is a family.
function familyResult(w, W, t, ctx, deps) {
  if (t.famSet.has(w)) return result(t.famSet.get(w), 'nombre', 'el nombre ya es una familia');
  if (own(FAM_VARIANTES, w)) return result(FAM_VARIANTES[w], 'corregido', `escrito «${W}»; la grafía aceptada es ${FAM_VARIANTES[w]}`);
  const near = nearest(w, t.famKeys, spellLimit(w));
  if (near) return result(t.famSet.get(near), 'corregido', `escrito «${W}»: ¿${t.famSet.get(near)}?`);
  deps.tables = true;
  const tab = tableFams(ctx.tableNames || EMPTY_NAMES);
  if (tab.has(w)) return result(tab.get(w), 'nombre', 'familia de la tabla de puntaje, que no está en la lista incorporada');
  return result(W, 'nombre', 'familia que no está en la lista incorporada: revisa la grafía');
}

// 6: a one-word family name with a mangled ending.
function mangledResult(w, W, t) {
  if (w.length < 6 || !MANGLED_END.test(w)) return null;
  const near = nearest(w, t.famKeys, spellLimit(w));
  return near ? result(t.famSet.get(near), 'corregido', `escrito «${W}»: ¿${t.famSet.get(near)}?`) : null;
}

// 7–8: the genus list.
function genusListResult(t, g, p, inList) {
  const ancylidNote = 'hoy Planorbidae (Ancylinae); va como Ancylidae porque así lo puntúan el BMWP\' y el ABI';
  if (FAM_ANCYLIDAE.has(g)) return result('Ancylidae', 'lista', ancylidNote, { orden: ANCYLID_ORDER });
  if (!inList) return null;
  const f = genusFamily(t, g);
  if (f && f.opciones) {
    return result('', 'ambigua', `el género ${p.genero} existe en más de una familia (${f.opciones.join(', ')}): elige`, { opciones: f.opciones });
  }
  return f ? result(f.fam, 'lista', '', f) : null;
}

// 9: a cached lookup answer, for the full name and else for the genus.
function cachedResult(p, ctx, deps) {
  const k1 = taxKey(p.consulta);
  const k2 = taxKey(p.genero);
  deps.keys = k1 === k2 ? [k1] : [k1, k2];
  deps.entries = deps.keys.map((k) => taxEntry(ctx.taxref, k));
  const hit = deps.entries[0] ? 0 : deps.entries[1] ? 1 : -1;
  if (hit < 0) return null;
  const e = deps.entries[hit];
  const query = hit === 0 ? p.consulta : p.genero;
  if (e.match === 'ninguna') return result('', 'sin', `GBIF no reconoce «${query}»: revisa la grafía`);
  const byGenus = e.match === 'genero' ? ' (por el género)' : '';
  const fam = typeof e.familia === 'string' ? e.familia.trim() : '';
  const orden = typeof e.orden === 'string' ? e.orden.trim() : '';
  const cls = taxClassText(e) || (typeof e.aceptado === 'string' ? e.aceptado.trim() : '') || query;
  // A match without a family proposes none; asking again would not help.
  return result(fam, 'gbif', `GBIF: ${cls}${byGenus}`, { orden });
}

// 10: a genus written with a slip.
function slipResult(t, g, p) {
  if (g.length < 5) return null;
  const near = nearest(g, t.spellKeys, spellLimit(g, 8));
  if (!near) return null;
  const note = `género escrito «${p.genero}»: ¿${capWord(near)}?`;
  if (FAM_ANCYLIDAE.has(near)) return result('Ancylidae', 'corregido', note, { orden: ANCYLID_ORDER });
  const f = genusFamily(t, near);
  return f && !f.opciones ? result(f.fam, 'corregido', note, f) : null;
}

// ---- memo of resolutions

// Per list: name → { r, deps, tabNames }. A result that read the lookup cache
// stays valid while the same cache entries (or their absence) are there; one
// that read the score tables' names, while the same list of names is given.
const resolveMemo = new WeakMap();
const MEMO_CAP = 50000;

function resolveMemoised(name, ctx) {
  let memo = resolveMemo.get(ctx.dic);
  if (!memo) {
    memo = new Map();
    resolveMemo.set(ctx.dic, memo);
  }
  const key = String(name ?? '');
  const m = memo.get(key);
  if (m && valid(m, ctx)) return m.r;
  const deps = {};
  const r = resolve(key, ctx, deps);
  if (memo.size >= MEMO_CAP) memo.clear();
  memo.set(key, { r, deps, tabNames: ctx.tableNames || EMPTY_NAMES });
  return r;
}

function valid(m, ctx) {
  const { deps } = m;
  if (deps.tables && m.tabNames !== (ctx.tableNames || EMPTY_NAMES)) return false;
  if (deps.keys) {
    for (let i = 0; i < deps.keys.length; i++) if (taxEntry(ctx.taxref, deps.keys[i]) !== deps.entries[i]) return false;
  }
  return true;
}

// The family proposed for a taxon name: { fam ('' for none), via, nota?,
// orden?, opciones?, pendiente? }, or null when the name gives nothing.
// ctx = { dic, taxref (the lookup cache), tableNames (names of the score
// tables in use; may be absent) }. The result is shared: do not change it.
export function famResolve(name, ctx) {
  return resolveMemoised(name, ctx);
}

// ---- applying proposals

// The marker kept on a row for a result.
function markerOf(r, de) {
  const m = { via: r.via, de };
  if (r.nota) m.nota = r.nota;
  if (r.orden) m.orden = r.orden;
  if (r.opciones) m.opciones = [...r.opciones];
  if (r.pendiente) m.pendiente = true;
  return m;
}

const famText = (sp) => (typeof sp.familia === 'string' ? sp.familia.trim() : sp.familia == null ? '' : String(sp.familia).trim());
const hasMarker = (sp) => sp.famAuto !== undefined && sp.famAuto !== null && sp.famAuto !== false;

// Proposes the family of one row unless the row holds the user's own entry.
// Gives whether the family or the marker changed.
export function famAutoSp(sp, ctx) {
  if (famText(sp) !== '' && !hasMarker(sp)) return false;
  const name = String(sp.name ?? '').trim();
  const r = name === '' ? null : resolveMemoised(name, ctx);
  const before = JSON.stringify([sp.familia, sp.famAuto]);
  const fam = r ? r.fam : '';
  const marker = r ? markerOf(r, name) : undefined;
  if (JSON.stringify([fam || undefined, marker]) === before) return false;
  if (fam) sp.familia = fam;
  else delete sp.familia;
  if (marker) sp.famAuto = marker;
  else delete sp.famAuto;
  return true;
}

// What the last pass left on each row: a row whose name, family and marker
// are those left, and whose resolution is the same, needs nothing.
const lastPass = new WeakMap();

// Proposes the family of every row (unnamed rows lose a proposal they
// carry). Gives the number of rows changed. Cheap on a redraw that changed
// nothing: resolutions are kept, and rows left as the last pass left them
// are only checked.
export function famAutoAll(species, ctx) {
  if (!Array.isArray(species)) return 0;
  let n = 0;
  for (const sp of species) {
    if (!isObj(sp)) continue;
    const name = String(sp.name ?? '').trim();
    const last = lastPass.get(sp);
    if (name === '') {
      if (hasMarker(sp)) {
        delete sp.familia;
        delete sp.famAuto;
        n++;
      }
      continue;
    }
    if (famText(sp) !== '' && !hasMarker(sp)) continue;
    const r = resolveMemoised(name, ctx);
    if (last && last.r === r && last.name === name && last.familia === sp.familia && last.famAuto === sp.famAuto) continue;
    if (famAutoSp(sp, ctx)) n++;
    lastPass.set(sp, { r, name, familia: sp.familia, famAuto: sp.famAuto });
  }
  return n;
}

// "Aceptar propuestas": rows with a family and a marker lose the marker, so
// their families count as written by the user. Gives how many.
export function famAceptar(species) {
  let n = 0;
  for (const sp of Array.isArray(species) ? species : []) {
    if (isObj(sp) && hasMarker(sp) && famText(sp) !== '') {
      delete sp.famAuto;
      n++;
    }
  }
  return n;
}

// ---- the family cell

// How a family cell looks: `tone` is '' (plain), 'prop' (blue proposal),
// 'amber' (corrected spelling or a choice to make), 'bad' (a rank above
// family) or 'empty' (placeholder shown); `placeholder` and `title` are the
// texts (a null placeholder leaves the attribute's own).
export function famCellState(sp, attr = {}) {
  const m = isObj(sp) && hasMarker(sp) && isObj(sp.famAuto) ? sp.famAuto : null;
  const nota = m && typeof m.nota === 'string' ? m.nota : '';
  if (!isObj(sp) || famText(sp) === '') {
    if (!m) return { tone: 'empty', placeholder: null, title: attr.emptyTitle || '' };
    if (m.via === 'ambigua') return { tone: 'amber', placeholder: '¿cuál?', title: nota };
    if (m.via === 'orden') return { tone: 'bad', placeholder: 'falta familia', title: nota };
    if (m.pendiente) return { tone: 'empty', placeholder: 'buscar en GBIF', title: `${nota}. Busca en GBIF (abajo) o escríbela.` };
    return { tone: 'empty', placeholder: 'sin familia', title: nota };
  }
  if (!m) return { tone: '', placeholder: null, title: 'Escrita por ti: Aquor no la cambia' };
  if (m.via === 'corregido') {
    return {
      tone: 'amber', placeholder: null,
      title: `Propuesta de Aquor: ${nota}. Si está bien, déjala o usa «Aceptar propuestas»; si no, escribe la correcta.`,
    };
  }
  const src = FAM_VIA[m.via] || '';
  let title = `Propuesta de Aquor · ${src}`;
  if (typeof m.orden === 'string' && m.orden !== '') title += ` · ${m.orden}`;
  if (nota && m.via !== 'lista' && nota !== src) title += `. ${nota}`;
  title += '. Escribe encima para cambiarla; bórrala para volver a la propuesta.';
  return { tone: 'prop', placeholder: null, title };
}

// ---- the lookup round

// The rows to look up: named rows whose marker is pending and whose name can
// be cleaned. { rows, queries: [{ key, parts }] } with one query per cache key.
export function famPending(species) {
  const rows = [];
  const byKey = new Map();
  for (const sp of Array.isArray(species) ? species : []) {
    if (!isObj(sp) || !isObj(sp.famAuto) || sp.famAuto.pendiente !== true) continue;
    const parts = taxParts(sp.name);
    if (!parts) continue;
    rows.push(sp);
    const key = taxKey(parts.consulta);
    if (!byKey.has(key)) byKey.set(key, { key, parts });
  }
  return { rows, queries: [...byKey.values()] };
}

// Runs the queries, at most `width` at once, keeping the answers aside:
// [[key, answer]…] in the order they came. The first failure stops the
// workers from taking new names; requests already sent finish. Resolves to
// { answers, error } (error: the first failure's message, or null).
export async function famLookup(queries, ask, width = 3) {
  const answers = [];
  let error = null;
  let next = 0;
  const worker = async () => {
    while (error === null && next < queries.length) {
      const q = queries[next++];
      try {
        answers.push([q.key, await ask(q.parts)]);
      } catch (e) {
        if (error === null) error = errorText(e);
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, queries.length) }, worker));
  return { answers, error };
}

// The message of a failure, without the request that some clients put
// before it: 'Get "…": ', or the program's 'GET <address>: '.
export function errorText(e) {
  const s = e && typeof e.message === 'string' ? e.message : String(e ?? '');
  return s.replace(/^Get "[^"]*": /, '').replace(/^GET \S+: /, '');
}

// How many of the rows that were pending now have a family from the lookup.
export const famFoundByLookup = (rows) =>
  rows.filter((sp) => isObj(sp.famAuto) && sp.famAuto.via === 'gbif' && famText(sp) !== '').length;

// The toast after a round.
export function famLookupMessage({ error, found, pending }) {
  if (error !== null && error !== undefined) {
    return `No se pudo consultar GBIF (${error}): sin internet o la red lo bloquea. Escribe esas familias a mano o reintenta más tarde.`;
  }
  return found === 1 ? `GBIF: ${found} familia encontrada de ${pending}` : `GBIF: ${found} familias encontradas de ${pending}`;
}

export const famAceptarMessage = (n) =>
  n === 1 ? `${n} familia aceptada: ahora cuentan como escritas por ti` : `${n} familias aceptadas: ahora cuentan como escritas por ti`;

// ---- what the family card counts

// The lookup on paste is on unless switched off (state.tax.famOnline false).
export const famOnlineOn = (state) => !(isObj(state) && isObj(state.tax) && state.tax.famOnline === false);

// Switches the lookup on paste; gives the message to show.
export function setFamOnline(state, on) {
  if (on) {
    if (isObj(state.tax)) delete state.tax.famOnline;
  } else {
    if (!isObj(state.tax)) state.tax = {};
    state.tax.famOnline = false;
  }
  return on ? 'Al pegar, lo que no esté en la lista se buscará en GBIF' : 'Ya no se consulta GBIF al pegar: usa el botón cuando quieras';
}

// Counts over the named rows: t rows, c with a family, `prop` proposals of
// Aquor with a family, `mine` written by the user, `revisar` corrected
// spellings and ambiguous genera, `sin` without a family, `pendientes` rows
// the lookup can ask about, `aceptables` filled rows carrying a proposal.
// `review`: the named rows without a family or whose proposal comes neither
// from the list nor from the name itself, as { sp, fam, why }.
export function famSummary(species) {
  const s = { t: 0, c: 0, prop: 0, mine: 0, revisar: 0, sin: 0, pendientes: 0, aceptables: 0, review: [] };
  for (const sp of Array.isArray(species) ? species : []) {
    if (!isObj(sp) || String(sp.name ?? '').trim() === '') continue;
    s.t++;
    const fam = famText(sp);
    const m = hasMarker(sp) && isObj(sp.famAuto) ? sp.famAuto : null;
    if (fam !== '') {
      s.c++;
      if (m) {
        s.prop++;
        s.aceptables++;
      } else s.mine++;
    } else s.sin++;
    if (m && (m.via === 'corregido' || m.via === 'ambigua')) s.revisar++;
    if (m && m.pendiente === true && taxParts(sp.name)) s.pendientes++;
    if (fam === '' || (m && m.via !== 'lista' && m.via !== 'nombre')) {
      const nota = m && typeof m.nota === 'string' ? m.nota : '';
      s.review.push({ sp, fam, why: nota || (m ? FAM_VIA[m.via] || '' : '') });
    }
  }
  return s;
}
