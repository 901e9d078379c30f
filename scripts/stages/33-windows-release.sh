#!/usr/bin/env bash
# Windows release stage: the release of these sources, and that its own source archive makes it
# again. Makes into dist/ the players' archive from the tested Windows build (build-win, from the
# Windows tests stage; scripts/windows-package.sh), the Debian package from the tested Linux
# build (scripts/linux-package.sh) and the source archive (scripts/source-archive.sh), with the
# Qt's source package, the build-info record and SHA256SUMS. It checks that the Qt of the
# Windows programs is the one of the shipped Qt source, built at that source's time. Then, as
# the README tells a stranger, it copies the release into another folder, unpacks the source
# archive there with fresh file times, and runs "scripts/bkw.sh package" in it under umask 077,
# in an environment that holds nothing but another time zone and language and the cache folder:
# it must find this machine's packages in the build-info record, and every file of the release
# must come out with the same bytes. Needs ROOT and JOBS, and the Linux build (build/, or
# BKW_BUILD_DIR).
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows release stage"
windows_stage
need_windows_build CMakeCache.txt src/cli/bkw-search.exe src/app/bkw0001.exe
need_packages "${BKW_RELEASE_PACKAGES[@]}" "${BKW_ARCHIVE_PACKAGES[@]}"
[ -f "$LINUX_BUILD/CPackConfig.cmake" ] ||
    fail "$LINUX_BUILD is missing: build the Linux tree first (bkw.sh test)"

say "the release, from the tested builds"
version=$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)
SOURCE_DATE_EPOCH=$(source_date_epoch)
export ROOT JOBS SOURCE_DATE_EPOCH BKW_BUILD_DIR=$LINUX_BUILD
dist=$ROOT/dist
zip=$(bash "$ROOT/scripts/windows-package.sh" "$dist" | tail -n 1)
deb=$(bash "$ROOT/scripts/linux-package.sh" "$dist" | tail -n 1)
source=$(bash "$ROOT/scripts/source-archive.sh" "$dist" | tail -n 1)
release_sums "$dist" "$(cache_value "$BUILD" CMAKE_PREFIX_PATH)" "$zip" "$deb" "$source"
unzip -p "$zip" licenses/README.txt | grep -q "bkw-$version-source.tar.gz" ||
    fail "the archive's licenses/README.txt does not name the source archive bkw-$version-source.tar.gz"
lap "the release is in $dist"
make_work_dir windows-release

# The Qt of the tested programs is the one that the release's own Qt source makes, whoever
# built it: its cache folder has the key of the shipped .dsc, it was built at that source's time
# (the date of its debian/changelog), and every resource of Qt in bkw0001.exe carries that time.
qt=$(cache_value "$BUILD" CMAKE_PREFIX_PATH)
shipped=$(BKW_QT_SOURCE_DIR=$dist bash "$ROOT/scripts/windows-qt.sh" --prefix) ||
    fail "the Qt source in $dist does not name a Qt"
[ "$qt" = "$shipped" ] ||
    fail "the Windows programs are linked with the Qt in $qt, not with the one of the shipped Qt source ($shipped)"
qt_time=$(tar -xOf "$(ls "$dist"/qt6-base_*.debian.tar.*)" debian/changelog |
    dpkg-parsechangelog -l - -S Timestamp)
grep -qx "time $qt_time (.*)" "$qt/bkw-build-info.txt" ||
    fail "$qt was not built at its source's time $qt_time: $(grep '^time ' "$qt/bkw-build-info.txt" || echo 'no time recorded')"
unzip -p "$zip" bkw0001.exe >"$WORK/bkw0001.exe"
times=$(perl "$ROOT/scripts/rcc-times.pl" "$WORK/bkw0001.exe")
[[ $times =~ ^$qt_time\ [0-9]+$ ]] ||
    fail "the resources in bkw0001.exe carry other times than the Qt source's $qt_time (time, count): $(echo "$times" | tr '\n' ' ')"
lap "bkw0001.exe holds the Qt of the shipped source ($(basename "$qt")), built at $qt_time: ${times#* } resources of that time"

# Elsewhere, later, by someone else, as the README says: the release's files in another folder
# (with a space in its name), the source archive unpacked there with fresh file times, umask 077,
# another time zone and language, and no HOME, PATH or compiler settings.
copy=$(package_elsewhere "$dist" "$WORK/another folder" "$WORK/package.log" \
    BKW_CACHE_DIR="$(bkw_cache_dir)" TZ=Pacific/Chatham LANG=de_DE.UTF-8) ||
    fail "scripts/bkw.sh package in the unpacked source archive failed: $(tail -n 20 "$WORK/package.log")"
grep -q "^== this machine has the Debian packages that $(build_info_name) records" \
    "$WORK/package.log" ||
    fail "package in the unpacked source archive did not find this machine's packages in its" \
        "build-info record: $(grep -A 20 '^== this machine\|^== no bkw_' "$WORK/package.log")"
check_release_again "$dist" "$copy/dist" "$WORK/package.log"
lap "the release is reproducible: its source archive, unpacked elsewhere, made the same $(wc -l <"$dist/SHA256SUMS") files"
