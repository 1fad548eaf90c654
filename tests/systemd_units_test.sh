#!/bin/bash
# The packaged template units pass systemd's own check, and say what the
# package promises: one folder per instance, every 15 minutes, at low CPU
# and I/O priority. Usage: systemd_units_test.sh SOURCE_DIR PROGRAM
set -euo pipefail
source_dir=$1
program=$2
if ! command -v systemd-analyze > /dev/null; then
  echo "systemd-analyze is missing: skipped"
  exit 77
fi
service="$source_dir/examples/varnel@.service"
timer="$source_dir/examples/varnel@.timer"
for expected in "WorkingDirectory=%f" "ExecStart=/usr/bin/varnel /A /E" "Nice=19" "CPUSchedulingPolicy=idle" \
  "IOSchedulingClass=idle"; do
  grep -qxF "$expected" "$service" || { echo "varnel@.service lacks $expected"; exit 1; }
done
grep -qxF "OnCalendar=*:0/15" "$timer" || { echo "varnel@.timer does not run every 15 minutes"; exit 1; }
[[ $(systemd-analyze calendar --iterations=2 '*:0/15' | grep -c 'Iter\|Next elapse') -eq 2 ]]

# systemd-analyze checks that the program exists; the installed path is not
# there in a build tree, so the copy checked runs the built program instead.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sed "s|^ExecStart=/usr/bin/varnel |ExecStart=$program |" "$service" > "$scratch/varnel@.service"
cp "$timer" "$scratch/varnel@.timer"
# Any warning (an unknown key, a bad calendar) fails the test, not only errors.
if ! output=$(systemd-analyze verify --man=no "$scratch/varnel@.service" "$scratch/varnel@.timer" 2>&1) \
  || [[ -n $output ]]; then
  echo "systemd-analyze verify: ${output:-failed}"
  exit 1
fi
echo "varnel@.service and varnel@.timer verified"

# Both services stay within the exposure systemd rates OK (4.0 of 10).
for unit in varnel@.service varnel.service; do
  sed "s|^ExecStart=/usr/bin/varnel |ExecStart=$program |" "$source_dir/examples/$unit" > "$scratch/$unit"
  # The threshold is in tenths: 40 is an exposure of 4.0.
  if ! rating=$(systemd-analyze security --offline=true --threshold=40 "$scratch/$unit" 2>&1); then
    echo "$unit is exposed above 4.0: $(tail -n 1 <<< "$rating")"
    exit 1
  fi
  echo "$unit: $(grep -o 'exposure level.*' <<< "$rating")"
done

# The program under the template's own restrictions, as far as they can be
# had without a running systemd: its capability bounding set and no new
# privileges (setpriv), its own mount, network, IPC and host name
# namespaces (unshare), the whole system read-only but the instance folder
# and the lock folder, and a private /tmp. In there it still deletes a log
# nobody holds, trims a held one and names the holder of another, each
# owned by another user and held by another user's process, which needs
# exactly the capabilities the unit keeps.
unit_value() { sed -n "s/^$1=//p" "$service" | tail -n 1; }
if [[ $(id -u) != 0 ]] || ! unshare --mount --net --ipc --uts true 2> /dev/null; then
  echo "not root, or no namespaces here: the restricted run is skipped"
  exit 0
fi
[[ $(unit_value NoNewPrivileges) == yes && $(unit_value ProtectSystem) == strict && $(unit_value PrivateTmp) == yes &&
  $(unit_value PrivateNetwork) == yes && $(unit_value ProtectHostname) == yes && $(unit_value PrivateIPC) == yes &&
  $(unit_value RuntimeDirectory) == varnel && $(unit_value ReadWritePaths) == "%f -/var/log" ]] ||
  { echo "varnel@.service changed its restrictions; the restricted run below must follow"; exit 1; }
bounding="-all"
for cap in $(unit_value CapabilityBoundingSet); do
  bounding+=",+$(tr 'A-Z' 'a-z' <<< "${cap#CAP_}")"
done

# Not under /tmp, which the run gets a private one of.
instance=$(mktemp -d -p "$(dirname "$program")" systemd-units-test.XXXXXX)
trap 'rm -rf "$scratch" "$instance"' EXIT
trimmed=false
# Trimming needs ext4; the test makes one where it can.
if truncate -s 64M "$scratch/ext4.img" && mkfs.ext4 -q -F "$scratch/ext4.img" 2> /dev/null &&
  mount -o loop "$scratch/ext4.img" "$instance" 2> /dev/null; then
  trimmed=true
  trap 'umount -l "$instance"; rm -rf "$scratch" "$instance"' EXIT
fi
nobody=65534
# The holder, another user, must reach the logs.
chmod 0755 "$instance"
printf '[Number]\r\nNumber=3\r\n[Files]\r\nF1=old.log\r\nS1=1000\r\nF2=live.log\r\nS2=100000\r\nF3=held.log\r\nS3=1000\r\n' \
  > "$instance/VARNEL.INI"
$trimmed && printf '[Trim]\r\nT2=20000\r\n' >> "$instance/VARNEL.INI"
head -c 5000 /dev/zero > "$instance/old.log"
for ((line = 0; line < 4000; line++)); do printf 'line %06d of a service that keeps writing\n' "$line"; done \
  > "$instance/live.log"
head -c 5000 /dev/zero > "$instance/held.log"
chown "$nobody:$nobody" "$instance/old.log" "$instance/live.log" "$instance/held.log"
# The holders: another user's process appending to each held log.
setpriv --reuid=$nobody --regid=$nobody --clear-groups bash -c \
  'exec 3>> "$1/live.log" 4>> "$1/held.log"; echo ready; exec sleep 60' _ "$instance" > "$scratch/holder.out" &
holder=$!
for _ in $(seq 100); do [[ -s $scratch/holder.out ]] && break; sleep 0.05; done

# The system calls it makes are traced: the leak checker cannot run under a
# tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# systemd makes the lock folder before the start; here the test does.
mkdir -p -m 0700 /run/varnel
status=0
(unshare --mount --net --ipc --uts --propagation private bash -c '
  set -e
  mount --bind "$1" "$1"
  mount --bind /run/varnel /run/varnel
  mount -o remount,bind,ro /
  # A build folder under /tmp (a clone made there) is put back into the
  # private /tmp: the program first, then the instance folder inside it.
  exec 4< "${3%/*}" 3< "$1"
  mount -t tmpfs -o mode=1777 tmpfs /tmp
  for fd in 4 3; do
    dir=$(readlink "/proc/self/fd/$fd")
    if [[ $dir == /tmp/* ]]; then
      mkdir -p "$dir"
      mount --no-canonicalize --bind "/proc/self/fd/$fd" "$dir"
    fi
  done
  exec 3<&- 4<&-
  # Only now: a folder entered before its bind mount would stay read-only.
  cd "$1"
  exec strace -f -qq -o "$1/.trace" setpriv --bounding-set="$2" --no-new-privs -- "$3" /A' \
  _ "$instance" "$bounding" "$program") \
  > "$scratch/stdout" 2> "$scratch/stderr" || status=$?
kill "$holder" 2> /dev/null || true
wait "$holder" 2> /dev/null || true
errors=$(cat "$scratch/stderr")
report() { grep -a "File #$1:" "$instance/VARNEL.LOG" | cut -c1; }
[[ $status == 0 ]] || { echo "the restricted run ended with $status: $errors"; exit 1; }
[[ ! -e $instance/old.log && $(report 1) == D ]] || { echo "the restricted run deleted no log: $errors"; exit 1; }
[[ $(report 3) == N && -e $instance/held.log ]] || { echo "the restricted run did not keep the held log"; exit 1; }
[[ $errors == *"held.log is held open by PID $holder (sleep)"* ]] ||
  { echo "the restricted run named no holder: $errors"; exit 1; }
# Every system call made after the program's start is one that the unit's
# filter lets through (systemd-analyze lists its groups, nested).
syscalls_of() {
  systemd-analyze syscall-filter "$1" | sed 's/^ *//' | grep -v '^#' | grep -v '^$' | tail -n +2 |
    while read -r name; do
      if [[ $name == @* ]]; then syscalls_of "$name"; else echo "$name"; fi
    done
}
allowed=$(for group in $(unit_value SystemCallFilter); do syscalls_of "$group"; done | sort -u)
used=$(sed -n "\|execve(\"$program\"|,\$p" "$instance/.trace" | sed -E 's/^[0-9]+ +//; s/\(.*//' |
  grep -E '^[a-z_0-9]+$' | sort -u)
rm -f "$instance/.trace"
[[ -n $used ]] || { echo "the restricted run left no trace"; exit 1; }
outside=$(comm -23 <(echo "$used") <(echo "$allowed") | tr '\n' ' ')
[[ -z $outside ]] || { echo "system calls outside SystemCallFilter=$(unit_value SystemCallFilter): $outside"; exit 1; }
if $trimmed; then
  [[ $(report 2) == T && $(stat -c %s "$instance/live.log") -lt 30000 ]] ||
    { echo "the restricted run trimmed no log: $errors"; exit 1; }
  echo "deleting, trimming and naming holders work under the template's restrictions"
else
  echo "deleting and naming holders work under the template's restrictions; no ext4 here, trimming not checked"
fi
