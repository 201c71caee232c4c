// The file reading of the load dialog in Debian's Chromium, with the
// page's own DecompressionStream and DOMParser: every fixture gives in the
// page what it gives under node (where it is checked against openpyxl and
// Python's csv module), and a malformed part is reported from the parser's
// error document. Needs no running program.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import esbuild from 'esbuild';
import { DOMParser } from '@xmldom/xmldom';

import { ROOT, newPage, closeBrowser } from './harness.js';
import { readTableFile, FQ_HINT, BAD_XML as BAD_XML } from '../../workbench/entry/load.js';
import { buildBook } from '../workbench/zip-build.js';

const FIX = path.join(ROOT, 'tests/fixtures/load');

after(closeBrowser);

async function bundle() {
  const out = await esbuild.build({
    entryPoints: [path.join(ROOT, 'workbench/entry/load.js')],
    bundle: true,
    write: false,
    format: 'iife',
    globalName: 'loadFile',
  });
  return out.outputFiles[0].text;
}

test('fixtures read in Chromium as under node; a malformed part is said in the program\'s words', async () => {
  const page = await newPage();
  await page.addScriptTag({ content: await bundle() });
  // In the page: read a file given as base64, keep what the dialog shows.
  const inPage = (name, b64, opts) =>
    page.evaluate(async ([fileName, data, o]) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      try {
        const r = await window.loadFile.readTableFile(fileName, bytes, { ...o, hint: o.fq ? window.loadFile.FQ_HINT : undefined });
        return { names: r.sheets && r.sheets.map((s) => s.name), rows: r.sheets && r.sheets.map((s) => s.rows), pick: r.pick, text: r.text };
      } catch (e) {
        return { failed: e.name, reason: e.reason, detail: e.detail };
      }
    }, [name, b64, opts]);

  const files = fs.readdirSync(FIX).filter((n) => /\.(xlsx|csv|txt)$/.test(n));
  assert.ok(files.length >= 9);
  for (const name of files) {
    const bytes = fs.readFileSync(path.join(FIX, name));
    for (const [lang, fq] of [['es', false], ['en', true]]) {
      const want = await readTableFile(name, new Uint8Array(bytes), { DOMParser, lang, hint: fq ? FQ_HINT : undefined });
      const got = await inPage(name, bytes.toString('base64'), { lang, fq });
      assert.equal(got.text, want.text, `${name} ${lang}`);
      assert.equal(got.pick, want.pick, `${name} ${lang}`);
      assert.deepEqual(got.names, want.sheets && want.sheets.map((s) => s.name), name);
      assert.deepEqual(got.rows, want.sheets && want.sheets.map((s) => s.rows), name);
    }
  }

  const bad = buildBook([{ name: 'Hoja', xml: '<worksheet><sheetData><row></sheetData></worksheet>' }]);
  const got = await inPage('roto.xlsx', Buffer.from(bad).toString('base64'), { lang: 'es' });
  assert.equal(got.failed, 'LoadError');
  assert.equal(got.reason, BAD_XML);
  assert.match(got.detail, /line 1/i);
  assert.deepEqual(page.errors, []);
});
