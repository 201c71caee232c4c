// The shared diatom reference files as the phytobenthos workbench reads
// them: the stored IBD profile table and the code dictionary, read at
// start-up (api/referencia in the program, state.ref outside it), and the
// dictionary written back when the user loads one. The IBD table is only
// read here.
import { isObj } from '../frame/state.js';

// Reads both references into refs ({ ibd, dic }); any failure leaves them
// null, silently.
export async function readRefs(app, refs, fetchFn = (...a) => fetch(...a)) {
  if (app.appInfo) {
    try {
      const res = await fetchFn('api/referencia', { cache: 'no-store', headers: { 'X-Aquor': '1' } });
      if (!res.ok) return;
      const body = await res.json();
      refs.ibd = isObj(body) && body.ibd !== undefined ? body.ibd : null;
      refs.dic = isObj(body) && body.dic !== undefined ? body.dic : null;
    } catch {
      refs.ibd = null;
      refs.dic = null;
    }
    return;
  }
  const ref = isObj(app.state.ref) ? app.state.ref : {};
  refs.ibd = ref.ibd ?? null;
  refs.dic = ref.dic ?? null;
}

// Writes the dictionary reference in the program (null deletes it).
// Resolves to null when stored, else the message to show.
export async function writeDic(value, fetchFn = (...a) => fetch(...a)) {
  try {
    const res = await fetchFn('api/referencia?tipo=dic', {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json', 'X-Aquor': '1' },
      body: JSON.stringify(value),
    });
    if (res.ok) return null;
    const msg = (await res.text()).trim();
    return 'No se pudo guardar la referencia: ' + (msg || res.status);
  } catch (err) {
    return 'No se pudo guardar la referencia: ' + err.message;
  }
}
