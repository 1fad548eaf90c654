#!/usr/bin/env bash
# The fault list of scripts/mutants is well formed, each fault's text stands
# once in its file, and the check refuses a list where that is not so.
#   mutants_list_test.sh SOURCE_DIR
set -euo pipefail
source_dir="${1:?source folder}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "mutants_list_test: $*" >&2
    exit 1
}
"$source_dir/scripts/mutants" --check
refused() {
    printf '%s\n' "$2" >"$scratch/list.txt"
    if VARNEL_MUTANTS_LIST="$scratch/list.txt" "$source_dir/scripts/mutants" --check 2>"$scratch/err"; then
        fail "a list with $1 passed the check"
    fi
}
refused "a text that is not there" $'name: x\nfile: app/main.cpp\nfind: no such text anywhere\nreplace: y\ntests: x'
refused "a text found twice" $'name: x\nfile: scripts/mutants.txt\nfind: name:\nreplace: y\ntests: x'
refused "no tests" $'name: x\nfile: app/main.cpp\nfind: main\nreplace: y'
refused "a missing file" $'name: x\nfile: no/such.cpp\nfind: a\nreplace: b\ntests: x'
refused "an unknown key" $'name: x\nfile: app/main.cpp\nfind: main\nreplace: y\ntests: x\nfault: z'
refused "an unknown preset" $'name: x\nfile: app/main.cpp\nfind: main\nreplace: y\ntests: x\npreset: no-such-preset'
refused "a preset without tests" $'name: x\nfile: app/main.cpp\nfind: main\nreplace: y\ntests: x\npreset: windows-x64'
refused "a preset that is no name" $'name: x\nfile: app/main.cpp\nfind: main\nreplace: y\ntests: x\npreset: test" "x'
# A Windows fault passes with its preset, and a preset alone is no fault.
printf '%s\n' $'name: x\nfile: app/main.cpp\nfind: main\nreplace: y\ntests: x\npreset: windows-x64-test' >"$scratch/list.txt"
VARNEL_MUTANTS_LIST="$scratch/list.txt" "$source_dir/scripts/mutants" --check >/dev/null ||
    fail "a fault naming the preset windows-x64-test was refused"
refused "a preset alone" $'preset: windows-x64-test'
echo "mutants_list_test: ok"
