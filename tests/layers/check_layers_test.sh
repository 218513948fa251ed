#!/bin/sh
# The layer check's own test: a small source tree that keeps every rule
# passes, and each bad file planted in a copy of it is refused, by name.
#
# check_layers_test.sh CHECK   (CHECK: the path of scripts/check-layers.sh)
set -u
CHECK=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0

# A file of the good tree: path, then its lines.
put() {
    path=$WORK/good/$1
    shift
    mkdir -p "$(dirname "$path")"
    printf '%s\n' "$@" >"$path"
}

put platform/conventions.h '#pragma once' '#include <string>' '#ifdef _WIN32' 'constexpr bool drives = true;' '#endif'
put platform/posix/files.h '#pragma once' '#include <sys/stat.h>'
put platform/posix/files.cpp '#include <unistd.h>' '#include "platform/conventions.h"' '#include "platform/posix/files.h"' \
    '#ifdef __linux__' '#endif'
put platform/win/files.cpp '#include <windows.h>' '#include "platform/conventions.h"'
put platform/win/pitcard.manifest '<assembly/>'
put dos/path_split.h '#pragma once' '#include <cstdint>' '#include "platform/conventions.h"'
put dos/path_split.cpp '#include "dos/path_split.h"' '#include <string_view>' '#ifdef SIGPIPE' '#endif'
put record/form_record.h '#pragma once' '#include "dos/path_split.h"'
put console/conio.h '#pragma once' '#include "dos/path_split.h"'
put terminal/key_decoder.h '#pragma once' '#include <vector>' '#include "console/conio.h"'
put terminal/posix/backend.h '#pragma once' '#include "terminal/key_decoder.h"'
put terminal/posix/backend.cpp '#include "terminal/posix/backend.h"' '#include <curses.h>' '#include <termios.h>'
put terminal/win/console.cpp '#include <windows.h>' '#include "terminal/key_decoder.h"' '#include "platform/conventions.h"'
put widgets/line_editor.h '#pragma once' '#include <functional>  // "a comment"' '#include "console/conio.h"'
put sheet/archive.cpp '#include <zip.h>' '#include "record/form_record.h"'
put driver/program.h '#pragma once' '#include "widgets/line_editor.h"'
put driver/main.cpp '#include "driver/program.h"' '#include "terminal/key_decoder.h"' '#include <cstdio>'

if ! out=$(sh "$CHECK" "$WORK/good" 2>&1); then
    echo "FAIL: the good tree is refused:"
    echo "$out"
    exit 1
fi
echo "ok: the good tree passes"

# bad PATH CONTENT REASON: the good tree with PATH (added or replaced) holding
# CONTENT must be refused, on a line that names PATH and gives REASON. The
# tree is put back as it was afterwards.
bad() {
    tree=$WORK/good
    kept=
    if [ -e "$tree/$1" ]; then
        kept=$WORK/kept
        cp "$tree/$1" "$kept"
    fi
    mkdir -p "$(dirname "$tree/$1")"
    printf '%s\n' "$2" >"$tree/$1"
    if out=$(sh "$CHECK" "$tree" 2>&1); then
        echo "FAIL: $1 ($2) passes the check"
        FAILURES=$((FAILURES + 1))
    elif ! echo "$out" | grep -F "$1" | grep -qF "$3"; then
        echo "FAIL: $1 ($2) is refused, but not for \"$3\":"
        echo "$out"
        FAILURES=$((FAILURES + 1))
    else
        echo "ok: $1 ($2) refused"
    fi
    if [ -n "$kept" ]; then
        mv "$kept" "$tree/$1"
    else
        rm -f "$tree/$1"
        rmdir -p "$(dirname "$tree/$1")" 2>/dev/null || true
    fi
}

# Headers that are neither the C++ library's nor a named exception.
bad driver/main.cpp '#include <zip.h>' 'not a C++ standard header'
bad driver/main.cpp '#include <glob.h>' 'not a C++ standard header'
bad driver/main.cpp '#include <pthread.h>' 'not a C++ standard header'
bad driver/main.cpp '#include <shellapi.h>' 'not a C++ standard header'
bad terminal/key_decoder.cpp '#include <windows.h>' 'not a C++ standard header'
bad record/form_record.cpp '#include <stdio.h>' 'not a C++ standard header'
bad console/conio.cpp '#include <driver/program.h>' 'our headers in quotes'
# A system's headers in the other system's folder; the terminal library
# outside the terminal's POSIX folder.
bad terminal/win/console.cpp '#include <curses.h>' 'the terminal library belongs in src/terminal/posix'
bad platform/posix/tty.cpp '#include <term.h>' 'the terminal library belongs in src/terminal/posix'
bad platform/win/files.cpp '#include <unistd.h>' 'a POSIX header in a Windows folder'
bad platform/posix/files.cpp '#include <windows.h>' 'a Windows header in a POSIX folder'
# Another layer's system folder, or a layer's own from outside that folder.
bad dos/dir_search.cpp '#include "platform/posix/files.h"' "platform/posix's own"
bad terminal/win/console.cpp '#include "platform/posix/files.h"' "platform/posix's own"
bad terminal/key_decoder.cpp '#include "terminal/posix/backend.h"' "terminal/posix's own"
bad platform/win/files.cpp '#include "platform/posix/files.h"' "platform/posix's own"
# Up, sideways, round about, or not to a header of ours at all.
bad widgets/line_editor.cpp '#include "widgets/../driver/program.h"' 'name a header by its path from src'
bad widgets/line_editor.cpp '#include "driver/program.h"' 'widgets may not include driver/program.h'
bad sheet/archive.cpp '#include "widgets/line_editor.h"' 'sheet may not include widgets/line_editor.h'
bad console/conio.cpp '#include "record/form_record.h"' 'console may not include record/form_record.h'
bad dos/path_split.cpp '#include "dos/missing.h"' 'no such header'
bad dos/path_split.cpp '#include "path_split.h"' 'our headers are LAYER/NAME.h'
bad widgets/line_editor.cpp '#include "widgets/line_editor.hpp"' 'our headers are LAYER/NAME.h'
bad dos/path_split.cpp '#include HEADER' 'an include the check cannot read'
# Files where none belongs.
bad widgets/line_editor.hpp '#pragma once' 'C++ sources are .cpp and .h files'
bad platform/win/console.cc 'int x;' 'C++ sources are .cpp and .h files'
bad widgets/notes.txt 'notes' 'only .cpp and .h files outside a posix/ or win/ folder'
bad stray.cpp 'int x;' "not in a layer's folder"
bad extra/thing.cpp 'int x;' "not in a layer's folder"
bad widgets/extra/keys.cpp 'int x;' "a layer's only folders are posix/ and win/"
bad platform/posix/deep/files.cpp 'int x;' 'no folders inside a system folder'
# #if on the system outside a system folder and the seam's header.
bad record/form_record.cpp '#ifdef _WIN32
#endif' '#if on the system'
bad driver/main.cpp '#if defined(__linux__) || defined(__APPLE__)
#endif' '#if on the system'
bad terminal/key_decoder.cpp '#  ifndef __APPLE__
#endif' '#if on the system'
bad dos/path_split.h '#elif _WIN64' '#if on the system'

# Each case put the tree back: it still passes.
if ! out=$(sh "$CHECK" "$WORK/good" 2>&1); then
    echo "FAIL: the good tree is refused after the cases:"
    echo "$out"
    FAILURES=$((FAILURES + 1))
fi

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES bad files not refused as they should be"
    exit 1
fi
echo "every bad file refused"
