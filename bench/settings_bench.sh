#!/usr/bin/env bash
# Times one scheduled run, `varnel /A`, whose settings file holds 10 000
# lines that the run never asks for (other programs' sections, comments,
# blank lines) besides its 15 definitions, against bench/minimal_pass.c
# doing the same job. The 15 files are sparse (8 over their limit) and
# recreated before every run, so what differs is the cost of reading the
# settings. The two programs run in turn, one run of each a round
# (bench/alternate.c), and the ratio is the median of the rounds' ratios.
# Prints the median wall times, that ratio against the target and the
# user-space instructions per settings line (callgrind); exits 1 when the
# target is missed.
#
#   bench/settings_bench.sh [VARNEL_BINARY]     default: build/varnel
#   bench/settings_bench.sh prepare DIR         (run before every timed run)
#
# Needs valgrind and a C compiler (scripts/packages-test.txt). RUNS sets the
# number of rounds (default 100), LINES the unrelated lines.
set -euo pipefail

over_size=$((4 * 1024 * 1024))
under_size=$((256 * 1024))
limit=$((1024 * 1024))
lines=${LINES:-10000}

prepare() {
    local dir=$1 n size
    find "$dir" -mindepth 1 -maxdepth 1 -name 'log[0-9][0-9].log*' -delete
    for n in $(seq -w 1 15); do
        size=$under_size
        ((10#$n <= 8)) && size=$over_size
        truncate -s "$size" "$dir/log$n.log"
    done
    printf '# earlier block\r\n' >"$dir/VARNEL.LOG"
}

if [[ ${1:-} == prepare ]]; then
    prepare "$2"
    exit 0
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
varnel="$(realpath "${1:-$root/build/varnel}")"
runs=${RUNS:-100}
script="$root/bench/settings_bench.sh"
for tool in valgrind cc; do
    command -v "$tool" >/dev/null || { echo "settings_bench: $tool is missing (see scripts/packages-test.txt)" >&2; exit 2; }
done
[[ -x $varnel ]] || { echo "settings_bench: no program at $varnel (build it with: cmake --preset release && cmake --build build)" >&2; exit 2; }

work="$(mktemp -d /tmp/varnel-bench-XXXXXX)"
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
# The floor reads the whole settings file, as any program must that looks for
# its keys in it (its own buffer holds the first 64 KiB, enough for its
# usual settings file).
sed 's/text\[65536\]/text[1 << 22]/' "$root/bench/minimal_pass.c" >"$work/minimal_pass.c"
grep -q 'text\[1 << 22\]' "$work/minimal_pass.c" || { echo "settings_bench: minimal_pass.c has no 64 KiB buffer to widen" >&2; exit 2; }
cc -O2 -I "$root/bench" -o "$work/minimal_pass" "$work/minimal_pass.c"
cc -O2 -o "$work/alternate" "$root/bench/alternate.c"

# The definitions, then sections of ten lines each that belong to other
# programs.
make_settings() { # make_settings FILE UNRELATED-LINES
    local file=$1 count=$2 n
    {
        printf '[Number]\r\nNumber=15\r\n[Files]\r\n'
        for n in $(seq -w 1 15); do printf 'F%d=log%s.log\r\nS%d=%d\r\n' "$((10#$n))" "$n" "$((10#$n))" "$limit"; done
        printf '[Log]\r\nS=100000000\r\n'
        awk -v lines="$count" 'BEGIN {
            for (i = 0; i < lines; i++) {
                if (i % 10 == 0) printf "[Tool %d]\r\n", i / 10
                else if (i % 10 == 9) printf "\r\n"
                else if (i % 10 == 1) printf "; settings of another program\r\n"
                else printf "Key%d = value number %d\r\n", i, i
            }
        }'
    } >"$file"
}

dir="$work/fixture"
mkdir -p "$dir"
make_settings "$dir/VARNEL.INI" "$lines"
cd "$dir"
echo "== settings file of $lines unrelated lines and 15 definitions, 8 files over their limit (sparse)"
"$work/alternate" "$runs" "bash $script prepare $dir" varnel "$varnel /A" minimal "$work/minimal_pass" \
    >"$work/times"

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
bash "$script" prepare "$dir"
varnel_ir=$(instructions "$varnel" /A)
# The same run over the definitions alone: the difference is the lines' cost.
make_settings "$dir/VARNEL.INI" 0
bash "$script" prepare "$dir"
short_ir=$(instructions "$varnel" /A)
cd "$root"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
median_of() { awk -v name="$2" '$2 == name { print $3 }' "$1" | median; }
varnel_s=$(median_of "$work/times" varnel)
minimal_s=$(median_of "$work/times" minimal)
awk -v v="$varnel_s" -v m="$minimal_s" 'BEGIN { printf "  median wall time of %d rounds: varnel %.3f ms, minimal %.3f ms\n", '"$runs"', v*1000, m*1000 }'
echo "  user-space instructions: $varnel_ir, $short_ir without the unrelated lines," \
    "$(((varnel_ir - short_ir) / lines)) a line"
# Round by round, varnel's time over the minimal program's.
ratio=$(awk '$2 == "varnel" { v[$1] = $3 } $2 == "minimal" { m[$1] = $3 }
    END { for (r in v) if (r in m) print v[r] / m[r] }' "$work/times" | median)
ratio=$(awk -v r="$ratio" 'BEGIN { printf "%.2f", r }')
if awk "BEGIN { exit !($ratio <= 1.5) }"; then
    echo "  met:    varnel/minimal wall time $ratio (target <= 1.5)"
else
    echo "  MISSED: varnel/minimal wall time $ratio (target <= 1.5)"
    exit 1
fi
