#!/usr/bin/env bash
# The suite's last test: nothing that the tests started wrote into the home the run was given.
# tools/with-xvfb.sh (make test) gives the run a fresh, empty home ($DAYGLASS_RUN_HOME) and each
# test's runner gives the test a home of its own; a file in the run's home came from a process
# that was given none.
set -euo pipefail
if [[ -z ${DAYGLASS_RUN_HOME:-} || $DAYGLASS_RUN_HOME != "${HOME:-}" ]]; then
    echo "skipped: HOME is not a fresh home of the run's own" \
        "(run ctest through tools/with-xvfb.sh, as make test does)"
    exit 77
fi
written=$(find "$HOME" -mindepth 1 -printf '%P (%s bytes)\n' | sort)
if [[ -n $written ]]; then
    printf 'written into the home of the run (%s):\n%s\n' "$HOME" "$written" >&2
    exit 1
fi
echo "the home of the run is as it began: empty"
