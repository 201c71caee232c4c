// The sheet as HTML text: the header row, the taxon rows, the ghost row, the
// footer, and the spacers that stand for the rows and columns out of view.
// Pure: every function takes a model of what to show.
//
// The model:
//   sites, rows   the sheet's sites and taxa in display order (column c is
//                 sites[c - 1], row r is rows[r - 1]); column sites.length + 1
//                 is the ghost column, row rows.length + 1 the ghost row
//   attrs         the attribute columns; left: whether they stand left of
//                 the names
//   corner        the text of A1
//   ghostWord     the taxon word of the ghost row's placeholder
//   sLabel, nLabel  the richness and abundance footers' labels
//   num(v)        a count as written in a cell (the language's decimal mark)
//   zeroed(sp, site)  the text of a cell that counts as 0 although something
//                 was typed or pasted there, or undefined
//   look(sp, a)   an attribute cell's { cls, title, placeholder }
//   note(sp)      what stands beside a taxon's name ({ text, title }, a
//                 code's name in a dictionary), or null
//   esc           HTML escaping
//   win           { rows: { from, to }, cols: { from, to } }: the rows (1..
//                 ghost row) and columns (1.. ghost column) in the document
//   rowH, colW    a row's height and a site column's width, in pixels
export const ZEROED_NOTE = 'No es un número positivo: cuenta como 0';
export const A1_HINT = 'Haz clic aquí y pega tu tabla de Excel (Ctrl+V)';

const nCols = (m) => m.sites.length + 1;
const nRows = (m) => m.rows.length + 1;

// Cells standing for the columns left and right of the drawn ones.
function hspacers(m, tag) {
  const left = (m.win.cols.from - 1) * m.colW;
  const right = (nCols(m) - m.win.cols.to) * m.colW;
  const cell = (w, side) => (w > 0 ? `<${tag} class="hsp hsp-${side}" style="width:${w}px;min-width:${w}px"></${tag}>` : '');
  return [cell(left, 'l'), cell(right, 'r')];
}

// How many cells a full-width row spans.
export function columnCount(m) {
  const { from, to } = m.win.cols;
  return m.attrs.length + 1 + (from > 1 ? 1 : 0) + Math.max(0, to - from + 1) + (to < nCols(m) ? 1 : 0) + 1;
}

// What a count cell shows: { text, odd }, odd the text written there that
// counts as 0 (undefined for a count or a blank).
function countText(m, sp, site) {
  const v = sp && site && sp.counts ? sp.counts[site.id] : undefined;
  const odd = v === undefined && sp && site ? m.zeroed(sp, site) : undefined;
  return { text: v !== undefined ? m.num(v) : odd !== undefined ? odd : '', odd };
}

// What the input of cell (r, c) shows: { text, odd } as countText for a
// count cell; the corner, a site code or a taxon name otherwise. Takes
// m.corner, sites, rows, num and zeroed.
export function cellText(m, r, c) {
  if (r === 0 && c === 0) return { text: m.corner };
  if (r === 0) return { text: m.sites[c - 1] ? m.sites[c - 1].code : '' };
  if (c === 0) return { text: m.rows[r - 1] ? m.rows[r - 1].name : '' };
  return countText(m, m.rows[r - 1], m.sites[c - 1]);
}

// One number cell, r ≥ 1, c ≥ 1.
export function numCell(m, r, c, sp, site) {
  const ghost = !site;
  const { text, odd } = countText(m, sp, site);
  const cls = odd !== undefined ? 'n zeroed' : 'n';
  const title = odd !== undefined ? ` title="${m.esc(ZEROED_NOTE)}"` : '';
  return `<td class="c${ghost ? ' ghost' : ''}"><input class="${cls}" data-r="${r}" data-c="${c}" value="${m.esc(text)}" placeholder="0"${title}></td>`;
}

function attrCell(m, sp, a, ai, r) {
  if (!sp) return '<td class="attr ghost"></td>';
  const v = sp[a.key] || '';
  const look = { cls: '', title: v ? '' : a.emptyTitle || '', placeholder: a.placeholder || '', ...(m.look(sp, a) || {}) };
  const list = a.list ? ` list="dl-${m.esc(a.key)}"` : '';
  return `<td class="attr ${look.cls}"><input class="at" data-r="${r}" data-a="${ai}" value="${m.esc(v)}" placeholder="${m.esc(look.placeholder)}" title="${m.esc(look.title)}"${list}></td>`;
}

// One taxon row (r ≤ rows.length) or the ghost row.
export function rowHtml(m, r) {
  const sp = r <= m.rows.length ? m.rows[r - 1] : null;
  const attrs = m.attrs.map((a, ai) => attrCell(m, sp, a, ai, r)).join('');
  const note = sp && m.note ? m.note(sp) : null;
  const noteHtml = note ? `<span class="nm-note" title="${m.esc(note.title || '')}"><span data-notr>${m.esc(note.text)}</span></span>` : '';
  const name = sp
    ? `<th class="rowhead"><input class="nm" data-r="${r}" data-c="0" value="${m.esc(sp.name)}">${noteHtml}<button type="button" class="x" data-row="${r}" title="Quitar fila" aria-label="Quitar fila">×</button></th>`
    : `<th class="rowhead ghost"><input class="nm" data-r="${r}" data-c="0" placeholder="+ ${m.esc(m.ghostWord)}"></th>`;
  const [hl, hr] = hspacers(m, 'td');
  const cells = [];
  for (let c = m.win.cols.from; c <= m.win.cols.to; c++) cells.push(numCell(m, r, c, sp, m.sites[c - 1]));
  return `<tr${sp ? '' : ' class="ghost"'} data-row="${r}">${m.left ? attrs + name : name + attrs}${hl}${cells.join('')}${hr}<td class="num tot" data-tot="${r}"></td></tr>`;
}

// The drawn rows between the spacers that stand for the others.
export function bodyHtml(m) {
  const { from, to } = m.win.rows;
  const span = columnCount(m);
  const spacer = (n, cls) =>
    n > 0 ? `<tr class="spacer ${cls}" aria-hidden="true"><td colspan="${span}" style="height:${n * m.rowH}px"></td></tr>` : '';
  const out = [spacer(from - 1, 'top')];
  for (let r = from; r <= to; r++) out.push(rowHtml(m, r));
  out.push(spacer(nRows(m) - Math.max(to, from - 1), 'bottom'));
  return out.join('');
}

// A site code cut by its column shows whole on hover; it is data, never
// translated.
export const codeTitleAttr = (m, code) => (code ? ` title="${m.esc(code)}" data-notr` : '');

export function headRowHtml(m) {
  const attrHeads = m.attrs.map((a) => `<th class="attr" title="${m.esc(a.help || '')}">${m.esc(a.label)}</th>`).join('');
  const corner = `<th class="corner"><input class="a1" data-r="0" data-c="0" value="${m.esc(m.corner)}" placeholder="A1" title="${m.esc(A1_HINT)}"></th>`;
  const [hl, hr] = hspacers(m, 'th');
  const heads = [];
  for (let c = m.win.cols.from; c <= m.win.cols.to; c++) {
    const s = m.sites[c - 1];
    heads.push(
      s
        ? `<th class="site"><input class="hd" data-r="0" data-c="${c}" value="${m.esc(s.code)}"${codeTitleAttr(m, s.code)}><button type="button" class="x" data-col="${c}" title="Quitar columna" aria-label="Quitar columna">×</button></th>`
        : `<th class="site ghost"><input class="hd" data-r="0" data-c="${c}" placeholder="+ sitio"></th>`,
    );
  }
  return `<tr>${m.left ? attrHeads + corner : corner + attrHeads}${hl}${heads.join('')}${hr}<th class="num tot">Total</th></tr>` + factorRowsHtml(m);
}

export const FACTOR_HINT = 'Nivel del sitio en este factor: los sitios sin nivel quedan fuera de las pruebas de grupos';

// The rows of site levels under the site codes, one per factor
// (m.factors: [{ k, label, levelOf(site) }]); a level is typed in place.
export function factorRowsHtml(m) {
  const factors = m.factors || [];
  if (!factors.length) return '';
  const [hl, hr] = hspacers(m, 'td');
  const attrs = m.attrs.map(() => '<td class="attr"></td>').join('');
  return factors
    .map((f) => {
      const name = `<th class="rowhead fct-name" title="${m.esc(FACTOR_HINT)}">${m.esc(f.label)}</th>`;
      const cells = [];
      for (let c = m.win.cols.from; c <= m.win.cols.to; c++) {
        const s = m.sites[c - 1];
        cells.push(
          s
            ? `<td class="c fct"><input class="fc" data-f="${m.esc(f.k)}" data-c="${c}" value="${m.esc(f.levelOf(s))}" data-notr></td>`
            : '<td class="c ghost"></td>',
        );
      }
      return `<tr class="factor-row">${m.left ? attrs + name : name + attrs}${hl}${cells.join('')}${hr}<td class="num tot"></td></tr>`;
    })
    .join('');
}

export function footHtml(m) {
  const lead = m.attrs.length + 1;
  const [hl, hr] = hspacers(m, 'td');
  const out = [];
  for (const [key, label] of [['S', m.sLabel], ['N', m.nLabel]]) {
    const cells = [];
    for (let c = m.win.cols.from; c <= m.win.cols.to; c++)
      cells.push(c <= m.sites.length ? `<td class="num" data-f="${key}${c}"></td>` : '<td class="ghost"></td>');
    out.push(`<tr class="foot-${key}"><th class="rowhead" colspan="${lead}">${m.esc(label)}</th>${hl}${cells.join('')}${hr}<td class="num tot" data-f="${key}T"></td></tr>`);
  }
  return out.join('');
}

// The whole table, with the suggestion lists of the attributes that have them.
export function tableHtml(m) {
  const lists = m.attrs
    .filter((a) => a.list)
    .map((a) => `<datalist id="dl-${m.esc(a.key)}">${a.list.map((v) => `<option value="${m.esc(v)}"></option>`).join('')}</datalist>`)
    .join('');
  return (
    `<table class="data sheet${m.left ? ' attrs-left' : ''}" id="sheet"><thead>${headRowHtml(m)}</thead>` +
    `<tbody>${bodyHtml(m)}</tbody><tfoot>${footHtml(m)}</tfoot></table>${lists}`
  );
}

const UNIT_HINT = 'Qué representan los números de la tabla. No cambia los cálculos, sólo cómo se nombran.';
const PASTE_HINT = 'Copia la tabla en Excel y pégala en la celda A1: la primera fila son los sitios y la primera columna, las especies';
const TRANSPOSE_HINT = 'Cambia filas por columnas: los sitios pasan a ser taxones y los taxones, sitios';

const EXAMPLE_HINT = 'Una tabla pequeña inventada para ver todas las pestañas funcionando; Deshacer devuelve la tuya';

// The card head above the sheet: its title, the gear and measure choices
// and the buttons. `pl` is the view's plural, `unitId` the measure's id,
// `gear` the table's gear (null without gears).
export function sheetHeadHtml({ G, D, pl, unitId, gear, esc }) {
  const unitSel =
    G.units.length >= 2
      ? `<label class="unit" title="${esc(UNIT_HINT)}">Medida <select id="unitSel">${G.units
          .map((u) => `<option value="${esc(u.id)}"${u.id === unitId ? ' selected' : ''}>${esc(u.label)}</option>`)
          .join('')}</select></label>`
      : '';
  const gearSel = gear
    ? `<label class="unit">${esc(G.samplingLabel || 'Unidad de muestreo')} <select id="gearSel">${D.SAMPLING
        .map((g) => `<option value="${esc(g)}"${g === gear ? ' selected' : ''}>${esc(g)}</option>`)
        .join('')}</select></label>`
    : '';
  return (
    `<div class="card-head"><h2>Tabla de ${esc(pl)} por sitio</h2><div class="actions">${gearSel}${unitSel}` +
    '<button type="button" class="btn btn-small" id="btnLoadFile">Cargar tabla de Excel</button>' +
    `<button type="button" class="btn btn-small" id="btnPasteA1" title="${esc(PASTE_HINT)}">Pegar tabla en A1</button>` +
    `<button type="button" class="btn btn-small btn-ghost" id="btnTranspose" title="${esc(TRANSPOSE_HINT)}">Transponer tabla</button>` +
    `<button type="button" class="btn btn-small btn-ghost" id="btnClear">Vaciar tabla</button>` +
    `<button type="button" class="btn btn-small btn-ghost" id="btnExample" title="${esc(EXAMPLE_HINT)}">Cargar ejemplo</button></div></div>` +
    `<p class="intro">${esc(G.tablaIntro)}</p>`
  );
}
