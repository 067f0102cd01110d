#!/usr/bin/env bash
# make install and make uninstall. The build tree stays the user's: under sudo the build runs as
# the user who called sudo and only the copy runs as root; run as a user, sudo is asked for the
# copy (or the removal) only when the prefix is not writable.
# The list of installed files is CMake's install manifest, copied to BUILD/installed-files.txt:
# the tests install into a temporary prefix, which rewrites CMake's own.
# Usage: tools/install.sh install BUILD PREFIX | tools/install.sh uninstall LIST
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: tools/install.sh install BUILD PREFIX | uninstall LIST"
task=${1:?$usage}

# The user the build tree belongs to, and how to run a command as them.
if [[ $(id -u) -eq 0 && -n ${SUDO_UID:-} && ${SUDO_UID} != 0 ]]; then
    owner="$SUDO_UID:$SUDO_GID"
    as_user=(setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --clear-groups --)
else
    owner="$(id -u):$(id -g)"
    as_user=()
fi

# The nearest folder that exists on the way to the prefix decides whether root is needed.
writable() {
    local path=$1
    while [[ ! -e $path ]]; do path=$(dirname "$path"); done
    [[ -w $path ]]
}

# Runs a command as root when the target is not writable, else as the caller.
privileged() {
    if [[ $(id -u) -eq 0 ]] || writable "$1"; then
        shift
        "$@"
    elif command -v sudo >/dev/null; then
        echo "$task: $1 is not writable: asking sudo"
        shift
        sudo "$@"
    else
        echo "$task: $1 is not writable and sudo is missing: run this as root" >&2
        exit 1
    fi
}

case $task in
install)
    build=${2:?$usage}
    prefix=${3:?$usage}
    manifest=$build/install_manifest.txt
    if [[ ${#as_user[@]} -gt 0 ]]; then
        # Packages are installed as root now, so the user's build below needs no sudo; its log
        # and the build tree are made as the user first, so they stay the user's.
        "${as_user[@]}" mkdir -p "$build"
        "${as_user[@]}" touch "$build/install-deps.log"
        tools/install-deps.sh build
    fi
    "${as_user[@]}" make --no-print-directory build
    privileged "$prefix" cmake --install "$build" --prefix "$prefix"
    # cmake writes the list of installed files into the build tree, as whoever copied.
    [[ $(stat -c %u:%g "$manifest") == "$owner" ]] || privileged "$prefix" chown "$owner" "$manifest"
    "${as_user[@]}" cp "$manifest" "$build/installed-files.txt"
    echo "install: installed into $prefix; make uninstall removes it again"
    ;;
uninstall)
    manifest=${2:?$usage}
    if [[ ! -f $manifest ]]; then
        echo "uninstall: no $manifest: nothing installed from this build to remove"
        exit 0
    fi
    mapfile -t files <"$manifest"
    if [[ ${#files[@]} -gt 0 ]]; then
        privileged "$(dirname "${files[0]}")" rm -f -- "${files[@]}"
        # Our own folders go too once empty (share/doc/dayglass); shared ones such as bin/ or
        # the icon theme's stay.
        for file in "${files[@]}"; do
            folder=$(dirname "$file")
            if [[ $(basename "$folder") == dayglass && -d $folder ]]; then
                privileged "$folder" rmdir --ignore-fail-on-non-empty "$folder"
            fi
        done
    fi
    rm -f "$manifest"
    echo "uninstall: removed the ${#files[@]} files that were installed"
    ;;
*)
    echo "$usage" >&2
    exit 2
    ;;
esac
