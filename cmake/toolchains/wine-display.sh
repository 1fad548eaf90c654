#!/bin/sh
# The X display that the Wine session of a test run shows its windows on:
#   wine-display.sh start|stop PREFIX
# starts (or stops) Xvfb with the openbox window manager and writes the
# display's name to PREFIX.display, which wine-run.sh reads. Wine's desktop
# is started by the first program of a session with that program's display:
# when it has none, no later program of the session can open a window, so
# the display is there before the session's server starts.
set -eu
prefix=$2
file="$prefix.display"
stop() {
    for name in openbox xvfb; do
        if [ -f "$prefix.$name.pid" ]; then
            kill "$(cat "$prefix.$name.pid")" 2>/dev/null || true
            rm -f "$prefix.$name.pid"
        fi
    done
    rm -f "$file"
}
case $1 in
start)
    stop
    mkdir -p "$(dirname "$prefix")"
    # Xvfb picks a free display itself and writes its number.
    number="$prefix.number"
    rm -f "$number"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" </dev/null >/dev/null 2>&1 &
    echo $! >"$prefix.xvfb.pid"
    for _ in $(seq 100); do
        [ -s "$number" ] && break
        sleep 0.1
    done
    display=":$(tr -d '\n' <"$number")"
    rm -f "$number"
    [ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 1; }
    DISPLAY=$display openbox </dev/null >/dev/null 2>&1 &
    echo $! >"$prefix.openbox.pid"
    # Managed once openbox has announced itself on the root window.
    for _ in $(seq 100); do
        DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    echo "$display" >"$file"
    ;;
stop)
    stop
    ;;
esac
