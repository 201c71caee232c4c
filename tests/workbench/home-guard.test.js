// The test command's check that the caller's home folder is left as it was:
// it must fail when something writes where the program keeps its data, and
// only then.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const GUARD = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../scripts/home-guard');
const run = (home, ...args) => spawnSync('bash', [GUARD, ...args], { env: { PATH: process.env.PATH, HOME: home }, encoding: 'utf8' });

test('the home check fails on a change where the program writes, and not on other changes', () => {
  const data = (h) => path.join(h, 'Documents', 'Aquor Vizizozori', 'Macroinvertebrados');
  const cases = [
    ['nothing changes', () => {}, 0],
    ['a dot folder of a tool changes', (h) => fs.mkdirSync(path.join(h, '.cache', 'x'), { recursive: true }), 0],
    ['the data file is replaced', (h) => fs.writeFileSync(path.join(data(h), 'datos-macroinvertebrados.json'), '{"b":2}'), 1],
    ['a backup appears beside it', (h) => fs.writeFileSync(path.join(data(h), 'datos-macroinvertebrados.respaldo.json'), '{}'), 1],
    ['a data folder appears in the home folder itself', (h) => fs.mkdirSync(path.join(h, 'Aquor Vizizozori')), 1],
    ['the data file gets a later time only', (h) => {
      const f = path.join(data(h), 'datos-macroinvertebrados.json');
      fs.utimesSync(f, new Date(), new Date(Date.now() + 5000));
    }, 1],
  ];
  for (const [what, change, code] of cases) {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'aquor-guard-'));
    try {
      fs.mkdirSync(data(home), { recursive: true });
      fs.writeFileSync(path.join(data(home), 'datos-macroinvertebrados.json'), '{"a":1}');
      fs.utimesSync(path.join(data(home), 'datos-macroinvertebrados.json'), new Date(1e12), new Date(1e12));
      const list = path.join(home, '.before');
      assert.equal(run(home, 'snapshot', list).status, 0, what);
      change(home);
      const res = run(home, 'compare', list);
      assert.equal(res.status, code, what + ': ' + res.stderr);
      if (code) assert.match(res.stderr, /FAILED: the tests changed the home folder/, what);
    } finally {
      fs.rmSync(home, { recursive: true, force: true });
    }
  }
});
