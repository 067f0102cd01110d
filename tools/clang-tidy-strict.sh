#!/usr/bin/env bash
# clang-tidy with every finding an error, for run-clang-tidy, whose Debian 12 version cannot
# pass that option on.
exec clang-tidy --warnings-as-errors='*' "$@"
