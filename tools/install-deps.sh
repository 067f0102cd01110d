#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing. It prints one line
# per step; apt's own output goes to build/install-deps.log, whose end is shown if a step fails.
# Usage: tools/install-deps.sh build|run|test|format|tidy|fuzz|package|bench
# The names carry no compiler version, so that they mean the default one of each Debian release.
set -euo pipefail

build=(cmake ninja-build g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
    libxcb-randr0-dev pkgconf libice-dev libsm-dev fonts-liberation fonts-freefont-ttf)
# A private X server with a window manager and a session bus, as tools/with-xvfb.sh starts them.
display=(xvfb openbox x11-utils dbus-x11 at-spi2-core python3-pyatspi)
# The file systems the settings save is tested on through FUSE: FAT, exFAT and bindfs (losetup,
# for exFAT as root, comes with mount).
fuse=(fuse3 fusefat dosfstools exfat-fuse exfatprogs bindfs)
case "${1:-build}" in
build) packages=("${build[@]}") ;;
# Without the Wayland plugin the window could open only through X.
run) packages=("${build[@]}" qt6-wayland) ;;
# The other desktops the tests start (tools/with-desktop.sh): i3, and weston with Qt's Wayland
# plugin; i3-msg comes with i3-wm. Then the window managers the placement tests meet: the
# stacking ones users run (pekwm and matchbox put a window's inside at the corner asked for,
# Window Maker takes a maximized state in one direction, blackbox restores to other bounds), KDE's
# with its Breeze frames, and KDE's Wayland compositor; and Xorg with its dummy driver, for a
# desktop of two monitors (tools/with-desktop.sh monitors).
test) packages=("${build[@]}" "${display[@]}" clang-format desktop-file-utils appstream dpkg-dev
    file i3-wm weston qt6-wayland adwaita-qt6
    xfwm4 icewm mutter fluxbox pekwm wmaker blackbox matchbox-window-manager
    kwin-x11 kwin-style-breeze
    kwin-wayland
    xserver-xorg-core xserver-xorg-video-dummy
    "${fuse[@]}") ;;
format) packages=(clang-format) ;;
tidy) packages=("${build[@]}" clang-tidy) ;;
fuzz) packages=("${build[@]}" clang libclang-rt-dev) ;;
package) packages=("${build[@]}" dpkg-dev file) ;;
# The bench moves a program between two time zones of tzdata's.
bench) packages=("${build[@]}" "${display[@]}" python3 python3-xlib valgrind tzdata) ;;
*)
    echo "install-deps: unknown task: $1" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# apt must never stop to ask: debconf's questions take their defaults, under sudo too.
if [[ $(id -u) -eq 0 ]]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null; then
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-deps: install them as root with this command, then run make again:" >&2
    echo "    su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'" >&2
    exit 1
fi

root=$(cd "$(dirname "$0")/.." && pwd)
log=$root/build/install-deps.log
# Under sudo the build tree and the log are made as the user who called it, so they stay theirs.
as_user=()
if [[ $(id -u) -eq 0 && -n ${SUDO_UID:-} && $SUDO_UID != 0 ]]; then
    as_user=(setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --clear-groups --)
fi
"${as_user[@]}" mkdir -p "$root/build"
[[ -e $log ]] || "${as_user[@]}" touch "$log"
echo "== $(date -u +%FT%TZ) tools/install-deps.sh ${1:-build}" >>"$log"

# Runs one step with its output in the log; on failure shows the log's end and stops.
logged() {
    if ! "$@" >>"$log" 2>&1; then
        echo "install-deps: failed: $*" >&2
        echo "install-deps: the end of $log:" >&2
        tail -n 25 "$log" >&2
        exit 1
    fi
}

if [[ ${as_root[0]} == sudo ]] && ! sudo -n true 2>/dev/null; then
    echo "install-deps: sudo asks for your password to install: ${missing[*]}"
fi
echo "install-deps: updating the package lists (apt's output: build/install-deps.log)"
logged "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update

# What apt will fetch, to say how much in the one line that follows: the missing packages by
# name, and how many more apt installs because they need them.
apt_install=(apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends)
plan=$(apt-get -s -qq install --no-install-recommends "${missing[@]}" 2>>"$log" || true)
count=$(grep -c '^Inst ' <<<"$plan" || true)
bytes=$(apt-get -qq --print-uris install --no-install-recommends "${missing[@]}" 2>>"$log" |
    awk '{ sum += $3 } END { print sum + 0 }' || true)
plural() { if [[ $1 -eq 1 ]]; then echo "$1 $2"; else echo "$1 $2s"; fi; }
# Nothing for apt to install (a package it counts as there already) is nothing to report.
if [[ ${count:-0} -gt 0 ]]; then
    what="$(plural "${#missing[@]}" "missing package") (${missing[*]})"
    more=$((count - ${#missing[@]}))
    [[ $more -le 0 ]] || what+=" and $(plural "$more" package) they need"
    # apt's cache may hold them all already.
    if [[ ${bytes:-0} -ge 1000000 ]]; then
        what+=": $((bytes / 1000000)) MB to download"
    elif [[ ${bytes:-0} -gt 0 ]]; then
        what+=": $(((bytes + 999) / 1000)) kB to download"
    fi
    echo "install-deps: installing $what"
fi
started=$SECONDS
logged "${as_root[@]}" "${apt_install[@]}" "${missing[@]}"
[[ ${count:-0} -eq 0 ]] || echo "install-deps: installed in $((SECONDS - started)) s"
