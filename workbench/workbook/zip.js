// A plain ZIP archive: UTF-8 names, CRC-32, raw DEFLATE where it saves
// space, no data descriptors, no ZIP64, no comment.

// The CRC tables for eight bytes at a time: T[k][b] is the CRC of byte b
// followed by k zero bytes.
const TABLES = (() => {
  const t = new Uint32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  for (let k = 1; k < 8; k++) {
    for (let n = 0; n < 256; n++) {
      const c = t[(k - 1) * 256 + n];
      t[k * 256 + n] = (t[c & 0xff] ^ (c >>> 8)) >>> 0;
    }
  }
  return t;
})();

// CRC-32 carried on over more bytes: start with 0, feed each chunk. Eight
// bytes a step (the same remainder as a byte at a time, in an eighth of the
// steps).
export function crc32(bytes, crc = 0) {
  const T = TABLES;
  let c = (crc ^ 0xffffffff) >>> 0;
  let i = 0;
  const n = bytes.length;
  for (; i + 8 <= n; i += 8) {
    const a = (c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24))) >>> 0;
    c =
      T[1792 + (a & 0xff)] ^
      T[1536 + ((a >>> 8) & 0xff)] ^
      T[1280 + ((a >>> 16) & 0xff)] ^
      T[1024 + (a >>> 24)] ^
      T[768 + bytes[i + 4]] ^
      T[512 + bytes[i + 5]] ^
      T[256 + bytes[i + 6]] ^
      T[bytes[i + 7]];
  }
  for (; i < n; i++) c = T[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// MS-DOS time and date of a local time.
export function dosDateTime(d) {
  return {
    time: d.getHours() * 2048 + d.getMinutes() * 32 + Math.floor(d.getSeconds() / 2),
    date: (d.getFullYear() - 1980) * 512 + (d.getMonth() + 1) * 32 + d.getDate(),
  };
}

// Raw DEFLATE through the platform's stream compression; null when there is
// none or it fails.
export async function deflateRaw(bytes) {
  if (typeof CompressionStream !== 'function') return null;
  try {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch {
    return null;
  }
}

const enc = new TextEncoder();

// Lets the event loop run: the platform's compressor works on what was
// handed to it meanwhile (in Node, on another thread).
const yieldToLoop = () =>
  typeof setImmediate === 'function'
    ? new Promise((r) => setImmediate(r))
    : new Promise((r) => {
        const ch = new MessageChannel();
        ch.port1.onmessage = () => r();
        ch.port2.postMessage(0);
      });

function concat(chunks, size) {
  if (chunks.length === 1) return chunks[0];
  if (chunks.length === 0) return new Uint8Array(0);
  const out = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

// Pieces of text or of UTF-8 bytes as byte chunks: bytes as they come, text
// gathered and encoded a quarter megabyte at a time.
function* asChunks(pieces) {
  let pending = '';
  for (const p of pieces) {
    if (typeof p === 'string') {
      pending += p;
      if (pending.length > 1 << 18) {
        yield enc.encode(pending);
        pending = '';
      }
    } else {
      if (pending) {
        yield enc.encode(pending);
        pending = '';
      }
      if (p.length) yield p;
    }
  }
  if (pending) yield enc.encode(pending);
}

// Whether an iterable gives its pieces afresh each time it is iterated (a
// generator object gives itself, once).
const iteratesAgain = (data) => typeof data[Symbol.iterator] === 'function' && data[Symbol.iterator]() !== data;

// Data given in pieces (texts or UTF-8 byte chunks), with its CRC-32 and
// size and, when `stream` is set and the platform has stream compression,
// its raw DEFLATE made while the pieces are still being written. The
// uncompressed bytes are kept only where they may be needed: when nothing
// compresses them, or when the pieces cannot be had a second time (then,
// should the compressed form fail or not be shorter, they are written
// again). Gives { data (the bytes, or null when not kept), size, crc, z
// (null without compression) }.
export async function packText(pieces, { stream = true } = {}) {
  let writer = null;
  let zipped = null;
  let failed = false;
  if (stream && typeof CompressionStream === 'function') {
    try {
      const cs = new CompressionStream('deflate-raw');
      writer = cs.writable.getWriter();
      zipped = new Response(cs.readable).arrayBuffer().then((b) => new Uint8Array(b), () => null);
    } catch {
      writer = null;
    }
  }
  const keep = !writer || !iteratesAgain(pieces);
  const chunks = [];
  let size = 0;
  let crc = 0;
  let since = 0;
  for (const b of asChunks(pieces)) {
    size += b.length;
    crc = crc32(b, crc);
    if (keep) chunks.push(b);
    if (writer && !failed) {
      writer.write(b).catch(() => { failed = true; });
      // The compressor works on what it was handed while the loop is let run.
      since += b.length;
      if (since >= 1 << 18) {
        since = 0;
        await yieldToLoop();
      }
    }
  }
  let z = null;
  if (writer) {
    try {
      await writer.close();
      z = await zipped;
    } catch {
      z = null;
    }
    if (failed) z = null;
  }
  let data = keep ? concat(chunks, size) : null;
  if (!data && !(z && z.length < size)) {
    // Stored after all: the pieces written once more.
    const again = [...asChunks(pieces)];
    data = concat(again, size);
  }
  return { data, size, crc, z };
}

// files: [{ name, data (text, bytes, or an iterable of pieces of text or
// of UTF-8 bytes: one that iterates afresh each time is never held whole
// when compressed), stored }], or [{ name, packed }] with packed what
// packText gave for its data; options:
// date (the modification time, local), deflate (the compressor, async,
// bytes → bytes or null). Gives the archive as a list of byte arrays.
export async function zipChunks(files, { date = new Date(), deflate = deflateRaw } = {}) {
  if (files.length > 0xffff) throw new Error('Demasiados archivos para un ZIP');
  const { time, date: day } = dosDateTime(date);
  const chunks = [];
  const central = [];
  let offset = 0;
  for (const f of files) {
    const name = enc.encode(f.name);
    let data;
    let crc;
    let z = null;
    if (f.packed) {
      // Written and compressed already (packText, elsewhere: a worker).
      ({ data, crc, z } = f.packed);
      if (!data) data = { length: f.packed.size };
    } else if (typeof f.data === 'string' || f.data instanceof Uint8Array || f.data instanceof ArrayBuffer) {
      data = typeof f.data === 'string' ? enc.encode(f.data) : new Uint8Array(f.data);
      crc = crc32(data);
      if (!f.stored && data.length > 0) z = await deflate(data);
    } else {
      // Pieces of text: compressed as they are encoded when the platform's
      // compressor is the one in use.
      const own = deflate === deflateRaw;
      let size;
      ({ data, size, crc, z } = await packText(f.data, { stream: own && !f.stored }));
      if (!own && !f.stored && size > 0) z = await deflate(data);
      if (!data) data = { length: size };
    }
    let method = 0;
    let body = data;
    if (!f.stored && z && z.length < data.length) {
      method = 8;
      body = z;
    }
    const head = new Uint8Array(30 + name.length);
    const h = new DataView(head.buffer);
    h.setUint32(0, 0x04034b50, true);
    h.setUint16(4, 20, true);
    h.setUint16(6, 0x0800, true);
    h.setUint16(8, method, true);
    h.setUint16(10, time, true);
    h.setUint16(12, day, true);
    h.setUint32(14, crc, true);
    h.setUint32(18, body.length, true);
    h.setUint32(22, data.length, true);
    h.setUint16(26, name.length, true);
    h.setUint16(28, 0, true);
    head.set(name, 30);
    chunks.push(head, body);

    const cen = new Uint8Array(46 + name.length);
    const c = new DataView(cen.buffer);
    c.setUint32(0, 0x02014b50, true);
    c.setUint16(4, 20, true);
    c.setUint16(6, 20, true);
    c.setUint16(8, 0x0800, true);
    c.setUint16(10, method, true);
    c.setUint16(12, time, true);
    c.setUint16(14, day, true);
    c.setUint32(16, crc, true);
    c.setUint32(20, body.length, true);
    c.setUint32(24, data.length, true);
    c.setUint16(28, name.length, true);
    // extra, comment, disk start, internal and external attributes: 0
    c.setUint32(42, offset, true);
    cen.set(name, 46);
    central.push(cen);

    offset += head.length + body.length;
    if (offset > 0xffffffff) throw new Error('El libro es demasiado grande para un ZIP');
  }
  const cdSize = central.reduce((n, b) => n + b.length, 0);
  const end = new Uint8Array(22);
  const e = new DataView(end.buffer);
  e.setUint32(0, 0x06054b50, true);
  e.setUint16(8, files.length, true);
  e.setUint16(10, files.length, true);
  e.setUint32(12, cdSize, true);
  e.setUint32(16, offset, true);
  return [...chunks, ...central, end];
}

// The archive as one byte array.
export async function zipFiles(files, options) {
  const chunks = await zipChunks(files, options);
  const out = new Uint8Array(chunks.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of chunks) {
    out.set(b, at);
    at += b.length;
  }
  return out;
}
