#!/usr/bin/env bash
# scripts/apt-source-lists.sh on a made-up /etc/apt: which entries become deb-src entries, in both
# formats, and that a machine without an entry for the release is refused.
#   bash tests/scripts/apt-source-lists-test.sh scripts/apt-source-lists.sh
set -euo pipefail

script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

etc=$work/etc/apt
mkdir -p "$etc/sources.list.d"
cat >"$etc/sources.list" <<'LIST'
# deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm main contrib
deb [arch=amd64 signed-by=/usr/share/keyrings/debian.gpg] http://deb.debian.org/debian bookworm-updates main
deb http://security.debian.org/debian-security bookworm-security main
deb http://deb.debian.org/debian bullseye main
deb-src http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookwormish main
LIST
cat >"$etc/sources.list.d/extra.list" <<'LIST'
deb http://mirror.example/debian bookworm-backports main
LIST
cat >"$etc/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main

# a comment between stanzas
Types: deb deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian
Suites: bullseye
Components: main

Enabled: no
Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
SOURCES
# A disabled file is not read.
cp "$etc/sources.list.d/extra.list" "$etc/sources.list.d/extra.list.disabled"

bash "$script" bookworm "$etc" "$work/out"
check "one-line entries" "deb-src http://deb.debian.org/debian bookworm main contrib
deb-src [arch=amd64 signed-by=/usr/share/keyrings/debian.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src http://security.debian.org/debian-security bookworm-security main
deb-src http://mirror.example/debian bookworm-backports main" "$(cat "$work/out/sources.list")"
check "deb822 stanzas" "Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "$(cat "$work/out/sources.list.d/debian-src.sources")"

# Another release's machine has nothing for bookworm.
mkdir -p "$work/other/sources.list.d"
echo "deb http://deb.debian.org/debian trixie main" >"$work/other/sources.list"
if bash "$script" bookworm "$work/other" "$work/out2" 2>"$work/err"; then
    check "no entry for the release" "failure" "success"
else
    check "no entry for the release: message" \
        "apt-source-lists.sh: no Debian sources for bookworm in $work/other" "$(cat "$work/err")"
fi

verdict "apt-source-lists.sh"
