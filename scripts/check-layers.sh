#!/bin/sh
# Fails when a source file includes a layer above its own or beside it, or
# a system or terminal library header outside the folders that own them.
#
#   driver > sheet > widgets > terminal > console > record > dos > platform
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT/src"

allowed() {
    case "$1" in
        driver)   echo "driver sheet widgets terminal console record dos platform" ;;
        sheet)    echo "sheet record dos platform" ;;
        widgets)  echo "widgets console dos platform" ;;
        terminal) echo "terminal console dos platform" ;;
        console)  echo "console dos" ;;
        record)   echo "record dos" ;;
        dos)      echo "dos platform" ;;
        platform) echo "platform" ;;
        *)        echo "" ;;
    esac
}

# System headers: POSIX, Windows and the terminal library.
SYSTEM='^(unistd|fcntl|dirent|termios|poll|signal|pty|ftw|pwd|grp|libgen|dlfcn|spawn|windows|winbase|wincon|io|direct|shlobj|curses|ncurses|term|ncursesw/.*|sys/.*|mach-o/.*)\.h$'
TERMINAL_LIBRARY='^(curses|ncurses|term|ncursesw/.*)\.h$'

status=0
# The checks run in pipelines (subshells): they mark a failure in this file.
FAILED=$(mktemp)
trap 'rm -f "$FAILED"' EXIT
for file in $(find . -name '*.cpp' -o -name '*.h' | sed 's#^\./##' | sort); do
    layer=${file%%/*}
    sub=${file#*/}
    sub=${sub%%/*}
    ok=$(allowed "$layer")
    if [ -z "$ok" ]; then
        echo "$file: not in a layer folder"
        status=1
        continue
    fi
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | while IFS= read -r line; do
        target=$(echo "$line" | sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/')
        to=${target%%/*}
        case " $ok " in
            *" $to "*) ;;
            *) echo "$file:${line%%:*}: $layer may not include $target"; echo x >>"$FAILED" ;;
        esac
    done
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file" | while IFS= read -r line; do
        header=$(echo "$line" | sed -E 's/.*#[[:space:]]*include[[:space:]]*<([^>]*)>.*/\1/')
        echo "$header" | grep -Eq "$SYSTEM" || continue
        if echo "$header" | grep -Eq "$TERMINAL_LIBRARY"; then
            [ "$layer" = terminal ] && continue
        else
            [ "$layer" = terminal ] && continue
            [ "$layer" = platform ] && { [ "$sub" = posix ] || [ "$sub" = win ]; } && continue
        fi
        echo "$file:${line%%:*}: <$header> belongs in src/terminal or src/platform/posix, src/platform/win"
        echo x >>"$FAILED"
    done
done
[ -s "$FAILED" ] && status=1
[ "$status" = 0 ] && echo "layers: every include goes down"
exit "$status"
