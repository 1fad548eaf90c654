#!/usr/bin/env bash
# Builds the Windows packages from release builds of their own:
#   make-packages.sh SOURCE_DIR OUT_DIR
# writes into OUT_DIR varnel-<version>-win32.zip and -win64.zip (the program,
# readme.txt, VARNEL.INI and the two Task Scheduler tasks, with Windows line
# ends, at the top of the zip so that they unpack into the folder chosen),
# the per-user installer varnel-<version>-win32-setup.exe, which holds both
# programs and installs the one that matches the system, and the per-machine
# packages varnel-<version>-x64.msi and -x86.msi.
# With a certificate in the environment (sign.sh says how) the programs, the
# installer and the MSIs are signed; without one a line says they are not.
# VARNEL_BUILD_NUMBER is the fourth part of the programs' version (default:
# the number of commits, or 0 outside a git checkout).
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
out="$2"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
version="$(sed -n 's/^project(varnel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
build_number="${VARNEL_BUILD_NUMBER:-$(git -C "$source_dir" rev-list --count HEAD 2>/dev/null || echo 0)}"
source "$source_dir/cmake/windows/sign.sh"
if varnel_signing_configured; then
    signing=true
else
    signing=false
    echo "Varnel: the Windows packages are not signed: no certificate in VARNEL_SIGN_PKCS12 or VARNEL_SIGN_CERT"
fi

# crlf SOURCE TARGET: the text with CR LF line ends, as Notepad and the
# INI readers of old Windows tools expect.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

data="$out/data"
rm -rf "$data" && mkdir -p "$data"
crlf "$source_dir/examples/windows/VARNEL.INI" "$data/VARNEL.INI"
crlf "$source_dir/examples/windows/readme.txt" "$data/readme.txt"
# Task Scheduler writes and reads its task files as UTF-16.
for task in varnel-task.xml varnel-server-task.xml; do
    crlf "$source_dir/examples/windows/$task" "$data/$task.utf8"
    iconv -f UTF-8 -t UTF-16 "$data/$task.utf8" >"$data/$task"
    rm "$data/$task.utf8"
done
files=(varnel.exe VARNEL.INI readme.txt varnel-task.xml varnel-server-task.xml)

for target in i686:win32 x86_64:win64; do
    arch="${target%%:*}"
    name="${target##*:}"
    build="$out/build-$name"
    cmake -S "$source_dir" -B "$build" -G Ninja --toolchain "$source_dir/cmake/toolchains/mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_WINDOW=OFF -DVARNEL_BUILD_NUMBER="$build_number" >/dev/null
    cmake --build "$build" --target varnel --parallel "$jobs" >/dev/null
    stage="$out/varnel-$version-$name"
    rm -rf "$stage" && mkdir -p "$stage"
    "$arch-w64-mingw32-strip" -o "$stage/varnel.exe" "$build/varnel.exe"
    # Signed before it goes into the zip, the installer and the MSI.
    ! $signing || varnel_sign "$stage/varnel.exe"
    cp "$data/VARNEL.INI" "$data/readme.txt" "$data/varnel-task.xml" "$data/varnel-server-task.xml" "$stage/"
    rm -f "$out/varnel-$version-$name.zip"
    (cd "$stage" && cmake -E tar cf "$out/varnel-$version-$name.zip" --format=zip "${files[@]}")
done
# The program's icon, as the build made it for the exe's resources.
icon="build-win64/ui/win32/varnel.ico"

makensis -V2 -DVERSION="$version" -DBUILD="$build_number" -DEXE32="$out/varnel-$version-win32/varnel.exe" \
    -DEXE64="$out/varnel-$version-win64/varnel.exe" -DDATA="$data" -DICON="$out/$icon" \
    -DOUTFILE="$out/varnel-$version-win32-setup.exe" "$source_dir/cmake/windows/varnel.nsi" >/dev/null

for target in x64:win64 x86:win32; do
    arch="${target%%:*}"
    "$source_dir/cmake/windows/make-msi.sh" "$source_dir" "$out" "$arch" "$version" \
        "varnel-$version-${target##*:}/varnel.exe" data "$icon" "varnel-$version-$arch.msi"
done
! $signing || varnel_sign "$out/varnel-$version-win32-setup.exe" "$out/varnel-$version-x64.msi" "$out/varnel-$version-x86.msi"
ls "$out"/varnel-"$version"-*.zip "$out/varnel-$version-win32-setup.exe" "$out"/varnel-"$version"-*.msi
