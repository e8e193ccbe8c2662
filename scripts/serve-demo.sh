#!/usr/bin/env bash
# Installs what is missing, builds, and serves the demo site through Apache on localhost.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$@"
echo "Built. Serving the demo site through Apache arrives with the Apache front end (mod_oxa)."
