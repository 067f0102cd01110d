#!/usr/bin/env bash
# Copies the checkout as it stands (tracked files with their edits, and new files git does not
# ignore; no build trees) into a new folder, which becomes a git checkout of its own with those
# files staged, so targets that ask git for the sources (make format) work there too.
# Usage: tools/copy-checkout.sh DEST   (DEST must not exist yet)
set -euo pipefail

dest=$(realpath -m "${1:?usage: tools/copy-checkout.sh DEST}")
cd "$(dirname "$0")/.."
# Root may copy a checkout that a user owns.
git() { command git -c safe.directory="$PWD" -c safe.directory="$dest" "$@"; }
[[ ! -e $dest ]] || { echo "copy-checkout: $dest exists already" >&2; exit 1; }
mkdir -p "$dest"
# A tracked file deleted in the checkout is left out rather than failing the copy.
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
        if [[ -e $file || -L $file ]]; then printf '%s\0' "$file"; fi
    done |
    tar --null --files-from=- -cf - | tar -C "$dest" -xf -
git -C "$dest" init -q
git -C "$dest" add -A
