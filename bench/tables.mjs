// What the table benchmarks share: a seeded table of counts, one plain array
// per site as the page's vec() gives it, and the median of a list of times.

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// `sites` rows of `taxa` cells, each filled with probability `fill` with a
// count from 1 to 300; the same seed gives the same table.
export function seededTable(sites, taxa, fill, seed) {
  const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const rows = [];
  for (let j = 0; j < sites; j++) {
    const v = [];
    for (let i = 0; i < taxa; i++) v.push(rnd() < fill ? Math.ceil(rnd() * 300) : 0);
    rows.push(v);
  }
  return rows;
}
