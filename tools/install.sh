#!/usr/bin/env bash
# make install and make uninstall. The build tree stays the user's: under sudo the build runs as
# the user who called sudo and only the copy runs as root; run as a user, sudo is asked for the
# copy (or the removal) only when the prefix is not writable.
# LIST names what was installed: CMake's install manifest (one file a line) and, each ended by
# a slash, the folders the install made. It lives outside the build tree, so make clean keeps
# it; a second install adds to it, and uninstall removes all it names (folders once empty).
# copy is install without the build, for the tests.
# Usage: tools/install.sh install|copy BUILD PREFIX LIST | tools/install.sh uninstall LIST
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: tools/install.sh install|copy BUILD PREFIX LIST | uninstall LIST"
task=${1:?$usage}

# The user the build tree belongs to, and how to run a command as them.
if [[ $(id -u) -eq 0 && -n ${SUDO_UID:-} && ${SUDO_UID} != 0 ]]; then
    owner="$SUDO_UID:$SUDO_GID"
    as_user=(setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --clear-groups --)
else
    owner="$(id -u):$(id -g)"
    as_user=()
fi

# The nearest folder that exists on the way to a path decides whether root is needed.
writable() {
    local path=$1
    while [[ ! -e $path ]]; do path=$(dirname "$path"); done
    [[ -w $path ]]
}

# Runs a command as root when the target is not writable, else as the caller. That sudo is asked
# is said once a run, however many folders need it.
told_sudo=false
privileged() {
    if [[ $(id -u) -eq 0 ]] || writable "$1"; then
        shift
        "$@"
    elif command -v sudo >/dev/null; then
        $told_sudo || echo "$task: $1 is not writable: asking sudo"
        told_sudo=true
        shift
        sudo "$@"
    else
        echo "$task: $1 is not writable and sudo is missing: run this as root" >&2
        exit 1
    fi
}

# Installs BUILD into PREFIX and adds what it installed to LIST.
copy() {
    local build=$1 prefix list=$3
    prefix=$(realpath -m "$2")
    local manifest=$build/install_manifest.txt

    # The folders this install makes are those of a staged copy that do not exist yet, and
    # the prefix's own missing parents.
    local stage folders=() folder
    stage=$(mktemp -d)
    DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
    while IFS= read -r -d '' folder; do
        [[ -e ${folder#"$stage"} ]] || folders+=("${folder#"$stage"}")
    done < <(find "$stage$prefix" -type d -print0)
    rm -rf "$stage"
    folder=$(dirname "$prefix")
    while [[ ! -e $folder ]]; do
        folders+=("$folder")
        folder=$(dirname "$folder")
    done

    privileged "$prefix" cmake --install "$build" --prefix "$prefix"
    # cmake writes the list of installed files into the build tree, as whoever copied.
    [[ $(stat -c %u:%g "$manifest") == "$owner" ]] || privileged "$prefix" chown "$owner" "$manifest"
    {
        [[ -f $list ]] && cat "$list"
        cat "$manifest"
        echo
        [[ ${#folders[@]} -eq 0 ]] || printf '%s/\n' "${folders[@]}"
    } | grep -v '^$' | sort -u | "${as_user[@]}" tee "$list.new" >/dev/null
    "${as_user[@]}" mv "$list.new" "$list"
}

case $task in
install | copy)
    [[ $# -eq 4 ]] || { echo "$usage" >&2; exit 2; }
    build=$2
    if [[ $task == install ]]; then
        if [[ ${#as_user[@]} -gt 0 ]]; then
            # Packages are installed as root now, so the user's build below needs no sudo; its
            # log and the build tree are made as the user first, so they stay the user's.
            "${as_user[@]}" mkdir -p "$build"
            "${as_user[@]}" touch "$build/install-deps.log"
            tools/install-deps.sh build
        fi
        "${as_user[@]}" make --no-print-directory build
    fi
    copy "$build" "$3" "$4"
    echo "$task: installed into $(realpath -m "$3"); make uninstall removes it again"
    ;;
uninstall)
    [[ $# -eq 2 ]] || { echo "$usage" >&2; exit 2; }
    list=$2
    if [[ ! -f $list ]]; then
        echo "uninstall: $list is missing: nothing installed from this checkout to remove"
        exit 0
    fi
    files=()
    folders=()
    while IFS= read -r line; do
        if [[ $line == */ ]]; then
            folders+=("${line%/}")
        elif [[ -n $line ]]; then
            files+=("$line")
        fi
    done <"$list"
    if [[ ${#files[@]} -gt 0 ]]; then
        privileged "$(dirname "${files[0]}")" rm -f -- "${files[@]}"
    fi
    # Deepest first, so that a folder is empty once its subfolders are gone; a folder that
    # holds anything else stays.
    removed=0
    while IFS= read -r folder; do
        [[ -d $folder ]] || continue
        privileged "$(dirname "$folder")" rmdir --ignore-fail-on-non-empty -- "$folder"
        [[ -d $folder ]] || removed=$((removed + 1))
    done < <(printf '%s\n' "${folders[@]}" | sort -r)
    rm -f "$list"
    echo "uninstall: removed the ${#files[@]} files that were installed, and $removed folders"
    ;;
*)
    echo "$usage" >&2
    exit 2
    ;;
esac
