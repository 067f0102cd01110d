#!/usr/bin/env bash
# Runs a command with a private X server (Xvfb), a window manager (openbox) and a D-Bus session,
# so that tests can map real windows and read them through the accessibility bus.
set -euo pipefail

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$workdir"
}
trap cleanup EXIT

# -noreset: a server that resets when its last client leaves drops whoever connects meanwhile,
# such as the window manager while the waits here poll the screen with xprop.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$workdir/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    [[ -s "$workdir/display" ]] && break
    sleep 0.05
done
[[ -s "$workdir/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$workdir/display")"

if command -v dbus-daemon >/dev/null; then
    dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$workdir/bus" 5>"$workdir/buspid"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$workdir/bus")
    export DBUS_SESSION_BUS_ADDRESS
    pids+=("$(head -n1 "$workdir/buspid")")
fi

if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
    # The first test meets a desktop whose window manager manages windows already.
    if ! "$(dirname "$0")/await-window-manager.sh" "${pids[-1]}"; then
        echo "with-xvfb: openbox did not start" >&2
        exit 1
    fi
fi

"$@"
