#!/usr/bin/env bash
# Runs a command on a private desktop of its own, so that tests meet the desktops users run:
#   openbox      Xvfb with openbox (a stacking window manager that draws frames)
#   i3           Xvfb with i3 in its default tiling layout, without a bar
#   i3floating   the same, with every window floating, as users float dialogs and small tools
#   xfwm4        Xvfb with Xfce's window manager, its compositor off
#   icewm        Xvfb with IceWM and its taskbar
#   mutter       Xvfb with GNOME's window manager in its X11 mode
#   fluxbox      Xvfb with fluxbox and its toolbar
#   kwin         Xvfb with KDE's window manager (kwin_x11) and its Breeze frames
#   noanswer     Xvfb with the tests' own window manager, which lists the frame request among
#                what it supports but never answers it ($DAYGLASS_TEST_WINDOW_MANAGER)
#   lateanswer   the same window manager answering the frame request only after 500 ms
#   emptyanswer  the same answering the frame request at once with no frame, and telling the
#                frame 100 ms after framing the window, iconic meanwhile (as mutter 47 on does)
#   weston       weston's headless backend; the command talks native Wayland to it
#   kwinwayland  KDE's Wayland compositor (kwin_wayland) on its virtual backend, native Wayland
#   bare         Xvfb alone, for a test that plays the window manager itself
#   monitors     two monitors of 1280 × 1024 side by side, the left one primary, with openbox:
#                Xorg with its dummy driver and two RandR outputs (tools/two-monitors.xorg.conf),
#                which Xvfb cannot give, started as an ordinary process (the dummy driver needs no
#                root and no console); QT_SCREEN_SCALE_FACTORS="1;2" (left first) gives each its
#                scale, as a Plasma X11 session does for a laptop's panel beside a monitor
# Usage: tools/with-desktop.sh DESKTOP command [arguments...]
# A desktop whose package Debian does not ship here skips the command (status 77); one that
# Debian ships but is not installed is an error, as `make test` installs it. Each window manager
# runs with a home folder and a D-Bus session of its own, so that no user's settings and no other
# desktop's services reach it.
set -euo pipefail

desktop=${1:?usage: tools/with-desktop.sh DESKTOP command...}
shift

declare -A packagesOf=([openbox]=openbox [i3]=i3-wm [i3floating]=i3-wm [xfwm4]=xfwm4
    [icewm]=icewm [mutter]=mutter [fluxbox]=fluxbox [kwin]="kwin-x11 kwin-style-breeze"
    [noanswer]=xvfb [lateanswer]=xvfb [emptyanswer]=xvfb [weston]=weston
    [kwinwayland]=kwin-wayland [bare]=xvfb [monitors]="xserver-xorg-video-dummy openbox")
declare -A commandOf=([openbox]=openbox [i3]=i3 [i3floating]=i3 [xfwm4]=xfwm4 [icewm]=icewm
    [mutter]=mutter [fluxbox]=fluxbox [kwin]=kwin_x11 [noanswer]=Xvfb [lateanswer]=Xvfb
    [emptyanswer]=Xvfb [weston]=weston [kwinwayland]=kwin_wayland [bare]=Xvfb [monitors]=openbox)
[[ -n "${packagesOf[$desktop]:-}" ]] || { echo "with-desktop: unknown desktop: $desktop" >&2; exit 2; }
read -r -a packages <<<"${packagesOf[$desktop]}"
wayland=false
[[ $desktop == weston || $desktop == kwinwayland ]] && wayland=true

installed() { [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == "install ok installed" ]]; }
needed=("${commandOf[$desktop]}")
$wayland || needed+=(Xvfb xprop)
[[ $desktop == mutter || $desktop == kwin || $desktop == kwinwayland ]] && needed+=(dbus-daemon)
missing=false
for program in "${needed[@]}"; do
    command -v "$program" >/dev/null || missing=true
done
# Xorg itself is not on PATH (/usr/bin/Xorg may be the wrapper for console users alone).
xorg=/usr/lib/xorg/Xorg
[[ $desktop == monitors ]] && { [[ -x $xorg ]] && installed xserver-xorg-video-dummy || missing=true; }
# A package that brings no command of its own (Breeze's frames for KWin) is asked of dpkg.
[[ $desktop == kwin ]] && ! installed kwin-style-breeze && missing=true
if $missing; then
    for package in "${packages[@]}"; do
        if ! apt-cache show "$package" >/dev/null 2>&1; then
            echo "skipped: Debian has no $package here"
            exit 77
        fi
    done
    echo "with-desktop: $desktop is not fully installed: run tools/install-deps.sh test" >&2
    exit 1
fi
# Releases after GNOME 48 have no X11 mode left.
if [[ $desktop == mutter ]] && ! mutter --help 2>&1 | grep -q -- '--x11'; then
    echo "skipped: this mutter runs only as a Wayland compositor"
    exit 77
fi
if [[ $desktop == noanswer || $desktop == lateanswer || $desktop == emptyanswer ]] &&
    [[ ! -x ${DAYGLASS_TEST_WINDOW_MANAGER:-} ]]; then
    echo "with-desktop: $desktop needs DAYGLASS_TEST_WINDOW_MANAGER, the tests' window manager" >&2
    exit 2
fi

workdir=$(mktemp -d)
pids=()
# The desktop's processes are ended before their home goes: xfwm4 writes its settings as it
# exits, and a folder removed meanwhile is not empty when rm comes to it. One still running after
# a second is killed (fluxbox takes its time over a SIGTERM).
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
mkdir "$workdir/home"

# Waits until `condition` (a command) succeeds while the last process started runs, at most a
# minute (a loaded machine is slow).
await() {
    local what=$1
    shift
    local deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
        "$@" && return 0
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.05
    done
    echo "with-desktop: $what did not start; its output:" >&2
    tail -n 20 "$workdir/desktop.log" >&2 || true
    exit 1
}

# A session bus for the window manager alone (KWin and mutter register their services on it).
privateBus() {
    dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$workdir/bus" 5>"$workdir/buspid"
    pids+=("$(head -n1 "$workdir/buspid")")
    busAddress=$(head -n1 "$workdir/bus")
}

if $wayland; then
    export XDG_RUNTIME_DIR=$workdir/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    if [[ $desktop == weston ]]; then
        weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 --width=1280 \
            --height=1024 >"$workdir/desktop.log" 2>&1 &
    else
        # Debian gives kwin_wayland a file capability, which the kernel refuses to grant where
        # the bounding set lacks it (Docker's default): a copy without it runs everywhere. The
        # copy keeps its name, by which KWin's platform plugin knows its compositor.
        mkdir "$workdir/bin"
        cp "$(command -v kwin_wayland)" "$workdir/bin/kwin_wayland"
        privateBus
        env -u DISPLAY -u WAYLAND_DISPLAY -u KDE_FULL_SESSION HOME="$workdir/home" \
            DBUS_SESSION_BUS_ADDRESS="$busAddress" "$workdir/bin/kwin_wayland" --virtual \
            --socket=wayland-test --width=1280 --height=1024 --no-lockscreen \
            --no-global-shortcuts --no-kactivities >"$workdir/desktop.log" 2>&1 &
    fi
    pids+=($!)
    await "$desktop" test -S "$XDG_RUNTIME_DIR/wayland-test"
    export WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland
    unset DISPLAY
    "$@"
    exit
fi

# -noreset: a server that resets when its last client leaves drops whoever connects meanwhile,
# such as the window manager while the waits here poll the screen with xprop.
if [[ $desktop == monitors ]]; then
    # A folder of the run's own in place of /etc/X11/xorg.conf.d, whose sections (a graphics
    # card's, an input device's) have no place here; Xorg wants a file in it.
    mkdir "$workdir/xorg.conf.d"
    echo '# Only two-monitors.xorg.conf counts.' >"$workdir/xorg.conf.d/00-none.conf"
    "$xorg" -displayfd 3 -nolisten tcp -noreset -novtswitch \
        -config "$(cd "$(dirname "$0")" && pwd)/two-monitors.xorg.conf" \
        -configdir "$workdir/xorg.conf.d" -logfile "$workdir/Xorg.log" 3>"$workdir/display" \
        >"$workdir/desktop.log" 2>&1 &
else
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$workdir/display" \
        >/dev/null 2>&1 &
fi
pids+=($!)
await "the X server" test -s "$workdir/display"
DISPLAY=":$(head -n1 "$workdir/display")"
export DISPLAY QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

if [[ $desktop == bare ]]; then
    "$@"
    exit
fi
home=$workdir/home
case $desktop in
# openbox with the caller's home, as it ran before the other desktops came: with a home of its
# own, Debian 13's openbox left the top panel's strut out of the work area.
openbox) openbox >"$workdir/desktop.log" 2>&1 & ;;
monitors) HOME=$home openbox >"$workdir/desktop.log" 2>&1 & ;;
i3 | i3floating)
    # No bar, no wizard: the whole screen is the one tiled workspace. Without the version line
    # i3 takes the file for an old one, converts it and adds a bar.
    printf '# i3 config file (v4)\nfont pango:monospace 8\n' >"$workdir/i3.config"
    [[ $desktop == i3 ]] || printf 'for_window [class=".*"] floating enable\n' >>"$workdir/i3.config"
    HOME=$home i3 -c "$workdir/i3.config" >"$workdir/desktop.log" 2>&1 &
    ;;
xfwm4) HOME=$home xfwm4 --compositor=off --sm-client-disable >"$workdir/desktop.log" 2>&1 & ;;
icewm) HOME=$home icewm >"$workdir/desktop.log" 2>&1 & ;;
fluxbox) HOME=$home fluxbox >"$workdir/desktop.log" 2>&1 & ;;
mutter)
    privateBus
    HOME=$home DBUS_SESSION_BUS_ADDRESS=$busAddress mutter --x11 --replace --sm-disable \
        >"$workdir/desktop.log" 2>&1 &
    ;;
kwin)
    # Breeze, as on a Plasma desktop, without the compositor, which only draws shadows here.
    mkdir -p "$home/.config"
    printf '[org.kde.kdecoration2]\nlibrary=org.kde.breeze\ntheme=Breeze\n' >"$home/.config/kwinrc"
    privateBus
    env -u KDE_FULL_SESSION HOME="$home" DBUS_SESSION_BUS_ADDRESS="$busAddress" \
        QT_QPA_PLATFORM=xcb KWIN_COMPOSE=N kwin_x11 --replace >"$workdir/desktop.log" 2>&1 &
    ;;
noanswer) HOME=$home "$DAYGLASS_TEST_WINDOW_MANAGER" >"$workdir/desktop.log" 2>&1 & ;;
lateanswer)
    HOME=$home "$DAYGLASS_TEST_WINDOW_MANAGER" --answer-after=500 >"$workdir/desktop.log" 2>&1 &
    ;;
emptyanswer)
    HOME=$home "$DAYGLASS_TEST_WINDOW_MANAGER" --answer-empty >"$workdir/desktop.log" 2>&1 &
    ;;
esac
pids+=($!)
if ! "$(dirname "$0")/await-window-manager.sh" "${pids[-1]}"; then
    echo "with-desktop: $desktop did not start; its output:" >&2
    tail -n 20 "$workdir/desktop.log" >&2 || true
    exit 1
fi

"$@"
