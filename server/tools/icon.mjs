// Draws the application mark: a water drop in deep teal crossed by a wave.
// Above the wave the drop is dark, below it lighter, with a transparent wave
// line between them.
//
//   node server/tools/icon.mjs          writes web/icono.png and web/marca.svg
//
// Both images come from the same geometry (a 256-unit square), so they stay
// alike. The PNG is rasterised here with 8×8 supersampling and encoded by hand
// (zlib + CRC32), with no dependencies beyond node.

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

const SIZE = 256;
const DARK = [0x0b, 0x4f, 0x63]; // deep teal
const LIGHT = [0x1c, 0x8c, 0x9c]; // water teal

// The drop: a circle and the two lines from the apex tangent to it.
const APEX = { x: 128, y: 18 };
const CENTER = { x: 128, y: 158 };
const RADIUS = 82;
const AXIS = CENTER.y - APEX.y; // apex to centre, straight down
const HALF_ANGLE = Math.asin(RADIUS / AXIS); // between the axis and a side
const CHORD = (AXIS * AXIS - RADIUS * RADIUS) / AXIS; // apex to the tangent points, along the axis
const TANGENT = {
  dx: Math.sqrt(AXIS * AXIS - RADIUS * RADIUS) * Math.sin(HALF_ANGLE),
  y: APEX.y + CHORD,
};

// The wave: a line of parabolic arches (what SVG's q/t commands draw), from
// x = WAVE_X0 with half-period WAVE_HALF, rising WAVE_AMP above its baseline.
const WAVE_Y = 150;
const WAVE_X0 = 16;
const WAVE_HALF = 56;
const WAVE_AMP = 10;
const WAVE_GAP = 7; // half the thickness of the transparent wave line

function insideDrop(x, y) {
  const dx = x - CENTER.x;
  const dy = y - CENTER.y;
  if (dx * dx + dy * dy <= RADIUS * RADIUS) return true;
  const along = y - APEX.y;
  return along >= 0 && along <= CHORD && Math.abs(x - APEX.x) <= along * Math.tan(HALF_ANGLE);
}

// Height of the wave's centre line at x (smaller y is higher).
function waveY(x) {
  const t = (x - WAVE_X0) / WAVE_HALF;
  const n = Math.floor(t);
  const u = t - n;
  const arch = 4 * WAVE_AMP * u * (1 - u);
  return n % 2 === 0 ? WAVE_Y - arch : WAVE_Y + arch;
}

// Colour of the mark at a point, or null where it is transparent.
function colourAt(x, y) {
  if (!insideDrop(x, y)) return null;
  const w = waveY(x);
  if (y < w - WAVE_GAP) return DARK;
  if (y > w + WAVE_GAP) return LIGHT;
  return null;
}

export function rasterise(size = SIZE, samples = 8) {
  const rgba = Buffer.alloc(size * size * 4);
  const scale = SIZE / size;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0;
      let g = 0;
      let b = 0;
      let hits = 0;
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const c = colourAt((px + (sx + 0.5) / samples) * scale, (py + (sy + 0.5) / samples) * scale);
          if (!c) continue;
          r += c[0];
          g += c[1];
          b += c[2];
          hits++;
        }
      }
      if (!hits) continue;
      const o = (py * size + px) * 4;
      rgba[o] = Math.round(r / hits);
      rgba[o + 1] = Math.round(g / hits);
      rgba[o + 2] = Math.round(b / hits);
      rgba[o + 3] = Math.round((255 * hits) / (samples * samples));
    }
  }
  return rgba;
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Filters each scanline with whichever of the five PNG filters gives the
// smallest sum of absolute values (the usual heuristic), then deflates.
function encodeImageData(rgba, width, height) {
  const stride = width * 4;
  const out = Buffer.alloc(height * (stride + 1));
  const zero = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const row = rgba.subarray(y * stride, (y + 1) * stride);
    const up = y ? rgba.subarray((y - 1) * stride, y * stride) : zero;
    let best = null;
    let bestCost = Infinity;
    for (let type = 0; type < 5; type++) {
      const f = Buffer.alloc(stride);
      let cost = 0;
      for (let i = 0; i < stride; i++) {
        const a = i >= 4 ? row[i - 4] : 0;
        const b = up[i];
        const c = i >= 4 ? up[i - 4] : 0;
        const pred = [0, a, b, (a + b) >> 1, paeth(a, b, c)][type];
        f[i] = (row[i] - pred) & 0xff;
        cost += f[i] < 128 ? f[i] : 256 - f[i];
      }
      if (cost < bestCost) {
        bestCost = cost;
        best = { type, f };
      }
    }
    out[y * (stride + 1)] = best.type;
    best.f.copy(out, y * (stride + 1) + 1);
  }
  return zlib.deflateSync(out, { level: 9 });
}

export function encodePng(rgba, width, height) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bits per channel
  ihdr[9] = 6; // RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', encodeImageData(rgba, width, height)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const fmt = (v) => String(Math.round(v * 100) / 100);
const hex = (c) => '#' + c.map((v) => v.toString(16).padStart(2, '0')).join('');

// The wave's centre line shifted by `dy`, as SVG path commands that start at
// the left edge and run past the right one.
function wavePath(dy) {
  const y = WAVE_Y + dy;
  let d = `M${WAVE_X0} ${fmt(y)}q${WAVE_HALF / 2} ${fmt(-2 * WAVE_AMP)} ${WAVE_HALF} 0`;
  for (let x = WAVE_X0 + WAVE_HALF; x < SIZE; x += WAVE_HALF) d += `t${WAVE_HALF} 0`;
  return d;
}

export function svg() {
  const drop =
    `M${fmt(APEX.x)} ${fmt(APEX.y)}` +
    `L${fmt(CENTER.x - TANGENT.dx)} ${fmt(TANGENT.y)}` +
    `A${RADIUS} ${RADIUS} 0 1 0 ${fmt(CENTER.x + TANGENT.dx)} ${fmt(TANGENT.y)}Z`;
  const above = `${wavePath(-WAVE_GAP)}V0H${WAVE_X0}Z`;
  const below = `${wavePath(WAVE_GAP)}V${SIZE}H${WAVE_X0}Z`;
  return (
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256" role="img">' +
    '<title>Aquor Veroduziri</title>' +
    `<clipPath id="gota"><path d="${drop}"/></clipPath>` +
    '<g clip-path="url(#gota)">' +
    `<path fill="${hex(DARK)}" d="${above}"/>` +
    `<path fill="${hex(LIGHT)}" d="${below}"/>` +
    '</g></svg>\n'
  );
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const web = path.join(ROOT, 'web');
  fs.mkdirSync(web, { recursive: true });
  fs.writeFileSync(path.join(web, 'icono.png'), encodePng(rasterise(), SIZE, SIZE));
  fs.writeFileSync(path.join(web, 'marca.svg'), svg());
}
