// Adds entries to the two dictionaries and keeps them in the order the
// dictionary test expects (Spanish collation), one entry per line.
//
//   node tools/add-i18n.mjs entries.json    where entries.json is
//   { "Spanish key": ["English", "Portuguese"], ... }
//   (or { "Spanish key": { "en": "English", "pt": "Portuguese" }, ... });
//   a key already there keeps its text, unless --replace is given
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const dir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'workbench', 'frame', 'i18n');
const add = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const REPLACE = process.argv.includes('--replace');
const collator = new Intl.Collator('es', { sensitivity: 'variant' });
['en', 'pt'].forEach((lang, i) => {
  const file = path.join(dir, `${lang}.json`);
  const dict = JSON.parse(fs.readFileSync(file, 'utf8'));
  for (const [key, values] of Object.entries(add)) {
    const k = key.replace(/\s+/g, ' ').trim();
    const v = Array.isArray(values) ? values[i] : values?.[lang];
    if (!v) continue;
    // A key the dictionary holds keeps its text unless asked: an entry
    // written for a new feature must not change an old page's words.
    if (k in dict && dict[k] !== v && !REPLACE) {
      console.warn(`${lang}: kept ${JSON.stringify(k)} → ${JSON.stringify(dict[k])} (not ${JSON.stringify(v)}; --replace to change it)`);
      continue;
    }
    dict[k] = v;
  }
  const entries = Object.entries(dict).sort(([a], [b]) => collator.compare(a, b));
  // The collation is not transitive across some punctuation (".", ":" and
  // "{"), so a sort can leave neighbours out of order: swap them until every
  // key comes after the one before it, which is what the test reads.
  for (let moved = true, passes = 0; moved && passes < 100; passes++) {
    moved = false;
    for (let j = 1; j < entries.length; j++) {
      if (collator.compare(entries[j - 1][0], entries[j][0]) > 0) {
        [entries[j - 1], entries[j]] = [entries[j], entries[j - 1]];
        moved = true;
      }
    }
  }
  const sorted = Object.fromEntries(entries);
  fs.writeFileSync(file, JSON.stringify(sorted, null, 2) + '\n');
});
