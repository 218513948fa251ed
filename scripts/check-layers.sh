#!/bin/sh
# The layer check: an allow-list over every source file of the program.
#
#   driver > sheet > widgets > terminal > console > record > dos > platform
#
# (each with the layers it may use in cmake/layers.txt, which the build's
# libraries are made from too)
#
# - Every file is a .cpp or .h in a layer's folder, or in that layer's
#   system folders posix/ and win/, the seams chosen by the build, which
#   may also hold a system's resources (the Windows manifest).
# - "..." includes name an existing header of the file's own layer or of a
#   layer below it that it may use, by a plain path (no "..").
# - A system folder's headers (L/posix/..., L/win/...) are included only
#   from that same folder: no layer reaches into another's system code,
#   and nothing outside a seam sees either system.
# - <...> includes outside a system folder are C++ standard headers or a
#   named exception (libzip in the archive). Inside one, the other
#   system's headers are refused, and the terminal library belongs to the
#   terminal's posix/ alone.
# - No #if on the system (_WIN32, __linux__, __APPLE__ ...) outside the
#   system folders and the seam's own header.
#
# check-layers.sh [SOURCE_FOLDER]
# Checks the program's src, or another folder laid out the same way (the
# check's own test); prints each refusal as FILE:LINE: reason and fails when
# there is one.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "${1:-$ROOT/src}"

# What each layer may include of ours: itself and the layers cmake/layers.txt
# names for it, the list the build makes its libraries from. Nothing for a
# folder that is no layer.
LAYERS_LIST="$ROOT/cmake/layers.txt"
[ -f "$LAYERS_LIST" ] || { echo "check-layers.sh: no $LAYERS_LIST" >&2; exit 2; }
LAYER_NAMES=$(sed -n 's/^\([a-z][a-z]*\):.*/\1/p' "$LAYERS_LIST")
allowed() {
    uses=$(sed -n "s/^$1:[[:space:]]*//p" "$LAYERS_LIST")
    if is_layer "$1"; then echo "$1 $uses"; fi
}

# The C++ standard library's headers (C++20), the C ones in their <cxxx> form.
STANDARD=' algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
 condition_variable coroutine deque exception execution filesystem format forward_list fstream functional
 future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
 memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
 semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
 string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
 unordered_set utility valarray variant vector version
 cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef cstdint
 cstdio cstdlib cstring ctime cuchar cwchar cwctype'
STANDARD=" $(echo $STANDARD) "

# Headers outside the standard that one file may include, as file:header.
EXCEPTIONS='
sheet/archive.cpp:zip.h
sheet/archive.cpp:zlib.h
'

# The seam's header that states a system's facts (paths_have_drives).
SEAM_HEADERS=' platform/conventions.h '

SYSTEM_MACROS='_WIN32|_WIN64|__linux__|__APPLE__|__MACH__|__unix__|__unix|__CYGWIN__|__MINGW32__|__MINGW64__|_MSC_VER|__FreeBSD__|__OpenBSD__|__NetBSD__'

is_layer() {
    case " $(echo $LAYER_NAMES) " in *" $1 "*) return 0 ;; esac
    return 1
}
is_terminal_library() {
    case "$1" in curses.h | ncurses.h | ncursesw/* | term.h | termcap.h | panel.h | menu.h | form.h) return 0 ;; esac
    return 1
}
is_posix_only() {
    case "$1" in
        unistd.h | termios.h | poll.h | pty.h | glob.h | pwd.h | grp.h | dlfcn.h | spawn.h | pthread.h | langinfo.h | \
            fnmatch.h | libgen.h | syslog.h | sys/ioctl.h | sys/wait.h | sys/mman.h | sys/socket.h | sys/select.h | \
            sys/resource.h | sys/utsname.h | sys/un.h | sys/uio.h) return 0 ;;
    esac
    return 1
}
is_windows_only() {
    case "$1" in
        windows.h | winbase.h | wincon.h | winnt.h | winuser.h | winerror.h | shellapi.h | shlobj.h | shlwapi.h | \
            knownfolders.h | objbase.h | fileapi.h | processenv.h | io.h | direct.h | conio.h) return 0 ;;
    esac
    return 1
}

REFUSED=$(mktemp)
LINES=$(mktemp)
trap 'rm -f "$REFUSED" "$LINES"' EXIT

refuse() { echo "$1" | tee -a "$REFUSED"; }
listed() { case "$2" in *"
$1
"*) return 0 ;; esac; return 1; }

for file in $(find . -type f | sed 's#^\./##' | LC_ALL=C sort); do
    layer=${file%%/*}
    rest=${file#*/}
    ok=
    case "$file" in */*) ok=$(allowed "$layer") ;; esac
    if [ -z "$ok" ]; then
        refuse "$file: not in a layer's folder"
        continue
    fi
    system=
    case "$rest" in
        posix/*/* | win/*/*) refuse "$file: no folders inside a system folder"; continue ;;
        posix/*) system=posix ;;
        win/*) system=win ;;
        */*) refuse "$file: a layer's only folders are posix/ and win/"; continue ;;
    esac
    case "$file" in
        *.cpp | *.h) ;;
        *.hpp | *.hh | *.hxx | *.h++ | *.cc | *.cxx | *.c++ | *.c | *.inl | *.ipp | *.tcc)
            refuse "$file: C++ sources are .cpp and .h files"
            continue
            ;;
        *)
            # A system's own resources (the Windows manifest, say) live in
            # its folder; nothing else but sources does.
            [ -n "$system" ] && continue
            refuse "$file: only .cpp and .h files outside a posix/ or win/ folder"
            continue
            ;;
    esac

    grep -n '^[[:space:]]*#[[:space:]]*include' "$file" >"$LINES" || true
    while IFS= read -r line; do
        at="$file:${line%%:*}"
        # What follows "include", from its first character on.
        text=${line#*include}
        text=${text#"${text%%[![:space:]]*}"}
        case "$text" in
            '"'*)
                target=${text#?}
                target=${target%%'"'*}
                to=${target%%/*}
                case "$target" in
                    *..* | /* | ./*) refuse "$at: \"$target\": name a header by its path from src"; continue ;;
                    */*.h) ;;
                    *) refuse "$at: \"$target\": our headers are LAYER/NAME.h"; continue ;;
                esac
                case " $ok " in
                    *" $to "*) ;;
                    *) refuse "$at: $layer may not include $target"; continue ;;
                esac
                [ -f "$target" ] || { refuse "$at: \"$target\": no such header"; continue; }
                case "$target" in
                    */posix/* | */win/*)
                        folder=${target%/*}
                        [ "${file%/*}" = "$folder" ] && continue
                        refuse "$at: \"$target\" is $folder's own: only $folder/ includes it"
                        ;;
                esac
                ;;
            '<'*)
                header=${text#?}
                header=${header%%'>'*}
                case "$STANDARD" in *" $header "*) continue ;; esac
                if is_layer "${header%%/*}" && [ "${header%%/*}" != "$header" ]; then
                    refuse "$at: <$header>: our headers in quotes"
                    continue
                fi
                listed "$file:$header" "$EXCEPTIONS" && continue
                if is_terminal_library "$header"; then
                    [ "$layer/$system" = terminal/posix ] && continue
                    refuse "$at: <$header>: the terminal library belongs in src/terminal/posix"
                    continue
                fi
                if [ -z "$system" ]; then
                    refuse "$at: <$header>: not a C++ standard header; system headers belong in a posix/ or win/ folder"
                    continue
                fi
                if [ "$system" = win ] && is_posix_only "$header"; then
                    refuse "$at: <$header>: a POSIX header in a Windows folder"
                elif [ "$system" = posix ] && is_windows_only "$header"; then
                    refuse "$at: <$header>: a Windows header in a POSIX folder"
                fi
                ;;
            *) refuse "$at: an include the check cannot read: name the header in quotes or <>" ;;
        esac
    done <"$LINES"

    [ -n "$system" ] && continue
    case "$SEAM_HEADERS" in *" $file "*) continue ;; esac
    grep -nE "^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)\\b.*\\b($SYSTEM_MACROS)\\b" "$file" >"$LINES" || true
    while IFS= read -r line; do
        refuse "$file:${line%%:*}: #if on the system outside a posix/ or win/ folder"
    done <"$LINES"
done

if [ -s "$REFUSED" ]; then
    echo "layers: $(wc -l <"$REFUSED" | tr -d ' ') refused"
    exit 1
fi
echo "layers: every file within its layer"
