#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing.
# Usage: tools/install-deps.sh run|test|fuzz|package|bench
set -euo pipefail

build=(cmake ninja-build g++ make qt6-base-dev qt6-base-dev-tools libgl-dev fonts-liberation
    pkgconf libice-dev libsm-dev)
case "${1:-run}" in
run) packages=("${build[@]}") ;;
test) packages=("${build[@]}" xvfb xauth openbox x11-utils clang-format desktop-file-utils
    appstream dpkg-dev file at-spi2-core python3-pyatspi dbus-x11) ;;
fuzz) packages=("${build[@]}" clang libclang-rt-14-dev) ;;
package) packages=("${build[@]}" dpkg-dev file) ;;
bench) packages=("${build[@]}" xvfb xauth openbox x11-utils at-spi2-core python3-pyatspi
    dbus-x11 python3) ;;
*)
    echo "unknown task: $1" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
