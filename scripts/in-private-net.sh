#!/usr/bin/env bash
# Runs a command in a network namespace of its own, loopback up, so that it may bind fixed ports
# (the portmapper's 111, the client's 8888) whatever this machine already runs there, and
# nothing outside sees it. Needs root (CI runs as root). Where that is not possible it says so
# and exits 77, which ctest reports as skipped.
#   scripts/in-private-net.sh COMMAND [ARGS...]
#   scripts/in-private-net.sh --check     exits 0 if it can, 77 if not, silently
set -euo pipefail
possible() { [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null && command -v ip >/dev/null; }
if [ "${1:-}" = --check ]; then
  possible && exit 0
  exit 77
fi
if ! possible; then
  echo "SKIPPED: '$*' needs a private network namespace (root, unshare -n, ip)" >&2
  exit 77
fi
exec unshare -n sh -c 'ip link set lo up && exec "$@"' in-private-net "$@"
