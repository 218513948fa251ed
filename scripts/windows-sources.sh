#!/bin/sh
# Prints, as one-line deb-src entries, the machine's own Debian archive
# entries (the ones of its release: "bookworm", "bookworm-updates", ... on
# bookworm), read from /etc/apt/sources.list and /etc/apt/sources.list.d in
# both formats. Used for a private source list, so the machine's apt set-up
# stays as it is and its archive and signing keys are used as they stand.
set -e
. /etc/os-release
CODENAME=${VERSION_CODENAME:?no release name in /etc/os-release}
APT=${APT_ETC:-/etc/apt}

{
    [ -f "$APT/sources.list" ] && cat "$APT/sources.list"
    for f in "$APT"/sources.list.d/*.list; do [ -f "$f" ] && cat "$f"; done
} | awk -v rel="$CODENAME" '
    $1 == "deb" {
        opts = ""; i = 2
        if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts $i " "; i++ } opts = opts $i; i++ }
        uri = $i; suite = $(i + 1)
        if (suite != rel && index(suite, rel "-") != 1) next
        comps = ""; for (j = i + 2; j <= NF; j++) comps = comps " " $j
        print "deb-src " (opts == "" ? "" : opts " ") uri " " suite comps
    }'

for f in "$APT"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v rel="$CODENAME" '
        function flush(   n, u, s, i, j, us, ss) {
            if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "" && suites != "") {
                n = split(uris, us, " "); m = split(suites, ss, " ")
                for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) {
                    if (ss[j] != rel && index(ss[j], rel "-") != 1) continue
                    print "deb-src " (signed == "" ? "" : "[signed-by=" signed "] ") us[i] " " ss[j] " " comps
                }
            }
            types = uris = suites = comps = signed = enabled = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { next }  # a continued field (an inline key): not a path
        {
            key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^[ \t]+/, "")
            if (key == "types") types = $0
            else if (key == "uris") uris = $0
            else if (key == "suites") suites = $0
            else if (key == "components") comps = $0
            else if (key == "signed-by") signed = $0
            else if (key == "enabled") enabled = tolower($0)
        }
        END { flush() }' "$f"
done
