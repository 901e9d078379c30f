#!/usr/bin/env bash
# Runs every libFuzzer target for a short, bounded time (BKW_FUZZ_SECONDS, 60 s by default) in
# build-fuzz; fails on any finding. Needs ROOT and JOBS.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

say() { printf '== %s\n' "$*"; }

# Installs the Debian packages that are not installed yet.
need_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

need_packages clang libclang-rt-14-dev cmake ninja-build

BKW_FUZZ_BUILD_DIR=${BKW_FUZZ_BUILD_DIR:-$ROOT/build-fuzz} JOBS=$JOBS \
    bash "$ROOT/scripts/fuzz.sh" all "${BKW_FUZZ_SECONDS:-60}"
