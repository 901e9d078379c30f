# shellcheck shell=bash
# Shared by the build and test scripts: sourced, not run.

# What each kind of build needs from Debian.
BKW_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev
                    fonts-dejavu-core libgtest-dev)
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
