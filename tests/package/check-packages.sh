#!/bin/sh
# Checks what scripts/package.sh left in dist/, as a user and a packager
# would take it:
#   - the Debian package installs into a throw-away root, its pitcard runs
#     (--version, --sheet on a lap) as an unprivileged user, a whole form
#     run as root and as a user (the end-to-end test Installed.*, from the
#     plain build) writes nothing under /usr but the package's own files,
#     and removing it leaves no file behind;
#   - the source tarball holds every file of the repository and builds
#     with the README's first command (scripts/run.sh);
#   - the Windows zip holds this tree's pitcard.exe, README.txt and LICENSE.txt with CR LF;
#   - the portable Linux binary needs no shared library and runs as an
#     unprivileged user with nothing but the kernel's environment;
#   - SHA256SUMS matches.
# Ends with "package checks: N passed, N failed".
#   tests/package/check-packages.sh [DIST]
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# dpkg calls ldconfig and start-stop-daemon, which a user's PATH may lack.
PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
export PATH
# The end-to-end tests of the plain build, for the form runs of the package.
E2E_TESTS=${E2E_TESTS:-$ROOT/build/tests/e2e_tests}
DIST=${1:-$ROOT/dist}
VERSION=$(sed -n 's/^project(pitcard VERSION \([^ ]*\) .*/\1/p' "$ROOT/CMakeLists.txt")
DEB="$DIST/pitcard_${VERSION}-1_amd64.deb"
SOURCE="$DIST/pitcard-${VERSION}.tar.gz"
WINDOWS="$DIST/pitcard-${VERSION}-windows-x86_64.zip"
PORTABLE="$DIST/pitcard-${VERSION}-linux-x86_64"

PASSED=0
FAILED=0
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
chmod 755 "$SCRATCH"

# check NAME COMMAND...: one check; its output is shown when it fails.
check() {
    name=$1
    shift
    if out=$("$@" 2>&1); then
        PASSED=$((PASSED + 1))
        echo "ok: $name"
    else
        FAILED=$((FAILED + 1))
        echo "FAILED: $name"
        printf '%s\n' "$out" | sed 's/^/    /'
    fi
}

# Each check runs in a subshell of its own: a failure ends it alone.
fail() { echo "$*"; exit 1; }

# as_user COMMAND...: runs COMMAND as an unprivileged user (nobody when we
# are root, otherwise ourselves) with a home folder of its own.
USER_HOME="$SCRATCH/home"
mkdir -p "$USER_HOME"
if [ "$(id -u)" = 0 ]; then
    USER_ID=$(id -u nobody)
    GROUP_ID=$(id -g nobody)
    chown "$USER_ID:$GROUP_ID" "$USER_HOME"
    as_user() { setpriv --reuid="$USER_ID" --regid="$GROUP_ID" --clear-groups env -i HOME="$USER_HOME" PATH=/usr/bin:/bin "$@"; }
else
    as_user() { env -i HOME="$USER_HOME" PATH=/usr/bin:/bin "$@"; }
fi

# lap_run PROGRAM: --version and a Pitcard (with its ZIP) for a lap in a
# folder of the user's, as the user; checks what it printed and wrote.
lap_run() {
    program=$1
    laps="$USER_HOME/laps"
    rm -rf "$laps"
    as_user mkdir "$laps" || fail "cannot make the laps folder"
    as_user sh -c "head -c 4096 /dev/zero | tr '\\000' L >'$laps/GP2MON1_23_456.HLF' && printf '%084d' 0 >'$laps/MON.CSF'" ||
        fail "cannot write the lap"
    version=$(as_user "$program" --version) || fail "--version failed"
    [ "$version" = "pitcard $VERSION" ] || fail "--version printed: $version"
    sheet=$(cd "$laps" && as_user "$program" --sheet --zip GP2MON1_23_456.HLF MON.CSF) ||
        fail "--sheet failed: $sheet"
    printf '%s\n' "$sheet" | grep -qx "Pitcard written: GP2MON1_23_456.HTF" || fail "--sheet printed: $sheet"
    head -n 1 "$laps/GP2MON1_23_456.HTF" | grep -q "^Grand Prix 2 - Pitcard for GP2MON1_23_456.HLF" ||
        fail "no Pitcard: $(ls -l "$laps")"
    [ -s "$laps/GP2MON1_23_456.ZIP" ] || fail "no ZIP: $sheet"
}

# form_runs PROGRAM: a whole run of the form, as root (when we are) and as
# the user, each with a home folder of its own.
form_runs() {
    [ -x "$E2E_TESTS" ] || fail "no end-to-end tests at $E2E_TESTS (the plain build makes them)"
    cp "$E2E_TESTS" "$SCRATCH/e2e_tests" && chmod 755 "$SCRATCH/e2e_tests" || fail "cannot copy the end-to-end tests"
    filter="--gtest_filter=Installed.*"
    if [ "$(id -u)" = 0 ]; then
        out=$(PITCARD_INSTALLED_PROGRAM="$1" "$SCRATCH/e2e_tests" "$filter" 2>&1) ||
            fail "the form run as root: $out"
        printf '%s\n' "$out" | grep -q '^\[  PASSED  \] 1 test' || fail "the form run as root did not run: $out"
    fi
    out=$(as_user env PITCARD_INSTALLED_PROGRAM="$1" "$SCRATCH/e2e_tests" "$filter" 2>&1) ||
        fail "the form run as a user: $out"
    printf '%s\n' "$out" | grep -q '^\[  PASSED  \] 1 test' || fail "the form run as a user did not run: $out"
}

# --- The Debian package ----------------------------------------------------------
deb_installs_runs_and_leaves_nothing() {
    [ -f "$DEB" ] || fail "no $DEB"
    target="$SCRATCH/root"
    mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates" "$target/var/lib/dpkg/triggers"
    touch "$target/var/lib/dpkg/status" "$target/var/lib/dpkg/available"
    before=$(cd "$target" && find . ! -path './var/lib/dpkg*' | sort)
    force="--force-depends"
    [ "$(id -u)" = 0 ] || force="$force,not-root"
    # The throw-away root has no libraries of its own: the dependencies
    # are this machine's, so they are not looked for in it.
    dpkg --root="$target" --log=/dev/null "$force" -i "$DEB" || fail "dpkg -i failed"
    [ -x "$target/usr/bin/pitcard" ] || fail "no usr/bin/pitcard"
    [ -f "$target/usr/share/man/man1/pitcard.1.gz" ] || fail "no man page"
    [ -f "$target/usr/share/doc/pitcard/copyright" ] || fail "no copyright"
    cmp -s "$target/usr/share/doc/pitcard/copyright" "$ROOT/LICENSE" || fail "copyright is not LICENSE"
    zcat "$target/usr/share/man/man1/pitcard.1.gz" | grep -q "pitcard $VERSION" || fail "the man page's version"
    desktop="$target/usr/share/applications/pitcard.desktop"
    [ -f "$desktop" ] || fail "no menu entry"
    desktop-file-validate "$desktop" || fail "the menu entry does not validate"
    cmp -s "$target/usr/share/icons/hicolor/scalable/apps/pitcard.svg" "$ROOT/packaging/pitcard.svg" ||
        fail "no icon for the menu entry"
    lap_run "$target/usr/bin/pitcard"
    form_runs "$target/usr/bin/pitcard"
    # Under /usr only the package's own files, whatever the runs did.
    dpkg --root="$target" -L pitcard | sed "s|^|$target|" | sort -u >"$SCRATCH/package-files"
    find "$target/usr" | sort >"$SCRATCH/usr-files"
    extra=$(comm -23 "$SCRATCH/usr-files" "$SCRATCH/package-files" | grep -vxF "$target/usr")
    [ -z "$extra" ] || fail "written under /usr: $extra"
    dpkg --root="$target" --log=/dev/null "$force" --purge pitcard || fail "dpkg --purge failed"
    after=$(cd "$target" && find . ! -path './var/lib/dpkg*' | sort)
    [ "$before" = "$after" ] || fail "left behind: $(printf '%s\n' "$after" | grep -vxF "$before")"
    ! ls "$target/var/lib/dpkg/info" | grep -q '^pitcard\.' || fail "dpkg still lists pitcard's files"
}
[ "$(id -u)" = 0 ] || echo "skipped: the package's form run as root (these checks do not run as root)"
check "the Debian package installs, runs as a user and leaves nothing after removal" deb_installs_runs_and_leaves_nothing

deb_names_the_shared_libraries() {
    depends=$(dpkg-deb -f "$DEB" Depends) || fail "no Depends"
    for lib in libc6 libstdc++6 libzip4 libtinfo6; do
        printf '%s\n' "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
    done
}
check "the Debian package depends on the shared libraries it links" deb_names_the_shared_libraries

# --- The source --------------------------------------------------------------------
source_holds_the_repository() {
    [ -f "$SOURCE" ] || fail "no $SOURCE"
    tar -tzf "$SOURCE" | sed "s|^pitcard-$VERSION/||" | grep -v '/$' | sort >"$SCRATCH/source-files"
    if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$ROOT" ls-files | sort >"$SCRATCH/repository-files"
        missing=$(comm -23 "$SCRATCH/repository-files" "$SCRATCH/source-files")
        [ -z "$missing" ] || fail "not in the tarball: $missing"
    fi
    ! grep -Eq '^(build[^/]*|dist)/' "$SCRATCH/source-files" || fail "build output in the tarball"
}
check "the source tarball holds every file of the repository and no build output" source_holds_the_repository

source_builds_with_run_sh() {
    tar -xzf "$SOURCE" -C "$SCRATCH" || fail "cannot unpack"
    version=$(CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-6} "$SCRATCH/pitcard-$VERSION/scripts/run.sh" --version 2>"$SCRATCH/run.log") ||
        fail "scripts/run.sh failed: $(tail -n 20 "$SCRATCH/run.log")"
    [ "$version" = "pitcard $VERSION" ] || fail "scripts/run.sh --version printed: $version"
}
check "the source tarball builds and runs with scripts/run.sh" source_builds_with_run_sh

# --- Windows -----------------------------------------------------------------------
windows_zip_holds_the_program() {
    [ -f "$WINDOWS" ] || fail "no $WINDOWS"
    names=$(unzip -Z1 "$WINDOWS" | sort | tr '\n' ' ')
    [ "$names" = "LICENSE.txt README.txt pitcard.exe " ] || fail "the zip holds: $names"
    unzip -p "$WINDOWS" pitcard.exe | head -c 2 | grep -q '^MZ' || fail "pitcard.exe is no Windows program"
    # The exe built from this tree: the one scripts/windows.sh just built.
    unzip -p "$WINDOWS" pitcard.exe | cmp -s - "$ROOT/build-windows/pitcard.exe" || fail "pitcard.exe is not this tree's"
    # Windows' line ends on every line, the version named, the licence whole.
    for text in README.txt LICENSE.txt; do
        unzip -p "$WINDOWS" "$text" | awk '!/\r$/ { bad = 1 } END { exit bad }' || fail "$text has lines without CR LF"
    done
    unzip -p "$WINDOWS" README.txt | head -n 1 | grep -q "^Pitcard Creator $VERSION for Windows" || fail "README.txt names no version"
    unzip -p "$WINDOWS" LICENSE.txt | tr -d '\r' | cmp -s - "$ROOT/LICENSE" || fail "LICENSE.txt is not LICENSE"
}
check "the Windows zip holds this tree's pitcard.exe, README.txt and LICENSE.txt" windows_zip_holds_the_program

# --- The portable Linux binary -----------------------------------------------------
portable_needs_no_library() {
    [ -x "$PORTABLE" ] || fail "no $PORTABLE"
    headers=$(readelf -lW "$PORTABLE") || fail "not an ELF file"
    ! printf '%s\n' "$headers" | grep -q 'INTERP' || fail "it asks for a dynamic loader"
    ! readelf -dW "$PORTABLE" 2>/dev/null | grep -q 'NEEDED' || fail "it needs shared libraries"
    ! readelf -SW "$PORTABLE" | grep -q '\.debug_' || fail "it has debug information"
}
check "the portable binary is one static executable, stripped" portable_needs_no_library

portable_runs_as_a_user() {
    copy="$SCRATCH/portable/pitcard"
    mkdir -p "$SCRATCH/portable"
    cp "$PORTABLE" "$copy"
    lap_run "$copy"
}
check "the portable binary runs as a user" portable_runs_as_a_user

# --- The sums ------------------------------------------------------------------------
sums_match() {
    (cd "$DIST" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
    [ "$(wc -l <"$DIST/SHA256SUMS")" -eq 4 ] || fail "SHA256SUMS does not name the four files"
}
check "SHA256SUMS matches the four files" sums_match

echo "package checks: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
