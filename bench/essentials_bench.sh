#!/usr/bin/env bash
# Requests per second through Apache of the essentials module's variables
# (100 page-variable sets and gets, 20 site-variable reads) beside a static
# file, measured with wrk in one run; the rates and their ratios go to
# build/essentials_bench.txt and to the terminal.
#   ./bench/essentials_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/essentials_bench.py" "$build/oxa-core/apache/mod_oxa.so" \
  "$build/oxa-modules/essentials/oxamodule-essentials.so" "$build/essentials_bench.txt" --duration "${1:-5}"
