#!/usr/bin/env bash
# Requests per second through Apache of a search-tag page listing 100 of
# 10,000 records (five placeholders each) beside a static file of the same
# output, measured with wrk in one run; the rates and their ratio go to
# build/database_search_bench.txt and to the terminal.
#   ./bench/database_search_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/database_search_bench.py" "$build/oxa-core/apache/mod_oxa.so" \
  "$build/oxa-modules/database/oxamodule-database.so" "$build/database_search_bench.txt" --duration "${1:-5}"
