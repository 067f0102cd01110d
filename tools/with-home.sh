#!/usr/bin/env bash
# Runs a command with a home folder and XDG folders of its own, removed afterwards, so that
# nothing it starts (a session bus and the services the bus starts, a window manager, mesa's
# shader cache, the program) writes into the user's home or reads the user's settings.
# Usage: tools/with-home.sh command [arguments...]
# Sourced, it only defines homeOfItsOwn FOLDER, which makes FOLDER/home and FOLDER/runtime and
# points HOME and the XDG variables of the shell there, for whatever the shell starts next.

homeOfItsOwn() {
    local home=$1/home
    mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/.local/state"
    mkdir -p -m 700 "$1/runtime"
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache
    export XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state
    export XDG_RUNTIME_DIR=$1/runtime
}

[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf --one-file-system "$folder"' EXIT
homeOfItsOwn "$folder"
status=0
"$@" || status=$?
exit "$status"
