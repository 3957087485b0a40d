#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests with MinGW-w64 into build-windows/bin:
# s11sweep.exe, vnasim.exe, unit_tests.exe and link_tests.exe, linked statically.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh g++-mingw-w64-x86-64-posix googletest
cmake --preset windows >/dev/null
cmake --build --preset windows
