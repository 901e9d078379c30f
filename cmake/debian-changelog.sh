#!/bin/sh
# Writes CHANGELOG.md as a Debian change log (debian/changelog format), compressed as Debian
# wants it, to OUTPUT: each "## VERSION (YYYY-MM-DD)" section becomes an entry, each "- " item a
# "  * " item.
#   sh cmake/debian-changelog.sh CHANGELOG.md PACKAGE "MAINTAINER <ADDRESS>" OUTPUT.gz
set -eu
changelog=$1 package=$2 maintainer=$3 output=$4

# The trailer line of the entry open since "## VERSION (DATE)", if one is open.
end_entry() {
    [ -n "$date" ] || return 0
    printf '\n -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "$date 00:00")"
}

convert() {
    date=
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
        "## "*)
            end_entry
            [ -z "$date" ] || printf '\n'
            heading=${line#"## "}
            version=${heading%% *}
            date=${heading#*"("}
            date=${date%")"}
            if [ "$date" = "$heading" ]; then
                echo "debian-changelog.sh: no \"(YYYY-MM-DD)\" in \"$line\"" >&2
                exit 1
            fi
            printf '%s (%s) unstable; urgency=medium\n\n' "$package" "$version"
            ;;
        "- "*) [ -z "$date" ] || printf '  * %s\n' "${line#"- "}" ;;
        "  "*) [ -z "$date" ] || printf '    %s\n' "${line#"  "}" ;;
        esac
    done <"$changelog"
    end_entry
}

convert >"$output.tmp"
# -n: no name or time in the header, so the same text gives the same bytes.
gzip -9n -c "$output.tmp" >"$output"
rm -f "$output.tmp"
