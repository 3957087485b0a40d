#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test
# suite on that build; any sanitizer report fails it. The test preset keeps ASan's quarantine
# small (8 MiB instead of 256), so that the memory-bound tests of vnasim measure vnasim, not ASan;
# recently freed blocks are still caught.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize
