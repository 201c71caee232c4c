// The five workbenches in English and Portuguese against the real program:
// every text the pages show is in the dictionaries, the page never shows
// Spanish before it is translated, typed data stay as typed, and the
// document keeps being translated after it changes.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { newPage, openWorkbench, closeBrowser, sleep, waitFor, WEB, ROOT, withProgram, paste, cell } from './harness.js';
import { normKey } from '../../workbench/frame/i18n.js';

after(closeBrowser);

const GROUP_IDS = ['macro', 'fitoplancton', 'fitobentos', 'zooplancton', 'peces'];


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

// ---- the dictionaries themselves

const readDict = (lang) => JSON.parse(fs.readFileSync(path.join(ROOT, 'workbench/frame/i18n', lang + '.json'), 'utf8'));

test('both dictionaries hold the same keys, in order, and every placeholder is used', () => {
  const dicts = { en: readDict('en'), pt: readDict('pt') };
  assert.deepEqual(Object.keys(dicts.pt), Object.keys(dicts.en), 'the same keys in the same order');
  const collator = new Intl.Collator('es', { sensitivity: 'variant' });
  const keys = Object.keys(dicts.en);
  for (let i = 1; i < keys.length; i++) assert.ok(collator.compare(keys[i - 1], keys[i]) <= 0, `${keys[i - 1]} before ${keys[i]}`);
  for (const [lang, dict] of Object.entries(dicts)) {
    for (const [key, value] of Object.entries(dict)) {
      const what = `${lang}: ${key}`;
      assert.equal(key, normKey(key), `${what}: key with stray white space`);
      assert.equal(typeof value, 'string', what);
      assert.notEqual(value.trim(), '', `${what}: empty translation`);
      const inKey = [...key.matchAll(/\{(?:#|t)?(\d+)\}/g)].map((m) => m[1]).sort();
      const inValue = [...new Set([...value.matchAll(/\{(\d+)\}/g)].map((m) => m[1]))].sort();
      assert.doesNotMatch(value, /\{[#t]\d+\}/, `${what}: typed placeholder in a translation`);
      assert.deepEqual(inValue, [...new Set(inKey)], `${what}: placeholders of the key and of the translation`);
    }
  }
});

// ---- sample data: what the user typed is never in the dictionaries

const site = (id, code, name, sub) => (sub ? { id, code, name, estados: { [sub]: 'relevado' } } : { id, code, name });
const SAMPLES = {
  macro: {
    state: {
      formato: 2, unit: 'individuos', example: false,
      sites: [site('a', 'P1', 'Arroyo Negro'), site('b', 'P2', 'Río Luján'), site('c', 'AN-3', 'Arroyo Las Piedras')],
      species: [
        { name: 'Baetis sp.', familia: 'Baetidae', counts: { a: 12, b: 3 } },
        { name: 'Hyalella curvispina', familia: 'Hyalellidae', counts: { a: 5, c: 1 } },
        { name: 'Chironomidae', familia: 'Chironomidae', counts: { a: 40, b: 22, c: 7 } },
        // An order: the automatic family proposes none, so its cell stays empty.
        { name: 'Diptera', familia: '', counts: { b: 2 } },
      ],
    },
    taxa: ['Baetis sp.', 'Hyalella curvispina', 'Chironomidae', 'Diptera'],
    attrs: ['Baetidae', 'Hyalellidae', 'Chironomidae'],
  },
  fitoplancton: {
    state: {
      formato: 2, unit: 'cel_ml', example: false,
      sites: [site('a', 'FI-1', 'Laguna Chascomús', 'fitoplancton'), site('b', 'FI-2', 'Arroyo Negro', 'fitoplancton')],
      species: [
        { name: 'Aulacoseira granulata', grupo: 'Diatomeas centrales', counts: { a: 1200, b: 340 } },
        { name: 'Microcystis aeruginosa', grupo: 'Cianobacterias', counts: { a: 5400 } },
        { name: 'Nitzschia palea', grupo: 'Diatomeas pennadas', counts: { b: 80.5 } },
        { name: 'Euglena sp.', grupo: '', counts: { b: 12 } },
      ],
    },
    taxa: ['Aulacoseira granulata', 'Microcystis aeruginosa', 'Nitzschia palea', 'Euglena sp.'],
    attrs: ['Diatomeas centrales', 'Cianobacterias', 'Diatomeas pennadas'],
  },
  fitobentos: {
    state: {
      formato: 2, unit: 'conteo', example: false,
      sites: [site('a', 'FI-1', 'Arroyo Negro', 'fitobentos'), site('b', 'FI-2', '', 'fitobentos')],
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

// What the data tab must read, per workbench and language: its heading and
// the summary under the sheet.
const HEADINGS = {
  macro: {
    es: ['Tabla de macroinvertebrados por sitio', '4 taxones · 3 sitios en el análisis · en individuos'],
    en: ['Table of macroinvertebrates by site', '4 taxa · 3 sites in the analysis · in individuals'],
    pt: ['Tabela de macroinvertebrados por ponto', '4 táxons · 3 pontos na análise · em indivíduos'],
  },
  fitoplancton: {
    es: ['Tabla de fitoplancton por sitio', '4 taxones · 2 sitios en el análisis · en cél/mL'],
    en: ['Table of phytoplankton by site', '4 taxa · 2 sites in the analysis · in cél/mL'],
    pt: ['Tabela de fitoplâncton por ponto', '4 táxons · 2 pontos na análise · em cél/mL'],
  },
  fitobentos: {
    es: ['Tabla de fitobentos por sitio', '2 taxones · 2 sitios en el análisis · en conteo'],
    en: ['Table of phytobenthos by site', '2 taxa · 2 sites in the analysis · in counts'],
    pt: ['Tabela de fitobentos por ponto', '2 táxons · 2 pontos na análise · em contagens'],
  },
  zooplancton: {
    es: ['Tabla de zooplancton por sitio', '3 taxones · 2 sitios en el análisis · en ind/L'],
    en: ['Table of zooplankton by site', '3 taxa · 2 sites in the analysis · in ind/L'],
    pt: ['Tabela de zooplâncton por ponto', '3 táxons · 2 pontos na análise · em ind/L'],
  },
  peces: {
    es: ['Tabla de peces por sitio', '2 especies · 2 sitios en el análisis · en individuos por red de espera'],
    en: ['Table of fish by site', '2 species · 2 sites in the analysis · in individuals with gill net'],
    pt: ['Tabela de peixes por ponto', '2 espécies · 2 pontos na análise · em indivíduos por rede de espera'],
  },
};

// The names a sample brings: taxa, site codes and names, attribute values.
const ownNames = (id) => {
  const s = SAMPLES[id];
  return new Set([...s.taxa, ...s.attrs, ...s.state.sites.flatMap((x) => [x.code, x.name]).filter(Boolean)]);
};

const settle = () => sleep(60);

// Tables pasted at A1 that the sheet refuses, one message each.
const REFUSED = [
  'solo una palabra',
  'Taxón\t\nBaetis sp.\t\n',
  'Taxón\tTotal\nBaetis sp.\t3\n',
  'Taxón\tP1\n',
];
// A table pasted at A1 with every warning: a repeated name, a row without
// a name, cells that are not numbers, summary columns.
const WARNED =
  'Taxón\tFamilia\tGrupo\tP1\tP2\tTotal\tPromedio\n' +
  'Baetis sp.\tBaetidae\tDiatomeas centrales\t1\t2\t3\t1,5\n' +
  'Baetis sp.\t\t\t1\tabc\t\t\n' +
  '\t\t\t4\t\t\t\n' +
  'Chironomidae\tChironomidae\t\tmuchos\t5\t\t\n';

// Drives a workbench through everything it shows today: every tab, a save,
// a copied table (its cells go through the dictionary too), toasts with their
// undo button, and on the sheet every measure, the paste button, refused and
// accepted pastes, pasted cells and attribute values, typing new rows and
// columns, removing a row and a column, clearing twice.
async function visitEverything(page, id) {
  const sample = SAMPLES[id].state;
  const copied = `${sample.sites[0].code}\t3\n${sample.species[0].name}\t1`;
  const tabs = await page.$$eval('#tabs [role=tab]', (list) => list.map((t) => t.id));
  assert.ok(tabs.length >= 4, 'the tabs are there');
  for (const tab of tabs) {
    await page.click('#' + tab);
    await sleep(80);
  }
  await page.click('#tab-datos');
  await page.evaluate(async (text) => {
    window.aquor.touch();
    await window.aquor.flushSave();
    await window.aquor.copyTable(text);
    window.aquor.toast('Tabla copiada: pégala en Excel', () => {});
  }, copied);
  await settle();

  // Every measure of the group, then back to the first.
  const units = await page.$$eval('#unitSel option', (o) => o.map((x) => x.value));
  for (const u of [...units.slice(1), ...units.slice(0, 1)]) {
    await page.selectOption('#unitSel', u);
    await settle();
  }
  // The sampling gear and the effort card: a gear, effort pasted and typed
  // (one not a number), a unit, the CPUE in tabs 2 and 4, clearing.
  if (await page.$('#gearSel')) {
    await page.selectOption('#gearSel', { index: 3 });
    await settle();
  }
  if (await page.$('#effortCard')) {
    await paste(page, '#effortCard input.effort-in[data-i="0"]', '2\nabc\n');
    await settle();
    await page.fill('#effortUnit', 'horas-red');
    await sleep(900);
    await page.click('#tab-alfa');
    await settle();
    await page.click('#tab-pca');
    await settle();
    await page.click('#tab-datos');
    await page.click('#effortClear');
    await settle();
    await page.click('#toastActions button');
    await settle();
  }
  // The paste button cannot read the clipboard here and says where to paste.
  await page.click('#btnPasteA1');
  await waitFor(async () => /A1/.test(await page.textContent('#toastMsg')), { what: 'the paste-button hint', timeout: 3000 });
  // Cells, attribute values, a new row and a new column.
  await paste(page, cell(1, 1), '7\t8\n9\t10\n');
  await settle();
  await paste(page, cell(1, 1), '5\n\n');
  await settle();
  if (await page.$('#sheet input.at')) {
    await paste(page, '#sheet input.at[data-r="1"][data-a="0"]', 'Baetidae\nHyalellidae\n');
    await settle();
  }
  const last = await page.$$eval('#sheet thead input.hd', (l) => l.length);
  await page.fill(cell(0, last), 'Nuevo sitio');
  await settle();
  const rows = await page.$$eval('#sheet tbody input.nm', (l) => l.length);
  await page.fill(cell(rows, 0), 'Taxón nuevo');
  await settle();
  // Removing a row (undone) and a column.
  await page.click('#sheet tbody button.x[data-row="1"]');
  await settle();
  await page.click('#toastActions button');
  await settle();
  await page.click('#sheet thead button.x[data-col="1"]');
  await settle();
  // Refused tables, then one with every warning.
  for (const text of REFUSED) {
    await page.evaluate((t) => window.aquor.sheet.replaceTable(t), text);
    await settle();
  }
  await page.evaluate((t) => window.aquor.sheet.replaceTable(t), WARNED);
  await settle();
  // Clearing, and clearing what is already empty.
  await page.click('#btnClear');
  await settle();
  await page.click('#btnClear');
  await settle();
  await page.evaluate(() => window.aquor.flushSave());
  await sleep(150);
}

const readMiss = (page) => page.evaluate(() => Array.from(window.aquor.i18n.miss));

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

// The texts the page looked up and did not find, less the names in `own`
// and the page's translated title `title` (whether the page looks its own
// translated title up again is the business of a test of its own below).
async function unknownTexts(page, own, title) {
  const miss = await readMiss(page);
  return miss.filter((t) => !own.has(t) && t !== title);
}

const writeSamples = (home) => {
  for (const id of GROUP_IDS) home.writeState(id, SAMPLES[id].state);
};

test('every text of the five workbenches is in both dictionaries', async () => {
  await withProgram(async (program, home) => {
    for (const lang of ['en', 'pt']) {
      setLanguage(home, lang);
      writeSamples(home);
      for (const id of GROUP_IDS) {
        const what = `${id} in ${lang}`;
        await withPage(async (page) => {
          await openWorkbench(page, program.base, id);
          assert.equal(await page.evaluate(() => window.AQUOR_LANG), lang, what);
          const [heading, summary] = HEADINGS[id][lang];
          assert.equal(await page.textContent('#p-datos h2'), heading, what);
          assert.equal(await page.textContent('#sheetSummary'), summary, what);
          await visitEverything(page, id);
          assert.deepEqual(await unknownTexts(page, ownNames(id), TITLES[lang][id]), [], `${what}: texts without a translation`);
          // The miss set is live: the copied cells were looked up and not found.
          const miss = await readMiss(page);
          for (const name of [SAMPLES[id].state.sites[0].code, SAMPLES[id].taxa[0]])
            assert.ok(miss.includes(name), `${what}: ${name} was looked up and left as typed`);
          assert.deepEqual(page.errors, [], what);
        });
      }
    }
  });
});

test('the Spanish pages are left as written and look nothing up', async () => {
  await withProgram(async (program, home) => {
    setLanguage(home, 'es');
    writeSamples(home);
    for (const id of GROUP_IDS) {
      await withPage(async (page) => {
        await openWorkbench(page, program.base, id);
        const [heading, summary] = HEADINGS[id].es;
        assert.equal(await page.textContent('#p-datos h2'), heading, id);
        assert.equal(await page.textContent('#sheetSummary'), summary, id);
        assert.equal(await page.textContent('#tab-datos .t'), 'Tabla de datos', id);
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'es', id);
        await visitEverything(page, id);
        assert.deepEqual(await readMiss(page), [], id);
        assert.equal(await page.textContent('#toastMsg'), 'La tabla ya está vacía', id);
        assert.deepEqual(page.errors, [], id);
      });
    }
  });
});

test('the sheet: headings, hints and placeholders translated, typed values as typed', async () => {
  const cases = [
    ['fitoplancton', 'en', {
      attrHead: 'Group', attrHelp: /^Nygaard group: Cyanobacteria, Chlorococcales, Desmids,/,
      values: ['Diatomeas centrales', 'Cianobacterias', 'Diatomeas pennadas', ''],
      empty: ['No group: this taxon is left out of the Nygaard quotients', 'group'],
      ghosts: ['+ site', '+ taxon'], a1: 'Click here and paste your Excel table (Ctrl+V)',
      foot: ['Richness (S)', 'Total density (N)'], units: ['Count (cells, individuals or valves)', 'Density (cél/mL)', 'Density (cél/L)'],
      buttons: ['Paste table into A1', 'Clear table'], remove: ['Remove column', 'Remove row'],
    }],
    ['fitoplancton', 'pt', {
      attrHead: 'Grupo', attrHelp: /^Grupo de Nygaard: Cianobactérias, Chlorococcales, Desmídias,/,
      values: ['Diatomeas centrales', 'Cianobacterias', 'Diatomeas pennadas', ''],
      empty: ['Sem grupo: este táxon fica fora dos quocientes de Nygaard', 'grupo'],
      ghosts: ['+ ponto', '+ táxon'], a1: 'Clique aqui e cole sua tabela do Excel (Ctrl+V)',
      foot: ['Riqueza (S)', 'Densidade total (N)'], units: ['Contagem (células, indivíduos ou valvas)', 'Densidade (cél/mL)', 'Densidade (cél/L)'],
      buttons: ['Colar tabela em A1', 'Esvaziar tabela'], remove: ['Remover coluna', 'Remover linha'],
    }],
    ['macro', 'en', {
      attrHead: 'Family', attrHelp: /^Filled in automatically from the taxon name\./,
      values: ['Baetidae', 'Hyalellidae', 'Chironomidae', ''],
      empty: ["Diptera is an order or a class: BMWP' and ABI need the family", 'family missing'],
      ghosts: ['+ site', '+ taxon'], a1: 'Click here and paste your Excel table (Ctrl+V)',
      foot: ['Richness (S)', 'Abundance (N)'], units: [],
      buttons: ['Paste table into A1', 'Clear table'], remove: ['Remove column', 'Remove row'],
    }],
    ['peces', 'pt', {
      attrHead: null, values: [],
      ghosts: ['+ ponto', '+ espécie'], a1: 'Clique aqui e cole sua tabela do Excel (Ctrl+V)',
      foot: ['Riqueza (S)', 'Abundância (N)'], units: ['Indivíduos (captura)', 'CPUE (indivíduos por unidade de esforço)', 'Biomassa (g)'],
      buttons: ['Colar tabela em A1', 'Esvaziar tabela'], remove: ['Remover coluna', 'Remover linha'],
    }],
  ];
  await withProgram(async (program, home) => {
    for (const [id, lang, want] of cases) {
      const what = `${id} in ${lang}`;
      setLanguage(home, lang);
      home.writeState(id, SAMPLES[id].state);
      await withPage(async (page) => {
        await openWorkbench(page, program.base, id);
        const seen = await page.evaluate(() => {
          const q = (s) => document.querySelector(s);
          const all = (s) => [...document.querySelectorAll(s)];
          const emptyAttr = all('#sheet tbody tr:not(.ghost) input.at').find((i) => i.value === '');
          return {
            attrHead: q('#sheet thead th.attr') ? q('#sheet thead th.attr').textContent : null,
            attrHelp: q('#sheet thead th.attr') ? q('#sheet thead th.attr').title : null,
            values: all('#sheet tbody tr:not(.ghost) input.at').map((i) => i.value),
            empty: emptyAttr ? [emptyAttr.title, emptyAttr.placeholder] : undefined,
            ghosts: [q('#sheet th.site.ghost input').placeholder, q('#sheet tbody tr.ghost input.nm').placeholder],
            a1: q('#sheet input.a1').title,
            foot: all('#sheet tfoot th').map((t) => t.textContent),
            units: all('#unitSel option').map((o) => o.textContent),
            buttons: [q('#btnPasteA1').textContent, q('#btnClear').textContent],
            remove: [q('#sheet thead button.x').title, q('#sheet tbody button.x').getAttribute('aria-label')],
            names: all('#sheet tbody tr:not(.ghost) input.nm').map((i) => i.value),
            codes: all('#sheet thead th.site:not(.ghost) input').map((i) => i.value),
            lists: all('datalist option').map((o) => o.value),
          };
        });
        for (const [k, v] of Object.entries(want)) {
          if (v instanceof RegExp) assert.match(seen[k], v, `${what}: ${k}`);
          else assert.deepEqual(seen[k], v, `${what}: ${k}`);
        }
        // Names, codes and the offered list values are data: never translated.
        assert.deepEqual(seen.names, SAMPLES[id].taxa, what);
        assert.deepEqual(seen.codes, SAMPLES[id].state.sites.map((s) => s.code), what);
        if (id === 'fitoplancton')
          assert.deepEqual(seen.lists, ['Cianobacterias', 'Chlorococcales', 'Desmidiáceas', 'Diatomeas centrales', 'Diatomeas pennadas', 'Euglenofitas', 'Otro'], what);
      });
    }
  });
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
          const [title, miss] = await page.evaluate(() => [document.title, Array.from(window.aquor.i18n.miss)]);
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
      // Typed into the sheet: a site code, a taxon name and a family that read
      // like interface texts are kept as typed, in the page and in the data.
      const sites = await page.$$eval('#sheet thead input.hd', (l) => l.length);
      await page.fill(cell(0, sites), 'Diversidad alfa');
      await sleep(60);
      const rows = await page.$$eval('#sheet tbody input.nm', (l) => l.length);
      await page.fill(cell(rows, 0), 'Tabla de datos');
      await sleep(60);
      await page.fill(`#sheet input.at[data-r="${rows}"][data-a="0"]`, 'Otro');
      await page.evaluate(() => window.aquor.flushSave());
      await sleep(100);
      const typed = await page.evaluate(() => ({
        code: [...document.querySelectorAll('#sheet thead th.site:not(.ghost) input')].at(-1).value,
        name: [...document.querySelectorAll('#sheet tbody tr:not(.ghost) input.nm')].at(-1).value,
        family: [...document.querySelectorAll('#sheet tbody tr:not(.ghost) input.at')].at(-1).value,
      }));
      assert.deepEqual(typed, { code: 'Diversidad alfa', name: 'Tabla de datos', family: 'Otro' });
      const stored = await page.evaluate(() => {
        const st = window.aquor.state;
        return [st.sites.at(-1).code, st.species.at(-1).name, st.species.at(-1).familia];
      });
      assert.deepEqual(stored, ['Diversidad alfa', 'Tabla de datos', 'Otro']);
      assert.deepEqual(page.errors, []);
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
