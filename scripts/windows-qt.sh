#!/usr/bin/env bash
# Qt 6 for the Windows cross build: Debian's qt6-base source, the version of the host's Qt, built
# once with mingw-w64 as a static Qt and kept in a cache folder outside the work tree.
#
#   bash scripts/windows-qt.sh          builds the Qt if needed, then prints its prefix last
#
# The cache folder is named by the Debian source version and a hash of everything that shapes the
# build (configure options, compiler version, toolchain file). A build goes into a folder beside
# it and is renamed into place only when it is complete, with a stamp file, so a partial or
# failed build is never used. The source comes through apt-get source with a private apt
# configuration beside the cache, made from this machine's Debian sources with deb-src added; the
# system's own apt setup is left alone. Or it comes from BKW_QT_SOURCE_DIR, a folder holding the
# source package (the .dsc and the files it names), such as a release's.
#
# The same source, compiler and options give the same libraries wherever the cache is: the
# install prefix that Qt writes into every program is a fixed name, not the cache folder, and the
# compilers write the source and build folders' paths as fixed names (-ffile-prefix-map, which
# is -fmacro-prefix-map and -fdebug-prefix-map together).
#
# Environment: BKW_CACHE_DIR (default: bkw in the user's cache folder), BKW_QT_SOURCE_DIR,
# BKW_QT_JOBS (build jobs, default JOBS or the number of cores), ROOT (the BKW sources).
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
QT_JOBS=${BKW_QT_JOBS:-$JOBS}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows Qt"
CACHE=$(bkw_cache_dir)
# Built once, so through no compiler cache: its objects would only crowd out BKW's.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

# Progress goes to stderr; stdout carries only the prefix, for the caller.
note() { say "$@" >&2; }

# Bump when the recipe below changes in a way the hashed inputs do not show.
RECIPE=2
HOST_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
# The toolchain of the Qt build: BKW's own, Debian's mingw-w64 with the posix threading model.
TOOLCHAIN_FILE=$ROOT/cmake/mingw-w64-x86_64.cmake

# Where Qt believes it is installed. Programs linked with it carry this name, so it must not
# depend on the cache folder. A static Qt needs nothing from there: its plugins are linked in
# (though Qt loads further plugins from a "plugins" folder below it where one exists, as it does
# from the program's own folder). The build installs below a staging folder, and the result moves
# into the cache, where Qt's CMake files find the libraries from their own place.
INSTALL_PREFIX=/opt/bkw/qt6-mingw-w64-static
# The paths that the compilers write into the objects (__FILE__, debug information), as fixed
# names. Qt's sources are built out of their folder.
PREFIX_MAPS=(src=qtbase build=qtbase-build)

CONFIGURE_OPTIONS=(
    -prefix "$INSTALL_PREFIX"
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
# What the script that lists the third-party parts writes is kept with the Qt, so it counts too.
third_party=$(sha256sum <"$ROOT/scripts/windows-qt-third-party.pl")
key=$(printf '%s\n' "recipe $RECIPE" "$compiler" "${CONFIGURE_OPTIONS[@]}" "${PREFIX_MAPS[@]}" \
    "$toolchain" "$third_party" | sha256sum | cut -c1-12)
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
rm -rf "$CACHE"/qt6-*.partial* "$PREFIX"

started=$SECONDS
lap() { note "Qt: $1 ($((SECONDS - started)) s so far)"; }
note "building Qt $source_version for Windows (static, mingw-w64) into $PREFIX: the first run" \
    "only, with $QT_JOBS jobs; it takes a while"

# fetch_source FOLDER: the qt6-base source package into FOLDER, through apt-get source with the
# private apt configuration: this machine's Debian sources (those for its release) as deb-src.
fetch_source() {
    local folder=$1 apt_dir=$CACHE/apt codename
    # shellcheck source=/dev/null
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || fail "cannot tell the Debian release from /etc/os-release"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    bash "$ROOT/scripts/apt-source-lists.sh" "$codename" /etc/apt "$apt_dir" ||
        fail "cannot fetch the qt6-base source without Debian sources for $codename"
    local apt_private=(
        -o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache"
        -o "DPkg::Lock::Timeout=600"
    )
    # The download sandbox user cannot enter root's home folder.
    [ "$(id -u)" -ne 0 ] || apt_private+=(-o "APT::Sandbox::User=root")
    note "Qt: fetching the qt6-base $source_version source with apt-get source"
    apt-get "${apt_private[@]}" -qq update || fail "apt-get update (private source lists) failed"
    rm -rf "$folder.download"
    mkdir -p "$folder.download"
    (cd "$folder.download" &&
        apt-get "${apt_private[@]}" -qq source --download-only "qt6-base=$source_version") ||
        fail "apt-get source qt6-base=$source_version failed"
    mv "$folder.download" "$folder"
}

# The source package: the .dsc and the files it names, which dpkg-source checks against it.
dsc_name=qt6-base_${source_version#*:}.dsc
if [ -n "${BKW_QT_SOURCE_DIR:-}" ]; then
    SOURCES=$(cd "$BKW_QT_SOURCE_DIR" 2>/dev/null && pwd) ||
        fail "BKW_QT_SOURCE_DIR names no folder: $BKW_QT_SOURCE_DIR"
    [ -f "$SOURCES/$dsc_name" ] || fail "$BKW_QT_SOURCE_DIR (BKW_QT_SOURCE_DIR) has no $dsc_name"
else
    SOURCES=$CACHE/sources/qt6-base-$source_version
    [ -f "$SOURCES/$dsc_name" ] || fetch_source "$SOURCES"
fi
# The files of the package, as the .dsc lists them.
mapfile -t source_files < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ [0-9a-f]\{64\} [0-9]* //p' \
    "$SOURCES/$dsc_name")
[ ${#source_files[@]} -gt 0 ] || fail "$SOURCES/$dsc_name lists no files"
lap "source ready"

# A fixed folder name, so that nothing random reaches what the build writes; the lock keeps a
# second build out of it.
WORK=$PREFIX.partial
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK"
LOG=$WORK/build.log
dpkg-source -x "$SOURCES/$dsc_name" "$WORK/src" >"$LOG" 2>&1 || {
    tail -n 5 "$LOG" >&2
    fail "dpkg-source could not unpack $SOURCES/$dsc_name"
}
lap "source unpacked"

prefix_map_flags=
for map in "${PREFIX_MAPS[@]}"; do
    prefix_map_flags+=" -ffile-prefix-map=$WORK/${map%%=*}=${map#*=}"
done
mkdir -p "$WORK/build"
cp "$TOOLCHAIN_FILE" "$WORK/toolchain.cmake"
(cd "$WORK/build" &&
    "$WORK/src/configure" "${CONFIGURE_OPTIONS[@]}" -- \
        -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WORK/toolchain.cmake" \
        -DCMAKE_C_FLAGS="${prefix_map_flags# }" -DCMAKE_CXX_FLAGS="${prefix_map_flags# }" \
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
installed=$WORK/stage$INSTALL_PREFIX
# What was built, from what, and how: kept with the Qt, for the licence notices and to rebuild.
{
    echo "qt6-base $source_version (Debian source package), built by BKW's scripts/windows-qt.sh"
    echo "compiler and Windows libraries (Debian packages):"
    echo "$compiler"
    echo "configure ${CONFIGURE_OPTIONS[*]}"
} >"$installed/bkw-build-info.txt"
# The source package itself, which a release carries beside the programs linked with this Qt.
mkdir "$installed/source"
for file in "$dsc_name" "${source_files[@]}"; do
    cp -l "$SOURCES/$file" "$installed/source/" 2>/dev/null || cp "$SOURCES/$file" "$installed/source/"
done
# Licence texts and Debian's copyright file of the source; and the third-party parts compiled
# into each library, with their licences, as the build itself shows them.
mkdir -p "$installed/licenses"
cp -r "$WORK/src/LICENSES/." "$installed/licenses/"
cp "$WORK/src/debian/copyright" "$installed/licenses/debian-copyright"
perl "$ROOT/scripts/windows-qt-third-party.pl" "$WORK/src" "$WORK/build" "$installed" \
    >>"$LOG" 2>&1 || {
    tail -n 20 "$LOG" >&2
    fail "could not tell the third-party parts of the Qt libraries"
}
touch "$installed/.bkw-complete"
mv "$installed" "$PREFIX"
lap "installed"
note "Qt for Windows: cold build took $((SECONDS - started)) s with $QT_JOBS jobs" \
    "($(du -sh "$PREFIX" | cut -f1) in $PREFIX)"
echo "$PREFIX"
