#!/usr/bin/env bash
# Runs a C program of the shared VISA library against this machine's vnasim (build/bin/vnasim, or
# $VNASIM), its last two arguments a raw-socket and a VXI-11 resource of that vnasim: the C check
# (tests/link/s11visa_c_check.c), started by the given command (a Windows build under wine, an
# emulated one under qemu-user), or the library's benchmark.
#   scripts/run-c-check.sh COMMAND [ARGS...]
# VXI-11 needs vnasim's portmapper on port 111: run it inside scripts/in-private-net.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
log=$(mktemp)
"${VNASIM:-build/bin/vnasim}" --port 0 --vxi11-port 0 --sweep-time-scale 0 >"$log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do grep -q "portmapper on port" "$log" && break; sleep 0.05; done
grep -q "portmapper on port 111" "$log" || { echo "vnasim did not start with its portmapper: $(cat "$log")" >&2; exit 1; }
port=$(sed -n 's/^vnasim: listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$log")
"$@" "TCPIP::127.0.0.1::$port::SOCKET" "TCPIP::127.0.0.1::inst0::INSTR"
