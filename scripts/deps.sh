#!/bin/sh
# Installs the Debian packages a task needs, once: scripts/deps.sh [run|package|test]
#   run      building and running the program (scripts/run.sh)
#   package  that and the packaging tools (scripts/package.sh)
#   test     all of the above and the test tools (scripts/test.sh; the default)
set -e
RUN="cmake g++ make pkg-config libncurses-dev libzip-dev zlib1g-dev"
PACKAGE="$RUN dpkg-dev xz-utils file gzip lintian desktop-file-utils"
TEST="$PACKAGE libgtest-dev libvterm-dev unzip zip p7zip-full libarchive-tools python3 locales clang libclang-rt-dev ncurses-term fuse3 libfuse3-dev"
case "${1:-test}" in
    run) PACKAGES=$RUN ;;
    package) PACKAGES=$PACKAGE ;;
    test) PACKAGES=$TEST ;;
    *) echo "usage: scripts/deps.sh [run|package|test]" >&2; exit 2 ;;
esac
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
if [ "${1:-test}" = test ] && [ "$(id -u)" = 0 ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
fi
