#!/usr/bin/env bash
# Throughput of the JSON scanner (server/src/jsonfmt.cpp) on a realistic state
# file of about 64 MiB, against `python3 -m json.tool` on the same file.
#
# usage: bench/json_throughput.sh [runs]     (default 5; run from anywhere)
# The file and the driver go to build/json-bench/ (ignored by git). The file is
# generated deterministically, so every run measures the same bytes.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/build/json-bench"
RUNS="${1:-5}"
STATE="$OUT/state.json"
mkdir -p "$OUT"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "compiler: $(g++ --version | head -1)"

g++ -std=c++20 -O2 -DNDEBUG -Wall -Wextra -Wshadow -I "$ROOT/server/src" -I "$ROOT/server/platform" \
  "$ROOT/bench/json_throughput.cpp" "$ROOT/server/src/jsonfmt.cpp" "$ROOT/server/platform/linux_pages.cpp" \
  -o "$OUT/json_throughput"

if [[ ! -s "$STATE" ]]; then
  echo "generating $STATE ..."
  python3 - "$STATE" <<'PY'
# A group's state file as the workbench writes it (compact, like
# JSON.stringify): sites, then species with counts per site. Numbers are
# written in several forms (12, 0.5, 1.50, 3e2) and a few names carry \u
# escapes, as hand-edited or imported files do.
import random
import sys

TARGET = 64 * 1024 * 1024
rnd = random.Random(20240611)

places = ["Río Luján", "Arroyo Cañada Honda", "Laguna de Chascomús", "Arroyo Las Flores",
          "Río Salado", "Bañado de Figueroa", "Laguna Vitel", "Arroyo Pergamino",
          "Río Reconquista", "Arroyo del Gato", "Estaci\\u00f3n El \\u00d1and\\u00fa", "Paraná de las Palmas"]
parts = ["puente", "cabecera", "desembocadura", "tramo medio", "vado", "muelle", "orilla norte"]
genera = [("Hyalella curvispina", "Hyalellidae"), ("Chironomidae – larvas", "Chironomidae"),
          ("Palaemonetes argentinus", "Palaemonidae"), ("Heleobia parchappii", "Cochliopidae"),
          ("Biomphalaria peregrina", "Planorbidae"), ("Caenis sp.", "Caenidae"),
          ("Oligochaeta – Tubificinae", "Naididae"), ("Corbicula fluminea", "Cyrenidae"),
          ("Aegla uruguayana", "Aeglidae"), ("Callibaetis sp.", "Baetidae"),
          ("Belostoma elegans", "Belostomatidae"), ("Hydrachnidia \\u2013 \\u00e1caros", "Hydrachnidia"),
          ("Limnoperna fortunei", "Mytilidae"), ("Pomacea canaliculata", "Ampullariidae")]
numbers = ["0.5", "1.50", "3e2", "0.25", "12.75", "1e1", "2.0"]

NSITES = 2000
out = ['{"version":3,"grupo":"Limnolog\\u00eda – c\\u00e1tedra","sites":[']
for i in range(NSITES):
    place = rnd.choice(places)
    name = f"{place} – {rnd.choice(parts)} {rnd.randint(1, 40)}"
    out.append(('' if i == 0 else ',') +
               f'{{"id":"S{i:04d}","code":"{place[:3].upper()}-{i % 997:03d}","name":"{name}"}}')
out.append('],"species":[')
size = sum(len(s.encode()) for s in out)
n = 0
while size < TARGET:
    sp, fam = genera[n % len(genera)]
    counts = []
    for site in sorted(rnd.sample(range(NSITES), rnd.randint(80, 260))):
        r = rnd.random()
        v = str(rnd.randint(0, 40)) if r < 0.6 else str(rnd.randint(41, 5000)) if r < 0.85 else rnd.choice(numbers)
        counts.append(f'"S{site:04d}":{v}')
    item = (',' if n else '') + f'{{"name":"{sp} {n // len(genera) + 1}","familia":"{fam}",' \
        f'"observada":{"true" if rnd.random() < 0.9 else "false"},"nota":null,"counts":{{' + ','.join(counts) + '}}'
    out.append(item)
    size += len(item.encode())
    n += 1
out.append(']}')
with open(sys.argv[1], 'w', encoding='utf-8', newline='') as f:
    f.write(''.join(out))
PY
fi
SIZE=$(stat -c %s "$STATE")
echo "file: $STATE ($SIZE bytes)"

RESULT="$("$OUT/json_throughput" "$STATE" "$RUNS")"
echo "$RESULT"
OURS=$(echo "$RESULT" | sed -n 's/^RESULT indent_mb_s=//p')

# python3 -m json.tool parses and re-indents; time it twice, keep the better.
best=""
for _ in 1 2; do
  start=$(date +%s.%N)
  python3 -m json.tool "$STATE" > /dev/null
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc -l)
  if [[ -z "$best" ]] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
done
PY_MBS=$(echo "$SIZE / 1000000 / $best" | bc -l)
printf 'python3 -m json.tool %8.1f MB/s  (%.2f s, %s)\n' "$PY_MBS" "$best" "$(python3 --version)"
printf 'indent vs json.tool  %8.1f x\n' "$(echo "$OURS / $PY_MBS" | bc -l)"
