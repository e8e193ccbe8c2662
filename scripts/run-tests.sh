#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --test
"$top/scripts/build.sh" "$@"
build=${OXA_BUILD_DIR:-$top/build}
cd "$build"
# The tests get a temporary folder of their own: whatever a test leaves
# there fails the run, so that no run fills the machine's /tmp.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/oxa-ctest-XXXXXX")
chmod 1777 "$scratch"  # the servers' children run as another user
status=0
TMPDIR=$scratch ctest --output-on-failure -j "$(nproc)" --timeout 600 || status=$?
left=$(find "$scratch" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
rm -rf "$scratch"
if [ -n "$left" ]; then
  echo "The tests left these in their temporary folder:" >&2
  echo "$left" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
