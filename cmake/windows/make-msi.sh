#!/usr/bin/env bash
# Builds one per-machine MSI from varnel.wxs:
#   make-msi.sh SOURCE_DIR WORK_DIR ARCH VERSION EXE DATA ICON OUTPUT
# ARCH is x64 or x86; EXE, DATA (the folder of the templates), ICON and
# OUTPUT are relative to WORK_DIR, as wixl takes its sources relative to the
# current folder only.
set -euo pipefail
source_dir="$1"
work="$2"
arch="$3"
version="$4"
exe="$5"
data="$6"
icon="$7"
output="$8"
# Every version below the next patch version is upgraded in place, this one
# rebuilt included (varnel.wxs says why).
IFS=. read -r major minor patch <<<"$version"
next="$major.$minor.$((patch + 1))"
cd "$work"
rm -f "$output"
# wixl reports what it leaves to Windows' defaults on standard error even
# when it succeeds; its exit code is what counts.
if ! wixl -a "$arch" -D VERSION="$version" -D NEXT_VERSION="$next" -D ARCH="$arch" -D EXE="$exe" -D DATA="$data" \
    -D ICON="$icon" -o "$output" "$source_dir/cmake/windows/varnel.wxs" 2>"$output.log"; then
    cat "$output.log" >&2
    exit 1
fi
# wixl writes an expandable registry value as a plain string; the event log
# wants its message file as REG_EXPAND_SZ, which the Registry table marks
# with a leading "#%".
msibuild "$output" -q "UPDATE \`Registry\` SET \`Value\` = '#%[#varnel.exe]' WHERE \`Name\` = 'EventMessageFile'"
[[ "$(msiinfo export "$output" Registry | awk -F'\t' '$4 == "EventMessageFile" { print $5 }')" == '#%[#varnel.exe]' ]] || {
    echo "make-msi.sh: the event source's value of $output is no expandable string" >&2
    exit 1
}
