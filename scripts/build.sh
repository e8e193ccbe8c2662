#!/usr/bin/env bash
# Configures and builds the project in ./build (or $OXA_BUILD_DIR), tests
# included. Extra arguments go to cmake's configure step and come last, so
# they win (for example -DOXA_SANITIZE=ON, -DCMAKE_BUILD_TYPE=Release,
# -DOXA_BUILD_TESTS=OFF).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DOXA_WERROR=ON -DOXA_BUILD_TESTS=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
