// Families of freshwater macroinvertebrates with records in South America,
// each as [family, order, class] (order or class empty where the usual keys
// give none). The automatic family of a taxon adds the genera; the indices
// use the list to know which names are real families (so that a real
// family is never taken for a slip of another) and to put the families of
// some orders under the groups that the score tables score as a whole.
//
// Placements follow current use (tubificines in Naididae, Heleobia's
// Cochliopidae, ancylids in Planorbidae); a few older names that the score
// tables still use (Tubificidae, Ancylidae, Helodidae, Hyalellidae under
// Dogielinotidae) are kept beside the list as known names instead.
// Earthworm families, placed in Crassiclitellata today, are given the
// older order Haplotaxida so that they stay under Oligochaeta.
// Gathered by the Aquor team from regional keys (2025).

export const FAMS = [
  // Ephemeroptera
  ['Ameletopsidae', 'Ephemeroptera', 'Insecta'],
  ['Baetidae', 'Ephemeroptera', 'Insecta'],
  ['Caenidae', 'Ephemeroptera', 'Insecta'],
  ['Coloburiscidae', 'Ephemeroptera', 'Insecta'],
  ['Ephemeridae', 'Ephemeroptera', 'Insecta'],
  ['Euthyplociidae', 'Ephemeroptera', 'Insecta'],
  ['Leptohyphidae', 'Ephemeroptera', 'Insecta'],
  ['Leptophlebiidae', 'Ephemeroptera', 'Insecta'],
  ['Nesameletidae', 'Ephemeroptera', 'Insecta'],
  ['Oligoneuriidae', 'Ephemeroptera', 'Insecta'],
  ['Oniscigastridae', 'Ephemeroptera', 'Insecta'],
  ['Polymitarcyidae', 'Ephemeroptera', 'Insecta'],
  ['Siphlonuridae', 'Ephemeroptera', 'Insecta'],
  ['Tricorythidae', 'Ephemeroptera', 'Insecta'],
  // Odonata
  ['Aeshnidae', 'Odonata', 'Insecta'],
  ['Austropetaliidae', 'Odonata', 'Insecta'],
  ['Calopterygidae', 'Odonata', 'Insecta'],
  ['Coenagrionidae', 'Odonata', 'Insecta'],
  ['Cordulegastridae', 'Odonata', 'Insecta'],
  ['Corduliidae', 'Odonata', 'Insecta'],
  ['Dicteriadidae', 'Odonata', 'Insecta'],
  ['Gomphidae', 'Odonata', 'Insecta'],
  ['Heteragrionidae', 'Odonata', 'Insecta'],
  ['Lestidae', 'Odonata', 'Insecta'],
  ['Libellulidae', 'Odonata', 'Insecta'],
  ['Megapodagrionidae', 'Odonata', 'Insecta'],
  ['Neopetaliidae', 'Odonata', 'Insecta'],
  ['Perilestidae', 'Odonata', 'Insecta'],
  ['Petaluridae', 'Odonata', 'Insecta'],
  ['Philogeniidae', 'Odonata', 'Insecta'],
  ['Platystictidae', 'Odonata', 'Insecta'],
  ['Polythoridae', 'Odonata', 'Insecta'],
  ['Protoneuridae', 'Odonata', 'Insecta'],
  ['Pseudostigmatidae', 'Odonata', 'Insecta'],
  ['Synthemistidae', 'Odonata', 'Insecta'],
  ['Thaumatoneuridae', 'Odonata', 'Insecta'],
  // Plecoptera
  ['Austroperlidae', 'Plecoptera', 'Insecta'],
  ['Diamphipnoidae', 'Plecoptera', 'Insecta'],
  ['Eustheniidae', 'Plecoptera', 'Insecta'],
  ['Gripopterygidae', 'Plecoptera', 'Insecta'],
  ['Notonemouridae', 'Plecoptera', 'Insecta'],
  ['Perlidae', 'Plecoptera', 'Insecta'],
  // Hemiptera (water bugs)
  ['Belostomatidae', 'Hemiptera', 'Insecta'],
  ['Corixidae', 'Hemiptera', 'Insecta'],
  ['Gelastocoridae', 'Hemiptera', 'Insecta'],
  ['Gerridae', 'Hemiptera', 'Insecta'],
  ['Hebridae', 'Hemiptera', 'Insecta'],
  ['Helotrephidae', 'Hemiptera', 'Insecta'],
  ['Hydrometridae', 'Hemiptera', 'Insecta'],
  ['Macroveliidae', 'Hemiptera', 'Insecta'],
  ['Mesoveliidae', 'Hemiptera', 'Insecta'],
  ['Micronectidae', 'Hemiptera', 'Insecta'],
  ['Naucoridae', 'Hemiptera', 'Insecta'],
  ['Nepidae', 'Hemiptera', 'Insecta'],
  ['Notonectidae', 'Hemiptera', 'Insecta'],
  ['Ochteridae', 'Hemiptera', 'Insecta'],
  ['Pleidae', 'Hemiptera', 'Insecta'],
  ['Potamocoridae', 'Hemiptera', 'Insecta'],
  ['Saldidae', 'Hemiptera', 'Insecta'],
  ['Veliidae', 'Hemiptera', 'Insecta'],
  // Megaloptera, Neuroptera
  ['Corydalidae', 'Megaloptera', 'Insecta'],
  ['Sialidae', 'Megaloptera', 'Insecta'],
  ['Sisyridae', 'Neuroptera', 'Insecta'],
  // Trichoptera
  ['Anomalopsychidae', 'Trichoptera', 'Insecta'],
  ['Atriplectididae', 'Trichoptera', 'Insecta'],
  ['Calamoceratidae', 'Trichoptera', 'Insecta'],
  ['Ecnomidae', 'Trichoptera', 'Insecta'],
  ['Glossosomatidae', 'Trichoptera', 'Insecta'],
  ['Helicophidae', 'Trichoptera', 'Insecta'],
  ['Helicopsychidae', 'Trichoptera', 'Insecta'],
  ['Hydrobiosidae', 'Trichoptera', 'Insecta'],
  ['Hydropsychidae', 'Trichoptera', 'Insecta'],
  ['Hydroptilidae', 'Trichoptera', 'Insecta'],
  ['Kokiriidae', 'Trichoptera', 'Insecta'],
  ['Leptoceridae', 'Trichoptera', 'Insecta'],
  ['Limnephilidae', 'Trichoptera', 'Insecta'],
  ['Odontoceridae', 'Trichoptera', 'Insecta'],
  ['Philopotamidae', 'Trichoptera', 'Insecta'],
  ['Philorheithridae', 'Trichoptera', 'Insecta'],
  ['Polycentropodidae', 'Trichoptera', 'Insecta'],
  ['Psychomyiidae', 'Trichoptera', 'Insecta'],
  ['Rhyacophilidae', 'Trichoptera', 'Insecta'],
  ['Sericostomatidae', 'Trichoptera', 'Insecta'],
  ['Stenopsychidae', 'Trichoptera', 'Insecta'],
  ['Tasimiidae', 'Trichoptera', 'Insecta'],
  ['Xiphocentronidae', 'Trichoptera', 'Insecta'],
  // Lepidoptera
  ['Crambidae', 'Lepidoptera', 'Insecta'],
  ['Pyralidae', 'Lepidoptera', 'Insecta'],
  // Coleoptera
  ['Chrysomelidae', 'Coleoptera', 'Insecta'],
  ['Curculionidae', 'Coleoptera', 'Insecta'],
  ['Dryopidae', 'Coleoptera', 'Insecta'],
  ['Dytiscidae', 'Coleoptera', 'Insecta'],
  ['Elmidae', 'Coleoptera', 'Insecta'],
  ['Epimetopidae', 'Coleoptera', 'Insecta'],
  ['Georissidae', 'Coleoptera', 'Insecta'],
  ['Gyrinidae', 'Coleoptera', 'Insecta'],
  ['Haliplidae', 'Coleoptera', 'Insecta'],
  ['Heteroceridae', 'Coleoptera', 'Insecta'],
  ['Hydraenidae', 'Coleoptera', 'Insecta'],
  ['Hydrochidae', 'Coleoptera', 'Insecta'],
  ['Hydrophilidae', 'Coleoptera', 'Insecta'],
  ['Hydroscaphidae', 'Coleoptera', 'Insecta'],
  ['Lampyridae', 'Coleoptera', 'Insecta'],
  ['Limnichidae', 'Coleoptera', 'Insecta'],
  ['Lutrochidae', 'Coleoptera', 'Insecta'],
  ['Noteridae', 'Coleoptera', 'Insecta'],
  ['Psephenidae', 'Coleoptera', 'Insecta'],
  ['Ptilodactylidae', 'Coleoptera', 'Insecta'],
  ['Scirtidae', 'Coleoptera', 'Insecta'],
  ['Sphaeriusidae', 'Coleoptera', 'Insecta'],
  ['Staphylinidae', 'Coleoptera', 'Insecta'],
  ['Torridincolidae', 'Coleoptera', 'Insecta'],
  // Diptera
  ['Athericidae', 'Diptera', 'Insecta'],
  ['Blephariceridae', 'Diptera', 'Insecta'],
  ['Ceratopogonidae', 'Diptera', 'Insecta'],
  ['Chaoboridae', 'Diptera', 'Insecta'],
  ['Chironomidae', 'Diptera', 'Insecta'],
  ['Culicidae', 'Diptera', 'Insecta'],
  ['Dixidae', 'Diptera', 'Insecta'],
  ['Dolichopodidae', 'Diptera', 'Insecta'],
  ['Empididae', 'Diptera', 'Insecta'],
  ['Ephydridae', 'Diptera', 'Insecta'],
  ['Limoniidae', 'Diptera', 'Insecta'],
  ['Muscidae', 'Diptera', 'Insecta'],
  ['Pediciidae', 'Diptera', 'Insecta'],
  ['Psychodidae', 'Diptera', 'Insecta'],
  ['Sciomyzidae', 'Diptera', 'Insecta'],
  ['Simuliidae', 'Diptera', 'Insecta'],
  ['Stratiomyidae', 'Diptera', 'Insecta'],
  ['Syrphidae', 'Diptera', 'Insecta'],
  ['Tabanidae', 'Diptera', 'Insecta'],
  ['Tanyderidae', 'Diptera', 'Insecta'],
  ['Thaumaleidae', 'Diptera', 'Insecta'],
  ['Tipulidae', 'Diptera', 'Insecta'],
  // Water mites
  ['Anisitsiellidae', 'Trombidiformes', 'Arachnida'],
  ['Arrenuridae', 'Trombidiformes', 'Arachnida'],
  ['Athienemanniidae', 'Trombidiformes', 'Arachnida'],
  ['Aturidae', 'Trombidiformes', 'Arachnida'],
  ['Eylaidae', 'Trombidiformes', 'Arachnida'],
  ['Hydrachnidae', 'Trombidiformes', 'Arachnida'],
  ['Hydrodromidae', 'Trombidiformes', 'Arachnida'],
  ['Hydryphantidae', 'Trombidiformes', 'Arachnida'],
  ['Hygrobatidae', 'Trombidiformes', 'Arachnida'],
  ['Krendowskiidae', 'Trombidiformes', 'Arachnida'],
  ['Lebertiidae', 'Trombidiformes', 'Arachnida'],
  ['Limnesiidae', 'Trombidiformes', 'Arachnida'],
  ['Limnocharidae', 'Trombidiformes', 'Arachnida'],
  ['Mideopsidae', 'Trombidiformes', 'Arachnida'],
  ['Momoniidae', 'Trombidiformes', 'Arachnida'],
  ['Neoacaridae', 'Trombidiformes', 'Arachnida'],
  ['Omartacaridae', 'Trombidiformes', 'Arachnida'],
  ['Oxidae', 'Trombidiformes', 'Arachnida'],
  ['Pionidae', 'Trombidiformes', 'Arachnida'],
  // Both spellings of the Sperchon family are in use.
  ['Sperchonidae', 'Trombidiformes', 'Arachnida'],
  ['Sperchontidae', 'Trombidiformes', 'Arachnida'],
  ['Torrenticolidae', 'Trombidiformes', 'Arachnida'],
  ['Unionicolidae', 'Trombidiformes', 'Arachnida'],
  ['Wettinidae', 'Trombidiformes', 'Arachnida'],
  // Crustaceans
  ['Bogidiellidae', 'Amphipoda', 'Malacostraca'],
  ['Dogielinotidae', 'Amphipoda', 'Malacostraca'],
  ['Falklandellidae', 'Amphipoda', 'Malacostraca'],
  ['Hyalellidae', 'Amphipoda', 'Malacostraca'],
  ['Paraleptamphopidae', 'Amphipoda', 'Malacostraca'],
  ['Talitridae', 'Amphipoda', 'Malacostraca'],
  ['Aeglidae', 'Decapoda', 'Malacostraca'],
  ['Atyidae', 'Decapoda', 'Malacostraca'],
  ['Palaemonidae', 'Decapoda', 'Malacostraca'],
  ['Parastacidae', 'Decapoda', 'Malacostraca'],
  ['Pseudothelphusidae', 'Decapoda', 'Malacostraca'],
  ['Trichodactylidae', 'Decapoda', 'Malacostraca'],
  ['Candonidae', 'Podocopida', 'Ostracoda'],
  ['Cyprididae', 'Podocopida', 'Ostracoda'],
  ['Cytheridae', 'Podocopida', 'Ostracoda'],
  ['Darwinulidae', 'Podocopida', 'Ostracoda'],
  ['Ilyocyprididae', 'Podocopida', 'Ostracoda'],
  ['Limnocytheridae', 'Podocopida', 'Ostracoda'],
  // Molluscs
  ['Ampullariidae', 'Architaenioglossa', 'Gastropoda'],
  ['Chilinidae', '', 'Gastropoda'],
  ['Cochliopidae', 'Littorinimorpha', 'Gastropoda'],
  ['Glacidorbidae', '', 'Gastropoda'],
  ['Hydrobiidae', 'Littorinimorpha', 'Gastropoda'],
  ['Lithoglyphidae', 'Littorinimorpha', 'Gastropoda'],
  ['Lymnaeidae', '', 'Gastropoda'],
  ['Pachychilidae', '', 'Gastropoda'],
  ['Physidae', '', 'Gastropoda'],
  ['Planorbidae', '', 'Gastropoda'],
  ['Pomatiopsidae', 'Littorinimorpha', 'Gastropoda'],
  ['Tateidae', 'Littorinimorpha', 'Gastropoda'],
  ['Thiaridae', '', 'Gastropoda'],
  ['Corbiculidae', 'Venerida', 'Bivalvia'],
  ['Hyriidae', 'Unionida', 'Bivalvia'],
  ['Mycetopodidae', 'Unionida', 'Bivalvia'],
  ['Mytilidae', 'Mytilida', 'Bivalvia'],
  ['Sphaeriidae', 'Sphaeriida', 'Bivalvia'],
  ['Unionidae', 'Unionida', 'Bivalvia'],
  // Worms and leeches
  ['Alluroididae', 'Haplotaxida', 'Clitellata'],
  ['Enchytraeidae', 'Enchytraeida', 'Clitellata'],
  ['Glossoscolecidae', 'Haplotaxida', 'Clitellata'],
  ['Haplotaxidae', 'Haplotaxida', 'Clitellata'],
  ['Lumbricidae', 'Haplotaxida', 'Clitellata'],
  ['Lumbriculidae', 'Lumbriculida', 'Clitellata'],
  ['Naididae', 'Tubificida', 'Clitellata'],
  ['Ocnerodrilidae', 'Haplotaxida', 'Clitellata'],
  ['Opistocystidae', 'Tubificida', 'Clitellata'],
  ['Americobdellidae', 'Arhynchobdellida', 'Clitellata'],
  ['Cylicobdellidae', 'Arhynchobdellida', 'Clitellata'],
  ['Erpobdellidae', 'Arhynchobdellida', 'Clitellata'],
  ['Hirudinidae', 'Arhynchobdellida', 'Clitellata'],
  ['Macrobdellidae', 'Arhynchobdellida', 'Clitellata'],
  ['Semiscolecidae', 'Arhynchobdellida', 'Clitellata'],
  ['Glossiphoniidae', 'Rhynchobdellida', 'Clitellata'],
  ['Piscicolidae', 'Rhynchobdellida', 'Clitellata'],
  // Flatworms, ribbon worms, hydras, horsehair worms
  ['Dugesiidae', 'Tricladida', ''],
  ['Planariidae', 'Tricladida', ''],
  ['Tetrastemmatidae', 'Monostilifera', 'Hoplonemertea'],
  ['Hydridae', 'Anthoathecata', 'Hydrozoa'],
  ['Chordodidae', 'Gordioidea', 'Gordioida'],
  ['Gordiidae', 'Gordioidea', 'Gordioida'],
];

// ---- the family-to-group map and the known families

// Families (lower case) that the tables score through a group entry.
const GROUP_FAMILIES = {
  odonata: 'Aeshnidae Gomphidae Libellulidae Coenagrionidae Calopterygidae Lestidae Megapodagrionidae Polythoridae Protoneuridae Corduliidae Cordulegastridae Perilestidae Platystictidae Pseudostigmatidae Dicteriadidae Heteragrionidae Philogeniidae Neopetaliidae Austropetaliidae Petaluridae Synthemistidae',
  hemiptera: 'Belostomatidae Corixidae Gerridae Hebridae Hydrometridae Mesoveliidae Naucoridae Nepidae Notonectidae Ochteridae Pleidae Saldidae Veliidae Gelastocoridae Helotrephidae Micronectidae Potamocoridae',
  oligochaeta: 'Tubificidae Naididae Lumbriculidae Enchytraeidae Lumbricidae Haplotaxidae Opistocystidae Alluroididae',
  hirudinea: 'Glossiphoniidae Hirudinidae Erpobdellidae Semiscolecidae Piscicolidae',
  turbellaria: 'Dugesiidae Planariidae',
  ostracoda: 'Cyprididae Candonidae Ilyocyprididae Limnocytheridae Cytheridae',
  hydracarina: 'Hydrachnidae Hygrobatidae Limnesiidae Sperchonidae Sperchontidae Lebertiidae Torrenticolidae Arrenuridae Aturidae Unionicolidae Hydryphantidae Eylaidae Pionidae Mideopsidae Momoniidae Oxidae Anisitsiellidae',
};

// The orders whose families join a group when the family list is read.
export const ORDER_GROUP = {
  odonata: 'odonata',
  hemiptera: 'hemiptera',
  trombidiformes: 'hydracarina',
  tubificida: 'oligochaeta',
  lumbriculida: 'oligochaeta',
  enchytraeida: 'oligochaeta',
  haplotaxida: 'oligochaeta',
  alluroidida: 'oligochaeta',
  rhynchobdellida: 'hirudinea',
  arhynchobdellida: 'hirudinea',
  tricladida: 'turbellaria',
  podocopida: 'ostracoda',
  amphipoda: 'amphipoda',
};

// Family (lower case) → group key, completed from a [family, order, class]
// list: a family of one of the orders above joins its group unless the map
// already has it.
export function familyGroupMap(fams = FAMS) {
  const map = {};
  for (const [g, list] of Object.entries(GROUP_FAMILIES)) for (const f of list.split(' ')) map[f.toLowerCase()] = g;
  for (const [fam, order] of fams) {
    const g = ORDER_GROUP[String(order || '').toLowerCase()];
    const f = String(fam).toLowerCase();
    if (g && map[f] === undefined) map[f] = g;
  }
  return map;
}
export const FAMILY_GROUP = Object.freeze(familyGroupMap());

// Names that are real families besides those of the list and of the map.
export const KNOWN_EXTRA = [
  'Ancylidae', 'Hydrobiidae', 'Tubificidae', 'Helodidae', 'Hyalellidae', 'Planariidae', 'Dugesiidae', 'Crambidae',
  'Pyralidae', 'Curculionidae', 'Chrysomelidae', 'Staphylinidae', 'Lampyridae', 'Hyriidae', 'Mycetopodidae',
];

// Known families, lower case: a table name that is one of these is never
// taken for a slip of another.
export const KNOWN_FAMILIES = new Set(
  [...FAMS.map((f) => f[0]), ...Object.keys(FAMILY_GROUP), ...KNOWN_EXTRA]
    .map((f) => String(f).toLowerCase())
    .filter((f) => f.endsWith('idae')),
);

