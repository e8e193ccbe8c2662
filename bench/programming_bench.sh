#!/usr/bin/env bash
# Requests per second through Apache with mod_oxa, the programming and
# essentials modules and mod_php (static file, a page of 20 variables and a
# 10-step loop in OXA and in PHP, numeric loops of 1,000 and 4,000 steps)
# measured with wrk in one run; the rates and their ratios go to
# build/programming_bench.txt and to the terminal.
#   ./bench/programming_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/programming_bench.py" "$build/oxa-core/apache/mod_oxa.so" "$build/programming_bench.txt" \
  "$build/oxa-modules/programming/oxamodule-programming.so" "$build/oxa-modules/essentials/oxamodule-essentials.so" \
  --duration "${1:-5}"
