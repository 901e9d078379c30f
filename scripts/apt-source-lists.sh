#!/usr/bin/env bash
# Makes the apt source lists of Debian's source packages for one release from a machine's apt
# sources: every "deb" entry of that release's suites (RELEASE, RELEASE-updates,
# RELEASE-security, ...) becomes its "deb-src" twin, in one-line and in deb822 form. Comments,
# other releases and disabled stanzas are left out. Fails when no entry is left.
#
#   bash scripts/apt-source-lists.sh RELEASE ETC_APT OUTDIR
#
# writes OUTDIR/sources.list and OUTDIR/sources.list.d/debian-src.sources (ETC_APT is /etc/apt on
# a real machine).
set -euo pipefail

release=$1 etc=$2 out=$3
mkdir -p "$out/sources.list.d"

# One-line entries: "deb [options] URI SUITE COMPONENT...".
one_line() {
    awk -v rel="$release" '
        $1 == "deb" {
            n = 2
            if ($2 ~ /^\[/) { while ($n !~ /\]$/) n++; n++ }
            if ($(n + 1) == rel || index($(n + 1), rel "-") == 1) { $1 = "deb-src"; print }
        }' "$@"
}

# deb822 stanzas, separated by blank lines.
deb822() {
    awk -v rel="$release" '
        function flush() {
            if (text != "" && types ~ /(^|[ \t])deb([ \t]|$)/ && enabled !~ /^[ \t]*no/ && suites) {
                sub(/^Types:[^\n]*/, "Types: deb-src", text)
                sub(/\nTypes:[^\n]*/, "\nTypes: deb-src", text)
                print text "\n"
            }
            text = ""; types = ""; suites = 0; enabled = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        {
            text = text (text == "" ? "" : "\n") $0
            if ($1 == "Types:") { types = $0; sub(/^Types:/, "", types) }
            if ($1 == "Enabled:") { enabled = $2 }
            if ($1 == "Suites:")
                for (i = 2; i <= NF; i++) if ($i == rel || index($i, rel "-") == 1) suites = 1
        }
        END { flush() }' "$@"
}

shopt -s nullglob
lists=("$etc"/sources.list "$etc"/sources.list.d/*.list)
stanzas=("$etc"/sources.list.d/*.sources)
existing=()
for list in "${lists[@]}"; do [ -f "$list" ] && existing+=("$list"); done
if [ ${#existing[@]} -gt 0 ]; then one_line "${existing[@]}"; fi >"$out/sources.list"
for sources in "${stanzas[@]}"; do deb822 "$sources"; done >"$out/sources.list.d/debian-src.sources"
grep -q . "$out/sources.list" "$out/sources.list.d/debian-src.sources" || {
    echo "apt-source-lists.sh: no Debian sources for $release in $etc" >&2
    exit 1
}
