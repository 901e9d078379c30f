#!/usr/bin/env bash
# Qt 6 for the Windows cross build: Debian's qt6-base source, the version of the host's Qt, built
# once with mingw-w64 as a static Qt and kept in a cache folder outside the work tree.
#
#   bash scripts/windows-qt.sh           builds the Qt if needed, then prints its prefix last
#   bash scripts/windows-qt.sh --prefix  prints the prefix the Qt of this source has, built or not
#
# The cache folder is named by the Debian source version and a hash of everything that shapes the
# build: the source package's .dsc (which holds the checksums of its files), the time below,
# configure options, compiler version, toolchain file. A build goes into a folder beside it and is
# renamed into place only when it is complete, with a stamp file, so a partial or failed build is
# never used. The source comes through apt-get source with a private apt configuration beside the
# cache, made from this machine's Debian sources with deb-src added; the system's own apt setup is
# left alone. Or it comes from BKW_QT_SOURCE_DIR, a folder holding the source package (the .dsc
# and the files it names), such as a release's. Either way its files must match the .dsc.
#
# The same source, compiler and options give the same libraries wherever the cache is and
# whoever calls: the build runs at a time of its own, the date of the source package's newest
# debian/changelog entry (SOURCE_DATE_EPOCH, which rcc writes into every resource), the install
# prefix that Qt writes into every program is a fixed name, not the cache folder, and the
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
RECIPE=3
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
    # No built-in copy of freedesktop.org's MIME database (GPL-2.0-or-later, 2.4 MB): nothing in
    # BKW asks for a MIME type. Only the type column of Qt's own open dialog used it: a .sav
    # file's type there is now empty rather than SPSS's.
    -no-feature-mimetype-database
    # Debian's source has no wintab headers.
    -no-feature-tabletevent
    -no-feature-androiddeployqt
    -nomake examples -nomake tests
)

case ${1:-} in
'') print_only=0 ;;
--prefix) print_only=1 ;;
*) fail "usage: windows-qt.sh [--prefix]" ;;
esac

# Host Qt for moc, rcc and uic; its source version is the one built for Windows. Debian's
# keyring, to check the source package's signature.
need_packages "${BKW_QT_WINDOWS_PACKAGES[@]}" >&2
source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
[ -n "$source_version" ] || fail "cannot tell the version of the installed qt6-base-dev"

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

# The source package: the .dsc and the files it names. It is read before the cache is looked at,
# since the cache folder's name hashes it: another source never finds this one's Qt.
dsc_name=qt6-base_${source_version#*:}.dsc
if [ -n "${BKW_QT_SOURCE_DIR:-}" ]; then
    SOURCES=$(cd "$BKW_QT_SOURCE_DIR" 2>/dev/null && pwd) ||
        fail "BKW_QT_SOURCE_DIR names no folder: $BKW_QT_SOURCE_DIR"
    [ -f "$SOURCES/$dsc_name" ] || fail "$BKW_QT_SOURCE_DIR (BKW_QT_SOURCE_DIR) has no $dsc_name"
else
    SOURCES=$CACHE/sources/qt6-base-$source_version
    [ -f "$SOURCES/$dsc_name" ] || fetch_source "$SOURCES"
fi
dsc=$SOURCES/$dsc_name
[ -r "$dsc" ] || fail "cannot read $dsc"
# The files of the package with their SHA-256, as the .dsc lists them. They must be what it says,
# also when the Qt is cached: a cached Qt stands for this .dsc and the files it names.
checksums=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)$/\1  \2/p' "$dsc")
[ -n "$checksums" ] || fail "$dsc lists no files"
mapfile -t source_files < <(echo "$checksums" | cut -c67-)
(cd "$SOURCES" && echo "$checksums" | sha256sum --check --quiet --strict -) >&2 ||
    fail "the files in $SOURCES are not the ones $dsc_name lists"
dsc_sum=$(sha256sum <"$dsc" | cut -d' ' -f1)

# The time of the build, whoever calls it: the date of the newest entry of the source package's
# debian/changelog, read from its debian tarball. rcc writes it into each of Qt's resources and
# CMake's timestamps take it, so a Qt built under the test command (which sets no time) and one
# built under the release (which sets the sources' time) are the same bytes.
debian_tar=$(printf '%s\n' "${source_files[@]}" | grep -E '\.debian\.tar\.[a-z0-9]+$' || true)
[ -n "$debian_tar" ] || fail "$dsc_name names no .debian.tar file (a 3.0 (quilt) source package)"
qt_time=$(tar -xOf "$SOURCES/$debian_tar" debian/changelog 2>/dev/null |
    dpkg-parsechangelog -l - -S Timestamp 2>/dev/null) || qt_time=
[[ $qt_time =~ ^[0-9]+$ ]] || fail "cannot read the date of debian/changelog in $SOURCES/$debian_tar"

# The compiler and the Windows headers and libraries, by their Debian package versions.
compiler=$(dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev)
# The toolchain file's settings, without its comments.
toolchain=$(grep -v '^[[:space:]]*\(#\|$\)' "$TOOLCHAIN_FILE")
# What the script that lists the third-party parts writes is kept with the Qt, so it counts too.
third_party=$(sha256sum <"$ROOT/scripts/windows-qt-third-party.pl")
key=$(printf '%s\n' "recipe $RECIPE" "source $dsc_sum" "time $qt_time" "$compiler" \
    "${CONFIGURE_OPTIONS[@]}" "${PREFIX_MAPS[@]}" "$toolchain" "$third_party" |
    sha256sum | cut -c1-12)
PREFIX=$CACHE/qt6-$source_version-mingw-w64-static-$key
STAMP=$PREFIX/.bkw-complete

if [ "$print_only" -eq 1 ]; then
    echo "$PREFIX"
    exit 0
fi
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

# The signature of the .dsc, by Debian's keyring: said, not required, so that a source package
# of one's own (a modified Qt) builds too. dpkg-source checks the files against the .dsc.
if signer=$(gpgv --keyring /usr/share/keyrings/debian-keyring.gpg \
    --keyring /usr/share/keyrings/debian-maintainers.gpg "$dsc" 2>&1); then
    note "Qt: $dsc_name is signed by" \
        "$(echo "$signer" | sed -n 's/^gpgv: Good signature from "\(.*\)".*/\1/p' | head -n 1)," \
        "a key of Debian's keyring"
else
    note "Qt: $dsc_name has no good signature by a key of Debian's keyring: built as it is"
fi
lap "source ready"

# A fixed folder name beside the cache, which the lock keeps a second build out of. Qt's
# configure cannot work in a path with a blank or a shell character in it ("cd: can't cd"):
# then the build runs in a temporary folder and only the finished Qt moves into the cache. Where
# the build runs reaches no library: the compilers write fixed names for it (above).
WORK=$PREFIX.partial
if ! [[ $WORK =~ ^[A-Za-z0-9._+,:@%/=-]+$ ]]; then
    tmp=${TMPDIR:-/tmp}
    [[ $tmp =~ ^[A-Za-z0-9._+,:@%/=-]+$ ]] || tmp=/tmp
    WORK=$(mktemp -d "$tmp/bkw-qt-build.XXXXXX")
    rmdir "$WORK"
    note "Qt: its configure cannot build in \"$CACHE\" (a blank or a shell character in the" \
        "path): building in $WORK, then moving the Qt into the cache"
fi
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK"
LOG=$WORK/build.log
# The time of the build for every step below: rcc, CMake and the archive tools read it.
export SOURCE_DATE_EPOCH=$qt_time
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
    echo "source $dsc_name SHA-256 $dsc_sum"
    echo "time $qt_time (SOURCE_DATE_EPOCH: the date of the source package's debian/changelog)"
    echo "key $key (the end of the cache folder's name)"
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
