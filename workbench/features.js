// The features a group page holds, in the order they register: what the
// group's configuration asks for, and the family proposals where the page
// carries the family dictionary. The page's entry (main.js) and the tests
// build the same page from this list.
import { sheetFeature } from './entry/sheet.js';
import { fqFeature } from './entry/fq-sheet.js';
import { referencesFeature } from './indices/references.js';
import { fitoFeature } from './indices/nygaard-tab.js';
import { taxOnlineFeature } from './indices/nyonline-card.js';
import { analysesFeature } from './analyses/feature.js';
import { famFeature } from './entry/famauto-sheet.js';
import { fishFeature } from './fish/feature.js';
import { exportFeature } from './export/feature.js';
import { bioFeature } from './indices/bio-tab.js';
import { diatomFeature } from './diatoms/feature.js';
import { constrainedFeature } from './constrained/feature.js';
import { groupsFeature } from './groups/feature.js';
import { ordinationFeature } from './analyses/ordination/feature.js';
import { rareFeature } from './rarefaction/rare-tab.js';

export function pageFeatures(G, { famDic = false } = {}) {
  const features = [sheetFeature, fqFeature, analysesFeature, constrainedFeature];
  if (G.fito === true) features.push(referencesFeature, fitoFeature);
  if (G.taxonline === true) features.push(taxOnlineFeature);
  if (G.biotic === true) features.push(bioFeature);
  if (G.diatomeas === true) features.push(diatomFeature);
  if (famDic) features.push(famFeature);
  if (G.ictio === true) features.push(fishFeature);
  features.push(rareFeature, groupsFeature, ordinationFeature, exportFeature);
  return features;
}
