#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests with MinGW-w64 into build-windows/bin:
# s11sweep.exe, vnasim.exe, unit_tests.exe and link_tests.exe, linked statically; and the zip's
# text files (groff renders the manual pages as plain text).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh g++-mingw-w64-x86-64-posix googletest groff-base
cmake --preset windows >/dev/null
cmake --build --preset windows
