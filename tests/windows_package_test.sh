#!/usr/bin/env bash
# Builds the Windows packages from release builds of their own, checks what
# each zip holds and what the programs import, installs the per-user
# installer silently under Wine, runs the installed program in its data
# folder, and uninstalls it again.
#   windows_package_test.sh SOURCE_DIR SCRATCH_DIR WINE_RUN WINE_PREFIX
set -uo pipefail
source_dir="$1"
scratch="$2"
wine_run="$3"
prefix="$4"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$source_dir/cmake/windows/make-packages.sh" "$source_dir" "$scratch" >/dev/null || {
    echo "FAIL: the packages were not built" >&2
    exit 1
}
version="$(sed -n 's/^project(varnel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"

# The zips: exactly these files, text with CR LF line ends only.
for name in win32 win64; do
    zip="$scratch/varnel-$version-$name.zip"
    listed="$(unzip -Z1 "$zip" | sort | tr '\n' ' ')"
    expected="varnel-$version-$name/ varnel-$version-$name/VARNEL.INI varnel-$version-$name/readme.txt "
    expected+="varnel-$version-$name/varnel-task.xml varnel-$version-$name/varnel.exe "
    [[ "$listed" == "$expected" ]] || fail "$name zip holds: $listed"
    for text in readme.txt VARNEL.INI; do
        lines="$(unzip -p "$zip" "varnel-$version-$name/$text" | wc -l)"
        crlf_lines="$(unzip -p "$zip" "varnel-$version-$name/$text" | grep -c $'\r$')"
        [[ $lines -gt 0 && $lines == "$crlf_lines" ]] || fail "$name $text: $crlf_lines of $lines lines end in CR LF"
    done
    [[ "$(unzip -p "$zip" "varnel-$version-$name/varnel-task.xml" | head -c 2 | od -An -tx1 | tr -d ' ')" == fffe ]] ||
        fail "$name task is not UTF-16"
    # Wine has no Task Scheduler service to import it into; it is at least
    # well-formed, with the automatic switch and a "Start in" folder.
    unzip -p "$zip" "varnel-$version-$name/varnel-task.xml" >"$scratch/task.xml"
    xmllint --noout "$scratch/task.xml" || fail "$name task is no well-formed XML"
    task="$(iconv -f UTF-16 -t UTF-8 "$scratch/task.xml")"
    [[ "$task" == *"<Arguments>/A</Arguments>"* && "$task" == *"<WorkingDirectory>"* ]] ||
        fail "$name task lacks /A or its working folder"
done

# Only system DLLs: a program linked fully static runs from a bare folder.
for target in i686:win32 x86_64:win64; do
    imports="$("${target%%:*}-w64-mingw32-objdump" -p "$scratch/varnel-$version-${target##*:}/varnel.exe" |
        sed -n 's/.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')"
    for dll in $imports; do
        case "$dll" in
        KERNEL32.DLL | MSVCRT.DLL | USER32.DLL | GDI32.DLL | COMCTL32.DLL | ADVAPI32.DLL | SHELL32.DLL) ;;
        *) fail "${target##*:} program imports $dll" ;;
        esac
    done
done

# Install silently for this user, as the installer would for any user.
user_dir="$prefix/drive_c/users/$(id -un)"
program_dir="$user_dir/AppData/Local/Programs/Varnel"
data_dir="$user_dir/AppData/Local/Varnel"
menu_dir="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Varnel"
rm -rf "$program_dir" "$data_dir" "$menu_dir"
"$wine_run" "$prefix" "$scratch/varnel-$version-win32-setup.exe" /S || fail "the installer failed"
[[ -f "$program_dir/varnel.exe" ]] || fail "no program in the user's programs folder"
[[ -f "$program_dir/uninstall.exe" ]] || fail "no uninstaller"
# The prefix is a 64-bit Windows: the 64-bit program is the one installed.
cmp -s "$program_dir/varnel.exe" "$scratch/varnel-$version-win64/varnel.exe" || fail "not the 64-bit program"
for file in VARNEL.INI readme.txt varnel-task.xml; do
    [[ -f "$data_dir/$file" ]] || fail "no $file in the data folder"
done
[[ -f "$menu_dir/Varnel.lnk" ]] || fail "no Start-menu entry"
# Its working folder is the data folder (the program itself lies elsewhere).
tr -d '\0' <"$menu_dir/Varnel.lnk" | grep -a -q -F 'AppData\Local\Varnel' ||
    fail "the Start-menu entry does not start in the data folder"

# The installed program in its data folder, as the Start-menu entry starts it.
printf '; mine\r\n' >>"$data_dir/VARNEL.INI"
cp "$data_dir/VARNEL.INI" "$scratch/VARNEL.INI.before"
(cd "$data_dir" && "$wine_run" "$prefix" "$program_dir/varnel.exe" /A >"$scratch/stdout" 2>"$scratch/stderr")
code=$?
[[ $code == 0 ]] || fail "installed program ended with $code"
[[ -s "$scratch/stderr" ]] && fail "installed program said: $(cat "$scratch/stderr")"
grep -q $'^C - Logfile: .\\\\VARNEL.LOG\r$' "$data_dir/VARNEL.LOG" || fail "no run log created in the data folder"
[[ "$(grep -c ' - File #' "$data_dir/VARNEL.LOG")" == 3 ]] || fail "not the example's three definitions"
cmp -s "$data_dir/VARNEL.INI" "$scratch/VARNEL.INI.before" || fail "an automatic run changed the settings"

# Installing again keeps the user's settings.
"$wine_run" "$prefix" "$scratch/varnel-$version-win32-setup.exe" /S || fail "the second install failed"
cmp -s "$data_dir/VARNEL.INI" "$scratch/VARNEL.INI.before" || fail "installing again replaced the settings"

# The uninstaller copies itself away and runs from there: wait for it.
"$wine_run" "$prefix" "$program_dir/uninstall.exe" /S || fail "the uninstaller failed"
for _ in $(seq 100); do
    [[ -e "$program_dir" ]] || break
    sleep 0.2
done
[[ -e "$program_dir" ]] && fail "the program folder is still there: $(ls "$program_dir")"
[[ -e "$menu_dir" ]] && fail "the Start-menu entry is still there"
[[ -e "$data_dir/readme.txt" ]] && fail "the readme is still there"
cmp -s "$data_dir/VARNEL.INI" "$scratch/VARNEL.INI.before" || fail "uninstalling lost the user's settings"
[[ -f "$data_dir/VARNEL.LOG" ]] || fail "uninstalling lost the run log"

if ((failures > 0)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "Windows packages built, installed, run and uninstalled"
