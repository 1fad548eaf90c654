#!/usr/bin/env bash
# Builds the Debian packages from a release build of its own (never the test
# build's sanitized binaries), checks what each declares and holds, unpacks
# them into scratch roots and runs the installed program there.
#   package_test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
source_dir="$1"
scratch="$2"
build="$scratch/build"
failures=0
mkdir -p "$scratch"

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_equal NAME EXPECTED ACTUAL
expect_equal() {
    if [[ "$2" != "$3" ]]; then
        fail "$1"
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2
    fi
}

# Regular files and links of a package, one path a line, sorted.
package_files() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sort
}

# run_installed ROOT WORKDIR ARGS...: the installed program with the bare
# environment of a cron job (no display, no library path), in WORKDIR.
run_installed() {
    local root="$1" work="$2"
    shift 2
    (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" "$root/usr/bin/varnel" "$@" \
        >"$work/stdout" 2>"$work/stderr")
    echo $? >"$work/exit"
}

# A working directory with settings for two files: one over its limit, one
# under it.
make_work_dir() {
    local work="$1"
    rm -rf "$work" && mkdir -p "$work"
    printf '[Number]\r\nNumber=2\r\n[Files]\r\nF1=big.log\r\nS1=10\r\nF2=small.log\r\nS2=1000\r\n' \
        >"$work/VARNEL.INI"
    head -c 100 /dev/zero >"$work/big.log"
    head -c 5 /dev/zero >"$work/small.log"
    cp "$work/VARNEL.INI" "$work/VARNEL.INI.before"
}

# The check ran: the file over its limit is gone, the other kept, both
# reported in a run log created at this start.
expect_check_ran() {
    local name="$1" work="$2"
    [[ ! -e "$work/big.log" ]] || fail "$name: the file over its limit was not deleted"
    [[ -e "$work/small.log" ]] || fail "$name: the file under its limit was deleted"
    local log
    log="$(cat "$work/VARNEL.LOG" 2>/dev/null)"
    for line in 'C - Logfile: .\VARNEL.LOG' 'D - File #1: big.log (100/10 bytes)' \
                'O - File #2: small.log (5/1000 bytes)'; do
        grep -qxF "$line"$'\r' <<<"$log" || fail "$name: run log lacks the line '$line'"
    done
    expect_equal "$name: exit code" 0 "$(cat "$work/exit")"
}

# A start without /A that cannot open the window: one line on standard
# error, nothing written back to the settings.
expect_no_window() {
    local name="$1" work="$2"
    local errors
    errors="$(cat "$work/stderr")"
    [[ "$(wc -l <"$work/stderr")" -eq 1 && "$errors" == "Varnel: cannot open the main window: "?* ]] ||
        fail "$name: standard error is not the one line about the main window: '$errors'"
    cmp -s "$work/VARNEL.INI" "$work/VARNEL.INI.before" ||
        fail "$name: settings were written back without a window"
}

echo "== building the packages"
rm -f "$build"/*.deb
if ! "$source_dir/scripts/package" "$build" >"$scratch/package.log" 2>&1; then
    cat "$scratch/package.log" >&2
    echo "FAIL: scripts/package failed" >&2
    exit 1
fi
program_deb="$(ls "$build"/varnel_*.deb 2>/dev/null)"
window_deb="$(ls "$build"/varnel-window_*.deb 2>/dev/null)"
[[ -f "$program_deb" ]] || { echo "FAIL: no varnel package" >&2; exit 1; }
[[ -f "$window_deb" ]] || { echo "FAIL: no varnel-window package" >&2; exit 1; }
version="$(dpkg-deb -f "$program_deb" Version)"
dpkg-deb -I "$program_deb"
dpkg-deb -I "$window_deb"

echo "== maintainer and documents"
# A name and an address, as Debian's tools expect of the field.
for deb in "$program_deb" "$window_deb"; do
    [[ "$(dpkg-deb -f "$deb" Maintainer)" =~ ^[A-Za-z][^\<\>]*\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\>$ ]] ||
        fail "$(basename "$deb") has no maintainer with an address: $(dpkg-deb -f "$deb" Maintainer)"
done
docs="$scratch/docs"
rm -rf "$docs" && dpkg -x "$program_deb" "$docs"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    "$docs/usr/share/doc/varnel/copyright" || fail "the copyright file is not in Debian's format"
readme="$docs/usr/share/doc/varnel/readme.txt"
lines="$(wc -l <"$readme")"
[[ $lines -gt 0 && "$(grep -c $'\r$' "$readme")" == "$lines" ]] || fail "readme.txt does not end every line in CR LF"
# Help's page covers what the README does for a user at the window.
for topic in '[Trim]' '  T   ' 'is held open by PID' 'varnel@.timer' 'every 15 minutes' 'ReadWritePaths='; do
    grep -qF -- "$topic" "$readme" || fail "readme.txt says nothing of $topic"
done

echo "== declared dependencies"
program_depends="$(dpkg-deb -f "$program_deb" Depends)"
window_depends="$(dpkg-deb -f "$window_deb" Depends)"
# Computed, not typed: the C library only comes in through shlibdeps.
[[ "$program_depends" == *"libc6 ("* ]] || fail "varnel: dependencies were not computed: $program_depends"
if grep -qiE 'qt|libx|xcb|libgl|fonts-' <<<"$program_depends"; then
    fail "varnel depends on a window or display package: $program_depends"
fi
for needed in "varnel (= $version)" "fonts-liberation" "libqt6widgets6" "xdg-utils"; do
    [[ "$window_depends" == *"$needed"* ]] || fail "varnel-window does not depend on $needed: $window_depends"
done
expect_equal "varnel: package name" varnel "$(dpkg-deb -f "$program_deb" Package)"
expect_equal "varnel-window: package name" varnel-window "$(dpkg-deb -f "$window_deb" Package)"
expect_equal "varnel-window: version" "$version" "$(dpkg-deb -f "$window_deb" Version)"

echo "== file lists"
expect_equal "varnel: files" "$(sort <<'EOF'
./usr/bin/varnel
./usr/lib/systemd/system/varnel@.service
./usr/lib/systemd/system/varnel@.timer
./usr/share/doc/varnel/README.md
./usr/share/doc/varnel/copyright
./usr/share/doc/varnel/examples/VARNEL.INI
./usr/share/doc/varnel/examples/crontab
./usr/share/doc/varnel/examples/varnel.service
./usr/share/doc/varnel/examples/varnel.timer
./usr/share/doc/varnel/readme.txt
./usr/share/man/man1/varnel.1.gz
EOF
)" "$(package_files "$program_deb")"
expect_equal "varnel-window: files" "$(sort <<'EOF'
./usr/lib/varnel/libvarnel-window.so
./usr/lib/varnel/varnel-desktop
./usr/share/applications/varnel.desktop
./usr/share/icons/hicolor/16x16/apps/varnel.png
./usr/share/icons/hicolor/32x32/apps/varnel.png
./usr/share/icons/hicolor/48x48/apps/varnel.png
./usr/share/icons/hicolor/64x64/apps/varnel.png
./usr/share/icons/hicolor/128x128/apps/varnel.png
./usr/share/icons/hicolor/256x256/apps/varnel.png
./usr/share/icons/hicolor/scalable/apps/varnel.svg
EOF
)" "$(package_files "$window_deb")"
program_listing="$(dpkg-deb -c "$program_deb")"
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/varnel$' <<<"$program_listing" ||
    fail "varnel: /usr/bin/varnel is not an executable owned by root"

echo "== unpacked: the program alone"
only="$scratch/root-program"
both="$scratch/root-both"
rm -rf "$only" "$both"
dpkg -x "$program_deb" "$only"
dpkg -x "$program_deb" "$both"
dpkg -x "$window_deb" "$both"

dynamic="$(readelf -d "$only/usr/bin/varnel")"
if grep -qiE 'R(UN)?PATH' <<<"$dynamic"; then
    fail "the program carries a run path, which the loader searches on every start: $(grep -iE 'R(UN)?PATH' <<<"$dynamic")"
fi
if grep -iE 'NEEDED.*(qt|libx|xcb|libgl)' <<<"$dynamic" >/dev/null; then
    fail "the program links a window library: $(grep NEEDED <<<"$dynamic")"
fi

work="$scratch/work-automatic"
make_work_dir "$work"
run_installed "$only" "$work" /A
expect_check_ran "/A with varnel alone" "$work"
[[ ! -s "$work/stdout" && ! -s "$work/stderr" ]] || fail "/A printed something: $(cat "$work/stdout" "$work/stderr")"
cmp -s "$work/VARNEL.INI" "$work/VARNEL.INI.before" || fail "/A with varnel alone rewrote the settings"

work="$scratch/work-no-module"
make_work_dir "$work"
run_installed "$only" "$work"
expect_check_ran "no switch with varnel alone" "$work"
expect_no_window "no switch with varnel alone" "$work"

echo "== unpacked: both packages"
module="$both/usr/lib/varnel/libvarnel-window.so"
module_libraries="$(ldd "$module" 2>&1)"
if grep -q 'not found' <<<"$module_libraries"; then
    fail "the window module has unresolved libraries: $module_libraries"
fi
desktop-file-validate "$both/usr/share/applications/varnel.desktop" || fail "the desktop entry is not valid"
# Started from the menu, the program works in a folder of its own, made at
# the first start, never in the home folder.
entry="$both/usr/share/applications/varnel.desktop"
expect_equal "the desktop entry's command" "Exec=/usr/lib/varnel/varnel-desktop" "$(grep '^Exec=' "$entry")"
grep -q '^Path=' "$entry" && fail "the desktop entry sets a folder of its own: $(grep '^Path=' "$entry")"
[[ -x "$both/usr/lib/varnel/varnel-desktop" ]] || fail "the desktop launcher is not executable"
menu_start() {
    local home="$1" config="$2"
    rm -rf "$home" && mkdir -p "$home"
    (cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" ${config:+XDG_CONFIG_HOME="$config"} \
        "$both/usr/lib/varnel/varnel-desktop" >"$home.stdout" 2>"$home.stderr")
}
for row in "no XDG_CONFIG_HOME::.config/varnel" "XDG_CONFIG_HOME set:$scratch/menu-home/xdg:xdg/varnel" \
    "XDG_CONFIG_HOME relative:rel:.config/varnel"; do
    IFS=: read -r name config folder <<<"$row"
    home="$scratch/menu-home"
    menu_start "$home" "$config"
    [[ -f "$home/$folder/VARNEL.LOG" ]] || fail "menu start, $name: no run log in $folder: $(cat "$home.stderr")"
    [[ "$(stat -c %a "$home/$folder")" == 700 ]] || fail "menu start, $name: $folder is not the user's alone"
    [[ -z "$(find "$home" -maxdepth 1 -name 'VARNEL.*')" ]] || fail "menu start, $name: the home folder got VARNEL files"
    grep -q '^Varnel: cannot open the main window: ' "$home.stderr" || fail "menu start, $name: $(cat "$home.stderr")"
done
# A second start uses the folder made by the first.
printf '; mine\r\n' >>"$home/.config/varnel/VARNEL.LOG"
menu_start_again="$(cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" "$both/usr/lib/varnel/varnel-desktop" 2>&1)"
grep -q '; mine' "$home/.config/varnel/VARNEL.LOG" || fail "a second menu start lost the run log: $menu_start_again"

for size in 16 32 48 64 128 256; do
    kind="$(file "$both/usr/share/icons/hicolor/${size}x${size}/apps/varnel.png")"
    [[ "$kind" == *"PNG image data, $size x $size,"* ]] ||
        fail "the ${size}x${size} icon is not a PNG of that size"
done
man_warnings="$(zcat "$both/usr/share/man/man1/varnel.1.gz" | groff -man -ww -z 2>&1)"
[[ -z "$man_warnings" ]] || fail "the man page has warnings: $man_warnings"

# Found through the run path, the module loads and then finds no display:
# the reason must be the display's, not a missing module.
work="$scratch/work-no-display"
make_work_dir "$work"
run_installed "$both" "$work"
expect_check_ran "no switch, no display" "$work"
expect_no_window "no switch, no display" "$work"
if grep -qF 'libvarnel-window.so' "$work/stderr"; then
    fail "the installed program did not find its window module: $(cat "$work/stderr")"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all package checks passed"
