#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test
# suite on that build, then the VISA library's threads test with ThreadSanitizer; any sanitizer
# report fails it. The test preset keeps ASan's quarantine
# small (8 MiB instead of 256), so that the memory-bound tests of vnasim measure vnasim, not ASan;
# recently freed blocks are still caught.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --build --tests
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize

# The VISA library's sessions used from several threads at once, under ThreadSanitizer; vnasim,
# its peer, is the plain build's.
./scripts/build.sh >/dev/null
cmake --preset tsan >/dev/null
cmake --build --preset tsan
TSAN_OPTIONS=halt_on_error=1 S11_EMULATED_BIN="$PWD/build/bin" S11_EMULATED_PROGRAMS=vnasim \
  build-tsan/bin/link_thread_tests --gtest_brief=1
