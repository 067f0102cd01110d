#!/usr/bin/env bash
# Runs a command on a private desktop of two monitors side by side, 1280 × 1024 each, the left one
# primary, with openbox: an X server of its own with two RandR outputs, which Xvfb cannot give
# (one monitor per screen), so Xorg with its dummy driver, started as an ordinary process with a
# configuration of the run's own (no root, no console: the dummy driver needs neither). Each
# monitor's scale is Qt's to set, QT_SCREEN_SCALE_FACTORS="1;2" (left first), as a Plasma X11
# session sets it for a laptop's panel beside an ordinary monitor.
# Usage: tools/with-monitors.sh command [arguments...]
# Without Debian's dummy driver here the command is skipped (status 77); with the package in
# Debian but not installed it is an error, as `make test` installs it.
set -euo pipefail

xorg=/usr/lib/xorg/Xorg
driver=/usr/lib/xorg/modules/drivers/dummy_drv.so
if [[ ! -x $xorg || ! -e $driver ]] || ! command -v openbox >/dev/null || ! command -v xprop >/dev/null; then
    for package in xserver-xorg-core xserver-xorg-video-dummy openbox; do
        if ! apt-cache show "$package" >/dev/null 2>&1; then
            echo "skipped: Debian has no $package here"
            exit 77
        fi
    done
    echo "with-monitors: Xorg's dummy driver or openbox is missing: run tools/install-deps.sh test" >&2
    exit 1
fi

workdir=$(mktemp -d)
pids=()
# The desktop's processes end before their home goes; one still running after a second is killed.
cleanup() {
    local pid running
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for _ in $(seq 20); do
        running=false
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && running=true; done
        $running || break
        sleep 0.05
    done
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$workdir"
}
trap cleanup EXIT
mkdir "$workdir/home" "$workdir/xorg.conf.d"
# The run's own folder for configuration snippets, in place of /etc/X11/xorg.conf.d, whose
# sections (a graphics card's, an input device's) have no place here; Xorg wants a file in it.
echo '# Nothing: only xorg.conf counts.' >"$workdir/xorg.conf.d/00-none.conf"

# No input devices of the machine's (the tests press keys through XTEST), no console. Both outputs
# are enabled from the start, the right one at 1280,0; the mode of the second is given, since the
# dummy driver lists modes only for its first output.
cat >"$workdir/xorg.conf" <<'EOF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Monitor"
    Identifier "left"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
    Option "PreferredMode" "1280x1024"
    Option "Primary" "true"
EndSection
Section "Monitor"
    Identifier "right"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
    Option "PreferredMode" "1280x1024"
    Option "RightOf" "left"
    Option "Enable" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 32768
    Option "Monitor-DUMMY0" "left"
    Option "Monitor-DUMMY1" "right"
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "left"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2560 1024
    EndSubSection
EndSection
EOF

# -noreset, as for Xvfb: a server that resets when its last client leaves drops whoever connects
# meanwhile.
"$xorg" -displayfd 3 -nolisten tcp -noreset -novtswitch -config "$workdir/xorg.conf" \
    -configdir "$workdir/xorg.conf.d" -logfile "$workdir/Xorg.log" 3>"$workdir/display" \
    >"$workdir/xorg.out" 2>&1 &
pids+=($!)
deadline=$((SECONDS + 60))
until [[ -s $workdir/display ]]; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null || ((SECONDS >= deadline)); then
        echo "with-monitors: Xorg did not start; its log:" >&2
        grep -E '\((EE|WW)\)' "$workdir/Xorg.log" >&2 || tail -n 20 "$workdir/xorg.out" >&2 || true
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -n1 "$workdir/display")"
export DISPLAY QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

HOME=$workdir/home XDG_CONFIG_HOME=$workdir/home/.config XDG_DATA_HOME=$workdir/home/.local/share \
    XDG_CACHE_HOME=$workdir/home/.cache openbox >"$workdir/desktop.log" 2>&1 &
pids+=($!)
if ! "$(dirname "$0")/await-window-manager.sh" "${pids[-1]}"; then
    echo "with-monitors: openbox did not start; its output:" >&2
    tail -n 20 "$workdir/desktop.log" >&2 || true
    exit 1
fi

"$@"
