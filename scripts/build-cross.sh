#!/usr/bin/env bash
# Cross-builds the Linux programs and the test programs that run on the target machine
# (unit_tests, link_tests, the C check of the shared VISA library) for 64-bit ARM or big-endian
# s390x, with Debian's cross toolchains:
#   scripts/build-cross.sh arm64|s390x   ->  build-arm64/bin/ or build-s390x/bin/
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:-}"
case "$arch" in
  arm64) triplet=aarch64-linux-gnu ;;
  s390x) triplet=s390x-linux-gnu ;;
  *) echo "usage: scripts/build-cross.sh arm64|s390x" >&2; exit 2 ;;
esac
./scripts/install-deps.sh "g++-$triplet" googletest qemu-user
cmake --preset "$arch" >/dev/null
cmake --build --preset "$arch" --target s11sweep vnasim unit_tests link_tests s11visa s11visa_c_check
