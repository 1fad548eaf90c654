#!/usr/bin/env bash
# Times one scheduled run, `varnel /A`, against logrotate doing the same work
# and against bench/minimal_pass.c (only the system calls the job needs), on
# a fixture of 15 files of which 8 are over their limits, recreated before
# every run. Two fixtures: real data, and sparse files of the same sizes
# (which shows each program's own cost rather than the kernel's cost of
# freeing data). bench/syscall_floor.c, the system calls of varnel alone,
# runs beside them: the floor that its safety steps set. Prints wall times,
# user-space instructions (callgrind) and peak memory, with the ratios
# against the targets; exits 1 when one is missed.
#
# The programs run in turn, one run of each a round (bench/alternate.c), and
# a ratio is the median of the rounds' ratios: on a shared machine a burst
# of load then moves a few rounds, not one program's whole block of runs.
#
#   bench/pass_bench.sh [VARNEL_BINARY]     default: build/varnel
#   bench/pass_bench.sh prepare DIR KIND    (run before every timed run)
#
# Needs valgrind, logrotate, GNU time and a C compiler
# (scripts/packages-test.txt). RUNS sets the number of rounds (default 100).
set -euo pipefail
export LC_ALL=C # numbers with a decimal point, for awk and sort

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
runs=${RUNS:-100}
script="$root/bench/pass_bench.sh"
for tool in valgrind /usr/sbin/logrotate /usr/bin/time cc; do
    command -v "$tool" >/dev/null || { echo "pass_bench: $tool is missing (see scripts/packages-test.txt)" >&2; exit 2; }
done
[[ -x $varnel ]] || { echo "pass_bench: no program at $varnel (build it with: cmake --preset release && cmake --build build)" >&2; exit 2; }

work="$(mktemp -d /tmp/varnel-bench-XXXXXX)"
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/minimal_pass" "$root/bench/minimal_pass.c"
cc -O2 -o "$work/syscall_floor" "$root/bench/syscall_floor.c"
cc -O2 -o "$work/alternate" "$root/bench/alternate.c"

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

# The first quartile, the median and the third of the numbers on standard
# input. Medians, not means: on a shared machine a few runs that wait for the
# disk or another job pull the mean far more than the program does.
quartiles() {
    sort -g | awk '{ v[NR] = $1 } END {
        printf "%s %s %s\n", v[int((NR + 3) / 4)], v[int((NR + 1) / 2)], v[int((3 * NR + 1) / 4)] }'
}

# The times of program NAME in a file of alternate's lines.
times_of() { awk -v name="$2" '$2 == name { print $3 }' "$1"; }

# Round by round, the time of program A over the time of program B.
ratios_of() {
    awk -v a="$2" -v b="$3" '$2 == a { ta[$1] = $3 } $2 == b { tb[$1] = $3 }
        END { for (r in ta) if (r in tb) print ta[r] / tb[r] }' "$1"
}

missed=0
verdict() { # verdict OK-CONDITION TEXT
    if awk "BEGIN { exit !($1) }"; then echo "  met:    $2"; else echo "  MISSED: $2"; missed=1; fi
}

for kind in real sparse; do
    dir="$work/$kind"
    make_fixture "$dir"
    cd "$dir"
    echo "== fixture: $kind data, 15 files, 8 over their limit"
    "$work/alternate" "$runs" "bash $script prepare $dir $kind" varnel "$varnel /A" \
        logrotate "/usr/sbin/logrotate -s $dir/logrotate.state $dir/logrotate.conf" \
        minimal "$work/minimal_pass" floor "$work/syscall_floor" >"$work/$kind.times"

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

    echo "  wall time of $runs runs each, median (first and third quartile):"
    for name in varnel logrotate minimal floor; do
        times_of "$work/$kind.times" "$name" | quartiles |
            awk -v name="$name" '{ printf "    %-9s %7.3f ms (%.3f to %.3f)\n", name, $2 * 1000, $1 * 1000, $3 * 1000 }'
    done
    echo "  ratios within a round, median (first and third quartile):"
    for pair in "varnel minimal" "floor minimal" "varnel floor" "varnel logrotate"; do
        read -r a b <<<"$pair"
        ratios_of "$work/$kind.times" "$a" "$b" | quartiles >"$work/$kind.$a-$b"
        awk -v pair="$a/$b" '{ printf "    %-16s %.2f (%.2f to %.2f)\n", pair, $2, $1, $3 }' "$work/$kind.$a-$b"
    done
    read -r _ varnel_minimal _ <"$work/$kind.varnel-minimal"
    read -r _ varnel_logrotate _ <"$work/$kind.varnel-logrotate"
    echo "  user-space instructions: varnel $varnel_ir, minimal $minimal_ir"
    echo "  peak memory: varnel $varnel_kib KiB, logrotate $logrotate_kib KiB, minimal $minimal_kib KiB"
    # Sparse files show the program's own cost; with real data the kernel's
    # freeing of blocks takes most of the time.
    target=1.05
    [[ $kind == sparse ]] && target=1.15
    verdict "$varnel_minimal <= $target" \
        "varnel/minimal wall time $(awk -v r="$varnel_minimal" 'BEGIN { printf "%.2f", r }') (target <= $target)"
    verdict "$varnel_logrotate < 1" \
        "varnel/logrotate wall time $(awk -v r="$varnel_logrotate" 'BEGIN { printf "%.2f", r }') (target < 1)"
    verdict "$varnel_ir <= 2500000" \
        "instructions $(awk -v i="$varnel_ir" 'BEGIN { printf "%.2f", i/1e6 }')M (target <= 2.5M)"
    verdict "$varnel_kib < 4096" "peak memory $varnel_kib KiB (target < 4096 KiB)"
done
exit "$missed"
