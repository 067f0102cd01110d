#!/usr/bin/env bash
# Builds the libFuzzer target for the settings file format with clang and runs it for a bounded
# time from a small seed corpus. Exits non-zero on any crash, failed check or sanitizer report.
# Usage: tools/fuzz.sh [seconds]   (default 30; build dir: build-fuzz, the fuzz preset's)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
build=build-fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Every input writes and syncs real files: on a memory file system that costs microseconds, not
# a disk's milliseconds. The target's temporary folders go there too (TMPDIR).
memory=/dev/shm
[ -d "$memory" ] && [ -w "$memory" ] && [ "$(stat -f -c %T "$memory")" = tmpfs ] || memory=${TMPDIR:-/tmp}
workdir=$(mktemp -d "$memory/dayglass-fuzz.XXXXXX")
trap 'rm -rf "$workdir"' EXIT
mkdir "$workdir/corpus" "$workdir/tmp"
export TMPDIR="$workdir/tmp"
echo "fuzz: working in $workdir ($(stat -f -c %T "$workdir"))"
# A finding is kept in the build dir, to be replayed with: fuzz_profilefile <file>.
mkdir -p "$build/fuzz-artifacts"
# The seeds are the profile tests' corpus too. The last byte of an input chooses the kind of node
# the file is (regular, FIFO, link, ...).
cp tests/core/profile/fuzzcorpus/* "$workdir/corpus/"

# UBSan and ASan findings abort the run, so libFuzzer reports them as crashes and exits non-zero.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/tests/core/profile/fuzz_profilefile" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/" "$workdir/corpus"
