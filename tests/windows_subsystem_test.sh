#!/usr/bin/env bash
# varnel.exe is a program of the window subsystem (no console opens beside
# its window), and its lines still arrive where the starter sends them: a
# pipe and a file (Wine hands a Unix process's descriptors over), or the
# starter's console when it handed over no handles, as a console does.
#   windows_subsystem_test.sh OBJDUMP PROGRAM BARE_STARTER WINE_RUN PREFIX VERSION
set -uo pipefail
objdump="$1"
program="$2"
bare_starter="$3"
wine_run="$4"
prefix="$5"
version="$6"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

subsystem="$("$objdump" -p "$program" | grep '^Subsystem')"
[[ $subsystem =~ ^Subsystem[[:space:]]+00000002[[:space:]] ]] || fail "not of the window subsystem: $subsystem"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

# Standard output through a pipe and into a file, each line with CR LF.
piped="$("$wine_run" "$prefix" "$program" --version </dev/null 2>/dev/null | od -An -c | tr -s ' \n' ' ')"
expected="$(printf 'varnel %s\r\n' "$version" | od -An -c | tr -s ' \n' ' ')"
[[ $piped == "$expected" ]] || fail "--version through a pipe gave: $piped"
"$wine_run" "$prefix" "$program" --help </dev/null >help.txt 2>/dev/null
grep -q '^  /A, /a     automatic run' help.txt || fail "--help into a file gave: $(cat help.txt)"
# There is no man page on Windows: the guide is the readme beside the program.
grep -q 'See readme.txt\.'$'\r''$' help.txt || fail "--help names another guide: $(tail -n 1 help.txt)"
# /? is what a Windows administrator tries first: the same text, no pass.
: >VARNEL.INI
"$wine_run" "$prefix" "$program" '/?' </dev/null >question.txt 2>/dev/null
cmp -s help.txt question.txt || fail "/? gave: $(cat question.txt)"
[[ ! -e VARNEL.LOG ]] || fail "/? ran the pass"
rm -f VARNEL.INI

# Standard error through a pipe, standard output left empty: a start
# without a display ends with its line.
: >VARNEL.INI
errors="$("$wine_run" "$prefix" "$program" 2>&1 >output.txt </dev/null | tr -d '\r')"
[[ $errors == "Varnel: cannot open the main window: "* ]] || fail "standard error through a pipe gave: $errors"
[[ ! -s output.txt ]] || fail "standard output got: $(cat output.txt)"

# A console on a pseudo terminal; the program finds no standard handles and
# writes to the console it was started from.
on_console="$(script -qec "'$wine_run' '$prefix' '$bare_starter' '$program' --version" /dev/null </dev/null |
    tr -d '\000\r' | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g')"
[[ $on_console == *"varnel $version"* ]] || fail "--version on the starter's console gave: $on_console"

# Nobody receives standard error (a scheduled task's start, here one with no
# handles and no console): a line that says why the run could not do its job
# goes to the Application event log, which Wine writes to its debug channel.
# An ordinary run writes nothing there; a start with standard error uses it.
events() {
    VARNEL_WINE_DEBUG=-all,err+eventlog "$wine_run" "$prefix" "$bare_starter" "$program" "$@" \
        </dev/null 2>&1 >/dev/null | tr -d '\r' | grep ':eventlog:ReportEvent'
}
printf '[Number]\r\nNumber=16\r\n' >VARNEL.INI
logged="$(events /A)"
[[ $logged == *':err:eventlog:ReportEventW L"Invalid number of files to check! (max. 15)"' ]] ||
    fail "the refusal without a receiver gave the event log: $logged"
printf '[Log]\r\nL=missing\\VARNEL.LOG\r\n' >VARNEL.INI
logged="$(events /A)"
[[ $logged == *'ReportEventW L"Varnel: '*'missing\\VARNEL.LOG'* ]] ||
    fail "a start without a run log gave the event log: $logged"
# Each kind of line has its own event ID and level (readme.txt lists them):
# Wine's stub shows the type and ID it was given, its channel the level.
event_of() {
    VARNEL_WINE_DEBUG=-all,+eventlog,fixme+advapi "$wine_run" "$prefix" "$bare_starter" "$program" "$@" \
        </dev/null 2>&1 >/dev/null | tr -d '\r' | grep 'ReportEventW' |
        sed -n 's/.*fixme:advapi:ReportEventW ([^,]*,\(0x[0-9a-f]*\),[^,]*,\(0x[0-9a-f]*\),.*/\1 \2/p;
                s/.*:\(err\|warn\|trace\):eventlog:ReportEventW .*/\1/p' | tr '\n' ' '
}
mkdir -p folder
while IFS='|' read -r kind settings args expected; do
    printf '%b' "$settings" >VARNEL.INI
    [[ -n $settings ]] || rm -f VARNEL.INI
    # The starter hands its one parameter over as the rest of the line.
    got="$(event_of "$args")"
    [[ $got == "$expected " ]] || fail "$kind gave the event: $got (expected $expected)"
done <<'KINDS'
refusal|[Number]\r\nNumber=16\r\n|/A|0x0001 0x00000001 err
settings not readable||/A /E|0x0001 0x00000002 err
no run log|[Log]\r\nL=missing\\VARNEL.LOG\r\n|/A|0x0001 0x00000003 err
definition not handled|[Files]\r\nF1=folder\r\n|/A|0x0002 0x00000004 warn
information|[Files]\r\nF1=a.log\r\n||0x0004 0x00000005 trace
KINDS
rm -rf folder
printf '[Files]\r\nF1=a.log\r\n' >VARNEL.INI
logged="$(events /A)"
[[ -z $logged ]] || fail "an ordinary run wrote to the event log: $logged"
[[ -s VARNEL.LOG ]] || fail "the ordinary run wrote no run log"
printf '[Number]\r\nNumber=16\r\n' >VARNEL.INI
logged="$(VARNEL_WINE_DEBUG=-all,err+eventlog "$wine_run" "$prefix" "$program" /A </dev/null 2>&1 >/dev/null |
    tr -d '\r')"
[[ $logged == 'Invalid number of files to check! (max. 15)' ]] ||
    fail "with standard error there, the refusal gave: $logged"

# A scheduled /A run loads no window library: the program imports only
# KERNEL32 and the C runtime, and the window's DLLs come in at the window's
# first call into them (here a refusal's message box, which without a
# display is not shown).
imports="$("$objdump" -p "$program" | sed -n 's/.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')"
[[ $imports == "KERNEL32.DLL MSVCRT.DLL " ]] || fail "the program imports: $imports"
# The DLLs the program's own thread loaded, from Wine's loader trace.
loaded() {
    VARNEL_WINE_DEBUG=-all,+loaddll "$wine_run" "$prefix" "$program" "$@" </dev/null 2>&1 >/dev/null | tr -d '\r' |
        awk '/Loaded L".*varnel\.exe"/ { split($0, f, ":"); tid = f[1] }
             tid != "" && index($0, tid ":") == 1 && /Loaded L"/ { sub(/.*\\/, ""); sub(/".*/, ""); print tolower($0) }' |
        sort -u | tr '\n' ' '
}
printf '[Files]\r\nF1=a.log\r\n' >VARNEL.INI
dlls="$(loaded /A)"
[[ $dlls == *kernel32.dll* ]] || fail "no loader trace of the /A run: $dlls"
for dll in user32.dll gdi32.dll comctl32.dll win32u.dll imm32.dll uxtheme.dll; do
    [[ " $dlls " == *" $dll "* ]] && fail "the /A run loaded $dll: $dlls"
done
printf '[Number]\r\nNumber=16\r\n' >VARNEL.INI
dlls="$(loaded /A)"
[[ " $dlls " == *" user32.dll "* ]] || fail "the refusal's message box did not load user32.dll: $dlls"
rm -f VARNEL.INI VARNEL.LOG

exit $((failures > 0))
