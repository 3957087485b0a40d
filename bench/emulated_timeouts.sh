#!/usr/bin/env bash
# Reads that time out through an emulated build of libs11visa: arm64 or s390x under qemu-user,
# Windows under wine, measured by bench/visa_timeouts.py through bench/visa_timeouts.c against
# this machine's vnasim and its fake VXI-11 devices. The figures are recorded in
# docs/benchmarks.md; they are the emulator's as much as the library's.
#   bench/emulated_timeouts.sh arm64|s390x|windows [ROUNDS]
# Builds in build-<target>-bench/, apart from the test builds. Needs root (a private network
# namespace, for the portmapper's port 111).
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-}"
rounds="${2:-5}"
case "$target" in
  arm64 | s390x) ./scripts/build-cross.sh "$target" >/dev/null ;;
  windows) ./scripts/build-windows.sh >/dev/null ;;
  *) echo "usage: bench/emulated_timeouts.sh arm64|s390x|windows [ROUNDS]" >&2; exit 2 ;;
esac
[ -x build/bin/vnasim ] || ./scripts/build.sh >/dev/null
dir="build-$target-bench"
cmake --preset "$target" -B "$dir" -DS11_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" --target visa_timeouts_bench >/dev/null
if [ "$target" = windows ]; then
  # wine makes the program's sockets in its wineserver's network namespace: one of its own there.
  exec ./scripts/in-private-net.sh sh -c 'wineserver -p >/dev/null 2>&1 & wine cmd /c exit >/dev/null 2>&1
    /usr/bin/python3 bench/visa_timeouts.py --program "wine '"$dir"'/bin/visa_timeouts_bench.exe" \
      build/bin/vnasim '"$rounds"'; rc=$?; wineserver -k >/dev/null 2>&1; exit $rc'
fi
exec ./scripts/in-private-net.sh /usr/bin/python3 bench/visa_timeouts.py \
  --program "scripts/run-emulated.sh $target $dir/bin/visa_timeouts_bench" build/bin/vnasim "$rounds"
