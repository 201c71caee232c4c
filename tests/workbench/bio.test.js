// Macroinvertebrate biotic indices: the built-in tables against a separate
// transcription, the class scales, the matching rules on the worked cases,
// stored tables read defensively, reading score tables from text, and a
// 20-site table scored by a separate Python scorer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { normTax, classOf, withDec } from '../../workbench/indices/common.js';
import { osaDistance, nearest } from '../../workbench/indices/nearest.js';
import { FAMS } from '../../workbench/taxa/families.js';
import {
  BUILT_IN, BMWP_CLASSES, ASPT_CLASSES, abiClasses, abiLines, ABI_NOTE,
} from '../../workbench/indices/bio-tables.js';
import {
  FAMILY_GROUP, KNOWN_EXTRA, KNOWN_FAMILIES, famOf, refTab, abiRef, setAbiRef, scoreFor, bioticSite, bioticRow,
  bioticRows, bioAddToRow, BIO_VARS, bioClasses, abiAltWarn, parseRefTable, readScore, loadRefTable, removeRefTable,
  setComplement, complementOn, NO_ROWS_MSG,
} from '../../workbench/indices/bio.js';
import { bioCopyText, bioNoteParts, tableLine, refLoadTarget } from '../../workbench/indices/bio-text.js';
import { copyNum } from '../../workbench/frame/format.js';

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const fx = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'bio-20.json'), 'utf8'));

// A loaded table as the load stores it.
const loaded = (id, entries) => ({ tablas: { [id]: { rows: entries.map(([name, score]) => ({ name, score, orden: '' })), archivo: 'x.xlsx', cargada: '' } } });

test('the built-in tables equal a separate transcription of their publications', () => {
  for (const id of ['abi', 'bmwp', 'bmwpc']) {
    const rows = BUILT_IN[id].rows;
    assert.deepEqual(rows.map((r) => [normTax(r.name), r.score]), fx.tables[id], id);
    assert.equal(new Set(rows.map((r) => normTax(r.name))).size, rows.length, `${id}: a normalised name repeated`);
    for (const r of rows) assert.ok(Number.isFinite(r.score) && r.score >= 0 && r.score <= 10, `${id} ${r.name}`);
  }
  assert.deepEqual(['abi', 'bmwp', 'bmwpc'].map((id) => BUILT_IN[id].rows.length), [72, 53, 88]);
  for (const id of ['bmwp', 'bmwpc']) {
    const s = BUILT_IN[id].rows.map((r) => r.score);
    assert.ok(s.every((v, i) => i === 0 || v <= s[i - 1]), `${id} in descending score`);
  }
  // The ABI table carries each entry's order; the BMWP tables none.
  assert.deepEqual([...new Set(BUILT_IN.abi.rows.map((r) => r.orden))].slice(0, 4), ['Turbellaria', 'Hirudinea', 'Oligochaeta', 'Gasteropoda']);
  assert.ok(BUILT_IN.bmwp.rows.every((r) => r.orden === ''));
});

test('ABI class limits follow the basin reference value (halves up)', () => {
  const lim = (R) => abiClasses(R).slice(0, 4).map((c) => c.limit);
  assert.deepEqual(lim(96), [96, 59, 35, 14]);
  assert.deepEqual(lim(74), [74, 45, 27, 11]);
  assert.deepEqual(lim(50), [50, 31, 18, 8]); // 30.5 and 7.5 go up
  assert.deepEqual(abiLines(96), [96, 59, 35, 14]);
  assert.deepEqual(abiClasses(96).map((c) => c.range), ['≥ 96', '59–95', '35–58', '14–34', '< 14']);
  assert.match(ABI_NOTE, /≥ 96 muy buena, 59–95 buena/);
});

test('a value takes the first class it passes; limits go to the upper class', () => {
  const cases = [
    [BMWP_CLASSES, 51, 'I', 'Aguas muy limpias'], [BMWP_CLASSES, 50, 'I', 'Aguas no contaminadas'],
    [BMWP_CLASSES, 40, 'I', 'Aguas no contaminadas'], [BMWP_CLASSES, 39, 'II'], [BMWP_CLASSES, 30, 'II'],
    [BMWP_CLASSES, 20, 'III'], [BMWP_CLASSES, 10, 'IV'], [BMWP_CLASSES, 9.5, 'V'], [BMWP_CLASSES, 0, 'V'],
    [ASPT_CLASSES, 6, 'Muy limpia'], [ASPT_CLASSES, 5.99, 'Buena'], [ASPT_CLASSES, 5.4, 'Buena'],
    [ASPT_CLASSES, 5.395, 'Aceptable'], [ASPT_CLASSES, 4.9, 'Aceptable'], [ASPT_CLASSES, 4.89, 'Dudosa'],
    [ASPT_CLASSES, 3, 'Crítica'], [ASPT_CLASSES, 2.99, 'Muy crítica'],
    [abiClasses(96), 96, 'Muy buena'], [abiClasses(96), 95, 'Buena'], [abiClasses(96), 14, 'Mala'],
    [abiClasses(96), 13, 'Muy mala'], [abiClasses(96), 0, 'Muy mala'],
  ];
  for (const [scale, v, name, meaning] of cases) {
    const c = classOf(scale, v);
    assert.equal(c && c.name, name, `${v}`);
    if (meaning) assert.equal(c.meaning, meaning);
  }
  for (const v of [null, undefined, NaN, Infinity, '40']) assert.equal(classOf(BMWP_CLASSES, v), null, String(v));
  assert.equal(withDec(ASPT_CLASSES[1].range, '.'), '5.40–5.99');
  assert.equal(withDec(ASPT_CLASSES[1].range, ','), '5,40–5,99');
});

// The worked cases: families present at one site, the stored bio record,
// and what the site must give.
const CASES = [
  {
    what: 'Baetidae and Leptophlebiidae',
    fams: ['Baetidae', 'Leptophlebiidae'],
    want: { BMWP: 14, n: 2, ASPT: 7, ABI: 14, cls: ['IV', 'Muy limpia', 'Mala'] },
  },
  {
    what: 'two odonates through the multi-family entry, each counted',
    fams: ['Aeshnidae', 'Gomphidae'],
    want: { BMWP: 16, n: 2, via: ['Aeshnidae → Odonata (varias fam.)', 'Gomphidae → Odonata (varias fam.)'], ABI: 14 },
  },
  {
    what: 'two worm families score Oligochaeta once',
    fams: ['Tubificidae', 'Naididae'],
    want: { BMWP: 1, n: 1, ABI: 1 },
  },
  {
    what: 'Hyalellidae through the complement',
    fams: ['Hyalellidae', 'Baetidae'],
    want: { BMWP: 8, n: 2, fromComp: 4, valueNOA: 4, compl: ['Hyalellidae → Amphipoda (4)'], unscored: [], ABI: 10 },
  },
  {
    what: 'Hyalellidae unscored with the complement off',
    fams: ['Hyalellidae', 'Baetidae'],
    bio: { sinComplemento: true },
    want: { BMWP: 4, n: 1, fromComp: 0, compl: [], unscored: ['Hyalellidae'], ABI: 10 },
  },
  {
    what: 'Helodidae finds Scirtidae in both indices',
    fams: ['Helodidae'],
    want: { BMWP: 7, compl: ['Helodidae → Scirtidae (7)'], ABI: 5, abiVia: [] },
  },
  {
    what: 'a complement family under its own name has no arrow',
    fams: ['Gripopterygidae', 'Gripopterygidae'],
    want: { BMWP: 10, n: 1, compl: ['Gripopterygidae (10)'] },
  },
  {
    what: 'red chironomids apart in BMWP\', together in ABI',
    fams: ['Chironomidae (rojos)', 'Chironomidae'],
    want: { BMWP: 3, n: 2, ABI: 2, abiN: 1 },
  },
  {
    what: 'a former name, noted, in the own table and in the complement',
    fams: ['Leptohyphidae', 'Cochliopidae'],
    want: {
      BMWP: 15, via: ['Leptohyphidae → Tricorythidae'], compl: ['Cochliopidae → Hydrobiidae (5)'], unscored: [],
      ABI: 10, abiVia: ['Cochliopidae → Hydrobiidae'],
    },
  },
  {
    what: 'an order name finds its multi-family entry',
    fams: ['Odonata', 'Hemiptera'],
    want: { BMWP: 11, n: 2, via: ['Odonata → Odonata (varias fam.)', 'Hemiptera → Hemiptera (varias fam.)'], ABI: 0 },
  },
  {
    what: 'the misspelt entry of a loaded table',
    fams: ['Baetidae'],
    bio: loaded('bmwp', [['Beatidae', 4], ['Perlidae', 10]]),
    want: { BMWP: 4, n: 1, via: ['Baetidae → Beatidae'] },
  },
  {
    what: 'two misspelt entries as near: no match',
    fams: ['Baetidae'],
    bio: Object.assign(loaded('bmwp', [['Beatidae', 4], ['Baetiidae', 5]]), { sinComplemento: true }),
    want: { BMWP: 0, n: 0, unscored: ['Baetidae'] },
  },
  {
    what: 'a group under another spelling in a loaded table',
    fams: ['Hydrachnidae', 'Hygrobatidae', 'Corixidae'],
    bio: loaded('abi', [['Acari', 4], ['Heteroptera (varias fam.)', 5]]),
    want: { ABI: 9, abiN: 2, abiVia: ['Hydrachnidae → Acari', 'Hygrobatidae → Acari', 'Corixidae → Heteroptera (varias fam.)'] },
  },
  {
    what: 'a pair entry answers to both names and counts once',
    fams: ['Helodidae', 'Scirtidae', 'Elminthidae', 'Elmidae'],
    bio: loaded('abi', [['Scirtidae = Helodidae', 6], ['Elmidae/Elminthidae', 5]]),
    want: { ABI: 11, abiN: 2, abiVia: [] },
  },
  {
    what: 'no scored family',
    fams: ['Sialidae', 'Sialidae', 'Corbiculidae'],
    want: { BMWP: 0, n: 0, ASPT: null, ABI: 0, unscored: ['Sialidae', 'Corbiculidae'], cls: ['V', undefined, 'Muy mala'] },
  },
];

test('the worked cases', () => {
  for (const c of CASES) {
    const r = bioticRow(c.fams, c.bio);
    const w = c.want;
    const msg = c.what;
    if ('BMWP' in w) assert.equal(r.BMWP, w.BMWP, msg);
    if ('n' in w) assert.equal(r.bmwp.n, w.n, msg);
    if ('ASPT' in w) assert.equal(r.ASPT, w.ASPT, msg);
    if ('ABI' in w) assert.equal(r.ABI, w.ABI, msg);
    if ('abiN' in w) assert.equal(r.abi.n, w.abiN, msg);
    if ('fromComp' in w) assert.equal(r.bmwp.fromComp, w.fromComp, msg);
    if ('valueNOA' in w) assert.equal(r.bmwp.valueNOA, w.valueNOA, msg);
    if ('compl' in w) assert.deepEqual(r.bmwp.compl, w.compl, msg);
    if ('via' in w) assert.deepEqual(r.bmwp.viaGroup, w.via, msg);
    if ('abiVia' in w) assert.deepEqual(r.abi.viaGroup, w.abiVia, msg);
    if ('unscored' in w) assert.deepEqual(r.bmwp.unscored, w.unscored, msg);
    if (w.cls) {
      const k = bioClasses(r, abiRef(c.bio));
      assert.deepEqual([k.BMWP, k.ASPT, k.ABI].map((x) => x?.name), w.cls, msg);
    }
    assert.equal(r.F, c.fams.length, msg);
  }
});

test('two real families a few letters apart are never taken for each other', () => {
  const pairs = [
    ['Hydrophilidae', 'Hydroptilidae'], ['Hydrobiidae', 'Hydrobiosidae'], ['Planariidae', 'Planorbidae'],
    ['Pyralidae', 'Perlidae'], ['Gyrinidae', 'Hyriidae'],
  ];
  for (const [a, b] of pairs) {
    const limit = Math.min(a.length, b.length) >= 9 ? 2 : 1;
    assert.ok(osaDistance(a.toLowerCase(), b.toLowerCase()) <= 2, `${a}/${b} close enough to matter`);
    assert.ok(limit >= 1);
    for (const [inTable, other] of [[a, b], [b, a]]) {
      for (const id of ['abi', 'bmwp']) {
        const bio = Object.assign(loaded(id, [[inTable, 7]]), { sinComplemento: true });
        const r = bioticSite([inTable, other], id, bio);
        assert.equal(r.value, 7, `${id}: ${inTable} scored`);
        assert.deepEqual(r.unscored, [other], `${id}: table with ${inTable} leaves ${other} unscored`);
      }
    }
  }
});

test('the family of a taxon row', () => {
  const cases = [
    [{ name: 'Baetis sp.', familia: ' Baetidae ' }, 'Baetidae'],
    [{ name: 'Baetidae', familia: '' }, 'Baetidae'],
    [{ name: ' Hirudinea ' }, 'Hirudinea'],
    [{ name: 'Chironomidae (rojos)', familia: 'Chironomidae' }, 'Chironomidae (rojos)'],
    [{ name: 'CHIRONÓMIDAE  (rojos)', familia: 'chironomidae.' }, 'CHIRONÓMIDAE  (rojos)'],
    [{ name: 'Chironomus (rojos)', familia: 'Chironomidae' }, 'Chironomidae'],
  ];
  for (const [sp, want] of cases) assert.equal(famOf(sp), want, JSON.stringify(sp));
});

test('the family list and the family-to-group map', () => {
  const names = FAMS.map((f) => f[0]);
  assert.equal(new Set(names).size, names.length, 'no family twice');
  for (const f of FAMS) {
    assert.equal(f.length, 3);
    assert.match(f[0], /^[A-Z][a-z]+idae$/);
  }
  // Every family the tables and the map name is known, so none is a slip candidate.
  const known = new Set([...names, ...KNOWN_EXTRA].map((s) => s.toLowerCase()));
  const named = [
    ...Object.values(BUILT_IN).flatMap((t) => t.rows.map((r) => normTax(r.name).replace(/\s*\(.*\)$/, ''))),
    ...Object.keys(FAMILY_GROUP),
  ].filter((n) => n.endsWith('idae'));
  for (const n of named) {
    assert.ok(known.has(n), n);
    assert.ok(KNOWN_FAMILIES.has(n), n);
  }
  // Completed from the list by order.
  const cases = [
    ['hyalellidae', 'amphipoda'], ['dogielinotidae', 'amphipoda'], ['thaumatoneuridae', 'odonata'],
    ['macroveliidae', 'hemiptera'], ['limnocharidae', 'hydracarina'], ['cylicobdellidae', 'hirudinea'],
    ['darwinulidae', 'ostracoda'], ['glossoscolecidae', 'oligochaeta'], ['tubificidae', 'oligochaeta'],
    ['baetidae', undefined], ['planorbidae', undefined],
  ];
  for (const [f, g] of cases) assert.equal(FAMILY_GROUP[f], g, f);
});

test('the nearest name: distance, limits and ties', () => {
  assert.equal(osaDistance('ca', 'abc'), 3); // no substring edited twice
  assert.equal(osaDistance('baetidae', 'beatidae'), 1);
  assert.equal(osaDistance('pyralidae', 'perlidae'), 2);
  assert.equal(osaDistance('abcdef', 'uvwxyz', 2), 3); // abandoned past the limit
  assert.equal(nearest('baetidae', ['beatidae', 'perlidae'], 1), 'beatidae');
  assert.equal(nearest('baetidae', ['beatidae', 'baetidea'], 1), null); // tie
  assert.equal(nearest('baetidae', ['abetidae'], 1), null); // neither first nor second letter shared
  assert.equal(nearest('baetidae', ['xaetidae'], 1), 'xaetidae'); // the second letter is enough
  assert.equal(nearest('leptophlebidae', ['leptophlebiidae'], 2), 'leptophlebiidae');
  assert.equal(nearest('baetidae', ['bae'], 2), null); // length filter
});

test('the table in force and stored tables read defensively', () => {
  assert.equal(refTab(undefined, 'abi'), BUILT_IN.abi);
  assert.equal(refTab({}, 'bmwpc'), BUILT_IN.bmwpc);
  assert.equal(refTab({ sinComplemento: true }, 'bmwpc'), null);
  const cases = [
    ['rows not a list', { rows: 'Baetidae\t4' }, null],
    ['no rows', { rows: [] }, null],
    ['every score invalid', { rows: [{ name: 'Baetidae', score: '4' }, { name: 'Elmidae', score: 11 }] }, null],
    [
      'invalid entries skipped',
      { rows: [{ name: 'Baetidae', score: '4' }, { name: 'Elmidae', score: 5 }, { score: 3 }, { name: 'Caenidae', score: -1 }, 'x', { name: 'Simuliidae', score: 7.5, orden: 3 }] },
      [['Elmidae', 5, ''], ['Simuliidae', 7.5, '']],
    ],
  ];
  for (const [what, t, want] of cases) {
    const tab = refTab({ tablas: { bmwp: t } }, 'bmwp');
    if (want === null) assert.equal(tab, BUILT_IN.bmwp, what);
    else assert.deepEqual(tab.rows.map((r) => [r.name, r.score, r.orden]), want, what);
  }
  // A text score never concatenates into a sum.
  const r = bioticSite(['Baetidae', 'Elmidae'], 'bmwp', { tablas: { bmwp: { rows: [{ name: 'Baetidae', score: '4' }, { name: 'Elmidae', score: 5 }] } }, sinComplemento: true });
  assert.equal(r.value, 5);
  assert.deepEqual(r.unscored, ['Baetidae']);
});

test('the ABI reference: stored only as a finite number above 0', () => {
  for (const [stored, want] of [[74, 74], [96.5, 96.5], [0, 96], [-3, 96], ['74', 96], [NaN, 96], [Infinity, 96], [undefined, 96]]) {
    assert.equal(abiRef({ abiRef: stored }), want, String(stored));
  }
  const state = { bio: { abiRef: 74 } };
  setAbiRef(state, 50);
  assert.equal(state.bio.abiRef, 50);
  for (const bad of [0, -1, NaN, null, Infinity]) {
    setAbiRef(state, 50);
    setAbiRef(state, bad);
    assert.equal('abiRef' in state.bio, false, String(bad));
  }
  const empty = {};
  setAbiRef(empty, null);
  assert.deepEqual(empty, {});
});

test('the altitude warning of the ABI', () => {
  assert.equal(abiAltWarn(2000), null);
  assert.equal(abiAltWarn(4100), null);
  assert.equal(abiAltWarn(1999).mark, '⚠ <2000 m');
  assert.equal(abiAltWarn(1999).copy, 'bajo 2000 m s.n.m.');
  for (const none of [null, undefined, NaN]) {
    assert.equal(abiAltWarn(none).mark, '? altitud');
    assert.equal(abiAltWarn(none).copy, 'sin altitud');
  }
});

test('reading a score table from text', () => {
  const entries = (text, id = 'bmwp') => parseRefTable(text, id).rows.map((r) => [r.name, r.score, r.orden]);
  const cases = [
    ['header, decimal comma', 'Familia\tPuntaje\nBaetidae\t7,5\nElmidae\t5', [['Baetidae', 7.5, ''], ['Elmidae', 5, '']], []],
    ['scores out of range or not numbers', 'Familia\tPuntaje\nA\t11\nB\t-1\nC\t8a\nD\t10\nE\t', [['D', 10, '']], ['A', 'B', 'C', 'E']],
    ['commas and semicolons split, brackets do not', 'Familia\tPuntaje\nBaetidae, Leptophlebiidae; Caenidae\t4\nOdonata (Aeshnidae, Gomphidae)\t8',
      [['Baetidae', 4, ''], ['Leptophlebiidae', 4, ''], ['Caenidae', 4, ''], ['Odonata (Aeshnidae, Gomphidae)', 8, '']], []],
    ['first of a repeated name wins', 'Familia\tPuntaje\nBaetidae\t4\nBAETIDAE.\t9', [['Baetidae', 4, '']], []],
    ['no header: most score cells, then the first column with letters', '11\tBaetidae\t4\n12\tElmidae\t5\n13\tCaenidae\t6',
      [['Baetidae', 4, ''], ['Elmidae', 5, ''], ['Caenidae', 6, '']], []],
    ['no header: the leftmost of equal score columns', '4\t5\tBaetidae\n6\t7\tElmidae', [['Baetidae', 4, ''], ['Elmidae', 6, '']], []],
    ['a title cell naming both is no header', 'Puntaje por familia\nFamilia\tPuntaje\nBaetidae\t4\nElmidae\t5',
      [['Baetidae', 4, ''], ['Elmidae', 5, '']], []],
    ['order column, and a row named by its order', 'Orden\tFamilia\tPuntaje\nEphemeroptera\tBaetidae\t4\nOligochaeta\t\t1',
      [['Baetidae', 4, 'Ephemeroptera'], ['Oligochaeta', 1, 'Oligochaeta']], []],
    ['blank rows and blank cells dropped', '\n\t\nTaxón\tScore\n  Baetidae \t 4 \n\n', [['Baetidae', 4, '']], []],
  ];
  for (const [what, text, want, rejected] of cases) {
    assert.deepEqual(entries(text), want, what);
    assert.deepEqual(parseRefTable(text, 'bmwp').rejected, rejected, what);
  }
  // ABI and BMWP columns together: each index takes its own.
  const both = "Familia\tBMWP'\tABI\tASPT\nBaetidae\t4\t5\t1\nElmidae\t5\t6\t1";
  assert.deepEqual(entries(both, 'abi').map((e) => e[1]), [5, 6]);
  assert.deepEqual(entries(both, 'bmwp').map((e) => e[1]), [4, 5]);
  assert.deepEqual(entries(both, 'bmwpc').map((e) => e[1]), [4, 5]);
  // A score header that names no index is taken before one naming another index.
  assert.deepEqual(entries('Familia\tASPT\tValor\nBaetidae\t1\t4', 'abi').map((e) => e[1]), [4]);
  assert.deepEqual(entries('Familia\tASPT\tValor\nBaetidae\t1\t4', 'bmwp').map((e) => e[1]), [4]);
  assert.deepEqual(parseRefTable('', 'abi'), { rows: [], rejected: [] });
  for (const [cell, want] of [['7,5', 7.5], ['7.5', 7.5], ['0', 0], ['10', 10], ['11', null], ['-1', null], ['8a', null], ['', null], ['1,5,2', null]]) {
    assert.equal(readScore(cell), want, cell);
  }
});

test('loading, removing and switching tables', () => {
  const state = { sites: [], species: [] };
  const none = loadRefTable(state, 'abi', 'Familia\tPuntaje\nBaetidae\tmucho', 'a.xlsx');
  assert.deepEqual(none, { ok: false, message: NO_ROWS_MSG });
  assert.equal(state.bio, undefined, 'nothing stored');

  const text = 'Familia\tPuntaje\nBaetidae\t4\nA\tx\nB\tx\nC\tx\nD\tx\nE\tx\nElmidae\t6';
  const res = loadRefTable(state, 'abi', text, '', new Date('2025-03-04T05:06:07Z'));
  assert.equal(res.toast, 'ABI · Andean Biotic Index: 2 entradas cargadas · 5 filas sin puntaje válido: A, B, C, D…');
  assert.deepEqual(state.bio.tablas.abi, {
    rows: [{ name: 'Baetidae', score: 4, orden: '' }, { name: 'Elmidae', score: 6, orden: '' }],
    archivo: 'tabla pegada',
    cargada: '2025-03-04T05:06:07.000Z',
  });
  assert.equal(bioticSite(['Baetidae', 'Elmidae', 'Perlidae'], 'abi', state.bio).value, 10);
  removeRefTable(state, 'abi');
  assert.equal(refTab(state.bio, 'abi'), BUILT_IN.abi);
  assert.equal(state.bio.tablas, undefined);

  // A complement loaded while switched off stays off.
  setComplement(state, false);
  loadRefTable(state, 'bmwpc', 'Familia\tPuntaje\nHyalellidae\t9', 'bol.csv');
  assert.equal(complementOn(state.bio), false);
  assert.equal(bioticRow(['Hyalellidae'], state.bio).BMWP, 0);
  setComplement(state, true);
  assert.equal(state.bio.sinComplemento, undefined);
  assert.equal(bioticRow(['Hyalellidae'], state.bio).BMWP, 9);
  assert.match(loadRefTable(state, 'bmwp', 'Familia\tPuntaje\nX\t1', 'n.xlsx').toast, /^BMWP' del NOA: 1 entradas cargadas$/);
});

test('20 sites agree with the separate Python scorer', () => {
  assert.match(fx.source, /^tests\/fixtures\/bio_scorer\.py/);
  assert.equal(fx.sites.length, 20);
  const cellVal = (sp, site) => {
    const v = sp.counts[site.id];
    return typeof v === 'number' && v > 0 ? v : 0;
  };
  const rows = bioticRows(fx.sites, fx.taxa, cellVal, undefined);
  fx.sites.forEach((site, i) => {
    const e = fx.expected[i];
    const r = rows[i];
    const what = site.code;
    assert.equal(r.F, e.F, `${what} F`);
    assert.equal(r.BMWP, e.BMWP, `${what} BMWP'`);
    assert.equal(r.bmwp.n, e.n, `${what} n`);
    assert.equal(r.bmwp.fromComp, e.fromComp, `${what} from the complement`);
    assert.equal(r.ABI, e.ABI, `${what} ABI`);
    if (e.ASPT === null) assert.equal(r.ASPT, null, `${what} ASPT'`);
    else assert.ok(Math.abs(r.ASPT - e.ASPT) <= 1e-12, `${what} ASPT' ${r.ASPT} vs ${e.ASPT}`);
    // The one-site entry of the site row agrees with the whole-table pass.
    const row = bioAddToRow({}, site, { species: fx.taxa, cellVal, bio: undefined });
    assert.deepEqual([row.BMWP, row.ASPT, row.ABI], [r.BMWP, r.ASPT, r.ABI], what);
    // ...and so does the entry given the site's values already read.
    const vec = fx.taxa.map((sp) => cellVal(sp, site));
    assert.deepEqual(bioAddToRow({}, site, { species: fx.taxa, cellVal: null, vec }).bio, r, what);
  });
  assert.ok(fx.expected.some((e) => e.fromComp > 0) && fx.expected.some((e) => e.ASPT === null));
  assert.deepEqual(BIO_VARS.map((v) => [v.k, v.label, v.d]), [['ABI', 'ABI', 0], ['BMWP', "BMWP'", 0], ['ASPT', "ASPT'", 2]]);
});

test('scoreFor reports its route and counting key', () => {
  const cases = [
    ['bmwp', 'Baetidae', 'x:baetidae', null],
    ['bmwp', 'Chironomidae (rojos)', 'x:chironomidae (rojos)', null],
    ['abi', 'Chironomidae (rojos)', 'x:chironomidae', null],
    ['abi', 'Helodidae', 'x:scirtidae (helodidae)', null],
    ['bmwp', 'Crambidae', 'x:pyralidae', 'equiv'],
    ['bmwp', 'Aeshnidae', 'f:aeshnidae', 'group'],
    ['bmwp', 'Naididae', 'x:oligochaeta', 'group'],
    ['abi', 'Dugesiidae', 'x:turbellaria', 'group'],
    ['bmwp', 'Odonata', 'f:odonata', 'multi'],
    ['bmwp', 'Sialidae', undefined, undefined],
  ];
  for (const [id, f, key, route] of cases) {
    const m = scoreFor(refTab(undefined, id), f);
    assert.equal(m?.key, key, `${id} ${f}`);
    assert.equal(m?.route, route, `${id} ${f}`);
  }
});

test('scoreFor: a misspelt table entry stands for a family within 1 edit, 2 from 9 letters', () => {
  // family asked, the table's only entry, edits between them, the expected key
  const cases = [
    ['Baetidae', 'Beetidae', 1, 'x:beetidae'],
    ['Baetidae', 'Boatidae', 2, undefined],
    ['Elmidae', 'Elnidae', 1, 'x:elnidae'],
    ['Gomphidae', 'Gamfhidae', 2, 'x:gamfhidae'],
    ['Gomphidae', 'Ganfhidae', 3, undefined],
    ['Simuliidae', 'Symuleidae', 2, 'x:symuleidae'],
  ];
  for (const [f, entry, edits, key] of cases) {
    const m = scoreFor({ rows: [{ name: entry, score: 5 }] }, f);
    assert.equal(m?.key, key, `${f} ← ${entry} (${edits} edits)`);
    if (key) assert.equal(m.route, '≈', f);
  }
});

test('the copy for a spreadsheet, the notes and the tables card', () => {
  const sites = [{ code: 'P1', name: 'Río\tAlto' }, { code: 'P2', name: '' }, { code: 'P3', name: 'x' }];
  const rows = [
    bioticRow(['Baetidae', 'Leptophlebiidae', 'Hyalellidae', 'Aeshnidae', 'Sialidae', 'Baetidae']),
    bioticRow(['Sialidae']),
    bioticRow(['Perlidae', 'Libellulidae', 'Leptoceridae', 'Odontoceridae', 'Psephenidae']),
  ];
  const lines = bioCopyText({ sites, rows, alt: [1999.6, null, 2000], R: 96 }).split('\n').map((l) => l.split('\t'));
  assert.deepEqual(lines[0], [
    'Sitio', 'Nombre', 'Altitud (m s.n.m.)', 'Familias', "BMWP'", "Clase BMWP'", 'Familias con puntaje', "ASPT'", "Clase ASPT'",
    'ABI', 'Clase ABI', 'Aviso ABI',
  ]);
  // Familias counts the taxa present (six rows, one family twice), as on screen.
  assert.deepEqual(lines[1], ['P1', 'Río Alto', '2000', '6', '26', 'III · Aguas contaminadas', '4', '6,5',
    'Muy limpia · Agua muy limpia (de calidad no alterada)', '26', 'Mala', 'bajo 2000 m s.n.m.']);
  assert.deepEqual(lines[2], ['P2', '', '', '1', '0', 'V · Aguas fuertemente contaminadas', '0', '', '', '0', 'Muy mala', 'sin altitud']);
  assert.deepEqual(lines[3].slice(4, 12), ['50', 'I · Aguas no contaminadas', '5', '10', 'Muy limpia · Agua muy limpia (de calidad no alterada)',
    '39', 'Regular', '']);
  const en = bioCopyText({ sites: sites.slice(0, 1), rows: rows.slice(0, 1), alt: [3000], R: 96, dec: '.' }).split('\n')[1].split('\t');
  assert.equal(en[7], '6.5');
  for (const [v, d, want] of [[5.395, 2, '5,4'], [7, 2, '7'], [4.7407, 2, '4,74'], [1234.5, 0, '1235'], [null, 0, ''], [-0.001, 2, '0']]) {
    assert.equal(copyNum(v, d, { trim: true }), want, String(v));
  }

  const fmt = (v, d) => v.toFixed(d).replace('.', ',');
  assert.deepEqual(bioNoteParts(rows[0], fmt), [
    { head: "BMWP' sin puntaje", text: 'Sialidae' },
    { head: "BMWP' completadas con la tabla boliviana (+4; sólo NOA: 22)", text: 'Hyalellidae → Amphipoda (4)' },
    { head: 'ABI sin puntaje', text: 'Sialidae' },
    { head: 'por grupo superior o nombre equivalente', text: "BMWP': Aeshnidae → Odonata (varias fam.)", muted: true },
  ]);
  assert.deepEqual(bioNoteParts(rows[2], fmt), []);
  const routes = bioNoteParts(bioticRow(['Tubificidae', 'Naididae']), fmt).at(-1).text;
  assert.equal(routes, "BMWP': Tubificidae → Oligochaeta; BMWP': Naididae → Oligochaeta; ABI: Tubificidae → Oligochaeta; ABI: Naididae → Oligochaeta");

  assert.equal(tableLine('bmwpc', null).status, 'Desactivado: las familias que no están en la tabla del NOA quedan sin puntaje');
  assert.match(tableLine('abi', refTab(undefined, 'abi')).status, /^Cargada: 72 entradas · Ríos-Touma/);
  const state = {};
  loadRefTable(state, 'bmwp', 'Familia\tPuntaje\nBaetidae\t4', 'mis puntajes.xlsx');
  assert.equal(tableLine('bmwp', refTab(state.bio, 'bmwp')).status, 'Cargada: 1 entradas · mis puntajes.xlsx');
});

test('the load target of a score table', () => {
  const t = refLoadTarget('bmwpc');
  assert.equal(t.key, 'ref:bmwpc');
  assert.equal(t.title, 'Cargar la tabla de puntajes del BMWP/Bol · complemento del BMWP\' del NOA');
  assert.match(t.text, /se toma la del BMWP\/Bol\.$/);
  assert.equal(t.check('Familia\tPuntaje\nBaetidae\t12'), NO_ROWS_MSG);
  assert.equal(t.check('Familia\tPuntaje\nBaetidae\t4'), null);
  const state = {};
  assert.equal(t.apply(state, 'Familia\tPuntaje\nBaetidae\t4', 'b.csv').n, 1);
  assert.equal(state.bio.tablas.bmwpc.archivo, 'b.csv');
  assert.ok(t.sheet.test('Puntajes BMWP') && !t.sheet.test('Hoja1'));
});
