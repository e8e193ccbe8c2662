#!/usr/bin/env bash
# Child CPU per MiB of request body and per thousand arguments, at three
# sizes each, through Apache with mod_oxa; the figures and how far each step
# is from proportional go to build/request_size_bench.txt and the terminal.
#   ./bench/request_size_bench.sh [repeat]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
exec python3 "$top/bench/request_size_bench.py" "$build/oxa-core/apache/mod_oxa.so" "$build/request_size_bench.txt" \
  --repeat "${1:-3}"
