#!/usr/bin/env bash
# Windows release stage: the release of these sources, and that its own source archive makes it
# again. Makes into dist/ the players' archive from the tested Windows build (build-win, from the
# Windows tests stage; scripts/windows-package.sh), the Debian package from the tested Linux
# build (scripts/linux-package.sh) and the source archive (scripts/source-archive.sh), with the
# Qt's source package and SHA256SUMS. Then it unpacks the source archive into another folder,
# with fresh file times, and runs "scripts/bkw.sh package" there under umask 077, in an
# environment that holds nothing but another time zone and language, the cache folder and the
# first release's folder for the Qt's source: every file of the release must come out with the
# same bytes. Needs ROOT and JOBS, and the Linux build (build/, or BKW_BUILD_DIR).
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

# Elsewhere, later, by someone else: another folder (with a space in its name), fresh file
# times, umask 077, another time zone and language, and no HOME, PATH or compiler settings.
make_work_dir windows-release
elsewhere="$WORK/another folder"
mkdir "$elsewhere"
tar -C "$elsewhere" --touch -xzf "$source"
copy=$elsewhere/bkw-$version
(cd "$copy" && env -i BKW_CACHE_DIR="$(bkw_cache_dir)" BKW_QT_SOURCE_DIR="$dist" \
    TZ=Pacific/Chatham LANG=de_DE.UTF-8 bash -c 'umask 077 && exec bash scripts/bkw.sh package') \
    >"$WORK/package.log" 2>&1 ||
    fail "scripts/bkw.sh package in the unpacked source archive failed: $(tail -n 20 "$WORK/package.log")"
(cd "$copy/dist" && sha256sum --check --quiet "$dist/SHA256SUMS") >"$WORK/check.log" 2>&1 ||
    fail "the release made again from its source archive differs: $(tr '\n' ' ' <"$WORK/check.log")" \
        "$(grep '^source archive:' "$WORK/package.log" | tr '\n' ' ')"
lap "the release is reproducible: its source archive, unpacked elsewhere, made the same $(wc -l <"$dist/SHA256SUMS") files"
