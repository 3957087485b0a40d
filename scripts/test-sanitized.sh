#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test
# suite on that build; any sanitizer report fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset sanitize >/dev/null
cmake --build build-sanitize
# A small quarantine: ASan's default keeps 256 MiB of freed memory, which the memory-bound test of
# vnasim would take for growth. Recently freed blocks are still caught.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:quarantine_size_mb=8
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitize --output-on-failure -j2
