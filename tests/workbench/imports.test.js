// The import graph between the page's folders: the frame at the bottom,
// importing nothing above it; each feature folder importing only itself and
// the frame and the shared layers (taxa/, the chart toolkit and the
// statistics), never another
// feature.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../workbench');

// Every module under workbench/ with the modules it imports (resolved).
function graph() {
  const out = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.name.endsWith('.js')) {
        const text = fs.readFileSync(p, 'utf8');
        const deps = [...text.matchAll(/^\s*(?:import|export)\s[^'"]*?from\s+['"](\.[^'"]+)['"]/gm)].map((m) => path.resolve(dir, m[1]));
        out.push({ file: path.relative(ROOT, p), deps: deps.map((d) => path.relative(ROOT, d)) });
      }
    }
  };
  walk(ROOT);
  return out;
}

// The folder a module belongs to: frame, a feature folder, or main.
const folderOf = (rel) => (rel.includes(path.sep) ? rel.split(path.sep)[0] : 'main');

// Edges allowed for now, each with its reason.
const KNOWN = new Map([]);
const CHARTS = 'charts' + path.sep;
// The statistics (regression, Student's t) serve the fish fits as well.
const STATS = path.join('stats', 'stats.js');

test('the frame imports only the frame; a feature imports itself and the frame', () => {
  const g = graph();
  assert.ok(g.length > 20, 'the modules are found');
  const bad = [];
  for (const { file, deps } of g) {
    const from = folderOf(file);
    for (const d of deps) {
      const to = folderOf(d);
      // Shared layers below the features: the frame, the taxon names and
      // family list (taxa/), and the chart toolkit (analyses/charts/) with
      // the statistics (analyses/stats.js), which import only the frame.
      const toolkit = (d.startsWith(CHARTS) || d === STATS) && !(file.startsWith(CHARTS) || file === STATS);
      // The workbook writer and the sheets' shared parts (export/), so that
      // each feature builds the sheets of what it owns.
      const shared = to === 'frame' || to === 'taxa' || to === 'workbook' || toolkit;
      const ok = from === 'main' || to === from || (from === 'charts' && to === 'stats') || (from !== 'frame' && shared);
      const inToolkit = (f) => f.startsWith(CHARTS) || f === STATS;
      if (inToolkit(file) && !(inToolkit(d) || to === 'frame')) bad.push(`${file} -> ${d}`);
      // The writer stays below the features: it imports only itself and the frame.
      if (from === 'workbook' && !(to === 'workbook' || to === 'frame')) bad.push(`${file} -> ${d}`);
      if (!ok && !KNOWN.has(`${file} -> ${d}`)) bad.push(`${file} -> ${d}`);
    }
  }
  assert.deepEqual(bad, []);
  // The analyses' tabs do not import one another either.
  const tabs = g.filter((m) => /-tab\.js$/.test(m.file));
  for (const t of tabs) assert.deepEqual(t.deps.filter((d) => /-tab\.js$/.test(d)), [], t.file);
});
