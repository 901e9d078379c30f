#!/usr/bin/env bash
# scripts/build-info.pl, the release's build-info record, on this machine's own Debian packages:
# the record lists a package named, what it depends on and the essential packages, each with
# its installed version; compared with this machine it is the same, and a record with another
# version, a package more or a package less names each of them; a file without the list is no
# record.
#   bash tests/scripts/build-info-test.sh scripts/build-info.pl
set -euo pipefail

script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
version_of() { dpkg-query -W -f='${Version}' "$1"; }

perl "$script" write 9.8.7 bash >record
check "the record's head" "Format: 1.0
Source: bkw
Version: 9.8.7
Build-Origin: Debian
Build-Architecture: amd64
Installed-Build-Depends:" "$(sed -n '1,6p' record)"
# bash, libc6 (which bash needs) and tar (essential), as installed.
for package in bash libc6 tar; do
    check "$package in the record" " $package (= $(version_of "$package"))," \
        "$(grep "^ $package (= " record)"
done
check "the list is sorted, its last line without a comma" "$(sed -n '7,$p' record | LC_ALL=C sort)" \
    "$(sed -n '7,$p' record)"
check "only the last line ends without a comma" 1 "$(sed -n '7,$p' record | grep -vc ',$')"

# compare RECORD: its output and its exit status, on one line each.
compare() {
    local status=0 output
    output=$(perl "$script" compare "$1" bash 2>&1) || status=$?
    printf '%s\n%s' "$output" "$status"
}
check "this machine against its own record" "
0" "$(compare record)"

# The same record from another machine: libc6 at another version, tar not there, and a package
# this machine does not have.
sed -e "s/^ libc6 (= [^)]*)/ libc6 (= 0.1-other)/" -e '/^ tar (= /d' record >other
sed -i '/^Installed-Build-Depends:$/a\ not-a-package-here (= 1.0),' other
check "another machine's record" "libc6 0.1-other in the record, $(version_of libc6) here
not-a-package-here 1.0 in the record, not installed here
tar $(version_of tar) here, which the record does not list
1" "$(compare other)"

printf 'Format: 1.0\nSource: bkw\n' >empty
check "a file without the list" "empty lists no packages (Installed-Build-Depends)
2" "$(compare empty)"
check "no file" "cannot read missing: No such file or directory
2" "$(compare missing)"

verdict build-info.pl
