#!/usr/bin/env bash
# Installs OXA into this machine's Apache: installs what building needs,
# builds the Release configuration in ./build-release (or $OXA_BUILD_DIR),
# makes the Debian package, installs it with apt-get (which brings Apache and
# the SQLite ODBC driver when missing), enables the module and reloads Apache.
# Extra arguments go to cmake's configure step.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build-release}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

"$top/scripts/install-deps.sh" --build
OXA_BUILD_DIR=$build "$top/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DOXA_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "$@"

packages=$(mktemp -d)
trap 'rm -rf "$packages"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$packages" >/dev/null
package=$(find "$packages" -maxdepth 1 -name '*.deb' -print -quit)
# apt-get reads the file as its own user (_apt).
chmod 755 "$packages"
chmod 644 "$package"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y "$package"

# The package enables the module itself unless the administrator disabled it
# or another MPM than prefork could not be switched off; say so then.
$SUDO a2enmod oxa
if $SUDO apache2ctl configtest; then
  if [ -d /run/systemd/system ] && systemctl is-active --quiet apache2; then
    $SUDO systemctl reload apache2
  elif $SUDO apache2ctl graceful 2>/dev/null; then
    :
  else
    echo "Apache is not running: start it with 'sudo systemctl start apache2' (or 'sudo apache2ctl start')."
  fi
fi
echo "Installed $(basename "$package"). Pages ending in .oxa are served by mod_oxa;"
echo "the administration pages are /serveradmin.oxa, user \"admin\", password from"
echo "OXA_ADMIN_PASSWORD in /etc/apache2/envvars (set one there, then reload Apache)."

# A page that shows the install works, in the server's document root unless
# one of that name is already there.
docroot=$($SUDO apache2ctl -S 2>/dev/null | sed -n 's/^Main DocumentRoot: "\(.*\)"$/\1/p')
docroot=${docroot:-/var/www/html}
check=oxa-works.oxa
if [ -d "$docroot" ] && [ ! -e "$docroot/$check" ]; then
  printf '%s\n' '<!DOCTYPE html>' '<title>OXA works</title>' \
    '<p>OXA works: this page was made on <oxaDate> at <oxaTime>.</p>' \
    "<p>Put your pages (ending in .oxa) in $docroot.</p>" | $SUDO tee "$docroot/$check" >/dev/null
  $SUDO chmod 644 "$docroot/$check"
fi
fetch='import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())'
if python3 -c "$fetch" "http://localhost/$check" 2>/dev/null | grep -q "made on [^ <]*[0-9]"; then
  echo "OXA works: open http://localhost/$check (pages go in $docroot)."
else
  echo "http://localhost/$check did not answer as expected: see /var/log/apache2/error.log."
fi
