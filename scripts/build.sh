#!/usr/bin/env bash
# Configures and builds the project in ./build (or $OXA_BUILD_DIR).
# Extra arguments go to cmake's configure step (for example -DOXA_SANITIZE=ON).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DOXA_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
