#!/bin/sh
# Writes CHANGELOG.md as a Debian change log (debian/changelog format), compressed as Debian
# wants it, to OUTPUT: each "## VERSION (YYYY-MM-DD)" section becomes an entry, each "- " item a
# "  * " item. Fails when the top entry is not for VERSION, the version being packaged.
#   sh cmake/debian-changelog.sh CHANGELOG.md PACKAGE VERSION "MAINTAINER <ADDRESS>" OUTPUT.gz
set -eu
changelog=$1 package=$2 expected=$3 maintainer=$4 output=$5

top=$(sed -n 's/^## \([^ ]*\).*/\1/p' "$changelog" | head -n 1)
if [ "$top" != "$expected" ]; then
    echo "debian-changelog.sh: the top entry of $changelog is for \"${top:-no version}\", not for" \
        "$expected, the version in project(): add an entry \"## $expected (YYYY-MM-DD)\"" >&2
    exit 1
fi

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
