#!/bin/sh
# Builds the release into dist/:
#   pitcard_VERSION-1_amd64.deb          the Debian package (checked by lintian)
#   pitcard-VERSION.tar.gz               the source
#   pitcard-VERSION-windows-x86_64.zip   pitcard.exe, README.md, LICENSE
#   pitcard-VERSION-linux-x86_64         one executable for any x86-64 Linux
#   SHA256SUMS                           over the four
# The version is the one on the project line of CMakeLists.txt. The Windows
# program is the one scripts/windows.sh built and tested (built by it here
# when it is not there yet).
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DIST="$ROOT/dist"
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8
"$ROOT/scripts/deps.sh" package

VERSION=$(sed -n 's/^project(pitcard VERSION \([^ ]*\) .*/\1/p' "$ROOT/CMakeLists.txt")
[ -n "$VERSION" ] || { echo "package.sh: no version on the project line of CMakeLists.txt" >&2; exit 1; }
DEB="pitcard_${VERSION}-1_amd64.deb"
SOURCE="pitcard-${VERSION}.tar.gz"
WINDOWS="pitcard-${VERSION}-windows-x86_64.zip"
PORTABLE="pitcard-${VERSION}-linux-x86_64"
# The package's changelog names the version it is of.
head -n 1 "$ROOT/packaging/changelog" | grep -q "^pitcard (${VERSION}-1) " ||
    { echo "package.sh: packaging/changelog does not begin with pitcard (${VERSION}-1)" >&2; exit 1; }
rm -rf "$DIST"
mkdir -p "$DIST"

# --- The Debian package ------------------------------------------------------
# Built with Debian's build flags (hardening included), installed into /usr
# with Debian's names for the documentation, the shared libraries' packages
# as its dependencies.
OUT="$ROOT/build-package"
rm -rf "$OUT/cpack"
CFLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
CXXFLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
    cmake -S "$ROOT" -B "$OUT" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DPITCARD_DEBIAN_LAYOUT=ON -DPITCARD_SYSTEM_LAYOUT=ON -DPITCARD_TESTS=OFF -DPITCARD_BENCH=OFF >/dev/null
cmake --build "$OUT" -j "$JOBS"
(cd "$OUT" && cpack -G DEB -B "$OUT/cpack" >"$OUT/cpack-deb.log" 2>&1) || { cat "$OUT/cpack-deb.log"; exit 1; }
cp "$OUT/cpack/$DEB" "$DIST/"
echo "lintian $DEB:"
lintian --fail-on error --info "$DIST/$DEB"

# --- The source ----------------------------------------------------------------
(cd "$OUT" && cpack --config CPackSourceConfig.cmake -B "$OUT/cpack" >"$OUT/cpack-source.log" 2>&1) ||
    { cat "$OUT/cpack-source.log"; exit 1; }
cp "$OUT/cpack/$SOURCE" "$DIST/"

# --- Windows ---------------------------------------------------------------------
[ -f "$ROOT/build-windows/pitcard.exe" ] || "$ROOT/scripts/windows.sh"
STAGE="$OUT/windows-zip"
rm -rf "$STAGE"
mkdir -p "$STAGE"
cp "$ROOT/build-windows/pitcard.exe" "$ROOT/README.md" "$ROOT/LICENSE" "$STAGE/"
(cd "$STAGE" && cmake -E tar cf "$DIST/$WINDOWS" --format=zip pitcard.exe README.md LICENSE)

# --- The portable Linux binary ---------------------------------------------------
# Fully static: glibc, libstdc++, ncurses (with the terminfo search paths
# of Debian's build: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS, /etc/terminfo,
# /lib/terminfo, /usr/share/terminfo), zlib, and a libzip without crypto.
PORT="$ROOT/build-portable"
"$ROOT/scripts/libzip.sh" "$PORT/deps" "$PORT/deps/prefix"
cmake -S "$ROOT" -B "$PORT" -DCMAKE_BUILD_TYPE=Release -DPITCARD_PORTABLE=ON \
    -DPITCARD_TESTS=OFF -DPITCARD_BENCH=OFF -Dlibzip_DIR="$PORT/deps/prefix/lib/cmake/libzip" >/dev/null
cmake --build "$PORT" -j "$JOBS" --target pitcard
strip -o "$DIST/$PORTABLE" "$PORT/pitcard"

(cd "$DIST" && sha256sum "$DEB" "$SOURCE" "$WINDOWS" "$PORTABLE" >SHA256SUMS)
echo "dist:"
(cd "$DIST" && ls -l)
