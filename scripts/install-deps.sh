#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the server and the tests need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  apache2 apache2-dev
  libiodbc2 libiodbc2-dev libsqliteodbc sqlite3 libsqlite3-dev
  php-cli libapache2-mod-php
  gnupg
  python3 python3-aiosmtpd dovecot-pop3d
  curl ca-certificates
  wrk
  chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
