#!/usr/bin/env bash
# A 50-line basket with price, shipping and tax rules through the basket tag,
# in process: a warm request (rules cached), a cold one (every rule read
# again) and the rule stamp's check per request, in one run; the times go to
# build/basket_rules_bench.txt and the terminal.
#   ./bench/basket_rules_bench.sh [requests]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec "$build/oxa-modules/shopping-basket/basket_rules_bench" "${1:-200}" "$build/basket_rules_bench.txt"
