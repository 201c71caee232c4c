// Tab 3, "Diversidad beta": the three similarity matrices between the sites
// as heat maps, each with its copy for a spreadsheet, and the average-linkage
// dendrogram of the index the user picks.
import * as B from './beta.js';
import { heatLayout, heatmap, scaleBarSvg } from '../charts/heatmap.js';
import { dendrogram } from '../charts/dendrogram.js';
import { betaSheetSteps } from './book-beta.js';
import { makeBetaRun } from './beta-run.js';

const EXPLAIN = {
  jac: 'sólo presencia o ausencia: especies compartidas sobre el total de ambos sitios.',
  mh: 'usa abundancias; pesa las especies dominantes y es poco sensible a la riqueza y al tamaño de muestra.',
  bc: 'usa abundancias; compara las cantidades especie por especie.',
};

const TOO_FEW = 'Hacen falta al menos dos sitios relevados con registros.';

// The tab's frame: the head, the maps' box, the cluster card with its
// index buttons.
function skeletonHtml(esc) {
  return (
    '<div class="card" id="betaHead"></div>' +
    '<div id="betaJob"></div>' +
    '<div id="betaMaps"></div>' +
    '<div class="card" id="betaCluster"><div class="card-head"><h2>Cluster UPGMA</h2>' +
    '<div class="seg" role="group" aria-label="Índice del cluster">' +
    B.INDICES.map((x) => `<button type="button" class="btn btn-small" data-cl="${x.key}" aria-pressed="false"><span data-notr>${esc(x.name)}</span></button>`).join('') +
    '</div><label class="group-by" hidden>Colorear por grupo <select id="betaGroups"></select></label></div>' +
    '<div class="chart dendro" id="betaDendro"></div><p class="hint dg-cap" id="betaCap"></p></div>'
  );
}

// The head card: its title (with the view's chip, HTML) and what each
// index weighs. pl: the taxa of the view, in the plural.
function headHtml(chip, pl, esc) {
  return (
    `<div class="card-head"><h2>Similitud entre sitios${chip}</h2></div>` +
    `<p class="intro">Cuánto se parecen los sitios en su composición de ${esc(pl)}.</p>` +
    '<ul class="beta-idx">' +
    B.INDICES.map((x) => `<li><b data-notr>${esc(x.name)}</b> · <span>${esc(EXPLAIN[x.key])}</span></li>`).join('') +
    '</ul>'
  );
}

// A card per index, each with its copy button, map and scale boxes.
function mapsHtml(esc) {
  return B.INDICES.map(
    (x) =>
      `<div class="card hm-card" data-idx="${x.key}"><div class="card-head"><div><h3 data-notr>${esc(x.name)}</h3>` +
      `<p class="hint">${esc(x.sub)}</p></div><div class="actions"><button type="button" class="btn btn-small" data-copy="${x.key}">Copiar matriz</button></div></div>` +
      `<div class="chart hm-map" data-map="${x.key}"></div><div class="chart hm-scale" data-scale="${x.key}"></div></div>`,
  ).join('');
}

// The tree's caption: the index, the linkage and the cophenetic r.
const treeCaption = (name, r, esc, fmt) =>
  `<span data-notr>${esc(name)}</span> · <span>ligamiento promedio</span> · <span>correlación cofenética</span> ` +
  `<span data-notr>${esc(r === null ? '—' : fmt(r, 3))}</span>`;

// Draws index `key`'s map and scale in `host` (job: { sites, M, width }).
function drawMap(host, key, job, ctx) {
  const x = B.indexOf(key);
  const mapEl = host.querySelector(`[data-map="${key}"]`);
  const width = job.width ?? mapEl.clientWidth;
  const res = heatmap(mapEl, job.sites, job.M, key, x.name, ctx, width);
  const scale = host.querySelector(`[data-scale="${key}"]`);
  scale.innerHTML = scaleBarSvg({ key, caption: x.caption, fmt: ctx.fmt, W: Math.min(res.width, Math.max(240, width || 240)) });
}

// Which heat-map cards are near the window, through an observer of the
// cards (none without IntersectionObserver), and what each still has to
// draw (`pending`): a card coming near draws it with draw(key, job).
function mapWatch(draw) {
  const near = new Map();
  const pending = new Map();
  let observer = null;
  return {
    near, pending,
    observing: () => observer !== null,
    watch(host) {
      if (observer) observer.disconnect();
      observer = null;
      near.clear();
      pending.clear();
      if (typeof IntersectionObserver !== 'function') return;
      observer = new IntersectionObserver(
        (entries) => {
          for (const e of entries) {
            const key = e.target.dataset.idx;
            near.set(key, e.isIntersecting);
            const job = pending.get(key);
            if (e.isIntersecting && job) {
              pending.delete(key);
              draw(key, job);
            }
          }
        },
        { rootMargin: '600px 0px' },
      );
      for (const card of host.querySelectorAll('.hm-card')) observer.observe(card);
    },
    stop() {
      if (observer) observer.disconnect();
      observer = null;
      pending.clear();
    },
  };
}

// The three heat-map cards in their grid, each with its copy button.
function buildMapCards(host, lay, esc, copyMatrix) {
  const maps = host.querySelector('#betaMaps');
  maps.className = 'beta-maps';
  maps.style.gridTemplateColumns = `repeat(auto-fit, minmax(min(100%, ${lay.minW}px), 1fr))`;
  maps.innerHTML = mapsHtml(esc);
  for (const b of maps.querySelectorAll('[data-copy]')) b.addEventListener('click', () => copyMatrix(b.dataset.copy));
}

// The factor whose levels mark the dendrogram's leaves (by: its key, ''
// for none; page memory): the choice's options, and the levels of sites.
function groupChoice(ctx) {
  const { esc } = ctx;
  const factors = () => ctx.registry.siteFactors.flatMap((f) => (typeof f === 'function' ? f(ctx) : f));
  const me = {
    by: '',
    // The options, and a choice that redraws the tree.
    fill(sel, redraw) {
      sel.onchange = () => {
        me.by = sel.value;
        redraw();
      };
      const fs = factors();
      if (!fs.some((f) => f.k === me.by)) me.by = '';
      // Written again only when the factors changed: the card is not
      // touched by a drawing that changes nothing in it.
      const sig = JSON.stringify([me.by, fs.map((f) => [f.k, f.name])]);
      if (sel.dataset.sig === sig) return;
      sel.dataset.sig = sig;
      sel.closest('label').hidden = fs.length === 0;
      sel.innerHTML =
        `<option value=""${me.by ? '' : ' selected'}>${esc('ninguno')}</option>` +
        fs.map((f) => `<option value="${esc(f.k)}" data-notr${f.k === me.by ? ' selected' : ''}>${esc(f.name)}</option>`).join('');
    },
    of(sites) {
      const f = factors().find((x) => x.k === me.by);
      return f ? { name: f.name, levels: f.levels, levelOf: (i) => f.levels.indexOf(f.levelOf(sites[i].id)) } : null;
    },
  };
  return me;
}

// One choice per page.
const CHOICES = new WeakMap();
const choiceOf = (ctx) => CHOICES.get(ctx) ?? CHOICES.set(ctx, groupChoice(ctx)).get(ctx);

export function makeBeta(ctx) {
  const { esc, D } = ctx;
  // The index of the dendrogram lives in page memory only, as its factor.
  let clIdx = 'mh';
  let host = null;
  // What the heat-map cards were built for: the number of compared sites and
  // the card width, or 'empty' for the message card.
  let built = null;
  // What the tab computes, once per change of the state or of the view:
  // the sites compared with their vectors, the three matrices (for the
  // drawings and the copies alike), and the trees built so far by index.
  let computed = null;
  function compute() {
    const t = ctx.rows();
    if (computed && computed.table === t) return computed;
    const c = B.comparedSites(t.active, t.vecOf);
    computed = { table: t, c, M: c.sites.length >= 2 ? B.simMatrices(c.vectors) : null, trees: {} };
    return computed;
  }
  const compared = () => compute().c;

  // A large table's work runs off the page (beta-run.js).
  const run = makeBetaRun(ctx);
  const treeOf = (key) => {
    const k = compute();
    k.trees[key] ??= B.upgma(k.M[key]);
    return k.trees[key];
  };

  function skeleton(panel) {
    panel.innerHTML = skeletonHtml(esc);
    for (const b of panel.querySelectorAll('[data-cl]')) {
      b.addEventListener('click', () => {
        clIdx = b.dataset.cl;
        pressCluster();
        // The job under way draws the tree it is pressed for.
        if (run.busy()) return;
        const c = compared();
        // The width of the last drawing: reading it again would lay out the
        // maps first.
        if (c.sites.length >= 2) drawTree(c, treeWidth || undefined);
      });
    }
    built = null;
  }

  function pressCluster() {
    for (const b of host.querySelectorAll('[data-cl]')) b.setAttribute('aria-pressed', String(b.dataset.cl === clIdx));
  }

  const buildMaps = (lay) => buildMapCards(host, lay, esc, copyMatrix);

  function showTooFew() {
    const maps = host.querySelector('#betaMaps');
    if (built !== 'empty') {
      maps.className = '';
      maps.style.gridTemplateColumns = '';
      maps.innerHTML = `<div class="card"><p class="empty">${esc(TOO_FEW)}</p></div>`;
      built = 'empty';
    }
    // The tree needs what the maps need: the card says so too.
    host.querySelector('#betaDendro').innerHTML = `<p class="empty">${esc(TOO_FEW)}</p>`;
    host.querySelector('#betaCap').textContent = '';
    watcher.stop();
  }

  let treeWidth = 0;
  function drawTree(c, width) {
    const x = B.indexOf(clIdx);
    const t = treeOf(x.key);
    const el = host.querySelector('#betaDendro');
    treeWidth = width ?? el.clientWidth;
    dendrogram(el, c.sites, t.root, x.name, ctx, treeWidth, choiceOf(ctx).of(c.sites));
    host.querySelector('#betaCap').innerHTML = treeCaption(x.name, t.r, esc, ctx.fmt);
    return t;
  }

  // A map far below the window is drawn when it comes near: a drawing of
  // 60 sites holds thousands of cells. The first map is always drawn at
  // once; `near` follows the cards through an observer, and `pending` keeps
  // what a card still has to draw.
  const watcher = mapWatch((key, job) => drawCard(key, job));
  const { near, pending } = watcher;

  const drawCard = (key, job) => drawMap(host, key, job, ctx);

  function render(panel) {
    if (host !== panel || !panel.querySelector('#betaMaps')) {
      host = panel;
      run.stop();
      skeleton(panel);
    }
    // Widths of a drawing already there are read first, while the layout is
    // still clean.
    const mapWidths = () => B.INDICES.map((x) => host.querySelector(`[data-map="${x.key}"]`)?.clientWidth || 0);
    const dendroEl = host.querySelector('#betaDendro');
    let widths = built && built !== 'empty' ? mapWidths() : null;
    let dendroW = dendroEl.clientWidth;
    pressCluster();
    choiceOf(ctx).fill(host.querySelector('#betaGroups'), () => !run.busy() && compared().sites.length >= 2 && drawTree(compared(), treeWidth || undefined));
    const chip = D.MULTI ? ` <span class="chip accent">${esc(ctx.views.viewLabel())}</span>` : '';
    host.querySelector('#betaHead').innerHTML = headHtml(chip, ctx.views.viewPl(), esc);
    const t = ctx.rows();
    const drawJob = (k, shown) => {
      computed = k;
      if (shown) render(host);
    };
    if (!(computed && computed.table === t) && run.start(t, host, drawJob, clIdx)) return;
    const k = compute();
    const c = k.c;
    if (c.sites.length < 2) {
      showTooFew();
      return;
    }
    const lay = heatLayout(c.sites);
    const key = `${c.sites.length}:${lay.minW}`;
    if (built !== key) {
      buildMaps(lay);
      built = key;
      watcher.watch(host);
      widths = mapWidths();
      dendroW = dendroEl.clientWidth;
    }
    B.INDICES.forEach((x, i) => {
      const job = { sites: c.sites, M: k.M[x.key], width: widths[i] };
      if (i === 0 || !watcher.observing() || near.get(x.key)) {
        pending.delete(x.key);
        drawCard(x.key, job);
      } else {
        // What it showed is out of date; it is drawn again when it comes near.
        pending.set(x.key, { ...job, width: undefined });
        host.querySelector(`[data-map="${x.key}"]`).replaceChildren();
        host.querySelector(`[data-scale="${x.key}"]`).replaceChildren();
      }
    });
    drawTree(c, dendroW);
  }

  async function copyMatrix(key) {
    const x = B.indexOf(key);
    if (run.busy()) return;
    const k = compute();
    if (!k.M) return;
    const ok = await ctx.copyText(B.matrixText(k.c.sites, k.M[key], ctx.copyNum));
    ctx.toast(ok ? `Matriz de ${x.name} copiada` : 'No se pudo copiar desde el navegador');
  }

  return { render, compared, cluster: () => clIdx, groupBy: () => choiceOf(ctx).by };
}

// The registration: the tab, drawn by a closure of its own.
export function betaFeature(ctx) {
  const tab = makeBeta(ctx);
  // The workbook compares the sites that have a code or a name, as its
  // other sheets list them.
  const sheet = (book) => {
    const t = ctx.rows();
    const c = B.comparedSites(t.shown, t.vecOf);
    return betaSheetSteps(book, { sites: c.sites, vectors: c.vectors, fmt: ctx.fmt });
  };
  return {
    name: 'beta',
    api: tab,
    tabs: [{ id: 'tab-beta', frag: 'beta', n: 3, title: 'Diversidad beta', render: (panel) => tab.render(panel) }],
    sheets: [{ n: 4, build: sheet }],
    // The indices for the other features that work on similarities.
    similarities: B.INDICES.map((x) => ({ key: x.key, name: x.name, matrix: (vectors) => B.simMatrices(vectors, [x.key])[x.key] })),
    bookParams: [
      () => [
        { label: 'Similitud del dendrograma en pantalla', value: { text: B.indexOf(tab.cluster()).name } },
        { label: 'Similitudes del libro', value: { text: 'Jaccard, Morisita-Horn y Bray-Curtis (las tres)' } },
        { label: 'Agrupamiento', value: { text: 'UPGMA (ligamiento promedio) sobre 1 − similitud' } },
      ],
    ],
  };
}
