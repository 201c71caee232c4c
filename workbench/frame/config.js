// The five group configurations. Each group page carries exactly one of them
// as GROUP; everything that differs between the workbenches is switched by a
// member of GROUP or by a switch derived from it (see derive()).

const FQ_VARS = (macro) => [
  { id: 'ph', name: 'pH', units: [''] },
  { id: 'temp', name: 'Temperatura', units: ['°C'] },
  { id: 'cond', name: 'Conductividad', units: ['µS/cm', 'mS/cm'] },
  { id: 'od', name: 'OD', units: macro ? ['mg/L', '%'] : ['mg/L', '% sat.'] },
  { id: 'tds', name: 'TDS', units: macro ? ['mg/L', 'ppm', 'g/L'] : ['mg/L', 'g/L'] },
];

const ALPHA = ['S', 'N', 'H', 'Simp', 'D', 'Mg', 'J'];

const NOTE_DENS_FITO =
  'Con densidades, N es la suma de las densidades y las proporciones se calculan sobre esa suma. Margalef se pensó para conteos: con densidad sirve sólo para comparar sitios entre sí. Nygaard usa número de taxones: la medida no lo cambia.';
const NOTE_DENS_BENTOS =
  'Con densidades, N es la suma de las densidades y las proporciones se calculan sobre esa suma. Margalef se pensó para conteos: con densidad sirve sólo para comparar sitios entre sí.';
const NOTE_DENS_ZOO =
  'Con densidades, N es la suma de las densidades y las proporciones se calculan sobre esa suma. Margalef se pensó para conteos de individuos: con densidad sirve sólo para comparar sitios entre sí.';

const CONTEO = { id: 'conteo', label: 'Conteo (células, individuos o valvas)', plural: 'conteo' };
const dens = (id, label, plural, note) => ({
  id, label, plural, nLabel: 'Densidad total (N)', nShort: 'Densidad', note,
});

export const CONFIGS = {
  macro: {
    key: 'aquor-macroinvertebrados-v1',
    appId: 'aquor-macroinvertebrados',
    prefix: 'P',
    simpleTable: true,
    archivoRespaldo: 'datos-macroinvertebrados.respaldo.json',
    tablaIntro:
      'Primera fila los sitios; primera columna los taxones, al nivel que se haya llegado: especie, género, familia o un grupo como Oligochaeta. La Familia, a la izquierda, se completa sola: Aquor la propone y la marca en azul; lo que escribas tú no lo cambia. Los índices bióticos se calculan con esa familia. Una celda vacía cuenta como cero.',
    nombre: 'Aquor Macroinvertebrados',
    taxLabel: 'Taxón', taxOne: 'taxón', taxGender: 'm', taxPl: 'taxones',
    grupoPl: 'macroinvertebrados',
    units: [{ id: 'individuos', label: 'Individuos', plural: 'individuos' }],
    alphaIndices: ALPHA,
    fq: FQ_VARS(true),
    fqLabel: 'Fisicoquímicos',
    sites: [], species: [],
    biotic: true,
    siteField: {
      key: 'altitud', label: 'Altitud (m s.n.m.)', sym: 'Alt', short: 'altitud',
      pcaLabel: 'Altitud', pcaSym: 'Alt (m)', d: 0,
      note: 'Altitud (m s.n.m.): un valor por sitio. El ABI está calibrado para los Andes desde 2000 m; bajo esa altitud se calcula igual y se marca.',
    },
    attrs: [{
      key: 'familia', label: 'Familia', kind: 'familia', header: '^famil', placeholder: '',
      emptyTitle: "Sin familia: sin ella el taxón no entra en el BMWP', el ASPT' ni el ABI",
      help: 'Se completa sola desde el nombre del taxón. En azul, propuesta de Aquor; en ámbar, grafía corregida o género ambiguo. Escribe encima para cambiarla; bórrala para volver a la propuesta.',
    }],
    attrsLeft: true,
    famAuto: { reino: 'Animalia' },
  },
  fitoplancton: {
    key: 'aquor-fitoplancton-v1',
    appId: 'aquor-fitoplancton',
    prefix: 'FI-',
    simpleTable: true,
    archivoRespaldo: 'datos-fitoplancton.respaldo.json',
    tablaIntro:
      'Una planilla: la primera fila son los sitios y la primera columna, los taxones. Sigue una columna con el Grupo (para los cocientes de Nygaard; se completa solo desde GBIF). Una celda vacía cuenta como cero. Los fisicoquímicos (opcionales) se cargan en la pestaña de diversidad alfa.',
    nombre: 'Aquor Fitoplancton',
    taxLabel: 'Taxón', taxOne: 'taxón', taxGender: 'm', taxPl: 'taxones',
    grupoPl: 'fitoplancton',
    units: [CONTEO, dens('cel_ml', 'Densidad (cél/mL)', 'cél/mL', NOTE_DENS_FITO),
      dens('cel_l', 'Densidad (cél/L)', 'cél/L', NOTE_DENS_FITO)],
    alphaIndices: ALPHA,
    fq: FQ_VARS(false),
    sites: [], species: [],
    subgroups: [{
      id: 'fitoplancton', label: 'Fitoplancton', pl: 'fitoplancton', one: 'Taxón', indices: ['nygaard'],
      attrs: [{
        key: 'grupo', label: 'Grupo', kind: 'nygaard', header: '^(grupo|group)', placeholder: 'grupo',
        emptyTitle: 'Sin grupo: este taxón no entra en los cocientes de Nygaard',
        help: 'Grupo de Nygaard: Cianobacterias, Chlorococcales, Desmidiáceas, Diatomeas centrales, Diatomeas pennadas, Euglenofitas u Otro',
        list: ['Cianobacterias', 'Chlorococcales', 'Desmidiáceas', 'Diatomeas centrales', 'Diatomeas pennadas', 'Euglenofitas', 'Otro'],
      }],
    }],
    noConjunto: true,
    viewNote: '',
    fito: true,
    taxonline: true,
  },
  fitobentos: {
    key: 'aquor-fitobentos-v1',
    appId: 'aquor-fitobentos',
    prefix: 'FI-',
    simpleTable: true,
    archivoRespaldo: 'datos-fitobentos.respaldo.json',
    tablaIntro:
      'Una planilla: la primera fila son los sitios y la primera columna, los taxones. Una celda vacía cuenta como cero. Los fisicoquímicos (opcionales) se cargan en la pestaña de diversidad alfa.',
    nombre: 'Aquor Fitobentos',
    taxLabel: 'Taxón', taxOne: 'taxón', taxGender: 'm', taxPl: 'taxones',
    grupoPl: 'fitobentos',
    units: [CONTEO, {
      id: 'cel_cm2', label: 'Densidad (cél/cm²)', plural: 'cél/cm²', nLabel: 'Densidad total (N)',
      nShort: 'Densidad', note: NOTE_DENS_BENTOS,
    }],
    alphaIndices: ALPHA,
    fq: FQ_VARS(false),
    sites: [], species: [],
    subgroups: [{ id: 'fitobentos', label: 'Fitobentos', pl: 'fitobentos', one: 'Taxón', indices: [], attrs: [] }],
    noConjunto: true,
    viewNote: '',
    fito: false,
    taxonline: false,
    descartarCodigo: true,
    diatomeas: true,
  },
  zooplancton: {
    key: 'aquor-zooplancton-v1',
    appId: 'aquor-zooplancton',
    prefix: 'ZP-',
    simpleTable: true,
    archivoRespaldo: 'datos-zooplancton.respaldo.json',
    tablaIntro:
      'Una planilla: la primera fila son los sitios y la primera columna, los taxones. Los valores son individuos o densidad, según «Medida»; una celda vacía cuenta como cero. Los fisicoquímicos (opcionales) se cargan en la pestaña de diversidad alfa.',
    nombre: 'Aquor Zooplancton',
    taxLabel: 'Taxón', taxOne: 'taxón', taxGender: 'm', taxPl: 'taxones',
    grupoPl: 'zooplancton',
    units: [
      { id: 'individuos', label: 'Individuos (conteo)', plural: 'individuos' },
      { id: 'ind_l', label: 'Densidad (ind/L)', plural: 'ind/L', nLabel: 'Densidad total (N)', nShort: 'Densidad', note: NOTE_DENS_ZOO },
      { id: 'ind_m3', label: 'Densidad (ind/m³)', plural: 'ind/m³', nLabel: 'Densidad total (N)', nShort: 'Densidad', note: NOTE_DENS_ZOO },
    ],
    alphaIndices: ALPHA,
    fq: FQ_VARS(false),
    sites: [], species: [],
  },
  peces: {
    key: 'aquor-ictiologico-v1',
    appId: 'aquor-ictiologico',
    prefix: 'IC-',
    estadoLabel: 'Estado del sitio para peces',
    slug: 'Aquor-Ictiologico',
    simpleTable: true,
    ictio: true,
    archivoRespaldo: 'datos-ictiologia.respaldo.json',
    tablaIntro:
      'Una planilla: la primera fila son los sitios y la primera columna, las especies. Los valores son individuos, captura por unidad de esfuerzo o biomasa, según «Medida»; una celda vacía cuenta como cero. Los fisicoquímicos (opcionales) se cargan en la pestaña de diversidad alfa; el esfuerzo de muestreo (opcional), debajo de esta tabla.',
    nombre: 'Aquor Ictiológico',
    taxLabel: 'Especie', taxOne: 'especie', taxGender: 'f', taxPl: 'especies',
    grupoPl: 'peces',
    units: [
      { id: 'individuos', label: 'Individuos (captura)', plural: 'individuos' },
      {
        id: 'cpue', label: 'CPUE (individuos por unidad de esfuerzo)', plural: 'ind/esfuerzo',
        nLabel: 'CPUE total (N)', nShort: 'CPUE',
        note: 'Con CPUE, N es la suma de las capturas por unidad de esfuerzo y las proporciones se calculan sobre esa suma. Margalef se pensó para conteos de individuos: con CPUE sirve sólo para comparar sitios entre sí. Anota en el informe cuál es la unidad de esfuerzo (horas de red, metros de arrastre, minutos de pesca eléctrica).',
      },
      {
        id: 'biomasa', label: 'Biomasa (g)', plural: 'gramos', nLabel: 'Biomasa total (N)', nShort: 'Biomasa',
        note: 'Con biomasa, N es la suma de los gramos y las proporciones se calculan sobre esa suma: Shannon y Simpson pasan a medir cómo se reparte la biomasa entre especies. Margalef y la comparación con la riqueza pierden sentido con biomasa; úsalos con cuidado.',
      },
    ],
    alphaIndices: ALPHA,
    fq: FQ_VARS(false),
    sites: [], species: [],
    samplingUnits: ['Red de espera', 'Red de arrastre', 'Pesca eléctrica', 'Atarraya', 'Trampa', 'Observación directa'],
    samplingLabel: 'Arte de muestreo',
  },
};

// What the page around the workbench shows for each group (title, heading
// word, navigation name, badge). "{version}" is the program's version, which
// the page build puts in.
export const PAGES = {
  macro: { title: 'Aquor Macroinvertebrados', word: 'macroinvertebrados', nav: 'Macroinvertebrados', initials: 'MI', version: 'v{version}', badgeName: 'Macroinvertebrados', bookVersion: '{version}' },
  fitoplancton: { title: 'Aquor Fitoplancton', word: 'fitoplancton', nav: 'Fitoplancton', initials: 'FP', version: 'v{version}', badgeName: 'Fitoplancton', bookVersion: '{version}' },
  fitobentos: { title: 'Aquor Fitobentos', word: 'fitobentos', nav: 'Fitobentos', initials: 'FB', version: 'v{version}', badgeName: 'Fitobentos', bookVersion: '{version}' },
  zooplancton: { title: 'Aquor Zooplancton', word: 'zooplancton', nav: 'Zooplancton', initials: 'ZP', version: 'v{version}', badgeName: 'Zooplancton', bookVersion: '{version}' },
  peces: { title: 'Aquor Ictiológico', word: 'ictiológico', nav: 'Peces', initials: 'IC', version: 'v0.2 prueba', badgeName: 'Ictiología', bookVersion: '0.2' },
};

export const DEFAULT_ALPHA = ['S', 'N', 'H', 'Simp', 'D', 'Mg', 'Mn', 'J'];

// The switches every feature reads, computed once from a configuration.
// `hasFamDic` tells whether the page holds the family dictionary.
export function derive(G, { hasFamDic = false } = {}) {
  const subs = Array.isArray(G.subgroups) ? G.subgroups : null;
  const MULTI = !!subs && (subs.length > 1 || (subs.length === 1 && !!G.noConjunto));
  const SUBS = MULTI ? subs : [{ id: '_', label: '', pl: G.grupoPl, one: '', attrs: G.attrs || [], indices: [] }];
  const NO_CONJ = MULTI && !!G.noConjunto;
  const FITO = G.fito === true;
  const hasOmni = FITO && SUBS.some((s) => (s.attrs || []).some((a) => a.kind === 'omnidia'));
  return {
    SIMPLE: G.simpleTable === true,
    MULTI,
    SUBS,
    NO_CONJ,
    initialView: NO_CONJ ? SUBS[0].id : MULTI ? 'all' : '_',
    FITO,
    BIOTIC: G.biotic === true,
    TAXON: G.taxonline === true,
    FAMAUTO: !!G.famAuto && hasFamDic,
    FAM_REINO: (G.famAuto && G.famAuto.reino) || 'Animalia',
    SF: G.siteField || null,
    SITE_COVER: !!G.siteField,
    SAMPLING: Array.isArray(G.samplingUnits) ? G.samplingUnits : null,
    ALPHA: Array.isArray(G.alphaIndices) ? G.alphaIndices : DEFAULT_ALPHA,
    HAS_FQ: Array.isArray(G.fq) && G.fq.length > 0,
    HAS_OMNI: hasOmni,
    ICTIO: G.ictio === true,
    KEY: G.key,
    TAX: G.taxLabel || 'Especie',
    TAX_PL: G.taxPl || 'especies',
    TAX_ONE: G.taxOne || 'especie',
    TAX_SOLO: taxSolo(G),
  };
}

// "un solo taxón", "una sola especie": the configuration's word for one
// taxon after the article its gender (`taxGender`, 'm' or 'f') takes.
export function taxSolo(G) {
  const word = G.taxOne || 'especie';
  const fem = G.taxGender ? G.taxGender === 'f' : !G.taxOne;
  return (fem ? 'una sola ' : 'un solo ') + word;
}

// ---- units

export function unitOf(G, state) {
  return G.units.find((u) => u.id === state.unit) || G.units[0];
}
export const unitPlural = (G, state) => unitOf(G, state).plural;
export const NLAB = (G, state) => unitOf(G, state).nLabel || 'Abundancia (N)';
export const NSHORT = (G, state) => unitOf(G, state).nShort || 'Abundancia';

// "Densidad (cél/mL)" → "densidad": the label without its bracketed part.
export function unitName(unit) {
  const label = unit.label;
  const a = label.indexOf('(');
  const b = label.lastIndexOf(')');
  const cut = a >= 0 && b > a ? (label.slice(0, a).trimEnd() + ' ' + label.slice(b + 1).trimStart()).trim() : label;
  return cut.toLowerCase();
}
