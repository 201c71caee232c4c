// Alpha diversity: the per-site indices, the pooled "Total (γ)" row, the
// summary figures, Pearson's r for the charts, and the text copy of the
// table. Everything here is pure: the page passes in the sites, the taxa,
// the cell reader and the number formatter it uses.

// The indices of the alpha table, in the order of its columns.
export const ALPHA_CODES = ['S', 'N', 'H', 'Simp', 'D', 'Mg', 'J'];

// Symbol, optional subscript and name of each index. N is named by the
// measure (see alphaColumns).
const INDEX = {
  S: { sym: 'S', sub: '', name: 'Riqueza' },
  N: { sym: 'N', sub: '', name: null },
  H: { sym: 'H′', sub: '', name: 'Shannon' },
  Simp: { sym: '1 − D', sub: '', name: 'Simpson' },
  D: { sym: 'D', sub: '', name: 'Dominancia' },
  Mg: { sym: 'D', sub: 'Mg', name: 'Margalef' },
  J: { sym: 'J′', sub: '', name: 'Pielou' },
};

// Decimals for showing a value: whole numbers for S, N whole or with one
// decimal, two for the diversity indices.
export const nDecimals = (v) => (Number.isInteger(v) ? 0 : 1);
export function displayDecimals(code, v) {
  if (code === 'S') return 0;
  if (code === 'N') return nDecimals(v);
  return 2;
}
// Decimals in the copy for a spreadsheet: S whole, everything else four.
export const copyDecimals = (code) => (code === 'S' ? 0 : 4);

// The columns of the table and of the copy: the configured codes in the
// table's fixed order, each { code, sym, sub, name, copyD }. `unit` is the
// measure record (its nShort names N; "Abundancia" without one).
export function alphaColumns(codes = ALPHA_CODES, unit = null) {
  const want = new Set(codes);
  return ALPHA_CODES.filter((c) => want.has(c)).map((code) => {
    const m = INDEX[code];
    return {
      code,
      sym: m.sym,
      sub: m.sub,
      name: code === 'N' ? (unit && unit.nShort) || 'Abundancia' : m.name,
      copyD: copyDecimals(code),
    };
  });
}

// Alpha record of an abundance vector (plain array or typed array, one
// entry per taxon). A pass for N and S, then one for the proportions; no
// allocation per entry. Undefined indices are null.
export function alpha(v) {
  const n = v.length;
  let N = 0;
  let S = 0;
  for (let i = 0; i < n; i++) {
    const x = v[i];
    N += x;
    if (x > 0) S++;
  }
  if (!(N > 0)) return { S, N, H: null, D: null, Simp: null, Mg: null, J: null };
  let H = 0;
  let D = 0;
  for (let i = 0; i < n; i++) {
    const x = v[i];
    if (x > 0) {
      const p = x / N;
      H -= p * Math.log(p);
      D += p * p;
    }
  }
  return {
    S,
    N,
    H,
    D,
    Simp: 1 - D,
    Mg: N > 1 ? (S - 1) / Math.log(N) : null,
    J: S > 1 ? H / Math.log(S) : null,
  };
}

// Pearson's r over the pairs where both values are finite numbers; null
// with fewer than three pairs or when either series does not vary.
export function pearson(x, y) {
  const n = Math.min(x.length, y.length);
  let k = 0;
  let sa = 0;
  let sb = 0;
  for (let i = 0; i < n; i++) {
    const a = x[i];
    const b = y[i];
    if (typeof a === 'number' && typeof b === 'number' && Number.isFinite(a) && Number.isFinite(b)) {
      k++;
      sa += a;
      sb += b;
    }
  }
  if (k < 3) return null;
  const ma = sa / k;
  const mb = sb / k;
  let sab = 0;
  let saa = 0;
  let sbb = 0;
  for (let i = 0; i < n; i++) {
    const a = x[i];
    const b = y[i];
    if (typeof a === 'number' && typeof b === 'number' && Number.isFinite(a) && Number.isFinite(b)) {
      const da = a - ma;
      const db = b - mb;
      sab += da * db;
      saa += da * da;
      sbb += db * db;
    }
  }
  if (saa === 0 || sbb === 0) return null;
  const r = sab / Math.sqrt(saa * sbb);
  return r > 1 ? 1 : r < -1 ? -1 : r;
}

// A site enters the tab when it has a code or a name.
const hasText = (t) => t !== undefined && t !== null && String(t).trim() !== '';
export const isShown = (site) => hasText(site.code) || hasText(site.name);
// The shown sites among the sites in the analysis, in table order.
export const shownSites = (active) => active.filter(isShown);

// The pooled vector: for every taxon, the sum of cellVal(sp, site) over the
// given sites. A plain array like the sites' vectors, so that alpha only
// ever sees one kind of array.
export function pooledVec(sites, species, cellVal) {
  const out = [];
  for (let i = 0; i < species.length; i++) out.push(0);
  for (const site of sites) {
    for (let i = 0; i < species.length; i++) out[i] += cellVal(species[i], site);
  }
  return out;
}
// The "Total (γ)" record: alpha of the pooled abundances, not an average.
export const pooledAlpha = (sites, species, cellVal) => alpha(pooledVec(sites, species, cellVal));

// The site-field value of a site: the stored entry as a number when it is
// present, not empty and finite, else null (also when there is no field).
export function coverOf(site, siteField) {
  if (!siteField) return null;
  const v = site[siteField.key];
  if (v === undefined || v === null) return null;
  if (typeof v === 'string' && v.trim() === '') return null;
  if (typeof v !== 'number' && typeof v !== 'string') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
}

// The alpha part of a site row; the other features add their fields.
export function siteRowBase(site, vec, siteField) {
  const a = alpha(vec);
  return { s: site, S: a.S, N: a.N, H: a.H, D: a.D, Simp: a.Simp, Mg: a.Mg, J: a.J, C: coverOf(site, siteField) };
}

// Mean of the rows' site-field values (the Total row's cell), null when no
// row has one.
export function meanC(rows) {
  let sum = 0;
  let k = 0;
  for (const r of rows) {
    if (r.C !== null && r.C !== undefined) {
      sum += r.C;
      k++;
    }
  }
  return k ? sum / k : null;
}

// The figures of the four summary cards. `rows` are the shown sites' rows,
// `total` the pooled record, `siteCount` the number of sites in the table.
export function alphaStats(rows, total, siteCount) {
  let sumH = 0;
  let k = 0;
  for (const r of rows) {
    if (r.H !== null && r.H !== undefined) {
      sumH += r.H;
      k++;
    }
  }
  return {
    S: total.S,
    N: total.N,
    meanH: k ? sumH / k : null,
    gammaH: total.H,
    shown: rows.length,
    total: siteCount,
    na: Math.max(0, siteCount - rows.length),
  };
}

// Tabs and line breaks inside a text cell would split it in the sheet.
const cell = (t) => String(t ?? '').replace(/[\t\r\n]+/g, ' ');

// The table as text for a spreadsheet: cells joined by tabs, lines by line
// feeds. `fmt(v, d)` writes a number with the interface's decimal mark;
// a missing value is an empty cell. The Total line has no site-field cell.
export function copyText({ rows, total, columns, siteField = null, fmt }) {
  const num = (v, d) => (typeof v === 'number' && Number.isFinite(v) ? fmt(v, d) : '');
  const values = (r) => columns.map((c) => num(r[c.code], c.copyD));
  const lines = [];
  const head = ['Sitio', 'Nombre', ...columns.map((c) => c.name)];
  if (siteField) head.push(siteField.label);
  lines.push(head);
  for (const r of rows) {
    const line = [cell(r.s.code), cell(r.s.name), ...values(r)];
    if (siteField) line.push(num(r.C, siteField.d || 0));
    lines.push(line);
  }
  lines.push(['Total (γ)', '', ...values(total)]);
  return lines.map((l) => l.join('\t')).join('\n');
}
