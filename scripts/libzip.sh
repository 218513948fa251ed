#!/bin/sh
# Builds a static libzip from Debian's own source package of libzip:
#   scripts/libzip.sh WORK PREFIX [TOOLCHAIN]
# WORK keeps the private package lists, the source and the build; the
# library goes into PREFIX (PREFIX/lib/libzip.a and its CMake package). With
# a CMake toolchain file, it is built with that compiler (the Windows build),
# otherwise with the machine's own (the portable Linux binary). Deflate
# through zlib only: no other compression and no crypto, since the program
# writes plain archives; none of libzip's tools or tests.
set -e
WORK=${1:?usage: scripts/libzip.sh WORK PREFIX [TOOLCHAIN]}
PREFIX=${2:?usage: scripts/libzip.sh WORK PREFIX [TOOLCHAIN]}
TOOLCHAIN=${3:-}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$WORK" "$PREFIX"
WORK=$(cd "$WORK" && pwd)
PREFIX=$(cd "$PREFIX" && pwd)
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8
if [ -f "$PREFIX/lib/libzip.a" ]; then exit 0; fi

# A private source list of the machine's own archive and release, its own
# package lists and cache: the machine's apt set-up is not changed. apt
# checks the lists' signatures and the source files' checksums.
APT_DIR="$WORK/apt"
mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" "$WORK/src"
"$ROOT/scripts/windows-sources.sh" >"$APT_DIR/sources.list"
[ -s "$APT_DIR/sources.list" ] || { echo "libzip.sh: no Debian archive in the apt sources" >&2; exit 1; }
set -- -o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache" \
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root
apt-get "$@" -qq update
rm -rf "$WORK/src/libzip"*
(cd "$WORK/src" && apt-get "$@" -qq source libzip)
src=$(find "$WORK/src" -maxdepth 1 -type d -name 'libzip-*' | head -n 1)
[ -n "$src" ] || { echo "libzip.sh: no libzip source unpacked" >&2; exit 1; }

cmake -S "$src" -B "$WORK/build-libzip" ${TOOLCHAIN:+-DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN"} \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOC=OFF -DZLIB_USE_STATIC_LIBS=ON >"$WORK/libzip-configure.log" 2>&1 ||
    { cat "$WORK/libzip-configure.log"; exit 1; }
cmake --build "$WORK/build-libzip" -j "$JOBS" >"$WORK/libzip-build.log" 2>&1 ||
    { cat "$WORK/libzip-build.log"; exit 1; }
cmake --install "$WORK/build-libzip" >/dev/null
