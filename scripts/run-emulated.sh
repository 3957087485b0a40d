#!/bin/sh
# Runs a program built for arm64 or s390x under qemu-user, on the C and C++ libraries of Debian's
# cross toolchain (/usr/<triplet>/lib):
#   scripts/run-emulated.sh arm64|s390x PROGRAM [ARGS...]
# LD_LIBRARY_PATH holds the program to those libraries even where the target's multi-arch libc
# is installed too (package-check.sh arm64 installs it): the loader would take that one from
# the library cache, and a C library of another build than the loader's can hang the program.
case "$1" in
  arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  s390x) triplet=s390x-linux-gnu qemu=qemu-s390x ;;
  *) echo "usage: scripts/run-emulated.sh arm64|s390x PROGRAM [ARGS...]" >&2; exit 2 ;;
esac
shift
exec "$qemu" -L "/usr/$triplet" -E "LD_LIBRARY_PATH=/usr/$triplet/lib" "$@"
