#!/usr/bin/env bash
# Waits until the window manager on $DISPLAY is ready: it owns the screen and manages windows.
# Usage: tools/await-window-manager.sh PID, the window manager's process, which must keep running;
# status 1 when it is not ready within a minute.
#
# The check window on the root is not the end of a window manager's start: openbox sets it before
# it reads its settings, and never manages a window mapped meanwhile (Debian 13's took 150 ms; a
# panel that a test mapped then never made the work area smaller). So ready is when it manages a
# window: a probe window is mapped, anew after 0.3 s, 0.6 s, 1.2 s..., until the window manager
# gives it WM_STATE and maps it.
set -euo pipefail

manager=${1:?usage: tools/await-window-manager.sh PID}
deadline=$((SECONDS + 60))
waiting() { kill -0 "$manager" 2>/dev/null && ((SECONDS < deadline)); }

until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    waiting || exit 1
    sleep 0.05
done

# The probe is asked about by its id, as xev tells it: a window manager that names its frame
# after the client (mutter 48's mutter-x11-frames) has a second window of the probe's name, the
# frame, which has no WM_STATE.
probeOutput=$(mktemp)
trap 'rm -f "$probeOutput"' EXIT
patience=6
while waiting; do
    stdbuf -oL xev -name dayglass-desktop-probe -geometry 16x16+0+0 >"$probeOutput" 2>/dev/null &
    probe=$!
    managed=false
    id=
    for _ in $(seq "$patience"); do
        [[ -n $id ]] || id=$(sed -n 's/^Outer window is \(0x[0-9a-f]*\),.*/\1/p' "$probeOutput")
        if [[ -n $id ]] && xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state'; then
            # Mapped too before it goes: Window Maker, whose probe went away between the two, now
            # and then kept the server grabbed, and no client could connect any more.
            until xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; do
                waiting || { kill "$probe" 2>/dev/null; exit 1; }
                sleep 0.05
            done
            managed=true
            break
        fi
        sleep 0.05
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    $managed && exit 0
    patience=$((patience * 2))
done
exit 1
