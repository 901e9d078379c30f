# shellcheck shell=bash
# Shared by the script tests: sourced, after the test has made its arguments' paths absolute.
# The test's own temporary folder, its current folder from here on so that whatever a faulty
# script writes to a relative path lands there, and removed at exit; check, and the verdict.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# check WHAT EXPECTED ACTUAL
check() {
    [ "$2" = "$3" ] && return 0
    printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
}

# verdict WHAT: fails the test when a check failed, else says WHAT holds in all cases.
verdict() {
    [ "$failures" -eq 0 ] || exit 1
    echo "$1: all cases hold"
}
