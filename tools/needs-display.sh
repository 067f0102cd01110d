#!/usr/bin/env bash
# Runs a test that needs a real X server, with a home of its own (tools/with-home.sh), or reports
# it skipped (77) when there is none.
[[ -n "${DISPLAY:-}" ]] || { echo "skipped: no X server (run through tools/with-xvfb.sh)"; exit 77; }
exec "$(dirname "$0")/with-home.sh" "$@"
