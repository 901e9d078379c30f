#!/usr/bin/env bash
# Makes the Debian package OUTDIR/bkw_<version>_amd64.deb with CPack from the Linux build (build/,
# or BKW_BUILD_DIR), which must be built already, with its manual pages (pandoc installed before
# it was configured). Prints the package's path last. Needs ROOT.
#
# The package is reproducible: every member and file in it has the time SOURCE_DATE_EPOCH (by
# default the sources' time), and CPack runs under umask 022 whatever the caller's, so folders
# are 0755 and the ar members' modes do not follow the caller's umask.
#
#   bash scripts/linux-package.sh [OUTDIR]       (default: dist)
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
BUILD=${BKW_BUILD_DIR:-$ROOT/build}
OUT=${1:-$ROOT/dist}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="linux package"

[ -f "$BUILD/CPackConfig.cmake" ] || fail "$BUILD is not a configured build tree"
[ -f "$BUILD/docs/man1/bkw-search.1.gz" ] ||
    fail "$BUILD has no manual pages: install pandoc, then configure and build it again"
need_packages dpkg-dev

STAGE=$(mktemp -d "${TMPDIR:-/tmp}/bkw-deb.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
SOURCE_DATE_EPOCH=$(source_date_epoch)
export SOURCE_DATE_EPOCH
(umask 022 && cd "$BUILD" && cpack -G DEB -B "$STAGE" >"$STAGE/cpack.log" 2>&1) ||
    fail "cpack failed: $(cat "$STAGE/cpack.log")"
shopt -s nullglob
packages=("$STAGE"/bkw_*_amd64.deb)
[ ${#packages[@]} -eq 1 ] || fail "cpack made ${#packages[@]} packages, not one"
mkdir -p "$OUT"
package=$(cd "$OUT" && pwd)/$(basename "${packages[0]}")
mv -f "${packages[0]}" "$package"
say "$(basename "$package"): $(du -k "$package" | cut -f1) KB" >&2
echo "$package"
