#!/usr/bin/env bash
# Installs what is missing, builds, and serves the demo site (demo/) through
# a private Apache on 127.0.0.1, printing its URL; Ctrl-C stops it. Nothing
# under /etc/oxa or /etc/apache2 is touched: the server, its configuration and
# the system's folders live in a temporary folder that goes away at the end.
#   OXA_DEMO_PORT=8080 ./scripts/serve-demo.sh     (a fixed port; default: a free one)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$@"
build=${OXA_BUILD_DIR:-$top/build}
modules=()
if [ -d "$build/oxa-modules" ]; then
  while IFS= read -r -d '' module; do modules+=("$module"); done \
    < <(find "$build/oxa-modules" -name 'oxamodule-*.so' -print0)
fi
port_option=()
if [ -n "${OXA_DEMO_PORT:-}" ]; then port_option=(--port "$OXA_DEMO_PORT"); fi
exec python3 "$top/tests/e2e/oxa_e2e.py" serve "$top/demo" "$build/oxa-core/apache/mod_oxa.so" \
  "${modules[@]}" "${port_option[@]}" ${OXA_DEMO_ONCE:+--once}
