// A feature is a folder and one registration: the five pages built from
// their real features give the tabs and carried members they always had,
// and a throw-away feature registered beside them, with no change to the
// frame, gets its tab drawn, its member carried and its sheet written.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { CONFIGS } from '../../workbench/frame/config.js';
import { createApp, startTab, tabsHtml, pageTabs } from '../../workbench/frame/page.js';
import { JOBS } from '../../workbench/jobs-list.js';
import { pageFeatures } from '../../workbench/features.js';
import { makeIdGen } from '../../workbench/frame/state.js';
import { parseSimple, applySimple, transposeTable, clearTable, attrsOf } from '../../workbench/entry/table.js';
import { exportOf } from './book-helpers.js';
import { readZip, text } from './xlsx-helpers.js';

const pageOf = (id, more = []) => createApp(CONFIGS[id], [...pageFeatures(CONFIGS[id]), ...more], { lang: 'es', jobs: { modules: JOBS } });

test('each page has the tabs it always had, from its features', () => {
  const common = [
    ['tab-datos', 'datos', 1, 'Tabla de datos'],
    ['tab-alfa', 'alfa', 2, 'Diversidad alfa'],
    ['tab-beta', 'beta', 3, 'Diversidad beta'],
    ['tab-pca', 'pca', 4, 'Correlación y PCA'],
  ];
  // The ordination follows each page's own tabs, numbered after them.
  const own = {
    macro: [['tab-bio', 'bio', 5, 'Índices bióticos']],
    fitoplancton: [['tab-fito', 'fito', 5, 'Cocientes de Nygaard']],
    fitobentos: [['tab-diat', 'diatomeas', 5, 'Índices de diatomeas']],
    zooplancton: [],
    peces: [['tab-ind', 'ind', 5, 'Tallas y condición'], ['tab-ibi', 'ibi', 6, 'IBI']],
  };
  // The community analyses every page has after its own.
  const after = [['tab-rare', 'rarefaccion', 7, 'Rarefacción'], ['tab-grupos', 'grupos', 8, 'Grupos de sitios'], ['tab-ord', 'ord', 9, 'Ordenación'], ['tab-restr', 'restringida', 10, 'Ordenación restringida']];
  for (const [id, extra] of Object.entries(own)) {
    const app = pageOf(id);
    assert.deepEqual(app.tabs.map((t) => [t.id, t.frag, t.n, t.title]), [...common, ...extra, ...after], id);
    assert.ok(app.tabs.every((t) => typeof t.render === 'function'), `${id}: every tab draws`);
    assert.equal(app.tabs.filter((t) => t.home).map((t) => t.id).join(), 'tab-datos', id);
  }
});

test('each page carries through a new table the members earlier editions carried', () => {
  // Every workbench kept these beside the table, whichever features it had
  // (and now the ordination's and the rarefaction's settings); the fish page keeps its own record
  // too, the phytobenthos page its diatom tables.
  const all = ['fq', 'bio', 'ibd', 'fito', 'tax', 'taxref', 'ref', 'omniFijo', 'ambi', 'ord', 'rare'];
  for (const id of Object.keys(CONFIGS)) {
    const got = pageOf(id).extraKeys();
    assert.deepEqual([...got].sort(), [...all, ...(id === 'peces' ? ['ictio'] : []), ...(id === 'fitobentos' ? ['diat'] : [])].sort(), id);
    assert.equal(new Set(got).size, got.length, `${id}: each member once`);
  }
});

test('a tab needs its id, fragment, number and title, each its own; `when` leaves one out', () => {
  const ok = { id: 'tab-a', frag: 'a', n: 1, title: 'A' };
  assert.deepEqual(pageTabs([ok, { ...ok, id: 'tab-b', frag: 'b', when: () => false }], {}).map((t) => t.id), ['tab-a']);
  const cases = [
    [[{ ...ok, title: '' }], /needs its title/],
    [[{ ...ok, frag: undefined }], /needs its frag/],
    [[{ ...ok, n: '1' }], /needs its number/],
    [[ok, { ...ok, frag: 'b' }], /two tabs share tab-a/],
    [[ok, { ...ok, id: 'tab-b' }], /two tabs share #a/],
  ];
  for (const [tabs, err] of cases) assert.throws(() => pageTabs(tabs, {}), err);
});

// The throw-away feature: a tab, a member kept beside the table, a sheet.
function probeFeature(ctx) {
  const drawn = [];
  return {
    name: 'probe',
    api: { drawn },
    tabs: [{
      id: 'tab-sonda', frag: 'sonda', n: 70, title: 'Sonda <de prueba>',
      render: (panel) => drawn.push([panel.id, ctx.state.sonda]),
    }],
    extraKeys: ['sonda'],
    sheets: [{
      n: 80,
      build: (book) => {
        const sh = book.sheet('Sonda', 'Hoja de la sonda');
        sh.set(5, 0, 'Sitios');
        sh.set(5, 1, ctx.state.sites.length);
        return sh;
      },
    }],
  };
}

test('a throw-away feature: its tab drawn, its member carried, its sheet written', async (t) => {
  const app = pageOf('zooplancton', [probeFeature]);

  // The tab, after the page's own, numbered by its place, its title escaped.
  assert.deepEqual(app.tabs.map((x) => x.id), ['tab-datos', 'tab-alfa', 'tab-beta', 'tab-pca', 'tab-rare', 'tab-grupos', 'tab-ord', 'tab-restr', 'tab-sonda']);
  const html = tabsHtml(app.tabs);
  assert.match(html.buttons, /<button [^>]*id="tab-sonda" aria-controls="p-sonda"[^>]*><span class="n">9<\/span><span class="t">Sonda &lt;de prueba&gt;<\/span><\/button>$/);
  assert.match(html.panels, /<section class="panel" id="p-sonda" role="tabpanel" aria-labelledby="tab-sonda" hidden><\/section>$/);
  assert.equal(startTab('#sonda', null, app.tabs), 'tab-sonda', 'its fragment opens it');

  // Drawn into its own panel when the frame draws it.
  const panels = new Map([['p-sonda', { id: 'p-sonda' }]]);
  globalThis.document = { getElementById: (id) => panels.get(id) ?? null };
  t.after(() => { delete globalThis.document; });
  app.state = { ...app.state, sonda: { v: 1 } };
  app.drawTab('tab-sonda');
  assert.deepEqual(app.probe.drawn, [['p-sonda', { v: 1 }]]);

  // The member survives a new table, a transposition and a clearing, as
  // the sheet hands the page's list to them.
  const { G, D } = app;
  const view = D.initialView;
  const rec = parseSimple('Taxón\tP1\tP2\nDaphnia\t3\t1\n', { G, D, attrs: attrsOf(G, D, view) });
  const pasted = applySimple(rec, app.state, { G, D, view, newId: makeIdGen(), extraKeys: app.extraKeys() });
  assert.deepEqual(pasted.sonda, { v: 1 });
  assert.deepEqual(pasted.species.map((sp) => sp.name), ['Daphnia']);
  app.state = pasted;
  assert.deepEqual(transposeTable(app.state, { G, D, view, newId: makeIdGen(), extraKeys: app.extraKeys() }).state.sonda, { v: 1 });
  assert.deepEqual(clearTable(app.state, { G, D, view, extraKeys: app.extraKeys() }).state.sonda, { v: 1 });
  // A page without the feature drops it.
  const plain = pageOf('zooplancton');
  assert.equal(applySimple(rec, { ...plain.state, sonda: { v: 1 } }, { G, D, view, newId: makeIdGen(), extraKeys: plain.extraKeys() }).sonda, undefined);

  // The workbook holds its sheet, after the data's and the analyses', with
  // what it wrote.
  const { bytes } = await exportOf(app);
  const zip = readZip(bytes);
  const part = (name) => text(zip.entries.find((e) => e.name === name));
  const names = [...part('xl/workbook.xml').matchAll(/<sheet name="([^"]+)"/g)].map((m) => m[1]);
  // (the reproducibility sheet stays the last one of every workbook)
  assert.deepEqual(names.slice(-2), ['Sonda', 'Parámetros y versión'], names.join(', '));
  assert.ok(names.length > 2);
  const xml = part(`xl/worksheets/sheet${names.length - 1}.xml`);
  assert.match(xml, /Hoja de la sonda/);
  assert.match(xml, /<c r="A6"[^>]*><is><t[^>]*>Sitios<\/t><\/is><\/c><c r="B6"[^>]*><v>2<\/v><\/c>/);
});
