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
