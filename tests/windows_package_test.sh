#!/usr/bin/env bash
# Builds the Windows packages from release builds of their own, checks what
# each zip holds and what the programs import, installs the per-user
# installer and the per-machine MSI silently under Wine, runs the installed
# program in its data folder, upgrades the MSI, and uninstalls both again.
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

# Without a certificate in the environment, unsigned, as one line says.
mkdir -p "$scratch"
env -u VARNEL_SIGN_PKCS12 -u VARNEL_SIGN_CERT -u VARNEL_SIGN_KEY VARNEL_BUILD_NUMBER=17 \
    "$source_dir/cmake/windows/make-packages.sh" "$source_dir" "$scratch" >"$scratch/packages.out" || {
    echo "FAIL: the packages were not built" >&2
    exit 1
}
version="$(sed -n 's/^project(varnel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"
[[ "$(grep -c '^Varnel: the Windows packages are not signed: ' "$scratch/packages.out")" == 1 ]] ||
    fail "no one line says the packages are not signed: $(cat "$scratch/packages.out")"
osslsigncode verify -in "$scratch/varnel-$version-x64.msi" >/dev/null 2>&1 && fail "the MSI is signed without a certificate"

# version_value FILE NAME: a value of the program's version resource (its
# texts are UTF-16 strings).
version_value() { strings -el "$1" | grep -x -A1 "$2" | sed -n 2p; }
for name in win32 win64; do
    exe="$scratch/varnel-$version-$name/varnel.exe"
    [[ "$(version_value "$exe" FileVersion)" == "$version.17" ]] ||
        fail "the $name program's version does not carry the build number: $(version_value "$exe" FileVersion)"
    [[ "$(version_value "$exe" CompanyName)" == Varnel ]] || fail "the $name program names no company"
done

# Wine's own tools (reg, msiexec, schtasks) in the test prefix.
wine_tool() {
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=" \
        /usr/lib/wine/wine64 "$@" </dev/null
}

# The zips: exactly these files, at the top (they unpack into the folder the
# user chose), text with CR LF line ends only.
for name in win32 win64; do
    zip="$scratch/varnel-$version-$name.zip"
    listed="$(unzip -Z1 "$zip" | sort | tr '\n' ' ')"
    expected="VARNEL.INI readme.txt varnel-server-task.xml varnel-task.xml varnel.exe "
    [[ "$listed" == "$expected" ]] || fail "$name zip holds: $listed"
    for text in readme.txt VARNEL.INI; do
        lines="$(unzip -p "$zip" "$text" | wc -l)"
        crlf_lines="$(unzip -p "$zip" "$text" | grep -c $'\r$')"
        [[ $lines -gt 0 && $lines == "$crlf_lines" ]] || fail "$name $text: $crlf_lines of $lines lines end in CR LF"
    done
    for file in varnel-task.xml varnel-server-task.xml; do
        [[ "$(unzip -p "$zip" "$file" | head -c 2 | od -An -tx1 | tr -d ' ')" == fffe ]] ||
            fail "$name $file is not UTF-16"
        unzip -p "$zip" "$file" >"$scratch/task.xml"
        xmllint --noout --schema "$source_dir/tests/task_scheduler_schema.xsd" "$scratch/task.xml" 2>"$scratch/xml.errors" ||
            fail "$name $file does not follow the Task Scheduler schema: $(cat "$scratch/xml.errors")"
        task="$(iconv -f UTF-16 -t UTF-8 "$scratch/task.xml")"
        [[ "$task" == *"<Arguments>/A /E</Arguments>"* && "$task" == *"<WorkingDirectory>"* ]] ||
            fail "$name $file lacks /A or its working folder"
    done
    # The server's task: SYSTEM, whether anyone is logged on or not, with
    # the highest privileges, every hour.
    [[ "$task" == *"<UserId>S-1-5-18</UserId>"* && "$task" == *"<RunLevel>HighestAvailable</RunLevel>"* &&
        "$task" == *"<Interval>PT1H</Interval>"* ]] || fail "$name server task is not SYSTEM's hourly one"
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
entry="$(wine_tool reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel' | tr -d '\r')"
[[ $entry == *'DisplayIcon    REG_SZ    '*'varnel.exe,0'* ]] || fail "the uninstall entry has no icon: $entry"
[[ $entry =~ EstimatedSize\ +REG_DWORD\ +0x([0-9a-f]+) ]] && ((16#${BASH_REMATCH[1]} >= 100)) ||
    fail "the uninstall entry has no size: $entry"
[[ $entry == *"DisplayVersion    REG_SZ    $version"* ]] || fail "the uninstall entry has no version: $entry"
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

# The daily task the readme has the user create goes with the program.
iconv -f UTF-8 -t UTF-16 "$source_dir/examples/windows/varnel-task.xml" >"$scratch/daily.xml"
# Wine's Task Scheduler service may still be starting ("service database
# locked"): it is given a few seconds.
created=false
for _ in $(seq 20); do
    wine_tool schtasks /create /tn Varnel /xml "$(wine_tool winepath -w "$scratch/daily.xml" | tr -d '\r')" \
        >/dev/null 2>&1 && created=true && break
    sleep 0.5
done
# In a Wine session whose service database stays locked the scheduler never
# answers; the removal is then not checked, and said so.
$created || echo "NOTE: Wine's Task Scheduler did not answer; the uninstaller's removal of the task is not checked" >&2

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
$created && wine_tool schtasks /delete /tn Varnel /f >/dev/null 2>&1 && fail "uninstalling left the daily task"

# The MSI for many machines, installed and removed silently: the program
# under Program Files, the data folder under ProgramData with the settings
# it keeps, a Start-menu entry that starts there, an uninstall entry.
msi="$scratch/varnel-$version-x64.msi"
[[ -f "$scratch/varnel-$version-x86.msi" ]] || fail "no MSI for 32-bit Windows"
machine_program="$prefix/drive_c/Program Files/Varnel"
machine_data="$prefix/drive_c/ProgramData/Varnel"
# A package left installed by an earlier, failed run is removed first.
for code in $(wine_tool reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' | tr -d '\r' |
    grep -o '{[0-9A-F-]*}$'); do
    wine_tool reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code" | grep -q 'DisplayName.*Varnel' &&
        wine_tool msiexec /x "$code" /qn
done
rm -rf "$machine_program" "$machine_data"
uninstall_entries() {
    wine_tool reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
        grep -c 'DisplayName    REG_SZ    Varnel$'
}
msi_version() {
    wine_tool reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
        grep -A20 'DisplayName    REG_SZ    Varnel$' | sed -n 's/.*DisplayVersion    REG_SZ    //p' | head -n 1
}
wine_tool msiexec /i "$(wine_tool winepath -w "$msi" | tr -d '\r')" /qn || fail "the MSI did not install"
cmp -s "$machine_program/varnel.exe" "$scratch/varnel-$version-win64/varnel.exe" ||
    fail "no 64-bit program under Program Files"
for file in VARNEL.INI readme.txt; do
    cmp -s "$machine_data/$file" "$scratch/data/$file" || fail "no $file in ProgramData\\Varnel"
done
# Wine puts a per-machine entry into the user's Start menu; Windows into the
# common one. Either way it starts in the data folder.
machine_menu=""
for menu in "$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Varnel" \
    "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Varnel"; do
    [[ -f "$menu/Varnel.lnk" ]] && machine_menu="$menu"
done
[[ -n $machine_menu ]] || fail "the MSI made no Start-menu entry"
[[ -n $machine_menu ]] && { tr -d '\0' <"$machine_menu/Varnel.lnk" | grep -a -q -F 'ProgramData\Varnel' ||
    fail "the MSI's Start-menu entry does not start in the data folder"; }
[[ "$(uninstall_entries)" == 1 ]] || fail "the MSI made $(uninstall_entries) uninstall entries"
source_key='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Varnel'
events="$(wine_tool reg query "$source_key" | tr -d '\r')"
[[ $events == *'EventMessageFile'*'Program Files\Varnel\varnel.exe'* ]] ||
    fail "the MSI registered no event source: $events"
[[ "$(msi_version)" == "$version" ]] || fail "the MSI's entry says version $(msi_version)"
[[ $events == *'EventMessageFile    REG_EXPAND_SZ    '* ]] || fail "the event source's file is no REG_EXPAND_SZ: $events"
msi_entry() {
    wine_tool reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
        grep -B2 -A30 'DisplayName    REG_SZ    Varnel$'
}
[[ "$(msi_entry)" == *'InstallLocation    REG_SZ    C:\Program Files\Varnel\'* ]] ||
    fail "the MSI's entry has no InstallLocation: $(msi_entry)"
# What Wine does not show, the tables do: an ordinary shortcut names the
# program (an advertised one names a feature); the data folder's rights
# are set by icacls as SYSTEM (Wine's icacls changes nothing, so only the
# action is checked here); both tasks go on uninstall, and not on upgrade.
shortcut="$(msiinfo export "$msi" Shortcut | awk -F'\t' '$1 == "MenuEntry" { print $5 "|" $12 }')"
[[ $shortcut == '[#varnel.exe]|DATADIR' ]] || fail "the Start-menu entry is advertised or starts elsewhere: $shortcut"
actions="$(msiinfo export "$msi" CustomAction)"
sequence="$(msiinfo export "$msi" InstallExecuteSequence)"
[[ $actions == *$'SecureDataFolder\t3122\tSECUREDATADIR\t"[DATADIR]." /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX '* ]] ||
    fail "no deferred icacls action as SYSTEM sets the data folder's rights: $actions"
[[ $actions == *$'[System64Folder]icacls.exe'* && $sequence == *$'SecureDataFolder\tNOT REMOVE\t3710'* ]] ||
    fail "the data folder's rights are not set after the folder is made: $sequence"
for task in 'Varnel' '"Varnel server"'; do
    [[ $actions == *"/delete /tn $task /f"* ]] || fail "the MSI does not delete the task $task"
done
[[ "$(grep -c $'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE' <<<"$sequence")" == 4 ]] ||
    fail "the tasks' removal is not for uninstalling alone: $sequence"
(cd "$machine_data" && "$wine_run" "$prefix" "$machine_program/varnel.exe" /A >/dev/null 2>"$scratch/stderr") ||
    fail "the MSI's program failed"
[[ -s "$scratch/stderr" ]] && fail "the MSI's program said: $(cat "$scratch/stderr")"
[[ -f "$machine_data/VARNEL.LOG" ]] || fail "the MSI's program wrote no run log in its data folder"
printf '; mine\r\n' >>"$machine_data/VARNEL.INI"
cp "$machine_data/VARNEL.INI" "$scratch/machine.ini"

# A rebuild of the same version, and then a newer package of the same
# upgrade code, each replace the installed one in place and keep the
# settings; an older one is refused.
IFS=. read -r major minor patch <<<"$version"
newer="$major.$minor.$((patch + 1))"
make_msi() {
    "$source_dir/cmake/windows/make-msi.sh" "$source_dir" "$scratch" x64 "$1" "varnel-$version-win64/varnel.exe" data \
        build-win64/ui/win32/varnel.ico "$2" || fail "the MSI $2 of version $1 was not built"
}
make_msi "$version" rebuilt.msi
make_msi "$newer" newer.msi
for row in "rebuilt:rebuilt.msi:$version" "newer:newer.msi:$newer"; do
    IFS=: read -r name package expected <<<"$row"
    wine_tool msiexec /i "$(wine_tool winepath -w "$scratch/$package" | tr -d '\r')" /qn || fail "the $name upgrade failed"
    [[ "$(uninstall_entries)" == 1 ]] || fail "after the $name upgrade there are $(uninstall_entries) uninstall entries"
    [[ "$(msi_version)" == "$expected" ]] || fail "after the $name upgrade the entry says version $(msi_version)"
    [[ -f "$machine_program/varnel.exe" ]] || fail "the $name upgrade lost the program"
    cmp -s "$machine_data/VARNEL.INI" "$scratch/machine.ini" || fail "the $name upgrade replaced the settings"
done
wine_tool msiexec /i "$(wine_tool winepath -w "$msi" | tr -d '\r')" /qn && fail "an older MSI installed over a newer one"
[[ "$(uninstall_entries)" == 1 && "$(msi_version)" == "$newer" ]] || fail "an older MSI changed the installed one"

# Both tasks the readme has an administrator create go with the MSI (where
# Wine's Task Scheduler answered above).
tasks_created=$created
for task in "Varnel" "Varnel server"; do
    $tasks_created || break
    tasks_created=false
    for _ in $(seq 20); do
        wine_tool schtasks /create /tn "$task" /xml "$(wine_tool winepath -w "$scratch/daily.xml" | tr -d '\r')" \
            >/dev/null 2>&1 && tasks_created=true && break
        sleep 0.5
    done
done
$tasks_created || echo "NOTE: Wine's Task Scheduler did not answer; the MSI's removal of the tasks is not checked" >&2

wine_tool msiexec /x "$(wine_tool winepath -w "$scratch/newer.msi" | tr -d '\r')" /qn || fail "the MSI did not uninstall"
[[ -e "$machine_program" ]] && fail "the program folder is still there: $(ls "$machine_program")"
[[ -e "$machine_menu/Varnel.lnk" ]] && fail "the MSI's Start-menu entry is still there"
[[ "$(uninstall_entries)" == 0 ]] || fail "the uninstall entry is still there"
wine_tool reg query "$source_key" >/dev/null 2>&1 && fail "the event source is still registered"
cmp -s "$machine_data/VARNEL.INI" "$scratch/machine.ini" || fail "uninstalling the MSI lost the settings"
if $tasks_created; then
    for task in "Varnel" "Varnel server"; do
        wine_tool schtasks /delete /tn "$task" /f >/dev/null 2>&1 && fail "uninstalling the MSI left the task $task"
    done
fi
[[ -f "$machine_data/readme.txt" && -f "$machine_data/VARNEL.LOG" ]] ||
    fail "uninstalling the MSI lost the readme or the run log"

# With a certificate made here, the programs (also those inside the zips,
# the installer and the MSIs), the installer and both MSIs are signed and
# verify against it: once from PEM files, once from a PKCS#12 file with a
# password, which never shows on a command line.
sign_dir="$scratch/signing"
rm -rf "$sign_dir" && mkdir -p "$sign_dir"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$sign_dir/key.pem" -out "$sign_dir/cert.pem" -days 2 \
    -subj "/CN=Varnel test signing" -addext "extendedKeyUsage=codeSigning" 2>/dev/null ||
    fail "no test certificate was made"
openssl pkcs12 -export -inkey "$sign_dir/key.pem" -in "$sign_dir/cert.pem" -out "$sign_dir/cert.p12" \
    -passout pass:test-secret || fail "no PKCS#12 file was made"
signed_files=("varnel-$version-win32/varnel.exe" "varnel-$version-win64/varnel.exe" "varnel-$version-win32-setup.exe"
    "varnel-$version-x64.msi" "varnel-$version-x86.msi")
for way in pem pkcs12; do
    if [[ $way == pem ]]; then
        credentials=(VARNEL_SIGN_CERT="$sign_dir/cert.pem" VARNEL_SIGN_KEY="$sign_dir/key.pem")
    else
        credentials=(VARNEL_SIGN_PKCS12="$sign_dir/cert.p12" VARNEL_SIGN_PASSWORD=test-secret)
    fi
    env "${credentials[@]}" "$source_dir/cmake/windows/make-packages.sh" "$source_dir" "$scratch" \
        >"$scratch/packages.out" 2>&1 || fail "$way: the signed packages were not built: $(cat "$scratch/packages.out")"
    grep -q 'not signed' "$scratch/packages.out" && fail "$way: signing said it did not sign"
    for file in "${signed_files[@]}"; do
        osslsigncode verify -CAfile "$sign_dir/cert.pem" -in "$scratch/$file" >"$sign_dir/verify.out" 2>&1 ||
            fail "$way: $file does not verify: $(tail -n 3 "$sign_dir/verify.out")"
    done
    unzip -p "$scratch/varnel-$version-win64.zip" varnel.exe >"$sign_dir/zipped.exe"
    osslsigncode verify -CAfile "$sign_dir/cert.pem" -in "$sign_dir/zipped.exe" >/dev/null 2>&1 ||
        fail "$way: the zip's program is not signed"
done

if ((failures > 0)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "Windows packages built, installed, run and uninstalled"
