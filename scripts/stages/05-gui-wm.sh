#!/usr/bin/env bash
# Window manager stage: runs the window tests (ctest -L gui) again on a virtual X server (Xvfb)
# with the openbox window manager, so that activation, focus and window frames are a real
# desktop's and not the offscreen platform's. Needs ROOT and the build tree of bkw.sh test
# (build/, or BKW_BUILD_DIR).
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
BUILD=${BKW_BUILD_DIR:-$ROOT/build}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="window manager stage"

# Inside the X server that xvfb-run started: the window manager, then the tests, one at a time
# since they share the one display and its focus.
if [ "${1:-}" = --inside ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/bkw-wm.XXXXXX")
    openbox --startup "touch $work/ready" >"$work/openbox.log" 2>&1 &
    wm=$!
    trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; rm -rf "$work"' EXIT
    for _ in $(seq 100); do
        [ -e "$work/ready" ] && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.1
    done
    [ -e "$work/ready" ] || { cat "$work/openbox.log" >&2; fail "openbox did not start"; }
    QT_QPA_PLATFORM=xcb ctest --test-dir "$BUILD" -L gui --output-on-failure
    exit
fi

[ -f "$BUILD/CTestTestfile.cmake" ] || fail "$BUILD holds no test tree: build it first (bkw.sh test)"
need_packages "${BKW_WM_PACKAGES[@]}"

say "window tests on Xvfb under openbox"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
    bash "${BASH_SOURCE[0]}" --inside
