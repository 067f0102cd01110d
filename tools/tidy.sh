#!/usr/bin/env bash
# make tidy: clang-tidy over our own sources in build/'s compilation database (not the files the
# build generates), every finding an error. The checkout's path may hold spaces or characters
# that mean something in a regular expression.
# Usage: tools/tidy.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${1:-$(nproc)}
checkout=$(printf '%s' "$PWD" | sed 's/[][\.*^$+?(){}|]/\\&/g')
exec run-clang-tidy -p build -quiet -j "$jobs" -clang-tidy-binary "$PWD/tools/clang-tidy-strict.sh" \
    "^$checkout/(src|tests)/"
