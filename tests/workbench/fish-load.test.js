// The fish tables from files, as the load dialog hands them on: a sheet of
// fish written by LibreOffice and the same fish as a comma-separated file,
// read in each language and loaded into the fish sheet, give back every
// number of the file (2.125 g stays 2.125 g in English); a file that yields
// no fish row, or traits without trait columns, are refused and change
// nothing; traits from a workbook and a CSV are stored by species key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DOMParser } from '@xmldom/xmldom';

import { readTableFile } from '../../workbench/entry/load.js';
import { indLoad, rasgosLoad, IND_HINT, RASGOS_HINT } from '../../workbench/fish/load-targets.js';
import { interpretRows } from '../../workbench/fish/ind.js';
import { ictioStore } from '../../workbench/fish/store.js';
import { MSG_NO_COLUMNS } from '../../workbench/fish/ind-paste.js';
import { ERR_TRAITS_COLUMNS, ERR_TRAITS_LINES } from '../../workbench/fish/ibi.js';

const FIX = path.join(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/load');
const read = (name, lang, hint) => readTableFile(name, new Uint8Array(fs.readFileSync(path.join(FIX, name))), { DOMParser, lang, hint });

// The fixtures' fish, as written in make_fish_fixtures.py.
const LENGTHS = [85, 72, 41.5, 312, 250];
const WEIGHTS = [9.5, 2.125, 0.875, 1234.5, 210];
const SPECIES = ['Astyanax eigenmanniorum', 'Astyanax eigenmanniorum', 'Jenynsia multidentata', 'Oncorhynchus mykiss', 'Oncorhynchus mykiss'];

const oldSheet = () => ({ ictio: { ind: { rows: [{ sitio: 'X', especie: 'Vieja', L: '1', W: '1', sexo: '', anom: '' }], lu: 'cm', lt: 'LS' } } });

test('a fish sheet from a LibreOffice workbook and from a comma CSV gives back every length and weight in every language', async () => {
  for (const file of ['peces.xlsx', 'peces-en.csv']) {
    for (const lang of ['es', 'en', 'pt']) {
      const what = `${file} ${lang}`;
      const r = await read(file, lang, IND_HINT);
      if (file.endsWith('.xlsx')) assert.equal(r.sheets[r.pick].name, 'Individuos', what);
      const loaded = indLoad(r.text, lang);
      assert.equal(loaded.error, undefined, what);
      const state = oldSheet();
      const res = loaded.apply(state);
      assert.equal(res.ok, true, what);
      const ind = ictioStore(state).ind;
      assert.equal(ind.rows.length, 5, what);
      assert.equal(ind.lu, 'mm', what);
      assert.equal(ind.lt, file.endsWith('.xlsx') ? 'LT' : 'LS', `${what}: the kind kept unless the header names one`);
      const ir = interpretRows(ind.rows, { sites: [], species: [], lu: ind.lu, lang });
      assert.deepEqual(ir.map((x) => x.L), LENGTHS, what);
      assert.deepEqual(ir.map((x) => x.W), WEIGHTS, what);
      assert.deepEqual(ir.map((x) => x.name), SPECIES, what);
      assert.deepEqual(ir.map((x) => x.anom), [false, false, true, false, false], what);
      assert.equal(res.message, 'Se cargaron 5 individuos', what);
      // Stored as numbers, they read the same after a change of language.
      assert.deepEqual(ind.rows.map((x) => [x.L, x.W]), LENGTHS.map((l, i) => [l, WEIGHTS[i]]), what);
      for (const other of ['es', 'en', 'pt'])
        assert.deepEqual(interpretRows(ind.rows, { sites: [], species: [], lu: ind.lu, lang: other }).map((x) => x.W), WEIGHTS, `${what} → ${other}`);
    }
  }
});

test('a load that yields no fish row, or a header alone, is refused and leaves the sheet as it was', async () => {
  const r = await read('peces-sin-filas.xlsx', 'en');
  const texts = [r.text, 'Sitio\tEspecie\tLongitud\tPeso', 'Sitio\tPeso\nP1\t9', 'P1'];
  for (const text of texts) {
    const loaded = indLoad(text);
    assert.equal(loaded.error, MSG_NO_COLUMNS, JSON.stringify(text));
    assert.equal(loaded.apply, undefined);
  }
  // A single line without a line break is a fish row when it is one.
  const state = oldSheet();
  indLoad('P1\tAstyanax\t85\t9,5').apply(state);
  assert.deepEqual(state.ictio.ind.rows, [{ sitio: 'P1', especie: 'Astyanax', L: 85, W: 9.5, sexo: '', anom: '' }]);
});

test('traits from a workbook and a CSV are stored by species key; refusals change nothing', async () => {
  const keys = new Set(['astyanax eigenmanniorum', 'jenynsia multidentata', 'oncorhynchus mykiss']);
  const want = {
    'astyanax eigenmanniorum': { origen: 'nativa', tol: 'intermedia', gremio: 'omnivoro', hab: 'columna' },
    'jenynsia multidentata': { origen: 'nativa', tol: 'tolerante', gremio: 'insectivoro' },
    'oncorhynchus mykiss': { origen: 'exotica', tol: 'intolerante', gremio: 'piscivoro', hab: 'columna' },
    'especie fantasma': { origen: 'nativa' },
  };
  for (const file of ['rasgos.xlsx', 'rasgos.csv']) {
    const r = await read(file, 'en', RASGOS_HINT);
    if (file.endsWith('.xlsx')) assert.equal(r.sheets[r.pick].name, 'Rasgos');
    const loaded = rasgosLoad(r.text, keys);
    assert.equal(
      loaded.message,
      'Rasgos cargados: 12 valores (origen, tolerancia, gremio trófico, hábitat) · especies que no están en la tabla: Especie fantasma',
      file,
    );
    // An earlier trait of another species stays; one of a loaded species is replaced.
    const state = { ictio: { rasgos: { otra: { hab: 'bentonica' }, 'oncorhynchus mykiss': { origen: 'nativa' } } } };
    const res = loaded.apply(state);
    assert.equal(res.message, loaded.message);
    assert.deepEqual(state.ictio.rasgos, { otra: { hab: 'bentonica' }, ...want }, file);
  }
  for (const [text, error] of [['Especie\tOrigen', ERR_TRAITS_LINES], ['Especie\tColor\nAstyanax\trojo', ERR_TRAITS_COLUMNS]]) {
    const loaded = rasgosLoad(text, keys);
    assert.equal(loaded.error, error);
    assert.equal(loaded.apply, undefined);
  }
});
