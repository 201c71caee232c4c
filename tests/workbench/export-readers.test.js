// A written workbook read by programs that share nothing with the writer:
// openpyxl (Debian's python3-openpyxl with python3-pil), LibreOffice
// headless (CSV of every sheet, recomputed, and PDF with pdfimages) and
// unzip. scripts/setup installs them; a missing one skips its test.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { workbookBlob } from '../../workbench/workbook/workbook.js';
import { fixtureWorkbook, staleWorkbook, SHEET1, SHEET2, PICTURES } from './export-fixture.js';
import { PYTHON } from './xlsx-helpers.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SOFFICE = '/usr/bin/soffice';
const have = (file) => fs.existsSync(file);
const run = (cmd, args, opts = {}) => {
  const r = spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 1 << 26, timeout: 180000, ...opts });
  if (r.error) throw r.error;
  return r;
};
const openpyxlMissing = () => {
  if (!have(PYTHON)) return `${PYTHON} is missing (bash scripts/setup installs it)`;
  const r = run(PYTHON, ['-c', 'import openpyxl, PIL']);
  return r.status === 0 ? false : 'python3-openpyxl or python3-pil is missing (bash scripts/setup installs them)';
};

let dir;
let fixture;
let stale;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-xlsx-'));
  const write = async (name, { sheets, styles }) => {
    const blob = await workbookBlob(sheets, styles, 'Aquor Zooplancton · resultados', {
      creator: 'Aquor Zooplancton', date: new Date(Date.UTC(2026, 9, 13, 9, 41, 7)),
    });
    const file = path.join(dir, name);
    fs.writeFileSync(file, new Uint8Array(await blob.arrayBuffer()));
    return file;
  };
  fixture = await write('fixture.xlsx', fixtureWorkbook());
  stale = await write('stale.xlsx', staleWorkbook());
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

// The looks of the named styles, typed from the style table (not read from
// the writer): bold, italic, size, font, colour, fill, top and bottom
// borders, alignment, wrap, number format.
const INK = 'FF18200F';
const INK2 = 'FF465040';
const MUTED = 'FF768070';
const HEAD = 'FFEAEEE5';
const look = (o = {}) => ({
  bold: false, italic: false, size: 11, font: 'Calibri', color: INK, fill: null, top: null, bottom: null,
  align: null, wrap: false, format: 'General', ...o,
});
const LOOK = {
  title: look({ bold: true, size: 15 }),
  sub: look({ color: INK2 }),
  note: look({ italic: true, size: 10, color: MUTED }),
  h2: look({ bold: true, size: 12 }),
  head: look({ bold: true, fill: HEAD, bottom: 'thin', wrap: true }),
  headR: look({ bold: true, fill: HEAD, bottom: 'thin', wrap: true, align: 'right' }),
  headC: look({ bold: true, font: 'Consolas', size: 10, fill: HEAD, bottom: 'thin', align: 'center' }),
  txt: look(),
  txt2: look({ color: INK2 }),
  sp: look({ italic: true }),
  codeB: look({ bold: true, font: 'Consolas', size: 10 }),
  int: look({ format: '0' }),
  gen: look(),
  d2: look({ format: '0.00' }),
  d3: look({ format: '0.000' }),
  d4: look({ format: '0.0000' }),
  p1: look({ format: '0.0' }),
  na: look({ size: 10, color: MUTED, fill: 'FFF3F4F0', align: 'right' }),
  totL: look({ bold: true, fill: HEAD, top: 'thin' }),
  totI: look({ bold: true, fill: HEAD, top: 'thin' }),
  totNA: look({ bold: true, color: MUTED, fill: HEAD, top: 'thin', align: 'right' }),
  totBlank: look({ fill: HEAD, top: 'thin' }),
  poolL: look({ bold: true, fill: HEAD }),
  poolG: look({ bold: true, fill: HEAD }),
  pool3: look({ bold: true, fill: HEAD, format: '0.000' }),
  colB: look({ bold: true }),
  d3B: look({ bold: true, format: '0.000' }),
  d2B: look({ bold: true, format: '0.00' }),
};

// Sheet 1 of the fixture as a spreadsheet shows it: value (formula text
// without data_only, cached result with it) and named style.
const F = (formula, cached) => ({ formula: '=' + formula, cached });
const SHEET1_CELLS = {
  A1: ['Datos de campo · Río Paraná', 'title'],
  A2: ['Muestreo de otoño & primavera <2026>', 'sub'],
  A3: ['Nota:\tvalores en individuos por litro', 'note'],
  A4: ['Sitio', 'head'], B4: ['Taxón', 'head'], C4: ['P1', 'headC'], D4: ['P2', 'headC'], E4: ['Total', 'headR'], F4: ['Media', 'headR'],
  A5: ['P-01', 'codeB'], B5: ['Desmidiáceas', 'sp'], C5: [12, 'int'], D5: [3, 'int'], E5: [F('SUM(C5:D5)', 15), 'int'], F5: [F('AVERAGE(C5:D5)', 7.5), 'd2'],
  A6: ['P-02', 'codeB'], B6: ['Cyclops & Co.', 'sp'], C6: [0, 'int'], D6: [7, 'int'], E6: [F('SUM(C6:D6)', 7), 'int'], F6: [F('AVERAGE(C6:D6)', 3.5), 'd2'],
  A7: ['P-03', 'codeB'], B7: ['Daphnia <pulex>', 'sp'], C7: [25, 'int'], D7: [1, 'int'], E7: [F('SUM(C7:D7)', 26), 'int'], F7: [F('AVERAGE(C7:D7)', 13), 'd2'],
  A8: ['P-04', 'codeB'], B8: ['Ñandú\tcolumna', 'sp'], C8: [4, 'int'], D8: [4, 'int'], E8: [F('SUM(C8:D8)', 8), 'int'], F8: [F('AVERAGE(C8:D8)', 4), 'd2'],
  A9: ['Total', 'totL'], B9: [null, 'totBlank'], C9: [F('SUM(C5:C8)', 41), 'totI'], D9: [F('SUM(D5:D8)', 15), 'totI'], E9: [F('SUM(E5:E8)', 56), 'totI'], F9: ['—', 'totNA'],
  A10: ['Conjunto', 'poolL'], B10: ['todos los sitios', 'txt2'], C10: [F('C9/4', 10.25), 'poolG'], D10: [0.123456, 'pool3'],
  A12: ['Índices', 'h2'],
  A13: ['Shannon', 'colB'], B13: [1.23456, 'd3'], C13: [0.98765, 'd3B'], D13: [0.123456, 'd4'], E13: [45.678, 'p1'], F13: [2.345, 'd2B'],
  A14: ['Sin dato', 'txt'], B14: ['NA', 'na'], C14: [7, 'gen'], D14: [3.14159, 'd2'], E14: [41.6, 'int'], F14: ['fin', 'note'],
};

test('openpyxl reads values, formulas, cached results, looks, pane, widths, pictures and titles', { timeout: 120000 }, (t) => {
  const missing = openpyxlMissing();
  if (missing) return t.skip(missing);
  const read = (dataOnly) => {
    const r = run(PYTHON, [path.join(HERE, 'read_xlsx.py'), fixture, ...(dataOnly ? ['--data-only'] : [])]);
    assert.equal(r.status, 0, r.stderr);
    return JSON.parse(r.stdout);
  };
  for (const dataOnly of [false, true]) {
    const book = read(dataOnly);
    const what = dataOnly ? 'data_only' : 'formulas';
    assert.deepEqual(book.warnings, [], `${what}: openpyxl had something to say`);
    assert.equal(book.title, 'Aquor Zooplancton · resultados');
    assert.equal(book.creator, 'Aquor Zooplancton');
    assert.equal(book.active, SHEET1);
    // openpyxl renames a repeated title silently: these are the titles written.
    assert.deepEqual(book.sheets.map((s) => s.title), [SHEET1, SHEET2]);
    const [s1, s2] = book.sheets;
    assert.deepEqual([s1.selected, s2.selected], [true, false]);
    assert.equal(s1.gridlines, false);
    assert.equal(s1.freeze, 'C5');
    assert.equal(s2.freeze, null);
    assert.deepEqual(s1.widths, { A: 12, B: 26, C: 10, D: 10, E: 10, F: 10, G: 3 });
    assert.deepEqual(s2.widths, {});
    assert.deepEqual(
      s1.images,
      PICTURES.map((p) => ({ col: p.col, row: p.row, cx: p.w * 9525, cy: p.h * 9525, px: [2 * p.w, 2 * p.h], format: 'png' })),
    );
    assert.deepEqual(s2.images, []);
    for (const [ref, [v, style]] of Object.entries(SHEET1_CELLS)) {
      const c = s1.cells[ref];
      assert.ok(c, `${what}: ${ref} is there`);
      const want = v && typeof v === 'object' ? (dataOnly ? v.cached : v.formula) : v;
      assert.equal(c.value, want, `${what}: ${ref} value`);
      const { value, type, ...got } = c;
      assert.deepEqual(got, LOOK[style], `${what}: ${ref} looks like ${style}`);
    }
    assert.equal(Object.keys(s1.cells).length, Object.keys(SHEET1_CELLS).length, 'no cell more');
    assert.equal(s2.cells.A2.value, dataOnly ? 112 : `='${SHEET1}'!E9*2`);
  }
});

// LibreOffice with a profile of its own; returns the output folder.
function soffice(name, args, { recalcAlways }) {
  const profile = path.join(dir, `profile-${name}`);
  fs.mkdirSync(path.join(profile, 'user'), { recursive: true });
  if (recalcAlways) {
    // OOXML files recomputed on load ("always"; the default shows the cached values).
    fs.writeFileSync(
      path.join(profile, 'user', 'registrymodifications.xcu'),
      '<?xml version="1.0" encoding="UTF-8"?>\n' +
        '<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema"' +
        ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">' +
        '<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse">' +
        '<value>0</value></prop></item></oor:items>\n',
    );
  }
  const out = path.join(dir, `out-${name}`);
  const r = run(SOFFICE, [`-env:UserInstallation=file://${profile}`, '--headless', '--norestore', ...args, '--outdir', out], {
    env: { ...process.env, HOME: profile },
  });
  assert.equal(r.status, 0, `soffice: ${r.stderr}`);
  return out;
}

// CSV of every sheet, comma-separated, UTF-8 (76), values as shown, all
// sheets (token 12 = -1).
const CSV_FILTER = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1';

test('LibreOffice recomputes every formula to the cached results and shows the formats', { timeout: 240000 }, (t) => {
  if (!have(SOFFICE)) return t.skip(`${SOFFICE} is missing: libreoffice-calc-nogui (bash scripts/setup installs it)`);
  const out = soffice('csv', ['--convert-to', CSV_FILTER, fixture, stale], { recalcAlways: true });
  const csv = (name) => fs.readFileSync(path.join(out, name), 'utf8').replace(/\r\n/g, '\n').trimEnd();
  assert.deepEqual(fs.readdirSync(out).sort(), [`fixture-${SHEET1}.csv`, `fixture-${SHEET2}.csv`, 'stale-Control.csv']);
  // The control: its cached 999 is wrong, so only a recomputation gives 6.
  assert.equal(csv('stale-Control.csv'), '2\n3\n6');
  assert.equal(
    csv(`fixture-${SHEET1}.csv`),
    [
      'Datos de campo · Río Paraná,,,,,',
      'Muestreo de otoño & primavera <2026>,,,,,',
      'Nota:\tvalores en individuos por litro,,,,,',
      'Sitio,Taxón,P1,P2,Total,Media',
      'P-01,Desmidiáceas,12,3,15,7.50',
      'P-02,Cyclops & Co.,0,7,7,3.50',
      'P-03,Daphnia <pulex>,25,1,26,13.00',
      'P-04,Ñandú\tcolumna,4,4,8,4.00',
      'Total,,41,15,56,—',
      'Conjunto,todos los sitios,10.25,0.123,,',
      ',,,,,',
      'Índices,,,,,',
      'Shannon,1.235,0.988,0.1235,45.7,2.35',
      'Sin dato,NA,7,3.14,42,fin',
    ].join('\n'),
  );
  assert.equal(csv(`fixture-${SHEET2}.csv`), 'Índice de prueba,\n112,el doble del total');
});

test('LibreOffice prints each picture at twice the screen resolution', { timeout: 240000 }, (t) => {
  if (!have(SOFFICE)) return t.skip(`${SOFFICE} is missing: libreoffice-calc-nogui (bash scripts/setup installs it)`);
  if (!have('/usr/bin/pdfimages')) return t.skip('pdfimages is missing: poppler-utils (bash scripts/setup installs it)');
  const out = soffice('pdf', ['--convert-to', 'pdf', fixture], { recalcAlways: false });
  const r = run('/usr/bin/pdfimages', ['-list', path.join(out, 'fixture.pdf')]);
  assert.equal(r.status, 0, r.stderr);
  const rows = r.stdout.trim().split('\n').slice(2).map((l) => l.trim().split(/\s+/));
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
  assert.deepEqual(
    rows.map((c) => ({ page: c[0], type: c[2], w: Number(c[3]), h: Number(c[4]), ppi: [Number(c[12]), Number(c[13])] })),
    PICTURES.map((p) => ({ page: '1', type: 'image', w: 2 * p.w, h: 2 * p.h, ppi: [192, 192] })),
  );
});

test('unzip tests the archive', (t) => {
  if (!have('/usr/bin/unzip')) return t.skip('unzip is missing (bash scripts/setup installs it)');
  for (const file of [fixture, stale]) {
    const r = run('/usr/bin/unzip', ['-t', file]);
    assert.equal(r.status, 0, r.stdout + r.stderr);
    assert.match(r.stdout, /No errors detected/);
  }
});
