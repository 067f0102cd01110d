#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks that a desktop would find the
# program, its entry, its icons, its metadata and its manual there, under the one application
# id; then that make uninstall's step removes every file again, and the folders the install
# made. The prefixes have spaces in their names.
# Usage: test_install.sh <build-dir>
set -euo pipefail

build=${1:?usage: test_install.sh <build-dir>}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
id=org.dayglass.Dayglass
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
list="$base/installed files.txt"
# One prefix holds a folder of the layout already, empty, which uninstalling must keep; the
# other does not exist, nor its parent, so the install makes all of it.
prefix="$base/kept/install prefix"
made="$base/made/install prefix"
mkdir -p "$prefix/share/man"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

bash "$source_dir/tools/install.sh" copy "$build" "$prefix" "$list" >/dev/null
bash "$source_dir/tools/install.sh" copy "$build" "$made" "$list" >/dev/null

[[ -x $prefix/bin/dayglass ]] || fail "bin/dayglass is missing or not executable"

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
for file in "$desktop" "$metainfo" "$svg"; do
    [[ -f $file ]] || fail "${file#"$prefix"/} is missing"
done

if [[ -f $svg ]] && ! file --brief "$svg" | grep -q 'SVG'; then
    fail "the scalable icon is not an SVG: $(file --brief "$svg")"
fi

# Each PNG must be as large as the folder it sits in says, or the theme lookup picks a blurred
# or clipped image.
for size in 16 22 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    if [[ ! -f $png ]]; then
        fail "the ${size}x${size} icon is missing"
        continue
    fi
    kind=$(file --brief "$png")
    [[ $kind == *"PNG image data, $size x $size,"* ]] || fail "${size}x${size} icon is: $kind"
done

# The three names must agree: the entry starts the installed binary and shows the installed
# icon, and the metadata launches the entry.
if [[ -f $desktop ]]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    grep -qx 'Exec=dayglass' "$desktop" || fail "the desktop entry does not run dayglass"
    grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
fi
if [[ -f $metainfo ]]; then
    # Dayglass has no web page, and a made-up one would send users nowhere: AppStream 1.0 warns
    # that it is missing (0.16 does not check), and that warning alone is no fault.
    if ! report=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
        faults=$(grep -E '^[EW]: ' <<<"$report" | grep -v ': url-homepage-missing$' || true)
        if [[ -n $faults ]] || ! grep -q '^W: .*: url-homepage-missing$' <<<"$report"; then
            echo "$report" >&2
            fail "appstreamcli rejects the metadata"
        fi
    fi
    grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metadata does not launch $id.desktop"
fi

manual=$prefix/share/man/man1/dayglass.1.gz
if [[ ! -f $manual ]]; then
    fail "share/man/man1/dayglass.1.gz is missing"
elif ! gzip -t "$manual"; then
    fail "the manual is not gzip-compressed"
elif command -v man >/dev/null; then
    # man reports each formatting fault on standard error.
    faults=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
    [[ -z $faults ]] || fail "the manual does not format cleanly: $faults"
fi

# The list names every installed file of both installs and nothing else, so uninstalling leaves
# no file.
listed=$(grep -v '/$' "$list" | sort)
present=$(find "$base/kept" "$base/made" -type f -o -type l | sort)
[[ $listed == "$present" ]] ||
    fail "the install list and the installed files differ: $(diff <(echo "$listed") <(echo "$present"))"
bash "$source_dir/tools/install.sh" uninstall "$list" >/dev/null
left=$(find "$base" -type f -o -type l)
[[ -z $left ]] || fail "uninstall left: $left"
folders=$(find "$base" -mindepth 1 -type d | sort)
expected=$(printf '%s\n' "$base/kept" "$prefix" "$prefix/share" "$prefix/share/man")
[[ $folders == "$expected" ]] ||
    fail "uninstall did not remove just the folders it made: $(diff <(echo "$expected") <(echo "$folders"))"
[[ ! -e $list ]] || fail "uninstall left its list"

[[ $failures -eq 0 ]] || exit 1
echo "installed layout is complete, and uninstalling removes it"
