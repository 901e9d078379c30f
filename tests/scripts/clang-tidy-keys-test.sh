#!/usr/bin/env bash
# scripts/clang-tidy-keys.py on a small project built with CMake and Ninja: a clone in another
# folder gets the same keys, and a change to what a result depends on (a header the source reads,
# the source, its compile command, the tool) gives another key; a source whose object is older
# than what it reads gets none.
#   bash tests/scripts/clang-tidy-keys-test.sh scripts/clang-tidy-keys.py
set -euo pipefail

keys=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# The small project's objects are of no use to any later build: not into the compilers' cache.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# make_project DIR: a library of two sources, one reading a header of the project.
make_project() {
    mkdir -p "$1/src"
    cat >"$1/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(keys LANGUAGES CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
add_library(keys STATIC src/read.cpp src/alone.cpp)
target_include_directories(keys PRIVATE src)
EOF
    printf '#include "read.h"\nint Read() { return Value; }\n' >"$1/src/read.cpp"
    printf 'constexpr int Value = 1;\n' >"$1/src/read.h"
    printf 'int Alone() { return 2; }\n' >"$1/src/alone.cpp"
}

# build DIR [CMAKE OPTION...]: configures DIR/build and builds it.
build() {
    local dir=$1
    shift
    cmake -S "$dir" -B "$dir/build" -G Ninja "$@" >/dev/null
    cmake --build "$dir/build" >/dev/null
}

# key DIR SOURCE [TOOL]: the key of SOURCE in DIR's build, or nothing.
key() {
    python3 "$keys" "$1" "$1/build" "${3:-$work/tool}" "$2" | awk -v source="$2" '$2 == source { print $1 }'
}

echo "clang-tidy 14" >"$work/tool"
make_project "$work/first"
build "$work/first"
read_key=$(key "$work/first" src/read.cpp)
alone_key=$(key "$work/first" src/alone.cpp)
check "a key for each built source" "64 64" "${#read_key} ${#alone_key}"
check "the sources' keys differ" false "$([ "$read_key" = "$alone_key" ] && echo true || echo false)"

# The same sources in another folder, built the same way.
make_project "$work/other clone"
build "$work/other clone"
check "another clone: the same key" "$read_key" "$(key "$work/other clone" src/read.cpp)"

# What the result depends on, changed one at a time in the other clone.
echo "clang-tidy 15" >"$work/newer-tool"
check "another tool: another key" false \
    "$([ "$(key "$work/other clone" src/read.cpp "$work/newer-tool")" = "$read_key" ] && echo true || echo false)"

printf 'constexpr int Value = 3;\n' >"$work/other clone/src/read.h"
check "a header changed, not built yet: no key" "" "$(key "$work/other clone" src/read.cpp)"
cmake --build "$work/other clone/build" >/dev/null
header_key=$(key "$work/other clone" src/read.cpp)
check "a header changed: another key" false \
    "$([ "$header_key" = "$read_key" ] || [ -z "$header_key" ] && echo true || echo false)"
check "a header changed: the other source's key stays" "$alone_key" \
    "$(key "$work/other clone" src/alone.cpp)"

printf 'constexpr int Value = 1;\n' >"$work/other clone/src/read.h"
printf '#include "read.h"\nint Read() { return Value + 0; }\n' >"$work/other clone/src/read.cpp"
cmake --build "$work/other clone/build" >/dev/null
source_key=$(key "$work/other clone" src/read.cpp)
check "the source changed: another key" false \
    "$([ "$source_key" = "$read_key" ] || [ -z "$source_key" ] && echo true || echo false)"

build "$work/first" -DCMAKE_CXX_FLAGS=-DEXTRA
command_key=$(key "$work/first" src/read.cpp)
check "another compile command: another key" false \
    "$([ "$command_key" = "$read_key" ] || [ -z "$command_key" ] && echo true || echo false)"

check "a source without a compile command: no key" "" "$(key "$work/first" src/none.cpp)"

verdict clang-tidy-keys.py
