// The workbench state: its shape, a fresh empty one, the start-up
// conversions of files written by earlier editions, and reading a stored
// state whose members are not all of the expected kind.

export const FORMATO = 2;

export const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export function validState(s) {
  return !!s && Array.isArray(s.sites) && Array.isArray(s.species);
}

export function example(G) {
  const s = { sites: [...(G.sites || [])], species: [...(G.species || [])], unit: G.units[0].id };
  if (Array.isArray(G.samplingUnits)) s.unidad = G.samplingUnits[0];
  s.example = false;
  s.formato = FORMATO;
  return s;
}

// Site identifiers: "s", the time in base 36, then a counter from 100.
export function makeIdGen(now = () => Date.now()) {
  let n = 100;
  return () => 's' + now().toString(36) + n++;
}

// The largest count a table cell holds: sums over many taxa and sites stay
// finite and exact far beyond any real count or density.
export const MAX_COUNT = 1e15;

// Makes a stored state safe to draw without dropping anything that can be
// kept: entries that are not records are set aside, text members that are
// not texts are written as texts, counts that are not records become empty.
// A count written as whole digits becomes that number; any other count that
// is not a number from 0 to MAX_COUNT, and a count for a site the state does
// not have, is set aside.
// Gives the state, whether anything had to be set aside or changed, and
// `aside`: { values, orphans } the counts set aside of each kind.
export function readableState(s, newId) {
  const aside = { values: 0, orphans: 0 };
  const read = readableSites(s.sites, newId);
  const kept = readableSpecies(s.species, read.seen, aside);
  s.sites = read.sites;
  s.species = kept.species;
  const changed = read.changed || kept.changed || aside.values > 0 || aside.orphans > 0;
  return { state: s, changed, aside };
}

// The sites that can be read, each with an id of its own and texts for its
// code and name; `seen` their ids.
function readableSites(list, newId) {
  let changed = false;
  const sites = [];
  const seen = new Set();
  for (const site of list) {
    if (!isObj(site)) { changed = true; continue; }
    if (typeof site.id !== 'string' || site.id === '' || seen.has(site.id)) {
      if (typeof site.id === 'number' && !seen.has(String(site.id))) site.id = String(site.id);
      else site.id = newId();
      changed = true;
    }
    seen.add(site.id);
    for (const k of ['code', 'name']) {
      if (site[k] === undefined || site[k] === null) site[k] = '';
      else if (typeof site[k] !== 'string') { site[k] = String(site[k]); changed = true; }
    }
    sites.push(site);
  }
  return { sites, seen, changed };
}

// The taxa that can be read, each with a name and the counts of the sites
// in `seen`; what is set aside is counted in `aside`.
function readableSpecies(list, seen, aside) {
  let changed = false;
  const species = [];
  for (const sp of list) {
    if (!isObj(sp)) { changed = true; continue; }
    if (sp.name === undefined || sp.name === null) sp.name = '';
    else if (typeof sp.name !== 'string') { sp.name = String(sp.name); changed = true; }
    if (sp.counts === undefined) sp.counts = {};
    else if (!isObj(sp.counts)) { sp.counts = {}; changed = true; }
    for (const [k, v] of Object.entries(sp.counts)) {
      if (!seen.has(k)) {
        delete sp.counts[k];
        aside.orphans++;
        continue;
      }
      if (typeof v === 'string' && /^\s*\d{1,15}\s*$/.test(v)) {
        // the same count, written as a number from the next save on
        sp.counts[k] = Number(v);
      } else if (!(typeof v === 'number' && v >= 0 && v <= MAX_COUNT)) {
        delete sp.counts[k];
        aside.values++;
      }
    }
    species.push(sp);
  }
  return { species, changed };
}

// What was set aside, one sentence per kind (empty when nothing was).
export function asideText(aside) {
  const out = [];
  if (aside.values === 1) out.push('Se dejó de lado 1 valor de la tabla que no era un número válido (texto, negativo o demasiado grande).');
  else if (aside.values) out.push(`Se dejaron de lado ${aside.values} valores de la tabla que no eran números válidos (texto, negativos o demasiado grandes).`);
  if (aside.orphans === 1) out.push('Se dejó de lado 1 valor de un sitio que no existe.');
  else if (aside.orphans) out.push(`Se dejaron de lado ${aside.orphans} valores de sitios que no existen.`);
  return out.join(' ');
}

// The count of a cell as a number: anything that is not a positive finite
// number (a text, a negative, a stray member) reads as 0.
export function countOf(sp, siteId) {
  const v = sp.counts ? sp.counts[siteId] : undefined;
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) && n > 0 ? n : 0;
}

// The start-up conversions of earlier editions' states. Gives what to show:
// { state, kind: null | 'discarded' | 'medidas', text } where `text` takes
// the place that holds the old content as {0}.
export function convertLegacy(s, G) {
  if (validState(s) && s.formato === undefined && (s.sites.length > 0 || s.species.length > 0)) {
    const fresh = example(G);
    if (typeof s.unit === 'string') fresh.unit = s.unit;
    if (typeof s.unidad === 'string') fresh.unidad = s.unidad;
    return {
      state: fresh,
      kind: 'discarded',
      text:
        'La tabla guardada por la versión anterior tenía datos de ejemplo mezclados y se descartó: ahora el programa arranca vacío. Si la necesitas, quedó copiada en {0}. Carga o pega tu tabla.',
      status: 'Tabla anterior descartada',
    };
  }
  if (validState(s) && s.species.some((sp) => isObj(sp) && sp.medidas !== undefined)) {
    const positive = (table) => isObj(table) && Object.values(table).some((v) => typeof v === 'number' && v > 0);
    const hasInd = s.species.some((sp) => isObj(sp) && isObj(sp.medidas) && positive(sp.medidas.individuos));
    const hasCob = s.species.some((sp) => isObj(sp) && isObj(sp.medidas) && positive(sp.medidas.cobertura));
    const source = hasInd ? 'individuos' : 'cobertura';
    for (const sp of s.species) {
      if (!isObj(sp)) continue;
      const table = isObj(sp.medidas) && isObj(sp.medidas[source]) ? sp.medidas[source] : {};
      sp.counts = { ...table };
      delete sp.medidas;
    }
    s.unit = G.units[0].id;
    let text;
    if (hasInd && hasCob)
      text =
        'La tabla ahora es sólo de individuos: se conservaron tus individuos. La tabla de cobertura por especie ya no se usa y quedó copiada en {0}. La cobertura se carga ahora por sitio, en la pestaña de diversidad alfa.';
    else if (hasCob)
      text =
        'La tabla ahora es de individuos. Los valores que habías pegado se tomaron como individuos. La cobertura se carga ahora por sitio, en la pestaña de diversidad alfa.';
    else text = 'La tabla ahora es sólo de individuos. La cobertura se carga por sitio, en la pestaña de diversidad alfa.';
    return { state: s, kind: 'medidas', text, keep: hasInd && hasCob };
  }
  return { state: s, kind: null };
}

// What start-up makes of the stored text `raw` (null when nothing is
// stored): the state to work on and, when part or all of the text could not
// be used, the notice to show. A notice is { text, bare, keep }: `text`
// names the place where the old content was kept as {0}; `bare` is said
// when it could not be kept; `keep` asks for the raw text to be kept aside
// first. newId gives fresh site identifiers.
export function readStoredState(raw, G, newId) {
  if (raw === null || raw === undefined) return { state: example(G), notice: null };
  let loaded = null;
  try {
    loaded = JSON.parse(raw);
  } catch {
    loaded = null;
  }
  if (validState(loaded)) {
    const { state, changed, aside } = readableState(loaded, newId);
    if (!changed) return { state, notice: null };
    const what = asideText(aside);
    const head = 'Parte del archivo de datos no se pudo leer y se dejó de lado.' + (what ? ' ' + what : '');
    return {
      state,
      notice: { keep: true, text: head + ' El archivo completo quedó copiado en {0}.', bare: head },
    };
  }
  if (String(raw).trim() === '') return { state: example(G), notice: null };
  return {
    state: example(G),
    notice: {
      keep: true,
      text: 'El archivo de datos no tenía una tabla que Aquor pudiera leer: el programa arranca vacío. Su contenido quedó copiado en {0}.',
      bare: 'El archivo de datos no tenía una tabla que Aquor pudiera leer: el programa arranca vacío.',
    },
  };
}

// A notice's words once the old content was kept at `place` (null when it
// could not be kept).
export const noticeText = (notice, place) => (place ? notice.text.replace('{0}', place) : notice.bare);

// The save bar's status after loading.
export const loadedStatus = (state) =>
  state.species.length > 0 ? 'Datos cargados desde el archivo' : 'Todavía no hay datos guardados';
