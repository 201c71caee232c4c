// The five workbenches in the browser against the real program: start-up,
// loading, conversions, saving, storage outside the program, tabs.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { Home, Program, newPage, openWorkbench, closeBrowser, waitFor, sleep, WEB, withProgram, VERSION } from './harness.js';

after(closeBrowser);


const sample = () => ({
  formato: 2,
  unit: 'individuos',
  example: false,
  sites: [{ id: 'a', code: 'P1', name: '' }, { id: 'b', code: 'P2', name: 'Puente' }],
  species: [
    { name: 'Baetis sp.', familia: 'Baetidae', counts: { a: 12, b: 3 } },
    { name: 'Chironomidae', counts: { a: 40 } },
  ],
});

// The sheet's rows as shown: each cell's input value or text, the ghost row left out.
const sheetRows = (page) =>
  page.$$eval('#sheet tbody tr:not(.ghost)', (rows) =>
    rows.map((r) => [...r.children].map((c) => { const i = c.querySelector('input'); return i ? i.value : c.textContent; })));

// A change as a feature makes it: edit the state, then touch.
const change = (page, code) =>
  page.evaluate((c) => {
    window.aquor.state.sites.push({ id: 'x' + c, code: c, name: '' });
    window.aquor.touch();
  }, code);

test('each workbench starts with its title, badge and tabs', async () => {
  const want = {
    macro: ['Aquor Macroinvertebrados', 'macroinvertebrados', `MI Usuario v${VERSION} Macroinvertebrados`, 'Índices bióticos'],
    fitoplancton: ['Aquor Fitoplancton', 'fitoplancton', `FP Usuario v${VERSION} Fitoplancton`, 'Cocientes de Nygaard'],
    fitobentos: ['Aquor Fitobentos', 'fitobentos', `FB Usuario v${VERSION} Fitobentos`, 'Índices de diatomeas'],
    zooplancton: ['Aquor Zooplancton', 'zooplancton', `ZP Usuario v${VERSION} Zooplancton`, null],
    peces: ['Aquor Ictiológico', 'ictiológico', 'IC Usuario v0.2 prueba Ictiología', null],
  };
  await withProgram(async (program) => {
    for (const [id, [title, word, badge, fifth]] of Object.entries(want)) {
      const page = await newPage();
      await openWorkbench(page, program.base, id);
      const seen = await page.evaluate(() => ({
        title: document.title,
        word: document.querySelector('.wordmark em').textContent,
        badge: [...document.querySelectorAll('#badge span')].map((s) => s.textContent.trim()).join(' '),
        tabs: [...document.querySelectorAll('#tabs [role=tab]')].map((t) => t.textContent.trim()),
        selected: document.querySelector('#tabs [aria-selected=true]').id,
        meta: document.querySelector('#meta').textContent,
        back: document.querySelector('#back').textContent,
      }));
      assert.equal(seen.title, title, id);
      assert.equal(seen.word, word, id);
      assert.equal(seen.badge, badge, id);
      assert.equal(seen.back, '← Aquor Veroduziri');
      assert.equal(seen.meta, '');
      assert.equal(seen.selected, 'tab-datos', id);
      const base = ['1Tabla de datos', '2Diversidad alfa', '3Diversidad beta', '4Correlación y PCA'];
      const own = id === 'peces' ? ['Tallas y condición', 'IBI'] : fifth ? [fifth] : [];
      // The community analyses that follow every page's own tabs, numbered on.
      const shared = ['Rarefacción', 'Grupos de sitios', 'Ordenación', 'Ordenación restringida'];
      const tabs = [...base, ...[...own, ...shared].map((t, i) => `${5 + i}${t}`)];
      assert.deepEqual(seen.tabs, tabs, id);
      assert.deepEqual(page.errors, [], id);
      await page.context().close();
    }
  });
});

test('a data file on disk is loaded and shown', async () => {
  await withProgram(async (program) => {
    const page = await newPage();
    await openWorkbench(page, program.base, 'macro');
    assert.equal(await page.textContent('#saveStatus'), 'Datos cargados desde el archivo');
    assert.match(await page.textContent('#savePath'), /Aquor guarda cada cambio en .*datos-macroinvertebrados\.json$/);
    // Family, name, the two sites, the ghost column, the row total; the
    // second row's empty family is proposed from its name.
    assert.deepEqual(await sheetRows(page), [['Baetidae', 'Baetis sp.', '12', '3', '', '15'], ['Chironomidae', 'Chironomidae', '40', '', '', '40']]);
    assert.deepEqual(page.errors, []);
  }, (home) => home.writeState('macro', sample()));
});

test('an empty data folder starts empty and says so', async () => {
  await withProgram(async (program) => {
    const page = await newPage();
    await openWorkbench(page, program.base, 'zooplancton');
    assert.equal(await page.textContent('#saveStatus'), 'Todavía no hay datos guardados');
    assert.equal(await page.isHidden('#notice'), true);
    assert.deepEqual(await page.evaluate(() => window.aquor.state), { sites: [], species: [], unit: 'individuos', example: false, formato: 2 });
  });
});

test('an earlier edition’s table is discarded but kept where later runs never overwrite it', async () => {
  const old = JSON.stringify({ unit: 'ind_l', sites: [{ id: 'a', code: 'Z1' }], species: [{ name: 'Daphnia', counts: { a: 7.5 } }], fq: { a: { ph: '7' } } });
  const home = new Home();
  home.writeState('zooplancton', old);
  const kept = path.join(home.groupDir('zooplancton'), 'datos-zooplancton.anterior.json');
  try {
    let program = await Program.start(home);
    const page = await newPage();
    await openWorkbench(page, program.base, 'zooplancton');
    const notice = await page.textContent('#noticeText');
    assert.match(notice, /^La tabla guardada por la versión anterior tenía datos de ejemplo mezclados y se descartó: ahora el programa arranca vacío\. Si la necesitas, quedó copiada en datos-zooplancton\.anterior\.json, en la carpeta de datos\. Carga o pega tu tabla\.$/);
    await waitFor(() => fs.existsSync(home.dataFile('zooplancton')) && home.readState('zooplancton').formato === 2, { what: 'the converted save' });
    assert.deepEqual(home.readState('zooplancton'), { sites: [], species: [], unit: 'ind_l', example: false, formato: 2 });
    // The converted save is reported (the status is read once it settles:
    // two reads in a row could straddle the change from "Guardando…").
    await waitFor(async () => /^Guardado a las /.test(await page.textContent('#saveStatus')), { what: 'the saved status' });
    assert.equal(fs.readFileSync(kept, 'utf8'), old);
    await page.click('#noticeOk');
    assert.equal(await page.isHidden('#notice'), true);
    await page.context().close();
    await program.stop();
    // Two more runs, each with a save: the backup is replaced, the kept copy is not.
    for (const code of ['Z2', 'Z3']) {
      program = await Program.start(home);
      const p = await newPage();
      await openWorkbench(p, program.base, 'zooplancton');
      assert.equal(await p.isHidden('#notice'), true);
      await change(p, code);
      await waitFor(() => home.readState('zooplancton').sites.some((s) => s.code === code), { what: 'save ' + code });
      await p.context().close();
      await program.stop();
    }
    assert.notEqual(fs.readFileSync(path.join(home.groupDir('zooplancton'), 'datos-zooplancton.respaldo.json'), 'utf8'), old);
    assert.equal(fs.readFileSync(kept, 'utf8'), old);
  } finally {
    home.remove();
  }
});

test('files with unexpected shapes start without a page error and lose nothing', async () => {
  const cases = [
    ['not JSON', '{"sites": [', /no tenía una tabla que Aquor pudiera leer/],
    ['a state that is not an object', '[1, 2, 3]', /no tenía una tabla que Aquor pudiera leer/],
    ['members of the wrong kind', JSON.stringify({ formato: 2, sites: [{ id: 'a', code: 5 }, 'x'], species: [{ name: 3, counts: 'muchos' }, null] }), /Parte del archivo de datos no se pudo leer/],
    ['counts by unknown sites and texts where numbers belong', JSON.stringify({ formato: 2, sites: [{ id: 'a', code: 'P1', name: '' }], species: [{ name: 'x', counts: { a: 'siete', zz: 4 } }] }),
      /Se dejó de lado 1 valor de la tabla que no era un número válido \(texto, negativo o demasiado grande\)\. Se dejó de lado 1 valor de un sitio que no existe\./],
    ['counts negative and too large', JSON.stringify({ formato: 2, sites: [{ id: 'a', code: 'P1', name: '' }, { id: 'b', code: 'P2', name: '' }], species: [{ name: 'x', counts: { a: -3, b: 1e308 } }] }),
      /Se dejaron de lado 2 valores de la tabla que no eran números válidos/],
    ['a count in digits', JSON.stringify({ formato: 2, sites: [{ id: 'a', code: 'P1', name: '' }], species: [{ name: 'x', counts: { a: '7' } }] }), null],
  ];
  for (const [what, text, notice] of cases) {
    await withProgram(async (program, home) => {
      const page = await newPage();
      await openWorkbench(page, program.base, 'macro');
      assert.deepEqual(page.errors, [], what);
      if (notice) {
        assert.match(await page.textContent('#noticeText'), notice, what);
        assert.match(await page.textContent('#noticeText'), /datos-macroinvertebrados\.anterior\.json/, what);
        assert.equal(fs.readFileSync(path.join(home.groupDir('macro'), 'datos-macroinvertebrados.anterior.json'), 'utf8'), text, what);
      } else {
        assert.equal(await page.isHidden('#notice'), true, what);
        // A count written in digits is read as that number.
        assert.deepEqual(await sheetRows(page), [['', 'x', '7', '', '7']], what);
      }
      await page.context().close();
    }, (home) => home.writeState('macro', text));
  }
});

test('many quick changes give one save, 400 ms after the last', async () => {
  await withProgram(async (program, home) => {
    const page = await newPage();
    await openWorkbench(page, program.base, 'fitobentos');
    // Times are taken in the page, so that a slow test machine cannot blur them.
    await page.evaluate(() => {
      window.__puts = [];
      const orig = window.fetch;
      window.fetch = (url, init) => {
        if (url === 'api/datos' && init && init.method === 'PUT') window.__puts.push(performance.now());
        return orig(url, init);
      };
    });
    let last = 0;
    for (let i = 0; i < 8; i++) {
      last = await page.evaluate((c) => {
        window.aquor.state.sites.push({ id: 'x' + c, code: c, name: '' });
        window.aquor.touch();
        return performance.now();
      }, 'F' + i);
      await sleep(60);
    }
    await waitFor(() => page.evaluate(() => window.__puts.length > 0), { what: 'the save' });
    await sleep(700);
    const puts = await page.evaluate(() => window.__puts);
    assert.equal(puts.length, 1);
    const delay = puts[0] - last;
    assert.ok(delay >= 399 && delay < 1000, `sent ${delay} ms after the last change`);
    await waitFor(() => { try { return home.readState('fitobentos').sites.length === 8; } catch { return false; } }, { what: 'the saved file' });
    await waitFor(async () => /^Guardado a las \d\d:\d\d/.test(await page.textContent('#saveStatus')), { what: 'the saved status' });
  });
});

test('closing the page right after a change saves it', async () => {
  await withProgram(async (program, home) => {
    const page = await newPage();
    await openWorkbench(page, program.base, 'macro');
    await change(page, 'AL-CIERRE');
    await page.close();
    await waitFor(() => home.readState('macro').sites.some((s) => s.code === 'AL-CIERRE'), { what: 'the page-hide save' });
  }, (home) => home.writeState('macro', sample()));
});

test('a page served without the program keeps its state in browser storage', async () => {
  const html = fs.readFileSync(path.join(WEB, 'g', 'macro.html'), 'utf8');
  const page = await newPage();
  const apiCalls = [];
  await page.route('http://copia.example/**', (route) => {
    const url = route.request().url();
    if (url.endsWith('/g/macro/')) return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html });
    if (url.includes('/api/')) apiCalls.push(url);
    return route.fulfill({ status: 404, body: '' });
  });
  await openWorkbench(page, 'http://copia.example/', 'macro');
  assert.equal(await page.isHidden('#savebar'), true);
  await change(page, 'LOCAL');
  await page.evaluate(() => window.aquor.flushSave());
  await page.reload();
  await page.waitForFunction(() => window.aquor && window.aquor.ready);
  assert.deepEqual(await page.evaluate(() => window.aquor.state.sites.map((s) => s.code)), ['LOCAL']);
  assert.deepEqual(apiCalls, [], 'nothing is sent to a server');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the address opens a tab, the arrows move between tabs, and the tab is remembered', async () => {
  await withProgram(async (program) => {
    const page = await newPage();
    const selected = () => page.$eval('#tabs [aria-selected=true]', (t) => t.id);
    await openWorkbench(page, program.base, 'macro', '#beta');
    assert.equal(await selected(), 'tab-beta');
    assert.equal(await page.isVisible('#p-beta'), true);
    assert.equal(await page.isHidden('#p-datos'), true);
    await page.focus('#tab-beta');
    await page.keyboard.press('ArrowRight');
    assert.equal(await selected(), 'tab-pca');
    await page.keyboard.press('ArrowRight');
    assert.equal(await selected(), 'tab-bio');
    // On through the tabs after it, to the last, then round to the first.
    let last = 'tab-bio';
    for (let k = 0; k < 20; k++) {
      await page.keyboard.press('ArrowRight');
      if ((await selected()) === 'tab-datos') break;
      last = await selected();
    }
    assert.equal(await selected(), 'tab-datos', 'wraps after the last');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await selected(), last);
    assert.equal(await page.evaluate(() => document.activeElement.id), last);
    await page.goto(program.base + 'g/macro/');
    await page.waitForFunction(() => window.aquor && window.aquor.ready);
    assert.equal(await selected(), last, 'remembered for this window');
    await page.goto(program.base + 'g/fitoplancton/#bio');
    await page.waitForFunction(() => window.aquor && window.aquor.ready);
    assert.equal(await selected(), 'tab-datos', 'the phytoplankton workbench has no biotic tab');
    await page.goto(program.base + 'g/peces/#ibi');
    await page.waitForFunction(() => window.aquor && window.aquor.ready);
    assert.equal(await selected(), 'tab-ibi');
  });
});

test('the language buttons store the choice on the server, in the data and in the browser', async () => {
  await withProgram(async (program, home) => {
    const page = await newPage();
    await openWorkbench(page, program.base, 'macro');
    assert.equal(await page.getAttribute('[data-lang=es]', 'aria-pressed'), 'true');
    await Promise.all([page.waitForEvent('load'), page.click('[data-lang=en]')]);
    await page.waitForFunction(() => window.aquor && window.aquor.ready);
    assert.equal(fs.readFileSync(path.join(home.data, 'idioma.txt'), 'utf8'), 'en\n');
    assert.equal(home.readState('macro').lang, 'en');
    assert.equal(await page.evaluate(() => [window.AQUOR_LANG, document.documentElement.lang, localStorage.getItem('aquor-lang')].join()), 'en,en,en');
    assert.equal(await page.getAttribute('[data-lang=en]', 'aria-pressed'), 'true');
    // The fish workbench stores the choice without writing it into its data.
    await page.goto(program.base + 'g/peces/');
    await page.waitForFunction(() => window.aquor && window.aquor.ready);
    await Promise.all([page.waitForEvent('load'), page.click('[data-lang=pt]')]);
    await page.waitForFunction(() => window.aquor && window.aquor.ready);
    assert.equal(fs.readFileSync(path.join(home.data, 'idioma.txt'), 'utf8'), 'pt\n');
    assert.equal(fs.existsSync(home.dataFile('peces')), false);
    assert.deepEqual(page.errors, []);
  }, (home) => home.writeState('macro', sample()));
});

test('the phytoplankton workbench moves an old IBD table out of its data, never over a stored one', async () => {
  const tabla = { rows: [{ codigo: 'ADMI', valor: 1.50 }] };
  const state = { ...sample(), ibd: { tabla, umbral: 5 } };
  await withProgram(async (program, home) => {
    const page = await newPage();
    await openWorkbench(page, program.base, 'fitoplancton');
    const ref = path.join(home.data, 'referencia-ibd.json');
    await waitFor(() => fs.existsSync(ref), { what: 'the reference file' });
    assert.deepEqual(JSON.parse(fs.readFileSync(ref, 'utf8')), tabla);
    await waitFor(() => home.readState('fitoplancton').ibd.tabla === undefined, { what: 'the save without the table' });
    assert.deepEqual(home.readState('fitoplancton').ibd, { umbral: 5 });
    assert.deepEqual(page.errors, []);
  }, (home) => home.writeState('fitoplancton', state));

  const stored = { rows: [{ codigo: 'NAVI' }] };
  await withProgram(async (program, home) => {
    const page = await newPage();
    await openWorkbench(page, program.base, 'fitoplancton');
    await sleep(600);
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(home.data, 'referencia-ibd.json'), 'utf8')), stored);
    assert.deepEqual(home.readState('fitoplancton').ibd, { tabla, umbral: 5 });
  }, (home) => {
    home.writeState('fitoplancton', state);
    home.write('referencia-ibd.json', JSON.stringify(stored));
  });
});
