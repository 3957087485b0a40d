#!/usr/bin/env bash
# Builds the two programs, starts the simulated analyser on port 8888, runs s11sweep against it in
# this terminal, and stops the simulator again. Arguments are passed to the simulator
# (e.g. --fault opc-timeout, --dut open, --noise -50).
set -euo pipefail
cd "$(dirname "$0")/.."

echo "s11sweep demo: builds s11sweep and the simulated analyser vnasim into build/bin, starts"
echo "vnasim on port 8888 and measures it with s11sweep. The first run installs missing build tools"
echo "(as root) and compiles for about one to three minutes; later runs take seconds."
./scripts/install-deps.sh --build  # the build tools alone: the demo runs no tests
cmake --preset default >/dev/null
# Only the two programs (not the test suite), with ninja's progress line.
cmake --build --preset default --target s11sweep vnasim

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
else
  head -n 1 "$log"
fi

if [ -t 0 ] && [ -t 1 ]; then
  echo "s11sweep follows; at the end it waits for a key, without a prompt: press any key to finish."
fi
status=0
build/bin/s11sweep || status=$?
echo "s11sweep exited with status $status"
exit "$status"
