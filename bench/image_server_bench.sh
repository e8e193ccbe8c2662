#!/usr/bin/env bash
# Requests per second of an image through the image-server module's action
# beside the same bytes as a static file, measured with wrk in one run; the
# rates and their ratio go to build/image_server_bench.txt and the terminal.
#   ./bench/image_server_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/image_server_bench.py" "$build/oxa-core/apache/mod_oxa.so" \
  "$build/oxa-modules/image-server/oxamodule-image.so" "$build/oxa-modules/image-server/image-server-module-data" \
  "$build/image_server_bench.txt" --duration "${1:-5}"
