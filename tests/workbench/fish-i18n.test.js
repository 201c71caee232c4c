// The texts the fish modules give are all known to the English and
// Portuguese dictionaries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { makeTranslator } from '../../workbench/frame/i18n.js';
import * as E from '../../workbench/fish/effort.js';
import * as I from '../../workbench/fish/ind.js';
import * as LW from '../../workbench/fish/lw.js';
import * as P from '../../workbench/fish/ind-paste.js';
import * as B from '../../workbench/fish/ibi.js';
import { fishState, tblOf } from './fish-helpers.js';

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const read = (p) => JSON.parse(fs.readFileSync(path.join(ROOT, p), 'utf8'));

// Every text a fish module gives to the page, with sample values.
function texts() {
  const out = [
    ...E.EFFORT_UNIT_SUGGESTIONS, E.TXT_INVALID, E.TXT_NO_SITES, E.effortFooter(0, 3), E.effortFooter(2, 3),
    E.msgPasted(4), E.MSG_CLEARED, E.cpueLabel('Biomasa', ''), E.cpueLabel(undefined, 'horas-red'),
    ...I.IND_COLS.map((c) => c.caption), I.moreRowsLine(12), I.sheetChip(0, []), I.sheetChip(3, []), I.sheetChip(1, []),
    LW.READ_POS, LW.READ_NEG, LW.READ_ISO, LW.WHY_SAME_LENGTH, LW.whyFew(0), LW.whyFew(1), LW.whyFew(4), 'sólo machos',
    P.MSG_NO_COLUMNS, P.blockMessage(1), P.blockMessage(3), P.MSG_NO_SPECIES,
    B.MSG_TRAITS_CLEARED, B.ERR_TRAITS_LINES, B.ERR_TRAITS_COLUMNS, B.WHY_NO_FISH, B.WHY_NO_SPECIES, B.MSG_LIMITS_CLEARED,
    B.PROPOSE_TIP, B.settingsFooter({}), B.settingsFooter({ S: { on: true, t5: 1, t3: 0 }, N: { on: true } }),
    B.applyProposal({}, new Map()), B.applyProposal({}, new Map([['S', { t5: 2, t3: 1 }]])), B.IBI_VAR.label, B.PEXO_VAR.label,
  ];
  for (const r of B.RASGOS) out.push(r.caption, r.caption.toLowerCase(), ...r.values.map((v) => v.caption), B.whyNoTrait(r.key));
  for (const m of B.IBI_METRICS) out.push(m.name, m.short, B.needText(m));
  for (const c of B.ibiClasses()) out.push(c.name, c.meaning);
  out.push(...B.ibiCopy({ rows: [] }).split('\t'));
  // Messages built from data.
  const irows = I.interpretRows(
    [{ sitio: 'Z1', especie: 'Nueva', L: '10', W: '', sexo: '', anom: '' }, { sitio: '', especie: 'Otra', L: '', W: '2', sexo: '', anom: '' }],
    { sites: [], species: [] },
  );
  out.push(...I.sheetWarnings(irows).split(' · '));
  out.push(P.cornerPaste('Sitio\tEspecie\nP1\tA').message);
  let n = 0;
  for (const unit of ['individuos', 'biomasa']) {
    const s = fishState({ unit });
    out.push(P.buildTable(s, irows, { species: [], unit, newId: () => 'x' + n++ }).message);
  }
  out.push(P.buildTable(fishState(), irows.slice(1), { species: [], unit: 'biomasa', newId: () => 'y' }).message);
  out.push(B.rasgosPaste({}, 'Especie\tOrigen\tHábitat\nA\tnativa\t?', new Set()).message);
  const state = fishState({ sites: [['P1']], species: [['A', { P1: 2 }], ['B', { P1: 2 }]] });
  B.setTrait(state, 'a', 'origen', 'nativa');
  state.ictio.ibi.metrics = { pTol: { on: true, t5: 1, t3: 2 }, S: { on: true, t5: 1, t3: 1 } };
  const comp = B.ibiCompute(tblOf(state));
  out.push(...B.ibiNotes(comp), B.coverageTip(B.METRIC_BY.pExo, comp.rows[0].results.pExo));
  // Tab 5's texts: a panel caption, the copied fit and condition tables.
  const fish = Array.from({ length: 6 }, (_, i) => ({ Lcm: 5 + i, L: 50 + 10 * i, W: 2 + i, site: state.sites[0] }));
  fish.push({ Lcm: 5, L: 50, W: null, site: null });
  const fit = LW.lwFit(fish);
  const pnl = LW.lengthPanels(fish, state.sites, { maturity: 70 });
  out.push(LW.panelCaption(pnl.panels[0], fmt), LW.panelCaption(pnl.panels[1], fmt));
  const list = [{ key: 'a', name: 'Astyanax' }, { key: 'b', name: 'Bryconamericus' }];
  const fits = new Map([['a', fit], ['b', LW.lwFit([])]]);
  out.push(...LW.fitCopy(list, fits).split(/[\t\n]/));
  const cond = LW.condTable(list.slice(0, 1), new Map([['a', fish]]), fits, state.sites);
  out.push(...LW.condCopy(cond, state.sites).split(/[\t\n]/));
  return out.filter((t) => !STAYS.has(t) && !DATA.test(t));
}

// Symbols and names that stay as they are in every language.
const STAYS = new Set(['n', 'a', 'b', 'p', 'r²', 't (b = 3)', 'S', 'N', 'IBI', 'P1 n']);
// The sample's data: species, site codes and numbers.
const DATA = /^(Astyanax|Bryconamericus|P1$|[-\d,.]*$)/;
const fmt = (v, d) => (v === null ? '—' : v.toFixed(d).replace('.', ','));

test('every text of the fish modules has an English and a Portuguese entry', () => {
  for (const lang of ['en', 'pt']) {
    const dict = read(`workbench/frame/i18n/${lang}.json`);
    const T = makeTranslator(lang, dict);
    // The whole text, and each part between " · " and each sentence, so that
    // a part left in Spanish inside a translated message is found too.
    for (const t of texts()) {
      T.tr(t);
      for (const part of t.split(' · ')) if (!DATA.test(part)) T.tr(part);
      for (const s of t.split(/(?<=[.!?]) (?=[A-ZÁÉÍÓÚ¿¡«])/)) T.tr(s);
    }
    assert.deepEqual([...T.miss], [], lang);
  }
});

test('every dictionary entry keeps the placeholders of its key', () => {
  for (const lang of ['en', 'pt']) {
    for (const [k, x] of Object.entries(read(`workbench/frame/i18n/${lang}.json`))) {
      assert.ok(typeof x === 'string' && x !== '', `${lang}: ${k}`);
      const nums = [...k.matchAll(/\{[#t]?(\d+)\}/g)].map((m) => m[1]).sort();
      assert.deepEqual([...x.matchAll(/\{(\d+)\}/g)].map((m) => m[1]).sort(), nums, `${lang}: ${k} → ${x}`);
    }
  }
});
