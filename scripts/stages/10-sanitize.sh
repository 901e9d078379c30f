#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and UndefinedBehaviorSanitizer (gcc)
# into build-asan and runs the tests there, the window tests offscreen. Needs ROOT and JOBS.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=${BKW_ASAN_BUILD_DIR:-$ROOT/build-asan}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"

need_packages "${BKW_BUILD_PACKAGES[@]}"

# _GLIBCXX_ASSERTIONS adds bounds checks to the standard containers on top of the sanitizers.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBKW_SANITIZE=ON -DBKW_WERROR=ON \
    -DBKW_BUILD_GUI=ON -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS >/dev/null
cmake --build "$BUILD" -j "$JOBS"

say "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
