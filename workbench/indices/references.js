// The diatom reference files: read at the start of the phytoplankton
// workbench, and an IBD table kept by earlier versions inside the data file
// moved out into its own reference file.
import { isObj } from '../frame/state.js';

// A reference counts as present when it is an object with a non-empty `rows` list.
export const refPresent = (r) => isObj(r) && Array.isArray(r.rows) && r.rows.length > 0;

// What the move has to do, from what was read and what the data hold:
// the table to store as the IBD reference, or nothing.
export function legacyIbdToMove(refs, state) {
  if (refPresent(refs.ibd)) return null;
  if (!isObj(state.ibd) || state.ibd.tabla === undefined) return null;
  return state.ibd.tabla;
}

// Reads the references into `refs` ({ ibd, dic }) and moves an IBD table
// kept inside the data file out into its reference file.
export async function refCargarTodo(app, refs = { ibd: null, dic: null }) {
  let readOk = false;
  if (app.appInfo) {
    try {
      const res = await fetch('api/referencia', { cache: 'no-store', headers: { 'X-Aquor': '1' } });
      if (res.ok) {
        const body = await res.json();
        refs.ibd = body && body.ibd !== undefined ? body.ibd : null;
        refs.dic = body && body.dic !== undefined ? body.dic : null;
        readOk = true;
      }
    } catch {
      readOk = false;
    }
  } else {
    const ref = isObj(app.state.ref) ? app.state.ref : {};
    refs.ibd = ref.ibd ?? null;
    refs.dic = ref.dic ?? null;
    readOk = true;
  }
  // Without a sure read the stored reference is unknown: never risk replacing it.
  if (!readOk) return;
  const tabla = legacyIbdToMove(refs, app.state);
  if (tabla === null) return;
  refs.ibd = tabla;
  if (await refGuardar(app, 'ibd', tabla)) {
    delete app.state.ibd.tabla;
    app.touch();
  }
}

// Stores one reference; gives whether it was stored.
export async function refGuardar(app, kind, value) {
  if (!app.appInfo) {
    if (!isObj(app.state.ref)) app.state.ref = {};
    app.state.ref[kind] = value;
    return true;
  }
  try {
    const res = await fetch('api/referencia?tipo=' + encodeURIComponent(kind), {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json', 'X-Aquor': '1' },
      body: JSON.stringify(value),
    });
    if (res.ok) return true;
    const msg = (await res.text()).trim();
    app.toast('No se pudo guardar la referencia: ' + (msg || res.status));
  } catch (err) {
    app.toast('No se pudo guardar la referencia: ' + err.message);
  }
  return false;
}

// The registration: the references are read at start-up and kept here.
export function referencesFeature(ctx) {
  const refs = { ibd: null, dic: null };
  return { name: 'refs', api: refs, extraKeys: ['ibd', 'ref'], boot: [() => refCargarTodo(ctx, refs)] };
}
