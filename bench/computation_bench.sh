#!/usr/bin/env bash
# Requests per second through Apache with mod_oxa, the programming module
# and mod_php: oxaMath over sums of 2,500 and 10,000 terms, oxaString replace
# and split over 256 KB and 1 MB bodies, and the same work in PHP, measured
# with wrk in one run; the rates, the ratios to PHP and the growth with the
# input go to build/computation_bench.txt and to the terminal.
#   ./bench/computation_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/computation_bench.py" "$build/oxa-core/apache/mod_oxa.so" "$build/computation_bench.txt" \
  "$build/oxa-modules/programming/oxamodule-programming.so" --duration "${1:-5}"
