#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --test
"$top/scripts/build.sh" "$@"
build=${OXA_BUILD_DIR:-$top/build}
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
