// A species-match service on the loopback interface for the end-to-end
// tests and the benchmarks: answers /v1/species/match from a table of
// genus or species names (or a function of the name), after an optional delay, and records every
// request. A name in `fail` gets a 500 at once; with `down` every
// connection is cut.
import http from 'node:http';

// One GBIF-shaped record: [kingdom, phylum, class, order, family].
export const match = (name, [kingdom, phylum, klass, order, family], status = 'ACCEPTED') => ({
  usageKey: 1, scientificName: `${name} Autor, 1900`, canonicalName: name, rank: name.includes(' ') ? 'SPECIES' : 'GENUS',
  status, confidence: 98, matchType: 'EXACT', kingdom, phylum, class: klass, order, family, genus: name.split(' ')[0],
});

export async function startFakeGbif({ table = {}, delay = 0, fail = new Set() } = {}) {
  const fake = { table, delay, fail, down: false, requests: [], inFlight: 0, maxInFlight: 0 };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const name = url.searchParams.get('name') || '';
    fake.requests.push({ path: url.pathname, name, kingdom: url.searchParams.get('kingdom') || '', rank: url.searchParams.get('rank') || '' });
    if (fake.down) {
      req.socket.destroy();
      return;
    }
    if (fake.fail.has(name)) {
      res.writeHead(500, { 'Content-Type': 'application/json' });
      res.end('{}');
      return;
    }
    fake.inFlight++;
    fake.maxInFlight = Math.max(fake.maxInFlight, fake.inFlight);
    setTimeout(() => {
      fake.inFlight--;
      const found = typeof fake.table === 'function' ? fake.table(name) : fake.table[name];
      const m = found || { matchType: 'NONE', confidence: 100, synonym: false };
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(m));
    }, fake.delay);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  fake.url = `http://127.0.0.1:${server.address().port}`;
  fake.names = () => fake.requests.map((r) => r.name);
  fake.close = () => new Promise((r) => { server.closeAllConnections?.(); server.close(r); });
  return fake;
}
