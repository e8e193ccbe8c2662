#!/usr/bin/env bash
# Requests per second of a page showing a banner ad (one search and one
# update of the ad table per page) beside the same page without the tag,
# measured with wrk in one run; the rates and their ratio go to
# build/banner_ad_bench.txt and the terminal.
#   ./bench/banner_ad_bench.sh [duration seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/banner_ad_bench.py" "$build/oxa-core/apache/mod_oxa.so" \
  "$build/oxa-modules/commerce/oxamodule-commerce.so" "$build/banner_ad_bench.txt" --duration "${1:-5}"
