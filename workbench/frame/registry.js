// Where features plug into the frame. A feature is registered once, as an
// object of extension points or as a function that receives the features'
// context (createApp in page.js builds it) and gives that object; the frame
// calls what was registered in order, never naming the feature. A feature
// that the page's configuration does not want gives an empty object.

// The card slots the tabs offer.
export const SLOTS = {
  alfaAfterTable: 'alfa:after-table', // the alpha tab, between its table and its charts
  sheetAfter: 'sheet:after',           // the data tab, under the sheet (drawn with it, at once)
};

export const POINTS = {
  tabs: 'tabs',                // { id, frag, n, title, render(panel), home?, when? }: one tab
                               //   id     the button's id ('tab-alfa'); its panel is p-<frag>
                               //   frag   the address fragment that opens it (#alfa)
                               //   n      the number shown before the title; the bar's order
                               //   title  the button's words
                               //   render draws the tab into its panel (without it the panel
                               //          says that this version has no content for it)
                               //   home   the page's own tab: drawn at start-up and after every
                               //          undo, shown or not, and the one a page opens on when
                               //          nothing else is named (else the first tab)
                               //   when   ctx → false leaves the tab out of this page
  rowAdditions: 'rowAdditions', // (row, site, ctx, vec) → void: adds the feature's per-site values
  idxVars: 'idxVars',          // per-site index variables { k, label, sym, d } (or ctx → list)
                               //   offered to correlation, PCA and the workbook
  envVars: 'envVars',          // per-site environmental variables { k, label, sym, d } (or ctx → list),
                               //   correlated with the community and offered to the PCA; every
                               //   one that holds numbers, its value the site rows' row[k]
  envTable: 'envTable',        // the same variables for the tables that show them all, in the
                               //   sheet's order, with the columns of words among them (a
                               //   substrate class): { k (null for words), label, sym, text(site) }
                               //   (or ctx → list); never correlated
  siteFactors: 'siteFactors',  // ctx → the site factors (groupings of the sites, such as a reach or a
                               //   season): [{ k, name, levels: [level texts, in order], levelOf(siteId)
                               //   → a level or null }]; read by the tests on groups and by the plots
                               //   that colour the sites by group
  similarities: 'similarities', // { key, name, matrix(vectors) → n rows of n similarities }: the similarity
                               //   indices between sites, for the tests that work on dissimilarities
                               //   (1 − similarity)
  extraKeys: 'extraKeys',      // names of the state members the feature keeps there, which survive
                               //   a new table, a transposition and a clearing (in this order)
  loadTargets: 'loadTargets',  // the load dialog's targets (ctx.openLoadDialog(id) opens it for one):
                               //   { id, title, text, button, sheetHint?, load(text, { fileName }) }
                               //   id        'main', 'fq', 'ref:bmwp', …: what openLoadDialog names
                               //   title     the dialog's heading; text its explanation; button
                               //             the load button's words (each a text, or a function
                               //             giving it when the dialog opens)
                               //   sheetHint words one of which the name of the target's sheet
                               //             holds (compared in lower case without accents); the
                               //             workbook opens on a sheet that matches
                               //   load      gets the box's text (no carriage returns, not blank)
                               //             and the chosen file's name (null when the text was
                               //             pasted); applies it (with undo) and gives nothing,
                               //             or gives a message for the dialog's error line and
                               //             changes nothing (the dialog stays open)
  sheets: 'sheets',            // workbook sheets: { n, build(book) → a sheet, a list of them, or
                               //   nothing, or a generator that yields between pieces of its
                               //   work and returns one of those }, written in the order of n
                               //   (workbook/book.js buildSheets, buildSheetsApart)
  totals: 'totals',            // run after the table's totals are refreshed
  resize: 'resize',            // run after a width change
  boot: 'boot',                // run at start-up, after the state is loaded, before the first drawing
  sheet: 'sheet',              // the data sheet's hooks: { beforeDraw, afterDraw, attrLook, attrTyped,
                               //   attrPasted, attrLeft, nameTyped(ctx, row, nameInput),
                               //   nameNote(ctx, row) → { text, title } or null: what stands
                               //   beside the taxon's name } (each optional)
  afterTableLoad: 'afterTableLoad', // run after a whole table was pasted or loaded
  cards: 'cards',              // { slot, render(holder) }: a card that a tab draws in its slot
                               //   (SLOTS); holder is the card's own box, new at each drawing
  stateLang: 'stateLang',      // false: the language chosen is not written into the data
                               //   (a workbench whose file holds none)
  chartMenu: 'chartMenu',      // { label, run(host) }: an item of the menu every chart carries
                               //   (chart-menu.js); host is the chart's element of class `chart`
  bookPrepare: 'bookPrepare',  // (ctx, { run(name, input) → promise of a job's result, signal }) →
                               //   a promise: the heavy work a feature's sheet needs, done as
                               //   jobs off the page before the sheets are built
  bookParams: 'bookParams',    // ctx → [{ label, value }] (or the list): the choices that shaped
                               //   a number of the feature's sheets, written into the workbook's
                               //   sheet "Parámetros y versión" (label translated, value as it is
                               //   unless it is a number or a { text } to translate)
};

export function makeRegistry() {
  const r = Object.fromEntries(Object.keys(POINTS).map((k) => [k, []]));
  // What features publish for the console and the end-to-end tests, by name.
  r.apis = {};
  r.register = (feature, ctx) => {
    const parts = typeof feature === 'function' ? feature(ctx) : feature;
    for (const [k, v] of Object.entries(parts)) {
      if (k === 'name') continue;
      if (k === 'api') {
        if (!parts.name) throw new Error('a feature that publishes an api needs a name');
        r.apis[parts.name] = v;
        continue;
      }
      if (!Object.hasOwn(POINTS, k)) throw new Error('unknown extension point: ' + k);
      r[k].push(...(Array.isArray(v) ? v : [v]));
    }
    r.tabs.sort((a, b) => a.n - b.n);
  };
  // The cards registered for one slot, in order.
  r.cardsFor = (slot) => r.cards.filter((c) => c.slot === slot);
  return r;
}

// One registration made of several parts (a folder with several tabs):
// the extension points joined in order, each part's api under its name.
export function combine(name, parts) {
  const out = { name, api: {} };
  for (const p of parts) {
    for (const [k, v] of Object.entries(p)) {
      if (k === 'name') continue;
      if (k === 'api') out.api[p.name] = v;
      else (out[k] ??= []).push(...(Array.isArray(v) ? v : [v]));
    }
  }
  return out;
}
