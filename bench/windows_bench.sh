#!/usr/bin/env bash
# Times one scheduled run of the Windows program under Wine, `varnel.exe /A`
# (32-bit and 64-bit), against `varnel /A` on Linux and against a minimal
# Win32 program doing the same job (bench/minimal_pass_win32.c, built here
# for both), in one hyperfine run, on the check pass benchmark's fixture: 15
# files, 8 over their limits, recreated before every run (pass_bench.sh
# prepare). Prints the median wall times and their ratios. The ratio to
# Linux is what Wine costs on this machine (its loader, its server round
# trips, its file-name mapping), not what the program costs on Windows. The
# target is the ratio to the minimal program under Wine: at most 1.5 for
# each build; the script ends with 1 when a build misses it.
#
#   bench/windows_bench.sh [LINUX_VARNEL [VARNEL_EXE_32 [VARNEL_EXE_64]]]
#     defaults: build/varnel, build-windows-i686/varnel.exe,
#               build-windows-x64/varnel.exe (the release presets)
#
# Needs hyperfine and Wine (scripts/packages-test.txt). RUNS sets the number of
# timed runs (default 40). The Wine prefix is made in a scratch folder
# (about 10 s and 1.3 GB) and removed afterwards.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux="$(realpath "${1:-$root/build/varnel}")"
exe32="$(realpath "${2:-$root/build-windows-i686/varnel.exe}")"
exe64="$(realpath "${3:-$root/build-windows-x64/varnel.exe}")"
runs=${RUNS:-40}
wine_run="$root/cmake/toolchains/wine-run.sh"
for program in "$linux" "$exe32" "$exe64"; do
    [[ -f $program ]] || {
        echo "windows_bench: no program at $program (cmake --preset release / windows-i686 / windows-x64, then build)" >&2
        exit 2
    }
done
command -v hyperfine >/dev/null || { echo "windows_bench: hyperfine is missing" >&2; exit 2; }
target=1.5

work="$(mktemp -d /tmp/varnel-windows-bench-XXXXXX)"
prefix="$work/wine-prefix"
cleanup() {
    "$wine_run" --server stop "$prefix"
    [[ -n ${KEEP:-} ]] || rm -rf "$work"
}
trap cleanup EXIT
"$wine_run" --server start "$prefix"

# The floor: the same job with only the calls it needs, both builds.
for arch in i686 x86_64; do
    "$arch-w64-mingw32-gcc" -O2 -s -static -o "$work/minimal-$arch.exe" "$root/bench/minimal_pass_win32.c"
done

# The check pass benchmark's fixture, with real data.
dir="$work/fixture"
mkdir -p "$dir"
head -c $((4 * 1024 * 1024)) /dev/urandom >"$dir/template.data"
{
    printf '[Number]\r\nNumber=15\r\n[Files]\r\n'
    for n in $(seq -w 1 15); do printf 'F%d=log%s.log\r\nS%d=%d\r\n' "$((10#$n))" "$n" "$((10#$n))" $((1024 * 1024)); done
    printf '[Log]\r\nS=100000000\r\n'
} >"$dir/VARNEL.INI"

# The loaders themselves, as wine-run.sh would start them, without its shell.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
cd "$dir"
hyperfine -N --style basic --warmup 3 --runs "$runs" --prepare "bash $root/bench/pass_bench.sh prepare $dir real" \
    --export-csv "$work/windows.csv" \
    -n linux "$linux /A" \
    -n wine-32 "/usr/lib/wine/wine $exe32 /A" \
    -n wine-64 "/usr/lib/wine/wine64 $exe64 /A" \
    -n minimal-32 "/usr/lib/wine/wine $work/minimal-i686.exe" \
    -n minimal-64 "/usr/lib/wine/wine64 $work/minimal-x86_64.exe" >"$work/hyperfine.txt" 2>&1 ||
    { cat "$work/hyperfine.txt"; exit 2; }
grep -E '^(Benchmark|  Time)' "$work/hyperfine.txt" || true
grep -q '^D - File #1: log01.log' "$dir/VARNEL.LOG" || { echo "windows_bench: the runs wrote no report" >&2; exit 2; }

median_of() { awk -F, -v name="$2" '$1 == name { print $4 }' "$1"; }
l=$(median_of "$work/windows.csv" linux)
w32=$(median_of "$work/windows.csv" wine-32)
w64=$(median_of "$work/windows.csv" wine-64)
m32=$(median_of "$work/windows.csv" minimal-32)
m64=$(median_of "$work/windows.csv" minimal-64)
awk -v l="$l" -v a="$w32" -v b="$w64" -v ma="$m32" -v mb="$m64" -v t="$target" 'BEGIN {
    printf "  median wall time: linux %.2f ms, wine 32-bit %.2f ms, wine 64-bit %.2f ms\n", l*1000, a*1000, b*1000
    printf "  minimal Win32 program under Wine: 32-bit %.2f ms, 64-bit %.2f ms\n", ma*1000, mb*1000
    printf "  ratio under Wine to Linux: 32-bit %.1f, 64-bit %.1f (what Wine costs, not Windows)\n", a/l, b/l
    printf "  ratio to the minimal program: 32-bit %.2f, 64-bit %.2f (target at most %.1f)\n", a/ma, b/mb, t
    exit (a/ma > t || b/mb > t) }' || { echo "windows_bench: a build misses the target" >&2; exit 1; }
