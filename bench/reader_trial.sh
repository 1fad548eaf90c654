#!/bin/bash
# What `tail -F` reads of a log trimmed while a writer appends to it, in
# each way of trimming: lines lost and lines repeated against what the
# writer wrote. On an ext4 file system made for the trial (a loop-mounted
# image; needs root), bounded: TRIMS trims of a log kept at S1=65536,
# T1=16384, a writer of at most 400 000 numbered lines.
#
#   bench/reader_trial.sh [path/to/varnel]    # default build/varnel
#   TRIMS=40 bench/reader_trial.sh
set -euo pipefail

program=$(realpath "${1:-build/varnel}")
trims=${TRIMS:-20}
[[ $(id -u) -eq 0 ]] || { echo "reader_trial.sh: needs root to mount a file system" >&2; exit 1; }
[[ -x $program ]] || { echo "reader_trial.sh: no program at $program" >&2; exit 2; }

work=$(mktemp -d /tmp/varnel-reader-trial-XXXXXX)
writer=
reader=
cleanup() {
    [[ -n $writer ]] && kill "$writer" 2> /dev/null || true
    [[ -n $reader ]] && kill "$reader" 2> /dev/null || true
    umount -l "$work/ext4" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
truncate -s 128M "$work/ext4.img"
mkfs.ext4 -q -F -b 4096 "$work/ext4.img"
mkdir "$work/ext4"
mount -o loop "$work/ext4.img" "$work/ext4"

printf '%-20s %6s %8s %6s %9s\n' way trims lines lost repeated
for way in removed in-place; do
    log="$work/ext4/$way.log"
    : > "$log"
    printf '[Number]\r\nNumber=1\r\n[Files]\r\nF1=%s\r\nS1=65536\r\n[Trim]\r\nT1=16384\r\n' "$log" > "$work/VARNEL.INI"
    [[ $way == in-place ]] && printf 'K1=1\r\n' >> "$work/VARNEL.INI"
    sh -c "i=0; while [ \$i -lt 400000 ]; do echo \"line \$i\"; i=\$((i+1)); done >> '$log'" &
    writer=$!
    tail -n +1 -F "$log" > "$work/$way.read" 2> /dev/null &
    reader=$!
    done_trims=0
    for ((look = 0; look < trims * 400 && done_trims < trims; look++)); do
        # The size that counts: the length, or freed in place the space on disk.
        size=$(stat -c %s "$log")
        [[ $way == in-place ]] && size=$(($(stat -c %b "$log") * 512))
        if ((size > 65536)); then
            (cd "$work" && rm -f VARNEL.LOG && "$program" /A > /dev/null 2>&1) || true
            grep -q '^T - File #1' "$work/VARNEL.LOG" && done_trims=$((done_trims + 1))
        fi
        sleep 0.005
    done
    kill "$writer" 2> /dev/null || true
    wait "$writer" 2> /dev/null || true
    writer=
    sleep 1
    kill "$reader" 2> /dev/null || true
    wait "$reader" 2> /dev/null || true
    reader=
    last=$(tail -n 1 "$log" | awk '{ print $2 }')
    awk -v last="$last" -v way="$way" -v trims="$done_trims" '/^line [0-9]+$/ { seen[$2]++ }
        END { lost = 0; repeated = 0
              for (i = 0; i <= last; i++) { if (!(i in seen)) lost++; else repeated += seen[i] - 1 }
              printf "%-20s %6d %8d %6d %9d\n", "tail -F, " way, trims, last + 1, lost, repeated }' "$work/$way.read"
done
