// The built-in score tables of the three macroinvertebrate indices, their
// names and citation lines, and the class scales of BMWP', ASPT' and ABI.
// The tables are data taken from their publications: a correction touches
// the table and its tests only.

// Index ids, names and the publications their tables come from.
export const BIO_IDX = {
  bmwp: {
    id: 'bmwp',
    short: "BMWP'",
    full: "BMWP' del NOA",
    cita:
      "Fernández, H. R., Romero, F., Vece, M. B., Manzo, V., Nieto, C. y Orce, M. (2002). Evaluación de tres índices bióticos en un río subtropical de montaña (Tucumán, Argentina). Limnetica 21 (1-2): 1-13.",
  },
  bmwpc: {
    id: 'bmwpc',
    short: 'BMWP/Bol',
    full: "BMWP/Bol · complemento del BMWP' del NOA",
    cita:
      'Rocabado, G. y Goitia, E. (2012). Guía para evaluar la calidad acuática mediante el índice BMWP/Bol. Ministerio de Medio Ambiente y Agua, Viceministerio de Recursos Hídricos y Riego, La Paz, Bolivia.',
  },
  abi: {
    id: 'abi',
    short: 'ABI',
    full: 'ABI · Andean Biotic Index',
    cita:
      'Ríos-Touma, B., Acosta, R. y Prat, N. (2014). The Andean Biotic Index (ABI): revised tolerance to pollution values for macroinvertebrate families and index performance evaluation. Revista de Biología Tropical 62 (supl. 2): 249-273.',
  },
};

// Where the default reference value of the ABI and its class fractions come from.
export const ABI_REF_CITA =
  'Acosta, R., Ríos, B., Rieradevall, M. y Prat, N. (2009). Propuesta de un protocolo de evaluación de la calidad ecológica de ríos andinos (CERA) y su aplicación a dos cuencas en Ecuador y Perú. Limnetica 28 (1): 35-64.';
export const ASPT_CITA =
  "Clases del ASPT' de la adaptación del BMWP' a los ríos de montaña del Noroeste Argentino (Fernández et al., 2002, Limnetica 21: 1-13).";

// The charts' subtitles that name a class scale (on the tab and in the workbook).
export const BMWP_CHART_SUB = "Color según la clase de calidad del BMWP' del NOA";
export const ASPT_CHART_SUB = "Color según las clases del ASPT' de la adaptación del NOA (Fernández et al., 2002)";

// Built-in tables: `fuente` is the source line shown instead of a file name.
const rows = (list, orden = '') => list.map(([name, score]) => ({ name, score, orden }));
const byOrder = (groups) => groups.flatMap(([orden, list]) => rows(list, orden));
const byScore = (groups) => groups.flatMap(([score, names]) => names.map((name) => ({ name, score, orden: '' })));

export const TAB_ABI = Object.freeze({
  id: 'abi',
  builtIn: true,
  fuente: 'Ríos-Touma, Acosta y Prat (2014), Revista de Biología Tropical 62 (supl. 2), tabla de puntajes del ABI por familia.',
  rows: byOrder([
    ['Turbellaria', [['Turbellaria', 5]]],
    ['Hirudinea', [['Hirudinea', 3]]],
    ['Oligochaeta', [['Oligochaeta', 1]]],
    ['Gasteropoda', [['Ancylidae', 6], ['Physidae', 3], ['Hydrobiidae', 3], ['Lymnaeidae', 3], ['Planorbidae', 3]]],
    ['Bivalvia', [['Sphaeriidae', 3]]],
    ['Amphipoda', [['Hyalellidae', 6]]],
    ['Ostracoda', [['Ostracoda', 3]]],
    ['Hydracarina', [['Hydracarina', 4]]],
    ['Ephemeroptera', [['Baetidae', 4], ['Leptophlebiidae', 10], ['Leptohyphidae', 7], ['Oligoneuriidae', 10]]],
    ['Odonata', [['Aeshnidae', 6], ['Gomphidae', 8], ['Libellulidae', 6], ['Coenagrionidae', 6], ['Calopterygidae', 8], ['Polythoridae', 10]]],
    ['Plecoptera', [['Perlidae', 10], ['Gripopterygidae', 10]]],
    ['Heteroptera', [['Veliidae', 5], ['Gerridae', 5], ['Corixidae', 5], ['Notonectidae', 5], ['Belostomatidae', 4], ['Naucoridae', 5]]],
    ['Trichoptera', [
      ['Helicopsychidae', 10], ['Calamoceratidae', 10], ['Odontoceridae', 10], ['Leptoceridae', 8], ['Polycentropodidae', 8],
      ['Hydroptilidae', 6], ['Xiphocentronidae', 8], ['Hydrobiosidae', 8], ['Glossosomatidae', 7], ['Hydropsychidae', 5],
      ['Anomalopsychidae', 10], ['Philopotamidae', 8], ['Limnephilidae', 7],
    ]],
    ['Lepidoptera', [['Pyralidae', 4]]],
    ['Coleoptera', [
      ['Ptilodactylidae', 5], ['Lampyridae', 5], ['Psephenidae', 5], ['Scirtidae (Helodidae)', 5], ['Staphylinidae', 3],
      ['Elmidae', 5], ['Dryopidae', 5], ['Gyrinidae', 3], ['Dytiscidae', 3], ['Hydrophilidae', 3], ['Hydraenidae', 5],
    ]],
    ['Diptera', [
      ['Blephariceridae', 10], ['Simuliidae', 5], ['Tabanidae', 4], ['Tipulidae', 5], ['Limoniidae', 4], ['Ceratopogonidae', 4],
      ['Dixidae', 4], ['Psychodidae', 3], ['Dolichopodidae', 4], ['Stratiomyidae', 4], ['Empididae', 4], ['Chironomidae', 2],
      ['Culicidae', 2], ['Muscidae', 2], ['Ephydridae', 2], ['Athericidae', 10], ['Syrphidae', 1],
    ]],
  ]),
});

export const TAB_BMWP = Object.freeze({
  id: 'bmwp',
  builtIn: true,
  fuente: "Fernández et al. (2002), Limnetica 21, tabla de puntajes del BMWP' adaptado al Noroeste Argentino.",
  rows: byScore([
    [10, ['Leptophlebiidae', 'Tricorythidae', 'Perlidae', 'Corydalidae', 'Libellulidae', 'Leptoceridae', 'Odontoceridae', 'Psephenidae', 'Pyralidae']],
    [8, ['Glossosomatidae', 'Philopotamidae', 'Odonata (varias fam.)']],
    [7, ['Rhyacophilidae', 'Limnephilidae']],
    [6, ['Hydroptilidae', 'Unionidae']],
    [5, ['Oligoneuriidae', 'Elmidae', 'Staphylinidae', 'Hydropsychidae', 'Tipulidae', 'Simuliidae', 'Mycetopodidae']],
    [4, ['Baetidae', 'Caenidae', 'Haliplidae', 'Tabanidae', 'Dixidae', 'Stratiomyidae', 'Empididae', 'Dolichopodidae',
      'Ceratopogonidae', 'Psychodidae', 'Palaemonidae', 'Aeglidae', 'Hydracarina']],
    [3, ['Dytiscidae', 'Hydrophilidae', 'Physidae', 'Lymnaeidae', 'Planorbidae', 'Ancylidae', 'Trichodactylidae', 'Ostracoda',
      'Copepoda', 'Hemiptera (varias fam.)', 'Hirudinea']],
    [2, ['Chironomidae', 'Culicidae', 'Ephydridae', 'Ampullariidae']],
    [1, ['Oligochaeta', 'Chironomidae (rojos)']],
  ]),
});

export const TAB_BMWPC = Object.freeze({
  id: 'bmwpc',
  builtIn: true,
  fuente: 'Rocabado y Goitia (2012), Guía del índice BMWP/Bol, tabla de puntajes por familia.',
  rows: byScore([
    [10, ['Oligoneuriidae', 'Gripopterygidae', 'Perlidae', 'Odontoceridae', 'Psephenidae', 'Athericidae', 'Blephariceridae']],
    [9, ['Calamoceratidae', 'Hydrobiosidae', 'Leptoceridae', 'Xiphocentronidae', 'Ptilodactylidae', 'Leptophlebiidae',
      'Euthyplociidae', 'Polymitarcyidae']],
    [8, ['Helicopsychidae', 'Psychomyiidae', 'Glossosomatidae', 'Philopotamidae', 'Polycentropodidae', 'Simuliidae', 'Gomphidae',
      'Polythoridae', 'Megapodagrionidae']],
    [7, ['Leptohyphidae', 'Hydraenidae', 'Scirtidae', 'Corydalidae', 'Calopterygidae', 'Limnephilidae', 'Hydroptilidae']],
    [6, ['Aeshnidae', 'Coenagrionidae', 'Libellulidae', 'Ancylidae', 'Corixidae', 'Naucoridae', 'Notonectidae', 'Mesoveliidae',
      'Hebridae', 'Dixidae', 'Psychodidae', 'Dryopidae', 'Lutrochidae']],
    [5, ['Baetidae', 'Elmidae', 'Staphylinidae', 'Dytiscidae', 'Noteridae', 'Pyralidae', 'Hydropsychidae', 'Tipulidae',
      'Belostomatidae', 'Gerridae', 'Nepidae', 'Veliidae', 'Hydrobiidae', 'Ampullariidae']],
    [4, ['Caenidae', 'Hydrophilidae', 'Haliplidae', 'Heteroceridae', 'Gyrinidae', 'Ceratopogonidae', 'Dolichopodidae', 'Empididae',
      'Tabanidae', 'Stratiomyidae', 'Pleidae', 'Gelastocoridae', 'Hydracarina', 'Planorbidae', 'Physidae', 'Lymnaeidae', 'Aeglidae',
      'Palaemonidae', 'Sphaeriidae', 'Amphipoda', 'Ostracoda', 'Planariidae', 'Nematoda']],
    [3, ['Muscidae', 'Glossiphoniidae']],
    [2, ['Chironomidae', 'Culicidae', 'Ephydridae', 'Hyriidae']],
    [1, ['Oligochaeta']],
  ]),
});

export const BUILT_IN = { abi: TAB_ABI, bmwp: TAB_BMWP, bmwpc: TAB_BMWPC };
for (const t of Object.values(BUILT_IN)) for (const r of t.rows) Object.freeze(r);

// ---- class scales (a value takes the first class whose test it passes)

export const BMWP_CLASSES = [
  { test: (v) => v > 50, name: 'I', meaning: 'Aguas muy limpias', col: 'azul', range: '> 50' },
  { test: (v) => v >= 40, name: 'I', meaning: 'Aguas no contaminadas', col: 'azul', range: '40–50' },
  { test: (v) => v >= 30, name: 'II', meaning: 'Con algún grado de contaminación', col: 'verde', range: '30–39' },
  { test: (v) => v >= 20, name: 'III', meaning: 'Aguas contaminadas', col: 'amarillo', range: '20–29' },
  { test: (v) => v >= 10, name: 'IV', meaning: 'Aguas muy contaminadas', col: 'naranja', range: '10–19' },
  { test: () => true, name: 'V', meaning: 'Aguas fuertemente contaminadas', col: 'rojo', range: '< 10' },
];

// Classified with the unrounded value; ranges in the Spanish form (see withDec).
export const ASPT_CLASSES = [
  { test: (v) => v >= 6, name: 'Muy limpia', meaning: 'Agua muy limpia (de calidad no alterada)', col: 'azul', range: '≥ 6,00' },
  { test: (v) => v >= 5.4, name: 'Buena', meaning: 'Agua no contaminada o de manera no perceptible', col: 'celeste', range: '5,40–5,99' },
  { test: (v) => v >= 4.9, name: 'Aceptable', meaning: 'Agua con algún grado de contaminación', col: 'verde', range: '4,90–5,39' },
  { test: (v) => v >= 4, name: 'Dudosa', meaning: 'Agua contaminada', col: 'amarillo', range: '4,00–4,89' },
  { test: (v) => v >= 3, name: 'Crítica', meaning: 'Agua muy contaminada', col: 'naranja', range: '3,00–3,99' },
  { test: () => true, name: 'Muy crítica', meaning: 'Agua fuertemente contaminada', col: 'rojo', range: '< 3,00' },
];

// Limits of the ABI classes as fractions of the basin's reference value.
export const ABI_FRACTIONS = [1, 0.61, 0.36, 0.15];
export const ABI_DEFAULT_REF = 96;

// R·f rounded to the nearest whole number, halves upwards. The products are
// computed in binary (0.61 · 50 is 30.499999…), so a hair of tolerance keeps
// the halves where they are on paper.
export const abiLimit = (R, f) => Math.floor(R * f + 0.5 + 1e-9);

// The ABI classes for the reference value R.
export function abiClasses(R) {
  const [l1, l61, l36, l15] = ABI_FRACTIONS.map((f) => abiLimit(R, f));
  return [
    { test: (v) => v >= l1, name: 'Muy buena', meaning: 'Calidad muy buena', col: 'azul', range: `≥ ${l1}`, limit: l1 },
    { test: (v) => v >= l61, name: 'Buena', meaning: 'Calidad buena', col: 'verde', range: `${l61}–${l1 - 1}`, limit: l61 },
    { test: (v) => v >= l36, name: 'Regular', meaning: 'Calidad regular', col: 'amarillo', range: `${l36}–${l61 - 1}`, limit: l36 },
    { test: (v) => v >= l15, name: 'Mala', meaning: 'Calidad mala', col: 'naranja', range: `${l15}–${l36 - 1}`, limit: l15 },
    { test: (v) => v >= 0, name: 'Muy mala', meaning: 'Calidad muy mala', col: 'rojo', range: `< ${l15}`, limit: 0 },
  ];
}

// Limit lines of the three charts.
export const BMWP_LINES = [10, 20, 30, 40, 50];
export const ASPT_LINES = [3, 4, 4.9, 5.4, 6];
export const abiLines = (R) => ABI_FRACTIONS.map((f) => abiLimit(R, f));

// The class notes under the guide and the class tables.
// The ASPT note is shown in its three parts (source, classes, rounding).
export const ASPT_LIST = '≥ 6,00 muy limpia; 5,40–5,99 buena; 4,90–5,39 aceptable; 4,00–4,89 dudosa; 3,00–3,99 crítica; < 3,00 muy crítica.';
export const ASPT_ROUND = 'Aquor clasifica con el valor sin redondear: 5,395 es aceptable.';
// A value of exactly 96 is "Muy buena" (the class test is ≥), so the note says "≥ 96".
export const ABI_NOTE =
  'Aquor usa por defecto la escala de la guía argentina para zonas andinas sobre 2000 m: ≥ 96 muy buena, 59–95 buena, 35–58 regular, 14–34 mala, < 14 muy mala ' +
  '(el valor de referencia 96 es el de una de las dos cuencas andinas de Acosta et al., 2009). ' +
  'Los límites son el 100 %, 61 %, 36 % y 15 % de la referencia, redondeados: si cargas el valor de tu cuenca (percentil 25 de los sitios de referencia), las clases se recalculan. ' +
  'Con 74 (Cañete, Perú) dan 74, 45, 27 y 11.';
export const BMWP_CLASS_NOTE =
  'Un valor justo en el límite va a la clase superior: 40 es clase I, 30 es II, 20 es III y 10 es IV.';
export const ABI_CLASS_NOTE =
  'Límites: 100 %, 61 %, 36 % y 15 % del valor de referencia, redondeados. Un valor justo en el límite va a la clase superior.';

// Short guidance written by the workbook.
export const BIO_GUIDE = {
  bmwp:
    'Ríos y arroyos de montaña y pedemonte del Noroeste Argentino; índice principal para la región. Suma del puntaje (1 a 10) de cada familia presente. Depende del esfuerzo de muestreo: compara sólo sitios muestreados con el mismo método.',
  aspt:
    "Siempre junto al BMWP'. BMWP' dividido por el número de familias con puntaje: al ser un promedio, depende menos del esfuerzo de muestreo. Con pocas familias, una sola mueve mucho el valor.",
  abi:
    'Ríos altoandinos desde 2000 m s.n.m. hasta el límite de las nieves. Suma del puntaje de cada familia presente, con su propia tabla. Bajo 2000 m no está calibrado: se calcula igual y se marca.',
};
