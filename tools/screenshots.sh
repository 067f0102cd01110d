#!/usr/bin/env bash
# Renders the windows into PNG files: the grid, the day page, the pop-up menu and the About
# window, at scale 1, 1.25 and 2, in the default and in a dark palette.
# Usage: tools/screenshots.sh <build dir> <output dir>, under tools/with-xvfb.sh; the build dir
# must be configured with -DDAYGLASS_SCREENSHOTS=ON.
set -euo pipefail

[[ $# -eq 2 ]] || { echo "usage: $0 <build dir> <output dir>" >&2; exit 2; }
[[ -n "${DISPLAY:-}" ]] || { echo "$0: needs an X server; run it under tools/with-xvfb.sh" >&2; exit 1; }

driver="$1/tools/screenshots/dayglass_screenshots"
[[ -x "$driver" ]] || { echo "$0: $driver not built (configure with -DDAYGLASS_SCREENSHOTS=ON)" >&2; exit 1; }
output="$2"
mkdir -p "$output"

# No desktop theme and no locale from this machine; the driver injects the locale it shows.
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS LC_ALL LC_TIME
export QT_QPA_PLATFORM=xcb QT_AUTO_SCREEN_SCALE_FACTOR=0 LANG=C.UTF-8

for palette in light dark; do
    for scale in 1 1.25 2; do
        QT_SCALE_FACTOR=$scale "$driver" "$output" "$palette"
    done
done
