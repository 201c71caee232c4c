// The beta diversity in the workbook (sheet 4): per index its similarity
// matrix in the index's colour ramp, the cophenetic correlation of its
// average-linkage tree, its heat map and its dendrogram.
import { FIRST, PLAIN_W, argb, finish } from '../workbook/book.js';
import { siteLabel } from '../frame/text.js';
import { INDICES, simMatricesSteps, upgma } from './beta.js';
import { RAMPS, scaleColor, lum, heatLayout, heatmapDrawing } from '../charts/heatmap.js';
import { dendrogramSvg } from '../charts/dendrogram.js';

const INK = 'FF18200F';
const WHITE = 'FFFFFFFF';
export const TOO_FEW = 'Hacen falta al menos dos sitios relevados con registros.';

// The look of a similarity cell: the ramp's colour at the value rounded to
// the nearest 0.05, dark ink over light fills and white over dark ones.
export function simLook(v, key) {
  const rgb = scaleColor(Math.round(v * 20) / 20, key);
  return { fill: argb(rgb), ink: lum(rgb) > 0.3 ? INK : WHITE };
}

// Sheet 4. opts: { sites, vectors (the compared sites, each with a value
// above 0, and their abundance vectors), fmt }.
export const betaSheet = (book, opts) => finish(betaSheetSteps(book, opts));

// The same as steps (see buildSheets): a pause may come after each row of
// the matrices, while they are worked out and while their cells are
// written, and after each tree and each chart.
export function* betaSheetSteps(book, { sites, vectors, fmt }) {
  const S = book.S;
  const st = book.styles;
  const sh = book.sheet(
    '4 Diversidad beta',
    'Diversidad beta · similitud entre sitios',
    'Cada índice usa una escala de un solo tono, de claro (0: nada en común) a oscuro (1: composición idéntica). Cluster UPGMA: ligamiento promedio sobre 1 − similitud.',
  );
  const n = sites.length;
  const longest = sites.reduce((m, s) => Math.max(m, [...siteLabel(s)].length), 0);
  sh.widths[0] = Math.min(40, Math.max(14, longest + 2));
  for (let c = 1; c < 60; c++) sh.widths[c] = c <= n ? 8 : PLAIN_W;
  if (n < 2) {
    sh.set(FIRST, 0, TOO_FEW, S.sub);
    return sh;
  }
  const M = yield* simMatricesSteps(vectors);
  // A cell's format depends on its value only through the nearest 0.05:
  // 21 steps per ramp, each worked once.
  const looks = new Map();
  const cellStyle = (v, key, diag) => {
    const k = `${key}${diag ? 'd' : ''}${Math.round(v * 20)}`;
    let s = looks.get(k);
    if (s === undefined) {
      const look = simLook(v, key);
      s = st.xf({ num: '0.00', align: 'center', font: { sz: 10, b: diag, color: look.ink }, fill: look.fill });
      looks.set(k, s);
    }
    return s;
  };
  const labelW = heatLayout(sites).labelW;
  let r = FIRST;
  for (const x of INDICES) {
    const m = M[x.key];
    const tree = upgma(m);
    yield;
    const top = r;
    sh.set(r++, 0, `${x.name} · ${x.sub.toLowerCase()} · ${x.caption}`, S.h2);
    sh.set(r, 0, '', S.head);
    sites.forEach((s, j) => sh.raw(r, 1 + j, s.code ?? '', S.headC));
    r++;
    for (let i = 0; i < n; i++) {
      sh.raw(r, 0, siteLabel(sites[i]), S.colB);
      const row = m[i];
      for (let j = 0; j < row.length; j++) {
        const v = row[j];
        if (typeof v === 'number' && Number.isFinite(v)) sh.set(r, 1 + j, v, cellStyle(v, x.key, i === j));
        else sh.set(r, 1 + j, '', S.na);
      }
      r++;
      yield;
    }
    const coph = r;
    sh.set(coph, 0, 'Correlación cofenética (UPGMA)', S.txt2);
    sh.set(coph, 2, tree.r === null ? '' : tree.r, S.d3B);

    const heatW = Math.max(460, labelW + 50 * n + 4);
    const heat = book.chart(heatW, () => heatmapDrawing({ W: heatW, sites, M: m, key: x.key, fmt }), {
      title: x.name, subtitle: x.sub, ramp: RAMPS[x.key],
    });
    const heatRows = book.img(sh, top, n + 2, heat, `Mapa de calor de ${x.name}`);
    yield;
    const dendro = book.chart(760, () => dendrogramSvg({ W: 760, sites, root: tree.root, name: x.name, fmt }), {
      title: `Cluster UPGMA · ${x.name}`,
      subtitle: `Ligamiento promedio · correlación cofenética ${tree.r === null ? '—' : fmt(tree.r, 3)}`,
    });
    const at = Math.max(coph + 3, top + heatRows);
    const dendroRows = book.img(sh, at, 0, dendro, `Dendrograma UPGMA de ${x.name}`);
    r = at + dendroRows + 2;
    yield;
  }
  return sh;
}
