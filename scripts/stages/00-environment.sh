#!/usr/bin/env bash
# Environment stage: the test command must pass on a bare machine started with an empty
# environment (no LANG, no DISPLAY). Checks, in such an environment, that the stages' own setup
# gives the tools the UTF-8 locale they need. Needs ROOT.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="environment stage"

# shellcheck disable=SC2016 # expanded by the inner shell
charmap=$(env -i PATH="$PATH" bash -c \
    'source "$1" && use_utf8_locale && locale charmap 2>&1' _ "$ROOT/scripts/common.sh") ||
    fail "the locale setup failed in an empty environment: $charmap"
[ "$charmap" = UTF-8 ] ||
    fail "in an empty environment the stages' locale has the character set \"$charmap\", not UTF-8"
say "an empty environment gets the UTF-8 locale C.UTF-8"
