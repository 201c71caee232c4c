// The correlation and PCA tab's choices and texts, as pure functions: the
// variable lists, the PCA choice and how it is kept, the note under the
// PCA's heading, the subtitle, and the texts under the charts.
import { pcaBaseVars, communityVars } from '../frame/sitevars.js';

// The diversity on the y axis of the two scatter plots.
export const DIVS = [
  { k: 'H', label: 'Shannon (H′)', sym: 'H′', d: 2, button: 'Shannon H′' },
  { k: 'Simp', label: 'Simpson (1 − D)', sym: '1 − D', d: 2, button: 'Simpson 1 − D' },
];

// The PCA choice at start.
export const START = ['S', 'N', 'J', 'H'];

export const LEAD =
  'Cada punto es un sitio de monitoreo. La recta resume la tendencia entre sitios y la banda sombreada es su intervalo de confianza del 95 %.';
export const PCA_FOOT =
  'El PCA trabaja con las variables estandarizadas (media 0, desvío 1), así la abundancia no pesa más sólo por tener números grandes. Las flechas muestran la correlación de cada variable con los dos ejes, escaladas para verse junto a los sitios: sitios hacia donde apunta una flecha tienen valores altos de esa variable. Qué variables entran lo decides tú; si dos están muy correlacionadas, el primer eje queda dominado por ellas.';
export const FQC_NONE =
  'Todavía no hay variables fisicoquímicas con valores en al menos 3 sitios. Se cargan en la pestaña 2, Diversidad alfa (son opcionales).';
const FQC_FOOT =
  'Muchas correlaciones a la vez: alguna puede salir significativa por azar. Una correlación no demuestra causa. Los valores bajo el límite de detección no entran.';

// Background of a correlation cell: red for r ≥ 0, blue below, alpha
// 0.6·min(1, |r|); white text beyond |r| 0.75.
export function corrLook(r) {
  const a = Math.round(0.6 * Math.min(1, Math.abs(r)) * 1000) / 1000;
  const bg = r >= 0 ? `rgba(176, 56, 29, ${a})` : `rgba(42, 120, 214, ${a})`;
  return { bg, white: Math.abs(r) > 0.75 };
}

// A label without its trailing parenthesised part: "Densidad total (N)" →
// "Densidad total".
export const bareLabel = (label) => String(label).replace(/\s*\([^()]*\)\s*$/, '');

// The environmental (physico-chemical) variables with a number in at least
// 3 of the rows.
export const withData = (rows, vars) =>
  vars.filter((v) => rows.reduce((k, r) => k + (typeof r[v.k] === 'number' && Number.isFinite(r[v.k]) ? 1 : 0), 0) >= 3);

// Every variable list of the tab, from the catalogue and what the features
// offer. `env` are the environmental variables ({ k, label, sym, d }), `rows`
// the analysis rows.
//   community  the community variables of the correlation matrix
//   env        the environmental variables with data
//   pca        the PCA's chips: { base, idx, env }, and all of them in order
//   all        every PCA variable, with data or not, in order (what a stored
//              choice may name)
export function varLists({ unit, siteField = null, idx = [], env = [], rows = [] }) {
  const base = pcaBaseVars(unit, siteField);
  const envMarked = env.map((v) => ({ ...v, env: true }));
  const had = withData(rows, envMarked);
  // A water variable that is one of the base ones (the altitude, C) has
  // its base chip already.
  const baseKeys = new Set(base.map((v) => v.k));
  const own = (list) => list.filter((v) => !baseKeys.has(v.k));
  return {
    community: communityVars(unit, idx),
    env: had,
    pca: { base, idx, env: own(had), list: [...base, ...idx, ...own(had)] },
    all: [...base, ...idx, ...own(envMarked)],
  };
}

// A stored choice ("S,N,fq:ph") read back: the known keys, when at least two.
export function readChoice(text, known) {
  if (!text) return null;
  const ok = new Set(known);
  const keys = String(text).split(',').filter((k) => ok.has(k));
  return keys.length >= 2 ? keys : null;
}

// The choice kept to the variables offered, in the order chosen.
export const keepOffered = (sel, offered) => {
  const ok = new Set(offered.map((v) => v.k));
  return sel.filter((k) => ok.has(k));
};

// The choice after a change of the chips: the checked keys in list order,
// or null when fewer than two remain (the PCA needs two).
export function choiceAfter(checked, list) {
  if (checked.length < 2) return null;
  return list.map((v) => v.k).filter((k) => checked.includes(k));
}

// The note above the PCA: the sites left out and why, the variables that do
// not vary, the pairs that are highly correlated; '' when there is none.
// `chosen` are the chosen variables, `taxSolo` the configuration's words
// for a single taxon ("un solo taxón", "una sola especie").
export function pcaNote(res, chosen, opts) {
  return pcaNoteParts(res, chosen, opts).join('');
}

// The same note in pieces, each translated on its own: a list of labels or
// of correlated pairs read as one text would be cut in the wrong places.
export function pcaNoteParts(res, chosen, { taxSolo, fmt }) {
  const out = [];
  const sentence = (parts) => {
    if (out.length) out.push(' ');
    out.push(...parts);
  };
  const list = (items, sep) => items.flatMap((t, i) => (i ? [sep, t] : [t]));
  if (res.dropped && res.dropped.length) {
    const codes = res.dropped.map((r) => r.s.code || r.s.name).join(', ');
    const reason = chosen.some((v) => v.k === 'C')
      ? ' (por ejemplo, la altitud)'
      : chosen.some((v) => v.env)
        ? ' (por ejemplo, un fisicoquímico vacío o bajo el límite de detección)'
        : '';
    sentence([
      `Quedan fuera ${codes}: les falta algún valor en las variables elegidas${reason}, o tienen ${taxSolo || 'una sola especie'} y Pielou no se puede calcular.`,
    ]);
  }
  if (res.constant && res.constant.length) {
    sentence([...list(res.constant.map((v) => v.label), ', '), ' ', 'no cambia entre sitios y no entra.']);
  }
  if (res.high && res.high.length) {
    // A label may itself begin like a text of the dictionary
    // ("Conductividad (µS/cm)"): the labels stand apart from the words.
    const pairs = res.high.map((h) => [h.a.label, ' ', 'y', ' ', h.b.label, ' ', `están muy correlacionadas (r = ${fmt(h.r, 2)})`]);
    sentence([...pairs.flatMap((p, i) => (i ? ['; ', ...p] : p)), ': ', 'el primer eje queda dominado por ellas.']);
  }
  return out;
}

// The PCA's subtitle.
export function pcaSubtitle(res, fmt) {
  const cum = res.comps[Math.min(1, res.comps.length - 1)].cum;
  return `${res.n} sitios · ${res.p} variables estandarizadas · CP 1 y CP 2 explican ${fmt(cum, 1)} % de la varianza`;
}

// The text under the two scatter plots; `reg` is the last regression that
// could be fitted, or null.
export function scatterFoot(reg, fmt) {
  let foot = 'La r de Pearson mide cuánto se alinean los sitios sobre la recta: cerca de 1 o −1, mucho; cerca de 0, nada. ';
  if (reg) {
    foot += `Con ${reg.n} sitios, |r| tiene que superar ${fmt(reg.rCrit, 2)} para que p < ${fmt(0.05, 2)}: con pocos sitios, tómalo como orientativo. `;
  }
  return foot + 'La pendiente dice cuánto cambia la diversidad por cada unidad más en el eje x.';
}

// The text under the physico-chemical pair's plot.
export const pairFoot = (reg, fmt) =>
  (reg && reg.ok ? `Con ${reg.n} sitios, |r| tiene que superar ${fmt(reg.rCrit, 2)} para que p < ${fmt(0.05, 2)}. ` : '') + FQC_FOOT;

// The subtitle of the correlation matrix.
export const fqcIntro = (n) =>
  `r de Pearson entre cada variable fisicoquímica y la comunidad (${n} sitios). En negrita y con *, p < 0,05. Haz clic en una celda para ver su gráfico.`;
