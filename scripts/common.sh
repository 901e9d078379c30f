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

# The sources' time, for reproducible archives: SOURCE_DATE_EPOCH where it is set, else the time
# of the last commit, else that of CMakeLists.txt (a source archive has no history).
source_date_epoch() {
    echo "${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null ||
        stat -c %Y "$ROOT/CMakeLists.txt")}"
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
