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

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
mkdir "$workdir/corpus"
# A finding is kept in the build dir, to be replayed with: fuzz_profilefile <file>.
mkdir -p "$build/fuzz-artifacts"
seed() { printf "$2" >"$workdir/corpus/$1"; }
seed save '[Application]\r\nProgramName=Dgls141.exe\r\nVersion=1.41\r\n[Properties]\r\nTop=1\r\nLeft=1\r\nHeight=340\r\nWidth=457\r\nMaximized=0\r\nPageMode=0\r\nSaveOnExit=0\r\n'
seed hex '[properties]\nTOP = 0xFFFFFFFF\nLeft=$123456789\nHeight=-$20\nWidth=-2147483649\n'
seed quotes '\xef\xbb\xbf ; comment\r[ Properties ] x\r\tTop = " 32 " \rLeft=\x27a\x27\r[Properties\rWidth'
# The last byte of an input chooses the kind of node the file is (regular, FIFO, link, ...).
seed utf16 '\xff\xfe[\x00P\x00r\x00o\x00p\x00e\x00r\x00t\x00i\x00e\x00s\x00]\x00\r\x00\n\x00T\x00o\x00p\x00=\x001\x00\r\x00\n\x00\x00'
seed link '[Properties]\nTop=7\n\x02'
seed mixed 'Top=5\n[Other]\r\n[Gr\xc3\xb6\xc3\x9f\x65]\nWei\xc3\x9f=\xe2\x82\xac\n[Properties]\nTop=32 ; x'

# UBSan and ASan findings abort the run, so libFuzzer reports them as crashes and exits non-zero.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/tests/core/settings/fuzz_profilefile" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/" "$workdir/corpus"
