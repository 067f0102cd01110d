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
#   pekwm        Xvfb with pekwm, which sets no _NET_FRAME_EXTENTS
#   wmaker       Xvfb with Window Maker and its dock
#   blackbox     Xvfb with blackbox and its toolbar
#   matchbox     Xvfb with matchbox, which gives a main window the whole screen
#   noanswer     Xvfb with the tests' own window manager, which lists the frame request among
#                what it supports but never answers it ($DAYGLASS_TEST_WINDOW_MANAGER)
#   lateanswer   the same window manager answering the frame request only after 500 ms
#   emptyanswer  the same answering the frame request at once with no frame, and telling the
#                frame 100 ms after framing the window, iconic meanwhile (as mutter 47 on does)
#   tiles        the same as a tiling window manager with one tile, the whole screen, marking the
#                windows in it maximized (as i3 4.24 does)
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
# Debian ships but is not installed is an error, as `make test` installs it. Everything the desktop
# runs, its session bus and the services that bus starts, and the command run on it, have a home
# folder and XDG folders of their own (tools/with-home.sh), so that no user's settings reach them
# and nothing they write reaches the user's home; the window managers that register services have
# a D-Bus session of their own too, so that no other desktop's services reach them.
set -euo pipefail

desktop=${1:?usage: tools/with-desktop.sh DESKTOP command...}
shift

declare -A packagesOf=([openbox]=openbox [i3]=i3-wm [i3floating]=i3-wm [xfwm4]=xfwm4
    [icewm]=icewm [mutter]=mutter [fluxbox]=fluxbox [kwin]="kwin-x11 kwin-style-breeze"
    [pekwm]=pekwm [wmaker]=wmaker [blackbox]=blackbox [matchbox]=matchbox-window-manager
    [noanswer]=xvfb [lateanswer]=xvfb [emptyanswer]=xvfb [tiles]=xvfb [weston]=weston
    [kwinwayland]=kwin-wayland [bare]=xvfb [monitors]="xserver-xorg-video-dummy openbox")
declare -A commandOf=([openbox]=openbox [i3]=i3 [i3floating]=i3 [xfwm4]=xfwm4 [icewm]=icewm
    [mutter]=mutter [fluxbox]=fluxbox [kwin]=kwin_x11 [pekwm]=pekwm [wmaker]=wmaker
    [blackbox]=blackbox [matchbox]=matchbox-window-manager [noanswer]=Xvfb [lateanswer]=Xvfb
    [emptyanswer]=Xvfb [tiles]=Xvfb [weston]=weston [kwinwayland]=kwin_wayland [bare]=Xvfb
    [monitors]=openbox)
[[ -n "${packagesOf[$desktop]:-}" ]] || { echo "with-desktop: unknown desktop: $desktop" >&2; exit 2; }
read -r -a packages <<<"${packagesOf[$desktop]}"
wayland=false
[[ $desktop == weston || $desktop == kwinwayland ]] && wayland=true

installed() { [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == "install ok installed" ]]; }
needed=("${commandOf[$desktop]}")
$wayland || needed+=(Xvfb xprop)
[[ $desktop == mutter || $desktop == kwin || $desktop == kwinwayland || $desktop == xfwm4 ]] &&
    needed+=(dbus-daemon)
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
if [[ $desktop == noanswer || $desktop == lateanswer || $desktop == emptyanswer ||
    $desktop == tiles ]] &&
    [[ ! -x ${DAYGLASS_TEST_WINDOW_MANAGER:-} ]]; then
    echo "with-desktop: $desktop needs DAYGLASS_TEST_WINDOW_MANAGER, the tests' window manager" >&2
    exit 2
fi

. "$(dirname "$0")/with-home.sh"
. "$(dirname "$0")/desktop-processes.sh"
workdir=$(mktemp -d)
pids=()
busAddress=
# The desktop's processes, and the services its bus started, end before their home goes.
cleanup() {
    [[ -z $busAddress ]] || mapfile -t -O "${#pids[@]}" pids < <(busClients "$busAddress")
    endProcesses "${pids[@]}"
    rm -rf "$workdir"
}
trap cleanup EXIT
homeOfItsOwn "$workdir"
home=$HOME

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

# A session bus for the window manager alone (KWin and mutter register their services on it,
# xfwm4 reads its settings through xfconfd, which its bus starts).
privateBus() {
    sessionBus "$workdir"
    pids+=("$busPid")
}

if $wayland; then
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
        env -u DISPLAY -u WAYLAND_DISPLAY -u KDE_FULL_SESSION \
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
case $desktop in
openbox | monitors) openbox >"$workdir/desktop.log" 2>&1 & ;;
i3 | i3floating)
    # No bar, no wizard: the whole screen is the one tiled workspace. Without the version line
    # i3 takes the file for an old one, converts it and adds a bar.
    printf '# i3 config file (v4)\nfont pango:monospace 8\n' >"$workdir/i3.config"
    [[ $desktop == i3 ]] || printf 'for_window [class=".*"] floating enable\n' >>"$workdir/i3.config"
    i3 -c "$workdir/i3.config" >"$workdir/desktop.log" 2>&1 &
    ;;
xfwm4)
    privateBus
    DBUS_SESSION_BUS_ADDRESS=$busAddress xfwm4 --compositor=off --sm-client-disable \
        >"$workdir/desktop.log" 2>&1 &
    ;;
icewm) icewm >"$workdir/desktop.log" 2>&1 & ;;
fluxbox) fluxbox >"$workdir/desktop.log" 2>&1 & ;;
pekwm) pekwm >"$workdir/desktop.log" 2>&1 & ;;
# Debian's wmaker is a script that lays out the home's GNUstep folder, then becomes the window
# manager itself.
wmaker) wmaker >"$workdir/desktop.log" 2>&1 & ;;
blackbox) blackbox >"$workdir/desktop.log" 2>&1 & ;;
matchbox) matchbox-window-manager >"$workdir/desktop.log" 2>&1 & ;;
mutter)
    privateBus
    DBUS_SESSION_BUS_ADDRESS=$busAddress mutter --x11 --replace --sm-disable \
        >"$workdir/desktop.log" 2>&1 &
    ;;
kwin)
    # Breeze, as on a Plasma desktop, without the compositor, which only draws shadows here.
    printf '[org.kde.kdecoration2]\nlibrary=org.kde.breeze\ntheme=Breeze\n' >"$home/.config/kwinrc"
    privateBus
    env -u KDE_FULL_SESSION DBUS_SESSION_BUS_ADDRESS="$busAddress" \
        QT_QPA_PLATFORM=xcb KWIN_COMPOSE=N kwin_x11 --replace >"$workdir/desktop.log" 2>&1 &
    ;;
noanswer) "$DAYGLASS_TEST_WINDOW_MANAGER" >"$workdir/desktop.log" 2>&1 & ;;
lateanswer)
    "$DAYGLASS_TEST_WINDOW_MANAGER" --answer-after=500 >"$workdir/desktop.log" 2>&1 &
    ;;
emptyanswer)
    "$DAYGLASS_TEST_WINDOW_MANAGER" --answer-empty >"$workdir/desktop.log" 2>&1 &
    ;;
tiles) "$DAYGLASS_TEST_WINDOW_MANAGER" --tile >"$workdir/desktop.log" 2>&1 & ;;
esac
pids+=($!)
if ! "$(dirname "$0")/await-window-manager.sh" "${pids[-1]}"; then
    echo "with-desktop: $desktop did not start; its output:" >&2
    tail -n 20 "$workdir/desktop.log" >&2 || true
    exit 1
fi

"$@"
