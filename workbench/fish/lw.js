// Length–weight relation, condition and length structure without their
// page: the fit of log10 W on log10 L per species, Fulton's K and Le Cren's
// Kn per site, the length classes and their panels, anomalies per site and
// sexes per species. Everything works on interpreted rows (ind.js).
import { tPValue, tCrit, pairSums } from '../stats/stats.js';
import { copyNum } from '../frame/format.js';
import { isShown } from './common.js';
import { belowMaturity } from './ind.js';

export const MIN_FIT = 5;
export const READ_POS = 'alometría positiva';
export const READ_NEG = 'alometría negativa';
export const READ_ISO = 'isometría (b no difiere de 3)';
export const WHY_SAME_LENGTH = 'todos los peces tienen la misma longitud';

export function whyFew(n) {
  if (n === 0) return 'sin peces con longitud y peso';
  return `sólo ${n} ${n === 1 ? 'pez' : 'peces'} con longitud y peso (hacen falta 5)`;
}

// A residual sum of squares this small beside Syy is an exact fit: what is
// left is rounding, and no test can be made on it.
const EXACT = 1e-20;

// The two-sided 5 % critical t of each number of degrees of freedom, found
// once (a hundred halvings each).
const CRIT = new Map();
function critical(df) {
  let t = CRIT.get(df);
  if (t === undefined) {
    t = tCrit(0.05, df);
    if (CRIT.size < 10000) CRIT.set(df, t);
  }
  return t;
}

// The fit of one species over all its rows with both length and weight:
//   fitted: { n, a, loga, b, se, lo, hi, r2, t, p, df, lmin, lmax, reading }
//   not:    { n, reason }
// x = log10 L (cm), y = log10 W (g). t and p test b = 3; without a
// standard error (all weights equal, or an exact fit) there is no test and
// the reading follows b itself.
export function lwFit(rows) {
  const xs = [];
  const ys = [];
  let lmin = Infinity;
  let lmax = -Infinity;
  for (const r of rows) {
    if (r.Lcm === null || r.W === null) continue;
    xs.push(Math.log10(r.Lcm));
    ys.push(Math.log10(r.W));
    if (r.Lcm < lmin) lmin = r.Lcm;
    if (r.Lcm > lmax) lmax = r.Lcm;
  }
  if (xs.length < MIN_FIT) return { n: xs.length, reason: whyFew(xs.length) };
  const { n, mx, my, sxx, syy, sxy } = pairSums(xs, ys);
  if (sxx < 1e-12) return { n, reason: WHY_SAME_LENGTH };
  const b = sxy / sxx;
  const loga = my - b * mx;
  const df = n - 2;
  // The residuals summed directly: Syy − b·Sxy loses the digits that the
  // standard error of a close fit is made of.
  let sse = 0;
  for (let i = 0; i < n; i++) {
    const e = ys[i] - my - b * (xs[i] - mx);
    sse += e * e;
  }
  if (sse <= EXACT * syy) sse = 0;
  const se = Math.sqrt(sse / df / sxx);
  const r2 = syy > 0 ? (sxy * sxy) / (sxx * syy) : null;
  let t = null;
  let p = null;
  if (se > 0) {
    t = (b - 3) / se;
    p = tPValue(t, df);
  }
  const half = critical(df) * se;
  let reading;
  if (p !== null) reading = p < 0.05 ? (b > 3 ? READ_POS : READ_NEG) : READ_ISO;
  else reading = Math.abs(b - 3) <= 1e-9 ? READ_ISO : b > 3 ? READ_POS : READ_NEG;
  return { n, a: 10 ** loga, loga, b, se, lo: b - half, hi: b + half, r2, t, p, df, lmin, lmax, reading };
}

// Fits of every species: Map key → fit.
export function lwFits(bySpecies) {
  const out = new Map();
  for (const [k, rows] of bySpecies) out.set(k, lwFit(rows));
  return out;
}

export const fitted = (fit) => !!fit && fit.reason === undefined;

// ---- condition

// Fulton's K = 100·W / L³ (g, cm).
export const fultonK = (W, Lcm) => (100 * W) / (Lcm * Lcm * Lcm);
// Le Cren's Kn = W / (a·L^b) with the species' own curve.
export const leCrenKn = (W, Lcm, fit) => W / (fit.a * Lcm ** fit.b);

// { mean, sd, n } of a list: the sample deviation (n − 1), null when n < 2.
export function summary(values) {
  const n = values.length;
  if (n === 0) return { mean: null, sd: null, n: 0 };
  let m = 0;
  for (const v of values) m += v;
  m /= n;
  if (n === 1) return { mean: m, sd: null, n };
  let ss = 0;
  for (const v of values) ss += (v - m) * (v - m);
  return { mean: m, sd: Math.sqrt(ss / (n - 1)), n };
}

// Condition of one species: null without a fish that has both values, else
// { sites: [{ site, K, Kn }], all: { K, Kn } } for the effort sites (sites
// in the analysis with a code or a name) and all its fish (those of unknown
// sites too). K and Kn are summaries; Kn is null without a fit.
export function condOf(rows, fit, active) {
  const sites = active.filter(isShown);
  const idx = new Map(sites.map((s, i) => [s, i]));
  const K = sites.map(() => []);
  const Kn = sites.map(() => []);
  const allK = [];
  const allKn = [];
  const withFit = fitted(fit);
  for (const r of rows) {
    if (r.Lcm === null || r.W === null) continue;
    const k = fultonK(r.W, r.Lcm);
    const kn = withFit ? leCrenKn(r.W, r.Lcm, fit) : null;
    allK.push(k);
    if (withFit) allKn.push(kn);
    const i = r.site ? idx.get(r.site) : undefined;
    if (i !== undefined) {
      K[i].push(k);
      if (withFit) Kn[i].push(kn);
    }
  }
  if (allK.length === 0) return null;
  return {
    sites: sites.map((site, i) => ({ site, K: summary(K[i]), Kn: withFit ? summary(Kn[i]) : null })),
    all: { K: summary(allK), Kn: withFit ? summary(allKn) : null },
  };
}

// The condition table: one entry per species of the list that has fish with
// both values, { key, name, cond }.
export function condTable(list, bySpecies, fits, active) {
  const out = [];
  for (const s of list) {
    const cond = condOf(bySpecies.get(s.key) || [], fits.get(s.key), active);
    if (cond) out.push({ key: s.key, name: s.name, cond });
  }
  return out;
}

// ---- length classes

const LADDER = [1, 2, 5, 10, 20, 25, 50, 100, 200, 500];

// The classes of a set of lengths: { w, start, k } (k classes of width w
// from start), or null without lengths. width: a number, or 'auto' for
// Sturges' number of classes and the first width of the ladder not smaller
// than the raw width.
export function histBins(lengths, width = 'auto') {
  const n = lengths.length;
  if (n === 0) return null;
  let min = Infinity;
  let max = -Infinity;
  for (const x of lengths) {
    if (x < min) min = x;
    if (x > max) max = x;
  }
  let w;
  if (typeof width === 'number' && width > 0) w = width;
  else {
    const k = Math.max(4, Math.ceil(1 + 3.322 * Math.log10(n)));
    const raw = (max - min) / k || 1;
    w = LADDER.find((x) => x >= raw) ?? 1000;
  }
  const start = Math.floor(min / w) * w;
  const end = Math.floor(max / w) * w + w;
  return { w, start, k: Math.max(1, Math.round((end - start) / w)) };
}

// The class of a length: ⌊(x − start) / w⌋, within the classes.
export const classOf = (bins, x) => Math.min(bins.k - 1, Math.max(0, Math.floor((x - bins.start) / bins.w)));

export function classCounts(bins, lengths) {
  const c = new Array(bins.k).fill(0);
  for (const x of lengths) c[classOf(bins, x)]++;
  return c;
}

// The edges of class i.
export const classEdges = (bins, i) => [bins.start + i * bins.w, bins.start + (i + 1) * bins.w];

// The panels of a species: one per effort site with lengths, then "Todos
// los sitios" with every length (unknown sites too). Gives null without
// lengths, else { bins, panels: [{ site, lengths, counts, n, mean, sd, min,
// max, below }], top } where top is the largest class count (at least 1)
// and below the percentage under the size at maturity (null without one).
export function lengthPanels(rows, active, { width = 'auto', maturity = null } = {}) {
  const all = [];
  const bySite = new Map();
  for (const r of rows) {
    if (r.L === null) continue;
    all.push(r.L);
    if (r.site) {
      let l = bySite.get(r.site);
      if (!l) bySite.set(r.site, (l = []));
      l.push(r.L);
    }
  }
  const bins = histBins(all, width);
  if (!bins) return null;
  const panel = (site, lengths) => {
    const s = { site, lengths, counts: classCounts(bins, lengths), ...summary(lengths) };
    s.min = Math.min(...lengths);
    s.max = Math.max(...lengths);
    s.below = belowMaturity(lengths, maturity);
    return s;
  };
  const panels = [];
  for (const site of active.filter(isShown)) {
    const l = bySite.get(site);
    if (l && l.length > 0) panels.push(panel(site, l));
  }
  panels.push(panel(null, all));
  let top = 1;
  for (const p of panels) for (const c of p.counts) if (c > top) top = c;
  return { bins, panels, top };
}

// ---- anomalies and sexes

// Per effort site: { site, n, anom, pct } (pct null without fish); then
// "Todos" over every fish with a known site. null without fish.
export function anomalyTable(irows, active) {
  if (irows.length === 0) return null;
  const sites = active.filter(isShown);
  const by = new Map(sites.map((s) => [s, { site: s, n: 0, anom: 0, pct: null }]));
  const all = { site: null, n: 0, anom: 0, pct: null };
  for (const r of irows) {
    if (!r.site) continue;
    all.n++;
    if (r.anom) all.anom++;
    const e = by.get(r.site);
    if (e) {
      e.n++;
      if (e && r.anom) e.anom++;
    }
  }
  const rows = [...by.values(), all];
  for (const e of rows) if (e.n > 0) e.pct = (100 * e.anom) / e.n;
  return rows;
}

// Per species of the list with a fish of sex M, H or J:
// { key, name, M, H, J, none } (ratioText writes the proportion).
export function sexTable(list, bySpecies) {
  const out = [];
  for (const s of list) {
    const c = { M: 0, H: 0, J: 0, none: 0 };
    for (const r of bySpecies.get(s.key) || []) {
      if (r.sex === 'M' || r.sex === 'H' || r.sex === 'J') c[r.sex]++;
      else c.none++;
    }
    if (c.M + c.H + c.J === 0) continue;
    out.push({ key: s.key, name: s.name, ...c });
  }
  return out;
}

// The "Proporción" cell: "{M/H} : 1", "sólo machos" or "—".
export function ratioText(row, fmt) {
  if (row.H > 0) return fmt(row.M / row.H, 2) + ' : 1';
  return row.M > 0 ? 'sólo machos' : '—';
}

// ---- texts of the tab

export const LW_CITES = [
  'Froese, R. (2006). Cube law, condition factor and weight–length relationships: history, meta-analysis and recommendations. Journal of Applied Ichthyology 22: 241-253.',
  'Le Cren, E. D. (1951). The length-weight relationship and seasonal cycle in gonad weight and condition in the perch (Perca fluviatilis). Journal of Animal Ecology 20: 201-219.',
  'Ricker, W. E. (1975). Computation and interpretation of biological statistics of fish populations. Bulletin of the Fisheries Research Board of Canada 191.',
];

// a with 3 significant digits and at most 6 decimals.
export function aDecimals(a) {
  if (!(a > 0)) return 0;
  return Math.min(6, Math.max(0, 2 - Math.floor(Math.log10(a))));
}

// p of b = 3 on screen: "< 0,001" below 0.001, else 3 decimals.
export const pText = (p, fmt) => (p === null ? '—' : p < 0.001 ? '< ' + fmt(0.001, 3) : fmt(p, 3));

// The ticks of a logarithmic axis over [lo, hi] (lo > 0): 1, 2 and 5 times
// the powers of ten inside the range.
export function logTicks(lo, hi) {
  const out = [];
  for (let e = Math.floor(Math.log10(lo)); e <= Math.ceil(Math.log10(hi)); e++) {
    for (const m of [1, 2, 5]) {
      // Exact decimals for negative powers: 5e-2, not 5 × 0.01.
      const v = Number(`${m}e${e}`);
      if (v >= lo && v <= hi) out.push(v);
    }
  }
  return out;
}

// The decimals a tick needs: none from 1, else as many as its first
// significant digit asks (0.05 → 2), so that no tick reads as another.
export const tickDecimals = (v) => (v >= 1 ? 0 : Math.max(1, -Math.floor(Math.log10(v) + 1e-9)));

// A class "{start}–{end}" (0 decimals) and the summary row of a panel
// "{n} · {mean} ± {sd} · {min}–{max}".
export const classLabel = (bins, i, fmt) => classEdges(bins, i).map((x) => fmt(x, 0)).join('–');
export const panelSummary = (p, fmt) => `${p.n} · ${fmt(p.mean, 1)} ± ${fmt(p.sd, 1)} · ${fmt(p.min, 0)}–${fmt(p.max, 0)}`;

// A panel's caption: "{site} · n = {n}", with the share under the size at
// maturity when there is one; "Todos los sitios" for all sites.
export function panelCaption(p, fmt) {
  const name = p.site ? (p.site.name ? `${p.site.code} · ${p.site.name}` : p.site.code) : 'Todos los sitios';
  let s = `${name} · n = ${p.n}`;
  if (p.below !== null) s += ` · ${fmt(p.below, 0)} % bajo la talla de madurez`;
  return s;
}

// ---- copied tables (Spanish; the page translates them cell by cell)

// Copied numbers drop their trailing zeros.
const num = (v, d, dec) => copyNum(v, d, { dec, trim: true });

// The columns of the fit table after the species, in the order of the
// copy: the fit's member, its header, and the decimals of the copy (d) and
// of the workbook (bookD; b is in bold there). The workbook writes the
// limits' headers with a full stop ("IC95 inf.", bookHead) and the reading,
// the one text, last.
export const FIT_COLUMNS = [
  { key: 'n', head: 'n', d: 0, bookD: 0 },
  { key: 'a', head: 'a', d: 6, bookD: 6 },
  { key: 'b', head: 'b', d: 4, bookD: 3, bold: true },
  { key: 'lo', head: 'IC95 inf', bookHead: 'IC95 inf.', d: 4, bookD: 3 },
  { key: 'hi', head: 'IC95 sup', bookHead: 'IC95 sup.', d: 4, bookD: 3 },
  { key: 'se', head: 'EE de b', d: 4, bookD: 4 },
  { key: 'r2', head: 'r²', d: 4, bookD: 3 },
  { key: 't', head: 't (b = 3)', d: 3, bookD: 3 },
  { key: 'p', head: 'p', d: 4, bookD: 4 },
  { key: 'reading', head: 'Lectura' },
  { key: 'lmin', head: 'L mín (cm)', d: 1, bookD: 1 },
  { key: 'lmax', head: 'L máx (cm)', d: 1, bookD: 1 },
];

// The fit table. list: the species list; fits: Map key → fit.
export function fitCopy(list, fits, dec = ',') {
  const lines = [['Especie', ...FIT_COLUMNS.map((c) => c.head)]];
  for (const s of list) {
    const f = fits.get(s.key);
    if (!f) continue;
    if (!fitted(f)) {
      lines.push([s.name, String(f.n), 'no se ajusta: ' + f.reason]);
      continue;
    }
    lines.push([s.name, ...FIT_COLUMNS.map((c) => (c.key === 'reading' ? f.reading : num(f[c.key], c.d, dec)))]);
  }
  return lines.map((l) => l.join('\t')).join('\n');
}

// The condition table. cond: condTable's entries; sites: the effort sites.
export function condCopy(cond, sites, dec = ',') {
  const head = ['Especie', 'Índice'];
  for (const s of sites) head.push(`${s.code} media`, `${s.code} desvío`, `${s.code} n`);
  head.push('Todos media', 'Todos desvío', 'Todos n');
  const lines = [head];
  const cells = (x) => [num(x.mean, 3, dec), num(x.sd, 3, dec), x.n > 0 ? String(x.n) : ''];
  for (const e of cond) {
    for (const [label, which] of [['K de Fulton', 'K'], ['Kn de Le Cren', 'Kn']]) {
      if (!e.cond.all[which]) continue;
      const line = [e.name, label];
      for (const s of sites) {
        const c = e.cond.sites.find((x) => x.site === s);
        line.push(...cells(c ? c[which] : { mean: null, sd: null, n: 0 }));
      }
      line.push(...cells(e.cond.all[which]));
      lines.push(line);
    }
  }
  return lines.map((l) => l.join('\t')).join('\n');
}
