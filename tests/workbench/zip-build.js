// Hand-built ZIP archives for the load tests, byte by byte, so each test
// shows exactly the layout it reads: stored or deflated entries, data
// descriptors with zero sizes in the local header, extra fields whose
// local and central lengths differ, an archive comment.
import zlib from 'node:zlib';

const enc = new TextEncoder();
const bytesOf = (d) => (typeof d === 'string' ? enc.encode(d) : d);

function crc32(b) {
  if (zlib.crc32) return zlib.crc32(b) >>> 0;
  let c = ~0;
  for (const x of b) {
    c ^= x;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

class Out {
  constructor() {
    this.parts = [];
    this.length = 0;
  }
  bytes(b) {
    this.parts.push(b);
    this.length += b.length;
  }
  u16(v) {
    this.bytes(Uint8Array.of(v & 0xff, (v >>> 8) & 0xff));
  }
  u32(v) {
    this.bytes(Uint8Array.of(v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff));
  }
  done() {
    return Buffer.concat(this.parts);
  }
}

// entries: [{ name, data (text or bytes), method (0 or 8, default 8; any
//   other number is written as given with the data stored),
//   descriptor (sizes and CRC after the data, zero in the local header),
//   localExtra, centralExtra (bytes) }]
// opts: { comment }
export function buildZip(entries, { comment = '' } = {}) {
  const out = new Out();
  const central = [];
  for (const e of entries) {
    const name = enc.encode(e.name);
    const data = bytesOf(e.data);
    const method = e.method ?? 8;
    const packed = method === 8 ? zlib.deflateRawSync(data) : data;
    const crc = crc32(data);
    const localExtra = e.localExtra || new Uint8Array(0);
    const flags = 0x800 | (e.descriptor ? 8 : 0);
    const offset = out.length;
    out.u32(0x04034b50);
    out.u16(20);
    out.u16(flags);
    out.u16(method);
    out.u32(0); // time and date
    out.u32(e.descriptor ? 0 : crc);
    out.u32(e.descriptor ? 0 : packed.length);
    out.u32(e.descriptor ? 0 : data.length);
    out.u16(name.length);
    out.u16(localExtra.length);
    out.bytes(name);
    out.bytes(localExtra);
    out.bytes(packed);
    if (e.descriptor) {
      out.u32(0x08074b50);
      out.u32(crc);
      out.u32(packed.length);
      out.u32(data.length);
    }
    central.push({ name, method, flags, crc, packed: packed.length, size: data.length, offset, extra: e.centralExtra || new Uint8Array(0) });
  }
  const cdStart = out.length;
  for (const c of central) {
    out.u32(0x02014b50);
    out.u16(20);
    out.u16(20);
    out.u16(c.flags);
    out.u16(c.method);
    out.u32(0);
    out.u32(c.crc);
    out.u32(c.packed);
    out.u32(c.size);
    out.u16(c.name.length);
    out.u16(c.extra.length);
    out.u16(0);
    out.u16(0);
    out.u16(0);
    out.u32(0);
    out.u32(c.offset);
    out.bytes(c.name);
    out.bytes(c.extra);
  }
  const cdSize = out.length - cdStart;
  const note = enc.encode(comment);
  out.u32(0x06054b50);
  out.u16(0);
  out.u16(0);
  out.u16(central.length);
  out.u16(central.length);
  out.u32(cdSize);
  out.u32(cdStart);
  out.u16(note.length);
  out.bytes(note);
  return new Uint8Array(out.done());
}

// An extra field of the given total length (one block of an unknown id).
export function extraField(length) {
  const b = new Uint8Array(length);
  b[0] = 0xfe;
  b[1] = 0xca;
  b[2] = (length - 4) & 0xff;
  b[3] = (length - 4) >> 8;
  return b;
}

const NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const RNS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';

// A minimal workbook. sheets: [{ name, data: the sheetData's inner XML, or
// xml: a whole part, or missing: no part }]; shared: the si elements'
// inner XML; opts { target(i) → the relationship's Target, entry: extra
// fields for the entries }.
export function buildBook(sheets, { shared = null, target = (i) => `worksheets/sheet${i + 1}.xml`, method = 8 } = {}) {
  const wb =
    `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="${NS}" xmlns:r="${RNS}"><sheets>` +
    sheets.map((s, i) => `<sheet name="${s.name}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`).join('') +
    '</sheets></workbook>';
  const rels =
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    sheets.map((s, i) => `<Relationship Id="rId${i + 1}" Type="${RNS}/worksheet" Target="${target(i)}"/>`).join('') +
    '</Relationships>';
  const entries = [
    { name: 'xl/workbook.xml', data: wb, method },
    { name: 'xl/_rels/workbook.xml.rels', data: rels, method },
  ];
  if (shared) entries.push({ name: 'xl/sharedStrings.xml', data: `<sst xmlns="${NS}">${shared.map((s) => `<si>${s}</si>`).join('')}</sst>`, method });
  sheets.forEach((s, i) => {
    if (s.missing) return;
    const path = target(i).startsWith('/') ? target(i).slice(1) : 'xl/' + target(i).replace(/^\.\//, '');
    entries.push({ name: path, data: s.xml ?? `<worksheet xmlns="${NS}"><sheetData>${s.data}</sheetData></worksheet>`, method });
  });
  return buildZip(entries);
}
