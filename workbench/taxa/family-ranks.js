// The order and class of the families that macroinvertebrate tables name:
// the family list of the automatic family (FAMS, gathered from regional
// keys) extended with what a table writes instead of a family of that list.
// The metrics read order and class from here; a name that none of these
// lists holds is reported as unknown, never placed by a guess.
//
// Each extension row is [name, order, class, source], order or class empty
// where the rank is above it or where current classifications disagree.
// Sources:
//   'nombre anterior'  an older family name that score tables and field keys
//                      still use, placed where its current family is
//                      (Ancylidae under Planorbidae, Tubificidae under
//                      Naididae, Helodidae as Scirtidae);
//   'grupo'            a group above family that the score tables score as a
//                      whole and the automatic family proposes as the family
//                      value; its class is the class the group belongs to in
//                      the standard classification (Oligochaeta and Hirudinea
//                      in Clitellata, water mites in Arachnida), left empty for
//                      phyla (Nematoda, Nemertea, Porifera, Bryozoa) and for
//                      groups whose class rank is disputed (Turbellaria,
//                      Copepoda);
//   'orden'            an order or class written as the taxon, with the class
//                      of its families in FAMS (Ephemeroptera, Insecta), or the
//                      class of the standard classification for orders that
//                      FAMS has no family of (Isopoda, Hymenoptera).
import { FAMS } from './families.js';
import { normTax } from './taxon.js';

export const RANK_EXTRA = [
  // Older family names
  ['Ancylidae', '', 'Gastropoda', 'nombre anterior'],
  ['Tubificidae', 'Tubificida', 'Clitellata', 'nombre anterior'],
  ['Helodidae', 'Coleoptera', 'Insecta', 'nombre anterior'],
  // Groups above family
  ['Oligochaeta', '', 'Clitellata', 'grupo'],
  ['Hirudinea', '', 'Clitellata', 'grupo'],
  ['Hydracarina', 'Trombidiformes', 'Arachnida', 'grupo'],
  ['Ostracoda', '', 'Ostracoda', 'grupo'],
  ['Turbellaria', '', '', 'grupo'],
  ['Nematoda', '', '', 'grupo'],
  ['Nematomorpha', '', '', 'grupo'],
  ['Collembola', '', 'Collembola', 'grupo'],
  ['Copepoda', '', '', 'grupo'],
  ['Cladocera', '', 'Branchiopoda', 'grupo'],
  ['Hydrozoa', '', 'Hydrozoa', 'grupo'],
  ['Porifera', '', '', 'grupo'],
  ['Bryozoa', '', '', 'grupo'],
  ['Nemertea', '', '', 'grupo'],
];

// Orders and classes that a table may write as the taxon, beyond the
// orders of FAMS: order → class.
const ORDER_EXTRA = { Isopoda: 'Malacostraca', Hymenoptera: 'Insecta', Heteroptera: 'Insecta', Collembola: 'Collembola' };
// Names above class: known, but with neither order nor class.
const ABOVE_CLASS = ['Crustacea', 'Mollusca', 'Annelida', 'Arthropoda', 'Platyhelminthes'];

// The orders of the EPT metrics.
export const EPT_ORDERS = new Set(['ephemeroptera', 'plecoptera', 'trichoptera']);

const key = (s) => String(s).toLowerCase();

// name (lower case) → { name, rank ('familia' | 'grupo' | 'orden' | 'clase'
// | 'superior'), order, cls, src }. Built once.
let table = null;
export function rankTable() {
  if (table) return table;
  table = new Map();
  const put = (name, rank, order, cls, src) => {
    if (!table.has(key(name))) table.set(key(name), Object.freeze({ name, rank, order, cls, src }));
  };
  for (const [f, o, c] of FAMS) put(f, 'familia', o, c, 'lista');
  for (const [f, o, c, src] of RANK_EXTRA) put(f, src === 'grupo' ? 'grupo' : 'familia', o, c, src);
  const orderClass = new Map();
  for (const [, o, c] of FAMS) if (o && c && !orderClass.has(o)) orderClass.set(o, c);
  for (const [o, c] of Object.entries(ORDER_EXTRA)) if (!orderClass.has(o)) orderClass.set(o, c);
  for (const [o, c] of orderClass) put(o, 'orden', o, c, 'orden');
  for (const c of new Set([...FAMS.map((f) => f[2]), ...Object.values(ORDER_EXTRA)])) if (c) put(c, 'clase', '', c, 'orden');
  for (const n of ABOVE_CLASS) put(n, 'superior', '', '', 'orden');
  return table;
}

// The entry of a name as the indices read a family (lower case, without a
// note in brackets: "chironomidae (rojos)" is Chironomidae), or null.
export const rankOf = (name) => rankTable().get(normTax(name).replace(/\s*\([^()]*\)$/, '').trim()) || null;
