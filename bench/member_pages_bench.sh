#!/usr/bin/env bash
# A protected page served to a member by cookie and by Basic credentials,
# beside the same page without the tag, through Apache; the report goes to
# build/member_pages_bench.txt and to the terminal.
#   ./bench/member_pages_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/member_pages_bench.py" "$build/oxa-core/apache/mod_oxa.so" \
  "$build/oxa-modules/plus/oxamodule-plus.so" \
  "$build/member_pages_bench.txt" --duration "${1:-5}"
