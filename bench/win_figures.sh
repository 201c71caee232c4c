#!/usr/bin/env bash
# The Windows figures: size of aquor.exe, start to the first /api/info answer
# under Wine beside the Linux program on the same machine (median of 5), and a
# 200 KB save under Wine. Builds both programs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/win-build >/dev/null
cmake --build build/release -j2 >/dev/null
python3 scripts/win-smoke.py build/windows/aquor.exe --figures --linux build/release/aquor | grep '^figure'
