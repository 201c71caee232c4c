// The cell formats of one workbook. Fonts, fills, borders and number formats
// are kept as XML fragments, each list free of repeats; a cell format is an
// option record, kept once per distinct record.
import { XE } from './xml.js';

export const INK = 'FF18200F';
export const INK2 = 'FF465040';
export const MUTED = 'FF768070';
export const HEAD_FILL = 'FFEAEEE5';
export const NA_FILL = 'FFF3F4F0';
export const BORDER_COL = 'FFC3CAB9';

const BUILTIN_FMT = { General: 0, 0: 1, '0.00': 2, '#,##0': 3 };
const CUSTOM_FMT_FROM = 164;

const bold = { b: true };
const head = { font: bold, fill: HEAD_FILL, border: 'bottom', v: 'bottom', wrap: true };
const tot = { fill: HEAD_FILL, border: 'top' };

// The named styles the workbook content uses.
export const NAMED = {
  title: { font: { b: true, sz: 15 } },
  sub: { font: { color: INK2 } },
  note: { font: { i: true, sz: 10, color: MUTED } },
  h2: { font: { b: true, sz: 12 } },
  head,
  headR: { ...head, align: 'right' },
  headC: { font: { b: true, name: 'Consolas', sz: 10 }, fill: HEAD_FILL, border: 'bottom', align: 'center' },
  txt: {},
  txt2: { font: { color: INK2 } },
  sp: { font: { i: true } },
  codeB: { font: { b: true, name: 'Consolas', sz: 10 } },
  int: { num: '0' },
  gen: { num: 'General' },
  d2: { num: '0.00' },
  d3: { num: '0.000' },
  d4: { num: '0.0000' },
  p1: { num: '0.0' },
  na: { font: { sz: 10, color: MUTED }, fill: NA_FILL, align: 'right' },
  totL: { font: bold, ...tot },
  totI: { font: bold, ...tot, num: 'General' },
  totNA: { font: { b: true, color: MUTED }, ...tot, align: 'right' },
  totBlank: { ...tot },
  poolL: { font: bold, fill: HEAD_FILL },
  poolG: { font: bold, fill: HEAD_FILL, num: 'General' },
  pool3: { font: bold, fill: HEAD_FILL, num: '0.000' },
  colB: { font: bold },
  d3B: { font: bold, num: '0.000' },
  d2B: { font: bold, num: '0.00' },
};

// Attribute number: integers as they are, others to at most 4 decimals.
const num = (v) => String(Math.round(Number(v) * 1e4) / 1e4);

function fontXml(f = {}) {
  const name = f.name || 'Calibri';
  return (
    '<font>' +
    (f.b ? '<b/>' : '') +
    (f.i ? '<i/>' : '') +
    `<sz val="${num(f.sz ?? 11)}"/>` +
    `<color rgb="${XE(f.color || INK)}"/>` +
    `<name val="${XE(name)}"/>` +
    `<family val="${name === 'Consolas' ? 3 : 2}"/>` +
    '</font>'
  );
}

const fillXml = (argb) =>
  `<fill><patternFill patternType="solid"><fgColor rgb="${XE(argb)}"/><bgColor indexed="64"/></patternFill></fill>`;

function borderXml(side) {
  const line = `<color rgb="${BORDER_COL}"/>`;
  const edge = (name) => (side === name ? `<${name} style="thin">${line}</${name}>` : `<${name}/>`);
  return `<border><left/><right/>${edge('top')}${edge('bottom')}<diagonal/></border>`;
}

// A list of distinct fragments; index 0.. in order of first use.
class Frags {
  constructor(first) {
    this.list = [];
    this.index = new Map();
    for (const f of first) this.add(f);
  }
  add(frag) {
    let i = this.index.get(frag);
    if (i === undefined) {
      i = this.list.length;
      this.list.push(frag);
      this.index.set(frag, i);
    }
    return i;
  }
}

// The option record's key: members in a fixed order, defaults left out, so
// that {} and { num: 'General' } are one format.
function xfKey(o) {
  const f = o.font || {};
  return JSON.stringify([
    o.num && o.num !== 'General' ? o.num : '',
    !!f.b, !!f.i, f.sz ?? 11, (f.color || INK).toUpperCase(), f.name || 'Calibri',
    o.fill ? o.fill.toUpperCase() : '', o.border || '', o.align || '', o.v || '', !!o.wrap,
  ]);
}

export class XStyles {
  constructor() {
    this.fonts = new Frags([fontXml()]);
    this.fills = new Frags(['<fill><patternFill patternType="none"/></fill>', '<fill><patternFill patternType="gray125"/></fill>']);
    this.borders = new Frags([borderXml(null)]);
    this.customFmts = new Frags([]);
    this.xfs = [];
    this.xfIndex = new Map();
    this.xf({});
    // Named styles, by name → cell format index.
    this.s = {};
    for (const [name, o] of Object.entries(NAMED)) this.s[name] = this.xf(o);
  }

  // Index of a number format code.
  numFmtId(code = 'General') {
    if (code in BUILTIN_FMT) return BUILTIN_FMT[code];
    return CUSTOM_FMT_FROM + this.customFmts.add(code);
  }

  // Index of a cell format given by its option record; one per distinct record.
  xf(o = {}) {
    const key = xfKey(o);
    let i = this.xfIndex.get(key);
    if (i !== undefined) return i;
    const rec = {
      numFmtId: this.numFmtId(o.num || 'General'),
      fontId: this.fonts.add(fontXml(o.font)),
      fillId: o.fill ? this.fills.add(fillXml(o.fill)) : 0,
      borderId: o.border ? this.borders.add(borderXml(o.border)) : 0,
      align: o.align || null,
      v: o.v || null,
      wrap: !!o.wrap,
    };
    i = this.xfs.length;
    this.xfs.push(rec);
    this.xfIndex.set(key, i);
    return i;
  }

  // A named style's index; unknown names are an error, not a plain cell.
  named(name) {
    if (!(name in this.s)) throw new Error(`unknown cell style: ${name}`);
    return this.s[name];
  }

  // The styles part's body (after the XML declaration).
  xml() {
    const list = (tag, items) => `<${tag} count="${items.length}">${items.join('')}</${tag}>`;
    const custom = this.customFmts.list;
    const numFmts = custom.length
      ? list('numFmts', custom.map((code, i) => `<numFmt numFmtId="${CUSTOM_FMT_FROM + i}" formatCode="${XE(code)}"/>`))
      : '';
    const xfs = this.xfs.map((x) => {
      const hasAlign = x.align || x.v || x.wrap;
      const attrs =
        `numFmtId="${x.numFmtId}" fontId="${x.fontId}" fillId="${x.fillId}" borderId="${x.borderId}" xfId="0"` +
        ' applyNumberFormat="1" applyFont="1" applyFill="1" applyBorder="1"';
      if (!hasAlign) return `<xf ${attrs}/>`;
      const al =
        (x.align ? ` horizontal="${x.align}"` : '') + (x.v ? ` vertical="${x.v}"` : '') + (x.wrap ? ' wrapText="1"' : '');
      return `<xf ${attrs} applyAlignment="1"><alignment${al}/></xf>`;
    });
    return (
      '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
      numFmts +
      list('fonts', this.fonts.list) +
      list('fills', this.fills.list) +
      list('borders', this.borders.list) +
      '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
      list('cellXfs', xfs) +
      '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>' +
      '</styleSheet>'
    );
  }
}
