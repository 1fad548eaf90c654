#!/bin/bash
# What a dated family costs over a folder of 10 000 daily logs: one probe
# (no A key) against every older file too (A=1), and the one listing alone.
#
#   bench/dated_bench.sh [path/to/varnel]     # default build/varnel
#   RUNS=20 bench/dated_bench.sh              # timed runs per case (default 10)
set -euo pipefail

program=$(realpath "${1:-build/varnel}")
runs=${RUNS:-10}
files=${FILES:-10000}
command -v hyperfine > /dev/null || { echo "dated_bench.sh: needs hyperfine" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# `count` daily logs named `prefix`YYYY-MM-DD.log, one a day back from
# today, each holding `content` (nothing: empty files, which are measured and
# kept, so every run meets the same folder).
make_family() {
    local folder=$1 prefix=$2 count=$3 content=$4
    mkdir -p "$folder"
    python3 - "$folder" "$prefix" "$count" "$content" << 'PYTHON'
import datetime, os, sys
folder, prefix, count, content = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
today = datetime.datetime.now(datetime.timezone.utc).date()
for age in range(count):
    day = today - datetime.timedelta(days=age)
    with open(os.path.join(folder, prefix + day.isoformat() + ".log"), "w") as f:
        f.write(content)
PYTHON
}
export -f make_family

# One case: its settings, its folder, and what is made before each run.
run_case() {
    local name=$1 dated=$2 prefix=$3 content=$4
    local dir="$scratch/${name//[^a-zA-Z0-9=]/_}"
    mkdir -p "$dir"
    printf '[Files]\r\nF1=logs/app-\r\nY1=1\r\n[Dated]\r\nD1=30\r\nP1=%%Y-%%m-%%d.log\r\nU1=1\r\n%b' "$dated" \
        > "$dir/VARNEL.INI"
    make_family "$dir/logs" "$prefix" "$files" "$content"
    local prepare="rm -f $dir/VARNEL.LOG"
    [[ -n $content ]] && prepare="$prepare && make_family $dir/logs $prefix $files '$content'"
    hyperfine -N --warmup 1 --runs "$runs" --style none --export-csv "$dir/result.csv" \
        --prepare "bash -c \"$prepare\"" "bash -c 'cd $dir && exec $program /A'" > /dev/null
    # Each opening of the family's folder is one listing.
    local lines listings
    lines=$(grep -c ' - File #1: ' "$dir/VARNEL.LOG")
    listings=$(cd "$dir" && bash -c "$prepare" && strace -f -qq -e trace=openat "$program" /A 2>&1 \
        | grep -c '"logs/*".*O_DIRECTORY' || true)
    awk -F, -v name="$name" -v lines="$lines" -v listings="$listings" \
        'NR == 2 { printf "%-24s %10.2fms %9.2fms %7d %9d\n", name, $2 * 1000, $3 * 1000, lines, listings }' \
        "$dir/result.csv"
}

printf '%-24s %12s %11s %7s %9s\n' case mean stddev lines listings
run_case "one probe" "" "app-" ""
run_case "A=1, nothing matches" "A1=1\r\n" "other-" ""
run_case "A=1, all kept (empty)" "A1=1\r\n" "app-" ""
run_case "A=1, all deleted" "A1=1\r\n" "app-" "x"
