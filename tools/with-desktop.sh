#!/usr/bin/env bash
# Runs a command on a private desktop of its own, so that tests meet the desktops users run:
#   openbox      Xvfb with openbox (a stacking window manager that draws frames)
#   i3           Xvfb with i3 in its default tiling layout, without a bar
#   weston       weston's headless backend; the command talks native Wayland to it
#   bare         Xvfb alone, for a test that plays the window manager itself
# Usage: tools/with-desktop.sh DESKTOP command [arguments...]
# A desktop whose package Debian does not ship here skips the command (status 77); one that
# Debian ships but is not installed is an error, as `make test` installs it.
set -euo pipefail

desktop=${1:?usage: tools/with-desktop.sh openbox|i3|weston command...}
shift

declare -A packageOf=([openbox]=openbox [i3]=i3-wm [weston]=weston [bare]=xvfb)
declare -A commandOf=([openbox]=openbox [i3]=i3 [weston]=weston [bare]=Xvfb)
[[ -n "${packageOf[$desktop]:-}" ]] || { echo "with-desktop: unknown desktop: $desktop" >&2; exit 2; }
needed=("${commandOf[$desktop]}")
[[ $desktop == weston ]] || needed+=(Xvfb xprop)
for program in "${needed[@]}"; do
    command -v "$program" >/dev/null && continue
    if ! apt-cache show "${packageOf[$desktop]}" >/dev/null 2>&1; then
        echo "skipped: Debian has no ${packageOf[$desktop]} here"
        exit 77
    fi
    echo "with-desktop: $program is missing: run tools/install-deps.sh test" >&2
    exit 1
done

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$workdir"
}
trap cleanup EXIT

# Waits until `condition` (a command) succeeds, at most a minute (a loaded machine is slow).
await() {
    local what=$1
    shift
    for _ in $(seq 1200); do
        "$@" && return 0
        sleep 0.05
    done
    echo "with-desktop: $what did not start" >&2
    exit 1
}

if [[ $desktop == weston ]]; then
    export XDG_RUNTIME_DIR=$workdir/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 --width=1280 \
        --height=1024 >"$workdir/weston.log" 2>&1 &
    pids+=($!)
    await weston test -S "$XDG_RUNTIME_DIR/wayland-test"
    export WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland
    unset DISPLAY
    "$@"
    exit
fi

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$workdir/display" >/dev/null 2>&1 &
pids+=($!)
await Xvfb test -s "$workdir/display"
DISPLAY=":$(head -n1 "$workdir/display")"
export DISPLAY QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

if [[ $desktop == bare ]]; then
    "$@"
    exit
fi
case $desktop in
openbox) openbox >/dev/null 2>&1 & ;;
i3)
    # No bar, no wizard: the whole screen is the one tiled workspace.
    printf 'font pango:monospace 8\n' >"$workdir/i3.config"
    i3 -c "$workdir/i3.config" >"$workdir/i3.log" 2>&1 &
    ;;
esac
pids+=($!)
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
await "$desktop" managed

"$@"
