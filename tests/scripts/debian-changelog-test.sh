#!/usr/bin/env bash
# cmake/debian-changelog.sh on small change logs: the entries it writes, that the same text gives
# the same bytes at another time, and that a change log whose top entry is not the version being
# packaged is refused.
#   bash tests/scripts/debian-changelog-test.sh cmake/debian-changelog.sh
set -euo pipefail

script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
maintainer="A Maintainer <a@maintainer.invalid>"

cat >"$work/CHANGELOG.md" <<'LOG'
# Changes

Text before the first entry is left out.

## 1.2 (2026-03-01)

- Second release: a fix
  over two lines.

## 1.1 (2026-01-31)

- First release.
LOG
sh "$script" "$work/CHANGELOG.md" pkg 1.2 "$maintainer" "$work/changelog.gz"
check "entries" "pkg (1.2) unstable; urgency=medium

  * Second release: a fix
    over two lines.

 -- $maintainer  Sun, 01 Mar 2026 00:00:00 +0000

pkg (1.1) unstable; urgency=medium

  * First release.

 -- $maintainer  Sat, 31 Jan 2026 00:00:00 +0000" "$(gzip -dc "$work/changelog.gz")"

# Another day, another time zone and a newer change log file: the same bytes.
touch -d '2030-06-01 12:00' "$work/CHANGELOG.md"
TZ=Pacific/Kiritimati sh "$script" "$work/CHANGELOG.md" pkg 1.2 "$maintainer" "$work/again.gz"
cmp -s "$work/changelog.gz" "$work/again.gz" || check "the same bytes" "equal" "different"

# refused VERSION TOP-ENTRY CASE: a change log with TOP-ENTRY first, packaged as VERSION.
refused() {
    local version=$1 top=$2 case=$3
    if [ -n "$top" ]; then
        printf '# Changes\n\n## %s (2026-03-01)\n\n- Something.\n' "$top" >"$work/refused.md"
    else
        printf '# Changes\n\nNothing yet.\n' >"$work/refused.md"
    fi
    rm -f "$work/refused.gz"
    if sh "$script" "$work/refused.md" pkg "$version" "$maintainer" "$work/refused.gz" 2>"$work/err"; then
        check "$case" "refused" "accepted"
    else
        check "$case: message" "debian-changelog.sh: the top entry of $work/refused.md is for \"${top:-no version}\", not for $version, the version in project(): add an entry \"## $version (YYYY-MM-DD)\"" "$(cat "$work/err")"
        [ ! -e "$work/refused.gz" ] || check "$case: no output" "none" "$work/refused.gz"
    fi
}
refused 1.3 1.2 "a version bump without its entry"
refused 1.2 1.3 "an entry for a later version"
refused 1.2 1.2.1 "a version that starts like the entry's"
refused 1.2 "" "no entry at all"

verdict debian-changelog.sh
