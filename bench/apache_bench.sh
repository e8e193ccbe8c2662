#!/usr/bin/env bash
# Requests per second and CPU time per request through one Apache with
# mod_oxa, mod_php and mod_include (static files, the same page in PHP and
# through includes, engine pages with tags, without tags and of 100 KB),
# measured with wrk in interleaved rounds; the rates and their ratios go to
# build/apache_bench.txt and to the terminal.
#   ./bench/apache_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/apache_bench.py" "$build/oxa-core/apache/mod_oxa.so" "$build/apache_bench.txt" \
  --duration "${1:-5}"
