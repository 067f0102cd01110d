#!/usr/bin/env bash
# make uninstall asks sudo for each folder it cannot write, but says so once: a stand-in sudo on
# PATH records the calls (and does nothing), with the installed files in folders the caller may
# not write. Run as root, the script runs as nobody, for whom root's folders are not writable.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
base=$(mktemp -d)
trap 'chmod -R u+w "$base"; rm -rf "$base"' EXIT
mkdir -p "$base/bin" "$base/prefix/share/a" "$base/prefix/share/b" "$base/list"
touch "$base/prefix/share/a/one" "$base/prefix/share/b/two"
printf '%s\n' "$base/prefix/share/a/one" "$base/prefix/share/b/two" "$base/prefix/share/a/" \
    "$base/prefix/share/b/" >"$base/list/installed files.txt"
printf '#!/bin/sh\necho "$*" >>"%s/sudo calls"\n' "$base/list" >"$base/bin/sudo"
chmod 755 "$base" "$base/bin/sudo"
chmod 777 "$base/list"
chmod 666 "$base/list/installed files.txt"

as_caller=()
if [[ $(id -u) -eq 0 ]]; then
    as_caller=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
    chmod 555 "$base/prefix/share/a" "$base/prefix/share/b" "$base/prefix/share"
fi
# A copy the caller can read, wherever the checkout is (a private temporary folder, say).
cp "$source_dir/tools/install.sh" "$base/install.sh"
chmod 644 "$base/install.sh"
output=$("${as_caller[@]}" env PATH="$base/bin:$PATH" \
    bash "$base/install.sh" uninstall "$base/list/installed files.txt")

asked=$(grep -c 'is not writable: asking sudo' <<<"$output" || true)
calls=$(wc -l <"$base/list/sudo calls")
if [[ $asked -ne 1 || $calls -lt 3 ]]; then
    echo "FAIL: sudo was called $calls times and announced $asked times: $output" >&2
    exit 1
fi
echo "uninstall asks sudo $calls times and says so once"
