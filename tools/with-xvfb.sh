#!/usr/bin/env bash
# Runs a command with a private X server (Xvfb), a window manager (openbox) and a D-Bus session,
# so that tests can map real windows and read them through the accessibility bus.
#
# Nothing here writes into the caller's home: the server, the window manager, the bus and the
# services the bus starts have a home and XDG folders of their own (tools/with-home.sh), and the
# command gets a fresh empty home of the run's own, $DAYGLASS_RUN_HOME, with no XDG folder set,
# as a new user's home is. The test suite's last test checks that this home is still empty: what
# any test, or anything a test starts, wrote into its home instead of one of its own shows there.
set -euo pipefail
. "$(dirname "$0")/with-home.sh"
. "$(dirname "$0")/desktop-processes.sh"

workdir=$(mktemp -d)
pids=()
busAddress=
cleanup() {
    [[ -z $busAddress ]] || mapfile -t -O "${#pids[@]}" pids < <(busClients "$busAddress")
    endProcesses "${pids[@]}"
    rm -rf --one-file-system "$workdir"
}
trap cleanup EXIT
homeOfItsOwn "$workdir/desktop"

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
    sessionBus "$workdir"
    pids+=("$busPid")
    export DBUS_SESSION_BUS_ADDRESS=$busAddress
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

mkdir "$workdir/home"
mkdir -m 700 "$workdir/runtime"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
export HOME=$workdir/home XDG_RUNTIME_DIR=$workdir/runtime DAYGLASS_RUN_HOME=$workdir/home
"$@"
