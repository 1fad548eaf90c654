#!/usr/bin/env bash
# Times one scheduled run of the Windows program under Wine, `varnel.exe /A`
# (32-bit and 64-bit), against `varnel /A` on Linux and against a minimal
# Win32 program doing the same job (bench/minimal_pass_win32.c, built here
# for both), in rounds of hyperfine runs, on the check pass benchmark's
# fixture: 15 files, 8 over their limits, recreated before every run
# (pass_bench.sh prepare), named by bare names; then the same files 7
# folders deep, named by absolute names. Prints each round's median wall
# times and ratios, and the medians over the rounds. The ratio to Linux is
# what Wine costs on this machine (its loader, its server round trips, its
# file-name mapping), not what the program costs on Windows. The target is
# the ratio to the minimal program under Wine, the median of the rounds'
# ratios, for each build: at most 1.5 with bare names, 1.2 with the deep
# absolute names; the script ends with 1 when a build misses one.
#
#   bench/windows_bench.sh [LINUX_VARNEL [VARNEL_EXE_32 [VARNEL_EXE_64]]]
#     defaults: build/varnel, build-windows-i686/varnel.exe,
#               build-windows-x64/varnel.exe (the release presets)
#
# Needs hyperfine and Wine (scripts/packages-test.txt). ROUNDS sets the number
# of rounds (default 6), RUNS the timed runs of each program in a round
# (default 10). The Wine prefix is made in a scratch folder (about 10 s and
# 1.3 GB) and removed afterwards.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux="$(realpath "${1:-$root/build/varnel}")"
exe32="$(realpath "${2:-$root/build-windows-i686/varnel.exe}")"
exe64="$(realpath "${3:-$root/build-windows-x64/varnel.exe}")"
runs=${RUNS:-10}
rounds=${ROUNDS:-6}
wine_run="$root/cmake/toolchains/wine-run.sh"
for program in "$linux" "$exe32" "$exe64"; do
    [[ -f $program ]] || {
        echo "windows_bench: no program at $program (cmake --preset release / windows-i686 / windows-x64, then build)" >&2
        exit 2
    }
done
command -v hyperfine >/dev/null || { echo "windows_bench: hyperfine is missing" >&2; exit 2; }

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

# The check pass benchmark's fixture, with real data: bare names, in the
# folder the programs run in.
dir="$work/fixture"
mkdir -p "$dir"
head -c $((4 * 1024 * 1024)) /dev/urandom >"$dir/template.data"
settings() { # the folder the names start with, as the settings give it
    printf '[Number]\r\nNumber=15\r\n[Files]\r\n'
    for n in $(seq -w 1 15); do printf 'F%d=%slog%s.log\r\nS%d=%d\r\n' "$((10#$n))" "$1" "$n" "$((10#$n))" $((1024 * 1024)); done
    printf '[Log]\r\nS=100000000\r\n'
}
settings "" >"$dir/VARNEL.INI"

# The deep fixture: the same files 7 folders down (most of them long names),
# named by absolute Windows names, as a server's logs are configured.
deep_start="$work/deep-start"
deep="$work/deep/application/service logs/archive/current"
mkdir -p "$deep_start" "$deep"
cp "$dir/template.data" "$deep/template.data"
settings "Z:$(printf '%s' "$deep" | tr / '\\')\\" >"$deep_start/VARNEL.INI"

# The loaders themselves, as wine-run.sh would start them, without its shell.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY

# One fixture's rounds: FIXTURE, the folder the programs start in, the
# folder of its files, the target, and the names of the programs it times.
# hyperfine times one program after the other, and this machine's load moves
# from one to the next: the runs go in rounds, the order turned round every
# other round, and each round's ratio compares programs timed close together.
bench_fixture() {
    local fixture=$1 start=$2 files=$3 target=$4
    shift 4
    local -A command=([linux]="$linux /A" [wine-32]="/usr/lib/wine/wine $exe32 /A"
        [wine-64]="/usr/lib/wine/wine64 $exe64 /A" [minimal-32]="/usr/lib/wine/wine $work/minimal-i686.exe"
        [minimal-64]="/usr/lib/wine/wine64 $work/minimal-x86_64.exe")
    local names=("$@") round i j arguments
    cd "$start"
    for round in $(seq "$rounds"); do
        arguments=()
        for ((i = 0; i < ${#names[@]}; ++i)); do
            j=$i
            ((round % 2)) || j=$((${#names[@]} - 1 - i))
            arguments+=(-n "${names[j]}" "${command[${names[j]}]}")
        done
        hyperfine -N --style basic --warmup 3 --runs "$runs" \
            --prepare "bash $root/bench/pass_bench.sh prepare '$files' real" \
            --export-csv "$work/round-$round.csv" "${arguments[@]}" >"$work/hyperfine.txt" 2>&1 ||
            { cat "$work/hyperfine.txt"; exit 2; }
    done
    grep -q '^D - File #1: ' "$start/VARNEL.LOG" || { echo "windows_bench: the runs wrote no report" >&2; exit 2; }

    # Per round: the medians; then the median over the rounds, and the
    # spread of the ratios.
    echo "$fixture:"
    for round in $(seq "$rounds"); do
        awk -F, '$1 != "command" { m[$1] = $4 } END {
            print (m["linux"] == "" ? 0 : m["linux"]), m["wine-32"], m["wine-64"], m["minimal-32"], m["minimal-64"] }' \
            "$work/round-$round.csv"
    done | awk -v t="$target" '
        function median(v, n,   i, j, x) {
            for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
        { ++n; l[n] = $1; a[n] = $2; b[n] = $3; ma[n] = $4; mb[n] = $5; ra[n] = $2 / $4; rb[n] = $3 / $5
          printf "  round %d: linux %.1f ms, wine 32-bit %.1f ms, 64-bit %.1f ms, minimal 32-bit %.1f ms, 64-bit %.1f ms: ratios %.2f, %.2f\n",
              n, $1 * 1000, $2 * 1000, $3 * 1000, $4 * 1000, $5 * 1000, ra[n], rb[n]
          lo_a = n == 1 || ra[n] < lo_a ? ra[n] : lo_a; hi_a = n == 1 || ra[n] > hi_a ? ra[n] : hi_a
          lo_b = n == 1 || rb[n] < lo_b ? rb[n] : lo_b; hi_b = n == 1 || rb[n] > hi_b ? rb[n] : hi_b }
        END {
            L = median(l, n); A = median(a, n); B = median(b, n); MA = median(ma, n); MB = median(mb, n)
            RA = median(ra, n); RB = median(rb, n)
            printf "  median wall time: linux %.2f ms, wine 32-bit %.2f ms, wine 64-bit %.2f ms\n", L * 1000, A * 1000, B * 1000
            printf "  minimal Win32 program under Wine: 32-bit %.2f ms, 64-bit %.2f ms\n", MA * 1000, MB * 1000
            if (L > 0)
                printf "  ratio under Wine to Linux: 32-bit %.1f, 64-bit %.1f (what Wine costs, not Windows)\n", A / L, B / L
            printf "  ratio to the minimal program, median of %d rounds: 32-bit %.2f (%.2f to %.2f), 64-bit %.2f (%.2f to %.2f) (target at most %.1f)\n",
                n, RA, lo_a, hi_a, RB, lo_b, hi_b, t
            exit (RA > t || RB > t) }' || { echo "windows_bench: a build misses the target on the $fixture" >&2; missed=1; }
}

missed=0
bench_fixture "bare names" "$dir" "$dir" 1.5 linux wine-32 wine-64 minimal-32 minimal-64
# Linux reads Windows names as relative ones: it has no part in this one.
bench_fixture "absolute names 7 folders deep" "$deep_start" "$deep" 1.2 wine-32 wine-64 minimal-32 minimal-64
exit "$missed"
