// The five workbenches in English and Portuguese against the real program:
// every text the pages show is in the dictionaries, the page never shows
// Spanish before it is translated, typed data stay as typed, and the
// document keeps being translated after it changes.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { Home, Program, newPage, openWorkbench, closeBrowser, sleep, waitFor, WEB } from './harness.js';

after(closeBrowser);

const GROUP_IDS = ['macro', 'fitoplancton', 'fitobentos', 'zooplancton', 'peces'];

// Runs `body` with a fresh home folder and program, cleaning up after it.
async function withProgram(body, prepare = () => {}) {
  const home = new Home();
  await prepare(home);
  const program = await Program.start(home);
  try {
    await body(program, home);
  } finally {
    await program.stop();
    home.remove();
  }
}

// The language the program hands to its pages; null removes the choice.
function setLanguage(home, lang) {
  const file = path.join(home.data, 'idioma.txt');
  if (lang === null) fs.rmSync(file, { force: true });
  else home.write('idioma.txt', lang + '\n');
}

// A page with a clean start: its own context, closed after `body`. Pending
// saves are sent first, so that a later case's data file is never overwritten.
async function withPage(body, options) {
  const page = await newPage(options);
  try {
    await body(page);
  } finally {
    await page.evaluate(() => window.aquor && window.aquor.flushSave && window.aquor.flushSave()).catch(() => {});
    await page.context().close();
  }
}

// ---- sample data: what the user typed is never in the dictionaries

const site = (id, code, name) => ({ id, code, name });
const SAMPLES = {
  macro: {
    state: {
      formato: 2, unit: 'individuos', example: false,
      sites: [site('a', 'P1', 'Arroyo Negro'), site('b', 'P2', 'Río Luján'), site('c', 'AN-3', 'Arroyo Las Piedras')],
      species: [
        { name: 'Baetis sp.', familia: 'Baetidae', counts: { a: 12, b: 3 } },
        { name: 'Hyalella curvispina', familia: 'Hyalellidae', counts: { a: 5, c: 1 } },
        { name: 'Chironomidae', familia: 'Chironomidae', counts: { a: 40, b: 22, c: 7 } },
        { name: 'Smicridea', familia: '', counts: { b: 2 } },
      ],
    },
    taxa: ['Baetis sp.', 'Hyalella curvispina', 'Chironomidae', 'Smicridea'],
    attrs: ['Baetidae', 'Hyalellidae', 'Chironomidae'],
  },
  fitoplancton: {
    state: {
      formato: 2, unit: 'cel_ml', example: false,
      sites: [site('a', 'FI-1', 'Laguna Chascomús'), site('b', 'FI-2', 'Arroyo Negro')],
      species: [
        { name: 'Aulacoseira granulata', grupo: 'Diatomeas centrales', counts: { a: 1200, b: 340 } },
        { name: 'Microcystis aeruginosa', grupo: 'Cianobacterias', counts: { a: 5400 } },
        { name: 'Nitzschia palea', grupo: 'Diatomeas pennadas', counts: { b: 80.5 } },
        { name: 'Euglena sp.', grupo: '', counts: { b: 12 } },
      ],
    },
    taxa: ['Aulacoseira granulata', 'Microcystis aeruginosa', 'Nitzschia palea', 'Euglena sp.'],
    attrs: [],
  },
  fitobentos: {
    state: {
      formato: 2, unit: 'conteo', example: false,
      sites: [site('a', 'FI-1', 'Arroyo Negro'), site('b', 'FI-2', '')],
      species: [
        { name: 'Navicula sp.', counts: { a: 30, b: 12 } },
        { name: 'Gomphonema parvulum', counts: { a: 8 } },
      ],
    },
    taxa: ['Navicula sp.', 'Gomphonema parvulum'],
    attrs: [],
  },
  zooplancton: {
    state: {
      formato: 2, unit: 'ind_l', example: false,
      sites: [site('a', 'ZP-1', 'Arroyo Negro'), site('b', 'ZP-2', 'Laguna de Lobos')],
      species: [
        { name: 'Daphnia sp.', counts: { a: 4.5, b: 1 } },
        { name: 'Notodiaptomus incompositus', counts: { a: 2 } },
        { name: 'Brachionus calyciflorus', counts: { b: 11 } },
      ],
    },
    taxa: ['Daphnia sp.', 'Notodiaptomus incompositus', 'Brachionus calyciflorus'],
    attrs: [],
  },
  peces: {
    state: {
      formato: 2, unit: 'individuos', unidad: 'Red de espera', example: false,
      sites: [site('a', 'IC-1', 'Arroyo Negro'), site('b', 'IC-2', 'Arroyo Las Flores')],
      species: [
        { name: 'Astyanax fasciatus', counts: { a: 14, b: 6 } },
        { name: 'Hoplias malabaricus', counts: { a: 1 } },
      ],
    },
    taxa: ['Astyanax fasciatus', 'Hoplias malabaricus'],
    attrs: [],
  },
};

// What the data tab must read, per workbench and language.
const HEADINGS = {
  macro: {
    es: ['Tabla de macroinvertebrados por sitio', '4 taxones · 3 sitios'],
    en: ['Table of macroinvertebrates by site', '4 taxa · 3 sites'],
    pt: ['Tabela de macroinvertebrados por ponto', '4 táxons · 3 pontos'],
  },
  fitoplancton: {
    es: ['Tabla de fitoplancton por sitio', '4 taxones · 2 sitios'],
    en: ['Table of phytoplankton by site', '4 taxa · 2 sites'],
    pt: ['Tabela de fitoplâncton por ponto', '4 táxons · 2 pontos'],
  },
  fitobentos: {
    es: ['Tabla de fitobentos por sitio', '2 taxones · 2 sitios'],
    en: ['Table of phytobenthos by site', '2 taxa · 2 sites'],
    pt: ['Tabela de fitobentos por ponto', '2 táxons · 2 pontos'],
  },
  zooplancton: {
    es: ['Tabla de zooplancton por sitio', '3 taxones · 2 sitios'],
    en: ['Table of zooplankton by site', '3 taxa · 2 sites'],
    pt: ['Tabela de zooplâncton por ponto', '3 táxons · 2 pontos'],
  },
  peces: {
    es: ['Tabla de peces por sitio', '2 especies · 2 sitios'],
    en: ['Table of fish by site', '2 species · 2 sites'],
    pt: ['Tabela de peixes por ponto', '2 espécies · 2 pontos'],
  },
};

// The names a sample brings: taxa, site codes and names, attribute values.
const ownNames = (id) => {
  const s = SAMPLES[id];
  return new Set([...s.taxa, ...s.attrs, ...s.state.sites.flatMap((x) => [x.code, x.name]).filter(Boolean)]);
};

// Drives a workbench through everything it shows today: every tab, a save,
// a copied table (its cells go through the dictionary too), a toast with its
// undo button.
async function visitEverything(page, id) {
  const sample = SAMPLES[id].state;
  const copied = `${sample.sites[0].code}\t3\n${sample.species[0].name}\t1`;
  const tabs = await page.$$eval('#tabs [role=tab]', (list) => list.map((t) => t.id));
  assert.ok(tabs.length >= 4, 'the tabs are there');
  for (const id of tabs) {
    await page.click('#' + id);
    await sleep(80);
  }
  await page.click('#tab-datos');
  await page.evaluate(async (text) => {
    window.aquor.touch();
    await window.aquor.flushSave();
    await window.aquor.copyTable(text);
    window.aquor.toast('Tabla copiada: pégala en Excel', () => {});
  }, copied);
  await sleep(150);
}

// The translated page titles and the link back home.
const TITLES = {
  en: {
    tab: 'Data table',
    macro: 'Aquor Macroinvertebrates', fitoplancton: 'Aquor Phytoplankton', fitobentos: 'Aquor Phytobenthos',
    zooplancton: 'Aquor Zooplankton', peces: 'Aquor Ichthyology', back: '← Aquor Rivurivud',
  },
  pt: {
    tab: 'Tabela de dados',
    macro: 'Aquor Macroinvertebrados', fitoplancton: 'Aquor Fitoplâncton', fitobentos: 'Aquor Fitobentos',
    zooplancton: 'Aquor Zooplâncton', peces: 'Aquor Ictiológico', back: '← Aquor Vizizozori',
  },
};

const readMiss = (page) => page.evaluate(() => Array.from(window.AQUOR_MISS));

// The texts the page looked up and did not find, less the names in `own`
// and the page's translated title `title` (whether the page looks its own
// translated title up again is the business of a test of its own below).
async function unknownTexts(page, own, title) {
  const miss = await readMiss(page);
  return miss.filter((t) => !own.has(t) && t !== title);
}

test('every text of the five workbenches is in both dictionaries', async () => {
  await withProgram(async (program, home) => {
    for (const lang of ['en', 'pt']) {
      setLanguage(home, lang);
      for (const id of GROUP_IDS) {
        const what = `${id} in ${lang}`;
        await withPage(async (page) => {
          await openWorkbench(page, program.base, id);
          assert.equal(await page.evaluate(() => window.AQUOR_LANG), lang, what);
          await visitEverything(page, id);
          const allowed = ownNames(id);
          const miss = await readMiss(page);
          assert.deepEqual(await unknownTexts(page, allowed, TITLES[lang][id]), [], `${what}: texts without a translation`);
          // The miss set is live: the sample's own names were looked up and not found.
          for (const name of [...SAMPLES[id].taxa, ...SAMPLES[id].state.sites.map((s) => s.code)])
            assert.ok(miss.includes(name), `${what}: ${name} was drawn and left as typed`);
          const [heading, summary] = HEADINGS[id][lang];
          assert.equal(await page.textContent('#p-datos h2'), heading, what);
          assert.equal(await page.textContent('#p-datos .summary'), summary, what);
          assert.deepEqual(page.errors, [], what);
        });
      }
    }
  }, (home) => {
    for (const id of GROUP_IDS) home.writeState(id, SAMPLES[id].state);
  });
});

test('the Spanish pages are left as written and look nothing up', async () => {
  await withProgram(async (program, home) => {
    setLanguage(home, 'es');
    for (const id of GROUP_IDS) {
      await withPage(async (page) => {
        await openWorkbench(page, program.base, id);
        await visitEverything(page, id);
        assert.deepEqual(await readMiss(page), [], id);
        const [heading, summary] = HEADINGS[id].es;
        assert.equal(await page.textContent('#p-datos h2'), heading, id);
        assert.equal(await page.textContent('#p-datos .summary'), summary, id);
        assert.equal(await page.textContent('#tab-datos .t'), 'Tabla de datos', id);
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'es', id);
      });
    }
  }, (home) => {
    for (const id of GROUP_IDS) home.writeState(id, SAMPLES[id].state);
  });
});

test('the values of the attribute lists are shown translated, the rest of the row as typed', async () => {
  const want = {
    en: [['Aulacoseira granulata', 'Centric diatoms'], ['Microcystis aeruginosa', 'Cyanobacteria'], ['Nitzschia palea', 'Pennate diatoms'], ['Euglena sp.', '']],
    pt: [['Aulacoseira granulata', 'Diatomáceas cêntricas'], ['Microcystis aeruginosa', 'Cianobactérias'], ['Nitzschia palea', 'Diatomáceas penadas'], ['Euglena sp.', '']],
  };
  const heads = { en: ['Taxon', 'Group', 'FI-1', 'FI-2'], pt: ['Táxon', 'Grupo', 'FI-1', 'FI-2'] };
  await withProgram(async (program, home) => {
    for (const lang of ['en', 'pt']) {
      setLanguage(home, lang);
      await withPage(async (page) => {
        await openWorkbench(page, program.base, 'fitoplancton');
        const rows = await page.$$eval('#p-datos tbody tr', (r) => r.map((x) => [...x.children].slice(0, 2).map((c) => c.textContent)));
        assert.deepEqual(rows, want[lang], lang);
        assert.deepEqual(await page.$$eval('#p-datos thead th', (t) => t.map((x) => x.textContent)), heads[lang], lang);
        assert.match(await page.getAttribute('#p-datos th.attr', 'title'), lang === 'en' ? /^Nygaard group: Cyanobacteria,/ : /^Grupo de Nygaard: Cianobactérias,/);
      });
    }
  }, (home) => home.writeState('fitoplancton', SAMPLES.fitoplancton.state));
});

// ---- opening in the chosen language

// Watches every animation frame from the first: was the body ever visible
// while the Spanish tab title was in the document?
const FLASH_PROBE = () => {
  window.__flash = { frames: 0, spanishShown: false };
  const tick = () => {
    const root = document.documentElement;
    const visible = !!(root && document.body && !root.classList.contains('i18n-wait'));
    let spanish = false;
    if (document.body) {
      // Text on the page, not the scripts that carry the dictionaries.
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
        acceptNode: (n) => (['SCRIPT', 'STYLE'].includes(n.parentNode.nodeName) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
      });
      for (let n = walker.nextNode(); n && !spanish; n = walker.nextNode()) spanish = n.data.includes('Tabla de datos');
    }
    window.__flash.frames++;
    if (visible && spanish) window.__flash.spanishShown = true;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};


test('every page opens in the language of the data folder without showing Spanish first', async () => {
  await withProgram(async (program, home) => {
    for (const lang of ['en', 'pt']) {
      setLanguage(home, lang);
      for (const id of GROUP_IDS) {
        const what = `${id} in ${lang}`;
        await withPage(async (page) => {
          await page.addInitScript(FLASH_PROBE);
          await openWorkbench(page, program.base, id);
          await sleep(100);
          const seen = await page.evaluate(() => ({
            flash: window.__flash,
            lang: document.documentElement.lang,
            waiting: document.documentElement.classList.contains('i18n-wait'),
            tab: document.querySelector('#tab-datos .t').textContent,
            title: document.title,
            back: document.querySelector('#back').textContent,
          }));
          assert.ok(seen.flash.frames > 0, `${what}: frames were watched`);
          assert.equal(seen.flash.spanishShown, false, `${what}: Spanish was on screen`);
          assert.equal(seen.lang, lang, what);
          assert.equal(seen.waiting, false, what);
          assert.equal(seen.tab, TITLES[lang].tab, what);
          assert.equal(seen.title, TITLES[lang][id], what);
          assert.equal(seen.back, TITLES[lang].back, what);
        });
      }
    }
    // The probe itself sees Spanish when it is on screen.
    setLanguage(home, 'es');
    await withPage(async (page) => {
      await page.addInitScript(FLASH_PROBE);
      await openWorkbench(page, program.base, 'macro');
      await sleep(100);
      assert.equal(await page.evaluate(() => window.__flash.spanishShown), true);
    });
  });
});

test('the page title is translated once and not looked up again in its translation', async () => {
  await withProgram(async (program, home) => {
    for (const lang of ['en', 'pt']) {
      setLanguage(home, lang);
      for (const id of GROUP_IDS) {
        await withPage(async (page) => {
          await openWorkbench(page, program.base, id);
          const [title, miss] = await page.evaluate(() => [document.title, Array.from(window.AQUOR_MISS)]);
          assert.equal(title, TITLES[lang][id], `${id} in ${lang}`);
          assert.deepEqual(miss.filter((t) => t === title), [], `${id} in ${lang}: the translated title was looked up`);
        });
      }
    }
  });
});

test('the language of the data folder wins over the one the browser remembers', async () => {
  const cases = [
    // [idioma.txt, remembered by the browser, browser locale, page language, data tab title]
    ['pt', 'en', 'es-AR', 'pt', 'Tabela de dados'],
    ['en', 'pt', 'es-AR', 'en', 'Data table'],
    ['es', 'en', 'en-US', 'es', 'Tabla de datos'],
    [null, 'pt', 'es-AR', 'pt', 'Tabela de dados'],
    [null, null, 'en-GB', 'en', 'Data table'],
    [null, null, 'es-AR', 'es', 'Tabla de datos'],
  ];
  await withProgram(async (program, home) => {
    for (const [file, stored, locale, want, tab] of cases) {
      const what = `idioma.txt ${file}, browser ${stored}, locale ${locale}`;
      setLanguage(home, file);
      await withPage(async (page) => {
        if (stored)
          await page.context().addInitScript((l) => {
            try { window.localStorage.setItem('aquor-lang', l); } catch { /* no storage on this page */ }
          }, stored);
        await openWorkbench(page, program.base, 'zooplancton');
        const seen = await page.evaluate(() => [window.AQUOR_LANG, document.documentElement.lang, document.querySelector('#tab-datos .t').textContent]);
        assert.deepEqual(seen, [want, want, tab], what);
      }, { locale });
    }
  });
});

// ---- typed data and the language control stay as they are

test('typed values and the language control are never translated', async () => {
  await withProgram(async (program) => {
    await withPage(async (page) => {
      await openWorkbench(page, program.base, 'macro');
      const seen = await page.evaluate(async () => {
        const panel = document.querySelector('#p-datos');
        const keep = document.createElement('div');
        keep.setAttribute('data-notr', '');
        const input = document.createElement('input');
        keep.append(input);
        panel.append(keep);
        const free = document.createElement('p');
        panel.append(free);
        const area = document.createElement('textarea');
        panel.append(area);
        // Changes after the first pass: the observer sees them.
        await new Promise((r) => setTimeout(r, 30));
        input.value = 'Tabla de datos';
        input.setAttribute('value', 'Diversidad alfa');
        input.setAttribute('placeholder', 'Diversidad beta');
        keep.append(document.createTextNode('Tabla de datos'));
        area.value = 'Índices bióticos';
        area.append(document.createTextNode('Diversidad alfa'));
        free.append(document.createTextNode('Tabla de datos'));
        const langs = document.querySelector('#langs');
        langs.append(document.createTextNode('Diversidad alfa'));
        await new Promise((r) => setTimeout(r, 60));
        return {
          input: [input.value, input.getAttribute('value'), input.getAttribute('placeholder')],
          kept: keep.lastChild.data,
          area: [area.value, area.textContent],
          free: free.textContent,
          langsText: langs.lastChild.data,
          buttons: [...langs.querySelectorAll('button')].map((b) => [b.textContent, b.title]),
          langsLabel: langs.getAttribute('aria-label'),
        };
      });
      assert.deepEqual(seen.input, ['Tabla de datos', 'Diversidad alfa', 'Diversidad beta']);
      assert.equal(seen.kept, 'Tabla de datos');
      assert.deepEqual(seen.area, ['Índices bióticos', 'Diversidad alfa']);
      assert.equal(seen.langsText, 'Diversidad alfa');
      assert.deepEqual(seen.buttons, [['ES', 'Español'], ['EN', 'English'], ['PT', 'Português']]);
      assert.equal(seen.langsLabel, 'Idioma · Language');
      // The same text outside data-notr is translated: the observer was running.
      assert.equal(seen.free, 'Data table');
      // The sample's own names are drawn as typed.
      const cells = await page.$$eval('#p-datos tbody tr', (rows) => rows.map((r) => [...r.children].slice(0, 2).map((c) => c.textContent)));
      assert.deepEqual(cells.slice(0, 2), [['Baetidae', 'Baetis sp.'], ['Hyalellidae', 'Hyalella curvispina']]);
    });
  }, (home) => {
    home.write('idioma.txt', 'en\n');
    home.writeState('macro', SAMPLES.macro.state);
  });
});

// ---- the document keeps being translated

test('toasts, notices and save statuses written after start-up are translated', async () => {
  const cases = {
    en: {
      toast: 'Table copied: paste it into Excel',
      undo: ['Could not copy from the browser', 'Undo'],
      notice: 'Part of the data file could not be read and was set aside.',
      saved: /^Saved at \d{1,2}:\d{2}/,
      reference: 'Could not save the reference: invalid reference',
    },
    pt: {
      toast: 'Tabela copiada: cole-a no Excel',
      undo: ['Não foi possível copiar pelo navegador', 'Desfazer'],
      notice: 'Parte do arquivo de dados não pôde ser lida e foi deixada de lado.',
      saved: /^Salvo às \d{1,2}:\d{2}$/,
      reference: 'Não foi possível salvar a referência: referência inválida',
    },
  };
  await withProgram(async (program, home) => {
    for (const [lang, want] of Object.entries(cases)) {
      setLanguage(home, lang);
      await withPage(async (page) => {
        await openWorkbench(page, program.base, 'macro');
        const toastText = () => page.textContent('#toastMsg');
        await page.evaluate(() => window.aquor.toast('Tabla copiada: pégala en Excel'));
        await waitFor(async () => (await toastText()) === want.toast, { what: `${lang} toast`, timeout: 2000 });
        // A second message into the same place, then the first again.
        await page.evaluate(() => window.aquor.toast('No se pudo copiar desde el navegador', () => {}));
        await waitFor(async () => (await toastText()) === want.undo[0], { what: `${lang} second toast`, timeout: 2000 });
        assert.equal(await page.textContent('#toastActions button'), want.undo[1], lang);
        await page.evaluate(() => window.aquor.toast('Tabla copiada: pégala en Excel'));
        await waitFor(async () => (await toastText()) === want.toast, { what: `${lang} toast again`, timeout: 2000 });
        await page.evaluate(() => window.aquor.showNotice('Parte del archivo de datos no se pudo leer y se dejó de lado.'));
        await waitFor(async () => (await page.textContent('#noticeText')) === want.notice, { what: `${lang} notice`, timeout: 2000 });
        await page.evaluate(() => { window.aquor.state.sites.push({ id: 'z', code: 'P9', name: '' }); window.aquor.touch(); });
        await waitFor(async () => want.saved.test(await page.textContent('#saveStatus')), { what: `${lang} saved status` });
        assert.deepEqual(await unknownTexts(page, new Set([...ownNames('macro'), 'P9']), TITLES[lang].macro), [], lang);
      });
      // A reference the program refuses: the refusal comes back as a toast.
      await withPage(async (page) => {
        await page.route((url) => url.pathname.endsWith('/api/referencia') && url.searchParams.has('tipo'), (route) =>
          route.fulfill({ status: 400, contentType: 'text/plain; charset=utf-8', body: 'referencia inválida\n' }));
        await openWorkbench(page, program.base, 'fitoplancton');
        await waitFor(async () => (await page.textContent('#toastMsg')) === want.reference, { what: `${lang} reference toast`, timeout: 3000 });
        assert.deepEqual(await unknownTexts(page, new Set(['FI-1', 'Baetis sp.']), TITLES[lang].fitoplancton), [], lang);
      });
    }
  }, (home) => {
    home.writeState('macro', SAMPLES.macro.state);
    home.writeState('fitoplancton', {
      formato: 2, unit: 'conteo', example: false, sites: [site('a', 'FI-1', '')],
      species: [{ name: 'Baetis sp.', counts: { a: 1 } }], ibd: { tabla: { rows: [{ codigo: 'ADMI' }] } },
    });
  });
});

// The notices of the start-up, each with the place that keeps the old content.
const KEPT = '(datos-macroinvertebrados\\.anterior(?: \\(\\d+\\))?\\.json)';
const NOTICE_CASES = [
  {
    what: 'a file with unreadable members',
    file: JSON.stringify({ formato: 2, sites: [{ id: 'a', code: 'P1', name: '' }, 7], species: [{ name: 'Baetis sp.', counts: {} }] }),
    en: new RegExp(`^Part of the data file could not be read and was set aside\\. The complete file was copied to ${KEPT}, in the data folder\\.$`),
    pt: new RegExp(`^Parte do arquivo de dados não pôde ser lida e foi deixada de lado\\. O arquivo completo foi copiado para ${KEPT}, na pasta de dados\\.$`),
  },
  {
    what: 'a file without a table',
    file: '{"sites": [',
    en: new RegExp(`^The data file held no table Aquor could read: the program starts empty\\. Its content was copied to ${KEPT}, in the data folder\\.$`),
    pt: new RegExp(`^O arquivo de dados não tinha uma tabela que o Aquor pudesse ler: o programa começa vazio\\. Seu conteúdo foi copiado para ${KEPT}, na pasta de dados\\.$`),
  },
  {
    what: 'a table of an earlier edition',
    file: JSON.stringify({ unit: 'individuos', sites: [{ id: 'a', code: 'P1' }], species: [{ name: 'Baetis sp.', counts: { a: 2 } }] }),
    en: new RegExp(`^The table saved by the previous version had example data mixed in and was discarded: the program now starts empty\\. If you need it, it was copied to ${KEPT}, in the data folder\\. Load or paste your table\\.$`),
    pt: new RegExp(`^A tabela salva pela versão anterior tinha dados de exemplo misturados e foi descartada: agora o programa começa vazio\\. Se precisar dela, foi copiada para ${KEPT}, na pasta de dados\\. Carregue ou cole sua tabela\\.$`),
    status: { en: /^(Previous table discarded|Saving…|Saved at .+)$/, pt: /^(Tabela anterior descartada|Salvando…|Salvo às .+)$/ },
  },
  {
    what: 'individuals and cover by species',
    file: JSON.stringify({
      formato: 2, sites: [{ id: 'a', code: 'P1', name: '' }],
      species: [{ name: 'Baetis sp.', medidas: { individuos: { a: 3 }, cobertura: { a: 20 } } }],
    }),
    en: new RegExp(`^The table now holds individuals only: your individuals were kept\\. The table of cover by species is no longer used and was copied to ${KEPT}, in the data folder\\. Cover is now entered by site, in the alpha diversity tab\\.$`),
    pt: new RegExp(`^A tabela agora é só de indivíduos: seus indivíduos foram mantidos\\. A tabela de cobertura por espécie não é mais usada e foi copiada para ${KEPT}, na pasta de dados\\. A cobertura agora é inserida por ponto, na aba de diversidade alfa\\.$`),
  },
  {
    what: 'cover by species only',
    file: JSON.stringify({ formato: 2, sites: [{ id: 'a', code: 'P1', name: '' }], species: [{ name: 'Baetis sp.', medidas: { cobertura: { a: 20 } } }] }),
    en: /^The table now holds individuals\. The values you had pasted were taken as individuals\. Cover is now entered by site, in the alpha diversity tab\.$/,
    pt: /^A tabela agora é de indivíduos\. Os valores que você tinha colado foram tomados como indivíduos\. A cobertura agora é inserida por ponto, na aba de diversidade alfa\.$/,
  },
  {
    what: 'individuals by species only',
    file: JSON.stringify({ formato: 2, sites: [{ id: 'a', code: 'P1', name: '' }], species: [{ name: 'Baetis sp.', medidas: { individuos: { a: 3 } } }] }),
    en: /^The table now holds individuals only\. Cover is entered by site, in the alpha diversity tab\.$/,
    pt: /^A tabela agora é só de indivíduos\. A cobertura é inserida por ponto, na aba de diversidade alfa\.$/,
  },
];

test('the start-up notices read whole in the chosen language', async () => {
  await withProgram(async (program, home) => {
    for (const lang of ['en', 'pt']) {
      setLanguage(home, lang);
      for (const c of NOTICE_CASES) {
        const what = `${c.what} (${lang})`;
        home.writeState('macro', c.file);
        await withPage(async (page) => {
          await openWorkbench(page, program.base, 'macro');
          assert.match(await page.textContent('#noticeText'), c[lang], what);
          if (c.status) assert.match(await page.textContent('#saveStatus'), c.status[lang], what);
          assert.deepEqual(await unknownTexts(page, new Set(['P1', 'Baetis sp.']), TITLES[lang].macro), [], what);
          assert.deepEqual(page.errors, [], what);
        });
      }
    }
  });
});

test('a page kept in browser storage names that storage in the chosen language', async () => {
  const html = fs.readFileSync(path.join(WEB, 'g', 'macro.html'), 'utf8');
  const want = {
    en: /^The data file held no table Aquor could read: the program starts empty\. Its content was copied to this browser’s storage \(key “aquor-macroinvertebrados-v1-anterior-[0-9a-z]+”\)\.$/,
    pt: /^O arquivo de dados não tinha uma tabela que o Aquor pudesse ler: o programa começa vazio\. Seu conteúdo foi copiado para o armazenamento deste navegador \(chave “aquor-macroinvertebrados-v1-anterior-[0-9a-z]+”\)\.$/,
  };
  for (const [lang, notice] of Object.entries(want)) {
    await withPage(async (page) => {
      await page.route('http://copia.example/**', (route) => {
        if (route.request().url().endsWith('/g/macro/'))
          return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html });
        return route.fulfill({ status: 404, body: '' });
      });
      await page.context().addInitScript((l) => {
        try {
          window.localStorage.setItem('aquor-lang', l);
          window.localStorage.setItem('aquor-macroinvertebrados-v1', '{"tabla": 1}');
        } catch { /* no storage on this page */ }
      }, lang);
      await openWorkbench(page, 'http://copia.example/', 'macro');
      assert.match(await page.textContent('#noticeText'), notice, lang);
      assert.deepEqual(await unknownTexts(page, new Set(), TITLES[lang].macro), [], lang);
    });
  }
});
