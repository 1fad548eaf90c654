#!/bin/sh
# Runs a Windows program under Wine for the tests and benchmarks:
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# PREFIX is the Wine prefix (each build folder has its own); the program
# gets no display, so no window can open and a run stays headless, unless
# VARNEL_WINE_DISPLAY is set: then it gets the test run's display, the one
# that wine-display.sh wrote to PREFIX.display.
#   wine-run.sh --server start|stop PREFIX [KEEPER.exe]
# starts or stops the one wineserver that all tests of a run share. Without
# it every program waits some seconds at its end for Wine's service
# processes to let go of the caller's output pipe.
set -eu
# VARNEL_WINE_DEBUG picks Wine's debug channels for a test that reads them.
export WINEDEBUG="${VARNEL_WINE_DEBUG:--all}"
# Mono and Gecko are never installed: the prefix needs neither, and asking
# for them would try to download.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY

server() {
    if [ -x /usr/lib/wine/wineserver64 ]; then
        echo /usr/lib/wine/wineserver64
    else
        echo /usr/lib/wine/wineserver32
    fi
}

if [ "$1" = --server ]; then
    export WINEPREFIX="$3"
    case $2 in
    start)
        mkdir -p "$WINEPREFIX"
        # Wine's desktop starts on the display of the session's first
        # program: the window tests' display, when there is one. A server
        # left from an earlier run may have its desktop elsewhere (or none),
        # so it makes way.
        if [ -f "$3.display" ]; then
            DISPLAY=$(cat "$3.display")
            export DISPLAY
            "$(server)" -k </dev/null >/dev/null 2>&1 || true
            "$(server)" -w </dev/null >/dev/null 2>&1 || true
        fi
        # Fails when a server for the prefix runs already, which is as good.
        "$(server)" -p </dev/null >/dev/null 2>&1 || true
        # The desktop is held on that display for the whole session (the
        # keeper's source says why).
        if [ -n "${DISPLAY:-}" ] && [ -n "${4:-}" ]; then
            rm -f "$3.desktop"
            VARNEL_WINE_DISPLAY=1 "$0" "$3" "$4" "Z:$3.desktop" </dev/null >/dev/null 2>&1 &
            for _ in $(seq 300); do
                [ -e "$3.desktop" ] && break
                sleep 0.1
            done
            [ -e "$3.desktop" ] || echo "wine-run.sh: no desktop on $DISPLAY" >&2
        fi
        # The first use makes the prefix; done once here, not in a test.
        /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
        ;;
    stop)
        "$(server)" -k </dev/null >/dev/null 2>&1 || true
        ;;
    esac
    exit 0
fi

export WINEPREFIX="$1"
shift
if [ -n "${VARNEL_WINE_DISPLAY:-}" ] && [ -f "$WINEPREFIX.display" ]; then
    DISPLAY=$(cat "$WINEPREFIX.display")
    export DISPLAY
fi
# A 64-bit program handed straight to the 64-bit loader starts in less than
# half the time; the PE header's machine field tells which it is.
pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')
if [ "$machine" = 8664 ]; then
    exec /usr/lib/wine/wine64 "$@"
fi
exec /usr/lib/wine/wine "$@"
