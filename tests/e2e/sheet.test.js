// The taxa-by-site sheet in the browser: pasting, typing, moving, removing,
// clearing and undoing, checked against the data file on disk.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';

import { withWorkbench, closeBrowser, paste, cell, savedState as saved } from './harness.js';

after(closeBrowser);

const withSheet = (id, state, body) => withWorkbench({ id, state }, body);


const toast = (page) => page.textContent('#toastMsg');

// What a copied spreadsheet range looks like on the clipboard.
const COPIED = [
  'Muestreo de otoño',
  'Taxón\tP1\tP2\tP3\tTotal',
  'Baetis sp.\t12\t3\t\t15',
  'Hyalella curvispina\t1.234\t0,5\tx\t',
  'Chironomidae\t40\t-\tabc\t40',
  'baetis  sp.\t1\t\ts/d\t1',
  'TOTAL\t1287\t3,5\t1\t',
].join('\r\n') + '\r\n';

test('a table pasted at A1 is stored exactly, and undo brings back the old one', async () => {
  const before = { formato: 2, unit: 'individuos', example: false, sites: [{ id: 'old', code: 'X', name: '', estado: 'relevado' }], species: [{ name: 'Viejo', counts: { old: 1 } }] };
  await withSheet('zooplancton', before, async (page, home) => {
    await paste(page, cell(0, 0), COPIED);
    assert.equal(await toast(page),
      'Tabla pegada: 3 taxones y 3 sitios · 1 nombres repetidos sumados · 1 celda no numérica tomada como 0 · no se tomó la columna «Total» (no son sitios)');
    const s = await saved(home, 'zooplancton', (x) => x.species.length === 3, 'the pasted table');
    const ids = s.sites.map((x) => x.id);
    assert.deepEqual(s.sites.map((x) => [x.code, x.name, x.estado]), [['P1', '', 'relevado'], ['P2', '', 'relevado'], ['P3', '', 'relevado']]);
    assert.equal(new Set(ids).size, 3);
    const [p1, p2, p3] = ids;
    assert.deepEqual(s.species, [
      { name: 'Baetis sp.', family: '', counts: { [p1]: 13, [p2]: 3 } },
      { name: 'Hyalella curvispina', family: '', counts: { [p1]: 1234, [p2]: 0.5, [p3]: 1 } },
      { name: 'Chironomidae', family: '', counts: { [p1]: 40 } },
    ]);
    assert.equal(s.corner, 'Taxón');
    assert.equal(s.formato, 2);
    // The grid shows the values with the language's decimal mark and the totals.
    assert.equal(await page.inputValue(cell(2, 2)), '0,5');
    assert.equal(await page.textContent('#sheet td[data-tot="2"]'), '1.235,5');
    assert.equal(await page.textContent('#sheetSummary'), '3 taxones · 3 sitios en el análisis · en individuos');
    await page.click('#toastActions button');
    await saved(home, 'zooplancton', (x) => x.species.length === 1, 'the undone table');
    assert.deepEqual(home.readState('zooplancton'), before);
  });
});

test('a table that cannot be recognised changes nothing and says why', async () => {
  const before = { formato: 2, unit: 'conteo', example: false, sites: [{ id: 'a', code: 'P1', name: '', estados: { fitobentos: 'relevado' } }], species: [{ name: 'Navicula', clase: 'fitobentos', counts: { a: 3 } }] };
  const cases = [
    ['Título\t\nSolo\n', 'Falta la fila de sitios: desde la segunda columna, un código o nombre por sitio.'],
    ['Taxón\tTotal\tRiqueza\nNavicula\t3\t1\n', 'La primera fila no tiene sitios: desde la segunda columna tiene que haber un código o nombre por sitio.'],
    ['Taxón\tP1\tP2\nTotal\t1\t2\n', 'Debajo de la fila de sitios no hay filas con taxones: el nombre va en la primera columna.'],
  ];
  await withSheet('fitobentos', before, async (page, home) => {
    const stored = JSON.stringify(home.readState('fitobentos'));
    for (const [text, message] of cases) {
      await paste(page, cell(0, 0), text);
      assert.equal(await toast(page), message);
    }
    await page.waitForTimeout(600);
    assert.equal(JSON.stringify(home.readState('fitobentos')), stored);
    assert.equal(await page.inputValue(cell(1, 0)), 'Navicula');
  });
});

test('typing: ghost row and column grow the table, blanks do not, keys move', async () => {
  await withSheet('macro', null, async (page, home) => {
    await page.fill(cell(0, 1), 'P1');          // the ghost column's header
    await page.fill(cell(1, 0), 'Baetis sp.');   // the ghost row's name
    await page.fill(cell(1, 1), '5');
    await page.fill(cell(1, 2), '   ');          // blanks in the ghost column: nothing
    const s = await saved(home, 'macro', (x) => x.species.length === 1 && x.species[0].counts && Object.keys(x.species[0].counts).length === 1, 'typed cells');
    assert.equal(s.sites.length, 1);
    assert.deepEqual([s.sites[0].code, s.species[0].name, s.species[0].counts[s.sites[0].id]], ['P1', 'Baetis sp.', 5]);
    // Typing 7 in the ghost column of row 1 makes a site with an empty code.
    await page.fill(cell(1, 2), '7');
    await saved(home, 'macro', (x) => x.sites.length === 2, 'the new site');
    assert.equal(home.readState('macro').sites[1].code, '');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.c), '2', 'the focus stays on the cell');
    // Enter and the arrows.
    await page.focus(cell(1, 1));
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => [document.activeElement.dataset.r, document.activeElement.dataset.c].join()), '2,1');
    await page.keyboard.press('Shift+Enter');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.r), '1');
    await page.keyboard.press('ArrowRight');  // the whole text is selected: the caret is not at the end
    assert.equal(await page.evaluate(() => document.activeElement.dataset.c), '1');
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.c), '2');
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.r), '0');
    // Non-numeric typing stores nothing.
    await page.fill(cell(1, 1), 'mucho');
    await saved(home, 'macro', (x) => Object.keys(x.species[0].counts).length === 1, 'the emptied cell');
  });
});

test('removing a column keeps the other sites and their per-site values; undo restores it', async () => {
  const state = {
    formato: 2, unit: 'individuos', example: false,
    sites: [{ id: 'a', code: 'P1', name: '', altitud: 2500 }, { id: 'b', code: 'P2', name: '', altitud: 3100 }],
    species: [{ name: 'Baetis sp.', counts: { a: 1, b: 2 } }],
    fq: { a: { ph: '7,2' }, b: { ph: '6,8' } },
  };
  await withSheet('macro', state, async (page, home) => {
    await page.hover('#sheet thead th.site:nth-of-type(3)');
    await page.click('#sheet button[data-col="1"]', { force: true });
    assert.equal(await toast(page), 'Se quitó la columna P1');
    const s = await saved(home, 'macro', (x) => x.sites.length === 1, 'the removed column');
    assert.deepEqual(s.sites, [{ id: 'b', code: 'P2', name: '', altitud: 3100, estado: 'relevado' }]);
    assert.deepEqual(s.species[0].counts, { b: 2 });
    assert.deepEqual(s.fq.b, { ph: '6,8' });
    await page.click('#toastActions button');
    await saved(home, 'macro', (x) => x.sites.length === 2, 'undo');
    assert.deepEqual(home.readState('macro').species[0].counts, { a: 1, b: 2 });
    await page.click('#sheet button[data-row="1"]', { force: true });
    assert.equal(await toast(page), 'Se quitó la fila Baetis sp.');
    await saved(home, 'macro', (x) => x.species.length === 0, 'the removed row');
  });
});

test('clearing the table drops the physico-chemical values or keeps them, by workbench', async () => {
  const base = (extra) => ({
    formato: 2, unit: 'conteo', example: false, corner: 'Taxón',
    sites: [{ id: 'a', code: 'P1', name: '', ...extra }], species: [{ name: 'x', counts: { a: 1 } }],
    fq: { a: { ph: '7' } }, taxref: { x: { match: 'exacta' } },
  });
  await withSheet('zooplancton', { ...base({}), unit: 'ind_l' }, async (page, home) => {
    await page.click('#btnClear');
    assert.equal(await toast(page), 'Se vació la tabla, con todas sus medidas');
    const s = await saved(home, 'zooplancton', (x) => x.sites.length === 0, 'cleared');
    assert.deepEqual(s, { sites: [], species: [], unit: 'ind_l', example: false, formato: 2, taxref: { x: { match: 'exacta' } } });
    await page.click('#btnClear');
    assert.equal(await toast(page), 'La tabla ya está vacía');
  });
  await withSheet('fitoplancton', base({ estados: { fitoplancton: 'relevado' } }), async (page, home) => {
    await page.click('#btnClear');
    assert.equal(await toast(page), 'Se vació la tabla de fitoplancton');
    const s = await saved(home, 'fitoplancton', (x) => x.sites.length === 0, 'cleared');
    assert.deepEqual([s.fq, s.corner, s.species], [{ a: { ph: '7' } }, 'Taxón', []]);
  });
});

test('a new table that repeats the site codes keeps the sites and what hangs on them', async () => {
  const state = {
    formato: 2, unit: 'individuos', example: false,
    sites: [{ id: 'a', code: 'P1', name: '', altitud: 2500 }, { id: 'b', code: 'P2', name: '' }],
    species: [{ name: 'Baetis sp.', familia: 'Baetidae', counts: { a: 1 } }],
    fq: { a: { ph: '7' }, b: { ph: '8' } },
  };
  await withSheet('macro', state, async (page, home) => {
    await paste(page, cell(0, 0), 'Taxón\tp1\tP3\nBaetis sp.\t4\t5\nElmidae\t\t2\n');
    const s = await saved(home, 'macro', (x) => x.species.length === 2, 'the new table');
    assert.deepEqual(s.sites.map((x) => x.id).slice(0, 1), ['a']);
    assert.equal(s.sites[0].altitud, 2500);
    assert.notEqual(s.sites[1].id, 'b');
    assert.deepEqual(s.fq, { a: { ph: '7' }, b: { ph: '8' } }, 'the carried record is kept whole');
    assert.equal(s.species[0].familia, 'Baetidae', 'the family written for the same name stays');
  });
});

test('a block pasted over cells, and over the attribute column', async () => {
  const state = { formato: 2, unit: 'conteo', example: false, sites: [{ id: 'a', code: 'P1', name: '', estados: { fitoplancton: 'relevado' } }], species: [{ name: 'Microcystis', clase: 'fitoplancton', counts: {} }, { name: 'Navicula', clase: 'fitoplancton', counts: {} }] };
  await withSheet('fitoplancton', state, async (page, home) => {
    await paste(page, cell(1, 1), '3\t4\n5\t6\n');
    assert.equal(await toast(page), 'Se pegaron 4 celdas');
    const s = await saved(home, 'fitoplancton', (x) => x.sites.length === 2, 'the block');
    assert.deepEqual(s.species.map((x) => Object.values(x.counts)), [[3, 4], [5, 6]]);
    await paste(page, '#sheet input.at[data-r="1"][data-a="0"]', 'Cianobacterias\nDiatomeas pennadas\nOtro\n');
    assert.equal(await toast(page), 'Se pegaron 2 valores de grupo');
    const g = await saved(home, 'fitoplancton', (x) => x.species[1].grupo === 'Diatomeas pennadas', 'the groups');
    assert.deepEqual(g.species.map((x) => x.grupo), ['Cianobacterias', 'Diatomeas pennadas']);
  });
});

test('typing a value refreshes the totals without a redraw, as a full count would', async () => {
  const state = {
    formato: 2, unit: 'individuos', example: false,
    sites: [{ id: 'a', code: 'P1', name: '' }, { id: 'b', code: 'P2', name: '' }, { id: 'c', code: 'P3', name: '' }],
    species: [{ name: 'Baetis sp.', counts: { a: 1, b: 2 } }, { name: 'Elmidae', counts: { c: 4 } }, { name: 'Hydra', counts: {} }],
  };
  await withSheet('zooplancton', state, async (page) => {
    const shown = () => page.$$eval('#sheet td[data-tot], #sheet td[data-f]', (tds) => tds.map((td) => td.textContent));
    const table = await page.$('#sheet');
    // A row becomes present, a value grows, a row stops being present, a decimal.
    for (const [r, c, text] of [[3, 2, '5'], [1, 1, '10'], [2, 3, ''], [1, 3, '0,5']]) {
      await page.fill(cell(r, c), text);
      const incremental = await shown();
      await page.evaluate(() => window.aquor.sheet.updateTotals());
      assert.deepEqual(incremental, await shown(), `after ${text || 'emptying'} at ${r},${c}`);
    }
    // Row totals (the ghost row's empty), then S and N per site and for the Total column.
    assert.deepEqual(await shown(), ['12,5', '0', '5', '', '1', '2', '1', '2', '10', '7', '0,5', '17,5']);
    assert.equal(await table.evaluate((t) => t.isConnected), true, 'no redraw');
  });
});

test('the look: an upright "0" placeholder, an attribute header clear of its borders', async () => {
  const state = { formato: 2, unit: 'conteo', example: false, sites: [{ id: 'a', code: 'P1', name: '', estados: { fitoplancton: 'relevado' } }], species: [{ name: 'Microcystis', clase: 'fitoplancton', counts: {} }] };
  await withSheet('fitoplancton', state, async (page) => {
    const styles = await page.$$eval('#sheet input.n', (els) => els.map((el) => getComputedStyle(el, '::placeholder').fontStyle));
    assert.ok(styles.length >= 4);
    assert.deepEqual([...new Set(styles)], ['normal'], 'ghost cells included');
    // The header text keeps at least 4 px from each side of its cell.
    const gap = await page.$eval('#sheet thead th.attr', (th) => {
      const range = document.createRange();
      range.selectNodeContents(th);
      const t = range.getBoundingClientRect();
      const c = th.getBoundingClientRect();
      return [t.left - c.left, c.right - t.right];
    });
    assert.ok(gap[0] >= 4 && gap[1] >= 4, JSON.stringify(gap));
  });
});

test('a block pasted over a big sheet and its undo change only their cells', async () => {
  const sites = Array.from({ length: 60 }, (_, j) => ({ id: 's' + j, code: 'P' + (j + 1), name: '', estado: 'relevado' }));
  const species = Array.from({ length: 300 }, (_, i) => ({ name: `T${i + 1}`, family: '', counts: { s0: i + 1, s5: 2 } }));
  const state = { formato: 2, unit: 'individuos', example: false, sites, species };
  await withSheet('zooplancton', state, async (page, home) => {
    // The rows and columns around the first drawing follow once the page is
    // idle: they are in before the changes are watched.
    await page.evaluate(() => new Promise((r) => setTimeout(() => requestIdleCallback(r, { timeout: 3000 }), 500)));
    await page.evaluate(() => {
      window.__muts = [];
      window.__obs = new MutationObserver((m) => window.__muts.push(...m));
      window.__obs.observe(document.querySelector('#sheet'), { subtree: true, childList: true, characterData: true, attributes: true });
      window.__table = document.querySelector('#sheet');
    });
    // Values, a negative and a text: counted, shown as written and marked.
    await paste(page, cell(5, 5), '11\t-2\nabc\t14\n');
    assert.equal(await toast(page), 'Se pegaron 4 celdas · 1 celda no numérica tomada como 0 · 1 valor negativo tomado como 0');
    const changed = await page.evaluate(() => {
      const inputs = new Set(window.__muts.map((m) => m.target).filter((t) => t instanceof HTMLInputElement));
      const added = window.__muts.reduce((a, m) => a + m.addedNodes.length, 0);
      window.__muts = [];
      return { inputs: inputs.size, added, same: document.querySelector('#sheet') === window.__table };
    });
    assert.deepEqual(changed, { inputs: 2, added: 7, same: true }, 'the two marked inputs; texts of 2 row totals, 2 columns × S and N, the total N');
    assert.deepEqual(
      await page.$$eval(['#sheet input[data-r="5"][data-c="6"]', '#sheet input[data-r="6"][data-c="5"]', '#sheet input[data-r="5"][data-c="5"]'].join(','),
        (els) => els.map((e) => [e.value, e.className, e.title])),
      [['11', 'n', ''], ['-2', 'n zeroed', 'No es un número positivo: cuenta como 0'], ['abc', 'n zeroed', 'No es un número positivo: cuenta como 0']],
    );
    // Values typed directly are not written back into their inputs.
    assert.equal(await page.textContent('#sheet td[data-tot="5"]'), '16');
    await saved(home, 'zooplancton', (x) => x.species[4].counts.s4 === 11, 'the block');
    await page.click('#toastActions button');
    await saved(home, 'zooplancton', (x) => x.species[4].counts.s4 === undefined && x.species[5].counts.s5 === 2, 'the undone block');
    assert.deepEqual(home.readState('zooplancton').species, species);
    const undone = await page.evaluate(() => ({
      same: document.querySelector('#sheet') === window.__table,
      values: ['5,5', '5,6', '6,5', '6,6'].map((k) => { const [r, c] = k.split(','); const e = document.querySelector(`#sheet input[data-r="${r}"][data-c="${c}"]`); return [e.value, e.className]; }),
      total: document.querySelector('#sheet td[data-tot="5"]').textContent,
    }));
    assert.deepEqual(undone, { same: true, values: [['', 'n'], ['2', 'n'], ['', 'n'], ['2', 'n']], total: '7' });
  });
});

test('typing a value that counts as 0 marks it; a number clears the mark', async () => {
  const state = { formato: 2, unit: 'individuos', example: false, sites: [{ id: 'a', code: 'P1', name: '' }], species: [{ name: 'Baetis', counts: { a: 4 } }] };
  await withSheet('macro', state, async (page, home) => {
    await page.fill(cell(1, 1), '-5');
    const look = () => page.$eval(cell(1, 1), (e) => [e.value, e.classList.contains('zeroed'), e.title]);
    assert.deepEqual(await look(), ['-5', true, 'No es un número positivo: cuenta como 0']);
    await saved(home, 'macro', (x) => !('a' in x.species[0].counts), 'the zeroed cell');
    assert.equal(await page.textContent('#sheet td[data-tot="1"]'), '0');
    await page.fill(cell(1, 1), '6');
    assert.deepEqual(await look(), ['6', false, '']);
  });
});

test('after a paste on an empty sheet every row in view is drawn', async () => {
  const lines = ['Taxón\tP1\tP2'];
  for (let i = 1; i <= 120; i++) lines.push(`T${i}\t${i}\t`);
  await withWorkbench({ id: 'zooplancton', pageOptions: { viewport: { width: 1366, height: 1000 } } }, async (page) => {
    await paste(page, cell(0, 0), lines.join('\n'));
    await page.evaluate(() => document.querySelector('.sheet-wrap').scrollIntoView());
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const rows = await page.evaluate(() => {
      const box = document.querySelector('.sheet-wrap').getBoundingClientRect();
      const out = [];
      for (let y = box.top + 45; y < Math.min(box.bottom, innerHeight) - 70; y += 20) {
        const tr = document.elementFromPoint(box.left + 40, y)?.closest('tr');
        out.push(tr && tr.dataset.row ? Number(tr.dataset.row) : null);
      }
      return out;
    });
    assert.ok(rows.length >= 10, `${rows.length} probes`);
    assert.deepEqual(rows.filter((r) => r === null), [], JSON.stringify(rows));
    assert.ok(Math.max(...rows) > 13);
  });
});

test('scrolled across and down a wide sheet, every cell in view is drawn in its place', async () => {
  for (const id of ['zooplancton', 'macro']) {
    const sites = Array.from({ length: 80 }, (_, j) => ({ id: 's' + j, code: 'P' + (j + 1), name: '', estado: 'relevado' }));
    const species = Array.from({ length: 400 }, (_, i) => ({ name: `T${i + 1}`, family: '', counts: { [`s${i % 80}`]: i + 1 } }));
    await withWorkbench({ id, state: { formato: 2, unit: 'individuos', example: false, sites, species }, pageOptions: { viewport: { width: 1366, height: 1000 } } }, async (page) => {
      for (const [top, left] of [[0, 0], [29 * 150, 84 * 30], [29 * 390, 84 * 75], [29 * 20, 84 * 5]]) {
        const probe = await page.evaluate(async ([t, l]) => {
          const wrap = document.querySelector('.sheet-wrap');
          wrap.scrollIntoView();
          wrap.scrollTop = t;
          wrap.scrollLeft = l;
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r))));
          const box = wrap.getBoundingClientRect();
          const name = wrap.querySelector('th.corner').getBoundingClientRect();
          const out = [];
          for (let y = box.top + 45; y < Math.min(box.bottom, innerHeight) - 70; y += 47)
            for (let x = name.right + 10; x < box.right - 20; x += 61) {
              const el = document.elementFromPoint(x, y);
              // A spacer standing for cells out of the drawn part is a blank.
              if (!el || el.closest('.hsp, tr.spacer')) out.push(null);
              else if (el.matches('input.n')) out.push([Number(el.dataset.r), Number(el.dataset.c)]);
            }
          return { out, sites: wrap.querySelectorAll('thead th.site').length };
        }, [top, left]);
        assert.deepEqual(probe.out.filter((p) => p === null).length, 0, `${id} at ${top},${left}`);
        assert.ok(probe.sites < 60, `${id}: ${probe.sites} site headers drawn`);
        // Cells in view show their rows' values where they belong.
        const wrong = await page.evaluate((cells) => cells.filter(([r, c]) => {
          const el = document.querySelector(`#sheet input[data-r="${r}"][data-c="${c}"]`);
          const sp = window.aquor.state.species[r - 1];
          const want = sp && (r - 1) % 80 === c - 1 ? String(r) : '';
          return el.value !== want;
        }), probe.out);
        assert.deepEqual(wrong, [], `${id} at ${top},${left}`);
      }
    });
  }
});
