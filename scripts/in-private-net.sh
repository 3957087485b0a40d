#!/usr/bin/env bash
# Runs a command in a network namespace of its own, loopback up, so that it may bind fixed ports
# (the portmapper's 111, the client's 8888) whatever this machine already runs there, and
# nothing outside sees it.
# Needs root (CI runs as root). Where that is not possible it says so and exits 77, which ctest
# reports as skipped.
set -euo pipefail
if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null || ! command -v ip >/dev/null; then
  echo "SKIPPED: '$*' needs a private network namespace (root, unshare -n, ip)" >&2
  exit 77
fi
exec unshare -n sh -c 'ip link set lo up && exec "$@"' in-private-net "$@"
