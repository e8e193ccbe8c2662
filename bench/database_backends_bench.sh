#!/usr/bin/env bash
# The database search pages (100 of 10,000 records, 10 of 100) on SQLite and
# on a private PostgreSQL server through one Apache in one run, the
# connection kept, with callgrind's instructions per request; the report
# goes to build/database_backends_bench.txt and to the terminal.
#   ./bench/database_backends_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh" --test
"$top/scripts/build.sh"
exec python3 "$top/bench/database_backends_bench.py" "$build/oxa-core/apache/mod_oxa.so" \
  "$build/oxa-modules/database/oxamodule-database.so" "$build/oxa-modules/essentials/oxamodule-essentials.so" \
  "$build/database_backends_bench.txt" --duration "${1:-5}" --instructions
