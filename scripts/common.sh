# shellcheck shell=bash
# Shared by the build and test scripts: sourced, not run.

# What each kind of build needs from Debian.
BKW_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev
                    fonts-dejavu-core libgtest-dev ccache)
# The static checks: the format and clang-tidy.
BKW_CHECK_PACKAGES=(clang-format clang-tidy)
# The release: manual pages, the Debian package and its check.
BKW_RELEASE_PACKAGES=(pandoc dpkg-dev lintian git)
BKW_BENCH_PACKAGES=("${BKW_BUILD_PACKAGES[@]}" libbenchmark-dev)
BKW_FUZZ_PACKAGES=(clang libclang-rt-14-dev cmake ninja-build)
BKW_WM_PACKAGES=(xvfb xauth openbox xdotool x11-utils)
# Windows: the cross compiler, the sources of Qt's host tools' version, Wine to run the tests,
# and the archive.
BKW_CROSS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest)
BKW_QT_WINDOWS_PACKAGES=(qt6-base-dev qt6-base-dev-tools cmake ninja-build perl dpkg-dev xz-utils
                         g++-mingw-w64-x86-64-posix)
BKW_WINDOWS_TEST_PACKAGES=(wine wine64 fonts-wine fonts-dejavu-core xvfb unzip)
BKW_ARCHIVE_PACKAGES=(zip unzip)

say() { printf '== %s\n' "$*"; }

# The cache folder of the Windows Qt and of the compilers: BKW_CACHE_DIR, else bkw in the user's
# cache folder (XDG_CACHE_HOME, else ~/.cache; the home folder from the user database where HOME
# is not set, as in an empty environment).
bkw_cache_dir() {
    if [ -n "${BKW_CACHE_DIR:-}" ]; then
        echo "$BKW_CACHE_DIR"
    elif [ -n "${XDG_CACHE_HOME:-}" ]; then
        echo "$XDG_CACHE_HOME/bkw"
    else
        local home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
        [ -n "$home" ] || fail "no cache folder: set BKW_CACHE_DIR (or HOME)"
        echo "$home/.cache/bkw"
    fi
}

# The compilers' cache, beside the Windows Qt in the cache folder: a later run of the test command
# compiles again only what changed. Taken by the build trees configured from now on.
use_compiler_cache() {
    command -v ccache >/dev/null || return 0
    CCACHE_DIR=$(bkw_cache_dir)/ccache
    export CCACHE_DIR
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    # Paths below the sources count relative to them, so that a clone in another folder finds
    # the objects of this one.
    export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
}

# cache_value BUILD NAME: the value of NAME in the CMake cache of the build tree BUILD.
cache_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# The file in the top folder of a source archive that says what it was made from: its commit and
# that commit's time, then each file's mode and SHA-256 (scripts/source-archive.sh).
SOURCE_MANIFEST=source-manifest.txt

# The project's version, from project() in CMakeLists.txt: the one place that holds it.
project_version() {
    sed -n 's/^project(BKW VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt"
}

# manifest_field NAME: the value of the line "NAME value" of the source archive's manifest.
manifest_field() {
    sed -n "s/^$1 //p" "$ROOT/$SOURCE_MANIFEST"
}

# Whether ROOT is the top folder of a git work tree (not merely a folder inside another one's).
is_git_clone() {
    local top
    top=$(git -C "$ROOT" rev-parse --show-toplevel 2>/dev/null) || return 1
    [ "$(cd "$top" && pwd -P)" = "$(cd "$ROOT" && pwd -P)" ]
}

# The sources' time, for reproducible archives: SOURCE_DATE_EPOCH where it is set, else the commit
# time that an unpacked source archive records, else the time of the clone's last commit.
source_date_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif [ -f "$ROOT/$SOURCE_MANIFEST" ]; then
        manifest_field time
    elif is_git_clone; then
        git -C "$ROOT" log -1 --format=%ct
    else
        fail "$ROOT is neither a git clone nor an unpacked source archive ($SOURCE_MANIFEST):" \
            "set SOURCE_DATE_EPOCH to the sources' time"
    fi
}

# release_sums DIST QT FILE...: completes the release in DIST, which holds FILE... (the zip, the
# .deb and the source archive): the source package of QT, the Qt that the Windows programs are
# linked with, which the LGPL asks for beside them, and SHA256SUMS of them all.
release_sums() {
    local dist=$1 qt=$2 file names=()
    shift 2
    for file in "$@"; do
        names+=("$(basename "$file")")
    done
    for file in "$qt"/source/*; do
        [ -f "$file" ] || fail "$qt holds no source package"
        cp -f "$file" "$dist/"
        names+=("$(basename "$file")")
    done
    (cd "$dist" && sha256sum "${names[@]}" >SHA256SUMS)
    say "$dist: ${names[*]} SHA256SUMS"
}

# fail MESSAGE...: the message on stderr, after the name the script set in BKW_WHO, then exit 1.
fail() {
    printf '%s: %s\n' "${BKW_WHO:-$(basename "$0")}" "$*" >&2
    exit 1
}

# The tests' locale, whatever the caller's environment holds (an empty one holds none): Wine maps
# Windows' UTF-16 file names to Linux names in the locale's character set, and in the C locale it
# cannot map a name outside ASCII. C.UTF-8 is part of every Debian system.
use_utf8_locale() {
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    unset LANGUAGE
}

# Installs the Debian packages that are not installed yet (with sudo when not root). Waits for a
# package lock that another install holds instead of failing at once.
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
    local apt=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600)
    "${apt[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}
