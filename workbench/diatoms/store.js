// What the diatom indices keep in the state, and the changes made to it.
// Undo, saving and drawing are the caller's.
//
//   state.diat = {
//     tablas: [table…]              the loaded tables (tables.js), in order
//     ibd: { nombre, escala, clases }   what the user set for the stored IBD table
//     asig: { [table id]: { [normal form of a taxon]: typed choice } }
//   }
import { isObj } from '../frame/state.js';
import { parseTable, ibdTable, NO_ROWS, IDENTITY } from './tables.js';

const diatOf = (state) => {
  if (!isObj(state.diat)) state.diat = {};
  return state.diat;
};

// A stored table that can be read: an object with an id, a kind and a list
// of entries.
const usable = (t) => isObj(t) && typeof t.id === 'string' && (t.tipo === 'media' || t.tipo === 'perfil') && Array.isArray(t.filas);

// The tables in use, in order: the stored IBD table (when the reference
// holds one) with what the user set for it, then the loaded ones.
export function tablesInUse(state, refs) {
  const d = isObj(state.diat) ? state.diat : {};
  const out = [];
  const ibd = refs ? ibdTable(refs.ibd) : null;
  if (ibd) {
    const own = isObj(d.ibd) ? d.ibd : {};
    out.push({
      ...ibd,
      nombre: typeof own.nombre === 'string' && own.nombre.trim() ? own.nombre : ibd.nombre,
      escala: isObj(own.escala) ? own.escala : ibd.escala,
      clases: Array.isArray(own.clases) ? own.clases : ibd.clases,
    });
  }
  if (Array.isArray(d.tablas)) for (const t of d.tablas) if (usable(t)) out.push(t);
  return out;
}

// The user's choices for a table: { [normal form]: text }.
export const choicesOf = (state, id) => {
  const a = isObj(state.diat) && isObj(state.diat.asig) ? state.diat.asig[id] : null;
  return isObj(a) ? a : {};
};

const baseName = (file) => String(file).replace(/\.[^.]+$/, '').trim();
const DEFAULT_NAME = { media: 'Índice ponderado', perfil: 'Índice de perfiles' };

// Loads a table of kind tipo from the dialog's text. { ok: false, message }
// when it holds no entry (nothing changes), else { ok: true, table, toast }.
export function loadTable(state, tipo, text, fileName, now = new Date()) {
  const parsed = parseTable(text, tipo);
  if (parsed.filas.length === 0) return { ok: false, message: NO_ROWS[tipo] };
  const d = diatOf(state);
  if (!Array.isArray(d.tablas)) d.tablas = [];
  const taken = new Set(d.tablas.map((t) => isObj(t) && t.id));
  let n = d.tablas.length + 1;
  while (taken.has('t' + n)) n++;
  const table = {
    id: 't' + n, tipo,
    nombre: parsed.nombre || (fileName ? baseName(fileName) : '') || DEFAULT_NAME[tipo],
    archivo: fileName ? String(fileName) : 'tabla pegada',
    cargada: now.toISOString(),
    filas: parsed.filas,
    escala: parsed.escala || { ...IDENTITY },
    clases: parsed.clases || [],
  };
  d.tablas.push(table);
  let toast = `${table.nombre}: ${parsed.filas.length} entradas cargadas`;
  const k = parsed.rejected.length;
  if (k > 0) toast += ` · ${k} filas sin valores válidos: ${parsed.rejected.slice(0, 4).join(', ')}${k > 4 ? '…' : ''}`;
  return { ok: true, table, toast };
}

// Removes a loaded table and the choices made for it.
export function removeTable(state, id) {
  const d = diatOf(state);
  if (Array.isArray(d.tablas)) d.tablas = d.tablas.filter((t) => !(isObj(t) && t.id === id));
  if (isObj(d.asig)) delete d.asig[id];
}

// Sets a table's name, scale or classes (what `props` holds).
export function setTable(state, id, props) {
  const d = diatOf(state);
  let t;
  if (id === 'ibd') {
    if (!isObj(d.ibd)) d.ibd = {};
    t = d.ibd;
  } else {
    t = Array.isArray(d.tablas) ? d.tablas.find((x) => isObj(x) && x.id === id) : null;
    if (!t) return;
  }
  if (typeof props.nombre === 'string') t.nombre = props.nombre.trim();
  if (isObj(props.escala)) t.escala = { a: props.escala.a, b: props.escala.b };
  if (Array.isArray(props.clases)) t.clases = props.clases.map((k) => ({ lim: k.lim, nombre: k.nombre }));
}

// The user's choice for a taxon of a table: a text, or null to go back to
// the proposal.
export function choose(state, id, key, text) {
  const d = diatOf(state);
  if (!isObj(d.asig)) d.asig = {};
  if (!isObj(d.asig[id])) d.asig[id] = {};
  if (text === null) {
    delete d.asig[id][key];
    if (Object.keys(d.asig[id]).length === 0) delete d.asig[id];
  } else {
    d.asig[id][key] = text;
  }
}
