// From a chosen file to the text of the load dialog's box: delimited text
// (character sets, delimiters, quotes), rows to tab-separated text, the
// number round trip through the sheet's readers, the most probable sheet,
// and the dialog's reading of a file. Text fixtures are compared with
// Python's csv module (tests/fixtures/load/oracle.json).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DOMParser } from '@xmldom/xmldom';

import {
  csvToTsv, decodeText, rowsToTsv, sheetScore, bestSheet, sheetText, readTableFile, boxText, fileKind, nameMatches,
  FQ_HINT, SCORE_HINT, OLD_XLS, NO_SHEETS, LoadError, readXlsx, boxSplit, BOX_LINES, BOX_CHARS,
} from '../../workbench/entry/load.js';
import { writeNumber } from '../../workbench/frame/numeric.js';
import { parseNum, parseSimple, attrsOf } from '../../workbench/entry/table.js';
import { fqNum } from '../../workbench/entry/fq.js';
import { CONFIGS, derive } from '../../workbench/frame/config.js';
import { buildBook } from './zip-build.js';

const FIX = path.join(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/load');
const ORACLE = JSON.parse(fs.readFileSync(path.join(FIX, 'oracle.json'), 'utf8'));
const LANGS = ['es', 'en', 'pt'];
const cells = (tsv) => tsv.split('\n').map((l) => l.split('\t'));

// ---- numbers

// As the issue lists them; the last one is more digits than a double holds.
const ROUND_TRIP = [12.5, 1.125, 12.345, 1234.5, 0.001, -0.5, 1.5e-7, 1e21, '0.100000000000000000001'];

test('number round trip: xlsx cells and comma-CSV decimals read back exactly by parseNum and fqNum in every language', async () => {
  const texts = ROUND_TRIP.map(String);
  // The workbook as Excel writes such values (exponents in upper case).
  const v = ['12.5', '1.125', '12.345', '1234.5', '1E-3', '-0.5', '1.5E-7', '1E+21', '0.100000000000000000001'];
  const data = `<row r="1">${v.map((x, j) => `<c r="${String.fromCharCode(65 + j)}1"><v>${x}</v></c>`).join('')}</row>`;
  const [sheet] = await readXlsx(buildBook([{ name: 'N', data }]), { DOMParser });
  const csv = 'Taxón,' + texts.map((_, j) => `P${j}`).join(',') + '\nx,' + texts.join(',') + '\n';
  for (const lang of LANGS) {
    const fromXlsx = cells(rowsToTsv(sheet.rows, lang))[0];
    const fromCsv = cells(csvToTsv(csv, lang))[1].slice(1);
    texts.forEach((t, j) => {
      const want = Number(t);
      for (const [how, text] of [['xlsx', fromXlsx[j]], ['csv', fromCsv[j]]]) {
        const what = `${how} ${t} in ${lang} written ${text}`;
        if (how === 'csv' && !/^-?\d+\.\d+$/.test(t)) {
          // Not a point decimal: handed on as written (exponents are read
          // by both readers).
          assert.equal(text, t, what);
        } else {
          assert.doesNotMatch(text, /e/i, what);
          assert.equal(text.includes('.'), lang === 'en' && !Number.isInteger(want), what);
        }
        assert.equal(fqNum(text, lang), want, what);
        assert.equal(parseNum(text, lang), want > 0 ? want : 0, what);
      }
    });
    // And as a whole pasted table, as the dialog's load hands it on.
    const zoo = CONFIGS.zooplancton;
    const D = derive(zoo);
    const rec = parseSimple(rowsToTsv([['Taxón', 'P1', 'P2', 'P3'], ['x', 12.345, 1234.5, 1.5e-7]], lang), { G: zoo, D, attrs: attrsOf(zoo, D, '_'), lang });
    assert.deepEqual(rec.taxa[0].counts, { 1: 12.345, 2: 1234.5, 3: 1.5e-7 }, lang);
  }
});

test('writeNumber: shortest digits, no exponent, the given decimal mark', () => {
  const cases = [
    [1e21, '1000000000000000000000'],
    [1.5e-7, '0,00000015'],
    [-1.25e-10, '-0,000000000125'],
    [1.2345e22, '12345000000000000000000'],
    [123456789.5, '123456789,5'],
    [-0, '0'],
    [5e-324, '0,' + '0'.repeat(323) + '5'],
  ];
  for (const [x, want] of cases) {
    assert.equal(writeNumber(x, ','), want);
    assert.equal(writeNumber(x, '.'), want.replace(',', '.'));
    assert.equal(Number(want.replace(',', '.')), x === 0 ? 0 : x);
  }
});

// ---- delimited text

test('csvToTsv: delimiters, quotes and the comma file\'s decimal points', () => {
  const cases = [
    // text, Spanish result, English result (Portuguese as Spanish)
    ['Taxón;P1;P2\n"Baetis; sp.";3;1.125\n', 'Taxón\tP1\tP2\nBaetis; sp.\t3\t1.125\n'],
    ['Taxón,P1\nBaetis,1.125\nCaenis, -2.50 \n', 'Taxón\tP1\nBaetis\t1,125\nCaenis\t-2,50\n', 'Taxón\tP1\nBaetis\t1.125\nCaenis\t-2.50\n'],
    // A tab anywhere in the first line wins; quoted delimiters do not count.
    ['a;b\tc\n1;2\t3', 'a;b\tc\n1;2\t3'],
    ['"Taxón; nombre",P1\nx,1', 'Taxón; nombre\tP1\nx\t1'],
    ['\n  \nTaxón;P1\n', '\n  \nTaxón\tP1\n'],
    ['\tP1\tP2\nx\t1\t2', '\tP1\tP2\nx\t1\t2'],
    // Quotes: doubled quotes, a quoted part inside a cell, carriage returns, a mark.
    ['\ufeffa,"b ""c"" d",e"f,g"h\r\n', 'a\tb "c" d\tef,gh\n'],
    // A cell quoted from its start runs over line breaks, each a blank.
    ['Taxón,P1\n"Baetis\nsp.\n\nnov.",3\nx,4', 'Taxón\tP1\nBaetis sp.  nov.\t3\nx\t4'],
    ['"Taxón\n(género; especie)",P1\n"x",1.5', 'Taxón (género; especie)\tP1\nx\t1,5', 'Taxón (género; especie)\tP1\nx\t1.5'],
    // One that never closes leaves its line as it is; so does a quote in
    // the middle of a cell.
    ['Taxón,P1\n"Baetis,3\nx,4\n', 'Taxón\tP1\nBaetis,3\nx\t4\n'],
    ['a,b"c\nd",e\n', 'a\tbc\nd,e\n'],
    // Tabs inside cells of a semicolon file are blanks.
    ['a;"b\tc"\n', 'a\tb c\n'],
    // Not point decimals: left as written.
    ['a,b,c,d\n1.234.5,.5,1e3,12', 'a\tb\tc\td\n1.234.5\t.5\t1e3\t12'],
  ];
  for (const [text, es, en = es] of cases) {
    assert.equal(csvToTsv(text, 'es'), es, JSON.stringify(text));
    assert.equal(csvToTsv(text, 'pt'), es, JSON.stringify(text));
    assert.equal(csvToTsv(text, 'en'), en, JSON.stringify(text));
  }
});

test('a semicolon file\'s 1.125 follows the sheet\'s reading; a comma file\'s is 1.125 everywhere', () => {
  for (const lang of LANGS) {
    const semi = cells(csvToTsv('Taxón;P1\nx;1.125', lang))[1][1];
    assert.equal(parseNum(semi, lang), lang === 'en' ? 1.125 : 1125, lang);
    const comma = cells(csvToTsv('Taxón,P1\nx,1.125', lang))[1][1];
    assert.equal(parseNum(comma, lang), 1.125, lang);
  }
});

test('decodeText: byte-order marks, strict UTF-8, windows-1252 otherwise', () => {
  const text = 'Taxón\t€ 5\n';
  const utf16 = (be) => {
    const b = Buffer.from(text, 'utf16le');
    if (be) b.swap16();
    return b;
  };
  const cases = [
    ['UTF-8', Buffer.from(text, 'utf8')],
    ['UTF-8 with a mark', Buffer.concat([Buffer.of(0xef, 0xbb, 0xbf), Buffer.from(text)])],
    ['UTF-16LE', Buffer.concat([Buffer.of(0xff, 0xfe), utf16(false)])],
    ['UTF-16BE', Buffer.concat([Buffer.of(0xfe, 0xff), utf16(true)])],
    ['windows-1252', Buffer.from([...Buffer.from('Tax'), 0xf3, ...Buffer.from('n\t'), 0x80, ...Buffer.from(' 5\n')])],
  ];
  for (const [what, bytes] of cases) assert.equal(decodeText(new Uint8Array(bytes)), text, what);
  // One stray byte makes the whole file windows-1252.
  assert.equal(decodeText(Buffer.from([...Buffer.from('ñ', 'utf8'), 0xe1])), 'Ã±á');
});

test('text fixtures read as Python\'s csv module reads them', () => {
  for (const [name, want] of Object.entries(ORACLE.text)) {
    const text = decodeText(new Uint8Array(fs.readFileSync(path.join(FIX, name))));
    for (const lang of LANGS) {
      const got = cells(csvToTsv(text, lang)).filter((r) => r.join('') !== '');
      assert.equal(got.length, want.rows.length, `${name} ${lang}`);
      want.rows.forEach((r, i) =>
        r.forEach((cell, j) => {
          const mine = got[i][j];
          const what = `${name} ${lang} row ${i} cell ${j}: ${mine}`;
          if (want.delimiter === ',' && /^\s*-?\d+\.\d+\s*$/.test(cell)) assert.equal(fqNum(mine, lang), Number(cell), what);
          else assert.equal(mine, cell.replace(/\r?\n/g, ' '), what);
        }),
      );
    }
  }
});

// ---- rows to text

test('rowsToTsv: cleaned cells, trimmed rows and columns, padded width', () => {
  const cases = [
    [[], ''],
    [[[], ['', ' '], []], ''],
    [
      [[], ['', '', ''], ['', ' Taxón ', 'P1', '', 'P2'], ['', 'Baetis\t\tsp.\r\n(ninfas)', 3], [], ['', 'x'], ['', '', '']],
      'Taxón\tP1\t\tP2\nBaetis sp. (ninfas)\t3\t\t\n\t\t\t\nx\t\t\t',
    ],
    [[['', '', 'a'], ['', 'b']], '\ta\nb\t'],
    [[['a', 12.5, -0.5, 1e21]], 'a\t12,5\t-0,5\t1000000000000000000000'],
  ];
  for (const [rows, want] of cases) assert.equal(rowsToTsv(rows, 'es'), want, JSON.stringify(rows));
});

test('a far value does not pad every row to its width', () => {
  const rows = Array.from({ length: 3000 }, () => []);
  rows[0] = ['Taxón', 'P1'];
  rows[2999] = Object.assign(new Array(16384).fill(''), { 16383: 'lejos' });
  const text = rowsToTsv(rows, 'es');
  assert.ok(text.length < 40000, `${text.length} characters`);
  const lines = text.split('\n');
  assert.equal(lines.length, 3000);
  assert.equal(lines[0], 'Taxón\tP1');
  assert.equal(lines[2999].split('\t').length, 16384);
});

// ---- the most probable sheet

const sheet = (name, rows) => ({ name, path: '', rows });
const grid = (n, w) => Array.from({ length: n }, (_, i) => Array.from({ length: w }, (__, j) => (j === 0 ? `t${i}` : i + j)));

test('sheet score: labelled useful rows × the widest useful row (capped at 20), the hint without accents', () => {
  const notes = sheet('Notas', [['Campaña de marzo'], ['Red de patada'], ['500 µm'], ['', 'firma']]);
  const cases = [
    [notes, undefined, 0],
    [sheet('Una fila', [['a', 'b', 'c']]), undefined, 0],
    [sheet('Datos', grid(10, 5)), undefined, 50],
    [sheet('Ancha', grid(3, 30)), undefined, 60],
    [sheet('Vacías', [['a', '', ' ', 'b'], [' ', 3, '', ''], ['x', 0, '', 1]]), undefined, 6],
    [sheet('Físico-Químicos', [['pH']]), FQ_HINT, 1e6],
    [sheet('FQ marzo', grid(3, 4)), FQ_HINT, 1e6 + 12],
    [sheet('Calidad del AGUA', []), FQ_HINT, 1e6],
    [sheet('Datos', grid(3, 4)), FQ_HINT, 12],
    [sheet('Pontuações BMWP', []), SCORE_HINT, 1e6],
    [sheet('Físico-químicos', grid(3, 4)), undefined, 12],
  ];
  for (const [s, hint, want] of cases) assert.equal(sheetScore(s, hint), want, `${s.name} ${hint}`);
  assert.equal(nameMatches('FÍSICO', FQ_HINT), true);
  assert.equal(nameMatches('Taxa', SCORE_HINT), false);

  assert.equal(bestSheet([notes, sheet('Datos', grid(10, 5)), sheet('Otra', grid(10, 5))]), 1);
  // Only rows led by a label (text with a letter) count: a data logger's
  // lines (date serials, written times) count for nothing, whatever their number.
  const logger = sheet('Registrador', [
    ['Fecha', 'T (°C)', 'OD', 'pH'],
    ...Array.from({ length: 5000 }, (_, i) => [45366 + i / 96, 15 + (i % 7), 8, 7]),
    ...Array.from({ length: 50 }, (_, i) => [`15/03/2024 ${10 + (i % 10)}:30`, 15, 8, 7]),
  ]);
  assert.equal(sheetScore(logger, undefined), 0);
  const taxa = sheet('Tabla', [['', 'P1', 'P2', 'P3'], ['Baetidae', 3, '', 1], ['Chironomidae', 40, 12, ''], ['Hyalella', '', 2, 5]]);
  assert.equal(sheetScore(taxa, undefined), 12);
  assert.equal(bestSheet([notes, logger, taxa]), 2);
  assert.equal(bestSheet([logger, taxa, notes], FQ_HINT), 1);
  // A name that matches the hint wins over any number of rows.
  assert.equal(sheetScore(sheet('Tabla', grid(60000, 25)), undefined), 1e6 - 1);
  assert.equal(bestSheet([sheet('Tabla', grid(60000, 25)), sheet('Agua', grid(2, 2))], FQ_HINT), 1);
  // Sheets that all score 0 (sites numbered instead of named): the one with
  // the most useful rows of any start, then the first.
  const numbered = sheet('Sitios', [[1, 7.2, 18], [2, 6.9, 17], [3, 7.4, 16]]);
  assert.equal(bestSheet([notes, numbered]), 1);
  assert.equal(bestSheet([numbered, sheet('Copia', [[1, 7.2, 18], [2, 6.9, 17], [3, 7.4, 16]])]), 0);
  assert.equal(bestSheet([sheet('Datos', grid(10, 5)), sheet('Fisicoquímica', grid(2, 2))], FQ_HINT), 1);
  assert.equal(bestSheet([notes, notes]), 0);
  assert.equal(bestSheet([]), -1);
});

// ---- a chosen file

const fixture = (name) => new Uint8Array(fs.readFileSync(path.join(FIX, name)));

test('reading a chosen file: kinds, the sheet shown, refusals', async () => {
  assert.deepEqual(['a.XLS', 'b.csv', 'c.TXT', 'd.tsv', 'e.xlsx', 'f.xlsm', 'g'].map(fileKind), ['xls', 'text', 'text', 'text', 'xlsx', 'xlsx', 'xlsx']);
  await assert.rejects(readTableFile('Libro1.XLS', fixture('xlsxwriter.xlsx')), (e) => e instanceof LoadError && e.reason === OLD_XLS);

  const main = await readTableFile('campaña.xlsx', fixture('xlsxwriter.xlsx'), { DOMParser, lang: 'es' });
  assert.deepEqual(main.sheets.map((s) => s.name), ['Notas', 'Datos', 'Físico-químicos']);
  assert.equal(main.pick, 1);
  assert.deepEqual(cells(main.text).slice(0, 3), [
    ['', 'Río Negro', '', ''],
    ['Taxón', 'RN1', 'RN2', 'RN3'],
    ['Baetis sp. (ninfas)', '12,5', '1,125', '12,345'],
  ]);
  assert.equal(cells(main.text)[6].join('|'), 'texto con espacios|-0,5||');
  const fq = await readTableFile('campaña.xlsx', fixture('xlsxwriter.xlsx'), { DOMParser, lang: 'en', hint: FQ_HINT });
  assert.equal(fq.pick, 2);
  assert.equal(fq.text, 'Sitio\tpH\tT (°C)\nRN1\t7.2\t18.5\nRN2\t6.9\t17');

  const csv = await readTableFile('excel.csv', fixture('excel-es.csv'), { lang: 'es' });
  assert.equal(csv.text.split('\n')[2], 'Baetis; sp.\t1.234,5\t0,001');
  assert.equal(csv.sheets, undefined);

  await assert.rejects(readTableFile('vacío.xlsx', buildBook([]), { DOMParser }), (e) => e.reason === NO_SHEETS);
  const empty = await readTableFile('x.xlsx', buildBook([{ name: 'Hoja1', data: '<row r="3"><c r="B3" s="1"/></row>' }]), { DOMParser });
  assert.deepEqual([empty.text, empty.error], ['', 'La hoja «Hoja1» está vacía.']);
  assert.deepEqual(sheetText(sheet('S', [['a', 1.5]]), 'pt'), { text: 'a\t1,5' });

  assert.equal(boxText(' \r\n\t'), null);
  assert.equal(boxText('a;b\r\nc;d\r\n'), 'a;b\nc;d\n');
});

test('a wide table shows in the box only the whole lines that fit its characters; the kept lines give back the whole text', () => {
  // 1000 lines of 200 counts: about 600 characters a line.
  const line = (i) => `Taxón ${i}\t` + Array.from({ length: 200 }, (_, j) => String((i * 7 + j) % 500)).join('\t');
  const wide = ['Taxón\t' + Array.from({ length: 200 }, (_, j) => `S${j + 1}`).join('\t'), ...Array.from({ length: 999 }, (_, i) => line(i + 1))].join('\n');
  // text, characters at most: the lines shown and kept
  const CASES = [
    [wide, BOX_CHARS],
    [wide, 5000],
    // A first line longer than the budget is shown whole, alone.
    ['x'.repeat(300) + '\nb\nc', 100],
    // Within the budget, only the count of lines cuts.
    ['a\nb\nc', 100],
  ];
  for (const [text, chars] of CASES) {
    const part = boxSplit(text, BOX_LINES, chars);
    const lines = text.split('\n');
    if (text.length <= chars) {
      assert.deepEqual([part.shown, part.rest, part.more], [text, null, 0]);
      continue;
    }
    const shown = part.shown.split('\n');
    assert.ok(part.shown.length <= chars || shown.length === 1, `${part.shown.length} characters`);
    // As many whole lines as fit: one more would not.
    assert.ok(shown.length === 1 || part.shown.length + 1 + lines[shown.length].length > chars);
    assert.deepEqual(shown, lines.slice(0, shown.length));
    assert.equal(part.more, lines.length - shown.length);
    assert.equal(part.shown + '\n' + part.rest, text);
  }
  // The box of a wide sheet: about a hundred lines, not a thousand.
  const box = boxSplit(wide);
  const n = box.shown.split('\n').length;
  assert.ok(n > 50 && n < 200 && box.shown.length <= BOX_CHARS, `${n} lines, ${box.shown.length} characters`);
});

test('a long text shows its first lines in the box; the kept lines after them give back the whole text', () => {
  // text, lines shown at most, lines kept
  const CASES = [
    ['a\tb\nc\td', 2, 0],
    ['a\nb\n', 2, 0],
    ['a\nb\nc', 2, 1],
    ['a\nb\n\nc\n', 2, 2],
    ['h\n' + Array.from({ length: 2500 }, (_, i) => `P${i}\t${i}`).join('\n'), 1000, 1501],
  ];
  for (const [text, max, more] of CASES) {
    const part = boxSplit(text, max);
    assert.equal(part.more, more, JSON.stringify(text).slice(0, 30));
    if (more === 0) {
      assert.deepEqual([part.shown, part.rest], [text, null]);
      continue;
    }
    assert.equal(part.shown.split('\n').length, max);
    assert.equal(part.shown + '\n' + part.rest, text);
  }
});
