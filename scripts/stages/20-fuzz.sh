#!/usr/bin/env bash
# Runs every libFuzzer target for a short, bounded time (BKW_FUZZ_SECONDS, 60 s by default) in
# build-fuzz; fails on any finding. Needs ROOT and JOBS.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"

need_packages "${BKW_FUZZ_PACKAGES[@]}"

BKW_FUZZ_BUILD_DIR=${BKW_FUZZ_BUILD_DIR:-$ROOT/build-fuzz} JOBS=$JOBS \
    bash "$ROOT/scripts/fuzz.sh" all "${BKW_FUZZ_SECONDS:-60}"
