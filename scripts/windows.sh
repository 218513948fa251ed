#!/bin/sh
# Builds the Windows program, build-windows/pitcard.exe, with Debian's
# mingw-w64 cross compiler, and runs its tests under wine. libzip for
# Windows is built here from Debian's own source package of libzip, and
# GoogleTest from Debian's googletest sources, both with the same toolchain
# and kept in build-windows/deps, so later runs skip them.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT="$ROOT/build-windows"
DEPS="$OUT/deps"
PREFIX="$DEPS/prefix"
TOOLCHAIN="$ROOT/cmake/toolchain-mingw64.cmake"
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
# The Linux build's packages too: its harness runs the Windows program.
"$ROOT/scripts/deps.sh"

# --- What the build needs --------------------------------------------------
PACKAGES="cmake make dpkg-dev xz-utils g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest wine wine64"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    $SUDO apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

# --- libzip, from Debian's source package ----------------------------------
# A private source list of the machine's own archive and release, its own
# package lists and cache: the machine's apt set-up is not changed. apt
# checks the lists' signatures and the source files' checksums.
if [ ! -f "$PREFIX/lib/libzip.a" ]; then
    APT_DIR="$DEPS/apt"
    mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" "$DEPS/src"
    "$ROOT/scripts/windows-sources.sh" >"$APT_DIR/sources.list"
    [ -s "$APT_DIR/sources.list" ] || { echo "windows.sh: no Debian archive in the apt sources" >&2; exit 1; }
    set -- -o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache" \
        -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root
    apt-get "$@" -qq update
    rm -rf "$DEPS/src/libzip"*
    (cd "$DEPS/src" && apt-get "$@" -qq source libzip)
    src=$(find "$DEPS/src" -maxdepth 1 -type d -name 'libzip-*' | head -n 1)
    [ -n "$src" ] || { echo "windows.sh: no libzip source unpacked" >&2; exit 1; }
    # Static, deflate through zlib only: no other compression, no crypto
    # (the program writes plain archives), none of the tools or tests.
    cmake -S "$src" -B "$DEPS/build-libzip" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
        -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_DOC=OFF -DZLIB_USE_STATIC_LIBS=ON >"$DEPS/libzip-configure.log" 2>&1 ||
        { cat "$DEPS/libzip-configure.log"; exit 1; }
    cmake --build "$DEPS/build-libzip" -j "$JOBS" >"$DEPS/libzip-build.log" 2>&1 ||
        { cat "$DEPS/libzip-build.log"; exit 1; }
    cmake --install "$DEPS/build-libzip" >/dev/null
fi

# --- GoogleTest, from Debian's sources --------------------------------------
if [ ! -f "$PREFIX/lib/libgtest.a" ]; then
    cmake -S /usr/src/googletest -B "$DEPS/build-googletest" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >"$DEPS/googletest-configure.log" 2>&1 ||
        { cat "$DEPS/googletest-configure.log"; exit 1; }
    cmake --build "$DEPS/build-googletest" -j "$JOBS" >"$DEPS/googletest-build.log" 2>&1 ||
        { cat "$DEPS/googletest-build.log"; exit 1; }
    cmake --install "$DEPS/build-googletest" >/dev/null
fi

# --- The program and its tests ------------------------------------------------
# wine keeps its Windows folders in a prefix of its own here, made once.
export WINEPREFIX="$OUT/wine"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
fi
# One wine server and wine's own services for all the runs below, started
# here and kept up until the end: services that a test's program started
# would hold that test's output open, and ctest would wait for it.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot </dev/null >/dev/null 2>&1 || true

cmake -S "$ROOT" -B "$OUT" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DPITCARD_TESTS=ON -DPITCARD_BENCH=OFF -DPITCARD_WINE_PREFIX="$WINEPREFIX" \
    -Dlibzip_DIR="$PREFIX/lib/cmake/libzip" -DGTest_DIR="$PREFIX/lib/cmake/GTest" >/dev/null
cmake --build "$OUT" -j "$JOBS"

# One file to copy: nothing but the DLLs every Windows has.
SYSTEM_DLLS="KERNEL32.dll ADVAPI32.dll SHELL32.dll USER32.dll msvcrt.dll"
for dll in $(x86_64-w64-mingw32-objdump -p "$OUT/pitcard.exe" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    case " $SYSTEM_DLLS " in
        *" $dll "*) ;;
        *) echo "windows.sh: pitcard.exe needs $dll, which Windows does not have" >&2; exit 1 ;;
    esac
done
echo "pitcard.exe: $(wc -c <"$OUT/pitcard.exe") bytes, imports only: $(x86_64-w64-mingw32-objdump -p "$OUT/pitcard.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')"

(cd "$OUT" && ctest --output-on-failure -j "$JOBS")

# --- A whole cycle under wine, against the Linux build --------------------
# The pseudo-terminal harness is the Linux one: the Linux build runs the
# Windows program under wine in it, and itself with the same keys.
LINUX="$ROOT/build"
cmake -S "$ROOT" -B "$LINUX" -DPITCARD_TESTS=ON -DPITCARD_WINDOWS_PROGRAM="$OUT/pitcard.exe" \
    -DPITCARD_WINE_PREFIX="$WINEPREFIX" >/dev/null
cmake --build "$LINUX" -j "$JOBS"
status=0
(cd "$LINUX" && ctest --output-on-failure --no-tests=error -R '^WindowsBuild\.') || status=$?
# The Linux build's own test runs go without it again.
cmake -S "$ROOT" -B "$LINUX" -DPITCARD_WINDOWS_PROGRAM= >/dev/null
exit "$status"
