#!/bin/bash
# What a trim of a held log costs against the deletion of the same log, for
# logs of 1 MiB, 100 MiB and 1 GiB, on an ext4 file system made for the run
# (a loop-mounted image; needs root).
#
#   bench/trim_bench.sh [path/to/varnel]     # default build/varnel
#   RUNS=20 bench/trim_bench.sh              # timed runs per case (default 10)
set -euo pipefail

program=$(realpath "${1:-build/varnel}")
runs=${RUNS:-10}
[[ $(id -u) -eq 0 ]] || { echo "trim_bench.sh: needs root to mount a file system" >&2; exit 1; }
command -v hyperfine > /dev/null || { echo "trim_bench.sh: needs hyperfine" >&2; exit 1; }

scratch=$(mktemp -d)
holder=
cleanup() {
    [[ -n $holder ]] && kill "$holder" 2> /dev/null || true
    umount -l "$scratch/ext4" 2> /dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
truncate -s 4G "$scratch/ext4.img"
mkfs.ext4 -q -F -b 4096 "$scratch/ext4.img"
mkdir "$scratch/ext4"
mount -o loop "$scratch/ext4.img" "$scratch/ext4"

# Lines of a typical access log, 100 bytes each.
line=$(printf '127.0.0.1 - - [25/Dec/2026:04:00:00 +0000] "GET /index.html HTTP/1.1" 200 612 "-" "curl/7.88.1" %08d\n' 0)

# `size` bytes of log lines at `file`: made anew, or topped up in place.
fill() {
    local file=$1 size=$2 have=0
    [[ -e $file ]] && have=$(stat -c %s "$file")
    ((have < size)) || return 0
    head -c $((size - have)) < <(yes "$line") >> "$file"
}
export -f fill
export line

printf '%-8s %-8s %12s %12s\n' size case mean stddev
for sizing in 1M:1048576 100M:104857600 1G:1073741824; do
    name=${sizing%%:*}
    size=${sizing#*:}
    limit=$((size / 2))
    keep=$((size / 10))
    for case in delete trim; do
        dir="$scratch/$case-$name"
        mkdir -p "$dir"
        log="$scratch/ext4/$case-$name.log"
        printf '[Number]\r\nNumber=1\r\n[Files]\r\nF1=%s\r\nS1=%s\r\n[Trim]\r\nT1=%s\r\n' "$log" "$limit" "$keep" \
            > "$dir/VARNEL.INI"
        fill "$log" "$size"
        if [[ $case == trim ]]; then
            # A service holding the log with O_APPEND, as a daemon's `>>`.
            sh -c "exec sleep 100000 >> '$log'" &
            holder=$!
            sleep 0.2
        fi
        # Each run meets the full log again: deleted ones are made anew and
        # trimmed ones topped up (not timed), and the block cache is the
        # same for both.
        hyperfine -N --runs "$runs" --style none --export-csv "$dir/result.csv" \
            --prepare "bash -c 'cd $dir && rm -f VARNEL.LOG && fill $log $size && sync'" \
            "bash -c 'cd $dir && exec $program /A'" > /dev/null
        letter=$(grep -o '^[TDN] - File #1' "$dir/VARNEL.LOG" | cut -c1)
        expected=$([[ $case == trim ]] && echo T || echo D)
        [[ $letter == "$expected" ]] || { echo "trim_bench.sh: $case of $name gave \"$letter\"" >&2; exit 1; }
        awk -F, -v size="$name" -v kind="$case" \
            'NR == 2 { printf "%-8s %-8s %10.2fms %10.2fms\n", size, kind, $2 * 1000, $3 * 1000 }' "$dir/result.csv"
        if [[ $case == trim ]]; then
            kill "$holder"
            holder=
        fi
        rm -f "$log"
    done
done
