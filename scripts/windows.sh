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
PACKAGES="cmake make dpkg-dev xz-utils g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest wine wine64 librsvg2-bin icoutils"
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
"$ROOT/scripts/libzip.sh" "$DEPS" "$PREFIX" "$TOOLCHAIN"

# --- GoogleTest, from Debian's sources --------------------------------------
# Built again when the toolchain's compiler changed (its thread model is
# part of the C++ library's ABI); libzip is C and takes no threads. The C++
# library of Windows' own threads has no std::mutex: a copy of the sources
# takes the one class of GoogleTest's own that needs it from
# cmake/gtest-port-win32.h, through GoogleTest's header for such changes.
GTEST_COMPILER=$(sed -n 's/^set(CMAKE_CXX_COMPILER \${PITCARD_MINGW_TRIPLET}-\(.*\))$/\1/p' "$TOOLCHAIN")
if [ ! -f "$PREFIX/lib/libgtest.a" ] || [ "$(cat "$DEPS/googletest.compiler" 2>/dev/null)" != "$GTEST_COMPILER" ]; then
    rm -rf "$DEPS/build-googletest" "$DEPS/src/googletest" "$PREFIX/lib/libgtest.a" "$PREFIX/lib/libgtest_main.a" \
        "$PREFIX/lib/cmake/GTest" "$PREFIX/include/gtest"
    mkdir -p "$DEPS/src"
    cp -a /usr/src/googletest "$DEPS/src/googletest"
    cp "$ROOT/cmake/gtest-port-win32.h" "$DEPS/src/googletest/googletest/include/gtest/internal/custom/gtest-port.h"
    cmake -S "$DEPS/src/googletest" -B "$DEPS/build-googletest" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >"$DEPS/googletest-configure.log" 2>&1 ||
        { cat "$DEPS/googletest-configure.log"; exit 1; }
    cmake --build "$DEPS/build-googletest" -j "$JOBS" >"$DEPS/googletest-build.log" 2>&1 ||
        { cat "$DEPS/googletest-build.log"; exit 1; }
    cmake --install "$DEPS/build-googletest" >/dev/null
    echo "$GTEST_COMPILER" >"$DEPS/googletest.compiler"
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
# A second prefix, with a wine server of its own: runs in it share no
# system objects with those of the first, as runs in another session or on
# another machine do.
SECOND="$OUT/wine-second"
if [ ! -f "$SECOND/system.reg" ]; then
    WINEPREFIX="$SECOND" wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX="$SECOND" wineserver -w 2>/dev/null || true
fi
WINEPREFIX="$SECOND" wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true; WINEPREFIX="$SECOND" wineserver -k 2>/dev/null || true' EXIT
wineboot </dev/null >/dev/null 2>&1 || true
WINEPREFIX="$SECOND" wineboot </dev/null >/dev/null 2>&1 || true

# A build folder configured with another compiler of the toolchain (the
# other thread model) keeps it, as CMake does: configured afresh then.
if [ -f "$OUT/CMakeCache.txt" ] && ! grep -qs "^set(CMAKE_CXX_COMPILER \".*-$GTEST_COMPILER\")" \
    "$OUT"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
    rm -rf "$OUT/CMakeCache.txt" "$OUT/CMakeFiles"
fi
cmake -S "$ROOT" -B "$OUT" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DPITCARD_TESTS=ON -DPITCARD_BENCH=OFF -DPITCARD_WINE_PREFIX="$WINEPREFIX" \
    ${PITCARD_WERROR:+-DPITCARD_WERROR="$PITCARD_WERROR"} \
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

(cd "$OUT" && ctest --output-on-failure -j "$JOBS" --output-junit ctest-junit.xml)

# --- A whole cycle under wine, against the Linux build --------------------
# The pseudo-terminal harness is the Linux one: the Linux build runs the
# Windows program under wine in it, and itself with the same keys.
LINUX="$ROOT/build"
cmake -S "$ROOT" -B "$LINUX" -DPITCARD_TESTS=ON -DPITCARD_WINDOWS_PROGRAM="$OUT/pitcard.exe" \
    -DPITCARD_WINE_PREFIX="$WINEPREFIX" -DPITCARD_WINE_SECOND_PREFIX="$SECOND" >/dev/null
cmake --build "$LINUX" -j "$JOBS"
status=0
(cd "$LINUX" && ctest --output-on-failure --no-tests=error -R '^WindowsBuild\.' --output-junit windows-junit.xml) ||
    status=$?
# The Linux build's own test runs go without it again.
cmake -S "$ROOT" -B "$LINUX" -DPITCARD_WINDOWS_PROGRAM= >/dev/null
exit "$status"
