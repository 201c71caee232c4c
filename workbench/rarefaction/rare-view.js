// The rarefaction tab's tables as HTML and as copies for a spreadsheet, and
// its fixed texts. Pure: the model in, text out; numbers through the
// formatter handed in (fmt for people, copyNum for copies), texts escaped
// with esc.
import { siteLabel } from '../frame/text.js';

export const TITLE = 'Rarefacción y riqueza';
export const TAB = 'Rarefacción';
export const INTRO = 'Cuántos taxones se habrían encontrado con el mismo esfuerzo de muestreo y cuántos puede haber: rarefacción, acumulación, estimadores de riqueza y números de Hill.';
export const NO_SITES = 'No hay sitios relevados con registros.';
export const TOO_FEW = 'Hacen falta al menos dos sitios relevados con registros.';
export const REFUSE_UNIT =
  'La medida de esta planilla no es un conteo de individuos: la rarefacción, la cobertura de muestreo, los estimadores de riqueza y la prueba de Hutcheson necesitan conteos enteros. Se muestran sólo los perfiles de diversidad y los números de Hill observados.';
export const REFUSE_WHOLE =
  'Hay valores que no son números enteros: la rarefacción, la cobertura de muestreo, los estimadores de riqueza y la prueba de Hutcheson necesitan conteos enteros de individuos. Se muestran sólo los perfiles de diversidad y los números de Hill observados.';
export const HUTCHESON_FORMULA = 'Var(H′) = [Σ pᵢ (ln pᵢ)² − (Σ pᵢ ln pᵢ)²] / N + (S − 1) / (2N²) · t = (H′₁ − H′₂) / √(Var₁ + Var₂) · gl = (Var₁ + Var₂)² / (Var₁² / N₁ + Var₂² / N₂)';
export const POOLED = 'Total (γ)';
export const ORDER_TEXT = ['0', '0,25', '0,5', '1', '2', '4', '8', '16', '32', '64', '∞'];

const ok = (v) => typeof v === 'number' && Number.isFinite(v);

// A table: heads and rows of cells; a cell is { v, d } (a number and its
// decimals), a text, or { code, name } (a site).
function tableHtml(id, heads, rows, { esc, fmt }) {
  const head = heads.map((h, j) => `<th class="${j ? 'num' : 'rowhead'}">${esc(h)}</th>`).join('');
  const cell = (c, j) => {
    if (c && typeof c === 'object' && 'v' in c) return `<td class="num">${esc(ok(c.v) ? fmt(c.v, c.d) : '—')}</td>`;
    if (c && typeof c === 'object' && 'site' in c) {
      const s = c.site;
      const name = s.name ? ` <span class="muted" data-notr>${esc(s.name)}</span>` : '';
      return `<th class="rowhead"><b class="mono" data-notr>${esc(s.code ?? '')}</b>${name}</th>`;
    }
    return j ? `<td class="num">${esc(String(c ?? ''))}</td>` : `<th class="rowhead">${esc(String(c ?? ''))}</th>`;
  };
  const body = rows.map((r) => `<tr${r.pooled ? ' class="pooled"' : ''}>${r.cells.map(cell).join('')}</tr>`).join('');
  return `<div class="table-wrap tall"><table class="data res" id="${id}"><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table></div>`;
}

// The same table as tab-separated lines (a site as its code and name).
function tableCopy(heads, rows, num) {
  const lines = [];
  const siteHead = heads[0] === 'Sitio';
  lines.push(siteHead ? ['Sitio', 'Nombre', ...heads.slice(1)] : heads);
  for (const r of rows) {
    const line = [];
    r.cells.forEach((c, j) => {
      if (c && typeof c === 'object' && 'v' in c) line.push(ok(c.v) ? num(c.v, c.d) : '');
      else if (c && typeof c === 'object' && 'site' in c) line.push(String(c.site.code ?? ''), String(c.site.name ?? ''));
      else {
        line.push(String(c ?? ''));
        if (j === 0 && siteHead) line.push('');
      }
    });
    lines.push(line);
  }
  return lines.map((l) => l.join('\t')).join('\n');
}

export const formatTable = (t, how) => tableHtml(t.id, t.heads, t.rows, how);
export const copyTable = (t, num) => tableCopy(t.heads, t.rows, num);

const v = (x, d) => ({ v: x, d });

// The rarefied richness of every site at the common n.
export function rarefiedTable(m) {
  return {
    id: 'rareTable',
    heads: ['Sitio', 'N', 'S', `E[Sₙ] con n = ${m.n}`, 'e.e.'],
    rows: m.sites.map((s, i) => ({
      cells: [{ site: s }, v(m.N[i], 0), v(m.S[i], 0), v(m.rarefied?.[i]?.S, 2), v(m.rarefied?.[i]?.se, 2)],
    })),
  };
}

// Chao1 and ACE per site.
export function estimatorsTable(m) {
  return {
    id: 'rareEst',
    heads: ['Sitio', 'S observada', 'Chao1 (corregido por sesgo)', 'e.e.', 'ACE (raras: ≤ 10 individuos)', 'e.e.'],
    rows: m.sites.map((s, i) => {
      const e = m.est?.[i];
      return { cells: [{ site: s }, v(m.S[i], 0), v(e?.chao1, 2), v(e?.seChao1, 2), v(e?.ace, 2), v(e?.seAce, 2)] };
    }),
  };
}

// The accumulation curves by number of sites.
export function accumTable(a) {
  return {
    id: 'rareAccum',
    heads: ['Sitios', 'S esperada (exacta)', 'd.e.', 'Individuos', 'S por rarefacción', 'd.e.'],
    rows: a.exact.sites.map((k, i) => ({
      cells: [
        v(k, 0), v(a.exact.richness[i], 2), v(a.exact.sd[i], 2),
        v(a.rarefaction.individuals[i], 0), v(a.rarefaction.richness[i], 2), v(a.rarefaction.sd[i], 2),
      ],
    })),
  };
}

// The incidence-based estimators over the sites.
export function poolTable(p) {
  return {
    id: 'rarePool',
    heads: ['Estimador', 'Riqueza', 'e.e.'],
    rows: [
      { cells: ['S observada', v(p.S, 0), ''] },
      { cells: ['Chao2 (con corrección para pocas muestras)', v(p.chao, 2), v(p.chaoSe, 2)] },
      { cells: ['Jackknife de primer orden', v(p.jack1, 2), v(p.jack1Se, 2)] },
      { cells: ['Jackknife de segundo orden', v(p.jack2, 2), ''] },
      { cells: ['Bootstrap', v(p.boot, 2), v(p.bootSe, 2)] },
      { cells: ['Sitios', v(p.n, 0), ''] },
    ],
  };
}

// The Hill numbers per site and pooled: observed, and with counts the
// asymptotic estimates and the sample coverage.
export function hillTable(m) {
  const heads = ['Sitio', 'q = 0 observado', 'q = 1 observado', 'q = 2 observado'];
  if (m.counts) heads.push('q = 0 estimado', 'q = 1 estimado', 'q = 2 estimado', 'Cobertura Ĉₙ');
  const cells = (h) => {
    const out = [0, 1, 2].map((q) => v(h?.observed[q], q === 0 ? 0 : 2));
    if (m.counts) out.push(...[0, 1, 2].map((q) => v(h?.estimate?.[q], 2)), v(h?.coverage, 4));
    return out;
  };
  const rows = m.sites.map((s, i) => ({ cells: [{ site: s }, ...cells(m.hill[i])] }));
  rows.push({ pooled: true, cells: [POOLED, ...cells(m.pooledHill)] });
  return { id: 'rareHill', heads, rows };
}

// The profiles per site and pooled.
export function profileTable(m) {
  const d = (k) => (m.scales[k] === 0 ? 0 : 2);
  const rows = m.sites.map((s, i) => ({ cells: [{ site: s }, ...m.scales.map((_, k) => v(m.profiles[i]?.[k], d(k)))] }));
  rows.push({ pooled: true, cells: [POOLED, ...m.scales.map((_, k) => v(m.pooledProfile?.[k], d(k)))] });
  return { id: 'rareProfile', heads: ['Sitio', ...ORDER_TEXT.map((t) => `q = ${t}`)], rows };
}

// One sample's Hill-number curves: size, coverage, and per order the value
// with its band when there is one.
export function curvesTable(c, b) {
  const heads = ['Individuos (m)', 'Tipo', 'Cobertura'];
  for (const q of [0, 1, 2]) heads.push(`q = ${q}`, ...(b ? [`q = ${q} inferior`, `q = ${q} superior`] : []));
  const rows = c.sizes.map((m, i) => {
    const cells = [v(m, 0), m < c.n ? 'rarefacción' : m === c.n ? 'observado' : 'extrapolación', v(c.cover[i], 4)];
    for (const q of [0, 1, 2]) cells.push(v(c.D[q][i], 3), ...(b ? [v(b.lo[q][i], 3), v(b.hi[q][i], 3)] : []));
    return { cells };
  });
  return { id: 'rareCurves', heads, rows };
}

// The texts of Hutcheson's test between two sites.
export function hutchesonRows(r) {
  return [
    ['H′ del primer sitio', r.a.H, 4], ['H′ del segundo sitio', r.b.H, 4],
    ['Var(H′) del primer sitio', r.a.var, 6], ['Var(H′) del segundo sitio', r.b.var, 6],
    ['t', r.t, 3], ['Grados de libertad', r.df, 1], ['p (dos colas)', r.p, 4],
  ];
}

export const siteText = (s) => siteLabel(s);
