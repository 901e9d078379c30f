#!/usr/bin/env bash
# Windows tests stage: cross-builds BKW for Windows into build-win (scripts/windows-build.sh: the
# static Qt, built once and cached, then bkw0001.exe, bkw-search.exe and the tests) and runs the
# tests under Wine on a virtual X display, in a fresh Wine prefix that it leaves in build-win/wine
# for the later Windows stages. Needs ROOT and JOBS.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows tests stage"
windows_stage

need_packages "${BKW_WINDOWS_TEST_PACKAGES[@]}"
export ROOT JOBS
# One target alone first, as a developer builds it: only what it names must be there.
bash "$ROOT/scripts/windows-build.sh" bkw-search
bash "$ROOT/scripts/windows-build.sh"
lap "cross build done"

# The window tests need a display.
make_work_dir windows-tests
start_xvfb
new_wine_prefix "$TESTS_PREFIX"
lap "wine prefix ready (display $DISPLAY)"

say "Windows tests under Wine"
# A test that fails runs once more: under load Wine now and then fails to start a program at all
# (no output, within 10 ms). A test that fails twice fails the stage.
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --repeat until-pass:2
lap "Windows tests passed"
