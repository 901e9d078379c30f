#!/usr/bin/env bash
# scripts/doc-section.awk on made-up pages: the section alone, its marks taken out, paragraphs and
# list items wrapped and indented, blanks that stand together kept.
#   bash tests/scripts/doc-section-test.sh scripts/doc-section.awk
set -euo pipefail

script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
section() { awk -v section="$1" -v width=30 -v indent=3 -f "$script" "$work/page.md"; }

cat >"$work/page.md" <<'PAGE'
# title

## Before

Not this.

## Fields

The **number fields** take `digits` by
  position, as the game's own fields do.

- "age above": exactly two digits, such as 09 or 17.
- one more

A box says "Invalid input value.  Use escape".
## After

Not this either.
PAGE

check "the section's paragraphs and list items, wrapped at 30 columns" \
'   The number fields take
   digits by position, as the
   game'"'"'s own fields do.

   - "age above": exactly two
     digits, such as 09 or 17.
   - one more

   A box says "Invalid input
   value.  Use escape".' "$(section Fields)"
check "the first section" "   Not this." "$(section Before)"
check "a section the page lacks" "" "$(section Missing)"

verdict "doc-section.awk"
