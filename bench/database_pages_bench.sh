#!/usr/bin/env bash
# Database pages (a listing of 100 of 10,000 records, 10 of 100, one insert)
# through Apache beside the same pages in PHP with PDO on the same SQLite
# file and a static file of the same bytes, in one server and one run, with
# callgrind's instructions and strace's system calls per request; the report
# goes to build/database_pages_bench.txt and to the terminal.
#   ./bench/database_pages_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/database_pages_bench.py" "$build/oxa-core/apache/mod_oxa.so" \
  "$build/oxa-modules/database/oxamodule-database.so" "$build/oxa-modules/essentials/oxamodule-essentials.so" \
  "$build/database_pages_bench.txt" --duration "${1:-5}" --instructions --syscalls
