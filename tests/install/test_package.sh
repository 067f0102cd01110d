#!/usr/bin/env bash
# Builds the Debian package from the build tree into a temporary directory and checks its
# control fields and contents; runs lintian too where it is installed.
# Usage: test_package.sh <build-dir>
set -euo pipefail

build=${1:?usage: test_package.sh <build-dir>}
id=org.dayglass.Dayglass
skip=77

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit $skip
    fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# -B keeps CPack's staging tree out of the build directory, so this may run beside other tests.
# A user's umask on Debian 13 lets the group write; the package must not carry that.
umask 0002
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    echo "FAIL: cpack could not build the package" >&2
    exit 1
fi
debs=("$out"/*.deb)
[[ -f ${debs[0]} && ${#debs[@]} -eq 1 ]] || {
    echo "FAIL: expected one .deb in $out, found: ${debs[*]}" >&2
    exit 1
}
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }

[[ $(field Package) == dayglass ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == 1.41 ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] ||
    fail "Architecture is '$(field Architecture)'"
[[ -n $(field Maintainer) ]] || fail "Maintainer is empty"
[[ -n $(field Description) ]] || fail "Description is empty"
[[ $(field Recommends) == *qt6-wayland* ]] ||
    fail "Recommends lacks qt6-wayland, which a Wayland desktop needs: '$(field Recommends)'"
depends=$(field Depends)
[[ $depends == *libqt6widgets6* ]] || fail "Depends lacks libqt6widgets6: '$depends'"
[[ $depends == *libc6* ]] || fail "Depends lacks libc6: '$depends'"
[[ $depends == *fonts-freefont-ttf* ]] || fail "Depends lacks fonts-freefont-ttf: '$depends'"
[[ $depends == *fonts-liberation* ]] || fail "Depends lacks fonts-liberation: '$depends'"

contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
for path in ./usr/bin/dayglass \
    ./usr/share/applications/$id.desktop \
    ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/icons/hicolor/48x48/apps/$id.png \
    ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/man/man1/dayglass.1.gz; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

# Nothing in the package but links may be writable by anyone but its owner; folders are
# rwxr-xr-x.
loose=$(dpkg-deb --contents "$deb" |
    awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" || $1 ~ /^[^l]....w|^[^l].......w/')
[[ -z $loose ]] || fail "entries writable by group or others, or odd folder modes: $loose"

if command -v lintian >/dev/null; then
    # Errors and warnings are faults; notes (I:) about hardening flags are advice.
    # lintian's AppStream check fails on the missing homepage, which Dayglass does not have;
    # install_layout validates the same metadata with only that finding allowed.
    report=$(lintian --no-cfg --fail-on none --suppress-tags appstream-metadata-validation-failed \
        "$deb" 2>&1 || true)
    echo "$report"
    if grep -q '^[EW]: ' <<<"$report"; then
        fail "lintian reports errors or warnings"
    fi
else
    echo "lintian is not installed; its checks are skipped"
fi

[[ $failures -eq 0 ]] || exit 1
echo "package $(basename "$deb") is complete"
