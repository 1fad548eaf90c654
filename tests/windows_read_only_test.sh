#!/usr/bin/env bash
# A read-only settings file under Wine run as an unprivileged user, with a
# Wine prefix of that user's own: as root Wine lets every write through, so
# only here does Windows itself refuse to write a read-only file. The
# program must leave the file as it is (the check adds the missing F3
# otherwise), still run the check and still write its run log.
#   windows_read_only_test.sh PROGRAM WINE_RUN
# Works in a folder of its own under /tmp, with copies of the program and
# the runner: the build and source folders may lie where that user cannot
# reach.
set -uo pipefail
program_built="$1"
wine_run_built="$2"
user=nobody
failures=0
if [[ $(id -u) != 0 ]]; then
    echo "needs root to run Wine as $user" >&2
    exit 77
fi

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch="$(mktemp -d /tmp/varnel-read-only-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/wine-prefix"
work="$scratch/work"
program="$scratch/varnel.exe"
wine_run="$scratch/wine-run.sh"
mkdir -p "$prefix" "$work"
cp "$program_built" "$program"
cp "$wine_run_built" "$wine_run"
chown "$user" "$scratch" "$prefix" "$work" "$program" "$wine_run"
as_user() { setpriv --reuid="$user" --regid=nogroup --clear-groups env HOME="$scratch" "$@"; }

printf '[Number]\r\nNumber=3\r\n[Files]\r\nF1=big.log\r\nS1=5\r\nF2=kept.log\r\n' >"$work/VARNEL.INI"
printf '0123456789' >"$work/big.log"
printf '0123456789' >"$work/kept.log"
chmod a-w "$work/VARNEL.INI" "$work/kept.log" # what Windows' read-only attribute is under Wine
chown "$user" "$work"/*
cp "$work/VARNEL.INI" "$scratch/VARNEL.INI.before"

as_user "$wine_run" --server start "$prefix" || fail "no Wine prefix for $user"
(cd "$work" && as_user "$wine_run" "$prefix" "$program" /A >"$scratch/stdout" 2>"$scratch/stderr")
code=$?
as_user "$wine_run" --server stop "$prefix"

[[ $code == 0 ]] || fail "the program ended with $code"
# The read-only file's N says why, and nothing else is said.
said="$(tr -d '\r' <"$scratch/stderr")"
[[ $said == 'Varnel: '*'\work\kept.log is reported N: it has the read-only attribute' ]] ||
    fail "the program said: $said"
cmp -s "$work/VARNEL.INI" "$scratch/VARNEL.INI.before" || fail "the read-only settings file was written"
[[ -e "$work/big.log" ]] && fail "the check did not run"
[[ "$(cat "$work/kept.log")" == 0123456789 ]] || fail "a read-only log was touched"
grep -q $'^D - File #1: big.log (10/5 bytes)\r$' "$work/VARNEL.LOG" || fail "no report of the deletion"
grep -q $'^N - File #2: kept.log (0/0 bytes)\r$' "$work/VARNEL.LOG" || fail "the read-only log was not reported N"

if ((failures > 0)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "a read-only settings file stays as it is for an unprivileged user"
