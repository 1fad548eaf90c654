#!/usr/bin/env bash
# Fails when a C or C++ source file differs from what .clang-format makes of
# it; `clang-format -i FILE` fixes it.
set -euo pipefail
root="${1:?source folder}"
cd "$root"
mapfile -t files < <(find app pass platform settings tests ui bench -name '*.cpp' -o -name '*.hpp' -o -name '*.c' | sort)
clang-format --dry-run --Werror "${files[@]}"
