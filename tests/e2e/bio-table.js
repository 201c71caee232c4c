// The macroinvertebrate table of the biotic indices' end-to-end tests, as
// pasted into the sheet.
//
// Three sites. P1: Baetidae and Leptophlebiidae. P2: Baetidae, Hyalellidae
// (only the complement's Amphipoda scores it in BMWP'), and two dragonflies
// under "Odonata (varias fam.)". P3: Chironomidae, red chironomids apart,
// and two worms that the NOA table scores once as Oligochaeta.
export const BIO_TABLE = [
  'Familia\tTaxón\tP1\tP2\tP3',
  'Baetidae\tBaetis sp.\t12\t3\t',
  'Leptophlebiidae\tThraulodes sp.\t4\t\t',
  'Hyalellidae\tHyalella curvispina\t\t5\t',
  'Aeshnidae\tAeshna sp.\t\t1\t',
  'Gomphidae\tPhyllogomphoides sp.\t\t2\t',
  'Chironomidae\tChironomidae\t\t\t30',
  'Chironomidae\tChironomidae (rojos)\t\t\t4',
  'Tubificidae\tTubifex sp.\t\t\t8',
  'Naididae\tNais sp.\t\t\t2',
].join('\n') + '\n';
