#!/bin/bash
# What the look at the processes costs a run: one walk of /proc a run,
# however many held files it trims, and where leases are refused. With 5,
# 200 and 1 000 sleeping processes (started here, ended on exit), on an ext4
# file system made for the run (a loop-mounted image; needs root):
#   - a run trimming 1 held log, a run trimming 5, a run deleting 1 log;
#   - at 1 000 processes, a run over 15 logs (10 within their limit, 5
#     over it) with leases (run as the logs' owner) and without (run as a
#     user who does not own them: no lease is granted, the walk decides).
# The programs run in turn, one run of each a round (bench/alternate.c),
# and each ratio is the median of the rounds' ratios.
#
#   bench/walk_bench.sh [path/to/varnel]     # default build/varnel
#   RUNS=20 bench/walk_bench.sh              # timed rounds (default 15)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-build/varnel}")
runs=${RUNS:-15}
[[ $(id -u) -eq 0 ]] || { echo "walk_bench.sh: needs root to mount a file system" >&2; exit 1; }
[[ -x $program ]] || { echo "walk_bench.sh: no program at $program" >&2; exit 2; }
command -v setpriv cc > /dev/null || { echo "walk_bench.sh: needs setpriv and cc" >&2; exit 2; }
other=65534 # nobody: owns the sleepers and the 15 logs' run without leases

work=$(mktemp -d /tmp/varnel-walk-bench-XXXXXX)
chmod 755 "$work"
sleepers=()
holders=()
cleanup() {
    for pid in "${holders[@]}" "${sleepers[@]}"; do kill "$pid" 2> /dev/null || true; done
    umount -l "$work/ext4" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -o "$work/alternate" "$root/bench/alternate.c"
truncate -s 256M "$work/ext4.img"
mkfs.ext4 -q -F -b 4096 "$work/ext4.img"
mkdir "$work/ext4"
mount -o loop "$work/ext4.img" "$work/ext4"
chmod 777 "$work/ext4"

limit=65536
keep=16384
line='127.0.0.1 - - [25/Dec/2026:04:00:00 +0000] "GET /index.html HTTP/1.1" 200 612 "-" "curl/7.88.1"'

# Case CASE: its folder, its settings over LOGS (names in the ext4), with a
# size to keep or not.
make_case() {
    local name=$1 keepIt=$2 n=1
    shift 2
    mkdir -p "$work/$name"
    chmod 777 "$work/$name"
    {
        printf '[Number]\r\nNumber=%d\r\n[Files]\r\n' "$#"
        for log in "$@"; do printf 'F%d=%s\r\nS%d=%d\r\n' "$n" "$work/ext4/$log" "$n" "$limit"; n=$((n + 1)); done
        if [[ $keepIt == keep ]]; then
            printf '[Trim]\r\n'
            for ((n = 1; n <= $#; n++)); do printf 'T%d=%d\r\n' "$n" "$keep"; done
        fi
    } > "$work/$name/VARNEL.INI"
    printf '#!/bin/sh\ncd %s && exec %s /A\n' "$work/$name" "$program" > "$work/$name/run"
    chmod 755 "$work/$name/run"
}

held=(held1.log held2.log held3.log held4.log held5.log)
many=()
for n in $(seq -w 1 15); do many+=("many$n.log"); done
make_case trim1 keep held1.log
make_case trim5 keep "${held[@]}"
make_case delete1 none deleted.log
make_case leases none "${many[@]}"
make_case noleases none "${many[@]}"
# The run without leases is the same run by a user who does not own the logs.
printf '#!/bin/sh\ncd %s && exec setpriv --reuid=%d --regid=%d --clear-groups %s /A\n' "$work/noleases" "$other" \
    "$other" "$program" > "$work/noleases/run"

# Before every run: each log at its size again (held logs topped up over
# their limit, deleted ones made anew; 5 of the 15 over their limit), no
# run log.
cat > "$work/prepare" <<PREPARE
#!/bin/bash
fill() { local have=0; [[ -e \$1 ]] && have=\$(stat -c %s "\$1"); ((have < \$2)) || return 0
    yes '$line' | head -c \$((\$2 - have)) >> "\$1"; }
for log in ${held[*]} deleted.log; do fill "$work/ext4/\$log" $((limit + 40000)); done
n=0
for log in ${many[*]}; do n=\$((n + 1)); fill "$work/ext4/\$log" \$(( n <= 5 ? limit + 40000 : limit / 2 )); done
chmod 666 $work/ext4/*.log
rm -f $work/*/VARNEL.LOG
# On the disk, as a log written a while ago is: a trim writes out what is
# still in the cache before it moves blocks.
sync -f $work/ext4
PREPARE
chmod 755 "$work/prepare"
"$work/prepare"

# Services holding the held logs with O_APPEND, as a daemon's `>>`.
for log in "${held[@]}"; do
    sh -c "exec sleep 100000 >> '$work/ext4/$log'" &
    holders+=($!)
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
times_of() { awk -v name="$2" '$2 == name { print $3 }' "$1"; }
ratios_of() {
    awk -v a="$2" -v b="$3" '$2 == a { ta[$1] = $3 } $2 == b { tb[$1] = $3 }
        END { for (r in ta) if (r in tb) print ta[r] / tb[r] }' "$1"
}

# Sleeping processes of another user (so that the run without leases may
# look at them too), up to COUNT.
grow_sleepers() {
    while ((${#sleepers[@]} < $1)); do
        setpriv --reuid=$other --regid=$other --clear-groups sleep 100000 &
        sleepers+=($!)
    done
    sleep 0.5
}

missed=0
verdict() {
    if awk "BEGIN { exit !($1) }"; then echo "  met:    $2"; else echo "  MISSED: $2"; missed=1; fi
}

for count in 5 200 1000; do
    grow_sleepers "$count"
    total=$(find /proc -maxdepth 1 -name '[0-9]*' 2> /dev/null | wc -l || true)
    echo "== $count sleeping processes ($total in /proc), $runs rounds, median wall time"
    cases=(trim1 "$work/trim1/run" trim5 "$work/trim5/run" delete1 "$work/delete1/run")
    if ((count == 1000)); then
        cases+=(leases "$work/leases/run" noleases "$work/noleases/run")
    fi
    "$work/alternate" "$runs" "$work/prepare" "${cases[@]}" > "$work/times-$count"
    for ((i = 0; i < ${#cases[@]}; i += 2)); do
        name=${cases[i]}
        times_of "$work/times-$count" "$name" | median | awk -v name="$name" '{ printf "  %-9s %8.2f ms\n", name, $1 * 1000 }'
    done
    for pair in "trim1 delete1" "trim5 trim1"; do
        ratios_of "$work/times-$count" $pair | median | awk -v pair="$pair" '{ printf "  ratio %-15s %.2f\n", pair, $1 }'
    done
    if ((count == 1000)); then
        five=$(ratios_of "$work/times-$count" trim5 trim1 | median)
        verdict "$five <= 1.5" "trimming 5 held logs costs at most 1.5 times trimming 1 ($five)"
        without=$(ratios_of "$work/times-$count" noleases leases | median)
        echo "  ratio noleases leases  $without"
        verdict "$without <= 1.5" "15 logs without leases cost at most 1.5 times the run with them ($without)"
    fi
done
# Each run did what it is timed for.
for name in trim1 trim5 delete1; do
    "$work/prepare"
    "$work/$name/run" > /dev/null 2>&1 || true
    grep -q "^T - File #1\|^D - File #1" "$work/$name/VARNEL.LOG" 2> /dev/null \
        || { echo "walk_bench.sh: the last run of $name did not act:" >&2; cat "$work/$name/VARNEL.LOG" >&2; missed=1; }
done
exit $missed
