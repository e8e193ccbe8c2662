#!/usr/bin/env bash
# Installs what serving needs, builds, and serves the demo site through a
# private Apache on 127.0.0.1, printing its URL. The build is installed into
# a temporary staging folder and Apache reads the installed oxa.load and
# oxa.conf from there, as a real install's Apache does. Nothing under
# /etc/oxa or /etc/apache2 is touched. Ctrl-C, `kill <pid>` (SIGTERM) or
# SIGHUP stops Apache and removes the temporary folder.
#   OXA_DEMO_PORT=8080 ./scripts/serve-demo.sh     (a fixed port; default: a free one)
#   OXA_ADMIN_PASSWORD=secret ./scripts/serve-demo.sh   (the administrator's password)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --serve
"$top/scripts/build.sh" -DOXA_BUILD_TESTS=OFF "$@"
build=${OXA_BUILD_DIR:-$top/build}
exec python3 "$top/scripts/oxa_staged_server.py" serve-demo "$build" \
  ${OXA_DEMO_PORT:+--port "$OXA_DEMO_PORT"} ${OXA_DEMO_ONCE:+--once}
