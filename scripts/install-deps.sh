#!/usr/bin/env bash
# Installs the Debian 12 packages that one use of the tree needs; packages
# already present are left alone.
#   install-deps.sh --build   building mod_oxa, the tag modules and the package
#   install-deps.sh --serve   that, and what serving the demo needs
#   install-deps.sh --test    that, and what the tests need (the default)
# Packages that come with a system service (apache2, dovecot) are installed
# without starting it: a policy-rc.d refuses every start while apt-get runs,
# and the services of packages installed here are disabled at boot, so that
# nothing listens because of this script. The demo and the tests run their own
# servers on 127.0.0.1 (PostgreSQL included: the tests make their own cluster).
set -euo pipefail

build=(
  build-essential cmake pkg-config ccache
  apache2-dev libiodbc2-dev
  python3
)
serve=(
  apache2 apache2-bin
  libiodbc2 libsqliteodbc
  php-cli
)
test=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  sqlite3 libsqlite3-dev
  libapache2-mod-php php-sqlite3
  gnupg
  python3-aiosmtpd dovecot-pop3d
  curl ca-certificates
  wrk strace valgrind
  chromium
  lintian
  clang libclang-rt-14-dev
  postgresql odbc-postgresql
)
# Package -> the systemd unit that it brings.
declare -A services=([apache2]=apache2 [dovecot-core]=dovecot [dovecot-pop3d]=dovecot
  [postgresql]=postgresql [postgresql-15]=postgresql)

case "${1:---test}" in
  --build) packages=("${build[@]}") ;;
  --serve) packages=("${build[@]}" "${serve[@]}") ;;
  --test) packages=("${build[@]}" "${serve[@]}" "${test[@]}") ;;
  *) echo "usage: $0 [--build | --serve | --test]" >&2; exit 2 ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# The service packages not yet here (dovecot-core comes with dovecot-pop3d).
absent=()
for p in "${!services[@]}"; do
  installed "$p" || absent+=("$p")
done

policy=/usr/sbin/policy-rc.d
own_policy=no
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Written by OXA scripts/install-deps.sh while it runs apt-get.\nexit 101\n' \
    | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  own_policy=yes
fi
remove_policy() {
  if [ "$own_policy" = yes ]; then $SUDO rm -f "$policy"; fi
}
trap remove_policy EXIT

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Only what this run installed is disabled.
if [ -d /run/systemd/system ]; then
  for p in "${absent[@]}"; do
    if installed "$p"; then
      $SUDO systemctl disable --now "${services[$p]}" >/dev/null 2>&1 || true
    fi
  done
fi
