#!/usr/bin/env bash
# Allocations and system calls per request in the one child of an Apache with
# mod_oxa, for a static file, the tag-free page and the built-in-tag page; the
# counts (deterministic, so a busy machine does not disturb them) go to
# build/request_costs.txt and the terminal, each page's system calls by name
# with --calls; --modules MODULE... adds the page of variables and a loop
# served through those tag modules.
#   ./bench/request_costs.sh [--calls] [--modules MODULE...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec python3 "$top/bench/request_costs.py" "$build/oxa-core/apache/mod_oxa.so" "$build/request_costs.txt" "$@"
