#!/usr/bin/env bash
# viFindRsrc's portmapper broadcast across a real link: vnasim in one network namespace, the
# library (through pyvisa's ctypes backend) in another, joined by a veth pair with addresses of
# this test's own (10.77.0.0/24). Broadcast off (the default) finds only the configured names; with
# S11VISA_BROADCAST_MS it finds vnasim, which then opens and answers.
#   s11visa_broadcast_test.sh PATH/TO/libs11visa.so.1 PATH/TO/vnasim
# Needs root (namespaces, veth); elsewhere it says so and exits 77 (skipped).
set -euo pipefail
lib=$(realpath "$1")
vnasim=$(realpath "$2")
if [ -z "${S11_BROADCAST_INSIDE:-}" ]; then
  if ! [ "$(id -u)" -eq 0 ] || ! unshare -n true 2>/dev/null || ! command -v ip >/dev/null || ! command -v nsenter >/dev/null; then
    echo "SKIPPED: the broadcast test needs root, unshare, ip and nsenter (network namespaces and a veth pair)" >&2
    exit 77
  fi
  # This side: a namespace of its own, so the veth pair and its addresses vanish with the test.
  exec env S11_BROADCAST_INSIDE=1 unshare -n "$0" "$@"
fi
# Runs the command until it succeeds, for up to 5 s; then says what it waited for, in vain.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.05
  done
  echo "waited 5 s for $what, in vain" >&2
  return 1
}
ip link set lo up
# The instrument's side: a second namespace, held by a process that sleeps (it has nothing else to
# do) until the test ends.
unshare -n sleep 600 &
holder=$!
log=$(mktemp)
cleanup() { kill "$holder" 2>/dev/null || true; [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null; rm -f "$log"; }
trap cleanup EXIT
in_a_namespace_of_its_own() {
  local ns
  ns=$(readlink "/proc/$holder/ns/net") && [ "$ns" != "$(readlink /proc/self/ns/net)" ]
}
wait_until "the instrument's network namespace" in_a_namespace_of_its_own
ip link add s11lib type veth peer name s11sim
ip link set s11sim netns "$holder"
ip addr add 10.77.0.2/24 brd 10.77.0.255 dev s11lib
ip link set s11lib up
nsenter -t "$holder" -n sh -c 'ip link set lo up && ip addr add 10.77.0.1/24 brd 10.77.0.255 dev s11sim &&
                               ip link set s11sim up'
nsenter -t "$holder" -n "$vnasim" --listen 0.0.0.0 --allow-remote --port 0 --vxi11-port 0 --sweep-time-scale 0 \
  >"$log" 2>&1 &
sim=$!
wait_until "vnasim's portmapper" grep -q "portmapper on port 111" "$log" || { echo "vnasim says: $(cat "$log")" >&2; exit 1; }

S11VISA_RESOURCES=/dev/null /usr/bin/python3 - "$lib" <<'PY'
import os, sys, time
import pyvisa
lib = sys.argv[1]
rm = pyvisa.ResourceManager(lib)
assert rm.list_resources() == (), rm.list_resources()  # no broadcast unless asked for
os.environ["S11VISA_BROADCAST_MS"] = "500"
t0 = time.monotonic()
found = rm.list_resources()
took = time.monotonic() - t0
assert found == ("TCPIP0::10.77.0.1::inst0::INSTR",), found
assert 0.45 <= took < 10, took  # the wait asked for (a hang would pass 10 s)
assert rm.list_resources("?*::SOCKET") == ()
inst = rm.open_resource(found[0])
assert "VNASIM" in inst.query("*IDN?"), "no answer"
inst.close()
rm.close()
print("broadcast: found", found[0], "in %.2f s and it answers" % took)
PY
