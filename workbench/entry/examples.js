// The example table of each workbench ("Cargar ejemplo"): a small, made-up
// survey that looks like a real one, so that a newcomer sees every tab
// work in one click. The numbers were invented for this program (a gradient
// from a clean headwater to a polluted lowland reach, a clear reservoir to
// a eutrophic lagoon); they come from no published data set. Pure data.

// A table as sites (code, name, counts in the order of the taxa) and taxa
// (name and attributes) made into state members.
function table(siteRows, taxa, { field = null, sub = null, fq = null } = {}) {
  const sites = siteRows.map(([code, name, extra], i) => {
    const s = { id: `ej${i + 1}`, code, name, estado: 'relevado' };
    if (field && extra !== undefined) s[field] = extra;
    if (sub) s.estados = { [sub]: 'relevado' };
    return s;
  });
  const species = taxa.map(([name, attrs, counts]) => {
    const c = {};
    counts.forEach((v, i) => {
      if (v > 0) c[sites[i].id] = v;
    });
    return { name, ...attrs, counts: c };
  });
  const out = { sites, species };
  if (fq) out.fq = { values: Object.fromEntries(fq.map((v, i) => [sites[i].id, v])) };
  return out;
}

// Macroinvertebrates of an Andean stream, 2650 m down to 1250 m.
const MACRO = () =>
  table(
    [['P1', 'Naciente', 2650], ['P2', 'Quebrada alta', 2400], ['P3', 'Puente viejo', 2100], ['P4', 'Toma de riego', 1800], ['P5', 'Pueblo', 1500], ['P6', 'Desembocadura', 1250]],
    [
      ['Andesiops', { familia: 'Baetidae' }, [34, 28, 19, 9, 2, 0]],
      ['Baetodes', { familia: 'Baetidae' }, [12, 15, 11, 6, 0, 0]],
      ['Thraulodes', { familia: 'Leptophlebiidae' }, [8, 11, 6, 2, 0, 0]],
      ['Leptohyphes', { familia: 'Leptohyphidae' }, [5, 9, 12, 7, 1, 0]],
      ['Smicridea', { familia: 'Hydropsychidae' }, [6, 10, 14, 11, 4, 1]],
      ['Anomalocosmoecus', { familia: 'Limnephilidae' }, [9, 4, 1, 0, 0, 0]],
      ['Atopsyche', { familia: 'Hydrobiosidae' }, [4, 3, 2, 0, 0, 0]],
      ['Heterelmis', { familia: 'Elmidae' }, [7, 9, 8, 5, 1, 0]],
      ['Hyalella', { familia: 'Hyalellidae' }, [3, 5, 9, 12, 8, 2]],
      ['Simulium', { familia: 'Simuliidae' }, [2, 6, 15, 22, 18, 6]],
      ['Tipula', { familia: 'Tipulidae' }, [1, 2, 3, 2, 0, 0]],
      ['Chironomus', { familia: 'Chironomidae' }, [0, 2, 6, 19, 41, 63]],
      ['Physa', { familia: 'Physidae' }, [0, 0, 1, 4, 11, 17]],
      ['Girardia', { familia: 'Dugesiidae' }, [1, 1, 2, 3, 2, 0]],
      ['Oligochaeta', { familia: 'Oligochaeta' }, [0, 0, 2, 7, 23, 38]],
    ],
    {
      field: 'altitud',
      fq: [
        { ph: 7.4, temp: 9.5, cond: 95, od: 9.8 }, { ph: 7.6, temp: 11.2, cond: 130, od: 9.4 }, { ph: 7.8, temp: 13.0, cond: 210, od: 8.9 },
        { ph: 7.9, temp: 15.1, cond: 340, od: 8.1 }, { ph: 8.1, temp: 17.4, cond: 520, od: 6.6 }, { ph: 8.2, temp: 19.0, cond: 760, od: 5.2 },
      ],
    },
  );

// Phytoplankton of a reservoir and four lagoons, in cells per mL.
const FITO = () =>
  table(
    [['FI-1', 'Embalse, presa'], ['FI-2', 'Embalse, cola'], ['FI-3', 'Laguna Chica'], ['FI-4', 'Laguna Larga'], ['FI-5', 'Bañado']],
    [
      ['Microcystis aeruginosa', { grupo: 'Cianobacterias' }, [120, 850, 2400, 5200, 310]],
      ['Dolichospermum circinale', { grupo: 'Cianobacterias' }, [40, 210, 640, 1500, 0]],
      ['Aphanocapsa delicatissima', { grupo: 'Cianobacterias' }, [0, 90, 300, 820, 150]],
      ['Scenedesmus quadricauda', { grupo: 'Chlorococcales' }, [60, 140, 380, 410, 260]],
      ['Pediastrum duplex', { grupo: 'Chlorococcales' }, [25, 60, 110, 90, 75]],
      ['Monoraphidium contortum', { grupo: 'Chlorococcales' }, [80, 120, 230, 300, 190]],
      ['Cosmarium margaritiferum', { grupo: 'Desmidiáceas' }, [45, 30, 12, 0, 20]],
      ['Staurastrum gracile', { grupo: 'Desmidiáceas' }, [30, 25, 8, 4, 0]],
      ['Aulacoseira granulata', { grupo: 'Diatomeas centrales' }, [310, 260, 190, 120, 40]],
      ['Cyclotella meneghiniana', { grupo: 'Diatomeas centrales' }, [90, 110, 150, 170, 60]],
      ['Ulnaria ulna', { grupo: 'Diatomeas pennadas' }, [70, 45, 20, 10, 95]],
      ['Nitzschia palea', { grupo: 'Diatomeas pennadas' }, [20, 35, 60, 85, 140]],
      ['Euglena acus', { grupo: 'Euglenofitas' }, [0, 10, 35, 60, 120]],
      ['Trachelomonas volvocina', { grupo: 'Euglenofitas' }, [5, 15, 40, 55, 210]],
      ['Cryptomonas ovata', { grupo: 'Otro' }, [150, 120, 90, 70, 60]],
    ],
    {
      sub: 'fitoplancton',
      fq: [
        { ph: 7.2, temp: 18.5, cond: 180, od: 8.6 }, { ph: 7.6, temp: 20.1, cond: 240, od: 8.0 }, { ph: 8.3, temp: 22.4, cond: 410, od: 9.7 },
        { ph: 8.9, temp: 23.8, cond: 620, od: 11.2 }, { ph: 7.0, temp: 21.0, cond: 890, od: 4.1 },
      ],
    },
  );

// Benthic diatoms scraped from stones along a river, in valves counted.
// An indicator table for the diatoms of that example, of the weighted
// average form (sensitivity s from 1, polluted, to 5, clean; indicator
// weight v from 1 to 3), made up for the example like the counts and named
// so: it stands for no published index. Stored as the diatom feature keeps
// a loaded table.
const BENTOS_TABLE = {
  id: 't1', tipo: 'media', nombre: 'Índice de ejemplo (valores inventados)', archivo: 'ejemplo', cargada: '2026-01-01T00:00:00.000Z',
  filas: [
    ['Achnanthidium minutissimum', 5, 2], ['Cocconeis placentula', 4, 1], ['Cymbella affinis', 5, 3], ['Encyonema minutum', 4.5, 2],
    ['Fragilaria capucina', 4, 1], ['Ulnaria ulna', 3.5, 1], ['Amphora pediculus', 3, 1], ['Rhoicosphenia abbreviata', 3, 1],
    ['Navicula cryptocephala', 2, 1], ['Gomphonema parvulum', 1.5, 2], ['Nitzschia palea', 1, 3], ['Nitzschia amphibia', 1.5, 2],
  ].map(([n, s, v]) => ({ n, c: '', s, v })),
  escala: { a: 4.75, b: -3.75 },
  clases: [{ lim: 17, nombre: 'Muy buena' }, { lim: 13, nombre: 'Buena' }, { lim: 9, nombre: 'Moderada' }, { lim: 5, nombre: 'Mala' }, { lim: 1, nombre: 'Muy mala' }],
};

const BENTOS = () => ({
  ...BENTOS_ROWS(),
  diat: { tablas: [JSON.parse(JSON.stringify(BENTOS_TABLE))] },
});

const BENTOS_ROWS = () =>
  table(
    [['FB-1', 'Cabecera'], ['FB-2', 'Aguas arriba del pueblo'], ['FB-3', 'Aguas abajo del pueblo'], ['FB-4', 'Planta depuradora'], ['FB-5', 'Llanura']],
    [
      ['Achnanthidium minutissimum', {}, [142, 118, 64, 22, 30]],
      ['Cocconeis placentula', {}, [38, 45, 52, 20, 41]],
      ['Cymbella affinis', {}, [24, 19, 8, 0, 3]],
      ['Encyonema minutum', {}, [31, 27, 12, 4, 6]],
      ['Fragilaria capucina', {}, [18, 22, 15, 6, 9]],
      ['Ulnaria ulna', {}, [12, 16, 20, 11, 14]],
      ['Amphora pediculus', {}, [9, 14, 26, 18, 22]],
      ['Rhoicosphenia abbreviata', {}, [4, 9, 17, 12, 15]],
      ['Navicula cryptocephala', {}, [6, 10, 28, 44, 37]],
      ['Gomphonema parvulum', {}, [3, 8, 33, 61, 40]],
      ['Nitzschia palea', {}, [0, 4, 41, 96, 58]],
      ['Nitzschia amphibia', {}, [0, 2, 19, 47, 52]],
      ['Surirella angusta', {}, [2, 3, 6, 9, 11]],
    ],
    {
      sub: 'fitobentos',
      fq: [
        { ph: 7.1, temp: 12.0, cond: 85, od: 10.1 }, { ph: 7.3, temp: 13.4, cond: 120, od: 9.6 }, { ph: 7.6, temp: 15.2, cond: 310, od: 7.9 },
        { ph: 7.7, temp: 16.8, cond: 690, od: 5.4 }, { ph: 7.9, temp: 18.1, cond: 540, od: 6.8 },
      ],
    },
  );

// Zooplankton of five ponds and lagoons, in individuals per litre.
const ZOO = () =>
  table(
    [['ZP-1', 'Laguna del Monte'], ['ZP-2', 'Laguna Seca'], ['ZP-3', 'Tajamar'], ['ZP-4', 'Embalse'], ['ZP-5', 'Charca temporal']],
    [
      ['Daphnia pulex', {}, [14.5, 3.2, 0, 8.1, 0]],
      ['Ceriodaphnia dubia', {}, [6.2, 9.8, 4.1, 5.5, 2.3]],
      ['Bosmina longirostris', {}, [11.0, 18.4, 7.6, 22.9, 3.1]],
      ['Moina micrura', {}, [0, 4.7, 12.3, 1.8, 19.5]],
      ['Diaphanosoma birgei', {}, [3.4, 2.1, 0, 6.7, 0]],
      ['Notodiaptomus incompositus', {}, [9.8, 6.5, 2.2, 12.4, 0]],
      ['Mesocyclops longisetus', {}, [4.1, 5.3, 3.8, 6.0, 1.2]],
      ['Thermocyclops decipiens', {}, [2.5, 7.9, 9.4, 4.4, 6.1]],
      ['Nauplios de Copepoda', {}, [21.0, 30.5, 18.2, 27.3, 9.9]],
      ['Keratella cochlearis', {}, [15.3, 24.8, 31.6, 19.7, 12.2]],
      ['Keratella tropica', {}, [2.0, 8.6, 14.9, 5.1, 17.3]],
      ['Brachionus calyciflorus', {}, [0, 5.4, 22.7, 3.3, 28.8]],
      ['Polyarthra vulgaris', {}, [8.8, 11.2, 6.5, 14.6, 2.4]],
      ['Filinia longiseta', {}, [0, 3.9, 10.8, 2.6, 13.5]],
      ['Asplanchna brightwellii', {}, [1.5, 2.2, 0.8, 3.0, 0]],
    ],
    {
      fq: [
        { ph: 7.0, temp: 16.5, cond: 210, od: 8.8 }, { ph: 7.8, temp: 19.2, cond: 460, od: 7.4 }, { ph: 8.6, temp: 23.1, cond: 980, od: 5.9 },
        { ph: 7.5, temp: 18.0, cond: 320, od: 8.2 }, { ph: 8.9, temp: 25.4, cond: 1450, od: 4.6 },
      ],
    },
  );

// Fish of four reaches of a lowland river, caught with gill nets.
const FISH_TAXA = [
  // name, counts per site, traits [origin, tolerance, guild, habitat], length range (mm), a, b
  ['Astyanax fasciatus', [18, 24, 15, 6], ['nativa', 'intermedia', 'omnivoro', 'columna'], [45, 110], 1.6e-5, 3.02],
  ['Bryconamericus iheringii', [22, 14, 5, 0], ['nativa', 'intolerante', 'insectivoro', 'columna'], [35, 75], 1.2e-5, 3.05],
  ['Hoplias malabaricus', [3, 4, 5, 4], ['nativa', 'tolerante', 'piscivoro', 'bentonica'], [150, 380], 1.4e-5, 3.01],
  ['Corydoras paleatus', [9, 11, 6, 2], ['nativa', 'intermedia', 'insectivoro', 'bentonica'], [30, 60], 2.1e-5, 3.10],
  ['Cnesterodon decemmaculatus', [0, 6, 19, 31], ['nativa', 'tolerante', 'omnivoro', 'columna'], [18, 40], 1.1e-5, 3.00],
  ['Rhamdia quelen', [4, 5, 3, 2], ['nativa', 'intermedia', 'omnivoro', 'bentonica'], [120, 320], 9.0e-6, 3.04],
  ['Oligosarcus jenynsii', [6, 5, 2, 1], ['nativa', 'intermedia', 'piscivoro', 'columna'], [80, 190], 1.0e-5, 3.03],
  ['Hypostomus commersoni', [5, 7, 4, 1], ['nativa', 'intermedia', 'herbivoro', 'bentonica'], [110, 340], 1.8e-5, 2.98],
  ['Cyprinus carpio', [0, 1, 4, 9], ['exotica', 'tolerante', 'omnivoro', 'bentonica'], [220, 520], 1.5e-5, 3.00],
  ['Gambusia holbrooki', [0, 2, 8, 14], ['exotica', 'tolerante', 'insectivoro', 'columna'], [20, 45], 1.3e-5, 3.06],
];
const FISH_SITES = [['IC-1', 'Arroyo de las Piedras'], ['IC-2', 'Paso del Molino'], ['IC-3', 'Balneario'], ['IC-4', 'Frigorífico']];

// The fish key of a name (lower case, single blanks).
const keyOf = (name) => name.toLowerCase().replace(/\s+/g, ' ').trim();

// A few measured fish per species and site: lengths spread over the
// species' range, weights from its length–weight relation with a small
// scatter (a fixed one: the example is always the same).
function fishRows() {
  const rows = [];
  let k = 0;
  for (const [name, counts, , [lo, hi], a, b] of FISH_TAXA) {
    counts.forEach((n, s) => {
      const measured = Math.min(n, 4);
      for (let i = 0; i < measured; i++) {
        const f = (i + 0.5 + s * 0.37) / (measured + 0.5);
        const L = Math.round(lo + (hi - lo) * (f % 1));
        const wobble = 1 + 0.06 * Math.sin(++k * 2.3);
        const W = Math.round(a * L ** b * wobble * 10) / 10;
        rows.push({ sitio: FISH_SITES[s][0], especie: name, L, W: Math.max(0.1, W), sexo: i % 2 ? 'M' : 'H', anom: s === 3 && i === 0 ? 'sí' : '' });
      }
    });
  }
  return rows;
}

const FISH = () => {
  const t = table(FISH_SITES, FISH_TAXA.map(([name, counts]) => [name, {}, counts]), {
    fq: [
      { ph: 7.2, temp: 17.0, cond: 180, od: 8.9 }, { ph: 7.4, temp: 18.2, cond: 240, od: 8.1 },
      { ph: 7.7, temp: 19.5, cond: 390, od: 6.7 }, { ph: 7.9, temp: 20.8, cond: 610, od: 4.9 },
    ],
  });
  const rasgos = Object.fromEntries(
    FISH_TAXA.map(([name, , [origen, tol, gremio, hab]]) => [keyOf(name), { origen, tol, gremio, hab }]),
  );
  const on = (t5, t3) => ({ on: true, t5, t3 });
  t.unidad = 'Red de espera';
  t.ictio = {
    esf: { values: Object.fromEntries(t.sites.map((s, i) => [s.id, [12, 12, 24, 12][i]])), unidad: 'horas de red' },
    ind: { rows: fishRows(), lu: 'mm', lt: 'LT' },
    rasgos,
    ibi: {
      metrics: {
        S: on(8, 5), Snat: on(7, 4), Sint: on(1, 0.5), Sben: on(4, 2), pNat: on(80, 50), pExo: on(5, 20), pTol: on(30, 60),
        pOmn: on(35, 55), pIns: on(35, 20), pPis: on(8, 3),
      },
      cortes: [90, 75, 60, 45],
    },
  };
  return t;
};

const BY_GROUP = { macro: MACRO, fitoplancton: FITO, fitobentos: BENTOS, zooplancton: ZOO, peces: FISH };

// The example for a configuration (by its key's group), with the unit it
// is written in: { sites, species, unit, fq?, unidad?, ictio? }, or null for
// a configuration without one.
export function exampleTable(G) {
  const id = Object.keys(BY_GROUP).find((g) => String(G.appId || '').includes(g === 'macro' ? 'macroinvertebrados' : g === 'peces' ? 'ictio' : g));
  if (!id) return null;
  const t = BY_GROUP[id]();
  const unit = { macro: 'individuos', fitoplancton: 'cel_ml', fitobentos: 'conteo', zooplancton: 'ind_l', peces: 'individuos' }[id];
  return { ...t, unit: G.units.some((u) => u.id === unit) ? unit : G.units[0].id };
}

// The state after loading the example over `state`: the example's table,
// its water values and the members it brings (the fish record, the gear);
// what else the state carried beside the table (extraKeys) is kept.
export function withExample(state, G, extraKeys = []) {
  const t = exampleTable(G);
  if (!t) return null;
  // Every survey runs down a gradient: its upper half and its lower half
  // make a factor of the sites, so that the tests on groups have levels.
  const half = Math.ceil(t.sites.length / 2);
  const sites = t.sites.map((site, i) => ({ ...site, grupos: { f1: i < half ? 'alto' : 'bajo' } }));
  const next = { sites, species: t.species, unit: t.unit, example: false, formato: 2, factores: [{ k: 'f1', nombre: 'Tramo' }] };
  if (state.corner) next.corner = state.corner;
  for (const k of extraKeys) if (k in state && !(k in t)) next[k] = state[k];
  for (const k of ['fq', 'unidad', 'ictio', 'diat']) if (k in t) next[k] = t[k];
  if (state.lang) next.lang = state.lang;
  return next;
}
