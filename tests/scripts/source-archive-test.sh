#!/usr/bin/env bash
# scripts/source-archive.sh and the sources' time (source_date_epoch in scripts/common.sh) on a
# small made-up project: the archive of a clone, made again from its unpacked copy elsewhere with
# fresh file times, umask 077 and another time zone, has the same bytes; a changed file is named;
# an unpacked archive takes its own commit time, also inside another git repository; a folder
# that is neither is refused.
#   bash tests/scripts/source-archive-test.sh scripts
set -euo pipefail

scripts=$(cd "$1" && pwd)
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t
export GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t
unset SOURCE_DATE_EPOCH

# archive ROOT OUTDIR: the archive's path; its messages go to OUTDIR.log. A failure ends the test.
archive() {
    local printed
    printed=$(ROOT=$1 bash "$1/scripts/source-archive.sh" "$2" 2>"$2.log") || {
        printf 'FAIL source-archive.sh in %s: %s\n' "$1" "$(cat "$2.log")" >&2
        exit 1
    }
    echo "$printed" | tail -n 1
}
# epoch ROOT: what the scripts take as the sources' time there.
epoch() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    ROOT=$1 bash -c 'source "$ROOT/scripts/common.sh" && source_date_epoch' 2>&1
}

# The project: a commit of a few files, one of them a program, one in a folder of its own.
clone=$work/clone
mkdir -p "$clone/scripts" "$clone/docs"
cp "$scripts/common.sh" "$scripts/source-archive.sh" "$clone/scripts/"
printf 'project(BKW VERSION 9.8.7)\n' >"$clone/CMakeLists.txt"
printf 'a page\n' >"$clone/docs/page with spaces.md"
git -C "$clone" init -q
git -C "$clone" add .
git -C "$clone" update-index --chmod=+x scripts/source-archive.sh
GIT_COMMITTER_DATE='@1700000000 +0000' git -C "$clone" commit -qm one
commit=$(git -C "$clone" rev-parse HEAD)
check "a clone's time" 1700000000 "$(epoch "$clone")"

first=$(archive "$clone" "$work/first")
check "the archive's name" "$work/first/bkw-9.8.7-source.tar.gz" "$first"
check "its entries" "drwxr-xr-x 0/0 2023-11-14 22:13 bkw-9.8.7/
-rw-r--r-- 0/0 2023-11-14 22:13 bkw-9.8.7/CMakeLists.txt
drwxr-xr-x 0/0 2023-11-14 22:13 bkw-9.8.7/docs/
-rw-r--r-- 0/0 2023-11-14 22:13 bkw-9.8.7/docs/page with spaces.md
drwxr-xr-x 0/0 2023-11-14 22:13 bkw-9.8.7/scripts/
-rw-r--r-- 0/0 2023-11-14 22:13 bkw-9.8.7/scripts/common.sh
-rwxr-xr-x 0/0 2023-11-14 22:13 bkw-9.8.7/scripts/source-archive.sh
-rw-r--r-- 0/0 2023-11-14 22:13 bkw-9.8.7/source-manifest.txt" \
    "$(TZ=UTC tar -tvzf "$first" | awk '{ print $1, $2, $4, $5, substr($0, index($0, $6)) }')"
manifest=$(tar -xOzf "$first" bkw-9.8.7/source-manifest.txt)
check "the manifest's commit and time" "commit $commit
time 1700000000" "$(echo "$manifest" | sed -n '2,3p')"
check "the manifest's files" "644 $(sha256sum <"$clone/CMakeLists.txt" | cut -d' ' -f1) CMakeLists.txt
644 $(sha256sum <"$clone/docs/page with spaces.md" | cut -d' ' -f1) docs/page with spaces.md
644 $(sha256sum <"$clone/scripts/common.sh" | cut -d' ' -f1) scripts/common.sh
755 $(sha256sum <"$clone/scripts/source-archive.sh" | cut -d' ' -f1) scripts/source-archive.sh" \
    "$(echo "$manifest" | sed -n '4,$p')"

# Unpacked elsewhere, later, with fresh times and another umask, then made again.
unpacked=$work/elsewhere/unpacked
mkdir -p "$unpacked"
(umask 077 && tar -C "$unpacked" --touch -xzf "$first")
unpacked=$unpacked/bkw-9.8.7
check "an unpacked archive's time" 1700000000 "$(epoch "$unpacked")"
again=$(umask 077 && TZ=Asia/Kathmandu archive "$unpacked" "$work/again")
cmp -s "$first" "$again" || check "made again from the unpacked archive" "the same bytes" "$(cmp "$first" "$again")"
check "no message from an unchanged archive" "" "$(grep -v '^== ' "$work/again.log" || true)"

# A file changed after unpacking: named, and the archive holds it as it is now.
printf 'changed\n' >>"$unpacked/docs/page with spaces.md"
changed=$(archive "$unpacked" "$work/changed")
check "a changed file is named" "source archive: docs/page with spaces.md differs from the file that source-manifest.txt lists
source archive: 1 files changed; this archive is not the one the release was made from" \
    "$(grep -v '^== ' "$work/changed.log")"
check "the changed file is archived as it is" "$(cat "$unpacked/docs/page with spaces.md")" \
    "$(tar -xOzf "$changed" "bkw-9.8.7/docs/page with spaces.md")"

# Unpacked inside another git repository: the archive's own time, not that repository's commit.
outer=$work/outer
mkdir -p "$outer"
git -C "$outer" init -q
tar -C "$outer" -xzf "$first"
git -C "$outer" add .
GIT_COMMITTER_DATE='@1800000000 +0000' git -C "$outer" commit -qm outer
check "an archive inside another repository" 1700000000 "$(epoch "$outer/bkw-9.8.7")"
inside=$(archive "$outer/bkw-9.8.7" "$work/inside")
cmp -s "$first" "$inside" || check "made inside another repository" "the same bytes" "different"

# A folder of that repository without a manifest is neither a clone nor an archive.
mkdir -p "$outer/plain/scripts"
cp "$scripts/common.sh" "$scripts/source-archive.sh" "$outer/plain/scripts/"
cp "$clone/CMakeLists.txt" "$outer/plain/"
check "neither: the time" "source_date_epoch: $outer/plain is neither a git clone nor an unpacked source archive (source-manifest.txt): set SOURCE_DATE_EPOCH to the sources' time" \
    "$(epoch "$outer/plain" | sed 's/^[^:]*: /source_date_epoch: /')"
if ROOT=$outer/plain bash "$outer/plain/scripts/source-archive.sh" "$work/plain" >/dev/null \
    2>"$work/plain.log"; then
    check "neither: the archive" "refused" "made"
else
    check "neither: the archive's message" "source archive: $outer/plain is neither a git clone nor an unpacked source archive (no source-manifest.txt)" \
        "$(cat "$work/plain.log")"
fi
check "SOURCE_DATE_EPOCH wins" 1234 "$(SOURCE_DATE_EPOCH=1234 epoch "$outer/plain")"

# A clone that tracks a source-manifest.txt of its own: refused, since the archive's manifest is
# made here and a tracked one would make the clone pass for an unpacked archive.
tracked=$work/tracked
git clone -q "$clone" "$tracked"
printf 'a stray manifest\n' >"$tracked/source-manifest.txt"
git -C "$tracked" add source-manifest.txt
git -C "$tracked" commit -qm manifest
if ROOT=$tracked bash "$tracked/scripts/source-archive.sh" "$work/tracked-out" >/dev/null \
    2>"$work/tracked.log"; then
    check "a tracked manifest" "refused" "archived"
else
    check "a tracked manifest's message" "source archive: source-manifest.txt is in git; it is made here" \
        "$(cat "$work/tracked.log")"
fi

# A clone with uncommitted changes, a file that git does not track and a deleted one: said; the
# archive holds the tracked files as they are, and says so.
printf 'local edit\n' >>"$clone/CMakeLists.txt"
printf 'scratch\n' >"$clone/untracked.txt"
rm "$clone/docs/page with spaces.md"
dirty=$(archive "$clone" "$work/dirty")
check "a dirty clone is said" "source archive: the tree has changes that are not committed; the archive holds the tracked files as they are now, and no untracked file
source archive: docs/page with spaces.md is deleted in the tree; the archive leaves it out" \
    "$(grep -v '^== ' "$work/dirty.log")"
check "a dirty clone's changed file" "$(cat "$clone/CMakeLists.txt")" \
    "$(tar -xOzf "$dirty" bkw-9.8.7/CMakeLists.txt)"
check "a dirty clone's commit" "commit $commit with uncommitted changes" \
    "$(tar -xOzf "$dirty" bkw-9.8.7/source-manifest.txt | sed -n 2p)"
tar -tzf "$dirty" | grep -q 'untracked\|page with spaces' && check "an untracked or deleted file" "left out" "archived"

verdict source-archive.sh
