#!/usr/bin/env bash
# make test-debian13: make test, make format-check and make tidy on Debian 13 (trixie), run the
# way a new user there would: in a fresh minbase root made with debootstrap from this machine's
# own Debian package source, plus git, make and sudo, as a user who may use sudo, from a copy of
# the checkout in a folder whose name has a space. The root is thrown away afterwards.
#
# Downloaded packages are kept in DAYGLASS_DEBIAN13_CACHE (default /var/cache/dayglass-debian13)
# for the next run; without that folder everything is downloaded. Needs root: run as a user it
# asks sudo. The mounts it makes in the root are undone on every exit, an interrupt included.
# Environment: CI and JOBS pass on to the make runs; DAYGLASS_DEBIAN_MIRROR overrides the
# package source.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $(id -u) -ne 0 ]]; then
    echo "test-debian13: debootstrap and chroot need root: asking sudo"
    exec sudo --preserve-env=CI,JOBS,DAYGLASS_DEBIAN13_CACHE,DAYGLASS_DEBIAN_MIRROR "$0" "$@"
fi
# The mounts are made in a mount namespace of this run's own, so they go with it even when the
# run is killed outright (SIGKILL), which no trap sees.
if [[ -z ${DAYGLASS_DEBIAN13_NAMESPACE:-} ]]; then
    export DAYGLASS_DEBIAN13_NAMESPACE=1
    exec unshare --mount --propagation private "$0" "$@"
fi

release=trixie
user=tester
checkout="/home/$user/dayglass checkout"
cache=${DAYGLASS_DEBIAN13_CACHE:-/var/cache/dayglass-debian13}
say() { echo "test-debian13: $*"; }

# The package source this machine's apt uses for its own release, e.g. a local mirror.
host_release=$(. /etc/os-release && echo "$VERSION_CODENAME")
source_of() {
    apt-get indextargets --no-release-info --format '$(REPO_URI)' 'Identifier: Packages' \
        "Release: $1" 'Component: main' | awk 'NR == 1'
}
mirror=${DAYGLASS_DEBIAN_MIRROR:-$(source_of "$host_release")}
[[ -n $mirror ]] || { echo "test-debian13: apt names no source for $host_release main" >&2; exit 1; }
security=$(source_of "$host_release-security")

if ! command -v debootstrap >/dev/null; then
    say "installing debootstrap"
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends debootstrap >/dev/null
fi

# The cache is optional: a folder that cannot be made only means downloading everything.
archives=
if mkdir -p "$cache/archives" 2>/dev/null && [[ -w $cache/archives ]]; then
    archives=$cache/archives
fi

# Processes still running in a root, by their ids.
processes_in() {
    local pid
    for pid in /proc/[0-9]*; do
        [[ $(readlink "$pid/root" 2>/dev/null) != "$1" ]] || echo "${pid#/proc/}"
    done
}

# A root left by a run that was killed outright goes now, with what still runs in it.
for owner in "${TMPDIR:-/var/tmp}"/dayglass-debian13.*.owner; do
    [[ -f $owner ]] && ! kill -0 "$(cat "$owner")" 2>/dev/null || continue
    say "removing ${owner%.owner}, left by a run that was killed"
    processes_in "${owner%.owner}" | xargs -r kill -KILL 2>/dev/null || true
    rm -rf --one-file-system "${owner%.owner}" && rm -f "$owner"
done

root=$(mktemp -d "${TMPDIR:-/var/tmp}/dayglass-debian13.XXXXXX")
echo $$ >"$root.owner"
chmod 755 "$root" # the root folder of a system, which its users must be able to enter
mounts=()
child=

# Undoes everything: ends what still runs in the root, unmounts, and removes the root, but only
# once nothing is mounted below it, so that no removal reaches through a mount.
cleanup() {
    local status=$?
    set +e
    trap - EXIT INT TERM HUP
    [[ -n $child ]] && kill "$child" 2>/dev/null
    local round left
    for round in 1 2 3 4 5 6 7 8 9 10; do
        left=$(processes_in "$root")
        [[ -n $left ]] || break
        kill -KILL $left 2>/dev/null
        sleep 0.2
    done
    local index
    for ((index = ${#mounts[@]} - 1; index >= 0; index--)); do
        umount "${mounts[index]}" 2>/dev/null || umount --lazy "${mounts[index]}" ||
            echo "test-debian13: could not unmount ${mounts[index]}" >&2
    done
    if grep -qF " $root/" /proc/self/mountinfo; then
        echo "test-debian13: mounts remain below $root; it is left in place" >&2
    else
        rm -rf --one-file-system "$root" && rm -f "$root.owner"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mount_in() {
    local target=$root/$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounts+=("$target")
}

# Runs a command in the root in the background and waits for it, so that a signal reaches the
# trap at once rather than after the command ends.
inside() {
    chroot "$root" "$@" &
    child=$!
    local status=0
    wait "$child" || status=$?
    child=
    return "$status"
}

step_started=$SECONDS
step() {
    say "$1 took $((SECONDS - step_started)) s"
    step_started=$SECONDS
}

say "building a Debian 13 ($release) minbase root in $root from $mirror"
bootstrap=(debootstrap --variant=minbase --include=git,make,sudo --components=main)
# Runs at the same time take turns at the cache while debootstrap fills it.
[[ -z $archives ]] || bootstrap=(flock "$cache/lock" "${bootstrap[@]}" --cache-dir="$archives")
if ! "${bootstrap[@]}" "$release" "$root" "$mirror" >"$root.log" 2>&1; then
    tail -n 25 "$root.log" >&2
    echo "test-debian13: debootstrap failed" >&2
    rm -f "$root.log"
    exit 1
fi
rm -f "$root.log"
step "debootstrap"

{
    echo "deb $mirror $release main"
    echo "deb $mirror $release-updates main"
    [[ -n $security ]] && echo "deb $security $release-security main"
} >"$root/etc/apt/sources.list"
# No service starts inside the root: a daemon left running would hold its mounts.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"
# Copies the packages one folder lacks from the other: as links where both are on one file
# system (debootstrap links its own already).
share_packages() {
    local deb
    for deb in "$1"/*.deb; do
        [[ -e $deb && ! -e $2/${deb##*/} ]] || continue
        ln "$deb" "$2/" 2>/dev/null || cp --preserve=timestamps "$deb" "$2/"
    done
}
[[ -z $archives ]] || share_packages "$archives" "$root/var/cache/apt/archives"

mount_in proc -t proc proc
mount_in sys -t sysfs -o ro sysfs
mount_in dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts
mount_in dev/shm -t tmpfs -o mode=1777 tmpfs
ln -sf pts/ptmx "$root/dev/ptmx"
# FUSE where this machine has it, for the settings file's tests on FAT, exFAT and bindfs. The
# root's node has Debian's own mode, 0666, so that the ordinary user the tests run as may mount,
# as on a stock Debian, whatever mode this machine's node has (a container's is often 0600);
# where no node can be made here, this machine's node is bound in as it is.
if [[ -c /dev/fuse ]]; then
    rm -f "$root/dev/fuse"
    read -r major minor < <(stat -c '%t %T' /dev/fuse)
    if ! mknod -m 0666 "$root/dev/fuse" c "$((16#$major))" "$((16#$minor))" 2>/dev/null; then
        touch "$root/dev/fuse"
        mount --bind /dev/fuse "$root/dev/fuse"
        mounts+=("$root/dev/fuse")
    fi
fi

inside useradd --create-home --shell /bin/bash "$user"
echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
chmod 440 "$root/etc/sudoers.d/$user"
tools/copy-checkout.sh "$root$checkout"
inside chown -R "$user:$user" "$checkout"

# The make runs see what a login would give them, and CI and JOBS from here.
as_user() {
    local environment=(HOME="/home/$user" USER="$user" LOGNAME="$user" SHELL=/bin/bash
        LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin)
    [[ -n ${CI:-} ]] && environment+=(CI="$CI")
    [[ -n ${JOBS:-} ]] && environment+=(JOBS="$JOBS")
    inside runuser -u "$user" -- env -i "${environment[@]}" \
        make --no-print-directory -C "$checkout" "$@"
}
failed=()
as_user test || failed+=("make test")
step "make test"
as_user format-check || failed+=("make format-check")
step "make format-check"
as_user tidy || failed+=("make tidy")
step "make tidy"

# What this run downloaded is kept for the next; files not used for two months go.
if [[ -n $archives ]]; then
    touch "$root/var/cache/apt/archives/"*.deb 2>/dev/null || true
    share_packages "$root/var/cache/apt/archives" "$archives"
    find "$archives" -maxdepth 1 -name '*.deb' -mtime +60 -delete
fi

if [[ ${#failed[@]} -gt 0 ]]; then
    (IFS=,; echo "test-debian13: failed on Debian 13:${failed[*]/#/ }" >&2)
    exit 1
fi
say "make test, make format-check and make tidy pass on Debian 13"
