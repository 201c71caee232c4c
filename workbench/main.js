// The entry of a group page. The page build replaces __GROUP__ with the
// group's configuration record.
/* global __GROUP__ */
import { createApp } from './frame/page.js';
import { sheetFeature } from './entry/sheet.js';
import { referencesFeature } from './indices/references.js';

const GROUP = __GROUP__;
const features = [sheetFeature];
if (GROUP.fito === true) features.push(referencesFeature);

const app = createApp(GROUP, features, { fishPage: GROUP.ictio === true });
// Reachable from the browser's console (and the end-to-end tests).
window.aquor = app;
app.boot();
