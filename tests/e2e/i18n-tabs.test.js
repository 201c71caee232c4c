// Every tab of the five workbenches, drawn in English and Portuguese with
// real tables (physico-chemical values for every site, the score tables of
// the macroinvertebrates, the sheet of fish), every card scrolled into view
// and the workbook built: the translation engine's miss set stays empty.
// A text added to a page without its dictionary entries fails here, on
// whatever tab it is.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { newPage, openWorkbench, closeBrowser, sleep, ROOT, withProgram } from './harness.js';

after(closeBrowser);

const fixture = (name) => JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/fixtures', name), 'utf8'));

// Physico-chemical values for the sites, as a person types them (decimal
// comma), all different, with one site lacking a value so that the PCA
// and the correlations name what they leave out.
function fqOf(sites) {
  const values = {};
  sites.forEach((s, i) => {
    if (i === 2) return;
    values[s.id] = {
      ph: String(6.5 + ((i * 7) % 11) / 10).replace('.', ','),
      temp: String(12 + ((i * 5) % 9)),
      cond: String(150 + ((i * 37) % 400)),
      od: String(5 + ((i * 3) % 7) / 2).replace('.', ','),
      // Nearly proportional to the conductivity: a pair the PCA warns about.
      tds: String(Math.round(0.64 * (150 + ((i * 37) % 400))) + (i % 3)),
    };
  });
  return { values, units: {} };
}

const withSub = (sites, sub) => sites.map((s) => ({ ...s, name: s.name || '', estados: { [sub]: 'relevado' } }));

function macroState() {
  const B = fixture('bio-20.json');
  const sites = B.sites.map((s, i) => ({ ...s, name: '', estado: 'relevado', altitud: 400 + 150 * i }));
  // A named score table and a tolerance table of the user's, with classes,
  // so that their cards, columns, notes and sheet blocks are drawn too.
  const rows = [{ name: 'Baetidae', score: 4, orden: '' }, { name: 'Chironomidae', score: 2, orden: '' }];
  const bio = {
    puntajes: [{ nombre: 'IBMWP', cita: 'Autor, A. (2020). Tabla de puntajes de prueba.', rows, archivo: 'ibmwp.xlsx', cargada: '2026-01-02T10:00:00.000Z',
      clases: [{ lim: 40, name: 'I', meaning: 'Buena' }, { lim: null, name: 'II', meaning: '' }] }],
    tolerancia: { cita: 'Autor, A. (2021). Tolerancias de prueba.', rows, archivo: 'tabla pegada', cargada: '2026-01-02T10:00:00.000Z',
      clases: [{ lim: 5, name: 'Buena', meaning: '' }, { lim: null, name: 'Mala', meaning: '' }] },
  };
  return { formato: 2, unit: 'individuos', example: false, sites, species: B.taxa.map((t) => ({ ...t, family: '' })), fq: fqOf(sites), bio };
}

function fitoState(sub) {
  const N = fixture('nygaard-20.json');
  const sites = withSub(N.sites, sub);
  const species = N.taxa.map((t) => ({ ...t, family: '', clase: sub }));
  if (sub === 'fitobentos') for (const sp of species) delete sp.grupo;
  return { formato: 2, unit: sub === 'fitoplancton' ? 'cel_ml' : 'conteo', example: false, sites, species, fq: fqOf(sites) };
}

function zooState() {
  const N = fixture('nygaard-20.json');
  const sites = N.sites.map((s) => ({ ...s, name: '', estado: 'relevado' }));
  const species = N.taxa.slice(0, 30).map((t, i) => ({ name: `Zoo ${i + 1}`, family: '', counts: t.counts }));
  return { formato: 2, unit: 'ind_l', example: false, sites, species, fq: fqOf(sites) };
}

// Traits of the species, one of each kind at least, for the IBI tab.
function traitsOf(names) {
  const out = {};
  const kinds = [
    { origen: 'nativa', tol: 'intolerante', gremio: 'insectivoro', hab: 'bentonica' },
    { origen: 'nativa', tol: 'intermedia', gremio: 'omnivoro', hab: 'columna' },
    { origen: 'exotica', tol: 'tolerante', gremio: 'herbivoro', hab: 'columna' },
  ];
  names.forEach((name, i) => { out[name.toLowerCase()] = kinds[i % kinds.length]; });
  return out;
}

function fishState() {
  const R = fixture('fish-lw.json');
  const sites = R.sites.map((code, i) => ({ id: 's' + i, code, name: '', estado: 'relevado' }));
  const byCode = new Map(sites.map((s) => [s.code, s.id]));
  const counts = new Map();
  R.fish.especie.forEach((sp, i) => {
    const c = counts.get(sp) || {};
    const id = byCode.get(R.fish.sitio[i]);
    c[id] = (c[id] || 0) + 1;
    counts.set(sp, c);
  });
  const rows = R.fish.L.map((L, i) => ({
    sitio: R.fish.sitio[i], especie: R.fish.especie[i], L: String(L), W: String(R.fish.W[i]).replace('.', ','), sexo: i % 3 ? 'M' : 'H', anom: '',
  }));
  const esf = { values: Object.fromEntries(sites.map((s, i) => [s.id, String(2 + i)])), unidad: 'horas-red' };
  return {
    formato: 2, unit: 'individuos', unidad: 'Red de espera', example: false,
    sites, species: [...counts].map(([name, c]) => ({ name, family: '', counts: c })), fq: fqOf(sites),
    ictio: { esf, ind: { rows, lu: 'mm', lt: 'LT', madurez: {} }, rasgos: traitsOf(R.species.map((sp) => sp.name)) },
  };
}

const STATES = {
  macro: macroState,
  fitoplancton: () => fitoState('fitoplancton'),
  fitobentos: () => fitoState('fitobentos'),
  zooplancton: zooState,
  peces: fishState,
};

// A score table pasted as the load dialog takes it, for the lines that
// describe a table loaded from the user's file.
const ABI_TABLE = 'Familia\tPuntaje\n' + fixture('bio-20.json').tables.abi.map(([f, s]) => `${f}\t${s}`).join('\n') + '\n';

// The names the tables bring: they are looked up and stay as written.
function ownNames(state) {
  const out = new Set();
  for (const s of state.sites) for (const v of [s.code, s.name]) if (v) out.add(v);
  for (const sp of state.species) for (const v of [sp.name, sp.familia, sp.grupo]) if (v) out.add(String(v).trim());
  if (state.ictio) for (const r of state.ictio.ind.rows) out.add(r.especie);
  return out;
}

// Scrolls the whole page down and back, so that every card drawn on its
// way into view is drawn.
async function scrollThrough(page) {
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  for (let y = 0; y <= height; y += 500) {
    await page.evaluate((to) => window.scrollTo(0, to), y);
    await sleep(30);
  }
  await sleep(150);
  await page.evaluate(() => window.scrollTo(0, 0));
}

// A text the engine translated only in part keeps Spanish words that the
// miss set never sees (a pattern took it, and one of its captures stayed as
// it was). These words are Spanish and neither English nor Portuguese.
const SPANISH = {
  en: /(^|[\s(«])(y|del|los|las|con|sin|una|muy|están|sitios?|según|tabla|cargad[ao]|entradas|cuando|hay|tienen?|puede|quedan|clases?|valores|puntajes?|para|sobre|entre|más|grupo|especies|taxones|peces|no cambia)(?=$|[\s,.:;)»])/iu,
  pt: /(^|[\s(«])(y|del|los|las|con|sin|una|muy|están|sitios?|según|tabla|cargad[ao]|cuando|hay|tienen?|puede|quedan|clases|puntajes?|más|especies|taxones|peces|no cambia)(?=$|[\s,.:;)»])/iu,
};
// A bibliographic reference keeps its title in the language it was written.
const CITATION = /\(\d{4}[a-z]?\)\. |et al\., \d{4}[a-z]?\)?:/;
// Titles of published works stay as they were published.
const TITLES = /Guía del índice BMWP\/Bol|Revista de Biología Tropical/gu;
// The letter y of an axis is no Spanish "and".
const AXIS_Y = /\b(?:on|em|eixo|each|cada) y\b|\by (?:axis|eixo)\b/giu;
const spanishLeft = (lang, lines) =>
  [...new Set(lines.map((t) => t.trim()).filter((t) => SPANISH[lang].test(t.replace(AXIS_Y, '').replace(TITLES, '')) && !CITATION.test(t)))];

// The texts of the drawn panel, line by line, without what the user typed.
const panelLines = (page) =>
  page.evaluate(() => document.querySelector('#panels section:not([hidden])').innerText.split('\n'));

// The workbook's texts as the writer puts them into the cells: translated,
// a joined text part by part, a raw text as it is.
const bookLines = (page) =>
  page.evaluate(async () => {
    const { book } = await window.aquor.export.buildExport();
    const one = (x) =>
      x && Array.isArray(x.parts) ? x.parts.map(one).join(x.sep) + (x.end || '') : x && typeof x.text === 'string' ? '' : String(window.aquor.tr(x));
    const out = [];
    for (const sh of book.sheets) {
      out.push(String(window.aquor.tr(sh.name)));
      for (const row of sh.cells.values()) for (const cell of row.values()) if (cell && typeof cell.v !== 'number' && cell.v != null) out.push(one(cell.v));
      for (const im of sh.images) if (typeof im.descr === 'string') out.push(String(window.aquor.tr(im.descr)));
    }
    return out;
  });

// The PCA with variables that leave sites out and pairs that go together.
const PCA_CHOICE = 'S,N,J,H,Simp,fq:ph,fq:cond,fq:tds';

test('every tab of every workbench, with real tables, in English and Portuguese: no text the dictionaries miss', async () => {
  // Every miss of every page, reported together.
  const found = {};
  await withProgram(async (program, home) => {
    for (const lang of ['en', 'pt']) {
      home.write('idioma.txt', lang + '\n');
      for (const id of Object.keys(STATES)) {
        const state = STATES[id]();
        home.writeState(id, state);
        const what = `${id} in ${lang}`;
        const page = await newPage({ viewport: { width: 1366, height: 900 } });
        try {
          await page.addInitScript((choice) => {
            for (const k of ['macroinvertebrados', 'fitoplancton', 'fitobentos', 'zooplancton', 'ictiologico'])
              window.sessionStorage.setItem(`aquor-${k}-v1-pca`, choice);
          }, PCA_CHOICE);
          await openWorkbench(page, program.base, id);
          if (id === 'macro') {
            const msg = await page.evaluate((t) => window.aquor.bio.target('abi').load(t, { fileName: 'abi-cuenca.xlsx' }), ABI_TABLE);
            assert.equal(msg, undefined, `${what}: the ABI table is taken`);
          }
          const left = [];
          const tabs = await page.$$eval('#tabs [role=tab]', (list) => list.map((t) => t.id));
          for (const tab of tabs) {
            await page.click('#' + tab);
            await sleep(100);
            await scrollThrough(page);
            left.push(...spanishLeft(lang, await panelLines(page)));
          }
          // The workbook: every sheet's cells and pictures go through the dictionary.
          left.push(...spanishLeft(lang, await bookLines(page)).map((t) => `workbook: ${t}`));
          const own = ownNames(state);
          // Names, or names and codes joined as the tables join them.
          const data = (t) => own.has(t) || t.split(/ · |, /).every((part) => own.has(part) || !/\p{L}/u.test(part));
          const title = await page.title();
          const miss = (await page.evaluate(() => Array.from(window.aquor.i18n.miss))).filter((t) => !data(t) && t !== title);
          if (miss.length) found[`${what}: not in the dictionaries`] = miss;
          if (left.length) found[`${what}: Spanish left in a translated text`] = [...new Set(left)];
          assert.deepEqual(page.errors, [], what);
        } finally {
          await page.context().close();
        }
      }
    }
  });
  assert.deepEqual(found, {}, 'texts without a translation');
});
