#!/usr/bin/env bash
# Qt 6 for the Windows cross build: Debian's qt6-base source, the version of the host's Qt, built
# once with mingw-w64 as a static Qt and kept in a cache folder outside the work tree.
#
#   bash scripts/windows-qt.sh          builds the Qt if needed, then prints its prefix last
#
# The cache folder is named by the Debian source version and a hash of everything that shapes the
# build (configure options, compiler version, toolchain file). A build goes into a temporary
# folder beside it and is renamed into place only when it is complete, with a stamp file, so a
# partial or failed build is never used. The source comes through apt-get source with a private
# apt configuration beside the cache, made from this machine's Debian sources with deb-src added;
# the system's own apt setup is left alone.
#
# Environment: BKW_CACHE_DIR (default ${XDG_CACHE_HOME:-$HOME/.cache}/bkw), BKW_QT_JOBS (build
# jobs, default JOBS or the number of cores), ROOT (the BKW sources).
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
QT_JOBS=${BKW_QT_JOBS:-$JOBS}
CACHE=${BKW_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/bkw}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows Qt"
# Built once, so through no compiler cache: its objects would only crowd out BKW's.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

# Progress goes to stderr; stdout carries only the prefix, for the caller.
note() { say "$@" >&2; }

# Bump when the recipe below changes in a way the hashed inputs do not show.
RECIPE=1
HOST_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
# The toolchain of the Qt build: BKW's own, Debian's mingw-w64 with the posix threading model.
TOOLCHAIN_FILE=$ROOT/cmake/mingw-w64-x86_64.cmake

CONFIGURE_OPTIONS=(
    -xplatform win32-g++ -qt-host-path /usr
    -release -static -static-runtime
    -no-opengl -no-dbus -no-icu -no-feature-vulkan
    # GDI fonts only: Qt 6.4 builds its DirectWrite font database only with Direct2D.
    -no-feature-direct2d -no-feature-directwrite
    -qt-zlib -qt-libpng -qt-libjpeg -no-freetype -qt-harfbuzz -qt-pcre
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
    -no-feature-xml -no-feature-zstd
    # Debian's source has no wintab headers.
    -no-feature-tabletevent
    -no-feature-androiddeployqt
    -nomake examples -nomake tests
)

# Host Qt for moc, rcc and uic; its source version is the one built for Windows.
need_packages "${BKW_QT_WINDOWS_PACKAGES[@]}" >&2
source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
[ -n "$source_version" ] || fail "cannot tell the version of the installed qt6-base-dev"

# The compiler and the Windows headers and libraries, by their Debian package versions.
compiler=$(dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev)
# The toolchain file's settings, without its comments.
toolchain=$(grep -v '^[[:space:]]*\(#\|$\)' "$TOOLCHAIN_FILE")
key=$(printf '%s\n' "recipe $RECIPE" "$compiler" "${CONFIGURE_OPTIONS[@]}" "$toolchain" |
    sha256sum | cut -c1-12)
PREFIX=$CACHE/qt6-$source_version-mingw-w64-static-$key
STAMP=$PREFIX/.bkw-complete

if [ -f "$STAMP" ]; then
    note "Qt $source_version for Windows: cached in $PREFIX"
    echo "$PREFIX"
    exit 0
fi

mkdir -p "$CACHE"
# One build at a time; a second caller waits for the first and then finds its cache.
exec 9>"$CACHE/qt.lock"
if ! flock -n 9; then
    note "another Qt build for Windows is running; waiting for it"
    flock 9
fi
if [ -f "$STAMP" ]; then
    note "Qt $source_version for Windows: cached in $PREFIX"
    echo "$PREFIX"
    exit 0
fi
# Left-overs of interrupted builds, and a prefix folder without its stamp, are not used.
rm -rf "$CACHE"/qt6-*.partial.* "$PREFIX"

started=$SECONDS
lap() { note "Qt: $1 ($((SECONDS - started)) s so far)"; }
note "building Qt $source_version for Windows (static, mingw-w64) into $PREFIX: the first run" \
    "only, with $QT_JOBS jobs; it takes a while"

# The private apt configuration: this machine's Debian sources (those for its release) as deb-src.
APT=$CACHE/apt
# shellcheck source=/dev/null
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || fail "cannot tell the Debian release from /etc/os-release"
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial"
bash "$ROOT/scripts/apt-source-lists.sh" "$codename" /etc/apt "$APT" ||
    fail "cannot fetch the qt6-base source without Debian sources for $codename"

apt_private=(
    -o "Dir::Etc::SourceList=$APT/sources.list"
    -o "Dir::Etc::SourceParts=$APT/sources.list.d"
    -o "Dir::State::Lists=$APT/lists"
    -o "Dir::Cache=$APT/cache"
    -o "DPkg::Lock::Timeout=600"
)
# The download sandbox user cannot enter root's home folder.
[ "$(id -u)" -ne 0 ] || apt_private+=(-o "APT::Sandbox::User=root")

SOURCES=$CACHE/sources/qt6-base-$source_version
if ! ls "$SOURCES"/*.dsc >/dev/null 2>&1; then
    note "Qt: fetching the qt6-base $source_version source with apt-get source"
    apt-get "${apt_private[@]}" -qq update || fail "apt-get update (private source lists) failed"
    rm -rf "$SOURCES.download"
    mkdir -p "$SOURCES.download"
    (cd "$SOURCES.download" &&
        apt-get "${apt_private[@]}" -qq source --download-only "qt6-base=$source_version") ||
        fail "apt-get source qt6-base=$source_version failed"
    mv "$SOURCES.download" "$SOURCES"
fi
lap "source ready"

WORK=$(mktemp -d "$PREFIX.partial.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
LOG=$WORK/build.log
dpkg-source --no-check -x "$SOURCES"/qt6-base_*.dsc "$WORK/src" >"$LOG" 2>&1 ||
    fail "dpkg-source could not unpack the qt6-base source"
lap "source unpacked"

mkdir -p "$WORK/build"
cp "$TOOLCHAIN_FILE" "$WORK/toolchain.cmake"
(cd "$WORK/build" &&
    "$WORK/src/configure" -prefix "$PREFIX" "${CONFIGURE_OPTIONS[@]}" -- \
        -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WORK/toolchain.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR="$HOST_CMAKE_DIR") >>"$LOG" 2>&1 || {
    tail -n 40 "$LOG" >&2
    fail "Qt's configure failed (log above)"
}
lap "configured"

# Ninja prints "[done/total] ..." per step; show every tenth of the way.
set +e
cmake --build "$WORK/build" --parallel "$QT_JOBS" 2>&1 | tee -a "$LOG" | awk '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
        split(substr($0, 2, RLENGTH - 2), p, "/")
        tenth = int(10 * p[1] / p[2])
        if (tenth > shown) { shown = tenth; printf "== Qt: %d%% built\n", 10 * tenth; fflush() }
    }' >&2
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    grep -E -A 12 'error|FAILED' "$LOG" | head -n 60 >&2
    fail "building Qt failed (log above)"
fi
lap "built"

DESTDIR=$WORK/stage cmake --install "$WORK/build" >>"$LOG" 2>&1 || {
    tail -n 20 "$LOG" >&2
    fail "installing Qt failed"
}
# What was built, from what, and how: kept with the Qt, for the licence notices and to rebuild.
{
    echo "qt6-base $source_version (Debian source package), built by BKW's scripts/windows-qt.sh"
    echo "compiler and Windows libraries (Debian packages):"
    echo "$compiler"
    echo "configure -prefix $PREFIX ${CONFIGURE_OPTIONS[*]}"
} >"$WORK/stage$PREFIX/bkw-build-info.txt"
# Licence texts and Debian's copyright file of the source, for the player's archive.
mkdir -p "$WORK/stage$PREFIX/licenses"
cp -r "$WORK/src/LICENSES/." "$WORK/stage$PREFIX/licenses/"
cp "$WORK/src/debian/copyright" "$WORK/stage$PREFIX/licenses/debian-copyright"
for third in zlib libpng libjpeg harfbuzz-ng pcre2; do
    dir=$WORK/src/src/3rdparty/$third
    [ -d "$dir" ] || continue
    mkdir -p "$WORK/stage$PREFIX/licenses/3rdparty/$third"
    find "$dir" -maxdepth 1 -type f \( -iname 'LICEN[CS]E*' -o -iname 'COPYING*' \
        -o -iname 'COPYRIGHT*' -o -iname '*-license.txt' -o -iname 'qt_attribution.json' \) \
        -exec cp {} "$WORK/stage$PREFIX/licenses/3rdparty/$third/" \;
done
touch "$WORK/stage$PREFIX/.bkw-complete"
mv "$WORK/stage$PREFIX" "$PREFIX"
lap "installed"
note "Qt for Windows: cold build took $((SECONDS - started)) s with $QT_JOBS jobs" \
    "($(du -sh "$PREFIX" | cut -f1) in $PREFIX)"
echo "$PREFIX"
