// The entry of a group page. The page build replaces __GROUP__ with the
// group's configuration record.
/* global __GROUP__, __FAMDIC__, __JOB_WORKER__ */
import { createApp } from './frame/page.js';
import { makeTranslator, translateDocument } from './frame/i18n.js';
import { makeLoadDialog } from './entry/load-dialog.js';
import { pageFeatures } from './features.js';

const GROUP = __GROUP__;
const features = pageFeatures(GROUP, { famDic: __FAMDIC__ !== null });

// The translation engine runs first, over the page as the browser parsed it,
// and then follows every change of the document.
const lang = window.AQUOR_LANG || 'es';
const dicts = window.__AQUOR_I18N__ || {};
const T = makeTranslator(lang, dicts[lang]);
let trTree = () => {};
let i18nStats = null;
if (lang !== 'es') ({ trTree, stats: i18nStats } = translateDocument(document, T));

const app = createApp(GROUP, features, {
  hasFamDic: __FAMDIC__ !== null, lang, tr: T.tr, trCells: T.trCells, trTree,
  // What the translation found untranslated (a set of texts) and its counts.
  i18n: { miss: T.miss, stats: i18nStats },
  loadDialog: makeLoadDialog,
  // The job service's script (jobs-main.js, bundled on its own).
  jobs: { script: __JOB_WORKER__ },
});
// The one handle the page puts on window, for the browser's console and the
// end-to-end tests: the features' context (tr, trTree, trCells, locale,
// state, …), the frame's own handles (tabs, ready, i18n { miss, stats }) and
// what each feature publishes under its name.
window.aquor = app;
app.boot();
