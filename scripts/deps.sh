#!/bin/sh
# Installs the Debian packages the build and the tests need, once.
set -e
PACKAGES="cmake g++ make pkg-config libncurses-dev libzip-dev libgtest-dev libvterm-dev unzip locales clang libclang-rt-dev ncurses-term"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
    echo "Installing:$missing"
    $SUDO apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi
# A locale with a decimal comma, for the test that the sheet's numbers keep
# their full stop; generated only where we may (as root), skipped otherwise.
if [ "$(id -u)" = 0 ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
fi
