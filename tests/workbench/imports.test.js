// The import graph between the page's folders. The frame is at the bottom
// and imports only itself. Above it the shared layers (the taxon names, the
// statistics, the chart toolkit, the workbook writer) import themselves, the
// layers listed below them and the frame. Every other folder is a feature:
// it imports itself, the layers and the frame, never another feature (the
// export button included). The entries at the top (main.js, the job
// service's list) put them together.
//
// The modules are read by ESLint's parser, so every form of import is seen:
// import and export ... from, imports for their effect alone and import().
// The last two are refused outright: a page module states what it takes,
// and what a page holds is what main.js registers, not what loading a
// module happens to start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Linter } from 'eslint';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../workbench');

// The shared layers, each with the layers it may use (none may use one above it).
const LAYERS = new Map([
  ['taxa', []],
  ['stats', []],
  ['charts', ['stats']],
  ['workbook', []],
]);
const FRAME = 'frame';

// Every import-like node of one module: { kind, spec, line } with kind
// 'static' (import or export ... from), 'effect' (an import of nothing) or
// 'dynamic' (import(), spec null unless it is a plain string), and the
// string literals of the module (for what the frame names).
function readModule(file, text) {
  const found = { imports: [], strings: [] };
  const at = (node) => node.loc.start.line;
  const collect = {
    meta: { type: 'problem', schema: [] },
    create: () => ({
      ImportDeclaration(node) {
        found.imports.push({ kind: node.specifiers.length ? 'static' : 'effect', spec: node.source.value, line: at(node) });
      },
      'ExportNamedDeclaration, ExportAllDeclaration'(node) {
        if (node.source) found.imports.push({ kind: 'static', spec: node.source.value, line: at(node) });
      },
      ImportExpression(node) {
        const s = node.source;
        const spec = s.type === 'Literal' && typeof s.value === 'string' ? s.value : null;
        found.imports.push({ kind: 'dynamic', spec, line: at(node) });
      },
      Literal(node) {
        if (typeof node.value === 'string') found.strings.push({ text: node.value, line: at(node) });
      },
      TemplateElement(node) {
        found.strings.push({ text: node.value.cooked ?? node.value.raw, line: at(node) });
      },
    }),
  };
  const linter = new Linter();
  const messages = linter.verify(
    text,
    [{ files: ['**/*.js'], languageOptions: { ecmaVersion: 'latest', sourceType: 'module' }, plugins: { graph: { rules: { collect } } }, rules: { 'graph/collect': 'error' } }],
    { filename: file },
  );
  const fatal = messages.filter((m) => m.fatal);
  if (fatal.length) throw new Error(`${file}: ${fatal[0].message}`);
  return found;
}

// Every page module under workbench/ (build.mjs is the build's own script)
// with its imports; a relative import resolved to a path under workbench/.
function graph() {
  const out = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.name.endsWith('.js')) {
        const file = path.relative(ROOT, p).split(path.sep).join('/');
        const { imports, strings } = readModule(file, fs.readFileSync(p, 'utf8'));
        for (const im of imports) {
          if (im.spec !== null && im.spec.startsWith('.')) im.to = path.relative(ROOT, path.resolve(dir, im.spec)).split(path.sep).join('/');
        }
        out.push({ file, imports, strings });
      }
    }
  };
  walk(ROOT);
  return out;
}

// The folder a module belongs to (its first folder), or main for the
// entries at the top of workbench/.
const folderOf = (rel) => (rel.includes('/') ? rel.split('/')[0] : 'main');
const isFeature = (folder) => folder !== FRAME && folder !== 'main' && !LAYERS.has(folder);

// Why the edge from folder `from` to folder `to` is refused, or null.
function refused(from, to) {
  if (from === 'main' || to === from) return null;
  if (to === 'main') return 'imports an entry';
  if (from === FRAME) return isFeature(to) ? 'the frame imports a feature' : 'the frame imports a layer';
  if (LAYERS.has(from)) {
    if (to === FRAME || LAYERS.get(from).includes(to)) return null;
    return isFeature(to) ? 'a layer imports a feature' : 'a layer imports a layer not below it';
  }
  if (to === FRAME || LAYERS.has(to)) return null;
  return to === 'export' ? 'a feature imports the export feature' : 'a feature imports another feature';
}

const G = graph();

test('every form of import is read, and the folders are all found', () => {
  const text = [
    "import { a } from './a.js';",
    'import {',
    '  b,',
    "} from '../fish/b.js';",
    "import * as c from '@scope/c';",
    "export { d } from './d.js';",
    "export * from './e.js';",
    "import './f.js';",
    "const g = () => import('./g.js');",
    'const h = (n) => import(`./${n}.js`);',
    "// import { no } from './comment.js';",
    "const s = 'import { no } from \\'./string.js\\'';",
  ].join('\n');
  assert.deepEqual(
    readModule('x.js', text).imports.map(({ kind, spec, line }) => `${line} ${kind} ${spec}`),
    ['1 static ./a.js', '2 static ../fish/b.js', '5 static @scope/c', '6 static ./d.js', '7 static ./e.js', '8 effect ./f.js', '9 dynamic ./g.js', '10 dynamic null'],
  );

  assert.ok(G.length > 20, 'the modules are found');
  assert.ok(G.flatMap((m) => m.imports).filter((i) => i.to).length > 200, 'their imports are found');
  assert.ok(G.find((m) => m.file === 'features.js').imports.some((i) => i.to === 'export/feature.js'), 'features.js registers the export feature');
  const folders = new Set(G.map((m) => folderOf(m.file)));
  for (const f of [FRAME, ...LAYERS.keys()]) assert.ok(folders.has(f), `the folder ${f} holds modules`);
  for (const f of ['entry', 'analyses', 'indices', 'fish', 'export']) assert.ok(isFeature(f) && folders.has(f), `${f} is a feature folder`);
});

test('the frame imports only the frame, a layer only itself, the layers below it and the frame, a feature never another feature', () => {
  const bad = [];
  for (const { file, imports } of G) {
    for (const im of imports) {
      if (!im.to) continue;
      if (!fs.existsSync(path.join(ROOT, im.to))) {
        bad.push(`${file}:${im.line} -> ${im.to}: no such module`);
        continue;
      }
      const why = refused(folderOf(file), folderOf(im.to));
      if (why) bad.push(`${file}:${im.line} -> ${im.to}: ${why}`);
    }
  }
  assert.deepEqual(bad, []);
});

test('no module is imported for its effect alone, and none through import()', () => {
  const bad = G.flatMap(({ file, imports }) =>
    imports.filter((im) => im.kind !== 'static').map((im) => `${file}:${im.line}: ${im.kind === 'effect' ? `import '${im.spec}' for its effect` : `import(${im.spec === null ? '…' : `'${im.spec}'`})`}`),
  );
  assert.deepEqual(bad, []);
});

test('the frame names no feature folder, not even in a string', () => {
  const features = [...new Set(G.map((m) => folderOf(m.file)).filter(isFeature))];
  const naming = new RegExp(`(^|[^\\w-])(${features.join('|')})/`);
  const bad = G.filter((m) => folderOf(m.file) === FRAME).flatMap(({ file, strings }) =>
    strings.filter((s) => naming.test(s.text)).map((s) => `${file}:${s.line}: ${JSON.stringify(s.text)}`),
  );
  assert.deepEqual(bad, []);
});

test("one feature's tabs do not import one another", () => {
  const tabs = G.filter((m) => /-tab\.js$/.test(m.file));
  assert.ok(tabs.length >= 5, 'the tabs are found');
  for (const t of tabs) assert.deepEqual(t.imports.filter((im) => im.to && /-tab\.js$/.test(im.to)).map((im) => im.to), [], t.file);
});
