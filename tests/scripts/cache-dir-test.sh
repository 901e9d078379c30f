#!/usr/bin/env bash
# bkw_cache_dir (scripts/common.sh), the folder of the Windows Qt and the compilers' cache, in
# the environments it meets, an empty one (env -i) among them.
#   bash tests/scripts/cache-dir-test.sh scripts/common.sh
set -euo pipefail

common=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
# cache_dir VARIABLE=VALUE...: bkw_cache_dir in an environment of only PATH and those.
cache_dir() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    env -i PATH="$PATH" "$@" bash -c 'source "$1" && bkw_cache_dir' _ "$common" 2>&1
}
home=$(getent passwd "$(id -u)" | cut -d: -f6)

check "BKW_CACHE_DIR" /c/bkw-cache \
    "$(cache_dir BKW_CACHE_DIR=/c/bkw-cache XDG_CACHE_HOME=/x HOME=/h)"
check "XDG_CACHE_HOME" /x/bkw "$(cache_dir XDG_CACHE_HOME=/x HOME=/h)"
check "HOME" /h/.cache/bkw "$(cache_dir HOME=/h)"
check "an empty environment: the user's home folder" "$home/.cache/bkw" "$(cache_dir)"

verdict bkw_cache_dir
