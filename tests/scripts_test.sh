#!/usr/bin/env bash
# The set-up asks each command only for what it needs: with every package
# missing, scripts/run's list names what the release build and the window
# need and nothing of the tests' (no Wine, mingw-w64, NSIS, clang or
# GoogleTest); scripts/test's names both lists. A step run quietly shows its
# output only when it fails. Runs deps.sh with a dpkg-query and an id of its
# own on PATH, so nothing is installed and no root is needed.
#   scripts_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$scratch/bin"
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query" # nothing is installed
printf '#!/bin/sh\necho 1000\n' >"$scratch/bin/id"     # not root
chmod +x "$scratch/bin/dpkg-query" "$scratch/bin/id"

# The apt-get line that varnel_install_deps asks a non-root user to run.
asked_for() {
    PATH="$scratch/bin:$PATH" bash -c 'source "$1/scripts/deps.sh"; shift; varnel_install_deps "$@"' _ \
        "$source_dir" "$@" 2>&1 | sed -n 's/.*apt-get install -y //p'
}
listed() { grep -v '^#' "$source_dir/scripts/$1" | grep -v '^$' | tr '\n' ' ' | sed 's/ $//'; }

run_list="$(asked_for packages.txt)"
[[ "$run_list" == "$(listed packages.txt)" ]] || fail "scripts/run asks for: $run_list"
for pkg in $run_list; do
    case "$pkg" in
    wine* | *mingw* | nsis | clang* | libgtest* | libgmock* | xvfb) fail "scripts/run would install $pkg" ;;
    esac
done
for pkg in $(listed packages-test.txt); do
    grep -qx "$pkg" "$source_dir/scripts/packages.txt" && fail "$pkg is on both lists"
done
test_list="$(asked_for packages.txt packages-test.txt)"
[[ "$test_list" == "$(listed packages.txt) $(listed packages-test.txt)" ]] || fail "scripts/test asks for: $test_list"
asked="$(PATH="$scratch/bin:$PATH" bash -c 'source "$1/scripts/deps.sh"; varnel_install_deps packages.txt packages-test.txt' _ "$source_dir" 2>&1)"
[[ "$asked" == *"dpkg --add-architecture i386 && apt-get update"* ]] ||
    fail "the 32-bit Wine package comes without its architecture: $asked"
for script in run test package; do
    grep -q "varnel_install_deps packages.txt" "$source_dir/scripts/$script" || fail "scripts/$script installs no list"
done
grep -q "packages-test.txt" "$source_dir/scripts/run" && fail "scripts/run reads the test list"

# Asking for the usage builds nothing and installs nothing: with every
# package missing and no root, any set-up would stop with the apt-get line.
for flag in --help -h; do
    usage="$(PATH="$scratch/bin:$PATH" "$source_dir/scripts/test" "$flag" 2>&1)"
    status=$?
    [[ $status -eq 0 && "$usage" == "Usage: scripts/test "* && "$usage" != *apt-get* ]] ||
        fail "scripts/test $flag gave status $status: $usage"
done

quiet() { bash -c 'source "$1/scripts/deps.sh"; shift; varnel_quietly "$@"' _ "$source_dir" "$@" 2>&1; }
[[ "$(quiet "building x" sh -c 'echo chatter')" == "Varnel: building x" ]] || fail "a quiet step that worked showed its output"
out="$(quiet "building y" sh -c 'echo what went wrong; exit 3')"
status=$?
[[ $status -eq 3 ]] || fail "a failed quiet step gave status $status"
[[ "$out" == $'Varnel: building y\nwhat went wrong' ]] || fail "a failed quiet step showed: $out"
echo "each command installs its own list; quiet steps speak up only on failure"
