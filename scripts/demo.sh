#!/usr/bin/env bash
# Builds everything, starts the simulated analyser on port 8888, runs s11sweep against it in this
# terminal, and stops the simulator again. Arguments are passed to the simulator
# (e.g. --fault opc-timeout, --dut open, --noise -50).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null

log=$(mktemp)
build/bin/vnasim --port 8888 "$@" >"$log" 2>&1 &
sim=$!
cleanup() {
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

for _ in $(seq 50); do
  grep -q "listening on" "$log" && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.05
done
if ! grep -q "listening on" "$log"; then
  echo "vnasim could not start: $(cat "$log")" >&2
  echo "(is something else listening on port 8888? s11sweep will talk to it)" >&2
fi

status=0
build/bin/s11sweep || status=$?
echo "s11sweep exited with status $status"
exit "$status"
