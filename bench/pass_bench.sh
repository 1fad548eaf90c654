#!/usr/bin/env bash
# Times one scheduled run, `varnel /A`, against logrotate doing the same work
# and against bench/minimal_pass.c (only the system calls the job needs), on
# a fixture of 15 files of which 8 are over their limits, recreated before
# every run. Two fixtures: real data, and sparse files of the same sizes
# (which shows each program's own cost rather than the kernel's cost of
# freeing data). Prints wall times, user-space instructions (callgrind) and
# peak memory, with the ratios of the median wall times against the targets;
# exits 1 when one is missed.
#
#   bench/pass_bench.sh [VARNEL_BINARY]     default: build/varnel
#   bench/pass_bench.sh prepare DIR KIND    (used by hyperfine --prepare)
#
# Needs hyperfine, valgrind, logrotate, GNU time and a C compiler
# (scripts/packages-test.txt). RUNS sets the number of timed runs (default 40).
set -euo pipefail

over_size=$((4 * 1024 * 1024))  # the 8 files over their limit
under_size=$((256 * 1024))      # the 7 files under it
limit=$((1024 * 1024))

prepare() {
    local dir=$1 kind=$2
    find "$dir" -mindepth 1 -maxdepth 1 -name 'log[0-9][0-9].log*' -delete
    local n size
    for n in $(seq -w 1 15); do
        size=$under_size
        ((10#$n <= 8)) && size=$over_size
        if [[ $kind == sparse ]]; then
            truncate -s "$size" "$dir/log$n.log"
        else
            head -c "$size" "$dir/template.data" >"$dir/log$n.log"
        fi
    done
    # An earlier block, so the run log is appended to as on most starts.
    printf '# earlier block\r\n' >"$dir/VARNEL.LOG"
    rm -f "$dir/logrotate.state"
}

if [[ ${1:-} == prepare ]]; then
    prepare "$2" "$3"
    exit 0
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
varnel="$(realpath "${1:-$root/build/varnel}")"
runs=${RUNS:-40}
script="$root/bench/pass_bench.sh"
for tool in hyperfine valgrind /usr/sbin/logrotate /usr/bin/time cc; do
    command -v "$tool" >/dev/null || { echo "pass_bench: $tool is missing (see scripts/packages-test.txt)" >&2; exit 2; }
done
[[ -x $varnel ]] || { echo "pass_bench: no program at $varnel (build it with: cmake --preset release && cmake --build build)" >&2; exit 2; }

work="$(mktemp -d /tmp/varnel-bench-XXXXXX)"
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/minimal_pass" "$root/bench/minimal_pass.c"

make_fixture() {
    local dir=$1 n
    mkdir -p "$dir"
    head -c "$over_size" /dev/urandom >"$dir/template.data"
    {
        printf '[Number]\r\nNumber=15\r\n[Files]\r\n'
        for n in $(seq -w 1 15); do printf 'F%d=log%s.log\r\nS%d=%d\r\n' "$((10#$n))" "$n" "$((10#$n))" "$limit"; done
        printf '[Log]\r\nS=100000000\r\n'
    } >"$dir/VARNEL.INI"
    for n in $(seq -w 1 15); do
        printf '%s/log%s.log {\n  size %d\n  rotate 0\n  missingok\n  nocompress\n  nocreate\n}\n' "$dir" "$n" "$limit"
    done >"$dir/logrotate.conf"
}

# callgrind's count of user-space instructions for one run of "$@".
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# Peak resident memory, in KiB, of one run of "$@".
peak_kib() {
    /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
}

# The median of the timed runs: on a shared machine a few runs that wait for
# the disk or another job pull the mean far more than the program does.
median_of() { awk -F, -v name="$2" '$1 == name { print $4 }' "$1"; }

missed=0
verdict() { # verdict OK-CONDITION TEXT
    if awk "BEGIN { exit !($1) }"; then echo "  met:    $2"; else echo "  MISSED: $2"; missed=1; fi
}

for kind in real sparse; do
    dir="$work/$kind"
    make_fixture "$dir"
    cd "$dir"
    commands=(-n varnel "$varnel /A"
              -n logrotate "/usr/sbin/logrotate -s $dir/logrotate.state $dir/logrotate.conf"
              -n minimal "$work/minimal_pass")
    echo "== fixture: $kind data, 15 files, 8 over their limit"
    hyperfine -N --style basic --warmup 3 --runs "$runs" --prepare "bash $script prepare $dir $kind" \
        --export-csv "$work/$kind.csv" "${commands[@]}" >"$work/$kind.hyperfine" 2>&1 ||
        { cat "$work/$kind.hyperfine"; exit 2; }
    grep -E '^(Benchmark|  Time)' "$work/$kind.hyperfine" || true

    bash "$script" prepare "$dir" "$kind"
    varnel_ir=$(instructions "$varnel" /A)
    bash "$script" prepare "$dir" "$kind"
    minimal_ir=$(instructions "$work/minimal_pass")
    bash "$script" prepare "$dir" "$kind"
    varnel_kib=$(peak_kib "$varnel" /A)
    bash "$script" prepare "$dir" "$kind"
    logrotate_kib=$(peak_kib /usr/sbin/logrotate -s "$dir/logrotate.state" "$dir/logrotate.conf")
    bash "$script" prepare "$dir" "$kind"
    minimal_kib=$(peak_kib "$work/minimal_pass")
    cd "$root"

    varnel_s=$(median_of "$work/$kind.csv" varnel)
    logrotate_s=$(median_of "$work/$kind.csv" logrotate)
    minimal_s=$(median_of "$work/$kind.csv" minimal)
    awk -v v="$varnel_s" -v l="$logrotate_s" -v m="$minimal_s" 'BEGIN {
        printf "  median wall time: varnel %.3f ms, logrotate %.3f ms, minimal %.3f ms\n", v*1000, l*1000, m*1000 }'
    echo "  user-space instructions: varnel $varnel_ir, minimal $minimal_ir"
    echo "  peak memory: varnel $varnel_kib KiB, logrotate $logrotate_kib KiB, minimal $minimal_kib KiB"
    # Sparse files show the program's own cost; with real data the kernel's
    # freeing of blocks takes most of the time.
    target=1.05
    [[ $kind == sparse ]] && target=1.15
    verdict "$varnel_s <= $target * $minimal_s" \
        "varnel/minimal wall time $(awk -v v="$varnel_s" -v m="$minimal_s" 'BEGIN { printf "%.2f", v/m }') (target <= $target)"
    verdict "$varnel_s < $logrotate_s" \
        "varnel/logrotate wall time $(awk -v v="$varnel_s" -v l="$logrotate_s" 'BEGIN { printf "%.2f", v/l }') (target < 1)"
    verdict "$varnel_ir <= 2500000" \
        "instructions $(awk -v i="$varnel_ir" 'BEGIN { printf "%.2f", i/1e6 }')M (target <= 2.5M)"
    verdict "$varnel_kib < 4096" "peak memory $varnel_kib KiB (target < 4096 KiB)"
done
exit "$missed"
