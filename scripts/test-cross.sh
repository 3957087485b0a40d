#!/usr/bin/env bash
# Builds the programs for 64-bit ARM or big-endian s390x and tests them under qemu-user:
#   scripts/test-cross.sh arm64|s390x
# 1. the unit and VISA-layer tests, built for the target, run under qemu-user (ctest);
# 2. the end-to-end client tests, driven by this machine's test programs: once with the
#    emulated s11sweep against this machine's vnasim, once with this machine's s11sweep against
#    the emulated vnasim (and the simulator's own tests against it);
# 3. the listing of the emulated client is byte for byte the listing of this machine's client and
#    vnasim; that of this machine's client served by the emulated vnasim agrees with it to the
#    last printed digit.
# The client tests use port 8888: as root they run in a network namespace of their own, as in
# scripts/test.sh; otherwise run this when no analyser or vnasim holds that port.
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:-}"
case "$arch" in
  arm64 | s390x) ;;
  *) echo "usage: scripts/test-cross.sh arm64|s390x" >&2; exit 2 ;;
esac
if [ -z "${S11_PRIVATE_NET:-}" ]; then
  ./scripts/install-deps.sh --tests  # lxi-tools and ss for the simulator's tests
  ./scripts/build-cross.sh "$arch"
  ./scripts/build.sh >/dev/null   # this machine's programs and the end-to-end test drivers
  # Built: what follows needs no network beyond loopback.
  if ./scripts/in-private-net.sh --check; then
    exec env S11_PRIVATE_NET=1 ./scripts/in-private-net.sh "$0" "$arch"
  fi
fi

echo "== $arch: unit and VISA-layer tests under qemu-user"
ctest --preset "$arch"

# Each emulated program is a script that execs qemu-user on it: the test sees one process, with
# the program's pid, signals and terminal.
emulated="$PWD/build-$arch/emulated"
mkdir -p "$emulated"
for p in s11sweep vnasim; do
  printf '#!/bin/sh\nexec %s %s %s "$@"\n' "$PWD/scripts/run-emulated.sh" "$arch" "$PWD/build-$arch/bin/$p" >"$emulated/$p"
  chmod +x "$emulated/$p"
done
export S11_EMULATED_BIN="$emulated"

# Not run with the emulated client, as they test qemu-user rather than the program: four
# descriptors are too few for qemu-user itself to start, and qemu-user keeps real-time signals
# for itself and numbers the program's differently, so a host SIGRTMIN is not the program's.
# Both run with the native client.
not_emulated='-ClientFaults.OutOfDescriptorsIsInsufficientResourcesNotAMissingAnalyser:KeyWait.ASignalDuringTheWaitRestoresTheTerminalFirst'
echo "== $arch: the emulated s11sweep against vnasim"
S11_EMULATED_PROGRAMS=s11sweep build/bin/client_tests --gtest_brief=1 --gtest_filter="$not_emulated"
echo "== $arch: s11sweep against the emulated vnasim"
S11_EMULATED_PROGRAMS=vnasim build/bin/client_tests --gtest_brief=1
S11_EMULATED_PROGRAMS=vnasim build/bin/sim_tests --gtest_brief=1

echo "== $arch: the shared VISA library, driven by a C program, against vnasim"
if [ -n "${S11_PRIVATE_NET:-}" ]; then
  ./scripts/run-c-check.sh ./scripts/run-emulated.sh "$arch" "$PWD/build-$arch/bin/s11visa_c_check"
else
  echo "SKIPPED: the C check over VXI-11 needs port 111 (root, for a private network namespace)"
fi

echo "== $arch: listings"
listings=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$listings"
}
trap cleanup EXIT
# Runs one vnasim (given as a command) and the clients named after it against it, each listing
# into $listings/<name>.
serve_and_list() {
  local sim=$1
  shift
  "$sim" --no-vxi11 --sweep-time-scale 0 >"$listings/sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$listings/sim.log" && break
    sleep 0.1
  done
  for c in "$@"; do
    "${c%%=*}" </dev/null >"$listings/${c#*=}"
  done
  kill "$sim_pid"
  wait "$sim_pid" || true
  sim_pid=
}
serve_and_list build/bin/vnasim build/bin/s11sweep=native "$emulated/s11sweep=client-$arch"
serve_and_list "$emulated/vnasim" build/bin/s11sweep=sim-$arch
# The emulated client prints the bits this machine's vnasim sent: the same text, byte for byte.
cmp "$listings/native" "$listings/client-$arch"
# The emulated vnasim computes its trace with that machine's maths library and instructions (a
# fused multiply-add, say), which may differ from this machine's in the last bit: the listings
# agree line for line, but for the values, which agree to the listing's last printed digit.
awk -F '\t' '
  FNR == NR { want[FNR] = $0; lines = FNR; next }
  function value(field) { sub(/^[A-Za-z]+: /, "", field); return field + 0 }
  {
    split(want[FNR], w, "\t")
    if (NF != 3 || $1 != w[1]) { if ($0 != want[FNR]) { bad = FNR; exit 1 } ; next }
    for (i = 2; i <= 3; i++) {
      d = value($i) - value(w[i])
      if (d > 1.5e-6 || d < -1.5e-6 || substr($i, 1, 4) != substr(w[i], 1, 4)) { bad = FNR; exit 1 }
    }
  }
  END {
    if (!bad && FNR != lines) { bad = (FNR < lines ? FNR : lines) + 1; $0 = "" }
    if (bad) { printf "listings differ at line %d:\n%s\n%s\n", bad, want[bad], $0 > "/dev/stderr"; exit 1 }
  }' "$listings/native" "$listings/sim-$arch"
echo "listings of the $arch client and of the $arch vnasim match this machine's ($(grep -c MHz "$listings/native") points)"
