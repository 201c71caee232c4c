// Wraps a PNG image in an ICO file (one image, stored as PNG, which Windows
// reads from Vista on): node ico.mjs in.png out.ico
import { readFileSync, writeFileSync } from 'node:fs';

const [, , input, output] = process.argv;
const png = readFileSync(input);
if (png.readUInt32BE(0) !== 0x89504e47) throw new Error(input + ': not a PNG file');
const width = png.readUInt32BE(16);
const height = png.readUInt32BE(20);
if (width > 256 || height > 256) throw new Error(input + ': an icon is at most 256 × 256');
const head = Buffer.alloc(22);
head.writeUInt16LE(0, 0); // reserved
head.writeUInt16LE(1, 2); // icon
head.writeUInt16LE(1, 4); // one image
head.writeUInt8(width & 255, 6); // 256 is written as 0
head.writeUInt8(height & 255, 7);
head.writeUInt8(0, 8); // no palette
head.writeUInt8(0, 9);
head.writeUInt16LE(1, 10); // planes
head.writeUInt16LE(32, 12); // bits per pixel
head.writeUInt32LE(png.length, 14);
head.writeUInt32LE(22, 18); // offset of the image
writeFileSync(output, Buffer.concat([head, png]));
