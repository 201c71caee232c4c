// The workload of the automatic-family benchmarks, the same in Node and in
// the browser: 1000 words for the nearest-name search (genera of the list
// with one or two slips, and made-up names) and 500 taxon names (400 the
// list resolves: genera with epithets and qualifiers, families, subfamilies,
// groups and orders; 100 made-up genera it does not know).
export function famWork(dic) {
  let seed = 11;
  const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const pick = (xs) => xs[Math.floor(rnd() * xs.length)];
  const LETTERS = 'abcdefghijklmnopqrstuvwxyz';
  function slip(w) {
    const i = 1 + Math.floor(rnd() * (w.length - 2));
    switch (Math.floor(rnd() * 4)) {
      case 0: return w.slice(0, i) + w.slice(i + 1);
      case 1: return w.slice(0, i) + pick(LETTERS) + w.slice(i);
      case 2: return w.slice(0, i) + pick(LETTERS) + w.slice(i + 1);
      default: return w.slice(0, i - 1) + w[i] + w[i - 1] + w.slice(i + 1);
    }
  }
  const madeUp = () => {
    let w = pick('bcdfghklmnprstvz'.split(''));
    const n = 3 + Math.floor(rnd() * 4);
    for (let i = 0; i < n; i++) w += pick('aeiou'.split('')) + pick('bcdlmnprstx'.split(''));
    return w + pick(['us', 'ia', 'ella', 'ops', 'opsis']);
  };
  const genera = Object.keys(dic.gen);

  const words = [];
  for (let i = 0; i < 1000; i++) {
    const r = rnd();
    words.push(r < 0.4 ? slip(pick(genera)) : r < 0.6 ? slip(slip(pick(genera))) : madeUp());
  }

  const cap = (w) => w[0].toUpperCase() + w.slice(1);
  const known = [
    () => `${cap(pick(genera))} sp.`,
    () => `${cap(pick(genera))} ${pick(['peruvianus', 'chilensis', 'bonariensis', 'sp. 2', 'cf. andinus', 'aff. sp', 's. l.'])}`,
    () => cap(pick(genera)),
    () => pick(dic.fams)[0],
    () => pick(['Chironominae', 'Orthocladiinae', 'Tanytarsini', 'Oligochaeta', 'Hirudinea', 'Acari', 'Ostracoda', 'Diptera', 'Coleoptera']),
    () => `${pick(dic.fams)[0]} (${pick(['rojos', 'larvas', 'pupas'])})`,
  ];
  const names = [];
  for (let i = 0; i < 400; i++) names.push(pick(known)());
  const unknown = new Set();
  while (unknown.size < 100) {
    const w = madeUp();
    if (!dic.gen[w]) unknown.add(`${cap(w)} ${pick(['sp.', 'sp. 1', 'andinus', ''])}`.trim());
  }
  names.push(...unknown);
  names.sort(() => rnd() - 0.5);
  return { genera, words, names, unknown: unknown.size };
}
