#!/usr/bin/env bash
# Builds the JSON scanner's libFuzzer target and runs it for a bounded time.
#
# usage: fuzz/run.sh [seconds]    (default 60)
# Needs clang++ (Debian's clang 14) and its libFuzzer runtime, which Debian
# ships in libclang-rt-14-dev (older releases: libfuzzer-14-dev). The corpus
# grows in fuzz/corpus/ and crash files land in fuzz/ (both ignored by git).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
BUILD="$ROOT/build/fuzz"
CORPUS="$ROOT/fuzz/corpus"
CXX="${CXX_FUZZ:-clang++}"

# libFuzzer's runtime: install it if clang cannot find it.
if ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "libFuzzer runtime missing; installing libclang-rt-14-dev"
  apt-get update -qq && apt-get install -y -qq libclang-rt-14-dev
fi

mkdir -p "$BUILD" "$CORPUS"
"$CXX" -std=c++20 -g -O1 -Wall -Wextra -Wshadow -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$ROOT/server/src" -I "$ROOT/server/platform" "$ROOT/fuzz/json_fuzz.cpp" "$ROOT/server/src/jsonfmt.cpp" \
  "$ROOT/server/platform/linux_pages.cpp" \
  -o "$BUILD/json_fuzz"

# A few small seeds covering each kind of token.
seed() { printf '%b' "$2" > "$CORPUS/seed-$1.json"; }
seed object '{"sites":[{"id":"S0001","code":"LUJ-001","name":"R\xc3\xado Luj\xc3\xa1n"}],"n":1}'
seed species '{"name":"Hyalella curvispina","counts":{"S0001":12,"S0002":0.5,"S0003":1.50,"S0004":3e2}}'
seed escapes '["\\u00e9\\/","\\"\\\\\\b\\f\\n\\r\\t","\\ud834\\udd1e","Chironomidae \xe2\x80\x93 larvas"]'
seed indented '{\n  "a": [\n    true,\n    false,\n    null\n  ],\n  "b": {}\n}'
seed numbers '[0,-0,1e3,1E+400,-1.25e-7,123456789012345678901234567890]'
seed nested '[[[{"a":[{}]}]],[ ],{ }]'
seed scalar '  "texto"  '
seed empty ''

# Tokens the mutator would take long to find by itself.
cat > "$BUILD/json.dict" <<'DICT'
"true"
"false"
"null"
"\\u"
"\\ud800"
"\\udc00"
"\\uDBFF\\uDFFF"
"\\u00e9"
"\xed\xa0\x80"
"\xf4\x90\x80\x80"
"\xef\xbb\xbf"
"\xc0\x80"
"e+"
"E-"
"-0."
"1e400"
"\":"
"\","
"[]"
"{}"
DICT

cd "$ROOT/fuzz"
# The fuzzer's running commentary goes to a log; a failure shows its end.
log="$BUILD/json_fuzz.log"
if "$BUILD/json_fuzz" -dict="$BUILD/json.dict" -max_len=4096 -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 \
  -artifact_prefix="$ROOT/fuzz/" "$CORPUS" >"$log" 2>&1; then
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" || true
  echo "json_fuzz: no failure in ${SECONDS_TO_RUN} s"
else
  tail -n 60 "$log"
  echo "json_fuzz: FAILED (artifact in fuzz/, full log in $log)"
  exit 1
fi
