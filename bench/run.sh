#!/usr/bin/env bash
# Measures s11sweep against the floor (a bare socket program printing the same listing) and a
# pyvisa script doing the same dialogue, then the block path alone at growing sizes, vnasim's
# error model and whole-script loads, the VISA library over both transports (from C, and from
# pyvisa against pyvisa-py), the cost of one query through it, and vnasim's accept path.
#   bench/run.sh [ROUNDS]      (default 300 rounds after 20 warm-up rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-300}

./scripts/install-deps.sh --bench python3-pyvisa python3-pyvisa-py
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bin=build-bench/bin

if (exec 3<>/dev/tcp/127.0.0.1/8888) 2>/dev/null; then
  echo "port 8888 is in use; stop what listens there (the client's port is fixed)" >&2
  exit 1
fi
"$bin/vnasim" --port 8888 --no-vxi11 --sweep-time-scale 0 >/dev/null 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/8888) 2>/dev/null && break; sleep 0.05; done

echo "== s11sweep, the floor and pyvisa, interleaved ($rounds rounds; pyvisa every 10th)"
/usr/bin/python3 bench/measure.py --runner "$bin/run_measured" --baseline "$bin/exec_baseline" --client "$bin/s11sweep" --floor "$bin/bench_floor" \
  --pyvisa bench/pyvisa_run.py --sim-pid "$sim" --runs "$rounds" --warmup 20

echo
echo "== the block path alone (one data query and one block read per iteration)"
"$bin/block_read_bench" --benchmark_min_time=1 --benchmark_counters_tabular=true

echo
echo "== vnasim's error model and correction, per point and per corrected sweep"
"$bin/calibration_bench" --benchmark_min_time=1

echo
echo "== whole scripts: the file store, 16 channels, saved states, calibrations"
/usr/bin/python3 bench/scripts_bench.py "$bin/vnasim"

echo
echo "== the largest calibrated set-up against the memory budget: time, resident and counted memory"
/usr/bin/python3 bench/memory_budget.py "$bin/vnasim"
echo
echo "== acknowledgements: a pyvisa-py script with Nagle on, writes followed by queries"
/usr/bin/python3 bench/ack_pairs.py "$bin/vnasim" 9

echo
echo "== pyvisa over VXI-11 and the raw socket, through pyvisa-py and through libs11visa"
echo "   (a private network namespace, for port 111)"
./scripts/in-private-net.sh /usr/bin/python3 bench/vxi11_dialogue.py "$bin/vnasim" 30 @py \
  "$PWD/build-bench/lib/libs11visa.so.1" || true

echo
echo "== libs11visa from C: the S11 dialogue and *IDN? over SOCKET and INSTR"
VNASIM="$bin/vnasim" ./scripts/in-private-net.sh ./scripts/run-c-check.sh "$bin/visa_dialogue_bench" || true

echo
echo "== libs11visa from C: one *IDN? query against the same query made bare; system calls per query"
VNASIM="$bin/vnasim" ./scripts/in-private-net.sh ./scripts/run-c-check.sh /usr/bin/python3 bench/query_cost.py \
  "$bin/query_cost_bench" || true

echo
echo "== vnasim's accept path: 1,000 connect/send/close cycles, three times (a private network"
echo "   namespace, so that the listen-overflow count is vnasim's alone)"
./scripts/in-private-net.sh bash -c '"$1" --port 8888 --no-vxi11 >/dev/null 2>&1 &
  for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/8888) 2>/dev/null && break; sleep 0.05; done
  for _ in 1 2 3; do "$2" 8888 1000; done
  kill $!' accept "$bin/vnasim" "$bin/accept_cycles_bench" || true

echo "== libs11visa: reads that time out, asked against taken (a private network namespace, for port 111)"
./scripts/in-private-net.sh /usr/bin/python3 bench/visa_timeouts.py "$PWD/build-bench/lib/libs11visa.so.1" "$bin/vnasim" 10 || true

echo
echo "== libs11visa: 10,000 sessions opened and closed"
"$bin/visa_open_close_bench" 10000

echo
echo "== vnasim under abuse: its peak memory and a healthy client's slowest reply"
/usr/bin/python3 bench/abuse.py "$bin/vnasim"

if [ -f build-windows/bin/s11sweep.exe ]; then
  echo
  echo "== the Windows client's listing on a console (wine, a pseudo-terminal as the console)"
  kill $sim 2>/dev/null; wait $sim 2>/dev/null || true
  WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wineprefix}" /usr/bin/python3 bench/wine_console.py \
    build-windows/bin/s11sweep.exe "$bin/vnasim" 5
fi
