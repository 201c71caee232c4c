// Tables that used to be read wrongly while the sheet said "Tabla pegada":
// each pasted table with the table it stores and the message it gives.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { CONFIGS } from '../../workbench/frame/config.js';
import { fqPaste } from '../../workbench/entry/fq.js';
import { CASES, pasted } from './recognition-cases.js';

const tsv = (...rows) => rows.map((r) => r.join('\t')).join('\n');

test('tables read as they are meant, each with what it stores and says', () => {
  for (const [what, id, lang, text, want] of CASES) assert.deepEqual(pasted(id, text, lang), want, what);
});

test('the conductivity header names conductivity, with its unit', () => {
  const SITES = [{ id: 'a', code: 'P1', name: '' }, { id: 'b', code: 'P2', name: '' }];
  const vars = CONFIGS.zooplancton.fq;
  // header row, stored values of P1, units, message
  const cases = [
    [['Sitio', 'Conductividad (µS/cm a 25 °C)', 'T (°C)'], { cond: 250, temp: 12 }, { cond: 'µS/cm' }, 'Fisicoquímicos cargados: 2 valores de 2 variables'],
    [['Sitio', 'Conductividad (mS/cm a 25 °C)'], { cond: 250 }, { cond: 'mS/cm' }, 'Fisicoquímicos cargados: 1 valores de 1 variables'],
    [['Sitio', 'Temperatura (°C)', 'OD (% sat.)'], { temp: 250, od: 12 }, { od: '% sat.' }, 'Fisicoquímicos cargados: 2 valores de 2 variables'],
  ];
  for (const [head, values, units, message] of cases) {
    const state = { sites: SITES, species: [] };
    const res = fqPaste(state, tsv(head, ['P1', '250', '12']), 0, 0, { sites: SITES, vars, lang: 'es' });
    assert.deepEqual([state.fq.values, state.fq.units, res.message], [{ a: values }, units, message], head.join(' | '));
  }
});
