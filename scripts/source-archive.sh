#!/usr/bin/env bash
# Makes the source archive OUTDIR/bkw-<version>-source.tar.gz and prints its path last. Needs ROOT.
#
#   bash scripts/source-archive.sh [OUTDIR]       (default: dist)
#
# In a git clone it holds the files that git tracks (with the time of the last commit); in an
# unpacked source archive, the files that archive's manifest lists. Either way the files are
# taken as they are now, and a change since the commit or the manifest is said. The archive's
# folder bkw-<version>/ also holds the manifest source-manifest.txt: the commit, the commit's
# time, and each file's mode and SHA-256. So an unpacked archive is a complete input for
# scripts/bkw.sh package, and one made again from it, with the same tar and gzip, has the same
# bytes: the entries sorted by name, with owner and group 0, the commit's time, files 0644 or
# 0755 and folders 0755.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
OUT=${1:-$ROOT/dist}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="source archive"

version=$(project_version)
[ -n "$version" ] || fail "no project(BKW VERSION ...) in $ROOT/CMakeLists.txt"
name=bkw-$version
STAGE=$(mktemp -d "${TMPDIR:-/tmp}/bkw-source.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
tree=$STAGE/$name
mkdir "$tree"
# Each file's mode, "644" or "755", by its path.
declare -A modes

# The files that git tracks, as they are in the tree, with the modes git keeps for them, and the
# time of the last commit. Uncommitted changes are archived as they are, and said, so that the
# archive holds what was built.
from_clone() {
    commit=$(git -C "$ROOT" rev-parse HEAD)
    time=$(git -C "$ROOT" log -1 --format=%ct HEAD)
    if [ -n "$(git -C "$ROOT" status --porcelain)" ]; then
        commit+=" with uncommitted changes"
        echo "source archive: the tree has changes that are not committed; the archive holds the" \
            "tracked files as they are now, and no untracked file" >&2
    fi
    local entry path stage
    while IFS= read -r -d '' entry; do
        path=${entry#*$'\t'}
        stage=${entry%%$'\t'*}
        [ "${stage##* }" = 0 ] || fail "$path is not merged"
        case ${entry%% *} in
        100644) modes[$path]=644 ;;
        100755) modes[$path]=755 ;;
        *) fail "$path is no plain file in git (mode ${entry%% *}): the archive holds files only" ;;
        esac
        if [ ! -f "$ROOT/$path" ]; then
            echo "source archive: $path is deleted in the tree; the archive leaves it out" >&2
            unset "modes[$path]"
            continue
        fi
        mkdir -p "$tree/$(dirname "$path")"
        cp "$ROOT/$path" "$tree/$path"
    done < <(git -C "$ROOT" ls-files -s -z)
}

# The files that the manifest lists, as they are now; a changed one is copied as it is, and said.
from_unpacked_archive() {
    commit=$(manifest_field commit)
    time=$(manifest_field time)
    if [ -z "$commit" ] || ! [[ $time =~ ^[0-9]+$ ]]; then
        fail "$ROOT/$SOURCE_MANIFEST has no commit or time"
    fi
    local mode sum path changed=0
    while read -r mode sum path; do
        [[ $mode =~ ^(644|755)$ ]] || continue
        [ -f "$ROOT/$path" ] || fail "$path is missing; $SOURCE_MANIFEST lists it"
        mkdir -p "$tree/$(dirname "$path")"
        cp "$ROOT/$path" "$tree/$path"
        modes[$path]=$mode
        if [ "$(sha256sum <"$tree/$path" | cut -d' ' -f1)" != "$sum" ]; then
            echo "source archive: $path differs from the file that $SOURCE_MANIFEST lists" >&2
            changed=$((changed + 1))
        fi
    done <"$ROOT/$SOURCE_MANIFEST"
    [ ${#modes[@]} -gt 0 ] || fail "$ROOT/$SOURCE_MANIFEST lists no files"
    [ "$changed" -eq 0 ] || echo "source archive: $changed files changed; this archive is not" \
        "the one the release was made from" >&2
}

# A clone whose git holds a manifest would pass for an unpacked archive, and its archive would
# list what that manifest says rather than what git has.
if is_git_clone && git -C "$ROOT" ls-files --error-unmatch -- "$SOURCE_MANIFEST" >/dev/null 2>&1; then
    fail "$SOURCE_MANIFEST is in git; it is made here"
fi
if [ -f "$ROOT/$SOURCE_MANIFEST" ]; then
    from_unpacked_archive
elif is_git_clone; then
    from_clone
else
    fail "$ROOT is neither a git clone nor an unpacked source archive (no $SOURCE_MANIFEST)"
fi

# The manifest, then the modes: files as listed, folders 0755.
{
    echo "BKW $version, the source archive of the commit below: every file with its mode and SHA-256"
    echo "commit $commit"
    echo "time $time"
    while IFS= read -r path; do
        [[ $path != *[$'\n\\']* ]] || fail "the file name \"$path\" cannot be listed"
        echo "${modes[$path]} $(sha256sum <"$tree/$path" | cut -d' ' -f1) $path"
    done < <(printf '%s\n' "${!modes[@]}" | LC_ALL=C sort)
} >"$tree/$SOURCE_MANIFEST"
modes[$SOURCE_MANIFEST]=644
find "$tree" -type d -exec chmod 0755 {} +
for path in "${!modes[@]}"; do
    chmod "0${modes[$path]}" "$tree/$path"
done

mkdir -p "$OUT"
archive=$(cd "$OUT" && pwd)/$name-source.tar.gz
LC_ALL=C tar --sort=name --format=gnu --mtime="@$time" --owner=0 --group=0 --numeric-owner \
    -C "$STAGE" -cf - "$name" | gzip -9n >"$archive.partial"
chmod 0644 "$archive.partial"
mv -f "$archive.partial" "$archive"
say "$(basename "$archive"): $(du -k "$archive" | cut -f1) KB, ${#modes[@]} files" >&2
echo "$archive"
