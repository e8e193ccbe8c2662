#!/usr/bin/env bash
# A 20-line shopping basket page with a price rule on every line, through
# Apache with mod_oxa beside the same page in PHP with PDO (mod_php) and a
# static file, measured with wrk in one run; the rates, CPU per request and
# the ratio go to build/basket_page_bench.txt and the terminal.
#   ./bench/basket_page_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/basket_page_bench.py" "$build/oxa-core/apache/mod_oxa.so" \
  "$build/oxa-modules/shopping-basket/oxamodule-shopping.so" "$build/oxa-modules/essentials/oxamodule-essentials.so" \
  "$build/oxa-modules/shopping-basket/tests/probe/oxatest-shopping-probe.so" "$build/basket_page_bench.txt" \
  --duration "${1:-5}"
