// The diatom indices of one site, without the page.
//
// Weighted average (Zelinka & Marvan):  value = Σ aⱼ vⱼ sⱼ / Σ aⱼ vⱼ
// Profile (the IBD form):               Fᵢ = Σ aⱼ vⱼ pᵢⱼ / Σ aⱼ vⱼ,  i = 1…7
//                                       value = Σ i · Fᵢ
// over the taxa j present at the site that have an entry; a is the
// relative abundance (the ratio is the same with the counts themselves),
// p a taxon's probabilities over the seven classes, made to sum 1. The
// value shown is a × value + b (the table's scale); its class comes from
// the table's classes. Coverage is the share of the site's abundance whose
// taxa have an entry.
import { PROFILE_CLASSES, scaleOf, scaled, classFor } from './tables.js';

// A profile made to sum 1, kept per entry.
const unitMemo = new WeakMap();
function unitProfile(e) {
  let u = unitMemo.get(e);
  if (!u) {
    const sum = e.p.reduce((a, b) => a + b, 0);
    u = e.p.map((x) => x / sum);
    unitMemo.set(e, u);
  }
  return u;
}

// One site. entries: the entry (or null) of each taxon, in the order of
// vec (the site's abundances); names: the taxa's names for the list of
// those without entry. Gives { raw, value, cls, cover, total, counted,
// present, matched, missing: [index of taxon…], fills (profile: the seven
// Fᵢ; else null) }; raw, value and cover are null when the site has nothing
// to count.
export function siteIndex(table, entries, vec) {
  const profile = table.tipo === 'perfil';
  let total = 0;
  let covered = 0;
  let num = 0;
  let den = 0;
  let present = 0;
  let matched = 0;
  const missing = [];
  const F = profile ? new Array(PROFILE_CLASSES).fill(0) : null;
  for (let j = 0; j < vec.length; j++) {
    const x = vec[j];
    if (!(x > 0)) continue;
    present++;
    total += x;
    const e = entries[j];
    if (!e) {
      missing.push(j);
      continue;
    }
    matched++;
    covered += x;
    const w = x * e.v;
    den += w;
    if (profile) {
      const u = unitProfile(e);
      for (let i = 0; i < PROFILE_CLASSES; i++) F[i] += w * u[i];
    } else {
      num += w * e.s;
    }
  }
  let raw = null;
  let fills = null;
  if (den > 0) {
    if (profile) {
      fills = F.map((f) => f / den);
      raw = fills.reduce((a, f, i) => a + (i + 1) * f, 0);
    } else {
      raw = num / den;
    }
  }
  const value = scaled(scaleOf(table), raw);
  return {
    raw, value, cls: classFor(table.clases, value), cover: total > 0 ? covered / total : null,
    total, counted: covered, present, matched, missing, fills,
  };
}
